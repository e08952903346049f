import { afterEach, describe, expect, it, vi } from 'vitest';
import { dueDistanceText } from '../../../src/pages/casePage/dueDistanceText';
import { actionRequiredRows, focusRow } from '../../../src/domain/actionRequiredRows';
import {
  dependencyGroups,
  measureIssuedOn,
  recentActiveEvents,
  reducedDependencyItems,
  reliefCounters,
  type DependencyItem,
} from '../../../src/pages/casePage/panelViews';
import { amountProblem, updatedCaseRecord, type DetailsForm } from '../../../src/pages/casePage/EditCaseDetailsDialog';
import { suggestNextAction, suggestionForDirectiveRow } from '../../../src/domain/caseChangeAnalyses';
import { dateInput } from '../../../src/components/DateField';
import { CLAIM_AMOUNT_TOO_LARGE_TEXT } from '../../../src/pages/newCaseDraft';
import type { CaseRecord, Relief, ReliefStatus } from '../../../src/domain/types';
import { caseEvent, caseRecord } from '../../fixtures/cases';
import { History, makeCase } from '../../domain/fixtures/directiveCase';

afterEach(() => vi.useRealTimers());

describe('dueDistanceText', () => {
  const now = new Date('2026-03-20T10:00:00+02:00');
  it.each([
    ['2026-03-08', 'twelve days late', '12 ימי איחור', true],
    ['2026-03-17', 'three days late', 'שלושה ימי איחור', true],
    ['2026-03-19', 'one day late', 'יום איחור אחד', true],
    ['2026-03-20', 'today', 'היום', false],
    ['2026-03-21', 'tomorrow', 'בעוד יום אחד', false],
    ['2026-03-25', 'in five days', 'בעוד חמישה ימים', false],
    ['2026-04-09', 'in twenty days', 'בעוד 20 ימים', false],
  ])('%s (%s)', (date, _name, text, overdue) => {
    expect(dueDistanceText(date, now)).toEqual({ text, overdue });
  });

  it('counts calendar days across the change to summer time', () => {
    // Israel moves its clocks on Friday 2026-03-27: a day of 23 hours is still one day.
    expect(dueDistanceText('2026-03-30', new Date('2026-03-26T23:30:00+02:00'))?.text).toBe('בעוד ארבעה ימים');
  });

  it('gives nothing for text that is no date', () => {
    expect(dueDistanceText('2026-02-30', now)).toBeUndefined();
    expect(dueDistanceText('', now)).toBeUndefined();
  });
});

