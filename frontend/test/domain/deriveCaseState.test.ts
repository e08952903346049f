import { describe, expect, it } from 'vitest';
import {
  OUTCOME_RELIEF_STATUS,
  SUBMISSION_EVENT_TYPES,
  deriveCaseState,
  reduceCaseEvents,
  replayOrder,
  submissionCtaLabel,
  submissionKindOf,
  submissionKindOfType,
  submissionMatches,
} from '../../src/domain/deriveCaseState';
import type { CaseEvent, CaseState, EventType, SubmissionType } from '../../src/domain/types';
import { EVENT_TYPES } from '../../src/domain/types';
import { caseRecord, deepFreeze, filed, history, type EventInput } from './fixtures/caseHistory';

const CASE = caseRecord();

function reduce(...entries: [EventType, EventInput?][]): CaseState {
  return reduceCaseEvents(CASE, deepFreeze(history(...entries)));
}

function respondentStatus(state: CaseState, id: string) {
  return state.respondents.find((r) => r.id === id)?.status;
}
function relief(state: CaseState, id: string) {
  return state.reliefs.find((r) => r.id === id);
}
function directive(state: CaseState, id: string) {
  return state.directives.find((d) => d.id === id);
}
function measure(state: CaseState, id: string) {
  return state.interimMeasures.find((m) => m.id === id);
}

describe('submission kinds', () => {
  it.each([
    ['PRELIMINARY_RESPONSE_FILED', 'preliminary_response'],
    ['STATEMENT_OF_RESPONSE_FILED', 'statement_of_response'],
    ['INTERIM_RESPONSE_FILED', 'interim_relief_response'],
    ['SUPPLEMENT_FILED', 'supplement'],
    ['UPDATE_NOTICE_FILED', 'update_notice'],
    ['RESPONSE_ORDERED', undefined],
    ['JUDGMENT_ISSUED', undefined],
  ] as const)('%s → %s', (type, kind) => {
    expect(submissionKindOfType(type)).toBe(kind);
    if (kind) expect(SUBMISSION_EVENT_TYPES[kind]).toBe(type);
  });

  it('treats any event that names a joined respondent as a joined position', () => {
    expect(submissionKindOf({ type: 'STATEMENT_OF_RESPONSE_FILED', payload: { joinedRespondentId: 'r2' } })).toBe(
      'joined_position',
    );
    expect(submissionKindOf({ type: 'HEARING_HELD', payload: { joinedRespondentId: 'r2' } })).toBe('joined_position');
    expect(submissionKindOf({ type: 'STATEMENT_OF_RESPONSE_FILED', payload: { joinedRespondentId: '' } })).toBe(
      'statement_of_response',
    );
    expect(SUBMISSION_EVENT_TYPES.joined_position).toBeUndefined();
  });

  it.each([
    [undefined, undefined, false],
    ['joined_position', undefined, false],
    ['joined_position', 'joined_position', false],
    ['supplement', undefined, true],
    ['update_notice', undefined, true],
    ['statement_of_response', 'statement_of_response', true],
    ['supplement', 'statement_of_response', false],
  ] as const)('submissionMatches(%s, %s) = %s', (kind, required, result) => {
    expect(submissionMatches(kind as SubmissionType | undefined, required as SubmissionType | undefined)).toBe(result);
  });

  it('labels the action that records each filing', () => {
    expect(submissionCtaLabel('statement_of_response', 'civil_claim')).toBe('רשום שהוגש כתב הגנה');
    expect(submissionCtaLabel('statement_of_response', 'hcj_petition')).toBe('רשום שהוגש כתב תשובה');
    expect(submissionCtaLabel('update_notice', 'hcj_petition')).toBe('רשום שהוגשה הודעה');
    expect(submissionCtaLabel('preliminary_response', 'hcj_petition')).toBe('רשום שהוגשה תגובה מקדמית');
    expect(submissionCtaLabel('interim_relief_response', 'hcj_petition')).toBe('רשום שהוגשה תגובה לסעד זמני');
    expect(submissionCtaLabel('supplement', 'hcj_petition')).toBe('רשום שהוגשה השלמה');
    expect(submissionCtaLabel('joined_position', 'hcj_petition')).toBeUndefined();
  });
});

describe('replay', () => {
  it('replays only the active events of this case, ordered by the moment recorded', () => {
    const events = history(
      filed(),
      ['RESPONSE_ORDERED', { actorIds: ['r1'], recordedAt: '2026-02-01T10:00:00.000Z' }],
      ['PARTY_REMOVED', { targetIds: ['r1'], recordedAt: '2026-01-20T10:00:00.000Z' }],
      ['PARTY_REMOVED', { targetIds: ['r2'], caseId: 'other' }],
      ['PARTY_REMOVED', { targetIds: ['r2'], status: 'voided' }],
      ['PARTY_REMOVED', { targetIds: ['r2'], status: 'corrected' }],
    );
    expect(replayOrder('c1', events).map((e) => e.id)).toEqual(['e1', 'e3', 'e2']);
    const state = reduceCaseEvents(CASE, events);
    // Removed first, so the later order no longer applies to it.
    expect(respondentStatus(state, 'r1')).toBe('exempted_or_removed');
    expect(respondentStatus(state, 'r2')).toBe('not_yet_required');
  });

  it('keeps the given order of events recorded at the same instant', () => {
    const at = '2026-03-01T10:00:00.000Z';
    const a = history(
      filed(),
      ['PARTY_REMOVED', { id: 'x', targetIds: ['r1'], recordedAt: at }],
      ['PARTY_ADDED', { id: 'y', recordedAt: at, payload: { newPartyRole: 'respondent', newPartyLabel: 'א' } }],
    );
    expect(replayOrder('c1', a).map((e) => e.id)).toEqual(['e1', 'x', 'y']);
    expect(replayOrder('c1', [a[0]!, a[2]!, a[1]!]).map((e) => e.id)).toEqual(['e1', 'y', 'x']);
  });

  it('orders two writings of instants by the moment they name', () => {
    const events = history(
      filed(),
      ['PARTY_REMOVED', { id: 'late', targetIds: ['r1'], recordedAt: '2026-03-01T10:00:00.500Z' }],
      ['PARTY_REMOVED', { id: 'early', targetIds: ['r1'], recordedAt: '2026-03-01T10:00:00Z' }],
    );
    expect(replayOrder('c1', events).map((e) => e.id)).toEqual(['e1', 'early', 'late']);
  });

  it('never changes its inputs and builds fresh entities on each change', () => {
    const events = deepFreeze(
      history(filed(), ['RESPONSE_ORDERED', { actorIds: ['r1'] }], ['STATEMENT_OF_RESPONSE_FILED', {
        actorIds: ['r1'],
        relatedDirectiveIds: ['e2_directive'],
      }]),
    );
    const before = reduceCaseEvents(CASE, events.slice(0, 2));
    const snapshot = JSON.stringify(before);
    const after = reduceCaseEvents(CASE, events);
    expect(JSON.stringify(before)).toBe(snapshot);
    expect(directive(after, 'e2_directive')?.status).toBe('fulfilled');
    expect(after.case).toBe(CASE);
    expect(after.warnings).toEqual([]);
  });

  it('gives a case without events an empty state', () => {
    const state = reduceCaseEvents(CASE, []);
    expect(state).toMatchObject({
      petitioners: [],
      respondents: [],
      reliefs: [],
      directives: [],
      interimMeasures: [],
      warnings: [],
      isConcluded: false,
    });
    expect(state.concludedOutcome).toBeUndefined();
    expect(Object.keys(state.civilTimelineStageOverrides)).toEqual([]);
  });

  it.each(
    EVENT_TYPES.filter((t) =>
      ['EXTENSION_REQUESTED', 'HEARING_SCHEDULED', 'HEARING_HELD', 'AUTHORITY_DECISION_CHANGED', 'CASES_CONSOLIDATED'].includes(t),
    ),
  )('%s changes nothing', (type) => {
    const base = reduce(filed(), ['RESPONSE_ORDERED', { actorIds: ['r1'] }]);
    const next = reduce(filed(), ['RESPONSE_ORDERED', { actorIds: ['r1'] }], [
      type,
      {
        actorIds: ['r1', 'r2'],
        targetIds: ['r1'],
        relatedReliefIds: ['rel1'],
        relatedDirectiveIds: ['e2_directive'],
        payload: { newDueDate: '2026-05-01', judgmentOutcome: 'accepted' },
      },
    ]);
    expect(next).toEqual(base);
  });

  it('ignores an unknown event type', () => {
    const base = reduce(filed());
    const events = [...history(filed()), { ...history(['HEARING_HELD'])[0]!, id: 'z', type: 'NO_SUCH_TYPE' as EventType }];
    expect(reduceCaseEvents(CASE, events)).toEqual(base);
  });
});

