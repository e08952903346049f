import { describe, expect, test } from 'vitest';
import { deriveCaseState, SUBMISSION_TYPE_LABELS } from '../../src/domain/deriveCaseState';
import type { CaseEvent, EventType } from '../../src/domain/types';
import {
  attachmentInput,
  autoChosenDirectives,
  baseEventsFor,
  baseStateFor,
  buildCandidateEvent,
  correctionForm,
  dependencyCandidates,
  directiveCandidates,
  emptyDirectiveItem,
  emptyForm,
  extensionShortensProblem,
  isFormValid,
  isUnlinkedExtension,
  offeredParties,
  previewLines,
  removeDirectiveItem,
  shownFields,
  siblingRef,
  withDirectives,
  withParties,
  type DirectiveItem,
  type EventForm,
  wizardContext,
  type FormDate,
  type WizardContext,
} from '../../src/pages/casePage/addEventForm';
import { eventDay } from '../../src/domain/eventDate';
import { dayProblem, EVENT_DAY_TEXTS } from '../../src/domain/eventDayField';
import type { EventDayKind } from '../../src/domain/eventCatalog';
import { effectiveDirectiveDueDate, resolveDirectiveDueDate } from '../../src/domain/directiveDueDates';
import { actionRequiredRows } from '../../src/domain/actionRequiredRows';
import { storedCaseSummary } from '../../src/domain/caseSummary';
import { buildAllDeadlinesItems } from '../../src/export/calendarExport';
import { groupByDay, historyEvents } from '../../src/pages/casePage/eventHistory';
import { recentActiveEvents } from '../../src/pages/casePage/panelViews';
import { listAwaitingCourt, suggestionForDirectiveRow } from '../../src/domain/caseChangeAnalyses';
import { openDirectiveRows, partyDirectiveStates } from '../../src/domain/directivePartyMatrix';
import { buildCivilTimeline, civilTimelineAnchors } from '../../src/domain/civilTimeline';
import { deepFreeze, History, makeCase } from '../domain/fixtures/directiveCase';
import { isolated as iso } from '../../src/domain/hebrewText';

const CASE = makeCase('administrative_petition');
const ID = { id: 'ev_new', recordedAt: '2026-06-01T09:00:00.000Z' };

/** Petitioner p1, respondents r1 and r2, reliefs rel1 and rel2; a response ordered from both (d1). */
function orderedCase() {
  const history = new History();
  history.filed();
  const d1 = history.responseOrdered('ev_order', ['r1', 'r2'], { newDueDate: '2026-07-01', newDueDateSource: 'explicit' });
  return { history, d1 };
}

function contextOf(events: CaseEvent[], editingEvent?: CaseEvent): WizardContext {
  const state = deriveCaseState(CASE, events);
  return deepFreeze(wizardContext(state, events, editingEvent));
}

function date(value: string) {
  return { value, invalid: false };
}

function item(patch: Partial<DirectiveItem> = {}): DirectiveItem {
  return { ...emptyDirectiveItem(), ...patch };
}

/** A form in which every field holds a value, whatever the type shows. */
function crowdedForm(): EventForm {
  return {
    ...emptyForm(),
    actorIds: ['r1'],
    targetIds: ['r2'],
    relatedReliefIds: ['rel1'],
    relatedDirectiveIds: ['ev_order_directive'],
    supersedesEventIds: ['ev_x'],
    note: 'הערה',
    occurredAt: date('2026-06-10'),
    judgmentOutcome: 'accepted',
    newDueDate: date('2026-06-20'),
    newDueDateSource: 'internal',
    requestedAsUrgent: true,
    joinedRespondentId: 'r2',
    newDirectivesList: [item({ label: 'השלמת מסמכים', responsibleActorIds: ['p1'] })],
    newPartyRole: 'petitioner',
    newPartyLabel: 'עותר 2',
    fulfillsDirectiveOverride: true,
    pendingRequestEventId: 'ev_filed',
    requestDecision: 'granted',
    fileReferenceNote: '  תיק 12/3  ',
  };
}

describe('the event a form stands for, by type family', () => {
  const { history } = orderedCase();
  const interim = history.add('INTERIM_ORDER_GRANTED', { id: 'ev_interim', actorIds: ['r1'], targetIds: ['r1'], relatedReliefIds: ['rel1'] });
  const request = history.add('INTERIM_RELIEF_REQUESTED', { id: 'ev_request', actorIds: ['r2'], targetIds: ['r2'], relatedReliefIds: ['rel2'] });
  const ctx = contextOf(history.events);
  void interim;
  void request;

  interface Row {
    family: string;
    type: EventType;
    form: Partial<EventForm>;
    expected: Partial<CaseEvent>;
  }
  const rows: Row[] = [
    {
      family: 'a filing answering a directive, joined to another respondent',
      type: 'STATEMENT_OF_RESPONSE_FILED',
      form: {
        actorIds: ['r1'],
        relatedDirectiveIds: ['ev_order_directive'],
        joinedRespondentId: 'r2',
        fulfillsDirectiveOverride: true,
        fileReferenceNote: '  תיק 12/3  ',
        note: 'הוגש בזמן',
      },
      expected: {
        actorIds: ['r1'],
        targetIds: ['r1'],
        relatedDirectiveIds: ['ev_order_directive'],
        supersedesEventIds: [],
        dependsOnEventIds: [],
        note: 'הוגש בזמן',
        payload: { joinedRespondentId: 'r2', fulfillsDirectiveOverride: true, fileReferenceNote: 'תיק 12/3' },
      },
    },
    {
      family: 'an order to respond with its due date',
      type: 'RESPONSE_ORDERED',
      form: { actorIds: ['r1', 'r2'], newDueDate: date('2026-08-01'), newDueDateSource: 'internal' },
      expected: {
        actorIds: ['r1', 'r2'],
        targetIds: ['r1', 'r2'],
        payload: { newDueDate: '2026-08-01', newDueDateSource: 'internal' },
      },
    },
    {
      family: 'an extension for one party of a directive',
      type: 'EXTENSION_GRANTED',
      form: { actorIds: ['r2'], relatedDirectiveIds: ['ev_order_directive'], newDueDate: date('2026-07-15') },
      expected: {
        actorIds: ['r2'],
        targetIds: ['r2'],
        relatedDirectiveIds: ['ev_order_directive'],
        payload: { newDueDate: '2026-07-15', newDueDateSource: 'explicit' },
      },
    },
    {
      family: 'an interim order replacing an existing one',
      type: 'INTERIM_ORDER_GRANTED',
      form: { actorIds: ['r2'], relatedReliefIds: ['rel2'], supersedesEventIds: ['ev_interim'] },
      expected: {
        actorIds: ['r2'],
        targetIds: ['r2'],
        relatedReliefIds: ['rel2'],
        supersedesEventIds: ['ev_interim'],
        dependsOnEventIds: [],
      },
    },
    {
      family: 'the decision on an interim request',
      type: 'INTERIM_RELIEF_REQUEST_DECIDED',
      form: { pendingRequestEventId: 'ev_request', requestDecision: 'denied' },
      expected: { actorIds: [], targetIds: [], dependsOnEventIds: ['ev_request'], payload: { requestDecision: 'denied' } },
    },
    {
      family: 'a new party',
      type: 'PARTY_ADDED',
      form: { newPartyRole: 'respondent', newPartyLabel: 'משיב 3', note: 'לא מוצג לסוג הזה' },
      expected: { actorIds: [], payload: { newPartyRole: 'respondent', newPartyLabel: 'משיב 3' } },
    },
    {
      family: 'a party removed',
      type: 'PARTY_REMOVED',
      form: { actorIds: ['r1'], targetIds: ['r2'] },
      expected: { actorIds: ['r1'], targetIds: ['r2'] },
    },
    {
      family: 'a hearing with its date',
      type: 'HEARING_HELD',
      form: { occurredAt: date('2026-06-10') },
      expected: { occurredAt: '2026-06-10', actorIds: [], targetIds: [] },
    },
    {
      family: 'a judgment',
      type: 'JUDGMENT_ISSUED',
      form: { relatedReliefIds: ['rel1', 'rel2'], judgmentOutcome: 'partial' },
      expected: { relatedReliefIds: ['rel1', 'rel2'], payload: { judgmentOutcome: 'partial' } },
    },
  ];

  test.each(rows)('$family', ({ type, form, expected }) => {
    const event = buildCandidateEvent(ctx, type, { ...emptyForm(), ...form }, ID);
    expect(event).toMatchObject({ id: 'ev_new', caseId: CASE.id, type, recordedAt: ID.recordedAt, status: 'active' });
    expect(event).toMatchObject(expected);
    if (!('payload' in expected)) expect(event.payload).toBeUndefined();
    else expect(event.payload).toEqual(expected.payload);
  });

  test('a decision with directives: default labels, sibling dependencies and due dates', () => {
    const event = buildCandidateEvent(
      ctx,
      'HEARING_DIRECTIVE_ISSUED',
      {
        ...emptyForm(),
        newDirectivesList: [
          item({ label: 'הודעת עדכון', responsibleActorIds: ['r1'], dueDate: date('2026-06-30'), dueDateSource: 'internal' }),
          item({ label: '', responsibleActorIds: ['p1'], dependsOnDirectiveIds: [siblingRef(0), 'ev_order_directive'] }),
        ],
      },
      ID,
    );
    // One directive exists in the state, so the unnamed second item is the state's third directive.
    expect(event.payload?.newDirectives).toEqual([
      {
        label: 'הודעת עדכון',
        requiredProductType: 'הודעת עדכון',
        responsibleActorIds: ['r1'],
        dependsOnDirectiveIds: [],
        dueDate: '2026-06-30',
        dueDateSource: 'internal',
      },
      {
        label: 'הוראה 3',
        requiredProductType: 'הוראה',
        responsibleActorIds: ['p1'],
        dependsOnDirectiveIds: ['ev_new_directive_0', 'ev_order_directive'],
      },
    ]);
    // The reducer opens the second directive blocked by the first, as the user asked.
    const after = deriveCaseState(CASE, [...history.events, event]);
    expect(after.directives.find((d) => d.id === 'ev_new_directive_1')?.dependsOnDirectiveIds).toEqual([
      'ev_new_directive_0',
      'ev_order_directive',
    ]);
  });
});

