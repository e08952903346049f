// The replay view of one case's history, built once per event list and read by everything that
// replays the history: the reducer and its warnings, the due-date ledger, the party matrix, the
// change analyses and the screens that look an event up by the id an entity names.
//
// Its events are the case's active events in the order the reducer replays them, with every
// correction standing in for the event it corrected. A correction is stored as a new event that names
// the corrected one last in `supersedesEventIds`, while the corrected one takes the status
// `corrected`; corrections may follow one another (C2 corrects C1, which corrected E). The chain's
// active member replays with its own content at the place of the chain's first event E, under E's
// id: the directives, measures and parties it creates keep the ids E gave them, so the filings,
// extensions, decisions and replacements recorded against them still hold. Every reference a stored
// event makes to any event of a chain, or to an entity whose id was derived from one, reaches the
// same entities. The stored events themselves, with their own `recordedAt`, stay what the history
// list shows.

import { isIsoInstant } from './localDate';
import type { CaseEvent, DirectiveSpec, EventPayload, EventStatus, EventType } from './types';

/** One directive an event creates when it replays. */
export interface DirectiveDraft {
  /** The directive's id. */
  id: string;
  /**
   * The replayed event whose content describes the directive: the event itself, or, for a position a
   * correction no longer has, the last event of its chain that had it (under the chain's id).
   */
  source: CaseEvent;
  /** The directive's position among those its source describes. */
  position: number;
  /** A directive that a correction dropped: it stays, cancelled, so that what names it still resolves. */
  cancelled: boolean;
}

export interface CaseEventIndex {
  readonly caseId: string;
  /** Active events of the case in the order the reducer replays them, corrections in their place. */
  readonly replay: readonly CaseEvent[];
  /** Position of each replayed event in `replay`, by its id. */
  readonly replayPosition: ReadonlyMap<string, number>;
  /** The replayed events in the order the list gave them (a correction where its chain's first event stands). */
  readonly active: readonly CaseEvent[];
  /** Replayed events that relate to each directive, in the order the list gave them. */
  readonly relatedToDirective: ReadonlyMap<string, readonly CaseEvent[]>;
  /** The directives a replayed event creates, in order. */
  directivesOf(event: CaseEvent): readonly DirectiveDraft[];
  /** How the directive of this id was created, when a replayed event created it. */
  directiveDraft(directiveId: string): DirectiveDraft | undefined;
  /** The replayed form of the event any event id names: a chain's id or a member's reaches its correction. */
  eventById(eventId: string): CaseEvent | undefined;
  /** The id under which an event replays: the first event's of its chain of corrections, else its own. */
  replayIdOf(eventId: string): string;
  /** The id of the entity that a stored entity id (a directive, measure or party id) stands for. */
  entityIdOf(entityId: string): string;
  /** The stored event that stands for an event id today: its chain's active member, else the id itself. */
  storedIdOf(eventId: string): string;
  /** The event with every reference resolved as the replay resolves it; its own id stays. */
  resolved(event: CaseEvent): CaseEvent;
  /** The status of a chain of corrections, by any of its events' ids: active while one member is. */
  chainStatus(eventId: string): EventStatus | undefined;
  /** The stored event that corrected this one, if it is corrected and its correction is in the list. */
  correctorOf(eventId: string): CaseEvent | undefined;
}

const NO_EVENTS: readonly CaseEvent[] = [];
const NO_DRAFTS: readonly DirectiveDraft[] = [];

function list(value: readonly string[] | undefined): readonly string[] {
  return Array.isArray(value) ? value : NO_IDS;
}
const NO_IDS: readonly string[] = [];

// ---------------------------------------------------------------------------------------------
// Recorded order

/** YYYY-MM-DDTHH:MM:SS.sssZ, the form nowIso writes (digits are not checked: text order holds either way). */
function hasCanonicalShape(text: unknown): boolean {
  return (
    typeof text === 'string' &&
    text.length === 24 &&
    text.charCodeAt(4) === 45 &&
    text.charCodeAt(7) === 45 &&
    text.charCodeAt(10) === 84 &&
    text.charCodeAt(13) === 58 &&
    text.charCodeAt(16) === 58 &&
    text.charCodeAt(19) === 46 &&
    text.charCodeAt(23) === 90
  );
}

