// The pure side of the add-event dialog: its form, which fields an event type shows, what each field
// offers, whether the form may be saved, and the event it stands for. The dialog renders from the same
// answers that build the event, so a value can only reach the stored event through a field the user saw.

import { caseEventIndex, type CaseEventIndex } from '../../domain/caseEventIndex';
import { deriveCaseState, submissionKindOf, submissionKindOfType, submissionMatches } from '../../domain/deriveCaseState';
import {
  EVENT_TYPE_CAPABILITIES,
  eventTypeLabel,
  type EventDayKind,
  type EventTypeCapabilities,
} from '../../domain/eventCatalog';
import { dayProblem, EVENT_DAY_TEXTS } from '../../domain/eventDayField';
import { defaultDirectiveLabel } from '../../domain/factories';
import { todayLocal } from '../../domain/localDate';
import { eventAsDated, eventDay } from '../../domain/eventDate';
import { describeEventImpact } from '../../domain/caseChangeAnalyses';
import { partyDirectiveStates, partyStillToAct } from '../../domain/directivePartyMatrix';
import { directiveDueDateLedger, type PartyDateMove } from '../../domain/directiveDueDateLedger';
import { formatDate } from '../../domain/formatDate';
import { isolated, joinHebrewList } from '../../domain/hebrewText';
import { SUBMISSION_TYPE_LABELS } from '../../domain/vocabulary';
import type {
  CaseEvent,
  CaseState,
  Directive,
  DirectiveSpec,
  DueDateSource,
  EventPayload,
  EventType,
  InterimMeasure,
  JudgmentOutcome,
  PartyRole,
  RequestDecision,
} from '../../domain/types';
import type { NewDocumentInput, PickedFile } from '../../data/documentRecords';
import { titleFromFileName } from '../documents/documentQueries';
import {
  DATE_FIELD_MAX,
  DATE_FIELD_MIN,
  dateInput,
  dateOutOfRange,
  dateOutOfRangeMessage,
  EMPTY_DATE_INPUT,
  hasInvalidDate,
  type DateInputValue,
} from '../../components/DateField';

/** A date as its field holds it: a real date or '', and whether the typed text is no whole date. */
export type FormDate = DateInputValue;

const NO_DATE = EMPTY_DATE_INPUT;
const formDate = dateInput;

export const NOTE_MAX = 500;
export const FILE_REFERENCE_MAX = 200;
export const PARTY_LABEL_MAX = 60;
export const DIRECTIVE_TEXT_MAX = 100;

/** How an item of the directive list refers to an earlier item of the same list. */
export const SIBLING_PREFIX = '__sibling_';

export function siblingRef(position: number): string {
  return `${SIBLING_PREFIX}${position}`;
}

function siblingPosition(ref: string): number | undefined {
  if (!ref.startsWith(SIBLING_PREFIX)) return undefined;
  const text = ref.slice(SIBLING_PREFIX.length);
  return /^\d+$/.test(text) ? Number(text) : undefined;
}

/** The key parts of a directive spec that the list has no field for; a correction carries them. */
type HiddenSpecParts = Pick<DirectiveSpec, 'requiredSubmissionType' | 'useProcedureResponseKind'>;

export interface DirectiveItem {
  /** Identifies the item on the screen while items are added and removed. */
  key: string;
  label: string;
  responsibleActorIds: string[];
  dependsOnDirectiveIds: string[];
  dueDate: FormDate;
  dueDateSource: DueDateSource;
  hidden?: HiddenSpecParts;
}

/**
 * Who chose the directives of an extension: the dialog, from the parties chosen (it chooses again
 * whenever they change), or the user (the choice then stays as the user left it).
 */
export type DirectiveChoice = 'auto' | 'user';

export interface EventForm {
  actorIds: string[];
  targetIds: string[];
  relatedReliefIds: string[];
  relatedDirectiveIds: string[];
  directiveChoice: DirectiveChoice;
  supersedesEventIds: string[];
  note: string;
  /** The date of a hearing set, or the day the event happened. */
  occurredAt: FormDate;
  judgmentOutcome: JudgmentOutcome | '';
  newDueDate: FormDate;
  newDueDateSource: DueDateSource;
  requestedAsUrgent: boolean;
  joinedRespondentId: string;
  newDirectivesList: DirectiveItem[];
  newPartyRole: PartyRole;
  newPartyLabel: string;
  fulfillsDirectiveOverride: boolean;
  pendingRequestEventId: string;
  requestDecision: RequestDecision | '';
  fileReferenceNote: string;
}

let itemCounter = 0;

export function emptyDirectiveItem(): DirectiveItem {
  itemCounter += 1;
  return {
    key: `item_${itemCounter}`,
    label: '',
    responsibleActorIds: [],
    dependsOnDirectiveIds: [],
    dueDate: NO_DATE,
    dueDateSource: 'explicit',
  };
}

export function emptyForm(relatedDirectiveIds: readonly string[] = []): EventForm {
  return {
    actorIds: [],
    targetIds: [],
    relatedReliefIds: [],
    relatedDirectiveIds: [...relatedDirectiveIds],
    directiveChoice: relatedDirectiveIds.length > 0 ? 'user' : 'auto',
    supersedesEventIds: [],
    note: '',
    occurredAt: NO_DATE,
    judgmentOutcome: '',
    newDueDate: NO_DATE,
    newDueDateSource: 'explicit',
    requestedAsUrgent: false,
    joinedRespondentId: '',
    newDirectivesList: [emptyDirectiveItem()],
    newPartyRole: 'respondent',
    newPartyLabel: '',
    fulfillsDirectiveOverride: false,
    pendingRequestEventId: '',
    requestDecision: '',
    fileReferenceNote: '',
  };
}

