import { describe, expect, it } from 'vitest';
import { caseEventSchema, caseRecordSchema } from '../../src/domain/schemas';
import type { CaseEvent, CaseRecord } from '../../src/domain/types';
import { caseEvent, deepFreeze } from '../fixtures/cases';

const CASE: CaseRecord = {
  id: 'case_1',
  alias: 'פלוני נ׳ משרד הפנים',
  procedureType: 'civil_claim',
  courtGeneral: 'שלום חיפה',
  createdAt: '2026-01-04T08:00:00.000Z',
  filingDate: '2026-01-01',
  claimServedDate: '2026-01-08',
  medicalNegligence: true,
  nextHearingDate: '2026-06-30',
  claimAmount: 125000.5,
  civilTimelineManualDates: { reference_0: '2026-03-01', reference_2: '2026-04-01' },
  customTimelineStages: [
    {
      id: 'stage_1',
      label: 'הגשת חוות דעת',
      description: 'מומחה רפואי',
      responsibleActorIds: ['p1'],
      source: 'court_decision',
      decisionDate: '2026-02-01',
      dueDateIsBinding: true,
      dependsOnStageId: 'stage_0',
      createdByEventId: 'ev_1',
      cancelled: false,
      days: 30,
      dayType: 'business',
      recessTreatment: 'recess_included',
    },
    { id: 'stage_2', label: 'פגישה', source: 'internal', dueDate: '2026-05-05', dueDateIsBinding: false },
  ],
};

const EVENT: CaseEvent = caseEvent('ev_1', 'case_1', {
  type: 'PETITION_FILED',
  occurredAt: '2026-01-01',
  recordedAt: '2026-01-04T08:00:00.000Z',
  actorIds: ['p1'],
  note: 'הערה',
  payload: {
    initialSetup: {
      petitioners: [{ id: 'p1', label: 'התובע' }],
      respondents: [{ id: 'r1', label: 'נתבע 1', partyKind: 'private' }],
      reliefs: [
        { id: 'rel1', label: "סעד א'", description: 'פיצוי', alsoInterimRelief: true, targetActorIds: ['r1'], initialStatus: 'live' },
      ],
      interimReliefRequested: true,
    },
    newDirective: { label: 'א', requiredProductType: 'ב', responsibleActorIds: ['r1'], dependsOnDirectiveIds: [], dueDate: '2026-02-02', dueDateSource: 'explicit', requiredSubmissionType: 'supplement' },
    newDirectives: [{ label: 'א', requiredProductType: 'ב', responsibleActorIds: [], useProcedureResponseKind: true }],
    newDueDate: '2026-02-02',
    newDueDateSource: 'internal',
    judgmentOutcome: 'partial',
    joinedRespondentId: 'r2',
    newPartyLabel: 'צד',
    newPartyRole: 'petitioner',
    requestedAsUrgent: false,
    freeText: 'טקסט',
    fulfillsDirectiveOverride: true,
    requestDecision: 'withdrawn',
    changeReason: 'party_agreement',
    decisionDate: '2026-01-30',
    revertToComputed: false,
    fileReferenceNote: 'תיק 12',
    civilTimelineStageId: 'statement_of_defense',
    civilTimelineNewDate: '2026-03-03',
    civilTimelineRecessTreatment: 'recess_excluded',
    civilTimelineRecessReason: 'החלטה',
  },
});

type Json = Record<string, unknown>;

/** A deep copy of `base` with the value at `path` replaced (undefined deletes the key). */
function edit(base: object, path: (string | number)[], value: unknown): Json {
  const copy = JSON.parse(JSON.stringify(base)) as Json;
  let target: Record<string | number, unknown> = copy;
  for (const key of path.slice(0, -1)) target = target[key] as Record<string | number, unknown>;
  const last = path.at(-1)!;
  if (value === undefined) delete target[last];
  else target[last] = value;
  return copy;
}

const s = (n: number, ch = 'א') => ch.repeat(n);
const ids = (n: number) => Array.from({ length: n }, (_, i) => `id${i}`);