describe('PETITION_FILED', () => {
  it('creates the parties and reliefs of the case', () => {
    const state = reduce(
      filed({
        reliefs: [
          { id: 'rel1', label: "סעד א'", description: 'ביטול ההחלטה', targetActorIds: ['r1'] },
          { id: 'rel2', label: "סעד ב'", initialStatus: 'interim_granted' },
        ],
      }),
    );
    expect(state.petitioners).toEqual([{ id: 'p1', caseId: 'c1', label: 'העותר' }]);
    expect(state.respondents).toEqual([
      { id: 'r1', caseId: 'c1', label: 'משרד הפנים', status: 'not_yet_required', partyKind: 'state' },
      { id: 'r2', caseId: 'c1', label: 'עיריית חיפה', status: 'not_yet_required', partyKind: 'public_authority' },
    ]);
    expect(state.reliefs).toEqual([
      {
        id: 'rel1',
        caseId: 'c1',
        label: "סעד א'",
        status: 'live',
        createdByEventId: 'e1',
        lastChangedByEventId: 'e1',
        description: 'ביטול ההחלטה',
        targetActorIds: ['r1'],
      },
      {
        id: 'rel2',
        caseId: 'c1',
        label: "סעד ב'",
        status: 'interim_granted',
        createdByEventId: 'e1',
        lastChangedByEventId: 'e1',
      },
    ]);
    expect(state.interimMeasures).toEqual([]);
  });

  it('does nothing without an initial setup', () => {
    expect(reduce(['PETITION_FILED']).respondents).toEqual([]);
  });

  it.each([
    ['no relief flagged: all reliefs', [false, false], ['rel1', 'rel2']],
    ['one relief flagged: that relief', [false, true], ['rel2']],
  ])('opens an interim request with the case (%s)', (_name, flags, covered) => {
    const state = reduce(
      filed({
        interimReliefRequested: true,
        reliefs: [
          { id: 'rel1', label: 'א', alsoInterimRelief: flags[0] },
          { id: 'rel2', label: 'ב', alsoInterimRelief: flags[1] },
        ],
      }),
    );
    expect(state.interimMeasures).toEqual([
      {
        id: 'e1_interim_request',
        caseId: 'c1',
        type: 'request_pending',
        status: 'active',
        appliesToActorIds: [],
        appliesToReliefIds: covered,
        createdByEventId: 'e1',
      },
    ]);
  });

  it('a request filed with a case without reliefs covers none and any linked order grants it in full', () => {
    const state = reduce(filed({ interimReliefRequested: true, reliefs: [] }), [
      'INTERIM_ORDER_GRANTED',
      { targetIds: ['r1'], dependsOnEventIds: ['e1'] },
    ]);
    expect(measure(state, 'e1_interim_request')).toMatchObject({
      appliesToReliefIds: [],
      status: 'resolved',
      requestResolution: 'granted',
      resolvedByEventId: 'e2',
    });
  });

  it('a second filing with the same ids renews those parties in their first places', () => {
    const state = reduce(
      filed(),
      ['RESPONSE_ORDERED', { actorIds: ['r1', 'r2'] }],
      ['PARTY_ADDED', { payload: { newPartyRole: 'respondent', newPartyLabel: 'רשות המסים' } }],
      filed({ respondents: [{ id: 'r1', label: 'משרד הפנים - מתוקן' }] }),
    );
    expect(state.respondents.map((r) => [r.id, r.label, r.status])).toEqual([
      ['r1', 'משרד הפנים - מתוקן', 'not_yet_required'],
      ['r2', 'עיריית חיפה', 'required_to_respond'],
      ['e3_party', 'רשות המסים', 'not_yet_required'],
    ]);
    expect(state.respondents[0]!.partyKind).toBeUndefined();
    expect(relief(state, 'rel1')?.createdByEventId).toBe('e4');
  });
});