/** Toggles a value in a list, keeping the order of the others. */
export function toggled(list: readonly string[], value: string): string[] {
  return list.includes(value) ? list.filter((v) => v !== value) : [...list, value];
}

// ---------------------------------------------------------------------------------------------
// What the dialog offers

/**
 * The state the new event applies to: the case as it is, or, for a correction, the case without the
 * event being corrected. Every chooser offers from it, so a correction is offered the request, the
 * measures and the directives its event had answered, and never the directives that event created.
 */
export function baseStateFor(state: CaseState, events: readonly CaseEvent[], editingEvent?: CaseEvent): CaseState {
  if (!editingEvent) return state;
  return deriveCaseState(state.case, baseEventsFor(events, editingEvent));
}

/**
 * The events a new event joins: all of them; for a correction, the corrected event marked corrected,
 * as saving will store it (the correction then takes its place in the replay).
 */
export function baseEventsFor(events: readonly CaseEvent[], editingEvent?: CaseEvent): CaseEvent[] {
  if (!editingEvent) return [...events];
  return events.map((e) => (e.id === editingEvent.id ? { ...e, status: 'corrected' } : e));
}

/**
 * What the dialog works from: the case as it is, the state the event applies to, and for a correction
 * the corrected event with its references as the replay reads them (ids a correction of another event
 * once gave stand for that event's).
 */
export function wizardContext(state: CaseState, events: readonly CaseEvent[], editingEvent?: CaseEvent): WizardContext {
  const index = caseEventIndex(state.case.id, events);
  const storedEventId = (eventId: string) => index.storedIdOf(eventId);
  if (!editingEvent) return { state, events, baseState: state, storedEventId, replaceable: replaceableMeasures(state) };
  const baseState = baseStateFor(state, events, editingEvent);
  // A correction replays at its event's place: it can replace only a measure given before that place.
  const place = index.replayPosition.get(index.replayIdOf(editingEvent.id));
  const replaceable = replaceableMeasures(baseState).filter(
    (measure) => place === undefined || (index.replayPosition.get(measure.createdByEventId) ?? Infinity) < place,
  );
  return {
    state,
    events,
    baseState,
    editingEvent: withOwnDirectivesByPosition(index.resolved(editingEvent), index),
    storedEventId,
    replaceable,
  };
}

/**
 * A decision's directive may depend on another directive of the same decision. Once corrected, those
 * directives keep the ids the first decision gave them; the form shows such a dependency as one on an
 * earlier item of its list, as it does for the decision's own ids.
 */
function withOwnDirectivesByPosition(event: CaseEvent, index: CaseEventIndex): CaseEvent {
  const specs = event.payload?.newDirectives;
  const replayed = index.eventById(event.id);
  if (!Array.isArray(specs) || !replayed) return event;
  const byPosition = new Map<string, string>();
  for (const draft of index.directivesOf(replayed)) {
    if (!draft.cancelled) byPosition.set(draft.id, `${event.id}_directive_${draft.position}`);
  }
  const newDirectives = specs.map((spec) =>
    Array.isArray(spec.dependsOnDirectiveIds)
      ? { ...spec, dependsOnDirectiveIds: spec.dependsOnDirectiveIds.map((id) => byPosition.get(id) ?? id) }
      : spec,
  );
  return { ...event, payload: { ...event.payload, newDirectives } };
}

export interface PartyOption {
  id: string;
  label: string;
}

/** The parties of the party chooser: the respondents, or the petitioners followed by the respondents. */
export function offeredParties(state: CaseState, type: EventType): PartyOption[] {
  const role = EVENT_TYPE_CAPABILITIES[type].actorRole;
  if (!role) return [];
  const respondents = state.respondents.map((r) => ({ id: r.id, label: r.label }));
  if (role === 'respondents') return respondents;
  return [...state.petitioners.map((p) => ({ id: p.id, label: p.label })), ...respondents];
}

function isOpen(directive: Directive): boolean {
  return directive.status === 'open' || directive.status === 'partially_fulfilled';
}

/** The chosen parties that the type's chooser offers, one at most for a type that takes one. */
export function offeredChoice(state: CaseState, type: EventType, actorIds: readonly string[]): string[] {
  const offered = new Set(offeredParties(state, type).map((p) => p.id));
  const chosen = actorIds.filter((id) => offered.has(id));
  return EVENT_TYPE_CAPABILITIES[type].actorMultiple ? chosen : chosen.slice(0, 1);
}

export interface DirectiveCandidates {
  matching: Directive[];
  others: Directive[];
}

/**
 * Whether the directives a type relates to are those of the parties it names: an extension and a
 * request for one move the deadline of the parties they name, whatever kind of filing it awaits.
 * Every other type relates to the directives that await the kind of filing it records.
 */
export function directivesFollowParties(type: EventType): boolean {
  return EVENT_TYPE_CAPABILITIES[type].needsDirectiveTarget === true && submissionKindOfType(type) === undefined;
}

