import { describe, expect, it } from 'vitest';
import { caseEventIndex, caseEventsAsOf, eventsRelatedToDirective } from '../../src/domain/caseEventIndex';
import { buildAttentionItems, diffSinceLastVisit, listAwaitingCourt } from '../../src/domain/caseChangeAnalyses';
import { buildCivilTimeline, civilTimelineAnchors } from '../../src/domain/civilTimeline';
import { recessInfoForDate } from '../../src/domain/courtCalendar';
import { deriveCaseState } from '../../src/domain/deriveCaseState';
import { effectiveDirectiveDueDate, resolveDirectiveDueDate } from '../../src/domain/directiveDueDates';
import { openDirectiveRows, partyDirectiveStates } from '../../src/domain/directivePartyMatrix';
import type { CaseEvent, CaseRecord, CaseState, DirectiveSpec, EventType } from '../../src/domain/types';
import { buildAllDeadlinesItems } from '../../src/export/calendarExport';
import { CASE_ID, deepFreeze, directiveOf, History, makeCase, type EventFields } from './fixtures/directiveCase';
import { isolated as iso } from '../../src/domain/hebrewText';

describe('caseEventIndex', () => {
  it('keeps the active events of the case in replay order and by directive in the given order', () => {
    const h = new History();
    h.add('HEARING_HELD', { id: 'late', recordedAt: '2026-05-03T08:00:00.000Z', relatedDirectiveIds: ['d1'] });
    h.add('HEARING_HELD', { id: 'early', recordedAt: '2026-05-02T08:00:00.000Z', relatedDirectiveIds: ['d1', 'd1'] });
    h.add('HEARING_HELD', { id: 'voided', status: 'voided', relatedDirectiveIds: ['d1'] });
    h.events.push({ ...h.events[0]!, id: 'other_case', caseId: 'case2' });
    const index = caseEventIndex('case1', h.events);
    expect(index.replay.map((e) => e.id)).toEqual(['early', 'late']);
    expect(index.active.map((e) => e.id)).toEqual(['late', 'early']);
    expect(eventsRelatedToDirective(index, 'd1').map((e) => e.id)).toEqual(['late', 'early']);
    expect(eventsRelatedToDirective(index, 'nothing')).toEqual([]);
    expect(caseEventIndex('case2', h.events).active.map((e) => e.id)).toEqual(['other_case']);
  });

  it('indexes a list again once it has changed', () => {
    const h = new History();
    h.add('HEARING_HELD', { id: 'a' });
    expect(caseEventIndex('case1', h.events).active).toHaveLength(1);
    h.add('HEARING_HELD', { id: 'b' });
    expect(caseEventIndex('case1', h.events).active.map((e) => e.id)).toEqual(['a', 'b']);
    h.events[1] = { ...h.events[1]!, id: 'c' };
    expect(caseEventIndex('case1', h.events).active.map((e) => e.id)).toEqual(['a', 'c']);
  });
});

// ---------------------------------------------------------------------------------------------
// Corrections in the replay

/**
 * What the add-event dialog stores for a correction: the corrected event marked `corrected` where it
 * stands, and the correction recorded now, naming the corrected event last among those it replaces.
 */
function correct(h: History, correctedId: string, changes: EventFields & { type?: EventType } = {}): CaseEvent {
  const at = h.events.findIndex((e) => e.id === correctedId);
  const original = h.events[at]!;
  h.events[at] = { ...original, status: 'corrected' };
  const { type = original.type, ...fields } = changes;
  const kept = (fields.supersedesEventIds ?? original.supersedesEventIds).filter((id) => id !== original.id);
  return h.add(type, {
    actorIds: original.actorIds,
    targetIds: original.targetIds,
    relatedReliefIds: original.relatedReliefIds,
    relatedDirectiveIds: original.relatedDirectiveIds,
    dependsOnEventIds: original.dependsOnEventIds,
    ...(original.occurredAt ? { occurredAt: original.occurredAt } : {}),
    ...(original.payload ? { payload: original.payload } : {}),
    ...fields,
    supersedesEventIds: [...kept, original.id],
  });
}

