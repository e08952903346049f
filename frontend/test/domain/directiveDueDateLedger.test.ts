import { describe, expect, it } from 'vitest';
import { directiveDueDateLedger } from '../../src/domain/directiveDueDateLedger';
import { openDirectiveRows, partyDirectiveStates } from '../../src/domain/directivePartyMatrix';
import type { CaseEvent, ChangeReason, EventPayload } from '../../src/domain/types';
import { History, makeCase } from './fixtures/directiveCase';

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
