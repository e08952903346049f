// The part of the home list's work that turns stored cases and their events into list rows, shared by
// the page and the derivation workers (caseListWorker): the same code derives a row wherever it runs.
//
// A source is one case's record, its events and the revision its case had when both were read (in one
// read, so the three belong together). A derived row carries that revision: the list shows it only
// while its case still has that revision, and it is kept only under it.

import { storedCaseSummary, readStoredCaseSummary, unreadableCaseRow, type StoredListRow } from '../domain/caseSummary';
import { PROCEDURE_TYPE_VALUES, type CaseEvent, type CaseRecord } from '../domain/types';
import type { CaseListCacheEntry, VelmoraDb } from './browserDb';

/** A row derived from one source. */
export interface DerivedListRow {
  caseId: string;
  /** The revision of the case when its record and events were read, as a key (see `revisionKey`). */
  seenRevision: string;
  /** The row's part that does not depend on today, or the placeholder of a case that cannot be shown. */
  summary: StoredListRow;
  /** The summary reads back as a kept row would (a placeholder is never kept: it is derived again). */
  keep: boolean;
}

/**
 * The revision of a browser-mode kept entry as a key: none, the revision text, or damaged. Every write
 * gives a case a new revision text or drops its entry with the case, so an entry that is still damaged
 * when a row is kept was not written since it was read.
 */
export function revisionKey(entry: unknown): string {
  if (entry === undefined) return 'none';
  const revision = (entry as { revision?: unknown } | null)?.revision;
  return typeof revision === 'string' ? `revision:${revision}` : 'damaged';
}

/** The core's revision of a case (a number) as a key of the same kind. */
export function coreRevisionKey(revision: unknown): string {
  return `core:${JSON.stringify(revision ?? null)}`;
}

/** The core's revision back from its key. */
export function coreRevisionOf(key: string): unknown {
  return JSON.parse(key.slice('core:'.length));
}

/** Procedure types the rules know; any other value would be counted by another procedure's rules. */
const KNOWN_PROCEDURES: ReadonlySet<unknown> = new Set(PROCEDURE_TYPE_VALUES);

/**
 * Derives one row from a source; its summary is checked the way a kept row is read back. A record or a
 * history the row cannot be made of (the derivation fails, or its summary would not read back whole)
 * gives the case's placeholder instead: the list shows the others beside it.
 */
export function deriveListRow(caseRecord: CaseRecord, events: readonly CaseEvent[], seenRevision: string): DerivedListRow {
  const caseId = caseRecord.id;
  try {
    if (KNOWN_PROCEDURES.has(caseRecord.procedureType)) {
      const summary = storedCaseSummary(caseRecord, events);
      if (readStoredCaseSummary(JSON.parse(JSON.stringify(summary)), caseId) !== undefined) {
        return { caseId, seenRevision, summary, keep: true };
      }
    }
  } catch {
    // A damaged history: the placeholder below.
  }
  return { caseId, seenRevision, summary: unreadableCaseRow(caseId, caseRecord), keep: false };
}

/**
 * A batch of browser-mode cases to derive: their ids in key order. `dense` says that most cases between
 * the first and the last id are in the batch, so the stores are read by one range each (a few large
 * reads) instead of case by case.
 */
export interface BrowserBatch {
  caseIds: string[];
  dense: boolean;
}

/**
 * Reads the batch's cases, their events and their kept entries in one read transaction (one consistent
 * moment of the store) and derives their rows. A case that is gone by then gives no row.
 *
 * The events are read case by case, all requests at once: IndexedDB answers many small reads of the
 * `caseId` index two to three times faster than one read of the range of the batch's cases.
 */
export async function deriveBrowserBatch(db: VelmoraDb, batch: BrowserBatch): Promise<DerivedListRow[]> {
  const { caseIds } = batch;
  if (caseIds.length === 0) return [];
  const first = caseIds[0]!;
  const last = caseIds[caseIds.length - 1]!;
  const [records, eventsByCase, entries] = await db.transaction('r', db.cases, db.events, db.caseListCache, () =>
    Promise.all([
      batch.dense ? db.cases.where(':id').between(first, last, true, true).toArray() : db.cases.bulkGet(caseIds),
      Promise.all(caseIds.map((caseId) => db.events.where('caseId').equals(caseId).toArray())),
      batch.dense ? db.caseListCache.where(':id').between(first, last, true, true).toArray() : db.caseListCache.bulkGet(caseIds),
    ]),
  );
  const recordById = new Map<unknown, CaseRecord>();
  for (const record of records) if (record) recordById.set(record.id, record);
  const entryById = new Map<unknown, CaseListCacheEntry>();
  for (const entry of entries) if (entry) entryById.set(entry.caseId, entry);
  const rows: DerivedListRow[] = [];
  caseIds.forEach((caseId, at) => {
    const record = recordById.get(caseId);
    if (record) rows.push(deriveListRow(record, eventsByCase[at]!, revisionKey(entryById.get(caseId))));
  });
  return rows;
}

/** One case as the core's `get_case_list_sources` gives it. */
export interface CoreListSource {
  caseRecord: CaseRecord;
  revision: unknown;
  events: CaseEvent[];
}

/** Derives the rows of the core's answer to `get_case_list_sources` (its UTF-8 JSON text). */
export function deriveCoreSources(answer: ArrayBuffer): DerivedListRow[] {
  const sources = JSON.parse(new TextDecoder().decode(answer)) as CoreListSource[];
  return sources.map((source) => deriveListRow(source.caseRecord, source.events, coreRevisionKey(source.revision)));
}

// ---------------------------------------------------------------------------------------------------
// The messages of a derivation worker

/** One batch for a worker: a browser-mode batch it reads itself. */
export interface DerivationRequest {
  id: number;
  kind: 'browser';
  dbName: string;
  batch: BrowserBatch;
}

export type DerivationAnswer = { id: number; rows: DerivedListRow[] } | { id: number; error: string };

/** Answers one request (in a worker, or on the page when no worker can). A failure is answered, not thrown. */
export async function handleDerivationRequest(
  request: DerivationRequest,
  database: (name: string) => VelmoraDb,
): Promise<DerivationAnswer> {
  try {
    return { id: request.id, rows: await deriveBrowserBatch(database(request.dbName), request.batch) };
  } catch (failure) {
    return { id: request.id, error: failure instanceof Error ? `${failure.name}: ${failure.message}` : String(failure) };
  }
}
