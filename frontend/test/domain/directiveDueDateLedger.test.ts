import { describe, expect, it } from 'vitest';
import { actionRequiredRows } from '../../src/domain/actionRequiredRows';
import { storedCaseSummary } from '../../src/domain/caseSummary';
import { deriveCaseState } from '../../src/domain/deriveCaseState';
import { directiveDueDateLedger } from '../../src/domain/directiveDueDateLedger';
import { effectiveDirectiveDueDate } from '../../src/domain/directiveDueDates';
import { openDirectiveRows, partyDirectiveStates } from '../../src/domain/directivePartyMatrix';
import { eventTitle } from '../../src/domain/eventTitle';
import { formatDate } from '../../src/domain/formatDate';
import { withoutIsolation } from '../../src/domain/hebrewText';
import type { CaseEvent, ChangeReason, EventPayload } from '../../src/domain/types';
import { buildAllDeadlinesItems } from '../../src/export/calendarExport';
import { recentActiveEvents } from '../../src/pages/casePage/panelViews';
import { printSnapshot } from '../../src/pages/print/printSnapshot';
import { deepFreeze, directiveOf, History, makeCase, type EventFields } from './fixtures/directiveCase';

// Small deterministic generator, so that a failing history can be replayed from its seed.
function generator(seed: number) {
  let x = seed * 2654435761 + 1;
  const next = () => {
    x ^= x << 13;
    x ^= x >>> 17;
    x ^= x << 5;
    return (x >>> 0) / 4294967296;
  };
  return {
    chance: (p: number) => next() < p,
    pick: <T>(items: readonly T[]): T => items[Math.floor(next() * items.length)]!,
  };
}

const DATES = ['2026-06-20', '2026-07-01', '2026-07-10', '2026-07-15', '2026-08-02'];
const REASONS: ChangeReason[] = ['extension_decision', 'court_decision', 'party_agreement'];
const ACTOR_SETS = [[], ['r1'], ['r2'], ['p1'], ['r1', 'r2'], ['r1', 'r2', 'p1'], ['x']];

/** A history of orders with dates, extensions of every shape (some voided, some recorded out of order) and filings. */
function randomHistory(seed: number): CaseEvent[] {
  const g = generator(seed);
  const h = new History();
  h.filed();
  const directives = [
    h.responseOrdered('order', g.pick([['r1', 'r2'], ['r1', 'r2', 'p1'], ['r1']]), {
      newDueDate: g.pick(DATES),
      newDueDateSource: g.pick(['explicit', 'internal'] as const),
    }),
  ];
  if (g.chance(0.5)) {
    h.add('HEARING_DIRECTIVE_ISSUED', {
      id: 'hearing',
      payload: {
        newDirectives: [
          { label: 'השלמה', requiredProductType: 'השלמה', responsibleActorIds: ['r1', 'r2'], dueDate: g.pick(DATES) },
          { label: 'הודעה', requiredProductType: 'הודעה', responsibleActorIds: ['p1', 'r2'] },
        ],
      },
    });
    directives.push('hearing_directive_0', 'hearing_directive_1');
  }
  const steps = g.pick([1, 2, 3, 4, 5, 6]);
  for (let i = 0; i < steps; i++) {
    const directive = g.pick(directives);
    if (g.chance(0.2)) {
      h.statement(directive, g.pick([['r1'], ['r2']]));
      continue;
    }
    const payload: EventPayload = {};
    if (g.chance(0.15)) payload.revertToComputed = true;
    else if (g.chance(0.8)) payload.newDueDate = g.pick(DATES);
    if (g.chance(0.5)) payload.changeReason = g.pick(REASONS);
    if (g.chance(0.3)) payload.decisionDate = '2026-06-15';
    if (g.chance(0.2)) payload.newDueDateSource = 'explicit';
    const event = h.extension(directive, g.pick(ACTOR_SETS), payload);
    if (g.chance(0.1)) event.status = 'voided';
    // Now and then an extension recorded before the one built just before it.
    if (g.chance(0.15)) event.recordedAt = new Date(Date.parse(event.recordedAt) - 90_000).toISOString();
  }
  return h.events;
}

