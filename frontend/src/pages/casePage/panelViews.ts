// The pure views behind the case state panels: the latest events, the day a measure was given, the
// reliefs' counters, and the directives laid out as chains of dependencies.

import { caseEventIndex } from '../../domain/caseEventIndex';
import { eventDay, eventsNewestFirst } from '../../domain/eventDate';
import { partyDisplayLabel } from '../../domain/directivePartyMatrix';
import type { CaseEvent, CaseState, DirectiveStatus, Relief, ReliefStatus, Tone } from '../../domain/types';
import { DIRECTIVE_STATUS_LABELS, DIRECTIVE_STATUS_TONES } from '../../domain/vocabulary';

export const RECENT_EVENTS_COUNT = 3;

/** The most recent active events, newest first by the day each happened, as the history orders them. */
export function recentActiveEvents(events: readonly CaseEvent[], count = RECENT_EVENTS_COUNT): CaseEvent[] {
  return eventsNewestFirst(
    events.filter((event) => event.status === 'active'),
    events,
  ).slice(0, count);
}

/**
 * The day a measure was given: the date its event says the measure was given on, else the user's
 * local calendar day of the moment the event was recorded (a corrected order's, unless the correction
 * gives a date); none when the event is not in the list.
 */
export function measureIssuedOn(caseId: string, createdByEventId: string, events: readonly CaseEvent[]): string | undefined {
  const event = caseEventIndex(caseId, events).eventById(createdByEventId);
  return event ? eventDay(event) : undefined;
}

export const RELIEF_COUNTER_GROUPS: readonly { caption: string; statuses: readonly ReliefStatus[] }[] = [
  { caption: 'פתוח', statuses: ['live', 'interim_granted'] },
  { caption: 'הוכרע', statuses: ['granted', 'denied', 'partially_resolved', 'dismissed_with_case'] },
  { caption: 'התייתר', statuses: ['moot_user_confirmed', 'withdrawn'] },
];

export function reliefCounters(reliefs: readonly Relief[]): { caption: string; count: number }[] {
  return RELIEF_COUNTER_GROUPS.map(({ caption, statuses }) => ({
    caption,
    count: reliefs.filter((relief) => statuses.includes(relief.status)).length,
  }));
}

// ---------------------------------------------------------------------------------------------
// Dependencies between directives

export interface DependencyItem {
  id: string;
  label: string;
  /** The responsible parties' names, each shown apart; none is shown as "—". */
  responsibleLabels: string[];
  statusLabel: string;
  tone: Tone;
  active: boolean;
  dependsOn: string[];
  /** "תיפתח לאחר: ..." labels, an unknown dependency by its id. */
  dependencyLabels: string[];
}

/** Above this many directives the panel opens in the reduced view. */
export const DEPENDENCY_FULL_VIEW_MAX = 8;
/** The reduced view drops inactive items only above this many directives. */
export const DEPENDENCY_REDUCE_ABOVE = 10;

export function dependencyItems(state: CaseState): DependencyItem[] {
  return state.directives.map((directive) => {
    const status: DirectiveStatus = directive.status;
    const responsible = directive.responsibleActorIds.map((id) => partyDisplayLabel(state, id, false));
    return {
      id: directive.id,
      label: directive.label,
      responsibleLabels: responsible,
      statusLabel: DIRECTIVE_STATUS_LABELS[status] ?? status,
      tone: DIRECTIVE_STATUS_TONES[status] ?? 'neutral',
      active: status === 'open' || status === 'partially_fulfilled',
      dependsOn: [...directive.dependsOnDirectiveIds],
      dependencyLabels: directive.dependsOnDirectiveIds.map(
        (id) => state.directives.find((d) => d.id === id)?.label ?? id,
      ),
    };
  });
}

/** The reduced view: everything up to ten items; above that the active items and their direct dependants. */
export function reducedDependencyItems(items: readonly DependencyItem[]): DependencyItem[] {
  if (items.length <= DEPENDENCY_REDUCE_ABOVE) return [...items];
  const activeIds = new Set(items.filter((item) => item.active).map((item) => item.id));
  return items.filter((item) => item.active || item.dependsOn.some((id) => activeIds.has(id)));
}

/**
 * The shown items in groups of items linked by dependencies on each other, groups in the order of
 * their first member; inside a group breadth-first from the members that depend on no other member,
 * members on a cycle (never reached) last, each in list order.
 */
export function dependencyGroups(items: readonly DependencyItem[]): DependencyItem[][] {
  const index = new Map(items.map((item, position) => [item.id, position]));
  const parent = items.map((_, position) => position);
  const find = (position: number): number => {
    while (parent[position] !== position) {
      parent[position] = parent[parent[position]!]!;
      position = parent[position]!;
    }
    return position;
  };
  items.forEach((item, position) => {
    for (const dependency of item.dependsOn) {
      const other = index.get(dependency);
      if (other !== undefined) parent[find(position)] = find(other);
    }
  });
  const byRoot = new Map<number, DependencyItem[]>();
  items.forEach((item, position) => {
    const root = find(position);
    const members = byRoot.get(root);
    if (members) members.push(item);
    else byRoot.set(root, [item]);
  });

  return [...byRoot.values()].map((members) => {
    const inGroup = new Set(members.map((m) => m.id));
    const dependsOnMember = (item: DependencyItem) => item.dependsOn.some((id) => inGroup.has(id));
    const queue = members.filter((m) => !dependsOnMember(m));
    const placed = new Set<string>();
    const ordered: DependencyItem[] = [];
    for (let next = 0; next < queue.length; next += 1) {
      const item = queue[next]!;
      if (placed.has(item.id)) continue;
      placed.add(item.id);
      ordered.push(item);
      for (const member of members) {
        if (member.dependsOn.includes(item.id)) queue.push(member);
      }
    }
    for (const member of members) if (!placed.has(member.id)) ordered.push(member);
    return ordered;
  });
}
