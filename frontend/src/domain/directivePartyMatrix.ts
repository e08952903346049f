// Who still owes what: one row per open directive, the state and personal due date of each party
// responsible for a directive, a summary per party over all open directives, and the interim
// measures as the screens list them.

import { caseEventIndex, eventsRelatedToDirective, type CaseEventIndex } from './caseEventIndex';
import { submissionKindOf, submissionMatches } from './deriveCaseState';
import {
  directiveDueDateLedger,
  namedDateChangeFromLedger,
  personalDueDateFromLedger,
  type PartyDateChangeKind,
} from './directiveDueDateLedger';
import { defaultPetitionerLabel, defaultRespondentLabel } from './factories';
import type {
  CaseEvent,
  CaseState,
  Directive,
  DirectiveStatus,
  InterimMeasureStatus,
  InterimMeasureType,
  RequestDecision,
  RespondentStatus,
  SubmissionType,
  Tone,
} from './types';
import {
  INTERIM_MEASURE_TYPE_LABELS,
  REQUEST_DECISION_LABELS,
  respondentStatusLabel,
  SUBMISSION_TYPE_LABELS,
} from './vocabulary';
import { isolated } from './hebrewText';

export { INTERIM_MEASURE_TYPE_LABELS, REQUEST_DECISION_LABELS };

export const PARTY_DIRECTIVE_STATES = [
  'not_yet_acted',
  'fulfilled',
  'wrong_document',
  'joined_other',
  'extension_granted',
  'extension_undated',
  'date_brought_forward',
  'date_set',
  'no_longer_required',
] as const;
export type PartyDirectiveState = (typeof PARTY_DIRECTIVE_STATES)[number];

export const PARTY_SUMMARY_KINDS = [
  'exempted',
  'action_required',
  'joined_no_further_action',
  'fulfilled_all',
  'filed_unordered',
  'not_yet_involved',
] as const;
export type PartySummaryKind = (typeof PARTY_SUMMARY_KINDS)[number];

export const PARTY_DIRECTIVE_STATE_LABELS: Readonly<Record<PartyDirectiveState, string>> = {
  not_yet_acted: 'טרם פעל',
  fulfilled: 'קיים את ההוראה',
  wrong_document: 'ההוראה לא קוימה',
  joined_other: 'הצטרף לעמדת צד אחר',
  extension_granted: 'קיבל ארכה',
  extension_undated: 'קיבל ארכה, המועד החדש לא הוזן',
  date_brought_forward: 'המועד הוקדם',
  date_set: 'נקבע מועד',
  no_longer_required: 'אינו נדרש עוד לפעול',
};

export const PARTY_ACTION_REQUIRED_TEXT: Readonly<Record<PartyDirectiveState, string>> = {
  not_yet_acted: 'נדרשת הגשה',
  fulfilled: 'אין פעולה נדרשת',
  wrong_document: 'נדרש לברר או להגיש מסמך מתאים',
  joined_other: 'אין פעולה נדרשת',
  extension_granted: 'נדרשת הגשה עד המועד החדש',
  extension_undated: 'נדרשת הגשה עד המועד החדש, שטרם הוזן',
  date_brought_forward: 'נדרשת הגשה עד המועד שהוקדם',
  date_set: 'נדרשת הגשה',
  no_longer_required: 'אין פעולה נדרשת',
};

/** States of a party that has nothing more to do on a directive. */
const DONE_STATES: ReadonlySet<PartyDirectiveState> = new Set(['fulfilled', 'no_longer_required', 'joined_other']);

/** Whether a party in this state still has to act on the directive. */
export function partyStillToAct(state: PartyDirectiveState): boolean {
  return !DONE_STATES.has(state);
}

export interface OpenDirectiveRow {
  directiveId: string;
  label: string;
  status: DirectiveStatus;
  requiredSubmissionType?: SubmissionType;
  responsibleActorIds: string[];
  responsibleLabels: string[];
  fulfilledActorIds: string[];
  fulfilledLabels: string[];
  pendingResponsiblePartyIds: string[];
  pendingLabels: string[];
  nonMatchingSubmissionPartyIds: string[];
  nonMatchingSubmissionLabels: string[];
  joinedOnlyPartyIds: string[];
  joinedOnlyLabels: string[];
  blockedByLabels: string[];
  dueDate?: string;
}