describe('only what the final type shows reaches the event', () => {
  const { history } = orderedCase();
  const ctx = contextOf(history.events);

  test.each<[EventType, Partial<CaseEvent>]>([
    ['HEARING_HELD', { occurredAt: '2026-06-10', note: 'הערה' }],
    ['CASES_CONSOLIDATED', { occurredAt: '2026-06-10', note: 'הערה' }],
    // A relief marked moot records the user's confirmation: no day of its own.
    ['RELIEF_MARKED_MOOT_CONFIRMED', { relatedReliefIds: ['rel1'], note: 'הערה' }],
    ['SUPPLEMENT_FILED', { actorIds: ['r1'], relatedDirectiveIds: ['ev_order_directive'], occurredAt: '2026-06-10', note: 'הערה', payload: { fulfillsDirectiveOverride: true, fileReferenceNote: 'תיק 12/3' } }],
    ['RELIEF_WITHDRAWN', { relatedReliefIds: ['rel1'], occurredAt: '2026-06-10', note: 'הערה' }],
  ])('%s from a form holding every value', (type, expected) => {
    const event = buildCandidateEvent(ctx, type, crowdedForm(), ID);
    const written = {
      actorIds: [],
      targetIds: expected.actorIds ?? [],
      relatedReliefIds: [],
      relatedDirectiveIds: [],
      supersedesEventIds: [],
      dependsOnEventIds: [],
      ...expected,
    };
    const { id: _id, caseId: _caseId, type: _type, recordedAt: _recordedAt, status: _status, ...rest } = event;
    expect(rest).toEqual(written);
  });

  test('a joined respondent chosen for a response does not follow the switch to a supplement', () => {
    const form = { ...emptyForm(), actorIds: ['r1'], joinedRespondentId: 'r2' };
    expect(buildCandidateEvent(ctx, 'STATEMENT_OF_RESPONSE_FILED', form, ID).payload).toEqual({ joinedRespondentId: 'r2' });
    expect(buildCandidateEvent(ctx, 'SUPPLEMENT_FILED', form, ID).payload).toBeUndefined();
  });

  test('a joined respondent who is then chosen as the filer is not written', () => {
    const form = { ...emptyForm(), actorIds: ['r2'], joinedRespondentId: 'r2' };
    expect(buildCandidateEvent(ctx, 'STATEMENT_OF_RESPONSE_FILED', form, ID).payload).toBeUndefined();
  });

  test('a second party left from a type that takes several is not written for a type that takes one', () => {
    const form = { ...emptyForm(), actorIds: ['r1', 'r2'] };
    expect(buildCandidateEvent(ctx, 'STATEMENT_OF_RESPONSE_FILED', form, ID).actorIds).toEqual(['r1']);
    expect(isFormValid(ctx, 'STATEMENT_OF_RESPONSE_FILED', form)).toBe(false);
  });

  test('the override answer is written only while its question is asked', () => {
    // A statement answers the response directive: no question, so no override.
    const matching = { ...emptyForm(), actorIds: ['r1'], relatedDirectiveIds: ['ev_order_directive'], fulfillsDirectiveOverride: true };
    expect(shownFields(ctx, 'STATEMENT_OF_RESPONSE_FILED', matching).overrideKindLabel).toBeUndefined();
    expect(buildCandidateEvent(ctx, 'STATEMENT_OF_RESPONSE_FILED', matching, ID).payload).toBeUndefined();
    // Joined to another respondent's position, the same filing raises the question whatever the directive needs.
    const joined = { ...matching, joinedRespondentId: 'r2' };
    expect(shownFields(ctx, 'STATEMENT_OF_RESPONSE_FILED', joined).overrideKindLabel).toBe(SUBMISSION_TYPE_LABELS.joined_position);
    expect(buildCandidateEvent(ctx, 'STATEMENT_OF_RESPONSE_FILED', joined, ID).payload).toEqual({
      joinedRespondentId: 'r2',
      fulfillsDirectiveOverride: true,
    });
  });
});