/** Whether any of the parties still has to act on the directive (responsible, and neither done nor exempted). */
export function partiesOweDirective(state: CaseState, directive: Directive, actorIds: readonly string[]): boolean {
  if (!actorIds.some((id) => directive.responsibleActorIds.includes(id))) return false;
  return partyDirectiveStates(state, directive, []).some(
    (party) => actorIds.includes(party.actorId) && partyStillToAct(party.state),
  );
}

/**
 * The open directives a filing or decision may relate to: those whose every dependency names a
 * fulfilled directive. For a filing, the matching ones require the kind of filing it records; for an
 * extension or its request, those that one of the chosen parties still owes (every candidate while no
 * party is chosen). The others are offered apart.
 */
export function directiveCandidates(
  state: CaseState,
  type: EventType,
  editingEventId?: string,
  actorIds: readonly string[] = [],
): DirectiveCandidates {
  const fulfilled = new Set(state.directives.filter((d) => d.status === 'fulfilled').map((d) => d.id));
  const byParties = directivesFollowParties(type);
  const kind = submissionKindOfType(type);
  const matching: Directive[] = [];
  const others: Directive[] = [];
  for (const directive of state.directives) {
    if (!isOpen(directive)) continue;
    if (editingEventId !== undefined && directive.createdByEventId === editingEventId) continue;
    if (!directive.dependsOnDirectiveIds.every((id) => fulfilled.has(id))) continue;
    const fits = byParties
      ? actorIds.length === 0 || partiesOweDirective(state, directive, actorIds)
      : directive.requiredSubmissionType === kind;
    (fits ? matching : others).push(directive);
  }
  return { matching, others };
}

/** The directives a directive of a new decision may depend on; never one the corrected event created. */
export function dependencyCandidates(state: CaseState, editingEventId?: string): Directive[] {
  return state.directives.filter(
    (d) =>
      isOpen(d) &&
      (editingEventId === undefined ||
        (d.createdByEventId !== editingEventId && !d.id.startsWith(`${editingEventId}_directive`))),
  );
}

/** Interim requests still waiting for the court. */
export function pendingRequests(state: CaseState): InterimMeasure[] {
  return state.interimMeasures.filter((m) => m.status === 'active' && m.type === 'request_pending');
}

/** Active orders and undertakings that a new one may replace. */
export function replaceableMeasures(state: CaseState): InterimMeasure[] {
  return state.interimMeasures.filter((m) => m.status === 'active' && m.type !== 'request_pending');
}

/** Respondents whose position the filer may join: every respondent not among the chosen parties. */
export function joinableRespondents(state: CaseState, actorIds: readonly string[]): PartyOption[] {
  return state.respondents.filter((r) => !actorIds.includes(r.id)).map((r) => ({ id: r.id, label: r.label }));
}

/**
 * The directives chosen by themselves. For a filing, when its type is picked and none is chosen yet:
 * the only matching candidate, if there is one. For an extension or its request, until the user
 * chooses: the only candidate that the chosen parties owe, and none while no party is chosen or
 * several fit, so that an extension never moves the deadline of a party it does not name.
 */
export function autoChosenDirectives(state: CaseState, type: EventType, form: EventForm, editingEventId?: string): string[] {
  if (directivesFollowParties(type)) {
    if (form.directiveChoice === 'user') return form.relatedDirectiveIds;
    const chosen = offeredChoice(state, type, form.actorIds);
    if (chosen.length === 0) return [];
    const { matching } = directiveCandidates(state, type, editingEventId, chosen);
    return matching.length === 1 ? [matching[0]!.id] : [];
  }
  if (form.relatedDirectiveIds.length > 0) return form.relatedDirectiveIds;
  const { matching } = directiveCandidates(state, type, editingEventId);
  return matching.length === 1 ? [matching[0]!.id] : form.relatedDirectiveIds;
}

/** The form with other parties chosen; an extension's directives chosen by the dialog follow them. */
export function withParties(state: CaseState, type: EventType, form: EventForm, actorIds: string[], editingEventId?: string): EventForm {
  const next = { ...form, actorIds };
  if (!directivesFollowParties(type)) return next;
  return { ...next, relatedDirectiveIds: autoChosenDirectives(state, type, next, editingEventId) };
}

/** The form with the directives the user chose. */
export function withDirectives(form: EventForm, relatedDirectiveIds: string[]): EventForm {
  return { ...form, relatedDirectiveIds, directiveChoice: 'user' };
}

// ---------------------------------------------------------------------------------------------
// Which fields a type shows

export interface WizardContext {
  /** The case as it is now. */
  state: CaseState;
  /** The case's events as loaded (any status), from which `state` was derived. */
  events: readonly CaseEvent[];
  /** The state the event applies to (see baseStateFor). */
  baseState: CaseState;
  editingEvent?: CaseEvent;
  /**
   * The stored event that stands for an event the state names. A corrected event's entities keep its
   * id; a new event names its correction instead, as the events recorded before the correction did,
   * so that no later event is ever taken for the correction of the event it names last.
   */
  storedEventId?: (eventId: string) => string;
  /**
   * The orders and undertakings the event may replace: those in force in the state it applies to and,
   * for a correction, given before the place of the event it corrects.
   */
  replaceable: readonly InterimMeasure[];
}