function voidEvent(h: History, id: string): void {
  const at = h.events.findIndex((e) => e.id === id);
  h.events[at] = { ...h.events[at]!, status: 'voided' };
}

const ADMIN = makeCase('administrative_petition');
const CIVIL = makeCase('civil_claim', { filingDate: '2026-04-01' });
/** Today, for the attention items: after every date the histories below set. */
const TODAY = new Date('2026-05-20T09:00:00.000Z');

function partyStates(state: CaseState, events: readonly CaseEvent[], directiveId: string) {
  return partyDirectiveStates(state, directiveOf(state, directiveId), events).map((p) => ({
    party: p.actorId,
    state: p.state,
    date: p.personalDueDate,
  }));
}

function checks(h: History, record: CaseRecord = ADMIN) {
  const events = deepFreeze([...h.events]);
  const state = deriveCaseState(record, events);
  return { events, state, warnings: state.warnings.map((w) => w.message) };
}

/**
 * An order to respond to r1 and r2 due 1.6; r1 files its response; r2 is given until 15.7. The
 * order's date is then corrected (or its respondents, below), after all of these were recorded.
 */
function mainRoad(h: History) {
  h.filed();
  h.responseOrdered('ev_order', ['r1', 'r2'], { newDueDate: '2026-06-01', newDueDateSource: 'explicit' });
  h.statement('ev_order_directive', ['r1'], { id: 'ev_r1_filed' });
  h.extension('ev_order_directive', ['r2'], { newDueDate: '2026-07-15', changeReason: 'extension_decision' });
}

const R1_FILED_R2_EXTENDED = [
  { party: 'r1', state: 'fulfilled', date: expect.any(String) },
  { party: 'r2', state: 'extension_granted', date: '2026-07-15' },
];