describe('a correction', () => {
  test('of the filing keeps the parties and reliefs it set up, and where the case stands', () => {
    const history = new History();
    const filed = history.filed({ interim: true });
    const d1 = history.responseOrdered('ev_order', ['r1', 'r2'], { newDueDate: '2026-07-01' });
    history.statement(d1, ['r1']);
    history.add('INTERIM_ORDER_GRANTED', { actorIds: ['r2'], targetIds: ['r2'], relatedReliefIds: ['rel1'] });
    const ctx = contextOf(history.events, filed);
    const form = { ...correctionForm(filed, ctx.baseState), note: 'תיקון: שם העותרת' };
    // Recorded now, like every correction: the replay puts it in the filing's place.
    const event = buildCandidateEvent(ctx, 'PETITION_FILED', form, ID);
    expect(event.recordedAt).toBe(ID.recordedAt);
    expect(event.payload?.initialSetup).toEqual(filed.payload?.initialSetup);
    expect(event.supersedesEventIds).toEqual([filed.id]);
    const after = deriveCaseState(CASE, [...baseEventsFor(history.events, filed), event]);
    // Respondents still answered or required, the relief still under its interim order, the measures as they were.
    const standing = (s: typeof after) => ({
      respondents: s.respondents.map((r) => [r.id, r.label, r.status]),
      reliefs: s.reliefs.map((r) => [r.id, r.label, r.status]),
      measures: s.interimMeasures.map((m) => [m.type, m.status, m.appliesToActorIds, m.appliesToReliefIds]),
      directives: s.directives.map((d) => [d.id, d.status, d.fulfilledByActorIds]),
    });
    expect(standing(after)).toEqual(standing(ctx.state));
    expect(after.respondents.map((r) => r.status)).toEqual(['statement_of_response_filed', 'required_to_respond']);
  });

  test('of a date change keeps its reason and decision date, and what it replaced', () => {
    const { history, d1 } = orderedCase();
    const extension = history.add('EXTENSION_GRANTED', {
      actorIds: ['r1', 'r2'],
      relatedDirectiveIds: [d1],
      supersedesEventIds: ['ev_old'],
      dependsOnEventIds: ['ev_a', 'ev_b'],
      payload: { newDueDate: '2026-07-20', newDueDateSource: 'explicit', changeReason: 'extension_decision', decisionDate: '2026-06-02', freeText: 'x' },
    });
    const ctx = contextOf(history.events, extension);
    const form = { ...correctionForm(extension, ctx.baseState), newDueDate: date('2026-07-25') };
    const event = buildCandidateEvent(ctx, 'EXTENSION_GRANTED', form, ID);
    expect(event.payload).toEqual({
      newDueDate: '2026-07-25',
      newDueDateSource: 'explicit',
      changeReason: 'extension_decision',
      decisionDate: '2026-06-02',
      freeText: 'x',
    });
    expect(event.supersedesEventIds).toEqual(['ev_old', extension.id]);
    expect(event.dependsOnEventIds).toEqual(['ev_a', 'ev_b']);
    expect(event.relatedDirectiveIds).toEqual([d1]);
  });

  test('of a decision keeps hidden parts of its directives and turns its own references into the new event', () => {
    const { history } = orderedCase();
    const decision = history.add('HEARING_DIRECTIVE_ISSUED', {
      id: 'ev_dec',
      payload: {
        newDirectives: [
          { label: 'תגובה', requiredProductType: 'תגובה', responsibleActorIds: ['r1'], requiredSubmissionType: 'update_notice' },
          { label: 'כתב תשובה', requiredProductType: 'כתב תשובה', responsibleActorIds: ['r2'], useProcedureResponseKind: true, dependsOnDirectiveIds: ['ev_dec_directive_0'] },
        ],
      },
    });
    const ctx = contextOf(history.events, decision);
    const form = correctionForm(decision, ctx.baseState);
    expect(form.newDirectivesList.map((i) => i.dependsOnDirectiveIds)).toEqual([[], [siblingRef(0)]]);
    const event = buildCandidateEvent(ctx, 'HEARING_DIRECTIVE_ISSUED', form, ID);
    expect(event.payload?.newDirectives).toEqual([
      { label: 'תגובה', requiredProductType: 'תגובה', responsibleActorIds: ['r1'], dependsOnDirectiveIds: [], requiredSubmissionType: 'update_notice' },
      { label: 'כתב תשובה', requiredProductType: 'כתב תשובה', responsibleActorIds: ['r2'], useProcedureResponseKind: true, dependsOnDirectiveIds: ['ev_new_directive_0'] },
    ]);
  });

  test('of a decision corrected before shows a dependency between its items as one, and keeps their ids', () => {
    const { history } = orderedCase();
    const items = [
      { label: 'הודעה', requiredProductType: 'הודעה', responsibleActorIds: ['r1'] },
      { label: 'תגובה להודעה', requiredProductType: 'תגובה', responsibleActorIds: ['p1'], dependsOnDirectiveIds: ['ev_dec_directive_0'] },
    ];
    const decision = history.add('HEARING_DIRECTIVE_ISSUED', { id: 'ev_dec', payload: { newDirectives: items } });
    // The first correction, as the dialog saves it: its second item depends on its own first.
    const first = buildCandidateEvent(contextOf(history.events, decision), 'HEARING_DIRECTIVE_ISSUED', correctionForm(decision, contextOf(history.events, decision).baseState), {
      id: 'ev_fix1',
      recordedAt: '2026-06-01T09:00:00.000Z',
    });
    expect(first.payload?.newDirectives?.[1]?.dependsOnDirectiveIds).toEqual(['ev_fix1_directive_0']);
    const events = [...baseEventsFor(history.events, decision), first];
    const ctx = contextOf(events, first);
    const form = correctionForm(ctx.editingEvent!, ctx.baseState);
    expect(form.newDirectivesList.map((i) => i.dependsOnDirectiveIds)).toEqual([[], [siblingRef(0)]]);
    const second = buildCandidateEvent(ctx, 'HEARING_DIRECTIVE_ISSUED', form, ID);
    const after = deriveCaseState(CASE, [...baseEventsFor(events, first), second]);
    expect(after.directives.filter((d) => d.createdByEventId === 'ev_dec').map((d) => [d.id, d.dependsOnDirectiveIds])).toEqual([
      ['ev_dec_directive_0', []],
      ['ev_dec_directive_1', ['ev_dec_directive_0']],
    ]);
  });

  test('of a filing is offered the directive it answered, and still answers it', () => {
    const { history, d1 } = orderedCase();
    const statement = history.statement(d1, ['r1']);
    const ctx = contextOf(history.events, statement);
    expect(directiveCandidates(ctx.baseState, 'STATEMENT_OF_RESPONSE_FILED').matching.map((d) => d.id)).toEqual([d1]);
    const form = { ...correctionForm(statement, ctx.baseState), fileReferenceNote: 'תיק 7' };
    const event = buildCandidateEvent(ctx, 'STATEMENT_OF_RESPONSE_FILED', form, ID);
    const after = deriveCaseState(CASE, [...baseEventsFor(history.events, statement), event]);
    expect(after.directives.find((d) => d.id === d1)?.fulfilledByActorIds).toEqual(['r1']);
  });

  test('of an order starts with the measures it replaced chosen, and replaces them again', () => {
    const { history } = orderedCase();
    history.add('INTERIM_ORDER_GRANTED', { id: 'ev_first', actorIds: ['r1'], targetIds: ['r1'], relatedReliefIds: ['rel1'] });
    const second = history.add('INTERIM_ORDER_GRANTED', {
      id: 'ev_second',
      actorIds: ['r1'],
      targetIds: ['r1'],
      relatedReliefIds: ['rel1'],
      supersedesEventIds: ['ev_first'],
    });
    const ctx = contextOf(history.events, second);
    const form = correctionForm(second, ctx.baseState);
    expect(form.supersedesEventIds).toEqual(['ev_first']);
    const event = buildCandidateEvent(ctx, 'INTERIM_ORDER_GRANTED', form, ID);
    expect(event.supersedesEventIds).toEqual(['ev_first', 'ev_second']);
    // Unchosen, it is no longer replaced.
    const unchosen = buildCandidateEvent(ctx, 'INTERIM_ORDER_GRANTED', { ...form, supersedesEventIds: [] }, ID);
    expect(unchosen.supersedesEventIds).toEqual(['ev_second']);
  });

  test('of an order offers to replace only the measures given before its place', () => {
    const { history } = orderedCase();
    const first = history.add('INTERIM_ORDER_GRANTED', { id: 'ev_first', actorIds: ['r1'], targetIds: ['r1'], relatedReliefIds: ['rel1'] });
    history.add('INTERIM_ORDER_GRANTED', { id: 'ev_later', actorIds: ['r2'], targetIds: ['r2'], relatedReliefIds: ['rel2'] });
    const offered = (editing?: CaseEvent) => contextOf(history.events, editing).replaceable.map((m) => m.createdByEventId);
    // A new event comes after both; the correction of the first replays where the first stood, before
    // the later order existed, so replacing it there would change nothing.
    expect(offered()).toEqual(['ev_first', 'ev_later']);
    expect(offered(first)).toEqual([]);
    const ctx = contextOf(history.events, first);
    expect(shownFields(ctx, 'INTERIM_ORDER_GRANTED', correctionForm(first, ctx.baseState)).replacedMeasures).toBe(false);
    const event = buildCandidateEvent(ctx, 'INTERIM_ORDER_GRANTED', { ...correctionForm(first, ctx.baseState), supersedesEventIds: ['ev_later'] }, ID);
    expect(event.supersedesEventIds).toEqual(['ev_first']);
  });

  test('that changes the type carries nothing hidden of the old one', () => {
    const { history, d1 } = orderedCase();
    const statement = history.statement(d1, ['r1'], { payload: { freeText: 'x' }, dependsOnEventIds: ['ev_a'] });
    const ctx = contextOf(history.events, statement);
    const event = buildCandidateEvent(ctx, 'SUPPLEMENT_FILED', correctionForm(statement, ctx.baseState), ID);
    expect(event.payload).toBeUndefined();
    expect(event.dependsOnEventIds).toEqual([]);
    expect(event.supersedesEventIds).toEqual([statement.id]);
  });

  test('of a return to the computed date, given a date, sets that date', () => {
    const { history, d1 } = orderedCase();
    const revert = history.extension(d1, ['r1', 'r2'], { revertToComputed: true, changeReason: 'court_decision' });
    const ctx = contextOf(history.events, revert);
    const form = { ...correctionForm(revert, ctx.baseState), newDueDate: date('2026-08-01') };
    expect(isFormValid(ctx, 'EXTENSION_GRANTED', form)).toBe(true);
    const event = buildCandidateEvent(ctx, 'EXTENSION_GRANTED', form, ID);
    expect(event.payload?.revertToComputed).toBeUndefined();
    expect(event.payload?.changeReason).toBe('court_decision');
    const after = deriveCaseState(CASE, [...baseEventsFor(history.events, revert), event]);
    expect(after.directives.find((d) => d.id === d1)?.dueDate).toBe('2026-08-01');
    // Left without a date, the correction still returns to the computed date.
    const unchanged = buildCandidateEvent(ctx, 'EXTENSION_GRANTED', correctionForm(revert, ctx.baseState), ID);
    expect(unchanged.payload?.revertToComputed).toBe(true);
  });

  test('of an order already answered and extended previews only its new date', () => {
    const { history, d1 } = orderedCase();
    history.statement(d1, ['r1']);
    history.extension(d1, ['r2'], { newDueDate: '2026-08-15' });
    const order = history.events.find((e) => e.id === 'ev_order')!;
    const ctx = contextOf(history.events, order);
    const form = { ...correctionForm(ctx.editingEvent!, ctx.baseState), newDueDate: date('2026-07-08') };
    const event = buildCandidateEvent(ctx, 'RESPONSE_ORDERED', form, ID);
    expect(previewLines(ctx, baseEventsFor(history.events, order), event)).toEqual([`המועד של "${iso('כתב תשובה')}" יידחה מ-1.7.2026 ל-8.7.2026`]);
    // Nothing changed, nothing said.
    const same = buildCandidateEvent(ctx, 'RESPONSE_ORDERED', correctionForm(ctx.editingEvent!, ctx.baseState), ID);
    expect(previewLines(ctx, baseEventsFor(history.events, order), same)).toEqual([]);
  });

  test('of a filing stored against the id an earlier correction gave its order offers it under the order’s id', () => {
    const { history, d1 } = orderedCase();
    // As stored by an earlier version: the order corrected, then a filing against the correction's directive.
    const at = history.events.findIndex((e) => e.id === 'ev_order');
    history.events[at] = { ...history.events[at]!, status: 'corrected' };
    history.responseOrdered('ev_order_fixed', ['r1', 'r2'], { newDueDate: '2026-07-05' }, { supersedesEventIds: ['ev_order'] });
    const filing = history.statement('ev_order_fixed_directive', ['r1']);
    const ctx = contextOf(history.events, filing);
    const form = correctionForm(ctx.editingEvent!, ctx.baseState);
    expect(form.relatedDirectiveIds).toEqual([d1]);
    expect(directiveCandidates(ctx.baseState, 'STATEMENT_OF_RESPONSE_FILED').matching.map((d) => d.id)).toEqual([d1]);
    // Unlinked by the user, it is not kept under its old name either.
    expect(buildCandidateEvent(ctx, 'STATEMENT_OF_RESPONSE_FILED', { ...form, relatedDirectiveIds: [] }, ID).relatedDirectiveIds).toEqual([]);
    expect(buildCandidateEvent(ctx, 'STATEMENT_OF_RESPONSE_FILED', form, ID).relatedDirectiveIds).toEqual([d1]);
  });

  test('a measure of a corrected order is replaced by naming the correction, which stays its correction', () => {
    const history = new History();
    history.filed();
    history.add('INTERIM_URGENT_ORDER_GRANTED', { id: 'ev_urgent', actorIds: ['r1'], targetIds: ['r1'], relatedReliefIds: ['rel1'] });
    const at = history.events.findIndex((e) => e.id === 'ev_urgent');
    history.events[at] = { ...history.events[at]!, status: 'corrected' };
    history.add('INTERIM_URGENT_ORDER_GRANTED', {
      id: 'ev_urgent_fixed',
      actorIds: ['r1'],
      targetIds: ['r1'],
      relatedReliefIds: ['rel1', 'rel2'],
      supersedesEventIds: ['ev_urgent'],
    });
    const ctx = contextOf(history.events);
    // The measure keeps the order's id; the chooser offers it under that id.
    expect(ctx.state.interimMeasures.map((m) => [m.id, m.createdByEventId])).toEqual([['ev_urgent_measure', 'ev_urgent']]);
    const form = { ...emptyForm(), actorIds: ['r1'], relatedReliefIds: ['rel1'], supersedesEventIds: ['ev_urgent'] };
    const event = buildCandidateEvent(ctx, 'INTERIM_ORDER_GRANTED', form, ID);
    expect(event.supersedesEventIds).toEqual(['ev_urgent_fixed']);
    const after = deriveCaseState(CASE, [...history.events, event]);
    expect(after.interimMeasures.map((m) => [m.id, m.status, m.appliesToReliefIds])).toEqual([
      ['ev_urgent_measure', 'superseded', ['rel1', 'rel2']],
      ['ev_new_measure', 'active', ['rel1']],
    ]);
  });

  test('is never offered the directives the corrected event created as dependencies', () => {
    const { history } = orderedCase();
    const decision = history.add('HEARING_DIRECTIVE_ISSUED', {
      id: 'ev_dec',
      payload: {
        newDirectives: [
          { label: 'א', requiredProductType: 'א', responsibleActorIds: ['r1'] },
          { label: 'ב', requiredProductType: 'ב', responsibleActorIds: ['r2'] },
        ],
      },
    });
    const state = deriveCaseState(CASE, history.events);
    const ids = (list: { id: string }[]) => list.map((d) => d.id);
    expect(ids(dependencyCandidates(state))).toEqual(['ev_order_directive', 'ev_dec_directive_0', 'ev_dec_directive_1']);
    // Neither from the state as it is, nor from the state the correction applies to.
    expect(ids(dependencyCandidates(state, decision.id))).toEqual(['ev_order_directive']);
    expect(ids(dependencyCandidates(baseStateFor(state, history.events, decision), decision.id))).toEqual(['ev_order_directive']);
    const order = history.events.find((e) => e.id === 'ev_order')!;
    expect(ids(dependencyCandidates(state, order.id))).toEqual(['ev_dec_directive_0', 'ev_dec_directive_1']);
  });
});

