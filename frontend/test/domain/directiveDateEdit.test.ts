// A change of a directive's due date in its dialog, over the real reducer: the parties the recorded event
// names, each party's date as the case derives it after the event, and the preview that says so first.
import { describe, expect, it } from 'vitest';
import { deriveCaseState } from '../../src/domain/deriveCaseState';
import { actionRequiredRows } from '../../src/domain/actionRequiredRows';
import {
  currentDueDates,
  dateEditChangeLines,
  dateEditParties,
  dateEditPreview,
  partiesToName,
  partyCurrentDateText,
  partyDateKeptText,
  type DateEditMode,
} from '../../src/domain/directiveDateEdit';
import { resolveDirectiveDueDate } from '../../src/domain/directiveDueDates';
import { partyDirectiveStates } from '../../src/domain/directivePartyMatrix';
import { eventTitle } from '../../src/domain/eventTitle';
import { withoutIsolation } from '../../src/domain/hebrewText';
import type { CaseEvent, CaseRecord, ProcedureType } from '../../src/domain/types';
import { directiveDateEvent, directiveRevertEvent } from '../../src/pages/casePage/dateChangeEvents';
import { deepFreeze, directiveOf, History, makeCase } from './fixtures/directiveCase';

const ORDER = 'order_directive';
// The order's date, and the date the user sets in the dialog.
const ORDERED = '2026-11-01';
const NEW_DATE = '2026-12-27';
// The civil claim's defence counted from its filing on 1.6.2026: 60 days without the summer recess.
const COMPUTED = '2026-09-16';

/** A case filed months ago with a petitioner p1 and respondents r1 and r2 (and r3 when asked). */
function filed(h: History, respondents = 2): void {
  const names = ['משרד הפנים', 'עיריית חיפה', 'Alon Assets Ltd.'];
  h.add('PETITION_FILED', {
    id: 'ev_filed',
    occurredAt: '2026-06-01',
    payload: {
      initialSetup: {
        petitioners: [{ id: 'p1', label: 'העותרת' }],
        respondents: names.slice(0, respondents).map((label, i) => ({ id: `r${i + 1}`, label })),
        reliefs: [{ id: 'rel1', label: 'ביטול ההחלטה' }],
      },
    },
  });
}

interface Row {
  name: string;
  procedure?: ProcedureType;
  /** The history before the dialog opens; the directive it edits is `order_directive` unless named. */
  history: (h: History) => string | void;
  mode?: DateEditMode;
  newDate?: string;
  include?: string[];
  /** The parties the saved event names; undefined when there is nothing to save. */
  named: string[] | undefined;
  /** Each responsible party's date after saving (before, when nothing is saved); undefined: none of its own. */
  dates: Record<string, string | undefined>;
  /** The directive's own date after saving, when the row says. */
  own?: string | null;
  /** The preview's lines, isolation marks left out. */
  lines?: string[];
  kept?: string[];
  /** After saving: how the history and "ציר הזמן" title the event, and each party's state in its row. */
  title?: string;
  states?: Record<string, string>;
}

const twoOrdered = (h: History) => {
  filed(h);
  h.responseOrdered('order', ['r1', 'r2'], { newDueDate: ORDERED, newDueDateSource: 'explicit' });
};
const defenceOrdered = (h: History, dueDate?: string) => {
  filed(h);
  h.responseOrdered('order', ['r1', 'r2'], dueDate ? { newDueDate: dueDate, newDueDateSource: 'explicit' } : {});
};
const civil = (extra: Partial<CaseRecord> = {}) => makeCase('civil_claim', { filingDate: '2026-06-01', claimServedDate: '2026-06-01', ...extra });