export interface PartyOnDirective {
  actorId: string;
  label: string;
  state: PartyDirectiveState;
  submittedLabel?: string;
  extendedDueDate?: string;
  personalDueDate?: string;
}

/** The states of a party that still owes a directive something to file. */
const PENDING_STATES = [
  'not_yet_acted',
  'wrong_document',
  'extension_granted',
  'extension_undated',
  'date_brought_forward',
  'date_set',
] as const satisfies readonly PartyDirectiveState[];
type PendingState = (typeof PENDING_STATES)[number];

function isPendingState(state: PartyDirectiveState): state is PendingState {
  return (PENDING_STATES as readonly PartyDirectiveState[]).includes(state);
}

export interface PartyPendingItem {
  directiveId: string;
  directiveLabel: string;
  state: PendingState;
  submittedLabel?: string;
  personalDueDate?: string;
}

export type PartySummary =
  | { kind: 'exempted' }
  | { kind: 'action_required'; items: PartyPendingItem[] }
  | { kind: 'joined_no_further_action'; joinedRespondentId: string }
  | { kind: 'fulfilled_all' }
  /** No directive was laid on the party, but a response of its own is recorded (a defence filed by the rules' time). */
  | { kind: 'filed_unordered'; filedLabel: string }
  | { kind: 'not_yet_involved' };

export interface InterimMeasureView {
  id: string;
  type: InterimMeasureType;
  typeLabel: string;
  status: InterimMeasureStatus;
  isRequest: boolean;
  requestResolution?: RequestDecision;
  appliesToLabels: string[];
  appliesToReliefLabels: string[];
  supersededByTypeLabel?: string;
  createdByEventId: string;
}

/** The directive is still to be complied with (open or partially fulfilled). */
export function isOpenDirective(directive: Directive): boolean {
  return directive.status === 'open' || directive.status === 'partially_fulfilled';
}

/** Where each party and directive of a state sits in its lists, looked up by id (the first of an id counts). */
export interface StateLookup {
  respondentIndex: ReadonlyMap<string, number>;
  petitionerIndex: ReadonlyMap<string, number>;
  directiveById: ReadonlyMap<string, Directive>;
}

function firstIndexById(items: readonly { id: string }[]): Map<string, number> {
  const positions = new Map<string, number>();
  items.forEach((item, position) => {
    if (!positions.has(item.id)) positions.set(item.id, position);
  });
  return positions;
}

// States are derived afresh whenever a case changes and never changed afterwards; a lookup is
// built again if the lists it was built from are not the state's lists any more.
interface CachedLookup {
  respondents: CaseState['respondents'];
  petitioners: CaseState['petitioners'];
  directives: CaseState['directives'];
  counts: [number, number, number];
  lookup: StateLookup;
}
const lookups = new WeakMap<CaseState, CachedLookup>();

/** The state's parties and directives by id, built once per state. */
export function stateLookup(state: CaseState): StateLookup {
  const cached = lookups.get(state);
  if (
    cached &&
    cached.respondents === state.respondents &&
    cached.petitioners === state.petitioners &&
    cached.directives === state.directives &&
    cached.counts[0] === state.respondents.length &&
    cached.counts[1] === state.petitioners.length &&
    cached.counts[2] === state.directives.length
  ) {
    return cached.lookup;
  }
  const directiveById = new Map<string, Directive>();
  for (const directive of state.directives) if (!directiveById.has(directive.id)) directiveById.set(directive.id, directive);
  const lookup: StateLookup = {
    respondentIndex: firstIndexById(state.respondents),
    petitionerIndex: firstIndexById(state.petitioners),
    directiveById,
  };
  lookups.set(state, {
    respondents: state.respondents,
    petitioners: state.petitioners,
    directives: state.directives,
    counts: [state.respondents.length, state.petitioners.length, state.directives.length],
    lookup,
  });
  return lookup;
}

