// @vitest-environment jsdom
// The due-date dialog on a directive of two respondents: a respondent who answered is never extended, one
// with an extension of its own keeps it unless the user includes it, the preview says whose date moves
// from which day to which, and what is saved names exactly those parties.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { History, makeCase } from '../../domain/fixtures/directiveCase';
import { withoutIsolation } from '../../../src/domain/hebrewText';
import type { CaseEvent, CaseRecord } from '../../../src/domain/types';

const repository = vi.hoisted(() => ({
  addEvent: vi.fn<(event: CaseEvent) => Promise<void>>(),
  deleteEvent: vi.fn<(id: string) => Promise<void>>(),
}));
vi.mock('../../../src/data/caseRepository', () => ({ caseRepository: repository }));

const { EditDueDateDialog } = await import('../../../src/pages/casePage/EditDueDateDialog');

afterEach(() => {
  cleanup();
  vi.clearAllMocks();
});

function open(h: History, caseRecord: CaseRecord) {
  const state = h.state(caseRecord);
  const directive = state.directives.find((d) => d.id === 'order_directive')!;
  const onSaved = vi.fn();
  const onClose = vi.fn();
  render(<EditDueDateDialog state={state} events={h.events} directive={directive} onClose={onClose} onSaved={onSaved} />);
  return { dialog: screen.getByRole('dialog'), onSaved, onClose };
}

/** The text as read, without the marks that isolate names. */
const read = (element: HTMLElement) => withoutIsolation(element.textContent ?? '');

