// The home list's rows, built from kept summaries where they provably match the stored history and
// derived from the events everywhere else. What was derived is kept afterwards (only the part of a row
// that does not depend on today), so the next load reads one small entry per case instead of all events.
//
// Browser mode keeps the rows in IndexedDB beside the records (see caseRepositoryBrowser for the
// revision every write gives its cases); desktop mode asks the core for all rows in one command and
// hands the derived ones back, and the core keeps a row only at the revision it was derived from (the
// database's triggers give a case a new revision with every write of it or its events).

import {
  paintCaseSummary,
  readStoredCaseSummary,
  storedCaseSummary,
  type CaseSummary,
  type StoredCaseSummary,
} from '../domain/caseSummary';
import type { CaseEvent, CaseRecord } from '../domain/types';
import { newCaseRevision, type CaseListCacheEntry, type VelmoraDb } from './browserDb';
import { caseRepository } from './caseRepository';
import { invokeCommand } from './invokeCommand';

/** Latest `updatedAt` first; equal values keep the incoming order. */
export function sortRowsByUpdated(rows: CaseSummary[]): CaseSummary[] {
  return [...rows].sort((a, b) => b.updatedAt.localeCompare(a.updatedAt));
}

/** Groups events by case id, keeping each case's events in the order given. */
function groupByCase(events: readonly CaseEvent[]): Map<string, CaseEvent[]> {
  const byCase = new Map<string, CaseEvent[]>();
  for (const event of events) {
    const list = byCase.get(event.caseId);
    if (list) list.push(event);
    else byCase.set(event.caseId, [event]);
  }
  return byCase;
}

/** A derived row's stored part, when it reads back as a kept row would; else it is not kept. */
function keepable(summary: StoredCaseSummary, caseId: string): StoredCaseSummary | undefined {
  return readStoredCaseSummary(JSON.parse(JSON.stringify(summary)), caseId);
}

// ---------------------------------------------------------------------------------------------------
// Browser mode

/** A row derived during a load, with the revision its case had when its events were read. */
export interface DerivedBrowserRow {
  caseId: string;
  seenRevision: string;
  summary: StoredCaseSummary;
}

export interface BrowserListLoad {
  cases: CaseSummary[];
  /** Rows derived by this load that may be kept (`keepBrowserRows`). */
  derived: DerivedBrowserRow[];
}

/**
 * The revision of a kept entry as a key: none, the revision text, or damaged. Every write gives a case a
 * new revision text or drops its entry with the case, so an entry that is still damaged when a row is
 * kept was not written since it was read.
 */
function revisionKey(entry: unknown): string {
  if (entry === undefined) return 'none';
  const revision = (entry as { revision?: unknown } | null)?.revision;
  return typeof revision === 'string' ? `revision:${revision}` : 'damaged';
}

/**
 * Reads every case, its kept entry and the events of the cases whose entry is missing, damaged, or kept
 * under another stamp, all in one read transaction (one consistent moment of the store); derives the
 * missing rows and paints all of them for `now`.
 */
export async function loadBrowserList(db: VelmoraDb, stamp: string, now: Date = new Date()): Promise<BrowserListLoad> {
  const read = await db.transaction('r', db.cases, db.events, db.caseListCache, async () => {
    // Only the keys of the cases: a kept row holds all the list shows of its case record.
    const [caseIds, entryList] = await Promise.all([db.cases.toCollection().primaryKeys(), db.caseListCache.toArray()]);
    const entries = new Map<unknown, CaseListCacheEntry>(entryList.map((entry) => [entry.caseId, entry]));
    const kept = new Map<string, StoredCaseSummary>();
    for (const caseId of caseIds) {
      const summary = keptSummary(entries.get(caseId), caseId, stamp);
      if (summary) kept.set(caseId, summary);
    }
    const missingIds = caseIds.filter((caseId) => !kept.has(caseId));
    const missing = (await db.cases.bulkGet(missingIds)).filter((record): record is CaseRecord => record !== undefined);
    let events: CaseEvent[] = [];
    if (missingIds.length === caseIds.length) events = await db.events.toArray();
    else if (missingIds.length > 0) events = await db.events.where('caseId').anyOf(missingIds).toArray();
    return { caseIds, entries, kept, missing, events };
  });

  const byCase = groupByCase(read.events);
  const derivedById = new Map<string, StoredCaseSummary>();
  const derived: DerivedBrowserRow[] = [];
  for (const caseRecord of read.missing) {
    const summary = storedCaseSummary(caseRecord, byCase.get(caseRecord.id) ?? []);
    derivedById.set(caseRecord.id, summary);
    const keep = keepable(summary, caseRecord.id);
    if (keep) derived.push({ caseId: caseRecord.id, seenRevision: revisionKey(read.entries.get(caseRecord.id)), summary: keep });
  }
  const rows: CaseSummary[] = [];
  for (const caseId of read.caseIds) {
    const summary = read.kept.get(caseId) ?? derivedById.get(caseId);
    if (summary) rows.push(paintCaseSummary(summary, now));
  }
  return { cases: sortRowsByUpdated(rows), derived };
}