/**
 * Sorts events by `recordedAt`, earlier first, keeping the given order among equal instants.
 * Instants compare by the moment they name, so two writings of one moment (with or without
 * milliseconds) order correctly; other text compares as text.
 */
function sortByRecordedAt(events: CaseEvent[]): CaseEvent[] {
  if (events.every((event) => hasCanonicalShape(event.recordedAt))) {
    // Every instant is written as nowIso writes it: text order is time order. The sort is stable.
    return events.sort((a, b) => (a.recordedAt < b.recordedAt ? -1 : a.recordedAt > b.recordedAt ? 1 : 0));
  }
  const keyed = events.map((event) => {
    const recordedAt = typeof event.recordedAt === 'string' ? event.recordedAt : '';
    return { event, recordedAt, time: isIsoInstant(recordedAt) ? Date.parse(recordedAt) : Number.NaN };
  });
  keyed.sort((a, b) =>
    !Number.isNaN(a.time) && !Number.isNaN(b.time) ? a.time - b.time : a.recordedAt.localeCompare(b.recordedAt),
  );
  return keyed.map((k) => k.event);
}

/** Whether `a` was recorded after `b`, by the same comparison as the sort. */
function recordedAfter(a: CaseEvent, b: CaseEvent): boolean {
  const x = typeof a.recordedAt === 'string' ? a.recordedAt : '';
  const y = typeof b.recordedAt === 'string' ? b.recordedAt : '';
  if (hasCanonicalShape(x) && hasCanonicalShape(y)) return x > y;
  if (isIsoInstant(x) && isIsoInstant(y)) return Date.parse(x) > Date.parse(y);
  return x.localeCompare(y) > 0;
}

// ---------------------------------------------------------------------------------------------
// Directives an event creates

const RESPONSE_ORDER_TYPES: ReadonlySet<EventType> = new Set<EventType>(['RESPONSE_ORDERED', 'RESPONSE_TO_ORDER_NISI_REQUIRED']);

/** The specs of a decision's directives: `newDirectives`, else the one `newDirective`, else none. */
export function decisionSpecs(payload: EventPayload | undefined): readonly DirectiveSpec[] {
  if (Array.isArray(payload?.newDirectives)) return payload.newDirectives;
  return payload?.newDirective ? [payload.newDirective] : [];
}

/** The ids an event gives the directives it creates, by position. */
function ownDirectiveIds(event: CaseEvent): string[] {
  if (RESPONSE_ORDER_TYPES.has(event.type)) return [`${event.id}_directive`];
  if (event.type !== 'HEARING_DIRECTIVE_ISSUED') return [];
  const specs = decisionSpecs(event.payload);
  const numbered = Array.isArray(event.payload?.newDirectives) || specs.length > 1;
  return specs.map((_, i) => (numbered ? `${event.id}_directive_${i}` : `${event.id}_directive`));
}

/** Suffixes of the ids of the measures and parties an event creates. */
const ENTITY_SUFFIXES = ['_measure', '_interim_request', '_order_nisi', '_party'] as const;

// ---------------------------------------------------------------------------------------------
// References

function mapIds(ids: readonly string[] | undefined, alias: ReadonlyMap<string, string>): readonly string[] | undefined {
  if (!Array.isArray(ids)) return ids;
  let mapped: string[] | undefined;
  for (let i = 0; i < ids.length; i += 1) {
    const to = alias.get(ids[i]!);
    if (to === undefined) continue;
    mapped ??= [...ids];
    mapped[i] = to;
  }
  return mapped ?? ids;
}

function resolveSpec(spec: DirectiveSpec, alias: ReadonlyMap<string, string>): DirectiveSpec {
  const responsible = mapIds(spec.responsibleActorIds, alias);
  const depends = mapIds(spec.dependsOnDirectiveIds, alias);
  if (responsible === spec.responsibleActorIds && depends === spec.dependsOnDirectiveIds) return spec;
  const next: DirectiveSpec = { ...spec };
  if (responsible !== undefined) next.responsibleActorIds = [...responsible];
  if (depends !== undefined) next.dependsOnDirectiveIds = [...depends];
  return next;
}

