// The active events of one case, indexed once per event list: in replay order, in the given order,
// and by the directives they relate to. The due-date and matrix views look events up per directive
// and per party many times over one list; the index keeps that a keyed lookup.

import { replayOrder } from './deriveCaseState';
import type { CaseEvent } from './types';

export interface CaseEventIndex {
  /** Active events of the case in the order the reducer replays them. */
  replay: readonly CaseEvent[];
  /** Position of each active event in `replay`. */
  replayPosition: ReadonlyMap<string, number>;
  /** Active events of the case in the order given. */
  active: readonly CaseEvent[];
  /** Active events of the case that relate to each directive, in the order given. */
  relatedToDirective: ReadonlyMap<string, readonly CaseEvent[]>;
}

const NO_EVENTS: readonly CaseEvent[] = [];

function buildIndex(caseId: string, events: readonly CaseEvent[]): CaseEventIndex {
  const replay = replayOrder(caseId, events);
  const replayPosition = new Map<string, number>();
  replay.forEach((event, position) => {
    if (!replayPosition.has(event.id)) replayPosition.set(event.id, position);
  });
  const active = events.filter((event) => event.caseId === caseId && event.status === 'active');
  const relatedToDirective = new Map<string, CaseEvent[]>();
  for (const event of active) {
    for (const directiveId of new Set(event.relatedDirectiveIds)) {
      const list = relatedToDirective.get(directiveId);
      if (list) list.push(event);
      else relatedToDirective.set(directiveId, [event]);
    }
  }
  return { replay, replayPosition, active, relatedToDirective };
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
  const index = buildIndex(caseId, events);
  byCase.set(caseId, { length: events.length, first, last, index });
  return index;
}

export function eventsRelatedToDirective(index: CaseEventIndex, directiveId: string): readonly CaseEvent[] {
  return index.relatedToDirective.get(directiveId) ?? NO_EVENTS;
}