function keptSummary(entry: CaseListCacheEntry | undefined, caseId: string, stamp: string): StoredCaseSummary | undefined {
  if (entry === undefined || entry.stamp !== stamp || typeof entry.revision !== 'string') return undefined;
  return readStoredCaseSummary(entry.summary, caseId);
}

/**
 * Keeps the derived rows whose case still exists with the revision that the load saw, in one write
 * transaction (so no write of the case can fall between the check and the keeping); returns how many
 * were kept. A row whose case changed meanwhile is dropped: the next load derives it again. One
 * transaction, not several: each one that commits runs the live query again, and a load that finds
 * rows still missing reads their events and derives them again.
 */
export async function keepBrowserRows(db: VelmoraDb, stamp: string, derived: readonly DerivedBrowserRow[]): Promise<number> {
  if (derived.length === 0) return 0;
  return db.transaction('rw', db.cases, db.caseListCache, async () => {
    const ids = derived.map((row) => row.caseId);
    const [present, entries] = await Promise.all([
      db.cases.where(':id').anyOf(ids).primaryKeys(),
      db.caseListCache.bulkGet(ids),
    ]);
    const existing = new Set<string>(present);
    const kept: CaseListCacheEntry[] = [];
    derived.forEach((row, index) => {
      const entry = entries[index];
      if (!existing.has(row.caseId) || revisionKey(entry) !== row.seenRevision) return;
      const revision = typeof entry?.revision === 'string' ? entry.revision : newCaseRevision();
      kept.push({ caseId: row.caseId, revision, stamp, summary: row.summary });
    });
    if (kept.length > 0) await db.caseListCache.bulkPut(kept);
    return kept.length;
  });
}

// ---------------------------------------------------------------------------------------------------
// Desktop mode

/** One case as `get_case_list_rows` gives it: the kept row when the core has one for the stamp, else the events. */
export interface CoreCaseListRow {
  caseRecord: CaseRecord;
  revision: unknown;
  summary?: unknown;
  events?: CaseEvent[];
}

/** A derived row to hand back to the core with `put_case_list_summaries`. */
export interface CoreSummaryWrite {
  caseId: string;
  revision: unknown;
  stamp: string;
  summary: StoredCaseSummary;
}

export interface DesktopListLoad {
  cases: CaseSummary[];
  derived: CoreSummaryWrite[];
}

/**
 * All rows in one command. A case whose kept row is damaged (or that came with neither a row nor its
 * events) has its events read on their own and its row derived; the rows are painted for `now`.
 */
export async function loadDesktopList(
  stamp: string,
  now: Date = new Date(),
  eventsForCase: (caseId: string) => Promise<CaseEvent[]> = (caseId) => caseRepository.getEventsForCase(caseId),
): Promise<DesktopListLoad> {
  const listed = await invokeCommand<CoreCaseListRow[]>('get_case_list_rows', { stamp });
  const derived: CoreSummaryWrite[] = [];
  const rows: CaseSummary[] = [];
  for (const row of listed) {
    const caseId = row.caseRecord.id;
    let summary = row.summary === undefined ? undefined : readStoredCaseSummary(row.summary, caseId);
    if (summary === undefined) {
      const events = row.summary === undefined && Array.isArray(row.events) ? row.events : await eventsForCase(caseId);
      summary = storedCaseSummary(row.caseRecord, events);
      const keep = keepable(summary, caseId);
      if (keep) derived.push({ caseId, revision: row.revision, stamp, summary: keep });
    }
    rows.push(paintCaseSummary(summary, now));
  }
  return { cases: sortRowsByUpdated(rows), derived };
}

/** How many rows one `put_case_list_summaries` carries (the core takes up to 20,000). */
export const KEEP_BATCH = 2000;

/** Hands derived rows to the core to keep; gives how many it kept (it refuses rows of changed cases). */
export async function keepDesktopRows(derived: readonly CoreSummaryWrite[]): Promise<number> {
  let kept = 0;
  for (let start = 0; start < derived.length; start += KEEP_BATCH) {
    kept += await invokeCommand<number>('put_case_list_summaries', { summaries: derived.slice(start, start + KEEP_BATCH) });
  }
  return kept;
}