describe('a correction replays in the place of the event it corrects', () => {
  it.each([
    ['the date', (h: History) => correct(h, 'ev_order', { payload: { newDueDate: '2026-06-08', newDueDateSource: 'explicit' } })],
    [
      'the date twice (a correction of a correction)',
      (h: History) => {
        const first = correct(h, 'ev_order', { payload: { newDueDate: '2026-06-04', newDueDateSource: 'explicit' } });
        correct(h, first.id, { payload: { newDueDate: '2026-06-08', newDueDateSource: 'explicit' } });
      },
    ],
  ])('an order whose %s is corrected after a filing and an extension keeps both', (_name, correction) => {
    const h = new History();
    mainRoad(h);
    const uids = (c: ReturnType<typeof checks>) => buildAllDeadlinesItems(c.state, c.events).map((item) => [item.uid, item.dateIso]);
    const calendarBefore = uids(checks(h));
    correction(h);
    const { events, state, warnings } = checks(h);
    expect(state.directives.map((d) => [d.id, d.status, d.fulfilledByActorIds, d.dueDate, d.closedByEventId])).toEqual([
      ['ev_order_directive', 'partially_fulfilled', ['r1'], '2026-06-08', undefined],
    ]);
    expect(partyStates(state, events, 'ev_order_directive')).toEqual(R1_FILED_R2_EXTENDED);
    expect(warnings).toEqual([]);
    expect(state.respondents.map((r) => r.status)).toEqual(['statement_of_response_filed', 'required_to_respond']);
    // r1 is not late, and r2 owes it on 15.7: nothing is due within the week of 20.5.
    expect(buildAttentionItems(state, events, TODAY)).toEqual([]);
    expect(effectiveDirectiveDueDate(state, directiveOf(state, 'ev_order_directive'), events)).toBe('2026-07-15');
    // The calendar entry of r2's date keeps its UID, so a calendar updates it instead of adding another.
    expect(uids({ events, state, warnings })).toEqual(calendarBefore);
    expect(calendarBefore).toEqual([[expect.stringMatching(/^directive-ev_order_directive\b/), '2026-07-15']]);
  });

  it('a date corrected into a recess is kept as the court set it, beside the extension', () => {
    const h = new History();
    mainRoad(h);
    correct(h, 'ev_order', { payload: { newDueDate: '2026-10-01', newDueDateSource: 'explicit' } });
    const { events, state } = checks(h);
    expect(recessInfoForDate('2026-10-01').inRecess).toBe(true);
    expect(directiveOf(state, 'ev_order_directive').dueDate).toBe('2026-10-01');
    // r2 keeps the date it was given, which now lies before the order's corrected date: its row says
    // that its date was brought forward rather than that it was extended.
    expect(partyStates(state, events, 'ev_order_directive')).toEqual([
      R1_FILED_R2_EXTENDED[0],
      { party: 'r2', state: 'date_brought_forward', date: '2026-07-15' },
    ]);
  });

  it('adding a respondent by correction keeps the first one fulfilled and requires the new one', () => {
    const h = new History();
    h.filed();
    h.responseOrdered('ev_order', ['r1'], { newDueDate: '2026-06-01' });
    h.statement('ev_order_directive', ['r1']);
    correct(h, 'ev_order', { actorIds: ['r1', 'r2'], targetIds: ['r1', 'r2'] });
    const { events, state, warnings } = checks(h);
    expect(directiveOf(state, 'ev_order_directive')).toMatchObject({
      status: 'partially_fulfilled',
      responsibleActorIds: ['r1', 'r2'],
      fulfilledByActorIds: ['r1'],
    });
    expect(partyStates(state, events, 'ev_order_directive').map((p) => p.state)).toEqual(['fulfilled', 'not_yet_acted']);
    expect(state.respondents.map((r) => r.status)).toEqual(['statement_of_response_filed', 'required_to_respond']);
    expect(warnings).toEqual([]);
  });

  it('removing a respondent by correction closes the order with the filing of the one who remains', () => {
    const h = new History();
    mainRoad(h);
    correct(h, 'ev_order', { actorIds: ['r1'], targetIds: ['r1'] });
    const { state, warnings } = checks(h);
    expect(directiveOf(state, 'ev_order_directive')).toMatchObject({
      status: 'fulfilled',
      responsibleActorIds: ['r1'],
      closedByEventId: 'ev_r1_filed',
    });
    expect(state.respondents.map((r) => r.status)).toEqual(['statement_of_response_filed', 'not_yet_required']);
    expect(warnings).toEqual([]);
  });

  it('links stored under the ids a correction used to give reach the same directive', () => {
    // Written by an earlier version: the order corrected, then r2 filed against the correction's own
    // directive id, and a later correction of the correction.
    const h = new History();
    mainRoad(h);
    const first = correct(h, 'ev_order', { payload: { newDueDate: '2026-06-04' } });
    h.statement(`${first.id}_directive`, ['r2'], { id: 'ev_r2_filed' });
    const second = correct(h, first.id, { payload: { newDueDate: '2026-06-08' } });
    const { events, state, warnings } = checks(h);
    expect(directiveOf(state, 'ev_order_directive')).toMatchObject({
      status: 'fulfilled',
      fulfilledByActorIds: ['r1', 'r2'],
      closedByEventId: 'ev_r2_filed',
      dueDate: '2026-06-08',
      createdByEventId: 'ev_order',
    });
    expect(state.directives).toHaveLength(1);
    expect(warnings).toEqual([]);
    const index = caseEventIndex(CASE_ID, events);
    expect(index.entityIdOf(`${first.id}_directive`)).toBe('ev_order_directive');
    expect(index.entityIdOf(`${second.id}_directive`)).toBe('ev_order_directive');
    expect(index.eventById(first.id)?.payload?.newDueDate).toBe('2026-06-08');
    expect(index.storedIdOf('ev_order')).toBe(second.id);
    expect(index.replayIdOf(second.id)).toBe('ev_order');
    expect(index.chainStatus(first.id)).toBe('active');
  });

  it('a response directive of a decision keeps its filing and extension when the decision is corrected', () => {
    const h = new History();
    h.filed();
    const spec = {
      label: 'תגובה',
      requiredProductType: 'תגובה',
      responsibleActorIds: ['r1', 'r2'],
      useProcedureResponseKind: true,
      dueDate: '2026-06-01',
      dueDateSource: 'explicit' as const,
    };
    h.add('HEARING_DIRECTIVE_ISSUED', { id: 'ev_dec', payload: { newDirectives: [spec] } });
    h.statement('ev_dec_directive_0', ['r1']);
    h.extension('ev_dec_directive_0', ['r2'], { newDueDate: '2026-07-15' });
    const before = checks(h).warnings;
    correct(h, 'ev_dec', { payload: { newDirectives: [{ ...spec, dueDate: '2026-06-08' }] } });
    const { events, state, warnings } = checks(h);
    expect(state.directives.map((d) => [d.id, d.status, d.dueDate])).toEqual([['ev_dec_directive_0', 'partially_fulfilled', '2026-06-08']]);
    expect(partyStates(state, events, 'ev_dec_directive_0')).toEqual(R1_FILED_R2_EXTENDED);
    // A decision's directive is no order to respond for the "filed before ordered" check: the same as before.
    expect(warnings).toEqual(before);
  });
});