describe('the order of the open directives', () => {
  it('puts fewer blockers first, then earlier dates, dateless rows last, ties in state order; the header follows it', () => {
    const history = new History();
    history.filed();
    const response = history.responseOrdered('o1', ['r1'], { newDueDate: '2026-06-20' });
    history.add('HEARING_DIRECTIVE_ISSUED', {
      id: 'h',
      payload: {
        newDirectives: [
          { label: 'א ללא מועד', requiredProductType: 'x', responsibleActorIds: ['r2'] },
          { label: 'ב', requiredProductType: 'x', responsibleActorIds: ['r2'], dueDate: '2026-06-10' },
          { label: 'ג חסומה', requiredProductType: 'x', responsibleActorIds: ['p1'], dueDate: '2026-06-01', dependsOnDirectiveIds: [response] },
          { label: 'ד', requiredProductType: 'x', responsibleActorIds: ['r1'], dueDate: '2026-06-10' },
        ],
      },
    });
    const state = history.state(makeCase('administrative_petition'));
    const rows = actionRequiredRows(state, history.events);
    expect(rows.map((r) => r.row.label)).toEqual(['ב', 'ד', 'כתב תשובה', 'א ללא מועד', 'ג חסומה']);
    expect(rows.map((r) => r.date)).toEqual(['2026-06-10', '2026-06-10', '2026-06-20', undefined, '2026-06-01']);

    // The state's own order would name the later response first; the header names the one due sooner.
    const focus = focusRow(rows)!;
    expect(focus.row.label).toBe('ב');
    expect(suggestNextAction(state, history.events)?.directiveId).toBe(response);
    expect(suggestionForDirectiveRow(state, focus.row).directiveId).toBe('h_directive_1');
  });

  it('uses the computed date of a civil defence when the directive has none, and marks it computed', () => {
    const history = new History();
    history.filed();
    const defence = history.responseOrdered('o1', ['r1']);
    history.add('HEARING_DIRECTIVE_ISSUED', {
      id: 'h',
      payload: {
        newDirectives: [
          { label: 'מאוחר', requiredProductType: 'x', responsibleActorIds: ['r2'], dueDate: '2026-12-01' },
          { label: 'מוקדם', requiredProductType: 'x', responsibleActorIds: ['r2'], dueDate: '2026-03-02' },
        ],
      },
    });
    const state = history.state(makeCase('civil_claim', { filingDate: '2026-03-01', claimServedDate: '2026-03-01' }));
    const rows = actionRequiredRows(state, history.events);
    expect(rows.map((r) => r.row.directiveId)).toEqual(['h_directive_1', defence, 'h_directive_0']);
    // Not served yet, the defence has only its earliest date, which dates nothing: it goes after the dated rows.
    const unserved = actionRequiredRows(history.state(makeCase('civil_claim', { filingDate: '2026-03-01' })), history.events);
    expect(unserved.map((r) => [r.row.directiveId, r.date, r.resolved.kind])).toEqual([
      ['h_directive_1', '2026-03-02', 'explicit'],
      ['h_directive_0', '2026-12-01', 'explicit'],
      [defence, undefined, 'earliest'],
    ]);
    const computed = rows[1]!;
    expect(computed.dateIsComputed).toBe(true);
    expect(computed.resolved.kind).toBe('computed');
    expect(computed.date! > '2026-03-02' && computed.date! < '2026-12-01').toBe(true);
    expect(rows[0]!.dateIsComputed).toBe(false);
  });

  describe('a row is dated by the parties still to act, as the header is', () => {
    // The response to r1 and r2 is due 9.8.2026; p1 owes an update notice by 1.10.2026.
    function ordered(procedure: 'administrative_petition' | 'civil_claim' = 'administrative_petition', own = true) {
      const history = new History();
      history.filed();
      const response = history.responseOrdered('o1', ['r1', 'r2'], own ? { newDueDate: '2026-08-09', newDueDateSource: 'explicit' } : {});
      history.add('HEARING_DIRECTIVE_ISSUED', {
        id: 'h',
        payload: { newDirective: { label: 'הודעת עדכון', requiredProductType: 'x', responsibleActorIds: ['p1'], dueDate: '2026-10-01' } },
      });
      return { history, response, procedure };
    }
    type Setup = ReturnType<typeof ordered>;
    const extend = (s: Setup, who: string[], date: string) => s.history.extension(s.response, who, { newDueDate: date });

    it.each<[string, () => Setup, { date: string | undefined; computed: boolean; personalLabels?: string[]; first: string }]>([
      ['both owe it: the directive\'s date', () => ordered(), { date: '2026-08-09', computed: false, first: 'o1_directive' }],
      [
        'respondent 1 filed, respondent 2 extended to 31.12: the extended date, after the update notice',
        () => {
          const s = ordered();
          s.history.statement(s.response, ['r1']);
          extend(s, ['r2'], '2026-12-31');
          return s;
        },
        { date: '2026-12-31', computed: false, personalLabels: ['עיריית חיפה'], first: 'h_directive' },
      ],
      [
        'both owe it, respondent 2 extended to 31.12: respondent 1 is still due on 9.8',
        () => {
          const s = ordered();
          extend(s, ['r2'], '2026-12-31');
          return s;
        },
        { date: '2026-08-09', computed: false, first: 'o1_directive' },
      ],
      [
        'respondent 1 given an earlier date: the earlier date',
        () => {
          const s = ordered();
          extend(s, ['r1'], '2026-07-15');
          return s;
        },
        { date: '2026-07-15', computed: false, personalLabels: ['משרד הפנים'], first: 'o1_directive' },
      ],
      [
        'a computed civil defence: one defendant filed, the other extended: the extension, not the count',
        () => {
          const s = ordered('civil_claim', false);
          s.history.statement(s.response, ['r1']);
          extend(s, ['r2'], '2026-11-15');
          return s;
        },
        { date: '2026-11-15', computed: false, personalLabels: ['עיריית חיפה'], first: 'h_directive' },
      ],
      ['a computed civil defence that both owe: the count, marked computed', () => ordered('civil_claim', false), { date: undefined, computed: true, first: 'o1_directive' }],
    ])('%s', (_name, setup, expected) => {
      const s = setup();
      const state = s.history.state(makeCase(s.procedure, { filingDate: '2026-02-01', claimServedDate: '2026-02-01' }));
      const rows = actionRequiredRows(state, s.history.events);
      const response = rows.find((r) => r.row.directiveId === s.response)!;
      const resolved = response.resolved;
      // A computed row is dated by the count itself.
      expect(response.date).toBe(expected.computed && resolved.kind === 'computed' ? resolved.date : expected.date);
      expect(response.date).toBeDefined();
      expect(response.dateIsComputed).toBe(expected.computed);
      expect(response.personalLabels).toEqual(expected.personalLabels);
      // The directive's own date stays where the per-party table reads it.
      expect(response.row.dueDate).toBe(s.procedure === 'civil_claim' ? undefined : '2026-08-09');
      // Ordered by the date shown; the header puts forward the first and shows the same date.
      expect(rows[0]!.row.directiveId).toBe(expected.first);
      expect(focusRow(rows)!.date).toBe(rows[0]!.date);
    });
  });

  it('has no focus directive when every open directive is blocked', () => {
    const history = new History();
    history.filed();
    history.add('HEARING_DIRECTIVE_ISSUED', {
      id: 'h',
      payload: {
        newDirectives: [
          { label: 'א', requiredProductType: 'x', responsibleActorIds: ['r1'], dependsOnDirectiveIds: ['h_directive_1'] },
          { label: 'ב', requiredProductType: 'x', responsibleActorIds: ['r1'], dependsOnDirectiveIds: ['h_directive_0'] },
        ],
      },
    });
    const rows = actionRequiredRows(history.state(makeCase('administrative_petition')), history.events);
    expect(rows).toHaveLength(2);
    expect(focusRow(rows)).toBeUndefined();
  });
});