describe('directiveDueDateLedger', () => {
  it.each(Array.from({ length: 300 }, (_, i) => i + 1))(
    'history %i: the directive date agrees with the derived state, and unnamed parties keep it',
    (seed) => {
      const events = randomHistory(seed);
      const h = new History();
      h.events.push(...events);
      const state = h.state(makeCase('administrative_petition'));
      for (const directive of state.directives) {
        const { own } = directiveDueDateLedger(state, directive, events);
        expect(own).toEqual({
          ...(directive.dueDate !== undefined ? { dueDate: directive.dueDate } : {}),
          ...(directive.dueDateSource !== undefined ? { dueDateSource: directive.dueDateSource } : {}),
          ...(directive.dueDateChangeReason !== undefined ? { dueDateChangeReason: directive.dueDateChangeReason } : {}),
          ...(directive.dueDateDecisionDate !== undefined ? { dueDateDecisionDate: directive.dueDateDecisionDate } : {}),
        });
        const row = openDirectiveRows(state, false, events).find((r) => r.directiveId === directive.id);
        if (row) expect(row.dueDate).toBe(directive.dueDate);

        // A party that no active extension of this directive names has the directive's own date.
        const named = new Set(
          events
            .filter((e) => e.status === 'active' && e.type === 'EXTENSION_GRANTED' && e.relatedDirectiveIds.includes(directive.id))
            .flatMap((e) => e.actorIds),
        );
        for (const party of partyDirectiveStates(state, directive, events)) {
          if (!named.has(party.actorId)) {
            expect(party.personalDueDate).toBe(directive.dueDate);
            expect(party.state).not.toBe('extension_granted');
          }
        }
      }
    },
  );

  it.each(Array.from({ length: 100 }, (_, i) => i + 1))(
    'history %i: a further extension moves the dates of the parties it names, and of no other',
    (seed) => {
      const events = randomHistory(seed);
      const caseRecord = makeCase('administrative_petition');
      const h = new History();
      h.events.push(...events);
      const state = h.state(caseRecord);
      for (const directive of state.directives) {
        const responsible = [...new Set(directive.responsibleActorIds)];
        const before = new Map(partyDirectiveStates(state, directive, events).map((p) => [p.actorId, p.personalDueDate]));
        // Every non-empty choice of the directive's parties, each as the one further extension.
        for (let mask = 1; mask < 1 << responsible.length; mask++) {
          const named = responsible.filter((_, i) => mask & (1 << i));
          const extension: CaseEvent = {
            ...h.extension(directive.id, named, { newDueDate: '2027-03-01', changeReason: 'court_decision' }),
            recordedAt: '2027-01-01T00:00:00.000Z',
          };
          h.events.pop();
          const withIt = [...events, extension];
          const after = new History();
          after.events.push(...withIt);
          const stateAfter = after.state(caseRecord);
          const moved = stateAfter.directives.find((d) => d.id === directive.id)!;
          for (const party of partyDirectiveStates(stateAfter, moved, withIt)) {
            expect(party.personalDueDate).toBe(named.includes(party.actorId) ? '2027-03-01' : before.get(party.actorId));
          }
        }
      }
    },
  );
});

// ---------------------------------------------------------------------------------------------
// Which extension is in force

/**
 * An order of 1.11.2026 to both respondents, due 10.1.2027; r2 (עיריית חיפה) answered it, so what
 * the case page puts forward is r1's date (משרד הפנים) alone. Each row adds date changes for r1.
 */
function orderedAndAnswered(): History {
  const h = new History();
  h.filed();
  h.responseOrdered('order', ['r1', 'r2'], { newDueDate: '2027-01-10', newDueDateSource: 'explicit' }, {
    occurredAt: '2026-11-01',
    recordedAt: '2026-11-02T08:00:00.000Z',
  });
  h.statement('order_directive', ['r2'], { recordedAt: '2026-11-20T08:00:00.000Z' });
  return h;
}

const GIVEN_14_12 = { id: 'ext_1412', occurredAt: '2026-12-14', payload: { newDueDate: '2027-02-20' } };
const GIVEN_15_11 = { id: 'ext_1511', occurredAt: '2026-11-15', payload: { newDueDate: '2027-01-20' } };

function extend(h: History, fields: EventFields & { id: string }, recordedAt: string): CaseEvent {
  return h.add('EXTENSION_GRANTED', { actorIds: ['r1'], relatedDirectiveIds: ['order_directive'], recordedAt, ...fields });
}

/** A change made in "ערוך מועד" by a decision of that day, as the dialog records it. */
function dialogChange(h: History, decisionDate: string, newDueDate: string, recordedAt: string): CaseEvent {
  return extend(
    h,
    {
      id: `edit_${decisionDate}`,
      occurredAt: decisionDate,
      targetIds: ['r1'],
      payload: { newDueDate, newDueDateSource: 'explicit', changeReason: 'court_decision', decisionDate },
    },
    recordedAt,
  );
}