const ROWS: Row[] = [
  {
    name: 'the issue: one respondent answered, the other holds its own extension to 24.1.2027',
    history: (h) => {
      twoOrdered(h);
      h.statement(ORDER, ['r1']);
      h.extension(ORDER, ['r2'], { newDueDate: '2027-01-24', newDueDateSource: 'explicit' });
    },
    named: undefined,
    dates: { r1: ORDERED, r2: '2027-01-24' },
    lines: [],
    kept: ['משרד הפנים: ללא שינוי — קיים את ההוראה', 'עיריית חיפה: ללא שינוי — קיבל ארכה משלו עד 24.1.2027, והיא נשמרת'],
  },
  {
    name: 'the issue, with the extended respondent included by the user',
    history: (h) => {
      twoOrdered(h);
      h.statement(ORDER, ['r1']);
      h.extension(ORDER, ['r2'], { newDueDate: '2027-01-24', newDueDateSource: 'explicit' });
    },
    include: ['r2'],
    named: ['r2'],
    dates: { r1: ORDERED, r2: NEW_DATE },
    lines: ['המועד של עיריית חיפה יוקדם מ-24.1.2027 ל-27.12.2026'],
    kept: ['משרד הפנים: ללא שינוי — קיים את ההוראה'],
    title: 'הוקדם המועד עבור עיריית חיפה ל-27.12.2026',
    states: { r1: 'fulfilled', r2: 'date_brought_forward' },
  },
  {
    name: 'both respondents still to act: both move, and the order with them',
    history: twoOrdered,
    named: ['r1', 'r2'],
    dates: { r1: NEW_DATE, r2: NEW_DATE },
    own: NEW_DATE,
    lines: ['המועד של משרד הפנים יידחה מ-1.11.2026 ל-27.12.2026', 'המועד של עיריית חיפה יידחה מ-1.11.2026 ל-27.12.2026'],
    kept: [],
    title: 'ארכה ניתנה עבור משרד הפנים, עיריית חיפה עד 27.12.2026',
    states: { r1: 'extension_granted', r2: 'extension_granted' },
  },
  {
    name: 'moving the date earlier says so',
    history: twoOrdered,
    newDate: '2026-10-15',
    named: ['r1', 'r2'],
    dates: { r1: '2026-10-15', r2: '2026-10-15' },
    lines: ['המועד של משרד הפנים יוקדם מ-1.11.2026 ל-15.10.2026', 'המועד של עיריית חיפה יוקדם מ-1.11.2026 ל-15.10.2026'],
    title: 'הוקדם המועד עבור משרד הפנים, עיריית חיפה ל-15.10.2026',
    states: { r1: 'date_brought_forward', r2: 'date_brought_forward' },
  },
  {
    name: 'the respondent who complied is not extended; the other moves',
    history: (h) => {
      twoOrdered(h);
      h.statement(ORDER, ['r1']);
    },
    named: ['r2'],
    dates: { r1: ORDERED, r2: NEW_DATE },
    lines: ['המועד של עיריית חיפה יידחה מ-1.11.2026 ל-27.12.2026'],
    kept: ['משרד הפנים: ללא שינוי — קיים את ההוראה'],
  },
  {
    name: 'a later extension of its own is kept; the party on the order\'s date moves',
    history: (h) => {
      twoOrdered(h);
      h.extension(ORDER, ['r2'], { newDueDate: '2027-01-24' });
    },
    named: ['r1'],
    dates: { r1: NEW_DATE, r2: '2027-01-24' },
    lines: ['המועד של משרד הפנים יידחה מ-1.11.2026 ל-27.12.2026'],
    kept: ['עיריית חיפה: ללא שינוי — קיבל ארכה משלו עד 24.1.2027, והיא נשמרת'],
  },
  {
    name: 'an earlier extension of its own is not moved later unless included',
    history: (h) => {
      twoOrdered(h);
      h.extension(ORDER, ['r2'], { newDueDate: '2026-11-15' });
    },
    named: ['r1'],
    dates: { r1: NEW_DATE, r2: '2026-11-15' },
  },
  {
    name: 'an included holder of its own date moves with the others',
    history: (h) => {
      twoOrdered(h);
      h.extension(ORDER, ['r2'], { newDueDate: '2027-01-24' });
    },
    include: ['r2'],
    named: ['r1', 'r2'],
    dates: { r1: NEW_DATE, r2: NEW_DATE },
    own: NEW_DATE,
    // One change, told party by party: later for the one on the order's date, earlier for the holder.
    title: 'ארכה ניתנה עבור משרד הפנים עד 27.12.2026; הוקדם המועד עבור עיריית חיפה ל-27.12.2026',
    states: { r1: 'extension_granted', r2: 'date_brought_forward' },
  },
  {
    name: 'a respondent who joined another\'s position and one removed from the case are not named',
    history: (h) => {
      filed(h, 3);
      h.responseOrdered('order', ['r1', 'r2', 'r3'], { newDueDate: ORDERED });
      h.statement(ORDER, ['r1'], { payload: { joinedRespondentId: 'r2' } });
      h.add('PARTY_REMOVED', { targetIds: ['r3'] });
    },
    named: ['r2'],
    dates: { r1: ORDERED, r2: NEW_DATE, r3: ORDERED },
    kept: ['משרד הפנים: ללא שינוי — הצטרף לעמדת צד אחר', 'Alon Assets Ltd.: ללא שינוי — אינו נדרש עוד לפעול'],
  },
  {
    name: 'nobody left to act: nothing to save',
    history: (h) => {
      filed(h, 3);
      h.responseOrdered('order', ['r1', 'r2'], { newDueDate: ORDERED });
      h.statement(ORDER, ['r1']);
      h.statement(ORDER, ['r2'], { payload: { joinedRespondentId: 'r1' } });
    },
    named: undefined,
    dates: { r1: ORDERED, r2: ORDERED },
    lines: [],
  },
  {
    name: 'a directive of one respondent',
    history: (h) => {
      filed(h);
      h.responseOrdered('order', ['r1'], { newDueDate: ORDERED });
    },
    named: ['r1'],
    dates: { r1: NEW_DATE },
    own: NEW_DATE,
  },
  {
    name: 'the date it already has: nothing to save',
    history: twoOrdered,
    newDate: ORDERED,
    named: undefined,
    dates: { r1: ORDERED, r2: ORDERED },
    kept: ['משרד הפנים: ללא שינוי — המועד שלו כבר 1.11.2026', 'עיריית חיפה: ללא שינוי — המועד שלו כבר 1.11.2026'],
  },
  {
    name: 'an internal reminder becomes the court\'s date',
    history: (h) => {
      filed(h);
      h.responseOrdered('order', ['r1', 'r2'], { newDueDate: ORDERED, newDueDateSource: 'internal' });
    },
    named: ['r1', 'r2'],
    dates: { r1: NEW_DATE, r2: NEW_DATE },
    own: NEW_DATE,
  },
  {
    name: 'a directive without responsible parties moves as a whole',
    history: (h) => {
      filed(h);
      h.add('HEARING_DIRECTIVE_ISSUED', {
        id: 'hearing',
        payload: { newDirectives: [{ label: 'הודעת עדכון', requiredProductType: 'הודעה', responsibleActorIds: [], dueDate: ORDERED }] },
      });
      return 'hearing_directive_0';
    },
    named: [],
    dates: {},
    own: NEW_DATE,
    lines: ['המועד של "הודעת עדכון" יידחה מ-1.11.2026 ל-27.12.2026'],
  },
  {
    name: 'a second change after one that left out a party who complied: the moved party now holds its date',
    history: (h) => {
      twoOrdered(h);
      h.statement(ORDER, ['r1']);
      h.extension(ORDER, ['r2'], { newDueDate: '2026-12-01', newDueDateSource: 'explicit', changeReason: 'court_decision' });
    },
    named: undefined,
    dates: { r1: ORDERED, r2: '2026-12-01' },
    kept: ['משרד הפנים: ללא שינוי — קיים את ההוראה', 'עיריית חיפה: ללא שינוי — קיבל ארכה משלו עד 1.12.2026, והיא נשמרת'],
  },
  {
    name: 'the defence of a civil claim, its date never given: the rules\' date is the one moved from',
    procedure: 'civil_claim',
    history: (h) => defenceOrdered(h),
    named: ['r1', 'r2'],
    dates: { r1: NEW_DATE, r2: NEW_DATE },
    own: NEW_DATE,
    lines: ['המועד של משרד הפנים יידחה מ-16.9.2026 ל-27.12.2026', 'המועד של עיריית חיפה יידחה מ-16.9.2026 ל-27.12.2026'],
    // No date was given for the defence: the court set one (the rules' date was an estimate).
    title: 'נקבע מועד עבור משרד הפנים, עיריית חיפה: 27.12.2026',
    states: { r1: 'date_set', r2: 'date_set' },
  },
  {
    name: 'a directive without a date: one is set',
    history: (h) => {
      filed(h);
      h.responseOrdered('order', ['r1', 'r2']);
    },
    named: ['r1', 'r2'],
    dates: { r1: NEW_DATE, r2: NEW_DATE },
    own: NEW_DATE,
    lines: ['המועד של משרד הפנים ייקבע ל-27.12.2026', 'המועד של עיריית חיפה ייקבע ל-27.12.2026'],
    title: 'נקבע מועד עבור משרד הפנים, עיריית חיפה: 27.12.2026',
    states: { r1: 'date_set', r2: 'date_set' },
  },
  // A return to the date the rules give.
  {
    name: 'back to the rules: both on the order\'s date',
    procedure: 'civil_claim',
    history: (h) => defenceOrdered(h, '2026-10-01'),
    mode: 'revert',
    named: ['r1', 'r2'],
    dates: { r1: undefined, r2: undefined },
    own: null,
    lines: ['המועד של משרד הפנים יוקדם מ-1.10.2026 ל-16.9.2026', 'המועד של עיריית חיפה יוקדם מ-1.10.2026 ל-16.9.2026'],
    title: 'המועד של משרד הפנים, עיריית חיפה הוחזר לחישוב לפי התקנות',
    states: { r1: 'not_yet_acted', r2: 'not_yet_acted' },
  },
  {
    name: 'back to the rules: an extension of its own is kept',
    procedure: 'civil_claim',
    history: (h) => {
      defenceOrdered(h, '2026-10-01');
      h.extension(ORDER, ['r2'], { newDueDate: '2026-11-20' });
    },
    mode: 'revert',
    named: ['r1'],
    dates: { r1: undefined, r2: '2026-11-20' },
    own: null,
    kept: ['עיריית חיפה: ללא שינוי — קיבל ארכה משלו עד 20.11.2026, והיא נשמרת'],
  },
  {
    name: 'back to the rules: an included extension goes too',
    procedure: 'civil_claim',
    history: (h) => {
      defenceOrdered(h, '2026-10-01');
      h.extension(ORDER, ['r2'], { newDueDate: '2026-11-20' });
    },
    mode: 'revert',
    include: ['r2'],
    named: ['r1', 'r2'],
    dates: { r1: undefined, r2: undefined },
    own: null,
  },
  {
    name: 'back to the rules with every party on an extension of its own: only the one included goes back',
    procedure: 'civil_claim',
    history: (h) => {
      defenceOrdered(h, '2026-10-01');
      h.extension(ORDER, ['r1'], { newDueDate: '2026-11-20' });
      h.extension(ORDER, ['r2'], { newDueDate: '2026-12-10' });
    },
    mode: 'revert',
    include: ['r1'],
    named: ['r1'],
    dates: { r1: undefined, r2: '2026-12-10' },
    own: null,
    lines: ['המועד של משרד הפנים יוקדם מ-20.11.2026 ל-16.9.2026'],
  },
  {
    name: 'back to the rules: the order\'s date goes back for the party who complied too, and the other moves',
    procedure: 'civil_claim',
    history: (h) => {
      defenceOrdered(h, '2026-10-01');
      h.statement(ORDER, ['r1']);
    },
    mode: 'revert',
    named: ['r1', 'r2'],
    dates: { r1: undefined, r2: undefined },
    own: null,
    lines: ['המועד של עיריית חיפה יוקדם מ-1.10.2026 ל-16.9.2026'],
    kept: ['משרד הפנים: ללא שינוי — קיים את ההוראה'],
  },
];

