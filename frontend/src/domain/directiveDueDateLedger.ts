// The due dates of one directive as the court set them, replayed from the case's events: the date of
// the directive as a whole and the personal date of each responsible party.
//
// The extensions of a directive (and the date changes recorded through the due-date dialog, stored
// the same way) take effect in the order the court gave them: by the day each was given ("ניתן ביום",
// else the day it was recorded), the moment recorded deciding between those of one day (a correction
// keeps the moment of the extension it corrects, as it keeps its place in the replay). An extension
// recorded today that the court gave before the one in force does not overrule it. Everything else
// replays in the order recorded.
//
// An extension moves the dates of the parties it names, and only theirs: every other party keeps the
// date it had. An extension that names all of the directive's parties, or none of them (an extension of
// the directive as a whole), moves the directive's own date; one that names only some gives them dates
// of their own. An extension recorded without its new date moves no date at all: the parties it names
// keep theirs until the date is entered. A return to the date the rules give clears the directive's own
// date when it leaves out only parties that hold dates of their own, and those keep them. The ledger is
// built here from the events themselves, so that a party is never shown a later deadline than the court
// gave it, whatever the state's directive record carries; the reducer applies the same steps to the
// directive's own date through `DirectiveDatesReplay`.

import { caseEventIndex, decisionSpecs, eventsRelatedToDirective, type CaseEventIndex } from './caseEventIndex';
import { eventDay } from './eventDate';
import type { CaseEvent, CaseState, ChangeReason, Directive, DueDateSource, EventPayload } from './types';

/** The date of a directive as a whole, with who set it and why it last changed. */
export interface DirectiveOwnDueDate {
  dueDate?: string;
  dueDateSource?: DueDateSource;
  dueDateChangeReason?: ChangeReason;
  dueDateDecisionDate?: string;
}

/**
 * How the event that named a party moved its date: later (an extension), earlier (brought forward), or
 * set where it had none.
 */
export type PartyDateChangeKind = 'extended' | 'brought_forward' | 'set';

/** A date given to one party in particular. */
export interface PartyDueDateEntry {
  date: string;
  /** Present when an event naming this party set the date: how it moved the date the party had. */
  named?: PartyDateChangeKind;
}

/**
 * One responsible party's date as an event moved it (each party it named, or all of them for the
 * directive as a whole): the date before (none when there was none) and after, and how, when the event
 * gave a date.
 */
export interface PartyDateMove {
  actorId: string;
  from?: string;
  to?: string;
  kind?: PartyDateChangeKind;
}

export interface DirectiveDueDateLedger {
  own: DirectiveOwnDueDate;
  /** Parties whose date differs from the directive's own date, or who were named by an extension. */
  parties: ReadonlyMap<string, PartyDueDateEntry>;
  /** Parties whose latest extension (in the order the court gave them) was recorded without its new date. */
  undated: ReadonlySet<string>;
  /** What each extension of the directive did to the parties' dates, by the id under which it replays. */
  steps: ReadonlyMap<string, readonly PartyDateMove[]>;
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
const NO_UNDATED: ReadonlySet<string> = new Set();
const NO_STEPS: ReadonlyMap<string, readonly PartyDateMove[]> = new Map();

function replayLedger(index: CaseEventIndex, directive: Directive): DirectiveDueDateLedger {
  const createdAt = index.replayPosition.get(directive.createdByEventId);
  const initial = ownAtCreation(index, directive);
  if (createdAt === undefined || !initial) {
    return { own: ownDueDateOf(directive), parties: new Map(), undated: NO_UNDATED, steps: NO_STEPS };
  }
  const replay = new DirectiveDatesReplay(initial, directive.responsibleActorIds);
  const extensions = eventsRelatedToDirective(index, directive.id)
    .filter((event) => event.type === 'EXTENSION_GRANTED')
    .map((event) => ({ event, position: index.replayPosition.get(event.id) ?? -1 }))
    .filter((entry) => entry.position > createdAt)
    .sort((a, b) => a.position - b.position);
  for (const { event, position } of extensions) replay.add(event, position);
  return replay.ledger();
}

interface PlacedExtension {
  event: CaseEvent;
  /** The day the court gave it. */
  day: string;
  /** Its place in the replay: the order recorded, a correction in the place of what it corrects. */
  position: number;
}

/** Whether `a` takes effect before `b`: given on an earlier day, or on the same day and recorded first. */
function givenBefore(a: PlacedExtension, b: PlacedExtension): boolean {
  return a.day !== b.day ? a.day < b.day : a.position < b.position;
}

/** The dates of a directive at one point of its replay; changed in place by `applyExtension`. */
interface DatesInForce {
  own: DirectiveOwnDueDate;
  parties: Map<string, PartyDueDateEntry>;
  undated: Set<string>;
}

/**
 * The dates of one directive as its extensions leave them: fed the extensions in the order recorded,
 * it applies them, once asked, in the order the court gave them, from the date the directive was
 * created with.
 */
export class DirectiveDatesReplay {
  private readonly responsible: readonly string[];
  private readonly added: PlacedExtension[] = [];
  private replayed: DirectiveDueDateLedger | undefined;