const IN_FORCE: [string, (h: History) => void, string, string][] = [
  [
    'the issue: given 14.12, then one given 15.11 recorded after it',
    (h) => {
      extend(h, GIVEN_14_12, '2026-12-15T08:00:00.000Z');
      extend(h, GIVEN_15_11, '2026-12-20T08:00:00.000Z');
    },
    '2027-02-20',
    'extension_granted',
  ],
  [
    'the same two recorded in the order given',
    (h) => {
      extend(h, GIVEN_15_11, '2026-12-15T08:00:00.000Z');
      extend(h, GIVEN_14_12, '2026-12-20T08:00:00.000Z');
    },
    '2027-02-20',
    'extension_granted',
  ],
  [
    'two given the same day: the one recorded later',
    (h) => {
      extend(h, GIVEN_14_12, '2026-12-15T08:00:00.000Z');
      extend(h, { ...GIVEN_15_11, occurredAt: '2026-12-14' }, '2026-12-20T08:00:00.000Z');
    },
    '2027-01-20',
    'extension_granted',
  ],
  [
    'two given the same day, recorded the other way round',
    (h) => {
      extend(h, { ...GIVEN_15_11, occurredAt: '2026-12-14' }, '2026-12-15T08:00:00.000Z');
      extend(h, GIVEN_14_12, '2026-12-20T08:00:00.000Z');
    },
    '2027-02-20',
    'extension_granted',
  ],
  [
    'without "ניתן ביום" the day recorded counts: recorded 20.12, before one given 14.12 was recorded',
    (h) => {
      extend(h, { id: 'ext_undated_day', payload: { newDueDate: '2027-01-20' } }, '2026-12-20T08:00:00.000Z');
      extend(h, GIVEN_14_12, '2026-12-25T08:00:00.000Z');
    },
    '2027-01-20',
    'extension_granted',
  ],
  [
    'the day recorded is the local day: recorded at 00:30 of 15.12 in Israel (the 14th in UTC), it is later than one given 14.12',
    (h) => {
      extend(h, { id: 'ext_night', payload: { newDueDate: '2027-01-20' } }, '2026-12-14T22:30:00.000Z');
      extend(h, GIVEN_14_12, '2026-12-16T08:00:00.000Z');
    },
    '2027-01-20',
    'extension_granted',
  ],
  [
    'a correction that moves the day given back to 10.11 lets the one given 15.11 stand',
    (h) => {
      const first = extend(h, GIVEN_14_12, '2026-12-15T08:00:00.000Z');
      extend(h, GIVEN_15_11, '2026-12-20T08:00:00.000Z');
      h.events[h.events.indexOf(first)] = { ...first, status: 'corrected' };
      extend(h, { ...GIVEN_14_12, id: 'ext_fix', occurredAt: '2026-11-10', supersedesEventIds: ['ext_1412'] }, '2026-12-22T08:00:00.000Z');
    },
    '2027-01-20',
    'extension_granted',
  ],
  [
    'a correction keeps the moment of the extension it corrects: one recorded after that, on the same day given, stays in force',
    (h) => {
      const first = extend(h, { ...GIVEN_14_12, payload: { newDueDate: '2027-02-01' } }, '2026-12-15T08:00:00.000Z');
      extend(h, { ...GIVEN_15_11, occurredAt: '2026-12-14' }, '2026-12-16T08:00:00.000Z');
      h.events[h.events.indexOf(first)] = { ...first, status: 'corrected' };
      extend(h, { ...GIVEN_14_12, id: 'ext_fix', supersedesEventIds: ['ext_1412'] }, '2026-12-22T08:00:00.000Z');
    },
    '2027-01-20',
    'extension_granted',
  ],
  [
    'a date brought forward in "ערוך מועד" by a decision of 1.12 yields to the extension given 14.12',
    (h) => {
      extend(h, GIVEN_14_12, '2026-12-15T08:00:00.000Z');
      dialogChange(h, '2026-12-01', '2027-01-05', '2026-12-20T08:00:00.000Z');
    },
    '2027-02-20',
    'extension_granted',
  ],
  [
    'a date brought forward in "ערוך מועד" by a decision of 20.12 stands, and says so',
    (h) => {
      extend(h, GIVEN_14_12, '2026-12-15T08:00:00.000Z');
      dialogChange(h, '2026-12-20', '2027-01-05', '2026-12-21T08:00:00.000Z');
    },
    '2027-01-05',
    'date_brought_forward',
  ],
];

describe('the extension in force is the one the court gave last', () => {
  it.each(IN_FORCE)('%s', (_name, changes, date, partyState) => {
    const h = orderedAndAnswered();
    changes(h);
    const events = deepFreeze([...h.events]);
    const caseRecord = deepFreeze(makeCase('administrative_petition'));
    const state = deriveCaseState(caseRecord, events);
    const directive = directiveOf(state, 'order_directive');

    // The party's row, the header's (and "דורש פעולה"'s) date and the date of the directive as a whole.
    expect(partyDirectiveStates(state, directive, events).map((p) => [p.actorId, p.state, p.personalDueDate])).toEqual([
      ['r1', partyState, date],
      ['r2', 'fulfilled', '2027-01-10'],
    ]);
    expect(actionRequiredRows(state, events)[0]?.date).toBe(date);
    expect(effectiveDirectiveDueDate(state, directive, events)).toBe(date);
    // The home list, the calendar file and the printed snapshot.
    expect(storedCaseSummary(caseRecord, events).nearestDueDate).toBe(date);
    expect(buildAllDeadlinesItems(state, events).map((item) => item.dateIso)).toEqual([date]);
    const printed = printSnapshot(state, events, { omitNames: false, omitDates: false }, '2026-12-25').directiveLines;
    expect(printed).toEqual([expect.stringContaining(`עד ${formatDate(date)}`)]);
    // "ציר הזמן": the latest change of a date it lists is the one in force.
    const latest = recentActiveEvents(events).find((event) => event.type === 'EXTENSION_GRANTED')!;
    expect(withoutIsolation(eventTitle(state, latest, events) ?? '')).toContain(formatDate(date));
    // The reducer's own date of the directive agrees with the ledger's.
    expect(directiveDueDateLedger(state, directive, events).own.dueDate).toBe(directive.dueDate);
  });
});