/** What the dialog records for a row: the event it would save, and the preview it shows first. */
function edit(row: Row, caseRecord: CaseRecord, events: readonly CaseEvent[], directiveId: string) {
  const state = deriveCaseState(caseRecord, events);
  const directive = directiveOf(state, directiveId);
  const parties = dateEditParties(state, directive, events);
  const mode = row.mode ?? 'date';
  const named = partiesToName(parties, mode, new Set(row.include ?? []));
  const writes = parties.length === 0 || named.length > 0;
  const event = !writes
    ? undefined
    : mode === 'revert'
      ? directiveRevertEvent(caseRecord.id, directive, named)
      : directiveDateEvent(
          caseRecord.id,
          directive,
          { newDate: row.newDate ?? NEW_DATE, reason: 'court_decision', decisionDate: '2026-12-01' },
          named,
        );
  const preview = dateEditPreview(state, directive, events, event);
  return { state, event: preview.changesNothing ? undefined : event, preview };
}

describe('a change of a directive\'s date in its dialog', () => {
  it.each(ROWS)('$name', (row) => {
    const h = new History();
    const directiveId = row.history(h) ?? ORDER;
    const caseRecord = row.procedure === 'civil_claim' ? civil() : makeCase(row.procedure ?? 'administrative_petition');
    const { event, preview } = edit(row, caseRecord, h.events, directiveId);

    expect(event?.actorIds).toEqual(row.named);
    const events = event ? [...h.events, event] : h.events;
    const after = deriveCaseState(caseRecord, events);
    const directive = directiveOf(after, directiveId);
    const dates = Object.fromEntries(
      partyDirectiveStates(after, directive, events).map((party) => [party.actorId, party.personalDueDate]),
    );
    expect(dates).toEqual(row.dates);
    const resolved = resolveDirectiveDueDate(after, directive, events);
    if (row.own === null) expect(resolved).toMatchObject({ kind: 'computed', date: COMPUTED });
    else if (row.own !== undefined) expect(resolved).toMatchObject({ kind: 'explicit', date: row.own });

    const plain = (lines: string[]) => lines.map(withoutIsolation);
    if (row.lines) expect(plain(dateEditChangeLines(preview, directive.label))).toEqual(row.lines);
    if (row.kept) expect(plain(preview.kept.map(partyDateKeptText))).toEqual(row.kept);
    expect(preview.changesNothing).toBe(event === undefined);
    if (row.title) expect(withoutIsolation(eventTitle(after, event!, events) ?? '')).toBe(row.title);
    if (row.states) {
      const states = partyDirectiveStates(after, directive, events).map((party) => [party.actorId, party.state]);
      expect(Object.fromEntries(states)).toEqual(row.states);
    }
  });

  it('records the issue\'s change in the event\'s usual form, naming the included party alone', () => {
    const h = new History();
    twoOrdered(h);
    h.statement(ORDER, ['r1']);
    h.extension(ORDER, ['r2'], { newDueDate: '2027-01-24', newDueDateSource: 'explicit' });
    const caseRecord = makeCase('administrative_petition');
    const { event, state } = edit({ ...ROWS[1]! }, caseRecord, h.events, ORDER);
    expect(event).toMatchObject({
      type: 'EXTENSION_GRANTED',
      caseId: caseRecord.id,
      status: 'active',
      actorIds: ['r2'],
      targetIds: ['r2'],
      relatedDirectiveIds: [ORDER],
      relatedReliefIds: [],
      supersedesEventIds: [],
      dependsOnEventIds: [],
      payload: { newDueDate: NEW_DATE, newDueDateSource: 'explicit', changeReason: 'court_decision', decisionDate: '2026-12-01' },
    });
    // The history names the respondent whose date moved, and not the one who had already answered; it
    // says that the date was brought forward, since the respondent held a later one.
    const events = [...h.events, event!];
    expect(withoutIsolation(eventTitle(deriveCaseState(caseRecord, events), event!, events) ?? '')).toBe(
      'הוקדם המועד עבור עיריית חיפה ל-27.12.2026',
    );
    // Voided, the case no longer tells which way it moved the date.
    const voided = { ...event!, status: 'voided' as const };
    expect(withoutIsolation(eventTitle(state, voided, [...h.events, voided]) ?? '')).toBe('המועד של עיריית חיפה נערך ל-27.12.2026');
  });
});