describe('recentActiveEvents', () => {
  it('keeps the three newest active events by the day each happened, then by recording time', () => {
    const events = [
      caseEvent('a', 'c', { recordedAt: '2026-01-01T10:00:00.000Z' }),
      caseEvent('b', 'c', { recordedAt: '2026-01-04T10:00:00.000Z', status: 'voided' }),
      caseEvent('c', 'c', { recordedAt: '2026-01-03T10:00:00.000Z' }),
      caseEvent('d', 'c', { recordedAt: '2026-01-05T10:00:00.000Z', status: 'corrected' }),
      caseEvent('e', 'c', { recordedAt: '2026-01-02T10:00:00.000Z' }),
      caseEvent('f', 'c', { recordedAt: '2026-01-02T12:00:00.000Z' }),
    ];
    expect(recentActiveEvents(events).map((e) => e.id)).toEqual(['c', 'f', 'e']);
    // A filing recorded last with the earlier day it was filed on takes that day's place; a hearing
    // scheduled today for next month stands on today.
    const later = [
      ...events,
      caseEvent('filed_earlier', 'c', { type: 'STATEMENT_OF_RESPONSE_FILED', occurredAt: '2026-01-01', recordedAt: '2026-01-06T10:00:00.000Z' }),
      caseEvent('hearing', 'c', { type: 'HEARING_SCHEDULED', occurredAt: '2026-02-20', recordedAt: '2026-01-02T11:00:00.000Z' }),
    ];
    expect(recentActiveEvents(later).map((e) => e.id)).toEqual(['c', 'f', 'hearing']);
  });
});

