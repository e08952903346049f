// @vitest-environment jsdom
// The case's filing date where the user types it, the new-case wizard and the case's details: a day after
// today (the user's local day) is refused at the field with its reason and nothing is stored, while a
// case stored with such a date opens in the details with the date kept and the reason shown.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import type { ReactNode } from 'react';
import type { CaseEvent, CaseRecord } from '../../src/domain/types';
import { caseRecord } from '../fixtures/cases';

const repository = vi.hoisted(() => ({
  stored: new Map<string, CaseRecord>(),
  createCase: vi.fn(async (_record: CaseRecord, _first: CaseEvent) => {}),
  addEvent: vi.fn(async (_event: CaseEvent) => {}),
  deleteCase: vi.fn(async (_id: string) => {}),
  getCase: vi.fn(async (id: string): Promise<CaseRecord | undefined> => repository.stored.get(id)),
  updateCase: vi.fn(async (record: CaseRecord) => {
    repository.stored.set(record.id, record);
  }),
}));
vi.mock('../../src/data/caseRepository', () => ({ caseRepository: repository }));

const { default: NewCasePage, DATE_TO_FIX_TEXT: WIZARD_DATE_TO_FIX } = await import('../../src/pages/NewCasePage');
const { EditCaseDetailsDialog, DATE_TO_FIX_TEXT: DETAILS_DATE_TO_FIX } = await import('../../src/pages/casePage/EditCaseDetailsDialog');
const { FILING_DATE_FUTURE_TEXT } = await import('../../src/pages/newCaseDraft');

const FILING_LABEL = 'תאריך הגשה (לא חובה)';

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  // 23:30 on Friday 18.12.2026 in Israel, 21:30 in UTC: the local day is still the 18th.
  vi.setSystemTime(new Date('2026-12-18T23:30:00+02:00'));
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.clearAllMocks();
  repository.stored.clear();
});

const inRouter = (node: ReactNode) => render(<MemoryRouter>{node}</MemoryRouter>);

function typeDay(input: HTMLElement, day: string) {
  fireEvent.change(input, { target: { value: day } });
}

function messagesOf(input: HTMLElement): string[] {
  const ids = (input.getAttribute('aria-describedby') ?? '').split(' ').filter(Boolean);
  return ids.map((id) => document.getElementById(id)?.textContent ?? '');
}

function wizardAtStepThree() {
  inRouter(<NewCasePage />);
  fireEvent.click(screen.getByRole('button', { name: 'המשך' }));
  fireEvent.click(screen.getByRole('button', { name: 'המשך' }));
  return screen.getByLabelText(FILING_LABEL) as HTMLInputElement;
}

describe('the new-case wizard', () => {
  it('refuses a filing date after today at its field, keeps the keyboard there and stores nothing', async () => {
    const filing = wizardAtStepThree();
    typeDay(filing, '2026-12-19');
    expect(filing.value).toBe('2026-12-19');
    expect(filing.getAttribute('aria-invalid')).toBe('true');
    expect(messagesOf(filing)).toContain(FILING_DATE_FUTURE_TEXT);

    fireEvent.click(screen.getByRole('button', { name: 'צור הליך' }));
    expect(screen.getByRole('alert').textContent).toBe(WIZARD_DATE_TO_FIX);
    expect(document.activeElement).toBe(filing);
    expect(repository.createCase).not.toHaveBeenCalled();

    // Today is a day that has come: the reason goes, and the case is stored with it.
    typeDay(filing, '2026-12-18');
    expect(filing.getAttribute('aria-invalid')).toBeNull();
    expect(screen.queryByText(FILING_DATE_FUTURE_TEXT)).toBeNull();
    expect(screen.queryByRole('alert')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'צור הליך' }));
    await waitFor(() => expect(repository.createCase).toHaveBeenCalledTimes(1));
    const [record, first] = repository.createCase.mock.calls[0]!;
    expect(record.filingDate).toBe('2026-12-18');
    expect(first.occurredAt).toBe('2026-12-18');
  });

  it('counts today by the local calendar: past midnight in Israel the next day is today', () => {
    // 00:30 on the 19th in Israel is still the 18th in UTC.
    vi.setSystemTime(new Date('2026-12-19T00:30:00+02:00'));
    const filing = wizardAtStepThree();
    typeDay(filing, '2026-12-19');
    expect(filing.getAttribute('aria-invalid')).toBeNull();
    typeDay(filing, '2026-12-20');
    expect(messagesOf(filing)).toContain(FILING_DATE_FUTURE_TEXT);
  });
});

describe('the case\'s details', () => {
  function openDetails(stored: CaseRecord) {
    repository.stored.set(stored.id, stored);
    const onClose = vi.fn();
    inRouter(<EditCaseDetailsDialog caseRecord={stored} onClose={onClose} />);
    const dialog = screen.getByRole('dialog', { name: 'עריכת פרטי הליך' });
    return { dialog, onClose, filing: within(dialog).getByLabelText(FILING_LABEL) as HTMLInputElement };
  }

  it('opens a case stored with a filing date after today with the date kept and the reason at its field, and saves nothing until it is corrected', async () => {
    const stored = caseRecord('c_future', undefined, { filingDate: '2027-01-10', claimServedDate: '2026-12-01' });
    const { dialog, onClose, filing } = openDetails(stored);
    expect(filing.value).toBe('2027-01-10');
    expect(filing.getAttribute('aria-invalid')).toBe('true');
    expect(messagesOf(filing)).toContain(FILING_DATE_FUTURE_TEXT);
    // Nothing is said above the button until saving is tried.
    expect(within(dialog).queryByRole('alert')).toBeNull();

    // Another detail changed: still refused, with the keyboard taken to the filing date.
    const alias = within(dialog).getByLabelText('כינוי להליך');
    fireEvent.change(alias, { target: { value: 'תביעה נגד המוביל' } });
    fireEvent.submit(dialog.querySelector('form')!);
    expect(within(dialog).getByRole('alert').textContent).toBe(DETAILS_DATE_TO_FIX);
    expect(document.activeElement).toBe(filing);
    expect(repository.updateCase).not.toHaveBeenCalled();
    expect(onClose).not.toHaveBeenCalled();

    // Tomorrow is refused as well; the day it was filed is saved, with the other changes.
    typeDay(filing, '2026-12-19');
    expect(messagesOf(filing)).toContain(FILING_DATE_FUTURE_TEXT);
    typeDay(filing, '2026-11-20');
    expect(filing.getAttribute('aria-invalid')).toBeNull();
    expect(within(dialog).queryByRole('alert')).toBeNull();
    fireEvent.submit(dialog.querySelector('form')!);
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(repository.stored.get('c_future')).toMatchObject({ alias: 'תביעה נגד המוביל', filingDate: '2026-11-20', claimServedDate: '2026-12-01' });
  });

  it('takes the filing date away, as a date that cannot be corrected yet', async () => {
    const stored = caseRecord('c_cleared', undefined, { filingDate: '2027-01-10' });
    const { dialog, onClose, filing } = openDetails(stored);
    typeDay(filing, '');
    expect(filing.getAttribute('aria-invalid')).toBeNull();
    fireEvent.submit(dialog.querySelector('form')!);
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(repository.stored.get('c_cleared')).not.toHaveProperty('filingDate');
  });
});