describe('caseRecordSchema', () => {
  it('accepts a full record unchanged', () => {
    const parsed = caseRecordSchema.safeParse(deepFreeze(structuredClone(CASE)));
    expect(parsed.success).toBe(true);
    const record: CaseRecord = parsed.data!;
    expect(record).toEqual(CASE);
  });

  it('accepts a minimal record', () => {
    const minimal = { id: 'c', alias: '', procedureType: 'hcj_petition', createdAt: '2026-01-04T08:00:00Z' };
    expect(caseRecordSchema.safeParse(minimal)).toMatchObject({ success: true, data: minimal });
  });

  it('drops keys outside the schema at every level, and leaves its input alone', () => {
    const input = edit(edit(CASE, ['extra'], 1), ['customTimelineStages', 0, 'colour'], 'red');
    const before = JSON.stringify(input);
    const parsed = caseRecordSchema.safeParse(input);
    expect(parsed.success && parsed.data).toEqual(CASE);
    expect(JSON.stringify(input)).toBe(before);
  });

  it.each<[string, (string | number)[], unknown, boolean]>([
    ['id empty', ['id'], '', false],
    ['id 200', ['id'], s(200, 'a'), true],
    ['id 201', ['id'], s(201, 'a'), false],
    ['alias 200', ['alias'], s(200), true],
    ['alias 201', ['alias'], s(201), false],
    ['alias missing', ['alias'], undefined, false],
    ['procedure unknown', ['procedureType'], 'criminal', false],
    ['court 200', ['courtGeneral'], s(200), true],
    ['court 201', ['courtGeneral'], s(201), false],
    ['court null', ['courtGeneral'], null, false],
    ['court absent', ['courtGeneral'], undefined, true],
    ['createdAt not an instant', ['createdAt'], '2026-01-04', false],
    ['createdAt impossible', ['createdAt'], '2026-02-30T08:00:00.000Z', false],
    ['filing date impossible', ['filingDate'], '2026-02-30', false],
    ['filing date leap day', ['filingDate'], '2028-02-29', true],
    ['filing date empty', ['filingDate'], '', false],
    ['service date impossible', ['claimServedDate'], '2026-02-30', false],
    ['service date as an instant', ['claimServedDate'], '2026-01-08T00:00:00.000Z', false],
    ['service date absent, as in older files', ['claimServedDate'], undefined, true],
    ['medical negligence as text', ['medicalNegligence'], 'true', false],
    ['medical negligence absent, as in older files', ['medicalNegligence'], undefined, true],
    ['hearing date free text', ['nextHearingDate'], 'next week', false],
    ['hearing date null', ['nextHearingDate'], null, false],
    ['claim 0', ['claimAmount'], 0, false],
    ['claim negative', ['claimAmount'], -5, false],
    ['claim 1,000,000,000', ['claimAmount'], 1_000_000_000, true],
    ['claim above the cap', ['claimAmount'], 1_000_000_000.01, false],
    ['claim as text', ['claimAmount'], '100', false],
    ['manual date key reference_1', ['civilTimelineManualDates', 'reference_1'], '2026-07-07', true],
    ['manual date key reference_3', ['civilTimelineManualDates', 'reference_3'], '2026-07-07', false],
    ['manual date key of another kind', ['civilTimelineManualDates', 'toString'], '2026-07-07', false],
    ['manual date impossible', ['civilTimelineManualDates', 'reference_0'], '2026-13-01', false],
    ['manual dates empty', ['civilTimelineManualDates'], {}, true],
    ['stages not a list', ['customTimelineStages'], {}, false],
    ['stages 500', ['customTimelineStages'], Array.from({ length: 500 }, () => CASE.customTimelineStages![1]), true],
    ['stages 501', ['customTimelineStages'], Array.from({ length: 501 }, () => CASE.customTimelineStages![1]), false],
    ['stage without dueDateIsBinding', ['customTimelineStages', 1, 'dueDateIsBinding'], undefined, false],
    ['stage source unknown', ['customTimelineStages', 1, 'source'], 'oracle', false],
    ['stage label 201', ['customTimelineStages', 1, 'label'], s(201), false],
    ['stage description 500', ['customTimelineStages', 1, 'description'], s(500), true],
    ['stage description 501', ['customTimelineStages', 1, 'description'], s(501), false],
    ['stage responsible 200', ['customTimelineStages', 1, 'responsibleActorIds'], ids(200), true],
    ['stage responsible 201', ['customTimelineStages', 1, 'responsibleActorIds'], ids(201), false],
    ['stage due date impossible', ['customTimelineStages', 1, 'dueDate'], '2026-04-31', false],
    ['stage decision date instant', ['customTimelineStages', 0, 'decisionDate'], '2026-01-01T00:00:00.000Z', false],
    ['stage days 3650', ['customTimelineStages', 0, 'days'], 3650, true],
    ['stage days -3650', ['customTimelineStages', 0, 'days'], -3650, true],
    ['stage days 3651', ['customTimelineStages', 0, 'days'], 3651, false],
    ['stage days -3651', ['customTimelineStages', 0, 'days'], -3651, false],
    ['stage days fractional', ['customTimelineStages', 0, 'days'], 1.5, false],
    ['stage days huge', ['customTimelineStages', 0, 'days'], 1e308, false],
    ['stage day type calendar', ['customTimelineStages', 0, 'dayType'], 'calendar', true],
    ['stage day type unknown', ['customTimelineStages', 0, 'dayType'], 'weekday', false],
    ['stage cancelled null', ['customTimelineStages', 0, 'cancelled'], null, false],
  ])('%s', (_name, path, value, ok) => {
    expect(caseRecordSchema.safeParse(edit(CASE, path, value)).success).toBe(ok);
  });

  it.each([null, 'case', 42, [], undefined])('refuses %j as a record', (value) => {
    expect(caseRecordSchema.safeParse(value).success).toBe(false);
  });

  it('refuses an amount that is not a finite number', () => {
    expect(caseRecordSchema.safeParse({ ...CASE, claimAmount: Number.POSITIVE_INFINITY }).success).toBe(false);
    expect(caseRecordSchema.safeParse({ ...CASE, claimAmount: Number.NaN }).success).toBe(false);
  });

  it('keeps a stage counted in business days', () => {
    const parsed = caseRecordSchema.safeParse(CASE);
    expect(parsed.data?.customTimelineStages?.[0]?.dayType).toBe('business');
  });
});