describe('measureIssuedOn', () => {
  const events = [
    caseEvent('with_date', 'c', { occurredAt: '2026-02-01', recordedAt: '2026-02-10T08:00:00.000Z' }),
    // 22:30 UTC on 1 March is already 2 March in Israel.
    caseEvent('late_evening', 'c', { recordedAt: '2026-03-01T22:30:00.000Z' }),
    caseEvent('bad_date', 'c', { occurredAt: '2026-02-30', recordedAt: '2026-04-05T09:00:00.000Z' }),
    // An order recorded on 6 May, corrected on 9 May: the measure was given on the 6th, unless the
    // correction says when.
    caseEvent('order', 'c', { type: 'INTERIM_ORDER_GRANTED', recordedAt: '2026-05-06T09:00:00.000Z', status: 'corrected' }),
    caseEvent('order_fixed', 'c', { type: 'INTERIM_ORDER_GRANTED', recordedAt: '2026-05-09T09:00:00.000Z', supersedesEventIds: ['order'] }),
  ];
  it.each([
    ['with_date', '2026-02-01'],
    ['late_evening', '2026-03-02'],
    ['bad_date', '2026-04-05'],
    ['missing', undefined],
    ['order', '2026-05-06'],
  ])('%s', (id, expected) => {
    expect(measureIssuedOn('c', id, events)).toBe(expected);
  });
});

describe('reliefCounters', () => {
  it('counts open, decided and moot reliefs', () => {
    const statuses: ReliefStatus[] = ['live', 'interim_granted', 'granted', 'denied', 'partially_resolved', 'dismissed_with_case', 'moot_user_confirmed', 'withdrawn', 'live'];
    const reliefs = statuses.map(
      (status, i): Relief => ({ id: `r${i}`, caseId: 'c', label: `${i}`, status, createdByEventId: 'e', lastChangedByEventId: 'e' }),
    );
    expect(reliefCounters(reliefs)).toEqual([
      { caption: 'פתוח', count: 3 },
      { caption: 'הוכרע', count: 4 },
      { caption: 'התייתר', count: 2 },
    ]);
  });
});

function item(id: string, dependsOn: string[] = [], active = true): DependencyItem {
  return { id, label: id, responsibleLabels: [], statusLabel: '', tone: 'neutral', active, dependsOn, dependencyLabels: dependsOn };
}

describe('dependency chains', () => {
  it('groups linked items, orders the groups by their first member and each group breadth-first', () => {
    const items = [
      item('x2', ['x1']),
      item('lonely'),
      item('x1'),
      item('x3', ['x1']),
      item('cycle_a', ['cycle_b']),
      item('x4', ['x2']),
      item('cycle_b', ['cycle_a']),
      item('outside', ['not_shown']),
    ];
    expect(dependencyGroups(items).map((group) => group.map((i) => i.id))).toEqual([
      ['x1', 'x2', 'x3', 'x4'],
      ['lonely'],
      ['cycle_a', 'cycle_b'],
      ['outside'],
    ]);
  });

  it('reaches a loop through the member that leads into it', () => {
    const items = [item('loop_end', ['start', 'loop']), item('loop', ['loop_end']), item('start')];
    expect(dependencyGroups(items).map((group) => group.map((i) => i.id))).toEqual([['start', 'loop_end', 'loop']]);
  });

  it('reduces only above ten directives, to the active ones and those that depend directly on one', () => {
    const nine = Array.from({ length: 9 }, (_, i) => item(`d${i}`, [], false));
    expect(reducedDependencyItems(nine)).toHaveLength(9);
    const eleven = [
      item('open'),
      item('after_open', ['open'], false),
      item('after_after', ['after_open'], false),
      ...Array.from({ length: 8 }, (_, i) => item(`done${i}`, [], false)),
    ];
    expect(reducedDependencyItems(eleven).map((i) => i.id)).toEqual(['open', 'after_open']);
  });
});