describe('validity', () => {
  const { history } = orderedCase();
  history.add('INTERIM_RELIEF_REQUESTED', { id: 'ev_request', actorIds: ['r2'], targetIds: ['r2'], relatedReliefIds: ['rel2'] });
  const ctx = contextOf(history.events);
  const ok = (label: string) => item({ label, responsibleActorIds: ['r1'] });

  test.each<[string, EventType | undefined, Partial<EventForm>, boolean]>([
    ['no type', undefined, {}, false],
    ['a hearing with nothing', 'HEARING_HELD', {}, true],
    ['a hearing whose typed date is no date', 'HEARING_HELD', { occurredAt: { value: '', invalid: true } }, false],
    ['a response order without a party', 'RESPONSE_ORDERED', {}, false],
    ['a response order to two', 'RESPONSE_ORDERED', { actorIds: ['r1', 'r2'] }, true],
    ['a response order whose due date is no date', 'RESPONSE_ORDERED', { actorIds: ['r1'], newDueDate: { value: '', invalid: true } }, false],
    ['a statement by two', 'STATEMENT_OF_RESPONSE_FILED', { actorIds: ['r1', 'r2'] }, false],
    ['a statement by a petitioner only', 'STATEMENT_OF_RESPONSE_FILED', { actorIds: ['p1'] }, false],
    ['a statement by one', 'STATEMENT_OF_RESPONSE_FILED', { actorIds: ['r1'] }, true],
    ['an interim order without a relief', 'INTERIM_ORDER_GRANTED', { actorIds: ['r1'] }, false],
    ['an interim order with a relief', 'INTERIM_ORDER_GRANTED', { actorIds: ['r1'], relatedReliefIds: ['rel1'] }, true],
    ['a judgment without an outcome', 'JUDGMENT_ISSUED', { relatedReliefIds: ['rel1'] }, false],
    ['a judgment with an outcome', 'JUDGMENT_ISSUED', { relatedReliefIds: ['rel1'], judgmentOutcome: 'rejected' }, true],
    ['a decision with no directive', 'HEARING_DIRECTIVE_ISSUED', { newDirectivesList: [] }, false],
    ['a decision with a blank directive text', 'HEARING_DIRECTIVE_ISSUED', { newDirectivesList: [ok('א'), ok('   ')] }, false],
    ['a decision with a directive nobody owes', 'HEARING_DIRECTIVE_ISSUED', { newDirectivesList: [item({ label: 'א' })] }, false],
    ['a decision with a directive whose date is no date', 'HEARING_DIRECTIVE_ISSUED', { newDirectivesList: [{ ...ok('א'), dueDate: { value: '', invalid: true } }] }, false],
    ['a decision with two directives', 'HEARING_DIRECTIVE_ISSUED', { newDirectivesList: [ok('א'), ok('ב')] }, true],
    ['a request decided without a request', 'INTERIM_RELIEF_REQUEST_DECIDED', { requestDecision: 'granted' }, false],
    ['a request decided without a decision', 'INTERIM_RELIEF_REQUEST_DECIDED', { pendingRequestEventId: 'ev_request' }, false],
    ['a request decided', 'INTERIM_RELIEF_REQUEST_DECIDED', { pendingRequestEventId: 'ev_request', requestDecision: 'granted' }, true],
    ['a request decided that names no pending request', 'INTERIM_RELIEF_REQUEST_DECIDED', { pendingRequestEventId: 'ev_order', requestDecision: 'granted' }, false],
    ['a new party with a blank name', 'PARTY_ADDED', { newPartyLabel: '  ' }, false],
    ['a new party', 'PARTY_ADDED', { newPartyLabel: 'משיב 3' }, true],
    ['two parties to remove', 'PARTY_REMOVED', { targetIds: ['r1', 'r2'] }, false],
    ['one party to remove', 'PARTY_REMOVED', { targetIds: ['r2'] }, true],
    ['one party to remove and a party in the other chooser', 'PARTY_REMOVED', { targetIds: ['r2'], actorIds: ['r1'] }, true],
    ['a party only in the other chooser', 'PARTY_REMOVED', { actorIds: ['r1'] }, false],
    ['a hidden date field that holds a slip', 'RELIEF_MARKED_MOOT_CONFIRMED', { relatedReliefIds: ['rel1'], occurredAt: { value: '', invalid: true } }, true],
  ])('%s', (_name, type, form, valid) => {
    expect(isFormValid(ctx, type, { ...emptyForm(), ...form })).toBe(valid);
  });
});

describe('removing an item of the directive list', () => {
  const refs = (items: DirectiveItem[]) => items.map((i) => i.dependsOnDirectiveIds);
  const list = (deps: string[][]) => deps.map((d, i) => item({ label: `הוראה ${i}`, dependsOnDirectiveIds: d }));

  test.each<[string, string[][], number, string[][]]>([
    ['the first of three: the third still depends on the former second', [[], [], [siblingRef(1)]], 0, [[], [siblingRef(0)]]],
    ['a dependency on the removed item is dropped', [[], [siblingRef(0)], [siblingRef(0), siblingRef(1)]], 0, [[], [siblingRef(0)]]],
    ['the middle of four', [[], [siblingRef(0)], [siblingRef(1), 'd_ext'], [siblingRef(0), siblingRef(2)]], 1, [[], ['d_ext'], [siblingRef(0), siblingRef(1)]]],
    ['the last: earlier references stay', [[], [siblingRef(0)], [siblingRef(1)]], 2, [[], [siblingRef(0)]]],
  ])('%s', (_name, before, position, after) => {
    const items = deepFreeze(list(before));
    const remaining = removeDirectiveItem(items, position);
    expect(refs(remaining)).toEqual(after);
    expect(remaining.map((i) => i.label)).toEqual(items.filter((_, i) => i !== position).map((i) => i.label));
  });
});

describe('the document of an attachment', () => {
  const file = { path: '/tmp/החלטה.PDF', filename: 'החלטה.PDF', sizeBytes: 10 };
  const ids = { documentId: 'doc_1', associationId: 'docassoc_1' };
  const event = (type: EventType, extra: Partial<CaseEvent> = {}) =>
    ({ ...buildCandidateEvent(contextOf(orderedCase().history.events), type, emptyForm(), ID), ...extra }) as CaseEvent;

  test.each<[string, CaseEvent, { docType: string; documentDate: string }]>([
    ['a judgment is a ruling', event('JUDGMENT_ISSUED'), { docType: 'ruling', documentDate: '2026-06-01' }],
    ['a hearing is dated by its date', event('HEARING_HELD', { occurredAt: '2026-05-20' }), { docType: 'decision', documentDate: '2026-05-20' }],
    // 21:30 UTC is already the next day in Israel.
    ['without a date, the local day it was recorded', event('RESPONSE_ORDERED', { recordedAt: '2026-06-01T21:30:00.000Z' }), { docType: 'decision', documentDate: '2026-06-02' }],
  ])('%s', (_name, candidate, expected) => {
    const input = attachmentInput(candidate, file, ids, '2026-06-01T09:00:01.000Z');
    expect(input).toEqual({
      id: 'doc_1',
      caseId: CASE.id,
      originalFilename: 'החלטה.PDF',
      title: 'החלטה',
      tags: [],
      createdAt: '2026-06-01T09:00:01.000Z',
      associations: [{ id: 'docassoc_1', kind: 'event', targetId: 'ev_new' }],
      ...expected,
    });
  });
});