describe('extensions keep their place', () => {
  it('a corrected extension does not outlast a later decision on the same directive', () => {
    const h = new History();
    h.filed();
    h.responseOrdered('ev_order', ['r1', 'r2'], { newDueDate: '2026-06-01' });
    const extension = h.extension('ev_order_directive', ['r1', 'r2'], { newDueDate: '2026-07-01' });
    h.extension('ev_order_directive', ['r1', 'r2'], { newDueDate: '2026-06-20', changeReason: 'court_decision', decisionDate: '2026-05-10' });
    correct(h, extension.id, { payload: { newDueDate: '2026-07-10' } });
    const { events, state } = checks(h);
    const directive = directiveOf(state, 'ev_order_directive');
    expect(directive.dueDate).toBe('2026-06-20');
    expect(resolveDirectiveDueDate(state, directive, events)).toMatchObject({ date: '2026-06-20', changeReason: 'court_decision' });
  });

  it('a corrected personal extension does not outlast a later one of the same party', () => {
    const h = new History();
    h.filed();
    h.responseOrdered('ev_order', ['r1', 'r2'], { newDueDate: '2026-06-01' });
    const first = h.extension('ev_order_directive', ['r2'], { newDueDate: '2026-07-01' });
    h.extension('ev_order_directive', ['r2'], { newDueDate: '2026-07-20' });
    correct(h, first.id, { payload: { newDueDate: '2026-07-10' } });
    const { events, state } = checks(h);
    expect(partyStates(state, events, 'ev_order_directive')).toEqual([
      { party: 'r1', state: 'not_yet_acted', date: '2026-06-01' },
      { party: 'r2', state: 'extension_granted', date: '2026-07-20' },
    ]);
  });

  it('a corrected extension request is still answered by the grant recorded after it', () => {
    const h = new History();
    h.filed();
    h.responseOrdered('ev_order', ['r1'], { newDueDate: '2026-06-01' });
    const request = h.add('EXTENSION_REQUESTED', { actorIds: ['r1'], relatedDirectiveIds: ['ev_order_directive'] });
    h.extension('ev_order_directive', ['r1'], { newDueDate: '2026-07-01' });
    correct(h, request.id, { payload: { fileReferenceNote: 'בקשה 4' } });
    const { events, state } = checks(h);
    expect(listAwaitingCourt(state, events).filter((item) => item.kind === 'extension_request')).toEqual([]);
  });
});