describe('orders to respond', () => {
  it('requires the ordered respondents to respond and creates the response directive', () => {
    const state = reduce(filed(), [
      'RESPONSE_ORDERED',
      {
        actorIds: ['r1', 'p1'],
        relatedDirectiveIds: ['earlier'],
        dependsOnEventIds: ['e1'],
        payload: { newDueDate: '2026-03-01', newDueDateSource: 'explicit' },
      },
    ]);
    expect(respondentStatus(state, 'r1')).toBe('required_to_respond');
    expect(respondentStatus(state, 'r2')).toBe('not_yet_required');
    expect(state.directives).toEqual([
      {
        id: 'e2_directive',
        caseId: 'c1',
        label: 'כתב תשובה',
        requiredProductType: 'כתב תשובה',
        requiredSubmissionType: 'statement_of_response',
        responsibleActorIds: ['r1', 'p1'],
        fulfilledByActorIds: [],
        status: 'open',
        dependsOnDirectiveIds: ['earlier'],
        dependsOnEventIds: ['e1'],
        dueDate: '2026-03-01',
        dueDateSource: 'explicit',
        createdByEventId: 'e2',
      },
    ]);
  });

  it('takes the due date of the carried directive when the event has none of its own', () => {
    const state = reduce(filed(), [
      'RESPONSE_ORDERED',
      {
        actorIds: ['r1'],
        payload: { newDirective: { label: 'x', requiredProductType: 'x', responsibleActorIds: [], dueDate: '2026-04-02', dueDateSource: 'internal' } },
      },
    ]);
    expect(directive(state, 'e2_directive')).toMatchObject({ dueDate: '2026-04-02', dueDateSource: 'internal', label: 'כתב תשובה' });
  });

  it.each([
    ['administrative_petition', 'כתב תשובה'],
    ['hcj_petition', 'תגובה'],
    ['administrative_appeal', 'כתב תשובה'],
    ['civil_claim', 'כתב הגנה'],
  ] as const)('names the response directive of a %s %s', (type, label) => {
    const state = reduceCaseEvents(caseRecord(type), history(filed(), ['RESPONSE_ORDERED', { actorIds: ['r1'] }]));
    expect(directive(state, 'e2_directive')?.label).toBe(label);
  });

  it('names the response to an order nisi the same way in every procedure', () => {
    const state = reduceCaseEvents(
      caseRecord('civil_claim'),
      history(filed(), ['RESPONSE_TO_ORDER_NISI_REQUIRED', { actorIds: ['r2'] }]),
    );
    expect(directive(state, 'e2_directive')).toMatchObject({
      label: 'תצהיר תשובה לצו על תנאי',
      requiredProductType: 'תצהיר תשובה לצו על תנאי',
      requiredSubmissionType: 'statement_of_response',
      responsibleActorIds: ['r2'],
    });
    expect(respondentStatus(state, 'r2')).toBe('required_to_respond');
  });

  it('does not lower a respondent who already responded', () => {
    const state = reduce(filed(), ['STATEMENT_OF_RESPONSE_FILED', { actorIds: ['r1'] }], ['RESPONSE_ORDERED', { actorIds: ['r1'] }]);
    expect(respondentStatus(state, 'r1')).toBe('statement_of_response_filed');
  });
});

describe('respondent statuses of filings', () => {
  it.each([
    ['preliminary, then statement', ['PRELIMINARY_RESPONSE_FILED', 'STATEMENT_OF_RESPONSE_FILED'], 'statement_of_response_filed'],
    ['statement, then preliminary', ['STATEMENT_OF_RESPONSE_FILED', 'PRELIMINARY_RESPONSE_FILED'], 'statement_of_response_filed'],
    ['preliminary only', ['PRELIMINARY_RESPONSE_FILED'], 'preliminary_response_filed'],
    ['supplement after an order', ['RESPONSE_ORDERED', 'SUPPLEMENT_FILED'], 'partial_response_filed'],
    ['supplement without an order', ['SUPPLEMENT_FILED'], 'not_yet_required'],
    ['supplement after a preliminary response', ['RESPONSE_ORDERED', 'PRELIMINARY_RESPONSE_FILED', 'SUPPLEMENT_FILED'], 'preliminary_response_filed'],
    ['statement after removal', ['PARTY_REMOVED', 'STATEMENT_OF_RESPONSE_FILED'], 'statement_of_response_filed'],
    ['interim response', ['RESPONSE_ORDERED', 'INTERIM_RESPONSE_FILED'], 'required_to_respond'],
    ['update notice', ['RESPONSE_ORDERED', 'UPDATE_NOTICE_FILED'], 'required_to_respond'],
  ] as const)('%s → %s', (_name, types, status) => {
    const state = reduce(filed(), ...types.map((t): [EventType, EventInput] => [t, { actorIds: ['r1'], targetIds: ['r1'] }]));
    expect(respondentStatus(state, 'r1')).toBe(status);
  });

  it.each(['PRELIMINARY_RESPONSE_FILED', 'STATEMENT_OF_RESPONSE_FILED'] as const)(
    '%s that joins another respondent marks the filer as joined',
    (type) => {
      const state = reduce(filed(), ['STATEMENT_OF_RESPONSE_FILED', { actorIds: ['r2'] }], [type, { actorIds: ['r2', 'p1'], payload: { joinedRespondentId: 'r1' } }]);
      expect(state.respondents.find((r) => r.id === 'r2')).toMatchObject({
        status: 'joined_other_respondent',
        joinedRespondentId: 'r1',
      });
      expect(respondentStatus(state, 'r1')).toBe('not_yet_required');
    },
  );

  it('leaves petitioners among the filers as they are', () => {
    const state = reduce(filed(), ['STATEMENT_OF_RESPONSE_FILED', { actorIds: ['p1'] }]);
    expect(state.petitioners).toEqual([{ id: 'p1', caseId: 'c1', label: 'העותר' }]);
  });
});