function resolvePayload(payload: EventPayload | undefined, alias: ReadonlyMap<string, string>): EventPayload | undefined {
  if (!payload) return payload;
  let next: EventPayload | undefined;
  const joined = payload.joinedRespondentId;
  if (typeof joined === 'string' && alias.has(joined)) {
    next = { ...payload, joinedRespondentId: alias.get(joined)! };
  }
  if (payload.newDirective) {
    const spec = resolveSpec(payload.newDirective, alias);
    if (spec !== payload.newDirective) next = { ...(next ?? payload), newDirective: spec };
  }
  if (Array.isArray(payload.newDirectives)) {
    const specs = payload.newDirectives.map((spec) => resolveSpec(spec, alias));
    if (specs.some((spec, i) => spec !== payload.newDirectives![i])) next = { ...(next ?? payload), newDirectives: specs };
  }
  return next ?? payload;
}

const REFERENCE_LISTS = [
  'actorIds',
  'targetIds',
  'relatedReliefIds',
  'relatedDirectiveIds',
  'supersedesEventIds',
  'dependsOnEventIds',
] as const;

/** The event with its references resolved through `alias`; the same object when none changes. */
function resolveReferences(event: CaseEvent, alias: ReadonlyMap<string, string>): CaseEvent {
  if (alias.size === 0) return event;
  let next: CaseEvent | undefined;
  for (const key of REFERENCE_LISTS) {
    const mapped = mapIds(event[key], alias);
    if (mapped !== event[key]) {
      next ??= { ...event };
      next[key] = [...mapped!];
    }
  }
  const payload = resolvePayload(event.payload, alias);
  if (payload !== event.payload) {
    next ??= { ...event };
    next.payload = payload!;
  }
  return next ?? event;
}

// ---------------------------------------------------------------------------------------------
// Chains of corrections

interface Chain {
  root: CaseEvent;
  /** The chain's stored events, the first first, each the correction of the one before. */
  members: CaseEvent[];
  /** Its active member, when it has one. */
  live: CaseEvent | undefined;
  /** The ids of the directives by position: each the id the first member with that position gave it. */
  directiveIds: string[];
  /** The last member that had each position. */
  lastWithPosition: CaseEvent[];
}

interface Chains {
  /** By the id of each chain's first event. */
  byRoot: Map<string, Chain>;
  /** Every id that stands for another: member event ids for their chain's id, derived entity ids. */
  alias: Map<string, string>;
  correctorOf: Map<string, CaseEvent>;
}

/**
 * Which stored event corrected which, and the chains they form. The correction of a corrected event
 * X is the latest recorded event of the case that names X last in `supersedesEventIds`, whatever its
 * status: an ordinary event may also name X last (an order that replaced a measure of X before X was
 * corrected), and was recorded before X's correction; a voided correction still holds its place, so
 * that such an event is never taken for one.
 */
function findChains(caseEvents: readonly CaseEvent[]): Chains | undefined {
  let corrected: Map<string, CaseEvent> | undefined;
  for (const event of caseEvents) {
    if (event.status === 'corrected') (corrected ??= new Map()).set(event.id, event);
  }
  if (!corrected) return undefined;

  const correctorOf = new Map<string, CaseEvent>();
  for (const event of caseEvents) {
    const supersedes = list(event.supersedesEventIds);
    const last = supersedes[supersedes.length - 1];
    if (last === undefined || last === event.id || !corrected.has(last)) continue;
    const known = correctorOf.get(last);
    // Equal instants: the later in the list (the later written) counts.
    if (!known || !recordedAfter(known, event)) correctorOf.set(last, event);
  }

  const correctors = new Set<CaseEvent>(correctorOf.values());
  const byRoot = new Map<string, Chain>();
  const alias = new Map<string, string>();
  for (const root of corrected.values()) {
    if (correctors.has(root)) continue;
    const members = [root];
    const seen = new Set<string>([root.id]);
    let current = root;
    for (;;) {
      const next = current.status === 'corrected' ? correctorOf.get(current.id) : undefined;
      if (!next || seen.has(next.id)) break;
      seen.add(next.id);
      members.push(next);
      current = next;
    }
    const chain: Chain = {
      root,
      members,
      live: current.status === 'active' && current !== root ? current : undefined,
      directiveIds: [],
      lastWithPosition: [],
    };
    for (const member of members) {
      if (member !== root) {
        alias.set(member.id, root.id);
        for (const suffix of ENTITY_SUFFIXES) alias.set(`${member.id}${suffix}`, `${root.id}${suffix}`);
      }
      ownDirectiveIds(member).forEach((id, position) => {
        chain.directiveIds[position] ??= id;
        chain.lastWithPosition[position] = member;
        if (id !== chain.directiveIds[position]) alias.set(id, chain.directiveIds[position]!);
      });
    }
    byRoot.set(root.id, chain);
  }
  return { byRoot, alias, correctorOf };
}