describe('decisions keep what was answered and what depends on them', () => {
  const spec = (label: string, responsible: string[], extra: Partial<DirectiveSpec> = {}): DirectiveSpec => ({
    label,
    requiredProductType: label,
    responsibleActorIds: responsible,
    ...extra,
  });

  it('a decision whose first directive was answered keeps it fulfilled, and the second unblocked', () => {
    const h = new History();
    h.filed();
    const directives = [spec('הודעה', ['r1']), spec('תגובת העותרת', ['p1'], { dependsOnDirectiveIds: ['ev_dec_directive_0'] })];
    h.add('HEARING_DIRECTIVE_ISSUED', { id: 'ev_dec', payload: { newDirectives: directives } });
    h.add('UPDATE_NOTICE_FILED', { actorIds: ['r1'] });
    h.add('SUPPLEMENT_FILED', { actorIds: ['r1'], relatedDirectiveIds: ['ev_dec_directive_0'] });
    const before = checks(h).warnings;
    const fixed = correct(h, 'ev_dec', {
      payload: { newDirectives: [directives[0]!, { ...directives[1]!, dueDate: '2026-06-30', dependsOnDirectiveIds: [] }] },
    });
    // The dialog writes a list item's dependency on an earlier item under the correction's own id.
    fixed.payload!.newDirectives![1]!.dependsOnDirectiveIds = [`${fixed.id}_directive_0`];
    const { events, state, warnings } = checks(h);
    expect(state.directives.map((d) => [d.id, d.status, d.dependsOnDirectiveIds])).toEqual([
      ['ev_dec_directive_0', 'fulfilled', []],
      ['ev_dec_directive_1', 'open', ['ev_dec_directive_0']],
    ]);
    expect(openDirectiveRows(state, false, events).map((row) => [row.directiveId, row.blockedByLabels, row.dueDate])).toEqual([
      ['ev_dec_directive_1', [], '2026-06-30'],
    ]);
    expect(warnings).toEqual(before);
  });

  it('a decision that a later decision depends on keeps blocking it, in the same order', () => {
    const h = new History();
    h.filed();
    h.add('HEARING_DIRECTIVE_ISSUED', { id: 'ev_first', payload: { newDirective: spec('הודעה', ['r1']) } });
    h.add('HEARING_DIRECTIVE_ISSUED', {
      id: 'ev_second',
      payload: { newDirective: spec('תגובה להודעה', ['p1'], { dependsOnDirectiveIds: ['ev_first_directive'] }) },
    });
    correct(h, 'ev_first', { payload: { newDirectives: [spec('הודעה מעודכנת', ['r1'])] } });
    const { events, state } = checks(h);
    expect(openDirectiveRows(state, false, events).map((row) => [row.directiveId, row.label, row.blockedByLabels])).toEqual([
      ['ev_first_directive', 'הודעה מעודכנת', []],
      ['ev_second_directive', 'תגובה להודעה', ['הודעה מעודכנת']],
    ]);
  });

  it('keeps each position under the id its first holder gave it; a dropped one stays, cancelled', () => {
    const h = new History();
    h.filed();
    h.add('HEARING_DIRECTIVE_ISSUED', { id: 'ev_dec', payload: { newDirectives: [spec('א', ['r1']), spec('ב', ['r2'])] } });
    h.add('SUPPLEMENT_FILED', { id: 'ev_b_filed', actorIds: ['r2'], relatedDirectiveIds: ['ev_dec_directive_1'] });
    const three = correct(h, 'ev_dec', {
      payload: { newDirectives: [spec('א', ['r1']), spec('ב2', ['r2'], { dueDate: '2026-06-15' }), spec('ג', ['p1'])] },
    });
    h.add('UPDATE_NOTICE_FILED', { actorIds: ['p1'], relatedDirectiveIds: [`${three.id}_directive_2`] });
    const one = correct(h, three.id, { payload: { newDirectives: [spec('א', ['r1'], { dueDate: '2026-06-10' })] } });
    const { events, state, warnings } = checks(h);
    expect(state.directives.map((d) => [d.id, d.label, d.status, d.fulfilledByActorIds, d.createdByEventId])).toEqual([
      ['ev_dec_directive_0', 'א', 'open', [], 'ev_dec'],
      ['ev_dec_directive_1', 'ב2', 'cancelled', ['r2'], 'ev_dec'],
      [`${three.id}_directive_2`, 'ג', 'cancelled', ['p1'], 'ev_dec'],
    ]);
    // The cancelled ones keep the dates their last holder gave them.
    expect(resolveDirectiveDueDate(state, directiveOf(state, 'ev_dec_directive_1'), events)).toMatchObject({ date: '2026-06-15' });
    expect(resolveDirectiveDueDate(state, directiveOf(state, 'ev_dec_directive_0'), events)).toMatchObject({ date: '2026-06-10' });
    expect(caseEventIndex(CASE_ID, events).entityIdOf(`${one.id}_directive_0`)).toBe('ev_dec_directive_0');
    // What was answered and then dropped is reported, as any cancelled directive that was filed.
    expect(warnings.filter((w) => w.includes('מסומנת כבוטלה'))).toEqual([
      `ההוראה "${iso('ב2')}" מסומנת כבוטלה, אך יש רישום שצדדים כבר מילאו אותה. נדרש בירור.`,
      `ההוראה "${iso('ג')}" מסומנת כבוטלה, אך יש רישום שצדדים כבר מילאו אותה. נדרש בירור.`,
    ]);
  });
});