describe('the case details written back', () => {
  const form = (extra: Partial<DetailsForm> = {}): DetailsForm => ({
    alias: 'כינוי',
    court: '',
    filingDate: dateInput(),
    claimServedDate: dateInput(),
    medicalNegligence: false,
    nextHearingDate: dateInput(),
    amountText: '',
    ...extra,
  });
  const civil: CaseRecord = caseRecord('c1', undefined, {
    procedureType: 'civil_claim',
    courtGeneral: 'שלום',
    claimAmount: 5,
    customTimelineStages: [{ id: 's1', label: 'שלב', source: 'manual', dueDateIsBinding: false }],
  });

  it.each<[string, CaseRecord, Partial<DetailsForm>, Partial<CaseRecord>, (keyof CaseRecord)[]]>([
    ['an amount with agorot keeps its decimal point', civil, { amountText: '120000.50' }, { claimAmount: 120000.5 }, ['courtGeneral']],
    ['a cleared amount is removed', civil, { amountText: '' }, {}, ['claimAmount', 'courtGeneral']],
    ['a zero amount is removed', civil, { amountText: '0' }, {}, ['claimAmount']],
    ['names are trimmed and a blank name gets the default', civil, { alias: '   ', court: '  מחוזי  ' }, { alias: 'הליך ללא כינוי', courtGeneral: 'מחוזי' }, []],
    [
      'dates are written, empty dates removed',
      { ...civil, nextHearingDate: '2026-01-01' },
      { filingDate: dateInput('2026-02-03') },
      { filingDate: '2026-02-03' },
      ['nextHearingDate'],
    ],
    [
      'the service of the claim is written beside the filing',
      civil,
      { filingDate: dateInput('2026-10-01'), claimServedDate: dateInput('2026-10-08') },
      { filingDate: '2026-10-01', claimServedDate: '2026-10-08' },
      [],
    ],
    ['a cleared service date is removed', { ...civil, claimServedDate: '2026-10-08' }, {}, {}, ['claimServedDate']],
    ['a claim of medical negligence is marked', civil, { medicalNegligence: true }, { medicalNegligence: true }, []],
    ['an unmarked claim keeps no mark', { ...civil, medicalNegligence: true }, {}, {}, ['medicalNegligence']],
    [
      'a petition keeps a stored service date whatever the hidden field holds',
      { ...civil, procedureType: 'administrative_petition', claimServedDate: '2026-10-08', medicalNegligence: true },
      {},
      { claimServedDate: '2026-10-08', medicalNegligence: true },
      [],
    ],
    [
      'a petition keeps its stored amount whatever the hidden field holds',
      { ...civil, procedureType: 'administrative_petition', claimAmount: 700 },
      { amountText: '9' },
      { claimAmount: 700 },
      [],
    ],
  ])('%s', (_name, record, changes, expected, absent) => {
    const next = updatedCaseRecord(record, form(changes));
    expect(next).toMatchObject(expected);
    for (const key of absent) expect(next).not.toHaveProperty(key);
    // Fields the dialog does not show are written back as they are stored.
    expect(next.customTimelineStages).toEqual(record.customTimelineStages);
    expect(next.id).toBe(record.id);
  });

  it('refuses an amount above a billion for a civil claim only', () => {
    expect(amountProblem({ amountText: '1000000000' }, true)).toBeUndefined();
    expect(amountProblem({ amountText: '1000000000.01' }, true)).toBe(CLAIM_AMOUNT_TOO_LARGE_TEXT);
    expect(amountProblem({ amountText: '1000000000.01' }, false)).toBeUndefined();
  });
});
