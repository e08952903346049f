// @vitest-environment jsdom
// The case header inside the application window: the delete question counts the documents and events
// that go too, a failed delete keeps the case and says so, and the status strip names the directive due
// soonest.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { MemoryRouter, Route, Routes } from 'react-router';
import { History, makeCase } from '../../domain/fixtures/directiveCase';
import { localDateOf } from '../../../src/domain/localDate';

vi.mock('../../../src/data/hostRuntime', () => ({ isDesktop: true, invoke: vi.fn(), isAppError: () => false }));
const deletion = vi.hoisted(() => ({ deleteCaseAsCounted: vi.fn() }));
vi.mock('../../../src/data/caseDeletion', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../../src/data/caseDeletion')>()),
  useCaseContents: () => ({ kind: 'counted', contents: { events: 3, documents: 2 } }),
  deleteCaseAsCounted: deletion.deleteCaseAsCounted,
}));

const { CaseHeader } = await import('../../../src/pages/casePage/CaseHeader');
const { DELETE_FAILED_TEXT } = await import('../../../src/components/CaseDeleteQuestion');

afterEach(() => cleanup());

const day = (offset: number) => localDateOf(new Date(Date.now() + offset * 86_400_000));

function renderHeader() {
  const history = new History();
  history.filed();
  history.responseOrdered('o1', ['r1', 'r2'], { newDueDate: day(20) });
  history.add('HEARING_DIRECTIVE_ISSUED', {
    id: 'h',
    payload: {
      newDirectives: [{ label: 'הודעת עדכון', requiredProductType: 'x', responsibleActorIds: ['r2'], dueDate: day(-1), dueDateSource: 'explicit' }],
    },
  });
  const state = history.state(makeCase('administrative_petition'));
  const onAddEvent = vi.fn();
  render(
    <MemoryRouter initialEntries={['/case/case1']}>
      <Routes>
        <Route path="/case/:caseId" element={<CaseHeader state={state} events={history.events} onAddEvent={onAddEvent} />} />
        <Route path="/" element={<p>רשימת ההליכים</p>} />
      </Routes>
    </MemoryRouter>,
  );
  return { onAddEvent };
}

describe('CaseHeader in the application window', () => {
  it('names the overdue directive first and opens the wizard preset on it', () => {
    const { onAddEvent } = renderHeader();
    const strip = screen.getByText('פעולה הבאה').closest('dl')!;
    expect(within(strip).getByText('הודעת עדכון')).toBeTruthy();
    expect(within(strip).getByText('עיריית חיפה')).toBeTruthy();
    expect(within(strip).getByText('יום איחור אחד').className).toMatch(/font-bold/);
    fireEvent.click(screen.getByRole('button', { name: /←$/ }));
    expect(onAddEvent).toHaveBeenCalledWith({ eventType: 'SUPPLEMENT_FILED', directiveId: 'h_directive_0' });
  });

  it('offers the document links and says what deleting the case deletes with it', async () => {
    deletion.deleteCaseAsCounted.mockResolvedValueOnce(undefined);
    renderHeader();
    expect(screen.getByRole('link', { name: '+ הוספת PDF' }).getAttribute('href')).toBe('/case/case1/documents?upload=1');
    fireEvent.click(screen.getByRole('button', { name: 'פעולות נוספות' }));
    expect(screen.getByRole('menuitem', { name: 'מסמכים והחלטות' })).toBeTruthy();
    fireEvent.click(screen.getByRole('menuitem', { name: 'מחיקת הליך' }));
    const confirm = screen.getByRole('menuitem', { name: 'כן, מחק' });
    expect(confirm.getAttribute('aria-describedby')).toBeTruthy();
    const question = document.getElementById(confirm.getAttribute('aria-describedby')!)!;
    expect(question.textContent).toBe('למחוק את ההליך לצמיתות?כולל שני מסמכים ושלושה אירועים.');
    expect(document.activeElement).toBe(screen.getByRole('menuitem', { name: 'ביטול' }));
    fireEvent.click(confirm);
    await screen.findByText('רשימת ההליכים');
    expect(deletion.deleteCaseAsCounted).toHaveBeenCalledWith('case1', { events: 3, documents: 2 });
  });

  it('keeps the case and says so when the delete fails', async () => {
    deletion.deleteCaseAsCounted.mockRejectedValueOnce(new Error('locked'));
    renderHeader();
    fireEvent.click(screen.getByRole('button', { name: 'פעולות נוספות' }));
    fireEvent.click(screen.getByRole('menuitem', { name: 'מחיקת הליך' }));
    fireEvent.click(screen.getByRole('menuitem', { name: 'כן, מחק' }));
    expect((await screen.findByRole('alert')).textContent).toBe(DELETE_FAILED_TEXT);
    await waitFor(() => expect((screen.getByRole('menuitem', { name: 'כן, מחק' }) as HTMLButtonElement).disabled).toBe(false));
    expect(screen.queryByText('רשימת ההליכים')).toBeNull();
  });

  it('does not delete a case that changed since it was counted, and says so in the question', async () => {
    const { CaseContentsChangedError } = await import('../../../src/data/caseDeletion');
    const { CONTENTS_CHANGED_TEXT } = await import('../../../src/components/CaseDeleteQuestion');
    deletion.deleteCaseAsCounted.mockRejectedValueOnce(new CaseContentsChangedError({ events: 4, documents: 2 }));
    renderHeader();
    fireEvent.click(screen.getByRole('button', { name: 'פעולות נוספות' }));
    fireEvent.click(screen.getByRole('menuitem', { name: 'מחיקת הליך' }));
    fireEvent.click(screen.getByRole('menuitem', { name: 'כן, מחק' }));
    await screen.findByText(CONTENTS_CHANGED_TEXT);
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.queryByText('רשימת ההליכים')).toBeNull();
  });
});