/** The respondent of this id, if the state has one. */
export function respondentOf(state: CaseState, actorId: string): CaseState['respondents'][number] | undefined {
  const position = stateLookup(state).respondentIndex.get(actorId);
  return position === undefined ? undefined : state.respondents[position];
}

/** The petitioner of this id, if the state has one. */
export function petitionerOf(state: CaseState, actorId: string): CaseState['petitioners'][number] | undefined {
  const position = stateLookup(state).petitionerIndex.get(actorId);
  return position === undefined ? undefined : state.petitioners[position];
}

/**
 * A party's name: its own label, or with genericLabels its position ("משיב 2", "העותר") so that a
 * printed snapshot can leave names out. Respondents are looked up first; an unknown id is shown as is.
 */
export function partyDisplayLabel(state: CaseState, actorId: string, genericLabels: boolean): string {
  const procedureType = state.case.procedureType;
  const { respondentIndex, petitionerIndex } = stateLookup(state);
  const asRespondent = respondentIndex.get(actorId);
  if (asRespondent !== undefined) {
    const respondent = state.respondents[asRespondent]!;
    return genericLabels ? defaultRespondentLabel(asRespondent, procedureType) : respondent.label;
  }
  const asPetitioner = petitionerIndex.get(actorId);
  if (asPetitioner !== undefined) {
    const petitioner = state.petitioners[asPetitioner]!;
    return genericLabels
      ? defaultPetitionerLabel(asPetitioner, state.petitioners.length, procedureType)
      : petitioner.label;
  }
  return actorId;
}

// The names of parties, each worked out once per state and form.
const knownLabels = new WeakMap<StateLookup, [Map<string, string>, Map<string, string>]>();

function labelsOf(state: CaseState, genericLabels: boolean): (actorId: string) => string {
  const lookup = stateLookup(state);
  let both = knownLabels.get(lookup);
  if (!both) {
    both = [new Map(), new Map()];
    knownLabels.set(lookup, both);
  }
  const known = both[genericLabels ? 1 : 0];
  return (actorId) => {
    let label = known.get(actorId);
    if (label === undefined) {
      label = partyDisplayLabel(state, actorId, genericLabels);
      known.set(actorId, label);
    }
    return label;
  };
}

// The parties an event names, as a set, made once per event object.
const actorSets = new WeakMap<CaseEvent, ReadonlySet<string>>();
function actorsOf(event: CaseEvent): ReadonlySet<string> {
  let actors = actorSets.get(event);
  if (!actors) {
    actors = new Set(Array.isArray(event.actorIds) ? event.actorIds : []);
    actorSets.set(event, actors);
  }
  return actors;
}

/**
 * The filings of this case that relate to the directive and name the party, in the given order: the
 * first of them, and the first whose kind does not satisfy the directive.
 */
function partyFilings(
  index: CaseEventIndex,
  directive: Directive,
  partyId: string,
): { first?: CaseEvent; firstMismatch?: CaseEvent } {
  const found: { first?: CaseEvent; firstMismatch?: CaseEvent } = {};
  for (const event of eventsRelatedToDirective(index, directive.id)) {
    const kind = submissionKindOf(event);
    if (kind === undefined || !actorsOf(event).has(partyId)) continue;
    found.first ??= event;
    if (!submissionMatches(kind, directive.requiredSubmissionType)) {
      found.firstMismatch = event;
      break;
    }
  }
  return found;
}

function submittedLabelOf(event: CaseEvent | undefined): string | undefined {
  const kind = event ? submissionKindOf(event) : undefined;
  return kind ? SUBMISSION_TYPE_LABELS[kind] : undefined;
}

/** One row per open or partially fulfilled directive, in the state's order. */
export function openDirectiveRows(
  state: CaseState,
  genericLabels = false,
  events: readonly CaseEvent[] = [],
): OpenDirectiveRow[] {
  return [...eachOpenDirectiveRow(state, genericLabels, events)];
}