describe('the directives offered and chosen by themselves', () => {
  // A response ordered (requires a statement of response), a supplement ordered twice, and a directive of no kind.
  const { history, d1 } = orderedCase();
  history.add('HEARING_DIRECTIVE_ISSUED', {
    id: 'ev_dec',
    payload: {
      newDirectives: [
        { label: 'השלמה א', requiredProductType: 'השלמה', responsibleActorIds: ['r1'], requiredSubmissionType: 'supplement' },
        { label: 'השלמה ב', requiredProductType: 'השלמה', responsibleActorIds: ['r2'], requiredSubmissionType: 'supplement' },
        { label: 'הודעה', requiredProductType: 'הודעה', responsibleActorIds: ['p1'] },
        { label: 'חסומה', requiredProductType: 'תגובה', responsibleActorIds: ['r1'], requiredSubmissionType: 'statement_of_response', dependsOnDirectiveIds: ['ev_dec_directive_0'] },
      ],
    },
  });
  const ctx = contextOf(history.events);
  const ids = (list: { id: string }[]) => list.map((d) => d.id);

  test.each<[EventType, string[], string[], string[]]>([
    // type, matching, others, chosen by itself
    ['STATEMENT_OF_RESPONSE_FILED', [d1], ['ev_dec_directive_0', 'ev_dec_directive_1', 'ev_dec_directive_2'], [d1]],
    ['SUPPLEMENT_FILED', ['ev_dec_directive_0', 'ev_dec_directive_1'], [d1, 'ev_dec_directive_2'], []],
  ])('%s', (type, matching, others, chosen) => {
    const candidates = directiveCandidates(ctx.baseState, type);
    expect(ids(candidates.matching)).toEqual(matching);
    expect(ids(candidates.others)).toEqual(others);
    expect(autoChosenDirectives(ctx.baseState, type, emptyForm())).toEqual(chosen);
    // A directive already chosen is kept as it is.
    expect(autoChosenDirectives(ctx.baseState, type, emptyForm(['ev_dec_directive_1']))).toEqual(['ev_dec_directive_1']);
  });
});

describe('the filing suggested for a directive', () => {
  // The header's and the panel's suggested filing must let the user choose whoever still owes the
  // directive: a petitioner ordered to file a notice could not be chosen, and the form never saved.
  const { history } = orderedCase();
  history.add('HEARING_DIRECTIVE_ISSUED', {
    id: 'ev_dec',
    payload: {
      newDirectives: [
        { label: 'הודעת עדכון', requiredProductType: 'הודעה', responsibleActorIds: ['p1'] },
        { label: 'השלמה', requiredProductType: 'השלמה', responsibleActorIds: ['r1'], requiredSubmissionType: 'supplement' },
        { label: 'הודעה משותפת', requiredProductType: 'הודעה', responsibleActorIds: ['p1', 'r2'] },
      ],
    },
  });
  const state = deriveCaseState(CASE, history.events);
  test.each(openDirectiveRows(state, false, history.events).map((row) => [row.label, row] as const))('%s', (_label, row) => {
    const suggestion = suggestionForDirectiveRow(state, row);
    const offered = offeredParties(state, suggestion.eventType).map((p) => p.id);
    expect(row.pendingResponsiblePartyIds.length).toBeGreaterThan(0);
    for (const id of row.pendingResponsiblePartyIds) expect(offered).toContain(id);
  });
});

describe('the day a filing was filed', () => {
  const TODAY = '2026-06-02';
  const RECORDED = { id: 'ev_new', recordedAt: '2026-06-02T08:00:00.000Z' };
  const FILINGS: [EventType, Partial<EventForm>][] = [
    ['STATEMENT_OF_RESPONSE_FILED', { actorIds: ['r1'] }],
    ['PRELIMINARY_RESPONSE_FILED', { actorIds: ['r1'] }],
    ['INTERIM_RESPONSE_FILED', { actorIds: ['r1'], relatedReliefIds: ['rel1'] }],
    ['SUPPLEMENT_FILED', { actorIds: ['r1'] }],
    ['UPDATE_NOTICE_FILED', { actorIds: ['p1'] }],
    // A joined position is a response that names the respondent it joins.
    ['STATEMENT_OF_RESPONSE_FILED', { actorIds: ['r2'], joinedRespondentId: 'r1' }],
  ];

  test.each(FILINGS)('%s: asked, written as the day it happened, absent when left empty', (type, parties) => {
    const ctx = contextOf(orderedCase().history.events);
    const form = { ...emptyForm(), ...parties };
    expect(shownFields(ctx, type, form)).toMatchObject({ day: 'filed', date: false });
    const dated = buildCandidateEvent(ctx, type, { ...form, occurredAt: date('2026-05-20') }, RECORDED);
    expect(dated.occurredAt).toBe('2026-05-20');
    expect(eventDay(dated)).toBe('2026-05-20');
    const undated = buildCandidateEvent(ctx, type, form, RECORDED);
    expect('occurredAt' in undated).toBe(false);
    expect(eventDay(undated)).toBe('2026-06-02');
  });

  test.each<[string, EventType, FormDate, boolean, string | undefined]>([
    ['empty: filed the day it is recorded', 'STATEMENT_OF_RESPONSE_FILED', date(''), true, undefined],
    ['weeks ago', 'STATEMENT_OF_RESPONSE_FILED', date('2026-05-20'), true, undefined],
    ['today', 'SUPPLEMENT_FILED', date(TODAY), true, undefined],
    ['tomorrow', 'STATEMENT_OF_RESPONSE_FILED', date('2026-06-03'), false, EVENT_DAY_TEXTS.filed.futureText],
    ['next year', 'UPDATE_NOTICE_FILED', date('2027-01-01'), false, EVENT_DAY_TEXTS.filed.futureText],
    ['typed, but no date', 'STATEMENT_OF_RESPONSE_FILED', { value: '', invalid: true }, false, undefined],
    // A hearing is set for a day ahead: its date is no filing date.
    ['a hearing ahead', 'HEARING_SCHEDULED', date('2026-07-01'), true, undefined],
  ])('%s', (_name, type, occurredAt, valid, problem) => {
    const ctx = contextOf(orderedCase().history.events);
    const parties = type === 'UPDATE_NOTICE_FILED' ? ['p1'] : type === 'HEARING_SCHEDULED' ? [] : ['r1'];
    const form = { ...emptyForm(), actorIds: parties, occurredAt };
    expect(isFormValid(ctx, type, form, TODAY)).toBe(valid);
    if (type !== 'HEARING_SCHEDULED') expect(dayProblem('filed', occurredAt.value, TODAY)).toBe(problem);
  });

  test('a correction starts from the date the filing has, or else the day it was recorded, and can move it', () => {
    const { history, d1 } = orderedCase();
    // Recorded at 01:30 in Israel on 2 June (22:30 UTC the day before): the day counted is 2 June.
    const undated = history.statement(d1, ['r1'], { recordedAt: '2026-06-01T22:30:00.000Z' });
    const dated = history.add('SUPPLEMENT_FILED', { actorIds: ['r2'], occurredAt: '2026-05-18' });
    const hearing = history.add('HEARING_SCHEDULED', {});
    const formOf = (event: CaseEvent) => correctionForm(event, contextOf(history.events, event).baseState);
    expect(formOf(undated).occurredAt).toEqual(date('2026-06-02'));
    expect(formOf(dated).occurredAt).toEqual(date('2026-05-18'));
    // The date of a hearing set is the hearing's, not the day it was set: one recorded without a date
    // starts without one.
    expect(formOf(hearing).occurredAt).toEqual(date(''));

    const ctx = contextOf(history.events, undated);
    const event = buildCandidateEvent(ctx, 'STATEMENT_OF_RESPONSE_FILED', { ...formOf(undated), occurredAt: date('2026-05-20') }, RECORDED);
    expect(event.occurredAt).toBe('2026-05-20');
    expect(event.supersedesEventIds).toEqual([undated.id]);
  });

  describe('counts from the day the defence was filed, not the day it was recorded', () => {
    // A claim filed 1.3.2026; the defence ordered from the defendant r1.
    const civil = makeCase('civil_claim', { filingDate: '2026-03-01' });
    function claim() {
      const history = new History();
      history.filed();
      const defence = history.responseOrdered('ev_order', ['r1']);
      return { history, defence };
    }
    const ctxOf = (events: CaseEvent[], editing?: CaseEvent): WizardContext => {
      const state = deriveCaseState(civil, events);
      return deepFreeze(wizardContext(state, events, editing));
    };
    const STAGES = ['reply', 'questionnaires', 'document_disclosure', 'inter_party_conference'] as const;
    function countedFrom(events: CaseEvent[]) {
      const state = deriveCaseState(civil, events);
      const timeline = buildCivilTimeline(civilTimelineAnchors(state, events), state.civilTimelineStageOverrides);
      const stage = (id: string) => timeline.find((item) => item.id === id)!;
      return {
        served: civilTimelineAnchors(state, events).defenseServedDate,
        replyAnchor: stage('reply').calculationDetail?.anchorDate,
        dates: STAGES.map((id) => stage(id).projectedDate),
      };
    }
    // 20.5 + 14 days is Wednesday 3.6 (the reply, the last pleading); 30 days later is Friday 3.7,
    // moved to Sunday 5.7 for the questionnaires, the disclosure and the conference.
    const FROM_20_MAY = { served: '2026-05-20', replyAnchor: '2026-05-20', dates: ['2026-06-03', '2026-07-05', '2026-07-05', '2026-07-05'] };

    test('a statement of defence filed on 20 May and recorded on 2 June', () => {
      const { history, defence } = claim();
      const ctx = ctxOf(history.events);
      const form = { ...emptyForm(), actorIds: ['r1'], relatedDirectiveIds: [defence], occurredAt: date('2026-05-20') };
      expect(isFormValid(ctx, 'STATEMENT_OF_RESPONSE_FILED', form, TODAY)).toBe(true);
      const filing = buildCandidateEvent(ctx, 'STATEMENT_OF_RESPONSE_FILED', form, RECORDED);
      expect(countedFrom([...history.events, filing])).toEqual(FROM_20_MAY);
      // Left without its date, the same filing counts from the day it was recorded.
      const undated = buildCandidateEvent(ctx, 'STATEMENT_OF_RESPONSE_FILED', { ...form, occurredAt: date('') }, RECORDED);
      const fromRecorded = countedFrom([...history.events, undated]);
      expect(fromRecorded.served).toBe('2026-06-02');
      expect(fromRecorded.dates[0]).toBe('2026-06-16');
    });

    test('the same filing recorded without its date, then corrected to 20 May', () => {
      const { history, defence } = claim();
      const filed = history.statement(defence, ['r1'], { recordedAt: RECORDED.recordedAt });
      const ctx = ctxOf(history.events, filed);
      const form = { ...correctionForm(filed, ctx.baseState), occurredAt: date('2026-05-20') };
      const correction = buildCandidateEvent(ctx, 'STATEMENT_OF_RESPONSE_FILED', form, { id: 'ev_fix', recordedAt: '2026-06-03T08:00:00.000Z' });
      expect(countedFrom([...baseEventsFor(history.events, filed), correction])).toEqual(FROM_20_MAY);
    });
  });
});

