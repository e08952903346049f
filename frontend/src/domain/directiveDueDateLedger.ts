// The due dates of one directive as the court set them, replayed from the case's events: the date of
// the directive as a whole and the personal date of each responsible party.
//
// An extension moves the dates of the parties it names, and only theirs: every other party keeps the
// date it had. An extension that names all of the directive's parties, or none of them (an extension of
// the directive as a whole), moves the directive's own date; one that names only some gives them dates
// of their own. A return to the date the rules give clears the directive's own date when it leaves out
// only parties that hold dates of their own, and those keep them. The ledger is built here from the
// events themselves, so that a party is never shown a later deadline than the court gave it, whatever
// the state's directive record carries; the reducer applies the same steps to the directive's own date
// through `extendDirectiveDates`.

import { caseEventIndex, decisionSpecs, eventsRelatedToDirective, type CaseEventIndex } from './caseEventIndex';
import type { CaseEvent, CaseState, ChangeReason, Directive, DueDateSource, EventPayload } from './types';

/** The date of a directive as a whole, with who set it and why it last changed. */
export interface DirectiveOwnDueDate {
  dueDate?: string;
  dueDateSource?: DueDateSource;
  dueDateChangeReason?: ChangeReason;
  dueDateDecisionDate?: string;
}

/** A date given to one party in particular. */
export interface PartyDueDateEntry {
  date: string;
  /** True when the extension that set it named this party. */
  namedInExtension: boolean;
}

export interface DirectiveDueDateLedger {
  own: DirectiveOwnDueDate;
  /** Parties whose date differs from the directive's own date, or who were named by an extension. */
  parties: ReadonlyMap<string, PartyDueDateEntry>;
}

/** The directive's own date fields, as its record carries them. */
export function ownDueDateOf(directive: Directive): DirectiveOwnDueDate {
  const own: DirectiveOwnDueDate = {};
  if (directive.dueDate !== undefined) own.dueDate = directive.dueDate;
  if (directive.dueDateSource !== undefined) own.dueDateSource = directive.dueDateSource;
  if (directive.dueDateChangeReason !== undefined) own.dueDateChangeReason = directive.dueDateChangeReason;
  if (directive.dueDateDecisionDate !== undefined) own.dueDateDecisionDate = directive.dueDateDecisionDate;
  return own;
}

/** The date a directive had when its event created it; undefined when no replayed event created it. */
function ownAtCreation(index: CaseEventIndex, directive: Directive): DirectiveOwnDueDate | undefined {
  const draft = index.directiveDraft(directive.id);
  if (!draft) return undefined;
  const payload = draft.source.payload ?? {};
  const own: DirectiveOwnDueDate = {};
  if (draft.source.type === 'HEARING_DIRECTIVE_ISSUED') {
    const spec = decisionSpecs(payload)[draft.position];
    if (!spec) return undefined;
    if (spec.dueDate !== undefined) own.dueDate = spec.dueDate;
    if (spec.dueDateSource !== undefined) own.dueDateSource = spec.dueDateSource;
    return own;
  }
  const dueDate = payload.newDueDate ?? payload.newDirective?.dueDate;
  const source = payload.newDueDateSource ?? payload.newDirective?.dueDateSource;
  if (dueDate !== undefined) own.dueDate = dueDate;
  if (source !== undefined) own.dueDateSource = source;
  return own;
}

function unique(ids: readonly string[]): string[] {
  return [...new Set(ids)];
}

/**
 * Replays the dates of one directive. Without the directive's creating event among the events
 * (no events given), the directive's own fields stand and no party has a date of its own.
 */
export function directiveDueDateLedger(
  state: CaseState,
  directive: Directive,
  events: readonly CaseEvent[],
): DirectiveDueDateLedger {
  const index = caseEventIndex(state.case.id, events);
  // The screens ask for the same directive's ledger once per party; it is replayed once per event
  // index (which stands for one list of events of one case) and directive.
  let byDirective = ledgers.get(index);
  if (!byDirective) {
    byDirective = new WeakMap();
    ledgers.set(index, byDirective);
  }
  let ledger = byDirective.get(directive);
  if (!ledger) {
    ledger = replayLedger(index, directive);
    byDirective.set(directive, ledger);
  }
  return ledger;
}