export interface ShownFields {
  parties: boolean;
  reliefs: boolean;
  directive: boolean;
  /** The label of the filing's kind when the override question is asked. */
  overrideKindLabel: string | undefined;
  request: boolean;
  decision: boolean;
  replacedMeasures: boolean;
  joinedPosition: boolean;
  urgent: boolean;
  outcome: boolean;
  dueDate: boolean;
  /** The date of the hearing a scheduled hearing sets. */
  date: boolean;
  /** The day the event happened ("תאריך ההגשה", "ניתן ביום", "נסגר ביום", ...), by what happened on it. */
  day: EventDayKind | undefined;
  directives: boolean;
  newParty: boolean;
  removedParty: boolean;
  fileReference: boolean;
  note: boolean;
}

/** The parties of the form that the party chooser offers (a value left from another type is not). */
function chosenParties(ctx: WizardContext, type: EventType, form: EventForm): string[] {
  return offeredChoice(ctx.baseState, type, form.actorIds);
}

function chosenJoinedRespondent(ctx: WizardContext, type: EventType, form: EventForm): string | undefined {
  if (!EVENT_TYPE_CAPABILITIES[type].supportsJoinedRespondent || !form.joinedRespondentId) return undefined;
  const parties = chosenParties(ctx, type, form);
  return joinableRespondents(ctx.baseState, parties).some((r) => r.id === form.joinedRespondentId)
    ? form.joinedRespondentId
    : undefined;
}

function chosenDirectives(ctx: WizardContext, type: EventType, form: EventForm): Directive[] {
  const { matching, others } = directiveCandidates(ctx.baseState, type, ctx.editingEvent?.id, chosenParties(ctx, type, form));
  return [...matching, ...others].filter((d) => form.relatedDirectiveIds.includes(d.id));
}

export function shownFields(ctx: WizardContext, type: EventType, form: EventForm): ShownFields {
  const c: Readonly<EventTypeCapabilities> = EVENT_TYPE_CAPABILITIES[type];
  let overrideKindLabel: string | undefined;
  if (c.needsFulfillsDirectiveOverride) {
    const joined = chosenJoinedRespondent(ctx, type, form);
    const kind = submissionKindOf({ type, payload: joined ? { joinedRespondentId: joined } : {} });
    const mismatch = chosenDirectives(ctx, type, form).some(
      (d) => !submissionMatches(kind, d.requiredSubmissionType),
    );
    if (mismatch) {
      overrideKindLabel = kind ? SUBMISSION_TYPE_LABELS[kind] : eventTypeLabel(type, ctx.state.case.procedureType);
    }
  }
  return {
    parties: c.actorRole !== undefined,
    reliefs: c.needsRelief === true,
    directive: c.needsDirectiveTarget === true,
    overrideKindLabel,
    request: c.needsPendingRequest === true,
    decision: c.needsRequestDecision === true,
    replacedMeasures: c.needsSupersedesInterim === true && ctx.replaceable.length > 0,
    joinedPosition: c.supportsJoinedRespondent === true,
    urgent: c.supportsUrgentFlag === true,
    outcome: c.needsJudgmentOutcome === true,
    dueDate: c.needsNewDueDate === true,
    date: c.needsOccurredAt === true,
    day: c.needsDay,
    directives: c.needsNewDirective === true,
    newParty: type === 'PARTY_ADDED',
    removedParty: type === 'PARTY_REMOVED',
    fileReference: c.needsFileReference === true,
    note: c.needsNote !== false,
  };
}

// ---------------------------------------------------------------------------------------------
// Validity

/** What is wrong with the day the event happened, for the types that ask it; none for the others. */
export function occurredAtProblem(shown: Pick<ShownFields, 'day'>, date: FormDate, today: string = todayLocal()): string | undefined {
  return shown.day === undefined ? undefined : dayProblem(shown.day, date.value, today);
}

/**
 * What is wrong with the day an event already made carries (`occurredAt`, as read from a file), by the
 * rules its form holds a typed one to: within the years a date field takes, and for every type that asks
 * the day it happened never after today. The label of its field comes with it. None for an event
 * without a day.
 */
export function eventDayProblem(
  event: Pick<CaseEvent, 'type' | 'occurredAt'>,
  today: string = todayLocal(),
): { fieldLabel: string; problem: string } | undefined {
  const day = event.occurredAt;
  if (day === undefined || day === '') return undefined;
  const kind = EVENT_TYPE_CAPABILITIES[event.type]?.needsDay;
  const fieldLabel = kind ? EVENT_DAY_TEXTS[kind].label : 'התאריך';
  if (dateOutOfRange(day)) return { fieldLabel, problem: dateOutOfRangeMessage(DATE_FIELD_MIN, DATE_FIELD_MAX) };
  const problem = occurredAtProblem({ day: kind }, dateInput(day), today);
  return problem === undefined ? undefined : { fieldLabel, problem };
}

/**
 * An extension recorded for no directive changes no deadline: the dialog says so before it is saved.
 * A request for an extension changes none in any case.
 */
export const UNLINKED_EXTENSION_TEXT = 'הארכה לא תשנה אף מועד עד שתיבחר ההוראה שהיא מאריכה.';

export function isUnlinkedExtension(candidate: CaseEvent): boolean {
  return candidate.type === 'EXTENSION_GRANTED' && candidate.relatedDirectiveIds.length === 0;
}

/**
 * Whether the form of this type may be saved. A date field shows its own message; otherwise no
 * message explains a disabled save button.
 */