describe('fulfilment of directives', () => {
  const order: [EventType, EventInput] = ['RESPONSE_ORDERED', { actorIds: ['r1', 'r2'] }];
  const D = 'e2_directive';

  it.each([
    ['a matching filing by one of two', [['STATEMENT_OF_RESPONSE_FILED', ['r1'], {}]], 'partially_fulfilled', ['r1'], undefined],
    ['matching filings by both', [['STATEMENT_OF_RESPONSE_FILED', ['r1'], {}], ['STATEMENT_OF_RESPONSE_FILED', ['r2'], {}]], 'fulfilled', ['r1', 'r2'], 'e4'],
    ['one filing by both', [['STATEMENT_OF_RESPONSE_FILED', ['r2', 'r1', 'r2'], {}]], 'fulfilled', ['r2', 'r1'], 'e3'],
    ['a filing of another kind', [['PRELIMINARY_RESPONSE_FILED', ['r1', 'r2'], {}]], 'open', [], undefined],
    ['another kind with the override', [['SUPPLEMENT_FILED', ['r1', 'r2'], { fulfillsDirectiveOverride: true }]], 'fulfilled', ['r1', 'r2'], 'e3'],
    ['a joined position', [['STATEMENT_OF_RESPONSE_FILED', ['r1', 'r2'], { joinedRespondentId: 'r9' }]], 'open', [], undefined],
    ['a joined position with the override', [['STATEMENT_OF_RESPONSE_FILED', ['r1'], { joinedRespondentId: 'r2', fulfillsDirectiveOverride: true }]], 'partially_fulfilled', ['r1'], undefined],
    ['an override that is not exactly true', [['SUPPLEMENT_FILED', ['r1'], { fulfillsDirectiveOverride: 'true' }]], 'open', [], undefined],
    ['a filer who is not responsible', [['STATEMENT_OF_RESPONSE_FILED', ['p1'], {}]], 'partially_fulfilled', ['p1'], undefined],
    ['a filing without filers', [['STATEMENT_OF_RESPONSE_FILED', [], {}]], 'open', [], undefined],
    ['an update notice', [['UPDATE_NOTICE_FILED', ['r1', 'r2'], {}]], 'open', [], undefined],
  ] as const)('%s → %s', (_name, filings, status, fulfilledBy, closedBy) => {
    const state = reduce(
      filed(),
      order,
      ...filings.map(([type, actors, payload]): [EventType, EventInput] => [
        type,
        { actorIds: [...actors], relatedDirectiveIds: [D], payload: payload as EventInput['payload'] },
      ]),
    );
    expect(directive(state, D)).toMatchObject({ status, fulfilledByActorIds: fulfilledBy });
    expect(directive(state, D)?.closedByEventId).toBe(closedBy);
  });

  it('moves closedByEventId to a later filing once fulfilled', () => {
    const state = reduce(
      filed(),
      order,
      ['STATEMENT_OF_RESPONSE_FILED', { actorIds: ['r1', 'r2'], relatedDirectiveIds: [D] }],
      ['STATEMENT_OF_RESPONSE_FILED', { actorIds: ['r1'], relatedDirectiveIds: [D] }],
    );
    expect(directive(state, D)).toMatchObject({ status: 'fulfilled', closedByEventId: 'e4', fulfilledByActorIds: ['r1', 'r2'] });
  });

  it('a filing recorded before the order does not fulfil its directive', () => {
    const state = reduce(filed(), ['STATEMENT_OF_RESPONSE_FILED', { actorIds: ['r1'], relatedDirectiveIds: ['e3_directive'] }], [
      'RESPONSE_ORDERED',
      { actorIds: ['r1'] },
    ]);
    expect(directive(state, 'e3_directive')).toMatchObject({ status: 'open', fulfilledByActorIds: [] });
  });

  it('a directive without responsible parties is at most partially fulfilled', () => {
    const state = reduce(
      filed(),
      ['HEARING_DIRECTIVE_ISSUED', { payload: { newDirective: { label: 'הודעה', requiredProductType: 'הודעה', responsibleActorIds: [] } } }],
      ['SUPPLEMENT_FILED', { actorIds: ['r1'], relatedDirectiveIds: ['e2_directive'] }],
      ['UPDATE_NOTICE_FILED', { actorIds: ['r2', 'p1'], relatedDirectiveIds: ['e2_directive'] }],
    );
    expect(directive(state, 'e2_directive')).toMatchObject({ status: 'partially_fulfilled', fulfilledByActorIds: ['r1', 'r2', 'p1'] });
    expect(directive(state, 'e2_directive')?.closedByEventId).toBeUndefined();
  });

  it('an update notice fulfils a directive that requires one', () => {
    const state = reduce(
      filed(),
      [
        'HEARING_DIRECTIVE_ISSUED',
        {
          payload: {
            newDirectives: [
              { label: 'הודעת עדכון', requiredProductType: 'הודעה', responsibleActorIds: ['r1'], requiredSubmissionType: 'update_notice' },
              { label: 'תגובה', requiredProductType: 'תגובה', responsibleActorIds: ['r1'], requiredSubmissionType: 'statement_of_response' },
            ],
          },
        },
      ],
      ['UPDATE_NOTICE_FILED', { actorIds: ['r1'], relatedDirectiveIds: ['e2_directive_0', 'e2_directive_1'] }],
    );
    expect(directive(state, 'e2_directive_0')).toMatchObject({ status: 'fulfilled', closedByEventId: 'e3' });
    expect(directive(state, 'e2_directive_1')).toMatchObject({ status: 'open', fulfilledByActorIds: [] });
  });

  it('a response to an interim request fulfils the directive that requires one, and nothing else', () => {
    const state = reduce(
      filed(),
      [
        'HEARING_DIRECTIVE_ISSUED',
        {
          payload: {
            newDirectives: [
              { label: 'תגובה לבקשה', requiredProductType: 'תגובה', responsibleActorIds: ['r1', 'r2'], requiredSubmissionType: 'interim_relief_response' },
              { label: 'כל מסמך', requiredProductType: 'מסמך', responsibleActorIds: ['r1'] },
              { label: 'השלמה', requiredProductType: 'השלמה', responsibleActorIds: ['r1'], requiredSubmissionType: 'supplement' },
            ],
          },
        },
      ],
      ['INTERIM_RESPONSE_FILED', { actorIds: ['r1'], relatedDirectiveIds: ['e2_directive_0', 'e2_directive_1', 'e2_directive_2'] }],
    );
    expect(state.directives.map((d) => [d.status, d.fulfilledByActorIds])).toEqual([
      ['partially_fulfilled', ['r1']],
      ['fulfilled', ['r1']],
      ['open', []],
    ]);
    expect(respondentStatus(state, 'r1')).toBe('not_yet_required');
  });

  it('a cancelled directive stays cancelled when a matching filing arrives, and records it', () => {
    const state = reduce(
      filed(),
      order,
      ['HEARING_HELD', { supersedesEventIds: ['e2'] }],
      ['STATEMENT_OF_RESPONSE_FILED', { actorIds: ['r1', 'r2'], relatedDirectiveIds: [D] }],
    );
    expect(directive(state, D)).toMatchObject({ status: 'cancelled', fulfilledByActorIds: ['r1', 'r2'] });
    expect(directive(state, D)?.closedByEventId).toBeUndefined();
  });

  it('cancelling keeps the fulfilments and dates already recorded', () => {
    const state = reduce(
      filed(),
      ['RESPONSE_ORDERED', { actorIds: ['r1', 'r2'], payload: { newDueDate: '2026-02-02' } }],
      ['STATEMENT_OF_RESPONSE_FILED', { actorIds: ['r1'], relatedDirectiveIds: [D] }],
      ['RESPONSE_ORDERED', { actorIds: ['r1'], supersedesEventIds: ['e2'] }],
    );
    expect(directive(state, D)).toMatchObject({ status: 'cancelled', fulfilledByActorIds: ['r1'], dueDate: '2026-02-02' });
    expect(directive(state, 'e4_directive')?.status).toBe('open');
  });
});