describe('interim measures and requests keep what was decided', () => {
  it('a lifted interim order stays lifted when it is corrected', () => {
    const h = new History();
    h.filed();
    h.add('INTERIM_ORDER_GRANTED', { id: 'ev_order', targetIds: ['r1'], relatedReliefIds: ['rel1'] });
    h.add('INTERIM_MEASURE_SUPERSEDED', { id: 'ev_lifted', supersedesEventIds: ['ev_order'] });
    correct(h, 'ev_order', { relatedReliefIds: ['rel1', 'rel2'] });
    const { state, warnings } = checks(h);
    expect(state.interimMeasures.map((m) => [m.id, m.status, m.supersededByEventId, m.appliesToReliefIds])).toEqual([
      ['ev_order_measure', 'superseded', 'ev_lifted', ['rel1', 'rel2']],
    ]);
    expect(warnings).toEqual([]);
  });

  it('a replaced urgent order stays replaced; the order that replaced it is never taken for its correction', () => {
    const h = new History();
    h.filed();
    h.add('INTERIM_URGENT_ORDER_GRANTED', { id: 'ev_urgent', targetIds: ['r1'], relatedReliefIds: ['rel1'] });
    h.add('INTERIM_ORDER_GRANTED', { id: 'ev_interim', targetIds: ['r1'], relatedReliefIds: ['rel1'], supersedesEventIds: ['ev_urgent'] });
    const fixed = correct(h, 'ev_urgent', { payload: { requestedAsUrgent: true } });
    let { state, warnings } = checks(h);
    expect(state.interimMeasures.map((m) => [m.id, m.status])).toEqual([
      ['ev_urgent_measure', 'superseded'],
      ['ev_interim_measure', 'active'],
    ]);
    expect(warnings).toEqual([]);
    // Voiding the correction does not bring the urgent order back, nor makes the interim order its correction.
    voidEvent(h, fixed.id);
    ({ state, warnings } = checks(h));
    expect(state.interimMeasures.map((m) => [m.id, m.status])).toEqual([['ev_interim_measure', 'active']]);
    expect(state.reliefs.find((r) => r.id === 'rel1')?.status).toBe('interim_granted');
  });

  it('a decided interim request stays decided when the request is corrected', () => {
    const h = new History();
    h.filed();
    h.add('INTERIM_RELIEF_REQUESTED', { id: 'ev_request', targetIds: ['r1'], relatedReliefIds: ['rel1'] });
    h.add('INTERIM_RELIEF_REQUEST_DECIDED', { id: 'ev_decided', dependsOnEventIds: ['ev_request'], payload: { requestDecision: 'denied' } });
    correct(h, 'ev_request', { payload: { requestedAsUrgent: true } });
    const { events, state } = checks(h);
    expect(state.interimMeasures).toEqual([
      expect.objectContaining({ id: 'ev_request_interim_request', status: 'resolved', requestResolution: 'denied', requestedAsUrgent: true }),
    ]);
    expect(listAwaitingCourt(state, events).filter((item) => item.kind === 'interim_relief_request')).toEqual([]);
  });

  it.each([
    ['recorded now', undefined],
    ['recorded at the filing’s own instant (as stored before)', '2026-05-01T07:01:00.000Z'],
  ])('a correction of the filing of the case, %s, keeps every status that followed it', (_name, recordedAt) => {
    const h = new History();
    h.filed({ interim: true });
    h.responseOrdered('ev_order', ['r1'], { newDueDate: '2026-06-01' });
    h.statement('ev_order_directive', ['r1']);
    h.add('INTERIM_ORDER_GRANTED', { targetIds: ['r1'], relatedReliefIds: ['rel1', 'rel2'], dependsOnEventIds: ['ev_filed'] });
    h.add('RELIEF_WITHDRAWN', { relatedReliefIds: ['rel2'] });
    const before = checks(h).state;
    correct(h, 'ev_filed', recordedAt ? { recordedAt } : {});
    // Only the note changed.
    h.events[h.events.length - 1] = { ...h.events[h.events.length - 1]!, note: 'תיקון: שם העותרת' };
    const { state, warnings } = checks(h);
    expect(state.respondents).toEqual(before.respondents);
    expect(state.reliefs.map((r) => [r.id, r.status])).toEqual([
      ['rel1', 'interim_granted'],
      ['rel2', 'withdrawn'],
    ]);
    expect(state.interimMeasures.map((m) => [m.id, m.status, m.requestResolution])).toEqual(
      before.interimMeasures.map((m) => [m.id, m.status, m.requestResolution]),
    );
    expect(state.interimMeasures[0]).toMatchObject({ id: 'ev_filed_interim_request', status: 'resolved', requestResolution: 'granted' });
    expect(warnings).toEqual([]);
  });
});