export function isFormValid(
  ctx: WizardContext,
  type: EventType | undefined,
  form: EventForm,
  today: string = todayLocal(),
): boolean {
  if (!type) return false;
  const c = EVENT_TYPE_CAPABILITIES[type];
  const shown = shownFields(ctx, type, form);
  if (c.actorRole) {
    const count =
      type === 'PARTY_REMOVED'
        ? removedParties(ctx, form).length
        : form.actorIds.filter((id) => offeredParties(ctx.baseState, type).some((p) => p.id === id)).length;
    if (count < 1 || (!c.actorMultiple && count !== 1)) return false;
  }
  if (c.needsRelief && chosenReliefs(ctx, form).length === 0) return false;
  if (c.needsJudgmentOutcome && !form.judgmentOutcome) return false;
  if (c.needsNewDirective) {
    if (form.newDirectivesList.length === 0) return false;
    for (const item of form.newDirectivesList) {
      if (item.label.trim() === '' || item.responsibleActorIds.length === 0) return false;
    }
  }
  if (c.needsPendingRequest && chosenRequest(ctx, form) === undefined) return false;
  if (c.needsRequestDecision && !form.requestDecision) return false;
  if (type === 'PARTY_ADDED' && form.newPartyLabel.trim() === '') return false;
  const shownDates = [
    ...(asksOccurredAt(shown) ? [form.occurredAt] : []),
    ...(shown.dueDate ? [form.newDueDate] : []),
    ...(shown.directives ? form.newDirectivesList.map((item) => item.dueDate) : []),
  ];
  if (hasInvalidDate(...shownDates)) return false;
  if (occurredAtProblem(shown, form.occurredAt, today) !== undefined) return false;
  return true;
}

/** Whether the form shows a field of the day the event happened (the hearing's date for a scheduled one). */
function asksOccurredAt(shown: ShownFields): boolean {
  return shown.date || shown.day !== undefined;
}

function removedParties(ctx: WizardContext, form: EventForm): string[] {
  const respondents = new Set(ctx.baseState.respondents.map((r) => r.id));
  return form.targetIds.filter((id) => respondents.has(id));
}

function chosenReliefs(ctx: WizardContext, form: EventForm): string[] {
  const reliefs = new Set(ctx.baseState.reliefs.map((r) => r.id));
  return form.relatedReliefIds.filter((id) => reliefs.has(id));
}

function chosenRequest(ctx: WizardContext, form: EventForm): string | undefined {
  if (!form.pendingRequestEventId) return undefined;
  return pendingRequests(ctx.baseState).some((m) => m.createdByEventId === form.pendingRequestEventId)
    ? form.pendingRequestEventId
    : undefined;
}

// ---------------------------------------------------------------------------------------------
// The event the form stands for

/**
 * The chosen values of a chooser: those it offers, and, in a correction, whatever the corrected event
 * held that the chooser does not offer (the user could neither see nor change it).
 */
function keptList(chosen: readonly string[], offered: ReadonlySet<string>, original: readonly string[] | undefined): string[] {
  const kept = chosen.filter((id) => offered.has(id));
  for (const id of original ?? []) if (!offered.has(id) && !kept.includes(id)) kept.push(id);
  return kept;
}

/** Payload keys written through a field of the form, by the field that writes them. */
function ownedPayloadKeys(type: EventType): Set<keyof EventPayload> {
  const c = EVENT_TYPE_CAPABILITIES[type];
  const keys = new Set<keyof EventPayload>();
  if (c.needsJudgmentOutcome) keys.add('judgmentOutcome');
  if (c.needsNewDueDate) {
    keys.add('newDueDate');
    keys.add('newDueDateSource');
  }
  if (c.supportsUrgentFlag) keys.add('requestedAsUrgent');
  if (c.supportsJoinedRespondent) keys.add('joinedRespondentId');
  if (c.needsFulfillsDirectiveOverride) keys.add('fulfillsDirectiveOverride');
  if (c.needsRequestDecision) keys.add('requestDecision');
  if (c.needsFileReference) keys.add('fileReferenceNote');
  if (c.needsNewDirective) {
    keys.add('newDirectives');
    keys.add('newDirective');
  }
  if (type === 'PARTY_ADDED') {
    keys.add('newPartyRole');
    keys.add('newPartyLabel');
  }
  return keys;
}

export interface CandidateIdentity {
  id: string;
  recordedAt: string;
}

/**
 * The event the form stands for. Only fields the type shows are written. A correction of an event of
 * the same type also keeps what its form could not show: payload keys without a field (the parties and
 * reliefs of a filing, date-change details, hidden parts of directive specs), dependencies after the
 * first, and the events it replaced; the corrected event's id comes last among those it replaces.
 */