/** The labels of the directives this one depends on that are not fulfilled, in dependency order. */
export function blockingLabels(directiveById: StateLookup['directiveById'], directive: Directive): string[] {
  const labels: string[] = [];
  for (const dependencyId of directive.dependsOnDirectiveIds) {
    const dependency = directiveById.get(dependencyId);
    if (dependency && dependency.status !== 'fulfilled') labels.push(dependency.label);
  }
  return labels;
}

/** The first row of openDirectiveRows that no unfulfilled directive blocks, worked out alone. */
export function firstUnblockedOpenDirectiveRow(
  state: CaseState,
  genericLabels = false,
  events: readonly CaseEvent[] = [],
): OpenDirectiveRow | undefined {
  for (const row of eachOpenDirectiveRow(state, genericLabels, events)) {
    if (row.blockedByLabels.length === 0) return row;
  }
  return undefined;
}

function* eachOpenDirectiveRow(
  state: CaseState,
  genericLabels: boolean,
  events: readonly CaseEvent[],
): Generator<OpenDirectiveRow> {
  const index = caseEventIndex(state.case.id, events);
  const label = labelsOf(state, genericLabels);
  const { directiveById } = stateLookup(state);
  for (const directive of state.directives) {
    if (!isOpenDirective(directive)) continue;
    const fulfilled = new Set(directive.fulfilledByActorIds);
    const pending = directive.responsibleActorIds.filter((id) => !fulfilled.has(id));
    const joined = pending.filter((id) => respondentOf(state, id)?.status === 'joined_other_respondent');
    const joinedSet = new Set(joined);
    const mismatching = pending.filter(
      (id) => !joinedSet.has(id) && partyFilings(index, directive, id).firstMismatch !== undefined,
    );
    const blockedByLabels = blockingLabels(directiveById, directive);
    const row: OpenDirectiveRow = {
      directiveId: directive.id,
      label: directive.label,
      status: directive.status,
      responsibleActorIds: [...directive.responsibleActorIds],
      responsibleLabels: directive.responsibleActorIds.map(label),
      fulfilledActorIds: [...directive.fulfilledByActorIds],
      fulfilledLabels: directive.fulfilledByActorIds.map(label),
      pendingResponsiblePartyIds: pending,
      pendingLabels: pending.map(label),
      nonMatchingSubmissionPartyIds: mismatching,
      nonMatchingSubmissionLabels: mismatching.map(label),
      joinedOnlyPartyIds: joined,
      joinedOnlyLabels: joined.map(label),
      blockedByLabels,
    };
    if (directive.requiredSubmissionType !== undefined) row.requiredSubmissionType = directive.requiredSubmissionType;
    const dueDate = events.length > 0 ? directiveDueDateLedger(state, directive, events).own.dueDate : directive.dueDate;
    if (dueDate !== undefined) row.dueDate = dueDate;
    yield row;
  }
}

/** The state and personal due date of each responsible party of one directive, in responsible order. */
export function partyDirectiveStates(
  state: CaseState,
  directive: Directive,
  events: readonly CaseEvent[],
  genericLabels = false,
): PartyOnDirective[] {
  const onDirective = partyOnDirective(state, directive, events, genericLabels);
  return directive.responsibleActorIds.map(onDirective);
}

/** The state of a party whose date an event naming it set, by how it moved the date. */
const NAMED_STATES: Readonly<Record<PartyDateChangeKind, PartyDirectiveState>> = {
  extended: 'extension_granted',
  brought_forward: 'date_brought_forward',
  set: 'date_set',
};