describe('the day an event other than a filing happened', () => {
  const TODAY = '2026-06-02';
  const RECORDED = { id: 'ev_new', recordedAt: '2026-06-02T08:00:00.000Z' };
  const WEEKS_AGO = '2026-05-12';

  /**
   * Every event other than a filing that happened on a day of its own, with a form the dialog would save
   * for it in a case whose response was ordered from r1 and r2 (directive ev_order_directive), with an
   * interim order on rel1 (ev_interim) and an interim request pending (ev_request).
   */
  const DAY_EVENTS: [EventType, EventDayKind, Partial<EventForm>][] = [
    ['RESPONSE_ORDERED', 'given', { actorIds: ['r1'], newDueDate: date('2026-07-20') }],
    ['RESPONSE_TO_ORDER_NISI_REQUIRED', 'given', { actorIds: ['r2'], newDueDate: date('2026-07-20') }],
    ['DECISION_WITHOUT_RESPONSE', 'given', { relatedReliefIds: ['rel2'], judgmentOutcome: 'rejected' }],
    ['ORDER_NISI_GRANTED', 'given', { actorIds: ['r1'], relatedReliefIds: ['rel1'] }],
    ['INTERIM_ORDER_GRANTED', 'given', { actorIds: ['r1'], relatedReliefIds: ['rel1'], supersedesEventIds: ['ev_interim'] }],
    ['INTERIM_URGENT_ORDER_GRANTED', 'given', { actorIds: ['r2'], relatedReliefIds: ['rel2'] }],
    ['PARTY_UNDERTAKING_RECORDED', 'given', { actorIds: ['r2'], relatedReliefIds: ['rel2'] }],
    ['INTERIM_MEASURE_SUPERSEDED', 'given', { supersedesEventIds: ['ev_interim'] }],
    ['HEARING_DIRECTIVE_ISSUED', 'given', { newDirectivesList: [item({ label: 'הודעת עדכון', responsibleActorIds: ['p1'], dueDate: date('2026-06-25') })] }],
    ['EXTENSION_GRANTED', 'given', { actorIds: ['r2'], relatedDirectiveIds: ['ev_order_directive'], newDueDate: date('2026-07-30') }],
    ['INTERIM_RELIEF_REQUEST_DECIDED', 'given', { pendingRequestEventId: 'ev_request', requestDecision: 'denied' }],
    ['JUDGMENT_ISSUED', 'given', { relatedReliefIds: ['rel1', 'rel2'], judgmentOutcome: 'partial' }],
    ['HEARING_HELD', 'held', {}],
    ['INTERIM_RELIEF_REQUESTED', 'requested', { actorIds: ['r1'], relatedReliefIds: ['rel1'], requestedAsUrgent: true }],
    ['EXTENSION_REQUESTED', 'requested', { actorIds: ['r2'], relatedDirectiveIds: ['ev_order_directive'] }],
    ['RELIEF_WITHDRAWN', 'withdrawn', { relatedReliefIds: ['rel2'] }],
    ['AUTHORITY_DECISION_CHANGED', 'changed', { relatedReliefIds: ['rel1'] }],
    ['PARTY_ADDED', 'added', { newPartyRole: 'respondent', newPartyLabel: 'משיבה 3' }],
    ['PARTY_REMOVED', 'removed', { targetIds: ['r2'] }],
    ['CASES_CONSOLIDATED', 'consolidated', {}],
    ['CASE_CONCLUDED', 'closed', { judgmentOutcome: 'accepted' }],
  ];

  function courtCase() {
    const { history, d1 } = orderedCase();
    history.add('INTERIM_ORDER_GRANTED', { id: 'ev_interim', actorIds: ['r1'], targetIds: ['r1'], relatedReliefIds: ['rel1'] });
    history.add('INTERIM_RELIEF_REQUESTED', { id: 'ev_request', actorIds: ['r2'], targetIds: ['r2'], relatedReliefIds: ['rel2'] });
    return { history, d1 };
  }

  test.each(DAY_EVENTS)('%s: asked as "%s", written as the day it happened, absent when left empty', (type, kind, parts) => {
    const ctx = contextOf(courtCase().history.events);
    const form = { ...emptyForm(), ...parts };
    expect(shownFields(ctx, type, form)).toMatchObject({ day: kind, date: false });
    expect(isFormValid(ctx, type, form, TODAY)).toBe(true);
    const dated = buildCandidateEvent(ctx, type, { ...form, occurredAt: date(WEEKS_AGO) }, RECORDED);
    expect(isFormValid(ctx, type, { ...form, occurredAt: date(WEEKS_AGO) }, TODAY)).toBe(true);
    expect(dated.occurredAt).toBe(WEEKS_AGO);
    expect(eventDay(dated)).toBe(WEEKS_AGO);
    const undated = buildCandidateEvent(ctx, type, form, RECORDED);
    expect('occurredAt' in undated).toBe(false);
    expect(eventDay(undated)).toBe(TODAY);
  });

  test.each<[string, EventType, FormDate, boolean, string | undefined]>([
    ['an order given today', 'RESPONSE_ORDERED', date(TODAY), true, undefined],
    ['an order given tomorrow', 'RESPONSE_ORDERED', date('2026-06-03'), false, EVENT_DAY_TEXTS.given.futureText],
    ['a judgment given next year', 'JUDGMENT_ISSUED', date('2027-01-01'), false, EVENT_DAY_TEXTS.given.futureText],
    ['an order typed, but no date', 'RESPONSE_ORDERED', { value: '', invalid: true }, false, undefined],
    ['a hearing held yesterday', 'HEARING_HELD', date('2026-06-01'), true, undefined],
    // A hearing ahead is set, not held: the message says where it belongs.
    ['a hearing held tomorrow', 'HEARING_HELD', date('2026-06-03'), false, EVENT_DAY_TEXTS.held.futureText],
    ['a hearing set for tomorrow', 'HEARING_SCHEDULED', date('2026-06-03'), true, undefined],
    ['a request for an extension filed today', 'EXTENSION_REQUESTED', date(TODAY), true, undefined],
    ['a request for interim relief filed tomorrow', 'INTERIM_RELIEF_REQUESTED', date('2026-06-03'), false, EVENT_DAY_TEXTS.requested.futureText],
    ['a request typed, but no date', 'EXTENSION_REQUESTED', { value: '', invalid: true }, false, undefined],
    ['a proceeding closed weeks ago', 'CASE_CONCLUDED', date(WEEKS_AGO), true, undefined],
    ['a proceeding closed tomorrow', 'CASE_CONCLUDED', date('2026-06-03'), false, EVENT_DAY_TEXTS.closed.futureText],
    ['a party added next month', 'PARTY_ADDED', date('2026-07-02'), false, EVENT_DAY_TEXTS.added.futureText],
  ])('%s', (_name, type, occurredAt, valid, problem) => {
    const ctx = contextOf(courtCase().history.events);
    const parts = DAY_EVENTS.find(([t]) => t === type)?.[2] ?? {};
    const form = { ...emptyForm(), ...parts, occurredAt };
    expect(isFormValid(ctx, type, form, TODAY)).toBe(valid);
    const kind = shownFields(ctx, type, form).day;
    expect(kind === undefined ? undefined : dayProblem(kind, occurredAt.value, TODAY)).toBe(problem);
  });

  describe('no due date moves with the day of an event other than a filing', () => {
    // A claim filed on 1.3.2026: the defence is counted from the filing, the reply and the stages after
    // it from the day the defence was filed. Nothing counts from the day of a decision, a hearing, a
    // request, a party's change or the closing.
    const civil = makeCase('civil_claim', { filingDate: '2026-03-01' });

    function everyDate(events: CaseEvent[]) {
      const state = deriveCaseState(civil, events);
      const timeline = buildCivilTimeline(civilTimelineAnchors(state, events), state.civilTimelineStageOverrides);
      return {
        directives: state.directives.map((d) => [
          d.id,
          resolveDirectiveDueDate(state, d, events),
          effectiveDirectiveDueDate(state, d, events),
        ]),
        rows: actionRequiredRows(state, events).map((row) => [row.directive.id, row.date, row.personalLabels]),
        timeline: timeline.map((stage) => [stage.id, stage.projectedDate]),
        nearest: storedCaseSummary(civil, events).nearestDueDate,
        calendar: buildAllDeadlinesItems(state, events).map((entry) => [entry.uid, entry.dateIso]),
      };
    }

    test.each(DAY_EVENTS)('%s dated weeks before it was recorded', (type, _kind, parts) => {
      const { history } = courtCase();
      // The first defendant filed its defence: the reply and the stages after it are counted from 20.5.
      history.statement('ev_order_directive', ['r1'], { occurredAt: '2026-05-20' });
      const ctxCivil = deepFreeze(wizardContext(deriveCaseState(civil, history.events), history.events));
      const form = { ...emptyForm(), ...parts };
      const undated = buildCandidateEvent(ctxCivil, type, form, RECORDED);
      const dated = buildCandidateEvent(ctxCivil, type, { ...form, occurredAt: date(WEEKS_AGO) }, RECORDED);
      expect(dated.occurredAt).toBe(WEEKS_AGO);
      const without = everyDate([...history.events, undated]);
      expect(without.timeline.length).toBeGreaterThan(0);
      expect(everyDate([...history.events, dated])).toEqual(without);
    });
  });

  test('an order given on 17.9 and recorded on 25.9 stands before the response to it, filed on 20.9', () => {
    const history = new History();
    history.filed();
    const recordedOrder = { id: 'ev_order', recordedAt: '2026-09-25T07:00:00.000Z' };
    const order = buildCandidateEvent(
      contextOf([...history.events]),
      'RESPONSE_ORDERED',
      { ...emptyForm(), actorIds: ['r1'], occurredAt: date('2026-09-17') },
      recordedOrder,
    );
    const response = buildCandidateEvent(
      contextOf([...history.events, order]),
      'STATEMENT_OF_RESPONSE_FILED',
      { ...emptyForm(), actorIds: ['r1'], relatedDirectiveIds: ['ev_order_directive'], occurredAt: date('2026-09-20') },
      { id: 'ev_response', recordedAt: '2026-09-25T07:05:00.000Z' },
    );
    const events = [...history.events, order, response];
    // The replay keeps the order in which they were recorded: the response answers the order.
    expect(deriveCaseState(CASE, events).directives[0]).toMatchObject({ id: 'ev_order_directive', status: 'fulfilled' });
    // The lists date each by the day it happened, newest first.
    const ids = (events: readonly CaseEvent[]) => events.map((event) => event.id);
    expect(ids(historyEvents(events, 'all'))).toEqual(['ev_response', 'ev_order', 'ev_filed']);
    expect(ids(recentActiveEvents(events))).toEqual(['ev_response', 'ev_order', 'ev_filed']);
    expect(groupByDay(historyEvents(events, 'all')).map((day) => [day.day, ids(day.events)])).toEqual([
      ['2026-09-20', ['ev_response']],
      ['2026-09-17', ['ev_order']],
      ['2026-05-01', ['ev_filed']],
    ]);
  });

  test('requests entered weeks later stand before the decisions that answered them', () => {
    // Entered on 25.9: an interim request filed on 10.9 and the decision on it given on 17.9; then the
    // extension given on 15.9, and only after it the request for it, filed on 12.9.
    const history = new History();
    history.filed();
    const order = history.responseOrdered('ev_order', ['r1'], { newDueDate: '2026-10-01' });
    const events = [...history.events];
    const add = (type: EventType, id: string, minute: number, form: Partial<EventForm>) => {
      const at = `2026-09-25T07:${String(minute).padStart(2, '0')}:00.000Z`;
      const event = buildCandidateEvent(contextOf([...events]), type, { ...emptyForm(), ...form }, { id, recordedAt: at });
      events.push(event);
    };
    add('INTERIM_RELIEF_REQUESTED', 'ev_request', 0, { actorIds: ['r1'], relatedReliefIds: ['rel1'], occurredAt: date('2026-09-10') });
    add('INTERIM_RELIEF_REQUEST_DECIDED', 'ev_decided', 5, {
      pendingRequestEventId: 'ev_request',
      requestDecision: 'denied',
      occurredAt: date('2026-09-17'),
    });
    add('EXTENSION_GRANTED', 'ev_granted', 10, { actorIds: ['r1'], relatedDirectiveIds: [order], newDueDate: date('2026-10-20'), occurredAt: date('2026-09-15') });
    add('EXTENSION_REQUESTED', 'ev_asked', 15, { actorIds: ['r1'], relatedDirectiveIds: [order], occurredAt: date('2026-09-12') });

    const ids = (list: readonly CaseEvent[]) => list.map((event) => event.id);
    expect(ids(historyEvents(events, 'all'))).toEqual(['ev_decided', 'ev_granted', 'ev_asked', 'ev_request', 'ev_order', 'ev_filed']);
    expect(ids(historyEvents(events, 'party_filing'))).toEqual(['ev_asked', 'ev_request']);
    expect(ids(recentActiveEvents(events))).toEqual(['ev_decided', 'ev_granted', 'ev_asked']);
    expect(groupByDay(historyEvents(events, 'all')).map((day) => day.day)).toEqual([
      '2026-09-17',
      '2026-09-15',
      '2026-09-12',
      '2026-09-10',
      '2026-05-01',
    ]);
    // Nothing waits for the court: the request was decided, and the extension answered its request.
    const state = deriveCaseState(CASE, events);
    expect(listAwaitingCourt(state, events).filter((item) => item.kind !== 'relief_on_merits')).toEqual([]);
  });

  test('a correction starts from the day the lists show the event on, and can move it', () => {
    const history = new History();
    history.filed();
    // Recorded at 01:30 in Israel on 2 June (22:30 UTC the day before), with no date given.
    const order = history.add('RESPONSE_ORDERED', { id: 'ev_order', actorIds: ['r1'], recordedAt: '2026-06-01T22:30:00.000Z' });
    // Corrected on 5 June by an earlier version, which wrote no date: it still stands on 2 June.
    history.events[history.events.length - 1] = { ...order, status: 'corrected' };
    const fix = history.add('RESPONSE_ORDERED', {
      id: 'ev_fix',
      actorIds: ['r1', 'r2'],
      supersedesEventIds: ['ev_order'],
      recordedAt: '2026-06-05T08:00:00.000Z',
    });
    const held = history.add('HEARING_HELD', { id: 'ev_held', occurredAt: '2026-05-28' });
    const formOf = (event: CaseEvent) => {
      const ctx = contextOf(history.events, event);
      return correctionForm(ctx.editingEvent!, ctx.baseState, history.events);
    };
    expect(formOf(fix).occurredAt).toEqual(date('2026-06-02'));
    expect(formOf(held).occurredAt).toEqual(date('2026-05-28'));

    const ctx = contextOf(history.events, fix);
    const moved = buildCandidateEvent(ctx, 'RESPONSE_ORDERED', { ...formOf(fix), occurredAt: date('2026-05-25') }, RECORDED);
    expect(moved).toMatchObject({ occurredAt: '2026-05-25', supersedesEventIds: ['ev_fix'] });
  });
});