export function buildCandidateEvent(
  ctx: WizardContext,
  type: EventType,
  form: EventForm,
  identity: CandidateIdentity,
): CaseEvent {
  const c = EVENT_TYPE_CAPABILITIES[type];
  const shown = shownFields(ctx, type, form);
  const editing = ctx.editingEvent;
  const original = editing && editing.type === type ? editing : undefined;
  const base = ctx.baseState;

  const actorIds = shown.parties ? chosenParties(ctx, type, form) : [...(original?.actorIds ?? [])];
  let targetIds: string[];
  if (shown.removedParty) {
    const removed = removedParties(ctx, form);
    targetIds = removed.length > 0 ? removed : actorIds;
  } else if (shown.parties) {
    targetIds = actorIds;
  } else {
    targetIds = [...(original?.targetIds ?? [])];
  }

  const relatedReliefIds = shown.reliefs
    ? keptList(form.relatedReliefIds, new Set(base.reliefs.map((r) => r.id)), original?.relatedReliefIds)
    : [...(original?.relatedReliefIds ?? [])];

  let relatedDirectiveIds: string[];
  if (shown.directive) {
    const { matching, others } = directiveCandidates(base, type, editing?.id, actorIds);
    const offered = new Set([...matching, ...others].map((d) => d.id));
    relatedDirectiveIds = keptList(form.relatedDirectiveIds, offered, original?.relatedDirectiveIds);
  } else {
    relatedDirectiveIds = [...(original?.relatedDirectiveIds ?? [])];
  }

  const measureCreators = new Set(ctx.replaceable.map((m) => m.createdByEventId));
  const supersedesEventIds = shown.replacedMeasures
    ? keptList(form.supersedesEventIds, measureCreators, original?.supersedesEventIds)
    : [...(original?.supersedesEventIds ?? [])];
  const stored = ctx.storedEventId ?? ((id: string) => id);
  for (let i = 0; i < supersedesEventIds.length; i += 1) supersedesEventIds[i] = stored(supersedesEventIds[i]!);
  if (editing) {
    const at = supersedesEventIds.indexOf(editing.id);
    if (at >= 0) supersedesEventIds.splice(at, 1);
    supersedesEventIds.push(editing.id);
  }

  let dependsOnEventIds: string[];
  if (shown.request) {
    const request = chosenRequest(ctx, form);
    const rest = (original?.dependsOnEventIds ?? []).slice(1).filter((id) => id !== request);
    dependsOnEventIds = request ? [request, ...rest] : rest;
  } else {
    dependsOnEventIds = [...(original?.dependsOnEventIds ?? [])];
  }
  dependsOnEventIds = dependsOnEventIds.map(stored);

  const event: CaseEvent = {
    id: identity.id,
    caseId: ctx.state.case.id,
    type,
    recordedAt: identity.recordedAt,
    actorIds,
    targetIds,
    relatedReliefIds,
    relatedDirectiveIds,
    supersedesEventIds,
    dependsOnEventIds,
    status: 'active',
  };

  const occurredAt = asksOccurredAt(shown) ? form.occurredAt.value || undefined : original?.occurredAt;
  if (occurredAt) event.occurredAt = occurredAt;
  const note = shown.note ? form.note || undefined : original?.note;
  if (note) event.note = note;

  const payload: EventPayload = {};
  if (original?.payload) {
    const owned = ownedPayloadKeys(type);
    for (const [key, value] of Object.entries(original.payload) as [keyof EventPayload, unknown][]) {
      if (!owned.has(key) && value !== undefined) (payload as Record<string, unknown>)[key] = value;
    }
  }
  if (shown.outcome && form.judgmentOutcome) payload.judgmentOutcome = form.judgmentOutcome;
  if (shown.dueDate && form.newDueDate.value) {
    payload.newDueDate = form.newDueDate.value;
    payload.newDueDateSource = form.newDueDateSource;
    // A return to the computed date, carried from the corrected event, would overrule the date typed now.
    delete payload.revertToComputed;
  }
  if (shown.urgent && form.requestedAsUrgent) payload.requestedAsUrgent = true;
  const joined = chosenJoinedRespondent(ctx, type, form);
  if (joined) payload.joinedRespondentId = joined;
  if (shown.overrideKindLabel !== undefined && form.fulfillsDirectiveOverride) payload.fulfillsDirectiveOverride = true;
  if (shown.decision && form.requestDecision) payload.requestDecision = form.requestDecision;
  if (shown.fileReference && form.fileReferenceNote.trim() !== '') {
    payload.fileReferenceNote = form.fileReferenceNote.trim();
  }
  if (shown.newParty) {
    payload.newPartyRole = form.newPartyRole;
    payload.newPartyLabel = form.newPartyLabel;
  }
  if (c.needsNewDirective) {
    payload.newDirectives = form.newDirectivesList.map((item, i) =>
      directiveSpecOf(item, i, identity.id, base.directives.length),
    );
  }
  if (Object.keys(payload).length > 0) event.payload = payload;
  return event;
}

function directiveSpecOf(item: DirectiveItem, position: number, eventId: string, existing: number): DirectiveSpec {
  const spec: DirectiveSpec = {
    ...item.hidden,
    label: item.label === '' ? defaultDirectiveLabel(existing + position) : item.label,
    requiredProductType: item.label === '' ? 'הוראה' : item.label,
    responsibleActorIds: [...item.responsibleActorIds],
    dependsOnDirectiveIds: item.dependsOnDirectiveIds.map((ref) => {
      const k = siblingPosition(ref);
      return k === undefined ? ref : `${eventId}_directive_${k}`;
    }),
  };
  if (item.dueDate.value) {
    spec.dueDate = item.dueDate.value;
    spec.dueDateSource = item.dueDateSource;
  }
  return spec;
}

// ---------------------------------------------------------------------------------------------
// The form of a correction

