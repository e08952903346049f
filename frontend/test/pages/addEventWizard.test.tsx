// @vitest-environment jsdom
// The add-event dialog's lists of choices reach the stored event, and a correction starts from what the
// corrected event holds.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import type { ComponentProps } from 'react';
import type { CaseEvent, ProcedureType } from '../../src/domain/types';
import { History, makeCase } from '../domain/fixtures/directiveCase';
import { EVENT_TYPES_BY_CATEGORY, isEventTypeAvailable } from '../../src/domain/eventCatalog';

vi.mock('../../src/data/hostRuntime', () => ({ isDesktop: false, invoke: vi.fn(), isAppError: () => false }));
const repository = vi.hoisted(() => ({
  addEvent: vi.fn(async (_event: CaseEvent) => {}),
  updateEvent: vi.fn(async (_event: CaseEvent) => {}),
  deleteEvent: vi.fn(async (_id: string) => {}),
}));
vi.mock('../../src/data/caseRepository', () => ({ caseRepository: repository }));

const { AddEventWizard } = await import('../../src/pages/casePage/AddEventWizard');
const { UNLINKED_EXTENSION_TEXT } = await import('../../src/pages/casePage/addEventForm');
const { EVENT_DAY_TEXTS } = await import('../../src/domain/eventDayField');
const FILING_DATE_FUTURE_TEXT = EVENT_DAY_TEXTS.filed.futureText;

beforeEach(() => vi.clearAllMocks());
afterEach(() => cleanup());

function petition() {
  const history = new History();
  history.filed();
  return history;
}

/** The dialog over a case of the given procedure with the history's events; the rest as given. */
function openWizard(history: History, procedure: ProcedureType, props: Partial<ComponentProps<typeof AddEventWizard>>) {
  render(
    <AddEventWizard
      state={history.state(makeCase(procedure))}
      events={history.events}
      onClose={vi.fn()}
      onSaved={vi.fn()}
      {...props}
    />,
  );
}

async function saved(): Promise<CaseEvent> {
  fireEvent.click(screen.getByRole('button', { name: /^שמור/ }));
  await waitFor(() => expect(repository.addEvent).toHaveBeenCalledTimes(1));
  return repository.addEvent.mock.calls[0]![0];
}

describe('the lists of choices', () => {
  it('a judgment: its reliefs and outcome', async () => {
    const history = petition();
    const onSaved = vi.fn();
    openWizard(history, 'administrative_petition', { onSaved, initialEventType: 'JUDGMENT_ISSUED' });
    fireEvent.click(screen.getByRole('button', { name: 'סעד 2' }));
    const save = screen.getByRole('button', { name: 'שמור אירוע' }) as HTMLButtonElement;
    expect(save.disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('תוצאה'), { target: { value: 'partial' } });
    expect(save.disabled).toBe(false);
    const event = await saved();
    expect(event).toMatchObject({ type: 'JUDGMENT_ISSUED', relatedReliefIds: ['rel2'], payload: { judgmentOutcome: 'partial' } });
    await waitFor(() => expect(onSaved).toHaveBeenCalledWith(expect.objectContaining({ message: 'האירוע נשמר.' })));
  });

  it('a new party: its side in the words of a civil claim, and its name', async () => {
    const history = petition();
    openWizard(history, 'civil_claim', { initialEventType: 'PARTY_ADDED' });
    const side = screen.getByLabelText('תפקיד הצד החדש') as HTMLSelectElement;
    expect([...side.options].map((o) => o.text)).toEqual(['נתבע', 'תובע']);
    fireEvent.change(side, { target: { value: 'petitioner' } });
    fireEvent.change(screen.getByLabelText('כינוי'), { target: { value: 'תובע 2' } });
    expect((await saved()).payload).toEqual({ newPartyRole: 'petitioner', newPartyLabel: 'תובע 2' });
  });

  it('a correction of a request decided starts from its request and decision', async () => {
    const history = new History();
    history.filed({ interim: true });
    const decided = history.add('INTERIM_RELIEF_REQUEST_DECIDED', {
      dependsOnEventIds: ['ev_filed'],
      payload: { requestDecision: 'denied' },
    });
    openWizard(history, 'administrative_petition', { editingEvent: decided });
    // The request it decided is offered again, chosen.
    expect(screen.getByRole('button', { name: 'בקשה לסעד זמני' }).getAttribute('aria-pressed')).toBe('true');
    const decision = screen.getByLabelText('תוצאת ההכרעה') as HTMLSelectElement;
    expect(decision.value).toBe('denied');
    fireEvent.change(decision, { target: { value: 'granted' } });
    const event = await saved();
    expect(repository.updateEvent).toHaveBeenCalledWith({ ...decided, status: 'corrected' });
    expect(event).toMatchObject({
      dependsOnEventIds: ['ev_filed'],
      supersedesEventIds: [decided.id],
      payload: { requestDecision: 'granted' },
    });
  });
});