/**
 * The correction as it replays: its own content with every reference resolved, under the first
 * event's id and `recordedAt`, on the day it gives or else the first event's. The event it corrects
 * (its last `supersedesEventIds` id) and any other id of its own chain leave the list it cancels.
 */
function standIn(chain: Chain, live: CaseEvent, alias: ReadonlyMap<string, string>): CaseEvent {
  const root = chain.root;
  const supersedes = list(live.supersedesEventIds)
    .slice(0, -1)
    .map((id) => alias.get(id) ?? id)
    .filter((id) => id !== root.id);
  const resolved = resolveReferences({ ...live, supersedesEventIds: supersedes }, alias);
  const event: CaseEvent = { ...resolved, id: root.id, recordedAt: root.recordedAt, status: 'active' };
  const occurredAt = live.occurredAt ?? root.occurredAt;
  if (occurredAt !== undefined) event.occurredAt = occurredAt;
  else delete event.occurredAt;
  return event;
}

/** An earlier member of a chain as a source of the directives the correction dropped. */
function formerSource(chain: Chain, member: CaseEvent, alias: ReadonlyMap<string, string>): CaseEvent {
  const resolved = resolveReferences(member, alias);
  return { ...resolved, id: chain.root.id, recordedAt: chain.root.recordedAt, status: 'active' };
}

// ---------------------------------------------------------------------------------------------
// The replay order of a correction

/** Types whose effect only acts on what other events created: a correction of one may wait for them. */
const ACTING_TYPES: ReadonlySet<EventType> = new Set<EventType>([
  'PRELIMINARY_RESPONSE_FILED',
  'STATEMENT_OF_RESPONSE_FILED',
  'INTERIM_RESPONSE_FILED',
  'SUPPLEMENT_FILED',
  'UPDATE_NOTICE_FILED',
  'EXTENSION_GRANTED',
  'INTERIM_RELIEF_REQUEST_DECIDED',
  'INTERIM_MEASURE_SUPERSEDED',
  'PARTY_REMOVED',
  'RELIEF_MARKED_MOOT_CONFIRMED',
  'RELIEF_WITHDRAWN',
  'DECISION_WITHOUT_RESPONSE',
  'JUDGMENT_ISSUED',
]);

/**
 * The replayed events a correction acts on: those whose directives it answers or extends, whose
 * measures or requests it replaces or decides, whose parties it names.
 */
function actedOn(event: CaseEvent, creatorOfDirective: (id: string) => string | undefined): Set<string> {
  const ids = new Set<string>();
  for (const id of list(event.relatedDirectiveIds)) {
    const creator = creatorOfDirective(id);
    if (creator !== undefined) ids.add(creator);
  }
  for (const id of list(event.supersedesEventIds)) ids.add(id);
  if (event.type === 'INTERIM_RELIEF_REQUEST_DECIDED') for (const id of list(event.dependsOnEventIds)) ids.add(id);
  for (const key of ['actorIds', 'targetIds'] as const) {
    for (const id of list(event[key])) if (id.endsWith('_party')) ids.add(id.slice(0, -'_party'.length));
  }
  ids.delete(event.id);
  return ids;
}

/**
 * A correction that only acts on what others created replays at its chain's place, unless it acts on
 * something the history creates only later (a filing corrected to answer an order recorded after it):
 * then it replays right after the last event it acts on, since nothing can answer a directive that
 * does not exist yet. Everything else keeps its order.
 */