function directiveItemOf(spec: DirectiveSpec, correctedId: string | undefined): DirectiveItem {
  const item = emptyDirectiveItem();
  item.label = typeof spec.label === 'string' ? spec.label : '';
  item.responsibleActorIds = [...(spec.responsibleActorIds ?? [])];
  const prefix = correctedId === undefined ? undefined : `${correctedId}_directive_`;
  item.dependsOnDirectiveIds = (spec.dependsOnDirectiveIds ?? []).map((id) => {
    if (prefix === undefined || !id.startsWith(prefix)) return id;
    const k = id.slice(prefix.length);
    return /^\d+$/.test(k) ? siblingRef(Number(k)) : id;
  });
  item.dueDate = formDate(spec.dueDate);
  item.dueDateSource = spec.dueDateSource ?? 'explicit';
  const hidden: HiddenSpecParts = {};
  if (spec.requiredSubmissionType !== undefined) hidden.requiredSubmissionType = spec.requiredSubmissionType;
  if (spec.useProcedureResponseKind !== undefined) hidden.useProcedureResponseKind = spec.useProcedureResponseKind;
  if (Object.keys(hidden).length > 0) item.hidden = hidden;
  return item;
}

/** Types whose effect applies to `targetIds`, the parties the party chooser writes there. */
const PARTIES_AS_TARGETS: ReadonlySet<EventType> = new Set<EventType>([
  'INTERIM_RELIEF_REQUESTED',
  'ORDER_NISI_GRANTED',
  'INTERIM_URGENT_ORDER_GRANTED',
  'INTERIM_ORDER_GRANTED',
]);

/**
 * The form that starts a correction, from the corrected event. The measures it replaced that are
 * offered again once it is taken away start chosen, so that the correction replaces them too unless
 * the user says otherwise.
 */
export function correctionForm(event: CaseEvent, baseState: CaseState, events: readonly CaseEvent[] = [event]): EventForm {
  const payload = event.payload ?? {};
  const form = emptyForm(event.relatedDirectiveIds ?? []);
  // The directives stay as the corrected event had them until the user changes them.
  form.directiveChoice = 'user';
  form.actorIds = [...(event.actorIds ?? [])];
  form.targetIds = [...(event.targetIds ?? [])];
  // The dialog stores the chosen parties twice; a request or an order whose parties were stored only
  // where its effect reads them (as the demo cases and older files hold them) starts from those.
  if (form.actorIds.length === 0 && PARTIES_AS_TARGETS.has(event.type)) form.actorIds = [...form.targetIds];
  form.relatedReliefIds = [...(event.relatedReliefIds ?? [])];
  const creators = new Set(replaceableMeasures(baseState).map((m) => m.createdByEventId));
  form.supersedesEventIds = (event.supersedesEventIds ?? []).filter((id) => creators.has(id));
  form.note = event.note ?? '';
  // An event recorded without the day it happened happened, as far as the counts and the lists know, on
  // the day they date it by (a correction's, its first event's): its correction starts from that day, so
  // that keeping it keeps every date counted from it and its place in the lists.
  const asksDay = EVENT_TYPE_CAPABILITIES[event.type]?.needsDay !== undefined;
  form.occurredAt = formDate(event.occurredAt ?? (asksDay ? eventDay(eventAsDated(event, events)) || undefined : undefined));
  form.judgmentOutcome = payload.judgmentOutcome ?? '';
  form.newDueDate = formDate(payload.newDueDate);
  form.newDueDateSource = payload.newDueDateSource ?? 'explicit';
  form.requestedAsUrgent = payload.requestedAsUrgent === true;
  form.joinedRespondentId = payload.joinedRespondentId ?? '';
  form.newPartyRole = payload.newPartyRole ?? 'respondent';
  form.newPartyLabel = payload.newPartyLabel ?? '';
  form.fulfillsDirectiveOverride = payload.fulfillsDirectiveOverride === true;
  form.requestDecision = payload.requestDecision ?? '';
  form.fileReferenceNote = payload.fileReferenceNote ?? '';
  form.pendingRequestEventId = event.dependsOnEventIds?.[0] ?? '';
  if (Array.isArray(payload.newDirectives) && payload.newDirectives.length > 0) {
    form.newDirectivesList = payload.newDirectives.map((spec) => directiveItemOf(spec, event.id));
  } else if (payload.newDirective) {
    form.newDirectivesList = [directiveItemOf(payload.newDirective, undefined)];
  }
  return form;
}

// ---------------------------------------------------------------------------------------------
// The directive list

/**
 * Removes the item at `position`; in the others, a reference to it is dropped and references to later
 * items move down by one, so every remaining dependency still names the same directive.
 */
export function removeDirectiveItem(items: readonly DirectiveItem[], position: number): DirectiveItem[] {
  return items
    .filter((_, i) => i !== position)
    .map((item) => ({
      ...item,
      dependsOnDirectiveIds: item.dependsOnDirectiveIds.flatMap((ref) => {
        const k = siblingPosition(ref);
        if (k === undefined || k < position) return [ref];
        if (k === position) return [];
        return [siblingRef(k - 1)];
      }),
    }));
}

// ---------------------------------------------------------------------------------------------
// The attached document

/** The stored document of an event's attachment: a judgment's is a ruling, any other a decision. */
export function attachmentInput(
  event: CaseEvent,
  file: PickedFile,
  ids: { documentId: string; associationId: string },
  createdAt: string,
): NewDocumentInput {
  return {
    id: ids.documentId,
    caseId: event.caseId,
    originalFilename: file.filename,
    title: titleFromFileName(file.filename),
    docType: event.type === 'JUDGMENT_ISSUED' ? 'ruling' : 'decision',
    documentDate: eventDay(event),
    tags: [],
    createdAt,
    associations: [{ id: ids.associationId, kind: 'event', targetId: event.id }],
  };
}