describe('the day a filing was filed', () => {
  afterEach(() => vi.useRealTimers());

  it('refuses a day after today, with the reason at the field, and stores the day given', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2026-06-02T10:00:00+03:00'));
    const history = petition();
    const order = history.responseOrdered('o1', ['r1']);
    openWizard(history, 'civil_claim', { initialEventType: 'STATEMENT_OF_RESPONSE_FILED' });
    fireEvent.click(screen.getByRole('button', { name: 'משרד הפנים' }));
    const save = screen.getByRole('button', { name: 'שמור אירוע' }) as HTMLButtonElement;
    const field = screen.getByLabelText('תאריך ההגשה') as HTMLInputElement;
    expect(field.getAttribute('aria-describedby')).toBeTruthy();
    expect(save.disabled).toBe(false);

    fireEvent.change(field, { target: { value: '2026-06-03' } });
    expect(screen.getByText(FILING_DATE_FUTURE_TEXT)).toBeTruthy();
    expect(field.getAttribute('aria-invalid')).toBe('true');
    expect(save.disabled).toBe(true);

    fireEvent.change(field, { target: { value: '2026-05-20' } });
    expect(screen.queryByText(FILING_DATE_FUTURE_TEXT)).toBeNull();
    expect(screen.getByText('20.5.2026')).toBeTruthy();
    const event = await saved();
    expect(event).toMatchObject({ type: 'STATEMENT_OF_RESPONSE_FILED', occurredAt: '2026-05-20', relatedDirectiveIds: [order] });
  });
});

describe('the day an event other than a filing happened', () => {
  afterEach(() => vi.useRealTimers());
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2026-06-02T10:00:00+03:00'));
  });

  const outcome = () => fireEvent.change(screen.getByLabelText('תוצאה'), { target: { value: 'accepted' } });
  const partyName = () => fireEvent.change(screen.getByLabelText('כינוי'), { target: { value: 'משיבה 3' } });
  // name, type, kind of day, party chosen, other fields filled, the field the day comes after
  it.each([
    ['an order to respond', 'RESPONSE_ORDERED', 'given', 'משרד הפנים', undefined, undefined],
    ['a hearing held', 'HEARING_HELD', 'held', undefined, undefined, undefined],
    ['a request for an extension', 'EXTENSION_REQUESTED', 'requested', 'משרד הפנים', undefined, undefined],
    ['the proceeding closed', 'CASE_CONCLUDED', 'closed', undefined, outcome, 'תוצאה'],
    ['a party added', 'PARTY_ADDED', 'added', undefined, partyName, 'כינוי'],
  ] as const)('%s: refuses a day after today, with the reason at the field, and stores the day given', async (_name, type, kind, party, fill, after) => {
    const history = petition();
    openWizard(history, 'administrative_petition', { initialEventType: type });
    if (party) fireEvent.click(screen.getByRole('button', { name: party }));
    fill?.();
    const save = screen.getByRole('button', { name: 'שמור אירוע' }) as HTMLButtonElement;
    const field = screen.getByLabelText(EVENT_DAY_TEXTS[kind].label) as HTMLInputElement;
    // The day stands after what it is the day of (the party added, the outcome the proceeding closed with).
    if (after) expect(screen.getByLabelText(after).compareDocumentPosition(field) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
    // The hint says what an empty field means.
    expect(document.getElementById(field.getAttribute('aria-describedby')!)?.textContent).toBe(EVENT_DAY_TEXTS[kind].hint);
    expect(save.disabled).toBe(false);

    fireEvent.change(field, { target: { value: '2026-06-03' } });
    expect(screen.getByText(EVENT_DAY_TEXTS[kind].futureText)).toBeTruthy();
    expect(field.getAttribute('aria-invalid')).toBe('true');
    expect(save.disabled).toBe(true);

    fireEvent.change(field, { target: { value: '2026-05-17' } });
    expect(screen.queryByText(EVENT_DAY_TEXTS[kind].futureText)).toBeNull();
    expect(screen.getByText('17.5.2026')).toBeTruthy();
    expect((await saved()).occurredAt).toBe('2026-05-17');
  });

  it('a correction of an order recorded without its day starts from the day it was recorded', async () => {
    const history = petition();
    const order = history.add('RESPONSE_ORDERED', { actorIds: ['r1'], recordedAt: '2026-05-20T09:00:00.000Z' });
    openWizard(history, 'administrative_petition', { editingEvent: order });
    const field = screen.getByLabelText('ניתן ביום') as HTMLInputElement;
    expect(field.value).toBe('2026-05-20');
    fireEvent.change(field, { target: { value: '2026-05-14' } });
    expect(await saved()).toMatchObject({ type: 'RESPONSE_ORDERED', occurredAt: '2026-05-14', supersedesEventIds: [order.id] });
  });
});