describe('EXTENSION_GRANTED', () => {
  const D = 'e2_directive';
  const base: [EventType, EventInput][] = [
    filed(),
    ['RESPONSE_ORDERED', { actorIds: ['r1'], payload: { newDueDate: '2026-02-01', newDueDateSource: 'explicit' } }],
  ];

  it('sets only the date fields the payload carries', () => {
    const state = reduce(...base, [
      'EXTENSION_GRANTED',
      { relatedDirectiveIds: [D, 'missing'], actorIds: ['r1'], payload: { newDueDate: '2026-03-01', changeReason: 'extension_decision', decisionDate: '2026-01-20' } },
    ]);
    expect(directive(state, D)).toMatchObject({
      dueDate: '2026-03-01',
      dueDateSource: 'explicit',
      dueDateChangeReason: 'extension_decision',
      dueDateDecisionDate: '2026-01-20',
    });
  });

  it.each([
    ['fulfilled', ['STATEMENT_OF_RESPONSE_FILED', { actorIds: ['r1'], relatedDirectiveIds: [D] }]],
    ['cancelled', ['HEARING_HELD', { supersedesEventIds: ['e2'] }]],
  ] as const)('changes the date of a %s directive too', (status, event) => {
    const state = reduce(...base, event as unknown as [EventType, EventInput], [
      'EXTENSION_GRANTED',
      { relatedDirectiveIds: [D], payload: { newDueDate: '2026-04-01', newDueDateSource: 'internal' } },
    ]);
    expect(directive(state, D)).toMatchObject({ status, dueDate: '2026-04-01', dueDateSource: 'internal' });
  });

  it('returning to the computed date clears all four date fields', () => {
    const state = reduce(
      ...base,
      ['EXTENSION_GRANTED', { relatedDirectiveIds: [D], payload: { newDueDate: '2026-03-01', changeReason: 'court_decision', decisionDate: '2026-01-20' } }],
      ['EXTENSION_GRANTED', { relatedDirectiveIds: [D], payload: { revertToComputed: true, newDueDate: '2026-09-09' } }],
    );
    const d = directive(state, D)!;
    expect('dueDate' in d || 'dueDateSource' in d || 'dueDateChangeReason' in d || 'dueDateDecisionDate' in d).toBe(false);
  });
});

describe('EXTENSION_GRANTED to some of the responsible parties', () => {
  const D = 'e2_directive';
  const ordered: [EventType, EventInput] = [
    'RESPONSE_ORDERED',
    { actorIds: ['r1', 'r2'], payload: { newDueDate: '2026-02-01', newDueDateSource: 'explicit' } },
  ];

  // A party must never inherit another party's extension: only an extension naming all the
  // responsible parties, or none of them, moves the directive's own date.
  it.each([
    ['one of two parties', ['r1'], '2026-02-01'],
    ['one named party and an outsider', ['r2', 'p1'], '2026-02-01'],
    ['both parties', ['r1', 'r2'], '2026-03-01'],
    ['no party', [], '2026-03-01'],
    ['only parties that owe nothing', ['p1'], '2026-03-01'],
  ] as const)('an extension naming %s leaves the directive due %s', (_, actorIds, dueDate) => {
    const state = reduce(filed(), ordered, [
      'EXTENSION_GRANTED',
      { relatedDirectiveIds: [D], actorIds: [...actorIds], payload: { newDueDate: '2026-03-01', changeReason: 'extension_decision' } },
    ]);
    expect(directive(state, D)?.dueDate).toBe(dueDate);
  });
});

describe('HEARING_DIRECTIVE_ISSUED', () => {
  const spec = { label: 'השלמת מסמכים', requiredProductType: 'מסמכים', responsibleActorIds: ['p1'] };

  it('a single carried directive becomes <id>_directive with the carried content', () => {
    const state = reduce(filed(), [
      'HEARING_DIRECTIVE_ISSUED',
      {
        dependsOnEventIds: ['e1'],
        payload: { newDueDate: '2026-09-09', newDirective: { ...spec, dueDate: '2026-02-10', dueDateSource: 'explicit', dependsOnDirectiveIds: ['x'], requiredSubmissionType: 'supplement' } },
      },
    ]);
    expect(state.directives).toEqual([
      {
        id: 'e2_directive',
        caseId: 'c1',
        label: 'השלמת מסמכים',
        requiredProductType: 'מסמכים',
        requiredSubmissionType: 'supplement',
        responsibleActorIds: ['p1'],
        fulfilledByActorIds: [],
        status: 'open',
        dependsOnDirectiveIds: ['x'],
        dependsOnEventIds: ['e1'],
        dueDate: '2026-02-10',
        dueDateSource: 'explicit',
        createdByEventId: 'e2',
      },
    ]);
  });

  it('numbers the directives of a list, even a list of one, and prefers the list', () => {
    const one = reduce(filed(), ['HEARING_DIRECTIVE_ISSUED', { payload: { newDirectives: [spec], newDirective: { ...spec, label: 'x' } } }]);
    expect(one.directives.map((d) => [d.id, d.label])).toEqual([['e2_directive_0', 'השלמת מסמכים']]);
    expect(one.directives[0]!.dueDate).toBeUndefined();
    const two = reduce(filed(), ['HEARING_DIRECTIVE_ISSUED', { payload: { newDirectives: [spec, { ...spec, label: 'ב', dependsOnDirectiveIds: ['e2_directive_0'] }] } }]);
    expect(two.directives.map((d) => [d.id, d.dependsOnDirectiveIds])).toEqual([
      ['e2_directive_0', []],
      ['e2_directive_1', ['e2_directive_0']],
    ]);
  });

  it('a listed directive of the procedure\'s response kind requires a response of its respondents', () => {
    const state = reduceCaseEvents(
      caseRecord('civil_claim'),
      history(filed(), ['HEARING_DIRECTIVE_ISSUED', { payload: { newDirectives: [{ ...spec, responsibleActorIds: ['r2', 'p1'], requiredSubmissionType: 'supplement', useProcedureResponseKind: true }] } }]),
    );
    expect(directive(state, 'e2_directive_0')).toMatchObject({
      label: 'כתב הגנה',
      requiredProductType: 'כתב הגנה',
      requiredSubmissionType: 'statement_of_response',
      responsibleActorIds: ['r2', 'p1'],
    });
    expect(respondentStatus(state, 'r2')).toBe('required_to_respond');
    expect(respondentStatus(state, 'r1')).toBe('not_yet_required');
  });

  it('creates nothing without directives', () => {
    expect(reduce(filed(), ['HEARING_DIRECTIVE_ISSUED', { payload: { newDueDate: '2026-01-01' } }]).directives).toEqual([]);
  });
});