const ledgers = new WeakMap<CaseEventIndex, WeakMap<Directive, DirectiveDueDateLedger>>();

function replayLedger(index: CaseEventIndex, directive: Directive): DirectiveDueDateLedger {
  const createdAt = index.replayPosition.get(directive.createdByEventId);
  const initial = ownAtCreation(index, directive);
  if (createdAt === undefined || !initial) return { own: ownDueDateOf(directive), parties: new Map() };

  let own = initial;
  const parties = new Map<string, PartyDueDateEntry>();
  const responsible = unique(directive.responsibleActorIds);
  const extensions = eventsRelatedToDirective(index, directive.id)
    .filter((event) => event.type === 'EXTENSION_GRANTED')
    .map((event) => ({ event, position: index.replayPosition.get(event.id) ?? -1 }))
    .filter((entry) => entry.position > createdAt)
    .sort((a, b) => a.position - b.position);

  for (const { event } of extensions) own = extendDirectiveDates(own, parties, responsible, event);
  return { own, parties };
}

/**
 * One extension of a directive: the parties it names among the directive's `responsible` ones (listed
 * without repeats) take its new date, or go back to the directive's own date when it has none or
 * returns to the computed date; the other parties keep theirs. Gives the directive's own date after the
 * extension, which moves as the header says; `parties` is changed in place.
 */
export function extendDirectiveDates(
  own: DirectiveOwnDueDate,
  parties: Map<string, PartyDueDateEntry>,
  responsible: readonly string[],
  event: CaseEvent,
): DirectiveOwnDueDate {
  const payload = event.payload ?? {};
  const revert = payload.revertToComputed === true;
  // Events stored by older versions may lack the list.
  const actors = new Set(Array.isArray(event.actorIds) ? event.actorIds : []);
  const named = responsible.filter((id) => actors.has(id));

  if (named.length === 0) {
    // The directive as a whole: every party is on its date again.
    if (revert) {
      parties.clear();
      return {};
    }
    if (payload.newDueDate !== undefined) parties.clear();
    return changedOwn(own, payload);
  }

  const namedSet = new Set(named);
  const holdsOwnDate = (id: string) => {
    const entry = parties.get(id);
    return entry !== undefined && entry.date !== own.dueDate;
  };
  const wholeDirective = responsible.every((id) => namedSet.has(id) || (revert && holdsOwnDate(id)));
  for (const id of named) {
    // An extension recorded without its new date leaves the parties it names at the directive's date.
    if (revert || payload.newDueDate === undefined) parties.delete(id);
    else parties.set(id, { date: payload.newDueDate, namedInExtension: true });
  }
  if (!wholeDirective) return own;
  return revert ? {} : changedOwn(own, payload);
}

function changedOwn(own: DirectiveOwnDueDate, payload: EventPayload): DirectiveOwnDueDate {
  const next: DirectiveOwnDueDate = { ...own };
  if (payload.newDueDate !== undefined) next.dueDate = payload.newDueDate;
  if (payload.newDueDateSource !== undefined) next.dueDateSource = payload.newDueDateSource;
  if (payload.changeReason !== undefined) next.dueDateChangeReason = payload.changeReason;
  if (payload.decisionDate !== undefined) next.dueDateDecisionDate = payload.decisionDate;
  return next;
}

/** The personal due date of one party: its own date, else the directive's date. */
export function personalDueDateFromLedger(ledger: DirectiveDueDateLedger, partyId: string): string | undefined {
  return ledger.parties.get(partyId)?.date ?? ledger.own.dueDate;
}

/** The date an extension naming this party gave it, when that date still stands. */
export function extensionDueDateFromLedger(ledger: DirectiveDueDateLedger, partyId: string): string | undefined {
  const entry = ledger.parties.get(partyId);
  return entry?.namedInExtension ? entry.date : undefined;
}
