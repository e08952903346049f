// The event history's list: every event newest first by the day it happened, the category filter, the
// pages of eight and the grouping by that day.

import { EVENT_CATEGORIES, eventHistoryCategoryOf, type EventCategory } from '../../domain/eventCatalog';
import { eventAsDated, eventDay, eventsNewestFirst } from '../../domain/eventDate';
import type { CaseEvent } from '../../domain/types';

export const HISTORY_PAGE_SIZE = 8;

export type HistoryFilter = 'all' | EventCategory;
export const HISTORY_FILTERS: readonly HistoryFilter[] = ['all', ...EVENT_CATEGORIES];

/**
 * The events under the filter, of every status, newest first by the day each happened and, on one day,
 * by the moment it was recorded. The filing of the case and the civil timeline's own events belong to
 * no category and show only under "all".
 */
export function historyEvents(events: readonly CaseEvent[], filter: HistoryFilter): CaseEvent[] {
  const sorted = eventsNewestFirst(events);
  if (filter === 'all') return sorted;
  return sorted.filter((event) => eventHistoryCategoryOf(event.type) === filter);
}

/** The first `shown` events and how many are left for the "show more" button. */
export function historyPage<T>(events: readonly T[], shown: number): { rows: T[]; remaining: number } {
  const rows = events.slice(0, Math.max(0, shown));
  return { rows, remaining: events.length - rows.length };
}

export interface HistoryDay<T> {
  /** The day the events happened (YYYY-MM-DD), the day their rows show. */
  day: string;
  events: T[];
}

/**
 * Consecutive events that happened on the same day form one group under that day (each event dated as
 * the lists date it, within all the case's events).
 */
export function groupByDay<T extends CaseEvent>(events: readonly T[], all: readonly CaseEvent[] = events): HistoryDay<T>[] {
  const groups: HistoryDay<T>[] = [];
  for (const event of events) {
    const day = eventDay(eventAsDated(event, all));
    const last = groups.at(-1);
    if (last && last.day === day) last.events.push(event);
    else groups.push({ day, events: [event] });
  }
  return groups;
}

/** The case's documents associated with one event, in the documents' order. */
export function eventDocuments<D extends { id: string }>(
  documents: readonly D[],
  associations: readonly { documentId: string; kind: string; targetId: string }[],
  eventId: string,
): D[] {
  const linked = new Set(associations.filter((a) => a.kind === 'event' && a.targetId === eventId).map((a) => a.documentId));
  return documents.filter((document) => linked.has(document.id));
}

/** Where an event's documents are listed in the document centre. */
export function eventDocumentsPath(caseId: string, eventId: string): string {
  const query = new URLSearchParams({ kind: 'event', targetId: eventId });
  return `/case/${encodeURIComponent(caseId)}/documents?${query.toString()}`;
}
