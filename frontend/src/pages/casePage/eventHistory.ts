// The event history's list: every event newest first, the category filter, the pages of eight and the
// grouping by day.

import { EVENT_CATEGORIES, eventHistoryCategoryOf, type EventCategory } from '../../domain/eventCatalog';
import type { CaseEvent } from '../../domain/types';

export const HISTORY_PAGE_SIZE = 8;

export type HistoryFilter = 'all' | EventCategory;
export const HISTORY_FILTERS: readonly HistoryFilter[] = ['all', ...EVENT_CATEGORIES];

/**
 * The events under the filter, of every status, by `recordedAt` newest first (text order; events
 * recorded at the same instant keep their order). The filing of the case and the civil timeline's
 * own events belong to no category and show only under "all".
 */
export function historyEvents(events: readonly CaseEvent[], filter: HistoryFilter): CaseEvent[] {
  const sorted = [...events].sort((a, b) => (a.recordedAt < b.recordedAt ? 1 : a.recordedAt > b.recordedAt ? -1 : 0));
  if (filter === 'all') return sorted;
  return sorted.filter((event) => eventHistoryCategoryOf(event.type) === filter);
}

/** The first `shown` events and how many are left for the "show more" button. */
export function historyPage<T>(events: readonly T[], shown: number): { rows: T[]; remaining: number } {
  const rows = events.slice(0, Math.max(0, shown));
  return { rows, remaining: events.length - rows.length };
}

export interface HistoryDay<T> {
  /** The date part of `recordedAt` (YYYY-MM-DD), as the rows print it. */
  day: string;
  events: T[];
}

/** Consecutive events recorded on the same date form one group under that date. */
export function groupByDay<T extends Pick<CaseEvent, 'recordedAt'>>(events: readonly T[]): HistoryDay<T>[] {
  const groups: HistoryDay<T>[] = [];
  for (const event of events) {
    const day = event.recordedAt.slice(0, 10);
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