/** What works out one responsible party's state on a directive; the directive's own work is done once. */
function partyOnDirective(
  state: CaseState,
  directive: Directive,
  events: readonly CaseEvent[],
  genericLabels: boolean,
): (actorId: string) => PartyOnDirective {
  const index = caseEventIndex(state.case.id, events);
  const ledger = directiveDueDateLedger(state, directive, events);
  const fulfilled = new Set(directive.fulfilledByActorIds);
  const label = labelsOf(state, genericLabels);
  const { respondentIndex } = stateLookup(state);
  return (actorId) => {
    const asRespondent = respondentIndex.get(actorId);
    const respondentStatus = asRespondent === undefined ? undefined : state.respondents[asRespondent]!.status;
    const entry: PartyOnDirective = {
      actorId,
      label: label(actorId),
      state: 'not_yet_acted',
    };
    const named = namedDateChangeFromLedger(ledger, actorId);
    if (respondentStatus === 'exempted_or_removed') {
      entry.state = 'no_longer_required';
    } else if (fulfilled.has(actorId)) {
      entry.state = 'fulfilled';
      const submitted = submittedLabelOf(partyFilings(index, directive, actorId).first);
      if (submitted !== undefined) entry.submittedLabel = submitted;
    } else if (respondentStatus === 'joined_other_respondent') {
      entry.state = 'joined_other';
    } else {
      const mismatch = partyFilings(index, directive, actorId).firstMismatch;
      if (mismatch) {
        entry.state = 'wrong_document';
        const submitted = submittedLabelOf(mismatch);
        if (submitted !== undefined) entry.submittedLabel = submitted;
      } else if (ledger.undated.has(actorId)) {
        // Its latest extension was recorded without the new date: it keeps the date it had until then.
        entry.state = 'extension_undated';
      } else if (named !== undefined) {
        entry.state = NAMED_STATES[named];
        if (named === 'extended') entry.extendedDueDate = personalDueDateFromLedger(ledger, actorId)!;
      }
    }
    const personalDueDate = personalDueDateFromLedger(ledger, actorId);
    if (personalDueDate !== undefined) entry.personalDueDate = personalDueDate;
    return entry;
  };
}

/** True when the parties' personal due dates are not all the same date. */
export function personalDueDatesDiffer(parties: readonly PartyOnDirective[]): boolean {
  const dates = new Set(parties.map((p) => p.personalDueDate).filter((d): d is string => !!d));
  return dates.size > 1;
}

/** The earliest personal due date among the parties still to act that have one. */
export function earliestPendingPersonalDueDate(parties: readonly PartyOnDirective[]): string | undefined {
  let earliest: string | undefined;
  for (const party of parties) {
    if (!partyStillToAct(party.state) || !party.personalDueDate) continue;
    if (earliest === undefined || party.personalDueDate < earliest) earliest = party.personalDueDate;
  }
  return earliest;
}

/** What one party still owes over the open directives, in the state's order. */
export function partyPendingItems(state: CaseState, events: readonly CaseEvent[], partyId: string): PartyPendingItem[] {
  const items: PartyPendingItem[] = [];
  for (const directive of state.directives) {
    if (!isOpenDirective(directive) || !directive.responsibleActorIds.includes(partyId)) continue;
    const entry = partyOnDirective(state, directive, events, false)(partyId);
    if (!isPendingState(entry.state)) continue;
    const item: PartyPendingItem = { directiveId: directive.id, directiveLabel: directive.label, state: entry.state };
    if (entry.submittedLabel !== undefined) item.submittedLabel = entry.submittedLabel;
    if (entry.personalDueDate !== undefined) item.personalDueDate = entry.personalDueDate;
    items.push(item);
  }
  return items;
}

const FILED_STATUSES: ReadonlySet<RespondentStatus> = new Set<RespondentStatus>([
  'partial_response_filed',
  'preliminary_response_filed',
  'statement_of_response_filed',
]);

export function partyActionSummary(state: CaseState, events: readonly CaseEvent[], partyId: string): PartySummary {
  const respondent = respondentOf(state, partyId);
  if (respondent?.status === 'exempted_or_removed') return { kind: 'exempted' };
  const items = partyPendingItems(state, events, partyId);
  if (items.length > 0) return { kind: 'action_required', items };
  if (respondent?.status === 'joined_other_respondent' && respondent.joinedRespondentId) {
    return { kind: 'joined_no_further_action', joinedRespondentId: respondent.joinedRespondentId };
  }
  if (state.directives.some((d) => d.responsibleActorIds.includes(partyId))) return { kind: 'fulfilled_all' };
  if (respondent && FILED_STATUSES.has(respondent.status)) {
    return { kind: 'filed_unordered', filedLabel: respondentStatusLabel(respondent.status, state.case.procedureType) };
  }
  return { kind: 'not_yet_involved' };
}

