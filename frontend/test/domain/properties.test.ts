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
import {
  CHANGE_REASONS,
  EVENT_STATUSES,
  EVENT_TYPES,
  JUDGMENT_OUTCOMES,
  PROCEDURE_TYPE_VALUES,
  REQUEST_DECISIONS,
  SUBMISSION_TYPES,
  type CaseEvent,
  type CaseRecord,
} from '../../src/domain/types';
import { caseEvent, deepFreeze } from '../fixtures/cases';

const RUNS = { seed: 20261217, numRuns: 100 };
// A bound on the whole run of one property on a loaded machine, not a speed goal.
const PROPERTY_TIMEOUT = 60_000;
const NOW = new Date('2026-06-15T09:00:00.000Z');

// Small pools, so that generated events refer to each other's parties, reliefs, directives and events.
const SETUP = {
  petitioners: [{ id: 'p1', label: 'העותרת' }],
  respondents: ['r1', 'r2', 'r3'].map((id, i) => ({ id, label: `משיב ${i + 1}` })),
  reliefs: ['rel1', 'rel2', 'rel3'].map((id, i) => ({ id, label: `סעד ${i + 1}`, alsoInterimRelief: i === 0 })),
};
const ACTORS = ['p1', 'r1', 'r2', 'r3', 'x'];
const RELIEFS = ['rel1', 'rel2', 'rel3'];
const EVENT_IDS = Array.from({ length: 17 }, (_, i) => `e${i}`);
const DIRECTIVES = EVENT_IDS.flatMap((id) => [`${id}_directive`, `${id}_directive_0`, `${id}_directive_1`]);
const LABELS = ['סעד א', 'הוראה', 'משיב', 'עותרת', ''];
const DATES = ['2024-02-29', '2026-01-01', '2026-06-15', '2026-10-01', '2027-04-10', '9999-12-31', '0001-01-01'];
const INSTANTS = ['2026-01-01T10:00:00.000Z', '2026-03-01T22:30:00Z', '2026-06-15T09:00:00.000Z', '9999-12-31T23:59:59.999Z'];

// The types that open, change and close directives and interim measures, drawn more often.
const COMMON_TYPES = [
  'RESPONSE_ORDERED',
  'HEARING_DIRECTIVE_ISSUED',
  'PRELIMINARY_RESPONSE_FILED',
  'STATEMENT_OF_RESPONSE_FILED',
  'SUPPLEMENT_FILED',
  'EXTENSION_GRANTED',
  'INTERIM_ORDER_GRANTED',
  'ORDER_NISI_GRANTED',
  'INTERIM_RELIEF_REQUESTED',
  'JUDGMENT_ISSUED',
] as const satisfies readonly (typeof EVENT_TYPES)[number][];