describe('the date the dialog shows as current', () => {
  const rows: { name: string; history: (h: History) => void; date: string | undefined; parties?: string[] }[] = [
    {
      name: 'the issue: one answered on the order\'s 10.1, the other extended to 25.1: the row\'s 25.1',
      history: (h) => {
        filed(h);
        h.responseOrdered('order', ['r1', 'r2'], { newDueDate: '2027-01-10' });
        h.statement(ORDER, ['r2']);
        h.extension(ORDER, ['r1'], { newDueDate: '2027-01-25' });
      },
      date: '2027-01-25',
      parties: ['משרד הפנים: 25.1.2027', 'עיריית חיפה: 10.1.2027 (קיים את ההוראה)'],
    },
    {
      name: 'both still to act on different dates: the earlier, and each',
      history: (h) => {
        twoOrdered(h);
        h.extension(ORDER, ['r2'], { newDueDate: '2027-01-24' });
      },
      date: ORDERED,
      parties: ['משרד הפנים: 1.11.2026', 'עיריית חיפה: 24.1.2027'],
    },
    { name: 'both on the order\'s date: the date alone', history: twoOrdered, date: ORDERED },
    {
      name: 'no date given',
      history: (h) => {
        filed(h);
        h.responseOrdered('order', ['r1', 'r2']);
      },
      date: undefined,
    },
  ];

  it.each(rows)('$name', (row) => {
    const h = new History();
    row.history(h);
    const events = deepFreeze([...h.events]);
    const state = deriveCaseState(makeCase('administrative_petition'), events);
    const directive = directiveOf(state, ORDER);
    const current = currentDueDates(state, directive, events);
    expect(current.date).toBe(row.date);
    // The row the dialog was opened from shows the same date.
    expect(actionRequiredRows(state, events).find((entry) => entry.directive.id === ORDER)?.date).toBe(row.date);
    expect(current.parties?.map((party) => withoutIsolation(partyCurrentDateText(party)))).toEqual(row.parties);
  });
});