describe('interim requests and measures', () => {
  it('records a request with its parties, reliefs and urgency', () => {
    const state = reduce(filed(), ['INTERIM_RELIEF_REQUESTED', { targetIds: ['r1'], relatedReliefIds: ['rel1'], payload: { requestedAsUrgent: true } }]);
    expect(state.interimMeasures).toEqual([
      {
        id: 'e2_interim_request',
        caseId: 'c1',
        type: 'request_pending',
        status: 'active',
        appliesToActorIds: ['r1'],
        appliesToReliefIds: ['rel1'],
        createdByEventId: 'e2',
        requestedAsUrgent: true,
      },
    ]);
  });

  it.each([
    ['granted', 'resolved'],
    ['denied', 'resolved'],
    ['withdrawn', 'resolved'],
    ['partially_granted', 'active'],
  ] as const)('a decision %s leaves the request %s', (decision, status) => {
    const state = reduce(filed(), ['INTERIM_RELIEF_REQUESTED', { relatedReliefIds: ['rel1'] }], [
      'INTERIM_RELIEF_REQUEST_DECIDED',
      { dependsOnEventIds: ['e2'], payload: { requestDecision: decision } },
    ]);
    expect(measure(state, 'e2_interim_request')).toMatchObject({ status, requestResolution: decision, resolvedByEventId: 'e3' });
  });

  it('a request decided in part can be decided again; a resolved one cannot', () => {
    const state = reduce(
      filed(),
      ['INTERIM_RELIEF_REQUESTED', { relatedReliefIds: ['rel1'] }],
      ['INTERIM_RELIEF_REQUEST_DECIDED', { dependsOnEventIds: ['e2'], payload: { requestDecision: 'partially_granted' } }],
      ['INTERIM_RELIEF_REQUEST_DECIDED', { supersedesEventIds: ['e2'], payload: { requestDecision: 'denied' } }],
      ['INTERIM_RELIEF_REQUEST_DECIDED', { dependsOnEventIds: ['e2'], payload: { requestDecision: 'granted' } }],
    );
    expect(measure(state, 'e2_interim_request')).toMatchObject({ status: 'resolved', requestResolution: 'denied', resolvedByEventId: 'e4' });
  });

  it('a decision without a decision value changes nothing', () => {
    const state = reduce(filed(), ['INTERIM_RELIEF_REQUESTED', {}], ['INTERIM_RELIEF_REQUEST_DECIDED', { dependsOnEventIds: ['e2'] }]);
    expect(measure(state, 'e2_interim_request')?.status).toBe('active');
  });

  it.each([
    ['covering all its reliefs and parties', ['rel1', 'rel2'], ['r1'], 'granted', 'resolved'],
    ['covering part of its reliefs', ['rel1'], ['r1'], 'partially_granted', 'active'],
    ['covering part of its parties', ['rel1', 'rel2'], ['r2'], 'partially_granted', 'active'],
  ] as const)('an order nisi %s resolves the request as %s', (_name, reliefs, parties, decision, status) => {
    const state = reduce(filed(), ['INTERIM_RELIEF_REQUESTED', { targetIds: ['r1'], relatedReliefIds: ['rel1', 'rel2'] }], [
      'ORDER_NISI_GRANTED',
      { dependsOnEventIds: ['e2'], targetIds: [...parties], relatedReliefIds: [...reliefs] },
    ]);
    expect(measure(state, 'e2_interim_request')).toMatchObject({ status, requestResolution: decision, resolvedByEventId: 'e3' });
    expect(measure(state, 'e3_order_nisi')).toMatchObject({ type: 'order_nisi', status: 'active', appliesToActorIds: parties, appliesToReliefIds: reliefs });
    expect(relief(state, 'rel1')?.status).toBe('live');
  });

  it('an order not linked to the request leaves it pending', () => {
    const state = reduce(filed(), ['INTERIM_RELIEF_REQUESTED', { relatedReliefIds: ['rel1'] }], ['INTERIM_ORDER_GRANTED', { relatedReliefIds: ['rel1'] }]);
    expect(measure(state, 'e2_interim_request')?.status).toBe('active');
  });

  it('an urgent order grants the live reliefs for now and decides the request', () => {
    const state = reduce(filed({ reliefs: [{ id: 'rel1', label: 'א' }, { id: 'rel2', label: 'ב', initialStatus: 'denied' }] }), [
      'INTERIM_RELIEF_REQUESTED',
      { targetIds: ['r1'], relatedReliefIds: ['rel1'] },
    ], ['INTERIM_URGENT_ORDER_GRANTED', { targetIds: ['r1'], relatedReliefIds: ['rel1', 'rel2'], dependsOnEventIds: ['e2'], payload: { requestedAsUrgent: true } }]);
    expect(measure(state, 'e3_measure')).toEqual({
      id: 'e3_measure',
      caseId: 'c1',
      type: 'urgent_interim_order',
      status: 'active',
      appliesToActorIds: ['r1'],
      appliesToReliefIds: ['rel1', 'rel2'],
      createdByEventId: 'e3',
      requestedAsUrgent: true,
    });
    expect(measure(state, 'e2_interim_request')).toMatchObject({ status: 'resolved', requestResolution: 'granted' });
    expect(relief(state, 'rel1')).toMatchObject({ status: 'interim_granted', lastChangedByEventId: 'e3' });
    expect(relief(state, 'rel2')).toMatchObject({ status: 'denied', lastChangedByEventId: 'e1' });
  });

  it('an interim order supersedes the urgent order it replaces, and decides a request it names', () => {
    const state = reduce(
      filed(),
      ['INTERIM_RELIEF_REQUESTED', { relatedReliefIds: ['rel1'] }],
      ['INTERIM_URGENT_ORDER_GRANTED', { relatedReliefIds: ['rel1'] }],
      ['INTERIM_ORDER_GRANTED', { relatedReliefIds: ['rel1'], supersedesEventIds: ['e3', 'e2'] }],
    );
    expect(measure(state, 'e3_measure')).toMatchObject({ status: 'superseded', supersededByEventId: 'e4' });
    expect(measure(state, 'e4_measure')).toMatchObject({ type: 'interim_order', status: 'active' });
    expect(measure(state, 'e2_interim_request')).toMatchObject({ status: 'resolved', requestResolution: 'granted', resolvedByEventId: 'e4' });
    expect(measure(state, 'e2_interim_request')?.supersededByEventId).toBeUndefined();
  });

  it('an undertaking binds its actors and keeps the reliefs as they are', () => {
    const state = reduce(filed(), ['INTERIM_RELIEF_REQUESTED', { targetIds: ['r1'], relatedReliefIds: ['rel1'] }], [
      'PARTY_UNDERTAKING_RECORDED',
      { actorIds: ['r1'], targetIds: ['p1'], relatedReliefIds: ['rel1'], dependsOnEventIds: ['e2'], payload: { requestedAsUrgent: true } },
    ]);
    expect(measure(state, 'e3_measure')).toEqual({
      id: 'e3_measure',
      caseId: 'c1',
      type: 'party_undertaking',
      status: 'active',
      appliesToActorIds: ['r1'],
      appliesToReliefIds: ['rel1'],
      createdByEventId: 'e3',
    });
    expect(measure(state, 'e2_interim_request')?.requestResolution).toBe('granted');
    expect(relief(state, 'rel1')?.status).toBe('live');
  });

  it('superseding a measure leaves pending requests and inactive measures alone', () => {
    const state = reduce(
      filed(),
      ['INTERIM_RELIEF_REQUESTED', { relatedReliefIds: ['rel1'] }],
      ['INTERIM_ORDER_GRANTED', { relatedReliefIds: ['rel1'] }],
      ['INTERIM_MEASURE_SUPERSEDED', { supersedesEventIds: ['e2', 'e3'] }],
      ['INTERIM_MEASURE_SUPERSEDED', { supersedesEventIds: ['e3'] }],
    );
    expect(measure(state, 'e2_interim_request')?.status).toBe('active');
    expect(measure(state, 'e3_measure')).toMatchObject({ status: 'superseded', supersededByEventId: 'e4' });
  });
});