// ---------------------------------------------------------------------------------------------
// The preview

/** What saving the candidate would change, in words: the case as it is against the case with it. */
export function previewLines(ctx: WizardContext, baseEvents: readonly CaseEvent[], candidate: CaseEvent): string[] {
  const after = [...baseEvents, candidate];
  const stateAfter = deriveCaseState(ctx.state.case, after);
  return [
    ...describeEventImpact(ctx.state, stateAfter, { before: ctx.events, after }),
    ...extensionKeptLines(ctx, stateAfter, after, candidate),
  ];
}

/** One party of a directive as an extension, replayed among the case's events, left its date. */
interface ExtendedParty {
  directive: Directive;
  label: string;
  stillToAct: boolean;
  move: PartyDateMove;
  /** The party's date once every change of the directive's dates has taken effect. */
  dateInForce: string | undefined;
}

/**
 * The parties an extension names on each directive it extends, with the date each had before it (in
 * the order the court gave the extensions) and after it, on the case with the extension added.
 */
function extendedParties(stateAfter: CaseState, after: readonly CaseEvent[], candidate: CaseEvent): ExtendedParty[] {
  if (candidate.type !== 'EXTENSION_GRANTED') return [];
  const index = caseEventIndex(stateAfter.case.id, after);
  const replayId = index.replayIdOf(candidate.id);
  const parties: ExtendedParty[] = [];
  for (const directiveId of new Set(candidate.relatedDirectiveIds)) {
    const directive = stateAfter.directives.find((d) => d.id === index.entityIdOf(directiveId));
    if (!directive) continue;
    const step = directiveDueDateLedger(stateAfter, directive, after).steps.get(replayId);
    if (!step) continue;
    const states = new Map(partyDirectiveStates(stateAfter, directive, after).map((party) => [party.actorId, party]));
    for (const move of step) {
      const party = states.get(move.actorId);
      if (!party) continue;
      parties.push({
        directive,
        label: party.label,
        stillToAct: partyStillToAct(party.state),
        move,
        dateInForce: party.personalDueDate,
      });
    }
  }
  return parties;
}

/**
 * The dates an extension leaves as they are, for each party still to act that it names: all of them
 * when it was recorded without its new date (until that date is entered), and any that a change the
 * court made after giving this extension keeps in force.
 */
function extensionKeptLines(ctx: WizardContext, stateAfter: CaseState, after: readonly CaseEvent[], candidate: CaseEvent): string[] {
  const payload = candidate.payload ?? {};
  if (payload.revertToComputed === true) return [];
  const newDate = payload.newDueDate;
  const dateBefore = (directiveId: string, actorId: string) => {
    const directive = ctx.state.directives.find((d) => d.id === directiveId);
    if (!directive) return undefined;
    return partyDirectiveStates(ctx.state, directive, ctx.events).find((party) => party.actorId === actorId)?.personalDueDate;
  };
  return extendedParties(stateAfter, after, candidate).flatMap(({ directive, label, stillToAct, move, dateInForce }) => {
    if (!stillToAct) return [];
    const subject = `המועד של ${isolated(label)} עבור "${isolated(directive.label)}"`;
    if (newDate === undefined) {
      return move.from === undefined
        ? [`${subject} לא ייקבע עד שיוזן המועד החדש שניתן`]
        : [`${subject} יישאר ${formatDate(move.from)} עד שיוזן המועד החדש שניתן`];
    }
    if (dateInForce === undefined || dateInForce === newDate || dateInForce !== dateBefore(directive.id, move.actorId)) return [];
    return [`${subject} יישאר ${formatDate(dateInForce)}, שנקבע אחרי מתן ארכה זו`];
  });
}

/**
 * An extension never brings a date forward: the message the new date's field shows when, for a party
 * the extension names, it lies before the date that party had when the court gave it (in the order the
 * court gave the extensions, so an extension given before the one in force is measured against the
 * date it extended). A date change made through "ערוך מועד", which records its reason, may bring a
 * date forward and is not refused here when corrected.
 */
export function extensionShortensProblem(
  ctx: WizardContext,
  baseEvents: readonly CaseEvent[],
  candidate: CaseEvent,
): string | undefined {
  const newDate = candidate.payload?.newDueDate;
  if (candidate.type !== 'EXTENSION_GRANTED' || newDate === undefined || candidate.payload?.changeReason !== undefined) {
    return undefined;
  }
  const after = [...baseEvents, candidate];
  const stateAfter = deriveCaseState(ctx.state.case, after);
  const earlier = new Map<string, string>();
  for (const { label, move } of extendedParties(stateAfter, after, candidate)) {
    if (move.from !== undefined && newDate < move.from && !earlier.has(label)) earlier.set(label, move.from);
  }
  if (earlier.size === 0) return undefined;
  const whose = joinHebrewList([...earlier].map(([label, from]) => `${isolated(label)} (${formatDate(from)})`));
  return (
    `ארכה אינה מקדימה מועד: המועד שהוזן, ${formatDate(newDate)}, מוקדם מהמועד של ${whose}. ` +
    'אם בית המשפט הקדים את המועד, יש לעדכן אותו ב"ערוך מועד" שבהוראה.'
  );
}