  constructor(
    private readonly initial: DirectiveOwnDueDate,
    responsible: readonly string[],
  ) {
    this.responsible = unique(responsible);
  }

  /** One extension of the directive, at its place in the replay. */
  add(event: CaseEvent, position: number): void {
    this.added.push({ event, day: eventDay(event), position });
    this.replayed = undefined;
  }

  ledger(): DirectiveDueDateLedger {
    if (!this.replayed) {
      const dates: DatesInForce = { own: this.initial, parties: new Map(), undated: new Set() };
      const steps = new Map<string, readonly PartyDateMove[]>();
      // Array.prototype.sort is stable; `givenBefore` orders every pair anyway.
      const ordered = [...this.added].sort((a, b) => (givenBefore(a, b) ? -1 : givenBefore(b, a) ? 1 : 0));
      for (const { event } of ordered) steps.set(event.id, applyExtension(dates, this.responsible, event));
      this.replayed = { own: dates.own, parties: dates.parties, undated: dates.undated, steps };
    }
    return this.replayed;
  }
}

/**
 * How an event moved a party's date: later, earlier, or set where it had none (the same date keeps
 * `same`). That is told only of a change made through the due-date dialog, which records its reason: an
 * extension recorded as such (the add-event dialog refuses one that would shorten a date) stays an
 * extension, even where the date it extended was not entered or was corrected later.
 */
function changeKind(
  event: CaseEvent,
  from: string | undefined,
  to: string,
  same: PartyDateChangeKind | undefined,
): PartyDateChangeKind {
  if (event.payload?.changeReason === undefined) return 'extended';
  if (from === undefined) return 'set';
  if (to > from) return 'extended';
  if (to < from) return 'brought_forward';
  return same ?? 'extended';
}

/**
 * One extension of a directive: the parties it names among the directive's `responsible` ones (listed
 * without repeats) take its new date, or go back to the directive's own date when it returns to the
 * computed date; the other parties keep theirs. One without a new date changes no date. Changes
 * `dates` in place (the directive's own date moves as the header says) and tells how each party's moved.
 */
function applyExtension(dates: DatesInForce, responsible: readonly string[], event: CaseEvent): PartyDateMove[] {
  const payload = event.payload ?? {};
  const revert = payload.revertToComputed === true;
  const newDate = revert ? undefined : payload.newDueDate;
  // Events stored by older versions may lack the list.
  const actors = new Set(Array.isArray(event.actorIds) ? event.actorIds : []);
  const named = responsible.filter((id) => actors.has(id));
  const concerned = named.length === 0 ? responsible : named;
  const dateOf = (id: string) => dates.parties.get(id)?.date ?? dates.own.dueDate;
  const before = concerned.map((id) => ({ actorId: id, from: dateOf(id), named: dates.parties.get(id)?.named }));
  const step = () =>
    before.map(({ actorId, from, named: same }) => {
      const party: PartyDateMove = { actorId };
      const to = dateOf(actorId);
      if (from !== undefined) party.from = from;
      if (to !== undefined) party.to = to;
      if (newDate !== undefined) party.kind = changeKind(event, from, newDate, same);
      return party;
    });

  if (!revert && newDate === undefined) {
    // Until the new date is entered every party keeps the date it has; its row says why.
    for (const id of concerned) dates.undated.add(id);
    return step();
  }

  if (named.length === 0) {
    // The directive as a whole: every party is on its date again.
    dates.parties.clear();
    dates.undated.clear();
    dates.own = revert ? {} : changedOwn(dates.own, payload);
    return step();
  }

  const namedSet = new Set(named);
  const holdsOwnDate = (id: string) => {
    const entry = dates.parties.get(id);
    return entry !== undefined && entry.date !== dates.own.dueDate;
  };
  const wholeDirective = responsible.every((id) => namedSet.has(id) || (revert && holdsOwnDate(id)));
  for (const { actorId: id, from, named: same } of before) {
    dates.undated.delete(id);
    if (newDate === undefined) dates.parties.delete(id);
    else dates.parties.set(id, { date: newDate, named: changeKind(event, from, newDate, same) });
  }
  if (wholeDirective) dates.own = revert ? {} : changedOwn(dates.own, payload);
  return step();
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

/** How the latest event naming this party moved its date, while that date still stands. */
export function namedDateChangeFromLedger(ledger: DirectiveDueDateLedger, partyId: string): PartyDateChangeKind | undefined {
  return ledger.parties.get(partyId)?.named;
}
