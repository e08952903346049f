// @vitest-environment jsdom
// In the window, a PDF attached to a new event that takes the stored documents past the full backup's
// limit is named as soon as it is chosen, before the event is saved; one that stays within it is not.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { History, makeCase } from '../../domain/fixtures/directiveCase';

const MiB = 1_048_576;
vi.mock('../../../src/data/hostRuntime', () => ({ isDesktop: true, invoke: vi.fn(), isAppError: () => false }));
vi.mock('../../../src/data/caseRepository', () => ({ caseRepository: {} }));
const picked = vi.hoisted(() => ({ sizeBytes: 0 }));
vi.mock('../../../src/data/documentsApi', () => ({
  pickPdfFile: async () => ({ path: '/home/u/decision.pdf', filename: 'decision.pdf', sizeBytes: picked.sizeBytes }),
}));
vi.mock('../../../src/backup/fullBackup', () => ({ backupDocumentsSize: async () => ({ totalBytes: 25 * MiB, maxBytes: 50 * MiB }) }));

const { AddEventWizard } = await import('../../../src/pages/casePage/AddEventWizard');

afterEach(() => cleanup());

describe('the PDF of a new event beside the full backup\'s limit', () => {
  it('names a file that takes 25 stored MB past 50 as soon as it is chosen, and not one that stays within', async () => {
    picked.sizeBytes = 30 * MiB;
    const history = new History();
    history.filed();
    const state = history.state(makeCase('administrative_petition'));
    render(<AddEventWizard state={state} events={history.events} onClose={vi.fn()} onSaved={vi.fn()} initialEventType="HEARING_SCHEDULED" />);
    fireEvent.click(screen.getByRole('button', { name: 'בחר החלטה או מסמך PDF' }));
    const said = 'עם הקובץ שנבחר יתפסו המסמכים השמורים במחשב זה 55 מגה-בייט, מעבר למגבלה של 50 מגה-בייט לגיבוי מלא';
    const notice = await screen.findByText((text) => text.startsWith(said));
    expect(notice.textContent).toContain('המסמך יישמר בכל זאת.');
    // Another file of exactly the room left: nothing to say.
    fireEvent.click(screen.getByRole('button', { name: 'הסר את decision.pdf' }));
    expect(screen.queryByText(/לגיבוי מלא/)).toBeNull();
    picked.sizeBytes = 25 * MiB;
    fireEvent.click(screen.getByRole('button', { name: 'בחר החלטה או מסמך PDF' }));
    await screen.findByText('decision.pdf');
    expect(screen.queryByText(/לגיבוי מלא/)).toBeNull();
  });
});