describe('the directives an extension is offered and chosen by itself', () => {
  // d1: a response ordered from r1 and r2; a decision then asks the petitioner p1 for an update notice
  // (no kind required) and r2 alone for a supplement.
  function decided() {
    const { history, d1 } = orderedCase();
    history.add('HEARING_DIRECTIVE_ISSUED', {
      id: 'ev_dec',
      payload: {
        newDirectives: [
          { label: 'הודעת עדכון', requiredProductType: 'הודעה', responsibleActorIds: ['p1'] },
          { label: 'השלמה', requiredProductType: 'השלמה', responsibleActorIds: ['r2'], requiredSubmissionType: 'supplement' },
        ],
      },
    });
    return { history, d1, notice: 'ev_dec_directive_0', supplement: 'ev_dec_directive_1' };
  }
  const ids = (list: { id: string }[]) => list.map((d) => d.id);

  test.each<[string, EventType, string[], (c: ReturnType<typeof decided>) => [string[], string[], string[]]]>([
    // name, type, parties chosen → [offered first, offered apart, chosen by itself]
    ['no party yet: every directive, none chosen', 'EXTENSION_GRANTED', [], (c) => [[c.d1, c.notice, c.supplement], [], []]],
    ['respondent 1: the response only, chosen', 'EXTENSION_GRANTED', ['r1'], (c) => [[c.d1], [c.notice, c.supplement], [c.d1]]],
    ['respondent 2 owes two: neither chosen', 'EXTENSION_GRANTED', ['r2'], (c) => [[c.d1, c.supplement], [c.notice], []]],
    ['the petitioner: its update notice, chosen', 'EXTENSION_GRANTED', ['p1'], (c) => [[c.notice], [c.d1, c.supplement], [c.notice]]],
    ['respondent 1 and the petitioner: two fit, none chosen', 'EXTENSION_GRANTED', ['r1', 'p1'], (c) => [[c.d1, c.notice], [c.supplement], []]],
    ['a request by respondent 1', 'EXTENSION_REQUESTED', ['r1'], (c) => [[c.d1], [c.notice, c.supplement], [c.d1]]],
  ])('%s', (_name, type, parties, expected) => {
    const c = decided();
    const ctx = contextOf(c.history.events);
    const [first, apart, chosen] = expected(c);
    const candidates = directiveCandidates(ctx.baseState, type, undefined, parties);
    expect(ids(candidates.matching)).toEqual(first);
    expect(ids(candidates.others)).toEqual(apart);
    // Chosen when the parties are chosen, whatever was chosen for them before.
    const form = withParties(ctx.baseState, type, { ...emptyForm(), relatedDirectiveIds: [c.notice] }, parties);
    expect(form.relatedDirectiveIds).toEqual(chosen);
  });

  test('a party that already filed owes the directive no more: nothing is chosen for it', () => {
    const c = decided();
    c.history.statement(c.d1, ['r1']);
    const ctx = contextOf(c.history.events);
    expect(ids(directiveCandidates(ctx.baseState, 'EXTENSION_GRANTED', undefined, ['r1']).matching)).toEqual([]);
    expect(withParties(ctx.baseState, 'EXTENSION_GRANTED', emptyForm(), ['r1']).relatedDirectiveIds).toEqual([]);
    // Respondent 2 still owes the response and the supplement.
    expect(ids(directiveCandidates(ctx.baseState, 'EXTENSION_GRANTED', undefined, ['r2']).matching)).toEqual([c.d1, c.supplement]);
  });

  test('the road of the user: a type, a party, another, a directive chosen by hand that then stays', () => {
    // Only the response (r1, r2) and the petitioner's update notice are open.
    const { history, d1 } = orderedCase();
    history.add('HEARING_DIRECTIVE_ISSUED', {
      id: 'ev_dec',
      payload: { newDirective: { label: 'הודעת עדכון', requiredProductType: 'הודעה', responsibleActorIds: ['p1'] } },
    });
    const ctx = contextOf(history.events);
    const base = ctx.baseState;
    let form = emptyForm();
    form = { ...form, relatedDirectiveIds: autoChosenDirectives(base, 'EXTENSION_GRANTED', form) };
    // The update notice is the only directive that requires no kind of filing: it is not chosen for nobody.
    expect(form.relatedDirectiveIds).toEqual([]);
    form = withParties(base, 'EXTENSION_GRANTED', form, ['r2']);
    expect(form.relatedDirectiveIds).toEqual([d1]);
    form = withParties(base, 'EXTENSION_GRANTED', form, ['r2', 'p1']);
    expect(form.relatedDirectiveIds).toEqual([]);
    form = withParties(base, 'EXTENSION_GRANTED', form, ['p1']);
    expect(form.relatedDirectiveIds).toEqual(['ev_dec_directive']);
    form = withDirectives(form, [d1]);
    form = withParties(base, 'EXTENSION_GRANTED', form, ['r1']);
    expect(form.relatedDirectiveIds).toEqual([d1]);
    // A filing keeps its own rule: parties chosen never change the directive the user left.
    const filing = withParties(base, 'SUPPLEMENT_FILED', { ...emptyForm(), relatedDirectiveIds: [] }, ['r1']);
    expect(filing.relatedDirectiveIds).toEqual([]);
  });

  test('the preview names the party and its new date; an extension for no directive says it changes nothing', () => {
    const { history, d1 } = orderedCase();
    const ctx = contextOf(history.events);
    let form = withParties(ctx.baseState, 'EXTENSION_GRANTED', emptyForm(), ['r2']);
    form = { ...form, newDueDate: date('2026-12-31') };
    const extension = buildCandidateEvent(ctx, 'EXTENSION_GRANTED', form, ID);
    expect(extension.relatedDirectiveIds).toEqual([d1]);
    expect(isUnlinkedExtension(extension)).toBe(false);
    expect(previewLines(ctx, history.events, extension)).toEqual([`המועד של ${iso('עיריית חיפה')} עבור "${iso('כתב תשובה')}" יידחה מ-1.7.2026 ל-31.12.2026`]);
    const after = deriveCaseState(CASE, [...history.events, extension]);
    expect(after.directives.find((d) => d.id === d1)?.dueDate).toBe('2026-07-01');

    const unlinked = buildCandidateEvent(ctx, 'EXTENSION_GRANTED', withDirectives(form, []), ID);
    expect(isUnlinkedExtension(unlinked)).toBe(true);
    expect(previewLines(ctx, history.events, unlinked)).toEqual([]);
    expect(isFormValid(ctx, 'EXTENSION_GRANTED', withDirectives(form, []))).toBe(true);
    // A request for an extension moves no date whether or not it names a directive.
    expect(isUnlinkedExtension(buildCandidateEvent(ctx, 'EXTENSION_REQUESTED', { ...emptyForm(), actorIds: ['r2'] }, ID))).toBe(false);
  });

  test('a correction keeps the directives of the extension it corrects', () => {
    const { history, d1 } = orderedCase();
    const extension = history.extension(d1, ['r2'], { newDueDate: '2026-12-31' });
    const ctx = contextOf(history.events, extension);
    const form = correctionForm(extension, ctx.baseState);
    expect(form.directiveChoice).toBe('user');
    expect(withParties(ctx.baseState, 'EXTENSION_GRANTED', form, ['r2', 'p1']).relatedDirectiveIds).toEqual([d1]);
  });
});