describe('the defence keeps the day it was served', () => {
  function civil(correction: EventFields & { type?: EventType }) {
    const h = new History();
    h.filed();
    h.responseOrdered('ev_defence_order', ['r1']);
    // Recorded as a supplement on 10.6 and corrected on 20.6 to the statement of defence it was.
    h.add('SUPPLEMENT_FILED', {
      id: 'ev_defence',
      actorIds: ['r1'],
      relatedDirectiveIds: ['ev_defence_order_directive'],
      recordedAt: '2026-06-10T09:00:00.000Z',
    });
    correct(h, 'ev_defence', { type: 'STATEMENT_OF_RESPONSE_FILED', recordedAt: '2026-06-20T09:00:00.000Z', ...correction });
    const { events, state } = checks(h, CIVIL);
    const anchors = civilTimelineAnchors(state, events);
    const reply = buildCivilTimeline(anchors).find((item) => item.id === 'reply');
    return { served: anchors.defenseServedDate, reply: reply?.projectedDate, state };
  }

  it.each([
    ['without a date of its own, the first filing’s day', {}, '2026-06-10', '2026-06-24'],
    // 19.6 is a Friday: the reply moves to the Sunday.
    ['with the day it gives', { occurredAt: '2026-06-05' }, '2026-06-05', '2026-06-21'],
  ])('a corrected filing counts from %s', (_name, correction, served, reply) => {
    const result = civil(correction);
    expect(directiveOf(result.state, 'ev_defence_order_directive')).toMatchObject({ status: 'fulfilled', closedByEventId: 'ev_defence' });
    expect(result.served).toBe(served);
    expect(result.reply).toBe(reply);
  });

  it('a filing day corrected to just before the summer recess moves the reply past it', () => {
    const { served, reply } = civil({ occurredAt: '2026-07-15' });
    expect(served).toBe('2026-07-15');
    const recess = recessInfoForDate('2026-07-25');
    expect(recess.inRecess).toBe(true);
    // Fourteen days counted without the recess end after it, not on 29.7.
    expect(reply! > '2026-09-05').toBe(true);
  });
});