describe('caseEventSchema', () => {
  it('accepts a full event unchanged', () => {
    const parsed = caseEventSchema.safeParse(deepFreeze(structuredClone(EVENT)));
    expect(parsed.success).toBe(true);
    const event: CaseEvent = parsed.data!;
    expect(event).toEqual(EVENT);
  });

  it('accepts an event without payload, and refuses a null payload', () => {
    expect(caseEventSchema.safeParse(edit(EVENT, ['payload'], undefined)).success).toBe(true);
    expect(caseEventSchema.safeParse(edit(EVENT, ['payload'], null)).success).toBe(false);
  });

  it('drops keys outside the schema inside the payload, a directive spec and the setup', () => {
    let input = edit(EVENT, ['payload', 'secret'], 'x');
    input = edit(input, ['payload', 'newDirective', 'colour'], 'x');
    input = edit(input, ['payload', 'newDirective', 'useProcedureResponseKind'], true);
    input = edit(input, ['payload', 'initialSetup', 'reliefs', 0, 'weight'], 3);
    input = edit(input, ['extra'], true);
    const parsed = caseEventSchema.safeParse(input);
    expect(parsed.success).toBe(true);
    expect(parsed.data).toEqual(EVENT);
    expect(parsed.data?.payload?.newDirective).not.toHaveProperty('useProcedureResponseKind');
  });

  it.each<[string, (string | number)[], unknown, boolean]>([
    ['id empty', ['id'], '', false],
    ['caseId 201', ['caseId'], s(201, 'c'), false],
    ['type unknown', ['type'], 'APPEAL_FILED', false],
    ['status unknown', ['status'], 'deleted', false],
    ['status voided', ['status'], 'voided', true],
    ['recordedAt free text', ['recordedAt'], 'yesterday', false],
    ['recordedAt without zone', ['recordedAt'], '2026-01-04T08:00:00.000', false],
    ['recordedAt without milliseconds', ['recordedAt'], '2026-01-04T08:00:00Z', true],
    ['recordedAt at 24:00', ['recordedAt'], '2026-01-04T24:00:00.000Z', false],
    ['occurredAt impossible', ['occurredAt'], '2026-02-30', false],
    ['occurredAt null', ['occurredAt'], null, false],
    ['actorIds 200', ['actorIds'], ids(200), true],
    ['actorIds 201', ['actorIds'], ids(201), false],
    ['targetIds id of 200', ['targetIds'], [s(200, 'x')], true],
    ['targetIds id of 201', ['targetIds'], [s(201, 'x')], false],
    ['dependsOnEventIds missing', ['dependsOnEventIds'], undefined, false],
    ['supersedesEventIds holding a number', ['supersedesEventIds'], [1], false],
    ['note 2000', ['note'], s(2000), true],
    ['note 2001', ['note'], s(2001), false],
    ['setup relief withdrawn', ['payload', 'initialSetup', 'reliefs', 0, 'initialStatus'], 'withdrawn', false],
    ['setup relief dismissed', ['payload', 'initialSetup', 'reliefs', 0, 'initialStatus'], 'dismissed_with_case', false],
    ['setup relief granted', ['payload', 'initialSetup', 'reliefs', 0, 'initialStatus'], 'granted', true],
    ['setup without respondents', ['payload', 'initialSetup', 'respondents'], undefined, false],
    ['setup party kind unknown', ['payload', 'initialSetup', 'respondents', 0, 'partyKind'], 'alien', false],
    ['setup 200 petitioners', ['payload', 'initialSetup', 'petitioners'], ids(200).map((id) => ({ id, label: id })), true],
    ['setup 201 petitioners', ['payload', 'initialSetup', 'petitioners'], ids(201).map((id) => ({ id, label: id })), false],
    ['setup relief label 201', ['payload', 'initialSetup', 'reliefs', 0, 'label'], s(201), false],
    ['setup relief description 2001', ['payload', 'initialSetup', 'reliefs', 0, 'description'], s(2001), false],
    ['setup relief targets 201', ['payload', 'initialSetup', 'reliefs', 0, 'targetActorIds'], ids(201), false],
    ['directive label 200', ['payload', 'newDirective', 'label'], s(200), true],
    ['directive label 201', ['payload', 'newDirective', 'label'], s(201), false],
    ['directive without responsible', ['payload', 'newDirective', 'responsibleActorIds'], undefined, false],
    ['directive due date impossible', ['payload', 'newDirective', 'dueDate'], '2026-02-29', false],
    ['directive kind unknown', ['payload', 'newDirective', 'requiredSubmissionType'], 'poem', false],
    ['directives 200', ['payload', 'newDirectives'], Array.from({ length: 200 }, () => EVENT.payload!.newDirectives![0]), true],
    ['directives 201', ['payload', 'newDirectives'], Array.from({ length: 201 }, () => EVENT.payload!.newDirectives![0]), false],
    ['listed directive flag as text', ['payload', 'newDirectives', 0, 'useProcedureResponseKind'], 'yes', false],
    ['new due date impossible', ['payload', 'newDueDate'], '2026-11-31', false],
    ['new due date null', ['payload', 'newDueDate'], null, false],
    ['due date source unknown', ['payload', 'newDueDateSource'], 'rumour', false],
    ['outcome unknown', ['payload', 'judgmentOutcome'], 'settled', false],
    ['party role unknown', ['payload', 'newPartyRole'], 'witness', false],
    ['party label 201', ['payload', 'newPartyLabel'], s(201), false],
    ['joined respondent 201', ['payload', 'joinedRespondentId'], s(201, 'r'), false],
    ['free text 2000', ['payload', 'freeText'], s(2000), true],
    ['free text 2001', ['payload', 'freeText'], s(2001), false],
    ['override as text', ['payload', 'fulfillsDirectiveOverride'], 'true', false],
    ['decision unknown', ['payload', 'requestDecision'], 'maybe', false],
    ['change reason unknown', ['payload', 'changeReason'], 'whim', false],
    ['decision date impossible', ['payload', 'decisionDate'], '2026-06-31', false],
    ['file note 200', ['payload', 'fileReferenceNote'], s(200), true],
    ['file note 201', ['payload', 'fileReferenceNote'], s(201), false],
    ['stage id 201', ['payload', 'civilTimelineStageId'], s(201, 's'), false],
    ['stage date impossible', ['payload', 'civilTimelineNewDate'], '2026-09-31', false],
    ['recess unknown', ['payload', 'civilTimelineRecessTreatment'], 'half', false],
    ['recess reason 300', ['payload', 'civilTimelineRecessReason'], s(300), true],
    ['recess reason 301', ['payload', 'civilTimelineRecessReason'], s(301), false],
    ['payload a list', ['payload'], [], false],
  ])('%s', (_name, path, value, ok) => {
    expect(caseEventSchema.safeParse(edit(EVENT, path, value)).success).toBe(ok);
  });

  it('measures lengths in UTF-16 code units', () => {
    expect(caseEventSchema.safeParse(edit(EVENT, ['note'], '😀'.repeat(1000))).success).toBe(true);
    expect(caseEventSchema.safeParse(edit(EVENT, ['note'], '😀'.repeat(1000) + 'x')).success).toBe(false);
  });
});