describe('EditDueDateDialog', () => {
  it('shows as current the date of the row it was opened from, each party\'s beside it, and starts from it', () => {
    const h = new History();
    h.filed();
    h.responseOrdered('order', ['r1', 'r2'], { newDueDate: '2027-01-10', newDueDateSource: 'explicit' });
    h.statement('order_directive', ['r2']);
    h.extension('order_directive', ['r1'], { newDueDate: '2027-01-25', newDueDateSource: 'explicit' });
    const { dialog } = open(h, makeCase('administrative_petition'));
    const fact = (label: string) => read(within(dialog).getByText(`${label}:`).nextElementSibling as HTMLElement);
    expect(fact('מועד נוכחי')).toBe('25.1.2027');
    const byParty = within(dialog).getByText('המועד של כל צד:').nextElementSibling as HTMLElement;
    expect(within(byParty).getAllByRole('listitem').map(read)).toEqual([
      'משרד הפנים: 25.1.2027',
      'עיריית חיפה: 10.1.2027 (קיים את ההוראה)',
    ]);
    expect((within(dialog).getByLabelText('מועד חדש') as HTMLInputElement).value).toBe('2027-01-25');
  });

  it('lists no party\'s date when all share one', () => {
    const h = new History();
    h.filed();
    h.responseOrdered('order', ['r1', 'r2'], { newDueDate: '2027-01-10', newDueDateSource: 'explicit' });
    const { dialog } = open(h, makeCase('administrative_petition'));
    expect(read(within(dialog).getByText('מועד נוכחי:').nextElementSibling as HTMLElement)).toBe('10.1.2027');
    expect(within(dialog).queryByText('המועד של כל צד:')).toBeNull();
  });

  it('the issue: nothing to save until the extended respondent is included, then that respondent alone', async () => {
    repository.addEvent.mockResolvedValue();
    const h = new History();
    h.filed();
    h.responseOrdered('order', ['r1', 'r2'], { newDueDate: '2026-11-01', newDueDateSource: 'explicit' });
    h.statement('order_directive', ['r1']);
    h.extension('order_directive', ['r2'], { newDueDate: '2027-01-24', newDueDateSource: 'explicit' });
    const { dialog, onSaved } = open(h, makeCase('administrative_petition'));

    fireEvent.change(within(dialog).getByLabelText('מועד חדש'), { target: { value: '2026-12-27' } });
    fireEvent.change(within(dialog).getByLabelText('סיבת השינוי'), { target: { value: 'court_decision' } });
    fireEvent.change(within(dialog).getByLabelText('תאריך ההחלטה'), { target: { value: '2026-12-01' } });

    const save = within(dialog).getByRole('button', { name: 'שמור מועד' });
    const preview = () => read(within(dialog).getByRole('status'));
    expect(preview()).toContain('שינוי זה אינו משנה את המועד של אף צד, ולכן אין מה לשמור.');
    expect(preview()).toContain('משרד הפנים: ללא שינוי — קיים את ההוראה');
    expect(preview()).toContain('עיריית חיפה: ללא שינוי — קיבל ארכה משלו עד 24.1.2027, והיא נשמרת');
    expect((save as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(save);
    expect(repository.addEvent).not.toHaveBeenCalled();

    // The choice beside the preview says whose extension it is, and that it stays unless ticked.
    const holders = within(dialog).getByRole('group', { name: 'צדדים שקיבלו ארכה משלהם' });
    const include = within(holders).getByRole('checkbox', { name: 'כלול בשינוי גם את עיריית חיפה' }) as HTMLInputElement;
    expect(include.checked).toBe(false);
    const hint = document.getElementById(include.getAttribute('aria-describedby') ?? '');
    expect(read(hint!)).toBe('קיבל ארכה משלו עד 24.1.2027. בלי סימון הוא שומר עליה, והשינוי לא יחול עליו.');
    expect(within(holders).queryByRole('checkbox', { name: /משרד הפנים/ })).toBeNull();

    fireEvent.click(include);
    expect(preview()).toContain('שינוי זה יעדכן את המועדים הבאים');
    expect(preview()).toContain('המועד של עיריית חיפה יוקדם מ-24.1.2027 ל-27.12.2026');
    expect(preview()).not.toContain('עיריית חיפה: ללא שינוי');
    expect((save as HTMLButtonElement).disabled).toBe(false);
    fireEvent.click(save);

    await waitFor(() => expect(onSaved).toHaveBeenCalledWith(expect.objectContaining({ message: 'המועד עודכן.' })));
    const [saved] = repository.addEvent.mock.calls[0]!;
    expect(saved).toMatchObject({
      type: 'EXTENSION_GRANTED',
      actorIds: ['r2'],
      targetIds: ['r2'],
      relatedDirectiveIds: ['order_directive'],
      payload: { newDueDate: '2026-12-27', newDueDateSource: 'explicit', changeReason: 'court_decision', decisionDate: '2026-12-01' },
    });
  });

  it('a respondent who answered is left out and the other moves, without a choice to make', async () => {
    repository.addEvent.mockResolvedValue();
    const h = new History();
    h.filed();
    h.responseOrdered('order', ['r1', 'r2'], { newDueDate: '2026-11-01' });
    h.statement('order_directive', ['r1']);
    const { dialog } = open(h, makeCase('administrative_petition'));
    expect(within(dialog).queryByRole('group')).toBeNull();
    fireEvent.change(within(dialog).getByLabelText('מועד חדש'), { target: { value: '2026-12-27' } });
    fireEvent.change(within(dialog).getByLabelText('סיבת השינוי'), { target: { value: 'party_agreement' } });
    expect(read(within(dialog).getByRole('status'))).toContain('המועד של עיריית חיפה יידחה מ-1.11.2026 ל-27.12.2026');
    fireEvent.click(within(dialog).getByRole('button', { name: 'שמור מועד' }));
    await waitFor(() => expect(repository.addEvent).toHaveBeenCalledTimes(1));
    expect(repository.addEvent.mock.calls[0]![0]).toMatchObject({ actorIds: ['r2'], targetIds: ['r2'] });
  });

  it('a return to the rules keeps an extension of its own unless included', async () => {
    repository.addEvent.mockResolvedValue();
    const history = () => {
      const h = new History();
      h.filed();
      h.responseOrdered('order', ['r1', 'r2'], { newDueDate: '2026-10-01', newDueDateSource: 'explicit' });
      h.extension('order_directive', ['r2'], { newDueDate: '2026-11-20' });
      return h;
    };
    const civil = makeCase('civil_claim', { filingDate: '2026-06-01', claimServedDate: '2026-06-01' });
    const first = open(history(), civil);
    fireEvent.click(within(first.dialog).getByRole('button', { name: 'חזרה לחישוב לפי התקנות' }));
    await waitFor(() => expect(repository.addEvent).toHaveBeenCalledTimes(1));
    expect(repository.addEvent.mock.calls[0]![0]).toMatchObject({ actorIds: ['r1'], payload: { revertToComputed: true } });
    cleanup();

    const second = open(history(), civil);
    fireEvent.click(within(second.dialog).getByRole('checkbox', { name: 'כלול בשינוי גם את עיריית חיפה' }));
    fireEvent.click(within(second.dialog).getByRole('button', { name: 'חזרה לחישוב לפי התקנות' }));
    await waitFor(() => expect(repository.addEvent).toHaveBeenCalledTimes(2));
    expect(repository.addEvent.mock.calls[1]![0]).toMatchObject({ actorIds: ['r1', 'r2'], payload: { revertToComputed: true } });
  });

  it('a return to the rules with every party on an extension of its own waits until one is included', async () => {
    repository.addEvent.mockResolvedValue();
    const h = new History();
    h.filed();
    h.responseOrdered('order', ['r1', 'r2'], { newDueDate: '2026-10-01', newDueDateSource: 'explicit' });
    h.extension('order_directive', ['r1'], { newDueDate: '2026-11-20' });
    h.extension('order_directive', ['r2'], { newDueDate: '2026-12-10' });
    const { dialog } = open(h, makeCase('civil_claim', { filingDate: '2026-06-01', claimServedDate: '2026-06-01' }));
    const revert = within(dialog).getByRole('button', { name: 'חזרה לחישוב לפי התקנות' }) as HTMLButtonElement;
    expect(revert.disabled).toBe(true);
    const why = document.getElementById(revert.getAttribute('aria-describedby') ?? '');
    expect(read(why!)).toBe('לכל הצדדים שטרם פעלו ניתנה ארכה משלהם. כדי להחזיר מועד לחישוב לפי התקנות, סמן למעלה את מי לכלול בשינוי.');
    fireEvent.click(revert);
    expect(repository.addEvent).not.toHaveBeenCalled();

    fireEvent.click(within(dialog).getByRole('checkbox', { name: 'כלול בשינוי גם את משרד הפנים' }));
    expect(revert.disabled).toBe(false);
    fireEvent.click(revert);
    await waitFor(() => expect(repository.addEvent).toHaveBeenCalledTimes(1));
    expect(repository.addEvent.mock.calls[0]![0]).toMatchObject({ actorIds: ['r1'], payload: { revertToComputed: true } });
  });
});