describe('outcomes', () => {
  const withStatuses = filed({
    reliefs: [
      { id: 'rel1', label: 'א' },
      { id: 'rel2', label: 'ב', initialStatus: 'interim_granted' },
      { id: 'rel3', label: 'ג', initialStatus: 'moot_user_confirmed' },
      { id: 'rel4', label: 'ד' },
      { id: 'rel5', label: 'ה', initialStatus: 'granted' },
    ],
  });
  const withdrawn: [EventType, EventInput] = ['RELIEF_WITHDRAWN', { relatedReliefIds: ['rel4'] }];

  function statuses(state: CaseState) {
    return state.reliefs.map((r) => r.status);
  }

  it('maps each outcome to a relief status', () => {
    expect(OUTCOME_RELIEF_STATUS).toEqual({
      accepted: 'granted',
      rejected: 'denied',
      partial: 'partially_resolved',
      remanded_to_authority: 'partially_resolved',
    });
  });

  it.each([
    ['JUDGMENT_ISSUED', 'rejected', [], ['denied', 'denied', 'moot_user_confirmed', 'withdrawn', 'denied']],
    ['JUDGMENT_ISSUED', 'accepted', ['rel1', 'rel3', 'nope'], ['granted', 'interim_granted', 'moot_user_confirmed', 'withdrawn', 'granted']],
    ['JUDGMENT_ISSUED', 'partial', ['rel2'], ['live', 'partially_resolved', 'moot_user_confirmed', 'withdrawn', 'granted']],
    ['DECISION_WITHOUT_RESPONSE', 'rejected', [], ['denied', 'denied', 'moot_user_confirmed', 'withdrawn', 'denied']],
    ['DECISION_WITHOUT_RESPONSE', 'remanded_to_authority', ['rel4', 'rel5'], ['live', 'interim_granted', 'moot_user_confirmed', 'withdrawn', 'partially_resolved']],
  ] as const)('%s %s on %j', (type, outcome, related, expected) => {
    const state = reduce(withStatuses, withdrawn, [type, { relatedReliefIds: [...related], payload: { judgmentOutcome: outcome } }]);
    expect(statuses(state)).toEqual(expected);
    expect(state.isConcluded).toBe(false);
  });

  it('a judgment without an outcome changes no relief', () => {
    const state = reduce(withStatuses, ['JUDGMENT_ISSUED', {}]);
    expect(statuses(state)).toEqual(['live', 'interim_granted', 'moot_user_confirmed', 'live', 'granted']);
  });

  it.each([
    [undefined, 'dismissed_with_case'],
    ['accepted', 'granted'],
    ['rejected', 'denied'],
    ['partial', 'partially_resolved'],
  ] as const)('closing the case with outcome %s gives the open reliefs %s', (outcome, status) => {
    const state = reduce(withStatuses, withdrawn, ['CASE_CONCLUDED', { payload: outcome ? { judgmentOutcome: outcome } : {} }]);
    expect(statuses(state)).toEqual([status, status, 'moot_user_confirmed', 'withdrawn', 'granted']);
    expect(state.isConcluded).toBe(true);
    expect(state.concludedOutcome).toBe(outcome);
    expect(relief(state, 'rel1')?.lastChangedByEventId).toBe('e3');
  });

  it('closing the case expires measures and pending requests, leaves directives, and is not reopened', () => {
    const state = reduce(
      filed(),
      ['RESPONSE_ORDERED', { actorIds: ['r1'] }],
      ['INTERIM_RELIEF_REQUESTED', { relatedReliefIds: ['rel1'] }],
      ['ORDER_NISI_GRANTED', { relatedReliefIds: ['rel2'] }],
      ['INTERIM_ORDER_GRANTED', { relatedReliefIds: ['rel2'], supersedesEventIds: [] }],
      ['INTERIM_MEASURE_SUPERSEDED', { supersedesEventIds: ['e5'] }],
      ['CASE_CONCLUDED', { payload: { judgmentOutcome: 'accepted' } }],
      ['CASE_CONCLUDED', {}],
      ['INTERIM_ORDER_GRANTED', { relatedReliefIds: ['rel1'] }],
    );
    expect(state.interimMeasures.map((m) => [m.id, m.status])).toEqual([
      ['e3_interim_request', 'expired_with_case'],
      ['e4_order_nisi', 'expired_with_case'],
      ['e5_measure', 'superseded'],
      ['e9_measure', 'active'],
    ]);
    expect(directive(state, 'e2_directive')?.status).toBe('open');
    expect(state.isConcluded).toBe(true);
    expect(state.concludedOutcome).toBeUndefined();
    expect(relief(state, 'rel1')?.status).toBe('granted');
  });
});

describe('reliefs and parties', () => {
  it('marks reliefs moot or withdrawn from any status', () => {
    const state = reduce(
      filed(),
      ['JUDGMENT_ISSUED', { relatedReliefIds: ['rel1'], payload: { judgmentOutcome: 'accepted' } }],
      ['RELIEF_MARKED_MOOT_CONFIRMED', { relatedReliefIds: ['rel1', 'ghost'] }],
      ['RELIEF_WITHDRAWN', { relatedReliefIds: ['rel2'] }],
    );
    expect(state.reliefs.map((r) => [r.status, r.lastChangedByEventId])).toEqual([
      ['moot_user_confirmed', 'e3'],
      ['withdrawn', 'e4'],
    ]);
  });

  it.each([
    [{ newPartyRole: 'respondent', newPartyLabel: 'רשות מקרקעי ישראל' }, 'respondents'],
    [{ newPartyRole: 'petitioner', newPartyLabel: 'עמותה' }, 'petitioners'],
    [{ newPartyRole: 'respondent', newPartyLabel: '' }, undefined],
    // Any label that is not empty names the party, as the event recorded it.
    [{ newPartyRole: 'respondent', newPartyLabel: '   ' }, 'respondents'],
    [{ newPartyRole: 'petitioner', newPartyLabel: ' ' }, 'petitioners'],
    [{ newPartyLabel: 'בלי תפקיד' }, undefined],
  ] as const)('PARTY_ADDED %j', (payload, list) => {
    const state = reduce(filed(), ['PARTY_ADDED', { payload: { ...payload } }]);
    const added = [...state.petitioners, ...state.respondents].filter((p) => p.id === 'e2_party');
    if (list === undefined) expect(added).toEqual([]);
    else {
      expect(state[list].at(-1)).toMatchObject({ id: 'e2_party', caseId: 'c1', label: payload.newPartyLabel });
      if (list === 'respondents') expect(state.respondents.at(-1)).toEqual({ id: 'e2_party', caseId: 'c1', label: payload.newPartyLabel, status: 'not_yet_required' });
    }
  });

  it('removes respondents only', () => {
    const state = reduce(filed(), ['PARTY_REMOVED', { targetIds: ['r2', 'p1'], actorIds: ['r1'] }]);
    expect(state.respondents.map((r) => r.status)).toEqual(['not_yet_required', 'exempted_or_removed']);
    expect(state.petitioners).toHaveLength(1);
  });
});