function placeCorrections(
  ordered: CaseEvent[],
  standIns: ReadonlySet<CaseEvent>,
  creatorOfDirective: (id: string) => string | undefined,
): CaseEvent[] {
  const waiting = new Map<CaseEvent, Set<string>>();
  const position = new Map<string, number>();
  ordered.forEach((event, i) => position.set(event.id, i));
  ordered.forEach((event, i) => {
    if (!standIns.has(event) || !ACTING_TYPES.has(event.type)) return;
    const later = [...actedOn(event, creatorOfDirective)].filter((id) => (position.get(id) ?? -1) > i);
    if (later.length > 0) waiting.set(event, new Set(later));
  });
  if (waiting.size === 0) return ordered;

  const placed: CaseEvent[] = [];
  const held: CaseEvent[] = [];
  const release = (id: string) => {
    for (const event of held) {
      const needs = waiting.get(event)!;
      if (!needs.delete(id) || needs.size > 0) continue;
      held.splice(held.indexOf(event), 1);
      place(event);
      return release(id);
    }
  };
  const place = (event: CaseEvent) => {
    placed.push(event);
    release(event.id);
  };
  for (const event of ordered) {
    if (waiting.has(event) && waiting.get(event)!.size > 0) held.push(event);
    else place(event);
  }
  // What waits on itself through another correction replays at the end, in order.
  placed.push(...held);
  return placed;
}

// ---------------------------------------------------------------------------------------------
// The view

class ReplayView implements CaseEventIndex {
  readonly replay: readonly CaseEvent[];
  readonly replayPosition: ReadonlyMap<string, number>;
  readonly active: readonly CaseEvent[];
  private related: Map<string, CaseEvent[]> | undefined;
  private draftsById: Map<string, DirectiveDraft> | undefined;
  /** The directives of each correction as it replays. */
  private readonly drafts = new Map<CaseEvent, readonly DirectiveDraft[]>();
  private readonly byReplayId = new Map<string, CaseEvent>();
  private readonly chains: Chains | undefined;
  private readonly alias: ReadonlyMap<string, string>;

  constructor(
    readonly caseId: string,
    events: readonly CaseEvent[],
  ) {
    const caseEvents = events.filter((event) => event.caseId === caseId);
    const chains = findChains(caseEvents);
    this.chains = chains;
    this.alias = chains?.alias ?? new Map();

    const active: CaseEvent[] = [];
    const standIns = new Set<CaseEvent>();
    const placed = new Set<Chain>();
    for (const event of caseEvents) {
      const chain = chains?.byRoot.get(event.id);
      if (chain) {
        // A chain replays once, where its first event first stands.
        if (chain.live && !placed.has(chain)) {
          placed.add(chain);
          const replayed = standIn(chain, chain.live, this.alias);
          this.drafts.set(replayed, this.chainDrafts(chain, replayed));
          standIns.add(replayed);
          active.push(replayed);
        }
        continue;
      }
      if (event.status !== 'active' || (chains && this.alias.has(event.id))) continue;
      active.push(resolveReferences(event, this.alias));
    }
    this.active = active;
    for (const event of active) if (!this.byReplayId.has(event.id)) this.byReplayId.set(event.id, event);

    let replay = sortByRecordedAt([...active]);
    if (standIns.size > 0) replay = placeCorrections(replay, standIns, (id) => this.directiveDraft(id)?.source.id);
    this.replay = replay;
    const replayPosition = new Map<string, number>();
    replay.forEach((event, position) => {
      if (!replayPosition.has(event.id)) replayPosition.set(event.id, position);
    });
    this.replayPosition = replayPosition;
  }

  private chainDrafts(chain: Chain, replayed: CaseEvent): DirectiveDraft[] {
    const own = ownDirectiveIds(chain.live!).length;
    return chain.directiveIds.map((id, position) =>
      position < own
        ? { id, source: replayed, position, cancelled: false }
        : { id, source: formerSource(chain, chain.lastWithPosition[position]!, this.alias), position, cancelled: true },
    );
  }