describe('an extension', () => {
  function ordered() {
    const history = petition();
    const response = history.responseOrdered('o1', ['r1', 'r2'], { newDueDate: '2026-08-09' });
    history.add('HEARING_DIRECTIVE_ISSUED', {
      id: 'h',
      payload: { newDirective: { label: 'הודעת עדכון', requiredProductType: 'x', responsibleActorIds: ['p1'] } },
    });
    return { history, response };
  }

  it('offers first what the chosen respondent owes, chooses it, and names the respondent and date in the preview', async () => {
    const { history, response } = ordered();
    openWizard(history, 'administrative_petition', { initialEventType: 'EXTENSION_GRANTED' });
    const chip = (name: string) => screen.getByRole('button', { name: new RegExp(`^(✓ )?${name}$`) });
    // Nobody chosen yet: nothing chosen, and saving now would change no date.
    expect(chip('כתב תשובה').getAttribute('aria-pressed')).toBe('false');
    expect(chip('הודעת עדכון').getAttribute('aria-pressed')).toBe('false');
    fireEvent.click(chip('עיריית חיפה'));
    expect(chip('כתב תשובה').getAttribute('aria-pressed')).toBe('true');
    expect(chip('הודעת עדכון').getAttribute('aria-pressed')).toBe('false');
    // The petitioner's notice is offered apart, under what the respondent does not owe.
    expect(screen.getByText('הוראות שהצד שנבחר אינו נדרש להן')).toBeTruthy();
    fireEvent.change(screen.getByLabelText('המועד החדש שניתן (לא חובה)'), { target: { value: '2026-12-31' } });
    expect(screen.getByRole('region', { name: 'מה ישתנה' }).textContent).toContain(
      'המועד של עיריית חיפה עבור "כתב תשובה" יידחה מ-9.8.2026 ל-31.12.2026',
    );
    expect(screen.queryByText(UNLINKED_EXTENSION_TEXT)).toBeNull();

    // Unchosen by hand, the extension says it changes nothing, and the save button says so too.
    fireEvent.click(chip('כתב תשובה'));
    const notice = screen.getByText(UNLINKED_EXTENSION_TEXT);
    const save = screen.getByRole('button', { name: 'שמור אירוע' });
    expect(save.getAttribute('aria-describedby')).toBe(notice.id);
    expect(screen.queryByRole('region', { name: 'מה ישתנה' })).toBeNull();
    // Chosen again by hand, it stays chosen whoever else is chosen.
    fireEvent.click(chip('כתב תשובה'));
    fireEvent.click(chip('העותרת'));
    expect(chip('כתב תשובה').getAttribute('aria-pressed')).toBe('true');
    const event = await saved();
    expect(event).toMatchObject({ actorIds: ['r2', 'p1'], relatedDirectiveIds: [response], payload: { newDueDate: '2026-12-31' } });
  });
});

describe('a civil claim in its own words', () => {
  const offered = [...new Set(Object.values(EVENT_TYPES_BY_CATEGORY).flat())].filter((type) =>
    isEventTypeAvailable(type, 'civil_claim'),
  );

  function claim() {
    const history = new History();
    history.add('PETITION_FILED', {
      id: 'ev_filed',
      payload: {
        initialSetup: {
          petitioners: [{ id: 'p1', label: 'דנה לוי' }],
          respondents: [
            { id: 'r1', label: 'חברת אלון' },
            { id: 'r2', label: 'יוסי כהן' },
          ],
          reliefs: [{ id: 'rel1', label: 'פיצוי כספי' }],
          interimReliefRequested: true,
        },
      },
    });
    history.responseOrdered('o1', ['r1', 'r2'], { newDueDate: '2026-08-09' });
    return history;
  }

  /** Every text the dialog shows or reads out: its text, the examples in empty fields, and its hidden labels. */
  function everyText(): string {
    const attributes = [...document.body.querySelectorAll('[placeholder], [aria-label], [title]')].flatMap((element) =>
      ['placeholder', 'aria-label', 'title'].map((name) => element.getAttribute(name) ?? ''),
    );
    return [document.body.textContent ?? '', ...attributes].join(' | ');
  }

  it.each([undefined, ...offered])('names no respondent or petitioner in the dialog of %s', (type) => {
    const history = claim();
    openWizard(history, 'civil_claim', type ? { initialEventType: type } : {});
    // A party chosen, so that the preview of what will change speaks too.
    const party = screen.queryAllByRole('button', { name: /^(✓ )?חברת אלון$/ })[0];
    if (party && party.getAttribute('aria-pressed') === 'false') fireEvent.click(party);
    expect(everyText()).not.toMatch(/משיב|עותר|עתיר/);
  });
});