describe('civil timeline changes', () => {
  const set = (payload: EventInput['payload']): [EventType, EventInput] => ['CIVIL_TIMELINE_STAGE_DATE_SET', { payload }];
  const recess = (payload: EventInput['payload']): [EventType, EventInput] => ['CIVIL_TIMELINE_RECESS_TREATMENT_SET', { payload }];

  it.each([
    ['a date', [set({ civilTimelineStageId: 's', civilTimelineNewDate: '2026-05-01', changeReason: 'court_decision', decisionDate: '2026-04-01' })], { s: { date: '2026-05-01', changeReason: 'court_decision', decisionDate: '2026-04-01' } }],
    ['a date, then recess treatment', [set({ civilTimelineStageId: 's', civilTimelineNewDate: '2026-05-01' }), recess({ civilTimelineStageId: 's', civilTimelineRecessTreatment: 'recess_included', civilTimelineRecessReason: 'r' })], { s: { date: '2026-05-01', recessTreatment: 'recess_included' } }],
    ['recess, then a new date without reason (the old reason clears)', [set({ civilTimelineStageId: 's', civilTimelineNewDate: '2026-05-01', changeReason: 'other' }), recess({ civilTimelineStageId: 's', civilTimelineRecessTreatment: 'recess_included' }), set({ civilTimelineStageId: 's', civilTimelineNewDate: '2026-06-01' })], { s: { date: '2026-06-01', recessTreatment: 'recess_included' } }],
    ['no date and no revert keeps the recess choice', [recess({ civilTimelineStageId: 's', civilTimelineRecessTreatment: 'recess_excluded' }), set({ civilTimelineStageId: 's' })], { s: { recessTreatment: 'recess_excluded' } }],
    ['revert removes the override', [set({ civilTimelineStageId: 's', civilTimelineNewDate: '2026-05-01' }), recess({ civilTimelineStageId: 't', civilTimelineRecessTreatment: 'recess_included' }), set({ civilTimelineStageId: 's', revertToComputed: true })], { t: { recessTreatment: 'recess_included' } }],
    ['recess without a value clears it', [recess({ civilTimelineStageId: 's', civilTimelineRecessTreatment: 'recess_included' }), recess({ civilTimelineStageId: 's' })], { s: {} }],
    ['no stage id: nothing', [set({ civilTimelineNewDate: '2026-05-01' }), recess({ civilTimelineRecessTreatment: 'recess_included' })], {}],
  ] as const)('%s', (_name, entries, expected) => {
    const state = reduce(filed(), ...(entries as unknown as [EventType, EventInput][]));
    expect({ ...state.civilTimelineStageOverrides }).toEqual(expected);
  });

  it('holds stage ids that look like object members as plain keys', () => {
    const state = reduce(set({ civilTimelineStageId: 'constructor', civilTimelineNewDate: '2026-05-01' }));
    expect(state.civilTimelineStageOverrides['toString']).toBeUndefined();
    expect(state.civilTimelineStageOverrides['constructor']).toEqual({ date: '2026-05-01' });
  });
});

describe('voided and corrected events', () => {
  it('a voided order leaves no directive; filings naming it only change respondent statuses', () => {
    const events = history(
      filed(),
      ['RESPONSE_ORDERED', { actorIds: ['r1'], status: 'voided' }],
      ['STATEMENT_OF_RESPONSE_FILED', { actorIds: ['r1'], relatedDirectiveIds: ['e2_directive'] }],
    );
    const state = reduceCaseEvents(CASE, events);
    expect(state.directives).toEqual([]);
    expect(respondentStatus(state, 'r1')).toBe('statement_of_response_filed');
  });

  it('a voided filing of the case leaves no parties, and later events naming them are skipped', () => {
    const state = reduceCaseEvents(
      CASE,
      history(filed({}, { status: 'voided' }), ['RESPONSE_ORDERED', { actorIds: ['r1'] }], ['RELIEF_WITHDRAWN', { relatedReliefIds: ['rel1'] }]),
    );
    expect(state.respondents).toEqual([]);
    expect(state.reliefs).toEqual([]);
    expect(directive(state, 'e2_directive')?.responsibleActorIds).toEqual(['r1']);
  });

  it('a correction of an order replays in its place: the directive keeps its id and its filings', () => {
    const state = reduceCaseEvents(
      CASE,
      history(
        filed(),
        ['RESPONSE_ORDERED', { actorIds: ['r1'], status: 'corrected', payload: { newDueDate: '2026-02-01' } }],
        ['STATEMENT_OF_RESPONSE_FILED', { actorIds: ['r1'], relatedDirectiveIds: ['e2_directive'] }],
        ['RESPONSE_ORDERED', { actorIds: ['r1'], supersedesEventIds: ['e2'], payload: { newDueDate: '2026-03-01' } }],
      ),
    );
    expect(state.directives).toEqual([
      expect.objectContaining({
        id: 'e2_directive',
        status: 'fulfilled',
        fulfilledByActorIds: ['r1'],
        closedByEventId: 'e3',
        createdByEventId: 'e2',
        dueDate: '2026-03-01',
      }),
    ]);
    expect(respondentStatus(state, 'r1')).toBe('statement_of_response_filed');
  });

  it('a correcting event that lists the corrected event cancels nothing through it', () => {
    const base = history(filed(), ['HEARING_DIRECTIVE_ISSUED', { payload: { newDirective: { label: 'א', requiredProductType: 'א', responsibleActorIds: ['p1'] } } }]);
    const corrected = history(
      filed(),
      ['HEARING_DIRECTIVE_ISSUED', { payload: { newDirective: { label: 'א', requiredProductType: 'א', responsibleActorIds: ['p1'] } } }],
      ['HEARING_HELD', { status: 'corrected' }],
      ['HEARING_HELD', { supersedesEventIds: ['e3'] }],
    );
    expect(reduceCaseEvents(CASE, corrected).directives).toEqual(reduceCaseEvents(CASE, base).directives);
  });
});

describe('deriveCaseState', () => {
  it('is the reduced state with its warnings', () => {
    const events = history(filed(), ['STATEMENT_OF_RESPONSE_FILED', { actorIds: ['r1'] }]);
    const derived = deriveCaseState(CASE, events);
    const { warnings, ...rest } = derived;
    const { warnings: none, ...reduced } = reduceCaseEvents(CASE, events);
    expect(rest).toEqual(reduced);
    expect(none).toEqual([]);
    expect(warnings).toHaveLength(1);
  });

  it('handles events whose lists are missing without throwing', () => {
    const broken = { id: 'b', caseId: 'c1', type: 'STATEMENT_OF_RESPONSE_FILED', recordedAt: '2026-01-09T00:00:00.000Z', status: 'active' } as unknown as CaseEvent;
    expect(() => deriveCaseState(CASE, [...history(filed(), ['RESPONSE_ORDERED', { actorIds: ['r1'] }]), broken])).not.toThrow();
  });
});