  get relatedToDirective(): ReadonlyMap<string, readonly CaseEvent[]> {
    if (!this.related) {
      const related = new Map<string, CaseEvent[]>();
      for (const event of this.active) {
        for (const directiveId of new Set(list(event.relatedDirectiveIds))) {
          const events = related.get(directiveId);
          if (events) events.push(event);
          else related.set(directiveId, [event]);
        }
      }
      this.related = related;
    }
    return this.related;
  }

  directivesOf(event: CaseEvent): readonly DirectiveDraft[] {
    if (this.drafts.size > 0) {
      const standing = this.drafts.get(event);
      if (standing) return standing;
    }
    if (!RESPONSE_ORDER_TYPES.has(event.type) && event.type !== 'HEARING_DIRECTIVE_ISSUED') return NO_DRAFTS;
    return ownDirectiveIds(event).map((id, position) => ({ id, source: event, position, cancelled: false }));
  }

  directiveDraft(directiveId: string): DirectiveDraft | undefined {
    if (!this.draftsById) {
      const byId = new Map<string, DirectiveDraft>();
      for (const event of this.active) {
        for (const draft of this.directivesOf(event)) if (!byId.has(draft.id)) byId.set(draft.id, draft);
      }
      this.draftsById = byId;
    }
    return this.draftsById.get(this.entityIdOf(directiveId));
  }

  eventById(eventId: string): CaseEvent | undefined {
    return this.byReplayId.get(this.replayIdOf(eventId));
  }

  replayIdOf(eventId: string): string {
    return this.alias.get(eventId) ?? eventId;
  }

  entityIdOf(entityId: string): string {
    return this.alias.get(entityId) ?? entityId;
  }

  storedIdOf(eventId: string): string {
    return this.chains?.byRoot.get(this.replayIdOf(eventId))?.live?.id ?? eventId;
  }

  resolved(event: CaseEvent): CaseEvent {
    return resolveReferences(event, this.alias);
  }

  chainStatus(eventId: string): EventStatus | undefined {
    const chain = this.chains?.byRoot.get(this.replayIdOf(eventId));
    if (!chain) return undefined;
    return chain.live ? 'active' : chain.members[chain.members.length - 1]!.status;
  }

  correctorOf(eventId: string): CaseEvent | undefined {
    return this.chains?.correctorOf.get(eventId);
  }
}

// Event lists are replaced, not changed in place, whenever a case's events change; a list that did
// change length or ends since it was indexed is indexed again.
interface CachedIndex {
  length: number;
  first: CaseEvent | undefined;
  last: CaseEvent | undefined;
  index: CaseEventIndex;
}
const cache = new WeakMap<readonly CaseEvent[], Map<string, CachedIndex>>();

/** The replay view of one case in an event list, built once per list. */
export function caseEventIndex(caseId: string, events: readonly CaseEvent[]): CaseEventIndex {
  let byCase = cache.get(events);
  if (!byCase) {
    byCase = new Map();
    cache.set(events, byCase);
  }
  const first = events[0];
  const last = events[events.length - 1];
  const cached = byCase.get(caseId);
  if (cached && cached.length === events.length && cached.first === first && cached.last === last) {
    return cached.index;
  }
  const index = new ReplayView(caseId, events);
  byCase.set(caseId, { length: events.length, first, last, index });
  return index;
}

export function eventsRelatedToDirective(index: CaseEventIndex, directiveId: string): readonly CaseEvent[] {
  return index.relatedToDirective.get(directiveId) ?? NO_EVENTS;
}

/**
 * The case's events as they stood at an instant: those recorded by then, an event corrected since
 * then active again. (When an event was voided is not stored: a voided event stays voided.)
 */
export function caseEventsAsOf(caseId: string, events: readonly CaseEvent[], instant: string): CaseEvent[] {
  const index = caseEventIndex(caseId, events);
  const then: CaseEvent[] = [];
  for (const event of events) {
    if (event.caseId !== caseId || !(event.recordedAt <= instant)) continue;
    const corrector = event.status === 'corrected' ? index.correctorOf(event.id) : undefined;
    then.push(corrector && !(corrector.recordedAt <= instant) ? { ...event, status: 'active' } : event);
  }
  return then;
}