export function partyPendingItemText(item: PartyPendingItem): string {
  switch (item.state) {
    case 'not_yet_acted':
      return `${isolated(item.directiveLabel)} — טרם הוגש`;
    case 'wrong_document':
      return item.submittedLabel !== undefined
        ? `${isolated(item.directiveLabel)} — הוגש "${isolated(item.submittedLabel)}", שאינו מקיים את ההוראה`
        : `${isolated(item.directiveLabel)} — הוגש מסמך שאינו מקיים את ההוראה`;
    case 'extension_granted':
      return `${isolated(item.directiveLabel)} — קיבל ארכה, טרם הוגש`;
    case 'extension_undated':
      return `${isolated(item.directiveLabel)} — קיבל ארכה שמועדה לא הוזן, טרם הוגש`;
    case 'date_brought_forward':
      return `${isolated(item.directiveLabel)} — המועד הוקדם, טרם הוגש`;
    case 'date_set':
      return `${isolated(item.directiveLabel)} — נקבע מועד, טרם הוגש`;
  }
}

export function partySummaryLabel(summary: PartySummary): { label: string; tone: Tone } {
  switch (summary.kind) {
    case 'exempted':
      return { label: 'ניתן פטור / הוסר מההליך', tone: 'neutral' };
    case 'not_yet_involved':
      return { label: 'טרם הוטלה עליו הוראה', tone: 'neutral' };
    case 'joined_no_further_action':
      return { label: 'הצטרף לעמדת צד אחר — אין פעולה נדרשת ממנו', tone: 'success' };
    case 'fulfilled_all':
      return { label: 'קיים את כל ההוראות שהוטלו עליו', tone: 'success' };
    case 'filed_unordered':
      return { label: summary.filedLabel, tone: 'success' };
    case 'action_required':
      return { label: summary.items.map(partyPendingItemText).join(' · '), tone: 'warn' };
  }
}

/** The interim measures for display: the active ones first, otherwise in the state's order. */
export function interimMeasureViews(state: CaseState, genericLabels = false): InterimMeasureView[] {
  const views = state.interimMeasures.map((measure): InterimMeasureView => {
    const view: InterimMeasureView = {
      id: measure.id,
      type: measure.type,
      typeLabel: INTERIM_MEASURE_TYPE_LABELS[measure.type],
      status: measure.status,
      isRequest: measure.type === 'request_pending',
      appliesToLabels: measure.appliesToActorIds.map((id) => partyDisplayLabel(state, id, genericLabels)),
      appliesToReliefLabels: measure.appliesToReliefIds.flatMap((id) => {
        const relief = state.reliefs.find((r) => r.id === id);
        return relief ? [relief.label] : [];
      }),
      createdByEventId: measure.createdByEventId,
    };
    if (measure.requestResolution !== undefined) view.requestResolution = measure.requestResolution;
    if (measure.supersededByEventId !== undefined) {
      const successor = state.interimMeasures.find((m) => m.createdByEventId === measure.supersededByEventId);
      if (successor) view.supersededByTypeLabel = INTERIM_MEASURE_TYPE_LABELS[successor.type];
    }
    return view;
  });
  return [...views.filter((v) => v.status === 'active'), ...views.filter((v) => v.status !== 'active')];
}

/** The first active measure that is not a pending request. */
export function firstActiveMeasureView(state: CaseState, genericLabels = false): InterimMeasureView | undefined {
  return interimMeasureViews(state, genericLabels).find((v) => v.status === 'active' && !v.isRequest);
}

export function hasActiveInterimMeasure(state: CaseState): boolean {
  return state.interimMeasures.some((m) => m.status === 'active' && m.type !== 'request_pending');
}
