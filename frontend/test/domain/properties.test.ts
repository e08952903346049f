// Properties over generated input, with a fixed seed and a bounded number of runs: the schemas never
// throw, and on any history they accept the reducer and the views derived from it never throw, give
// the same result twice, leave their input as it was, and print no "NaN", "Invalid Date" or
// "undefined" in any text.

import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import {
  buildAttentionItems,
  describeEventImpact,
  diffSinceLastVisit,
  listAwaitingCourt,
  suggestNextAction,
} from '../../src/domain/caseChangeAnalyses';
import { summarizeCase } from '../../src/domain/caseSummary';
import { buildCivilTimeline, civilTimelineAnchors, resolveCustomStageDates } from '../../src/domain/civilTimeline';
import { deriveCaseState, reduceCaseEvents } from '../../src/domain/deriveCaseState';
import { effectiveDirectiveDueDateInfo, resolveDirectiveDueDate } from '../../src/domain/directiveDueDates';
import {
  interimMeasureViews,
  openDirectiveRows,
  partyActionSummary,
  partyDirectiveStates,
  partySummaryLabel,
} from '../../src/domain/directivePartyMatrix';
import { caseEventSchema, caseRecordSchema } from '../../src/domain/schemas';
import type { CaseEvent, CaseRecord } from '../../src/domain/types';
import { deepFreeze } from '../fixtures/cases';
import { generatedHistory, INSTANTS } from '../fixtures/generatedHistories';

const RUNS = { seed: 20261217, numRuns: 100 };
// A bound on the whole run of one property on a loaded machine, not a speed goal.
const PROPERTY_TIMEOUT = 60_000;
const NOW = new Date('2026-06-15T09:00:00.000Z');

/** Every view the screens derive from one case, with warning identifiers (a running counter) left out. */
function views(record: CaseRecord, events: readonly CaseEvent[]) {
  const state = deriveCaseState(record, events);
  const before = reduceCaseEvents(record, events.slice(0, -1));
  const parties = [...state.respondents, ...state.petitioners].map((p) => p.id);
  const out = {
    state: { ...state, warnings: state.warnings.map(({ id: _id, ...rest }) => rest) },
    summary: summarizeCase(record, events, NOW),
    attention: buildAttentionItems(state, events, NOW).map(({ id, ...rest }) => (id.startsWith('warn_') ? rest : { id, ...rest })),
    awaiting: listAwaitingCourt(state, events),
    sinceVisit: diffSinceLastVisit(record, events, '2026-03-01T00:00:00.000Z'),
    impact: describeEventImpact(before, state),
    next: suggestNextAction(state, events),
    rows: openDirectiveRows(state, true, events),
    matrix: state.directives.map((d) => partyDirectiveStates(state, d, events)),
    dueDates: state.directives.map((d) => [resolveDirectiveDueDate(state, d, events), effectiveDirectiveDueDateInfo(state, d, events)]),
    partySummaries: parties.map((p) => partySummaryLabel(partyActionSummary(state, events, p))),
    measures: interimMeasureViews(state),
    timeline: buildCivilTimeline(civilTimelineAnchors(state, events), state.civilTimelineStageOverrides),
    customStages: resolveCustomStageDates(state),
  };
  return out;
}

describe('the schemas', () => {
  it('answer any JSON value with a result, never an exception', () => {
    fc.assert(
      fc.property(fc.jsonValue(), (value) => {
        expect(typeof caseRecordSchema.safeParse(value).success).toBe('boolean');
        expect(typeof caseEventSchema.safeParse(value).success).toBe('boolean');
      }),
      RUNS,
    );
  }, PROPERTY_TIMEOUT);

  it('answer records whose known members hold any JSON value', () => {
    const anyOf = (keys: readonly string[]) =>
      fc.dictionary(fc.constantFrom(...keys), fc.jsonValue({ maxDepth: 3 }), { maxKeys: keys.length });
    fc.assert(
      fc.property(
        anyOf(['id', 'alias', 'procedureType', 'createdAt', 'filingDate', 'claimAmount', 'civilTimelineManualDates', 'customTimelineStages']),
        anyOf(['id', 'caseId', 'type', 'recordedAt', 'actorIds', 'status', 'payload', 'occurredAt', 'note']),
        (record, eventLike) => {
          expect(typeof caseRecordSchema.safeParse(record).success).toBe('boolean');
          expect(typeof caseEventSchema.safeParse(eventLike).success).toBe('boolean');
          expect(typeof caseEventSchema.safeParse({ ...eventLike, payload: record }).success).toBe('boolean');
        },
      ),
      RUNS,
    );
  }, PROPERTY_TIMEOUT);
});

describe('the reducer', () => {
  it('derives a state from events whose members hold any JSON value, never an exception', () => {
    const members = ['id', 'caseId', 'type', 'recordedAt', 'actorIds', 'targetIds', 'relatedReliefIds',
      'relatedDirectiveIds', 'supersedesEventIds', 'dependsOnEventIds', 'status', 'payload'];
    const eventLike = fc
      .dictionary(fc.constantFrom(...members), fc.jsonValue({ maxDepth: 2 }), { maxKeys: members.length })
      .map((e) => ({ caseId: 'c1', status: 'active', ...e }));
    const record: CaseRecord = { id: 'c1', alias: '', procedureType: 'civil_claim', createdAt: INSTANTS[0]! };
    fc.assert(
      fc.property(fc.array(eventLike, { maxLength: 8 }), (events) => {
        const state = deriveCaseState(record, events as unknown as CaseEvent[]);
        expect(state.case).toBe(record);
      }),
      RUNS,
    );
  }, PROPERTY_TIMEOUT);
});

describe('the reducer and the views derived from it, on any history the schemas accept', () => {
  it('never throw, give the same result twice and leave their input as it was', () => {
    fc.assert(
      fc.property(generatedHistory, ({ record, events }) => {
        const copy = structuredClone({ record, events });
        const frozen = deepFreeze({ record, events });
        const first = views(frozen.record, frozen.events);
        expect(views(frozen.record, frozen.events)).toEqual(first);
        expect(frozen).toEqual(copy);
      }),
      RUNS,
    );
  }, PROPERTY_TIMEOUT);

  it('print no NaN, Invalid Date or undefined in any text', () => {
    fc.assert(
      fc.property(generatedHistory, ({ record, events }) => {
        const texts: string[] = [];
        JSON.stringify(views(record, events), (_key, value: unknown) => {
          if (typeof value === 'string') texts.push(value);
          if (typeof value === 'number' && !Number.isFinite(value)) texts.push(String(value));
          return value;
        });
        const broken = texts.filter((text) => /NaN|Invalid Date|undefined|Infinity/.test(text));
        expect(broken).toEqual([]);
      }),
      RUNS,
    );
  }, PROPERTY_TIMEOUT);
});