describe('an extension moves no date without its new date, and never brings one forward', () => {
  /** An order due 10.1.2027 to both respondents; עיריית חיפה (r2) holds an extension of its own to 31.1.2027, given 1.12.2026. */
  function holderCase() {
    const history = new History();
    history.filed();
    const d1 = history.responseOrdered('ev_order', ['r1', 'r2'], { newDueDate: '2027-01-10', newDueDateSource: 'explicit' });
    history.add('EXTENSION_GRANTED', {
      id: 'ev_own',
      occurredAt: '2026-12-01',
      actorIds: ['r2'],
      relatedDirectiveIds: [d1],
      payload: { newDueDate: '2027-01-31', newDueDateSource: 'explicit' },
    });
    return { history, d1 };
  }
  const NOW = { id: 'ev_new', recordedAt: '2026-12-20T09:00:00.000Z' };
  const R1 = iso('משרד הפנים');
  const R2 = iso('עיריית חיפה');
  const ANSWER = iso('כתב תשובה');
  const REFUSED = (date: string, whose: string) =>
    `ארכה אינה מקדימה מועד: המועד שהוזן, ${date}, מוקדם מהמועד של ${whose}. אם בית המשפט הקדים את המועד, יש לעדכן אותו ב"ערוך מועד" שבהוראה.`;

  const rows: {
    name: string;
    parties: string[];
    newDueDate?: string;
    occurredAt?: string;
    preview: string[];
    problem?: string;
    after: [string, string, string | undefined][];
  }[] = [
    {
      name: 'the issue: no date, over a party holding its own extension',
      parties: ['r2'],
      preview: [`המועד של ${R2} עבור "${ANSWER}" יישאר 31.1.2027 עד שיוזן המועד החדש שניתן`],
      after: [
        ['r1', 'not_yet_acted', '2027-01-10'],
        ['r2', 'extension_undated', '2027-01-31'],
      ],
    },
    {
      name: 'no date, for both: each keeps its own date',
      parties: ['r1', 'r2'],
      preview: [
        `המועד של ${R1} עבור "${ANSWER}" יישאר 10.1.2027 עד שיוזן המועד החדש שניתן`,
        `המועד של ${R2} עבור "${ANSWER}" יישאר 31.1.2027 עד שיוזן המועד החדש שניתן`,
      ],
      after: [
        ['r1', 'extension_undated', '2027-01-10'],
        ['r2', 'extension_undated', '2027-01-31'],
      ],
    },
    {
      name: 'a date before the holder\'s own is refused',
      parties: ['r2'],
      newDueDate: '2027-01-20',
      preview: [`המועד של ${R2} עבור "${ANSWER}" יוקדם מ-31.1.2027 ל-20.1.2027`],
      problem: REFUSED('20.1.2027', iso(`${R2} (31.1.2027)`)),
      after: [
        ['r1', 'not_yet_acted', '2027-01-10'],
        ['r2', 'extension_granted', '2027-01-20'],
      ],
    },
    {
      name: 'a date before the order\'s, for both, names each party it would shorten',
      parties: ['r1', 'r2'],
      newDueDate: '2027-01-05',
      preview: [
        `המועד של ${R1} עבור "${ANSWER}" יוקדם מ-10.1.2027 ל-5.1.2027`,
        `המועד של ${R2} עבור "${ANSWER}" יוקדם מ-31.1.2027 ל-5.1.2027`,
      ],
      problem: REFUSED('5.1.2027', `${iso(`${R1} (10.1.2027)`)} ו${iso(`${R2} (31.1.2027)`)}`),
      after: [
        ['r1', 'extension_granted', '2027-01-05'],
        ['r2', 'extension_granted', '2027-01-05'],
      ],
    },
    {
      name: 'a later date is an extension',
      parties: ['r2'],
      newDueDate: '2027-02-15',
      preview: [`המועד של ${R2} עבור "${ANSWER}" יידחה מ-31.1.2027 ל-15.2.2027`],
      after: [
        ['r1', 'not_yet_acted', '2027-01-10'],
        ['r2', 'extension_granted', '2027-02-15'],
      ],
    },
    {
      name: 'one the court gave before the extension in force is measured against the date it extended, and changes nothing now',
      parties: ['r2'],
      newDueDate: '2027-01-20',
      occurredAt: '2026-11-20',
      preview: [`המועד של ${R2} עבור "${ANSWER}" יישאר 31.1.2027, שנקבע אחרי מתן ארכה זו`],
      after: [
        ['r1', 'not_yet_acted', '2027-01-10'],
        ['r2', 'extension_granted', '2027-01-31'],
      ],
    },
  ];

  test.each(rows)('$name', (row) => {
    const { history, d1 } = holderCase();
    const ctx = contextOf(history.events);
    let form = withParties(ctx.baseState, 'EXTENSION_GRANTED', emptyForm(), row.parties);
    form = withDirectives(form, [d1]);
    if (row.newDueDate) form = { ...form, newDueDate: date(row.newDueDate) };
    if (row.occurredAt) form = { ...form, occurredAt: date(row.occurredAt) };
    expect(isFormValid(ctx, 'EXTENSION_GRANTED', form, '2026-12-20')).toBe(true);
    const candidate = buildCandidateEvent(ctx, 'EXTENSION_GRANTED', form, NOW);
    expect(previewLines(ctx, history.events, candidate)).toEqual(row.preview);
    expect(extensionShortensProblem(ctx, history.events, candidate)).toBe(row.problem);
    const events = [...history.events, candidate];
    const state = deriveCaseState(CASE, events);
    const directive = state.directives.find((d) => d.id === d1)!;
    expect(partyDirectiveStates(state, directive, events).map((p) => [p.actorId, p.state, p.personalDueDate])).toEqual(row.after);
  });

  test('a change of "ערוך מועד" that brought a date forward is not refused when corrected', () => {
    const { history, d1 } = holderCase();
    const edit = history.add('EXTENSION_GRANTED', {
      actorIds: ['r2'],
      relatedDirectiveIds: [d1],
      occurredAt: '2026-12-10',
      payload: { newDueDate: '2027-01-15', newDueDateSource: 'explicit', changeReason: 'court_decision', decisionDate: '2026-12-10' },
    });
    const ctx = contextOf(history.events, edit);
    const form = { ...correctionForm(edit, ctx.baseState, history.events), newDueDate: date('2027-01-12') };
    const candidate = buildCandidateEvent(ctx, 'EXTENSION_GRANTED', form, NOW);
    expect(candidate.payload?.changeReason).toBe('court_decision');
    expect(extensionShortensProblem(ctx, baseEventsFor(history.events, edit), candidate)).toBeUndefined();
  });
});