describe('what the correction names and where it replays', () => {
  it('a filing corrected to answer an order recorded after it replays after that order', () => {
    const h = new History();
    h.filed();
    const filing = h.add('STATEMENT_OF_RESPONSE_FILED', { actorIds: ['r1'] });
    h.responseOrdered('ev_order', ['r1'], { newDueDate: '2026-06-01' });
    correct(h, filing.id, { relatedDirectiveIds: ['ev_order_directive'] });
    const { events, state, warnings } = checks(h);
    expect(directiveOf(state, 'ev_order_directive')).toMatchObject({ status: 'fulfilled', closedByEventId: filing.id });
    expect(caseEventIndex(CASE_ID, events).replay.map((e) => e.id)).toEqual(['ev_filed', 'ev_order', filing.id]);
    expect(warnings).toEqual([]);
  });

  it('a filing recorded before an order that is corrected later raises no "filed before ordered"', () => {
    const h = new History();
    h.filed();
    h.responseOrdered('ev_order', ['r1', 'r2'], { newDueDate: '2026-06-01' });
    h.statement('ev_order_directive', ['r1']);
    h.add('PRELIMINARY_RESPONSE_FILED', { actorIds: ['r2'] });
    const before = checks(h).warnings;
    expect(before.some((w) => w.includes('לפני שנרשם אירוע שדרש'))).toBe(false);
    correct(h, 'ev_order', { payload: { newDueDate: '2026-06-08' } });
    expect(checks(h).warnings).toEqual(before);
  });

  it('a voided correction leaves nothing of the chain, and what rests on it is reported', () => {
    const h = new History();
    h.filed();
    h.add('INTERIM_RELIEF_REQUESTED', { id: 'ev_request', targetIds: ['r1'], relatedReliefIds: ['rel1'] });
    h.responseOrdered('ev_order', ['r1'], { newDueDate: '2026-06-01' }, { dependsOnEventIds: ['ev_request'] });
    h.statement('ev_order_directive', ['r1']);
    const fixed = correct(h, 'ev_request', { payload: { requestedAsUrgent: true } });
    voidEvent(h, fixed.id);
    const { events, state, warnings } = checks(h);
    expect(state.interimMeasures).toEqual([]);
    expect(directiveOf(state, 'ev_order_directive').status).toBe('fulfilled');
    expect(warnings).toEqual([`ההוראה "${iso('כתב תשובה')}" תלויה באירוע שבוטל. נדרש בירור לגבי תוקף התלות.`]);
    expect(caseEventIndex(CASE_ID, events).eventById(fixed.id)).toBeUndefined();
  });

  it('a correction of an order that is itself voided leaves the order out, filings unchanged', () => {
    const h = new History();
    mainRoad(h);
    const fixed = correct(h, 'ev_order', { payload: { newDueDate: '2026-06-08' } });
    voidEvent(h, fixed.id);
    const { state } = checks(h);
    expect(state.directives).toEqual([]);
    expect(state.respondents.map((r) => r.status)).toEqual(['statement_of_response_filed', 'not_yet_required']);
  });

  it('what changed since the last visit names only the corrected date', () => {
    const h = new History();
    mainRoad(h);
    const lastVisit = h.events[h.events.length - 1]!.recordedAt;
    correct(h, 'ev_order', { payload: { newDueDate: '2026-06-08' } });
    expect(diffSinceLastVisit(ADMIN, deepFreeze([...h.events]), lastVisit)).toEqual([`המועד להשלמת "${iso('כתב תשובה')}" הוארך`]);
    expect(caseEventsAsOf(CASE_ID, h.events, lastVisit).map((e) => [e.id, e.status])).toEqual(
      ['ev_filed', 'ev_order', 'ev_r1_filed', 'ev4'].map((id) => [id, 'active']),
    );
  });
});