const ids = (pool: readonly string[]) => fc.uniqueArray(fc.constantFrom(...pool), { maxLength: 4 });
const spec = fc.record(
  {
    label: fc.constantFrom(...LABELS),
    requiredProductType: fc.constantFrom(...LABELS),
    responsibleActorIds: ids(ACTORS),
    dependsOnDirectiveIds: ids(DIRECTIVES),
    dueDate: fc.constantFrom(...DATES),
    dueDateSource: fc.constantFrom('explicit' as const, 'internal' as const),
    requiredSubmissionType: fc.constantFrom(...SUBMISSION_TYPES),
    useProcedureResponseKind: fc.boolean(),
  },
  { requiredKeys: ['label', 'requiredProductType', 'responsibleActorIds'] },
);
const payload = fc.record(
  {
    initialSetup: fc.boolean().map((interimReliefRequested) => ({ ...SETUP, interimReliefRequested })),
    newDirective: spec,
    newDirectives: fc.array(spec, { maxLength: 3 }),
    newDueDate: fc.constantFrom(...DATES),
    newDueDateSource: fc.constantFrom('explicit' as const, 'internal' as const),
    judgmentOutcome: fc.constantFrom(...JUDGMENT_OUTCOMES),
    joinedRespondentId: fc.constantFrom(...ACTORS),
    newPartyLabel: fc.constantFrom(...LABELS),
    newPartyRole: fc.constantFrom('petitioner' as const, 'respondent' as const),
    requestedAsUrgent: fc.boolean(),
    fulfillsDirectiveOverride: fc.boolean(),
    requestDecision: fc.constantFrom(...REQUEST_DECISIONS),
    changeReason: fc.constantFrom(...CHANGE_REASONS),
    decisionDate: fc.constantFrom(...DATES),
    revertToComputed: fc.boolean(),
    civilTimelineStageId: fc.constantFrom('statement_of_defense', 'pretrial_hearing', 'custom_1'),
    civilTimelineNewDate: fc.constantFrom(...DATES),
  },
  { requiredKeys: [] },
);
const event = (caseId: string) =>
  fc.record(
    {
      id: fc.constantFrom(...EVENT_IDS),
      caseId: fc.constant(caseId),
      type: fc.oneof(
        { arbitrary: fc.constantFrom(...EVENT_TYPES), weight: 1 },
        { arbitrary: fc.constantFrom(...COMMON_TYPES), weight: 2 },
      ),
      occurredAt: fc.constantFrom(...DATES),
      recordedAt: fc.constantFrom(...INSTANTS),
      actorIds: ids(ACTORS),
      targetIds: ids(ACTORS),
      relatedReliefIds: ids(RELIEFS),
      relatedDirectiveIds: ids(DIRECTIVES),
      supersedesEventIds: ids(EVENT_IDS),
      dependsOnEventIds: ids(EVENT_IDS),
      status: fc.constantFrom(...EVENT_STATUSES),
      payload,
    },
    { requiredKeys: ['id', 'caseId', 'type', 'recordedAt', 'actorIds', 'targetIds', 'relatedReliefIds',
      'relatedDirectiveIds', 'supersedesEventIds', 'dependsOnEventIds', 'status'] },
  );
const caseRecord = fc.record(
  {
    id: fc.constant('c1'),
    alias: fc.constantFrom(...LABELS),
    procedureType: fc.constantFrom(...PROCEDURE_TYPE_VALUES),
    createdAt: fc.constantFrom(...INSTANTS),
    filingDate: fc.constantFrom(...DATES),
    nextHearingDate: fc.constantFrom(...DATES),
    claimAmount: fc.constantFrom(1, 35_000, 2_500_001, 1_000_000_000),
  },
  { requiredKeys: ['id', 'alias', 'procedureType', 'createdAt'] },
);

/**
 * A history the schemas accept: a filing with parties and reliefs, then generated events (each with
 * an identifier of its own), all cleaned by the schemas.
 */
const history = fc
  .tuple(caseRecord, payload, fc.array(event('c1'), { minLength: 3, maxLength: 16, size: 'large' }))
  .map(([record, filingPayload, generated]) => {
    const filing = caseEvent('e0', 'c1', {
      ...(generated[0] as Partial<CaseEvent>),
      id: 'e0',
      caseId: 'c1',
      type: 'PETITION_FILED',
      recordedAt: INSTANTS[0]!,
      status: 'active',
      payload: { ...filingPayload, initialSetup: filingPayload.initialSetup ?? SETUP },
    });
    const events = [filing, ...generated.map((e, i) => ({ ...e, id: EVENT_IDS[(i % (EVENT_IDS.length - 1)) + 1] }))];
    const parsedRecord = caseRecordSchema.safeParse(record);
    const parsedEvents = events.map((e) => caseEventSchema.safeParse(e)).filter((r) => r.success);
    return parsedRecord.success
      ? { record: parsedRecord.data as CaseRecord, events: parsedEvents.map((r) => r.data as CaseEvent) }
      : undefined;
  })
  .filter((h): h is { record: CaseRecord; events: CaseEvent[] } => h !== undefined);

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
      fc.property(history, ({ record, events }) => {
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
      fc.property(history, ({ record, events }) => {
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
