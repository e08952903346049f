// The home list's rows, built from kept summaries where they provably match the stored history and
// derived from the events everywhere else. What was derived is kept afterwards (only the part of a row
// that does not depend on today), so the next load reads one small entry per case instead of all events.
//
// A load has two steps. First the index: every case's id and revision, with its kept row where one was
// kept under this stamp and reads back whole (browser mode: two reads of IndexedDB; desktop mode: one
// command, `get_case_list_rows`, that carries no events). Then the fill: the cases without a kept row are
// derived in batches, each batch read whole at one moment (its records, events and revisions), in browser
// mode in a pool of workers when there are many (derivationPool), in the window on the page, and the rows
// are painted as the batches come in. A
// derived row is shown only while its case still has the revision it was derived at, and kept only under
// it: browser mode keeps the rows in IndexedDB beside the records (caseRepositoryBrowser gives every write
// a new revision of the cases it touches); desktop mode hands them back to the core, whose triggers give
// a case a new revision with every write of it or its events.

import {
  isUnreadableRow,
  paintCaseSummary,
  readStoredCaseSummary,
  type CaseListRow,
  type StoredCaseSummary,
  type StoredListRow,
} from '../domain/caseSummary';
import { newCaseRevision, type CaseListCacheEntry, type VelmoraDb } from './browserDb';
import {
  coreRevisionKey,
  coreRevisionOf,
  deriveBrowserBatch,
  deriveCoreSources,
  revisionKey,
  type BrowserBatch,
  type DerivedListRow,
} from './caseListSources';
import { createDerivationPool, type DerivationPool } from './derivationPool';
import { invokeCommand } from './invokeCommand';

export type { DerivedListRow } from './caseListSources';

const collator = new Intl.Collator();

/**
 * Latest `updatedAt` first; equal values keep the incoming order. Placeholders of cases that cannot be
 * shown have no such time: they come first, where they are seen.
 */
export function sortRowsByUpdated<T extends CaseListRow>(rows: T[]): T[] {
  return [...rows].sort((a, b) => {
    if (isUnreadableRow(a) || isUnreadableRow(b)) return Number(isUnreadableRow(b)) - Number(isUnreadableRow(a));
    return collator.compare(b.updatedAt, a.updatedAt);
  });
}

/** Every case of the list, with what was kept for it. */
export interface ListIndex {
  /** Every case's id, in the order the rows are listed before they are sorted. */
  caseIds: string[];
  /** Each case's revision, as a key (`revisionKey`, `coreRevisionKey`). */
  revisions: Map<string, string>;
  /** The rows kept under this stamp that read back whole. */
  kept: Map<string, StoredCaseSummary>;
}

/** The cases of the index that have neither a kept row nor a row derived at their current revision. */
export function missingCases(index: ListIndex, derived: ReadonlyMap<string, DerivedListRow>): string[] {
  return index.caseIds.filter((caseId) => !index.kept.has(caseId) && derived.get(caseId)?.seenRevision !== index.revisions.get(caseId));
}

/** The rows that can be shown now: kept ones, and derived ones whose case still has their revision. */
export function availableSummaries(index: ListIndex, derived: ReadonlyMap<string, DerivedListRow>): StoredListRow[] {
  const summaries: StoredListRow[] = [];
  for (const caseId of index.caseIds) {
    const kept = index.kept.get(caseId);
    if (kept) {
      summaries.push(kept);
      continue;
    }
    const row = derived.get(caseId);
    if (row && row.seenRevision === index.revisions.get(caseId)) summaries.push(row.summary);
  }
  return summaries;
}

/** Paints summaries for a day, painting each summary once per day however often the list is built. */
export class RowPainter {
  private readonly painted = new WeakMap<StoredCaseSummary, { day: string; row: CaseListRow }>();

  paint(summaries: readonly StoredListRow[], now: Date = new Date()): CaseListRow[] {
    const day = `${now.getFullYear()}-${now.getMonth()}-${now.getDate()}`;
    const rows = summaries.map((summary) => {
      // A placeholder shows nothing that counts from today.
      if (isUnreadableRow(summary)) return summary;
      const known = this.painted.get(summary);
      if (known && known.day === day) return known.row;
      const row = paintCaseSummary(summary, now);
      this.painted.set(summary, { day, row });
      return row;
    });
    return sortRowsByUpdated(rows);
  }
}

/** The rows of a whole load, painted for `now`, latest change first. */
export function assembleRows(index: ListIndex, derived: ReadonlyMap<string, DerivedListRow>, now: Date = new Date()): CaseListRow[] {
  return new RowPainter().paint(availableSummaries(index, derived), now);
}

/** A derived row that may be kept: a whole summary (a placeholder is derived again at every load). */
function keepable(row: DerivedListRow): row is DerivedListRow & { summary: StoredCaseSummary } {
  return row.keep && !isUnreadableRow(row.summary);
}

function keptSummary(entry: CaseListCacheEntry | undefined, caseId: string, stamp: string): StoredCaseSummary | undefined {
  if (entry === undefined || entry.stamp !== stamp || typeof entry.revision !== 'string') return undefined;
  return readStoredCaseSummary(entry.summary, caseId);
}

// ---------------------------------------------------------------------------------------------------
// Fill: deriving the missing rows in batches

/** Below this many missing rows, they are derived on the page in one batch: starting workers costs more. */
export const PAGE_FILL_LIMIT = 40;

/** The size of a batch for `missing` rows over `workers` workers: about four batches per worker, at most `most`. */
export function batchSize(missing: number, workers: number, most = 200): number {
  return Math.min(most, Math.max(20, Math.ceil(missing / (Math.max(1, workers) * 4))));
}

/**
 * Inside the window the page derives the missing rows itself, one batch of at most 20 cases at a time
 * (a batch takes the page some 5 to 20 ms), and waits for the core's reading of the next one in between.
 * A worker there holds a heap of its own inside the web process beside the page's, and a page kept busy
 * without a pause gives the engine no idle moment to collect: at 2,000 cases one worker on batches of
 * 50 took the process some 40 MiB higher than the page alone, and reading the next batch while deriving
 * one some 50 MiB more (the list filled sooner: the core reads 2,000 cases in some 1.5 to 2 s).
 */
export const WINDOW_BATCH = 20;

/** `ids` cut into pieces of at most `size`, in order. */
export function chunk<T>(ids: readonly T[], size: number): T[][] {
  const pieces: T[][] = [];
  for (let start = 0; start < ids.length; start += size) pieces.push(ids.slice(start, start + size));
  return pieces;
}

/**
 * Browser-mode batches of the missing cases, in key order: each holds up to `size` of them, and is dense
 * when at least half of the cases between its first and last id are in it (it is then read by ranges).
 */
export function browserBatches(caseIdsInKeyOrder: readonly string[], missing: readonly string[], size: number): BrowserBatch[] {
  const wanted = new Set(missing);
  const batches: BrowserBatch[] = [];
  let current: string[] = [];
  let span = 0;
  const close = () => {
    if (current.length > 0) batches.push({ caseIds: current, dense: current.length * 2 >= span });
    current = [];
    span = 0;
  };
  for (const caseId of caseIdsInKeyOrder) {
    if (current.length > 0) span += 1;
    if (!wanted.has(caseId)) continue;
    if (current.length === 0) span = 1;
    current.push(caseId);
    if (current.length >= size) close();
  }
  close();
  return batches;
}

/** A fill under way: `done` settles when every batch has been derived (or one has failed); `cancel` stops it. */
export interface Fill {
  done: Promise<void>;
  cancel(): void;
}

/**
 * Runs `derive` over the batches, `concurrency` at a time, handing each batch's rows to `onRows` as they
 * come. After a failure no further batch is started and `done` rejects; after `cancel` nothing more is
 * handed over.
 */
export function runFill<B>(
  batches: readonly B[],
  derive: (batch: B) => Promise<DerivedListRow[]>,
  concurrency: number,
  onRows: (rows: DerivedListRow[]) => void,
  onCancel: () => void = () => {},
): Fill {
  let next = 0;
  let stopped = false;
  const lane = async () => {
    while (!stopped && next < batches.length) {
      const batch = batches[next++]!;
      const rows = await derive(batch);
      if (!stopped) onRows(rows);
    }
  };
  const done = Promise.all(Array.from({ length: Math.max(1, concurrency) }, lane)).then(
    () => undefined,
    (failure: unknown) => {
      if (stopped) return;
      stopped = true;
      throw failure;
    },
  );
  return {
    done,
    cancel() {
      if (stopped) return;
      stopped = true;
      onCancel();
    },
  };
}

/**
 * About one screen of rows. A browser-mode fill with workers derives this many first, on the page, and
 * starts the workers only then: a worker loads the derivation code and opens the database before it
 * reads its first batch, which takes longer than the page takes to read and derive one screen, and eight
 * workers starting at once slowed the page's own read of that screen several times over.
 */
export const FIRST_SCREEN_ROWS = 20;

/** A pool for a fill of `missing` rows; none (the page derives) when they are few. */
function poolFor(missing: number, makePool: () => DerivationPool): DerivationPool | undefined {
  return missing > PAGE_FILL_LIMIT ? makePool() : undefined;
}

/** Derives the missing browser-mode rows, in workers when there are many. */
export function fillBrowserRows(
  db: VelmoraDb,
  index: ListIndex,
  missing: readonly string[],
  onRows: (rows: DerivedListRow[]) => void,
  makePool: () => DerivationPool = createDerivationPool,
): Fill {
  const pool = poolFor(missing.length, makePool);
  // The index lists the cases in key order, which the range reads of a dense batch follow.
  const keyOrder = index.caseIds;
  if (!pool) return runFill([{ caseIds: [...missing].sort(compareKeys), dense: false }], (batch) => deriveBrowserBatch(db, batch), 1, onRows);
  const first = browserBatches(keyOrder, missing, FIRST_SCREEN_ROWS)[0]!;
  const inFirst = new Set(first.caseIds);
  const rest = missing.filter((caseId) => !inFirst.has(caseId));
  const batches = [first, ...browserBatches(keyOrder, rest, batchSize(rest.length, pool.size))];
  const firstScreen = deriveBrowserBatch(db, first);
  // One lane more than the workers: the page's, which takes the first screen and then hands batches to
  // the workers like the others.
  const fill = runFill(
    batches,
    (batch) => (batch === first ? firstScreen : firstScreen.then(() => pool.derive({ kind: 'browser', db, batch }))),
    pool.size + 1,
    onRows,
    () => pool.close(),
  );
  void fill.done.then(
    () => pool.close(),
    () => pool.close(),
  );
  return fill;
}

/** IndexedDB's order of text keys (UTF-16 code units). */
function compareKeys(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}

/**
 * The core's records, events and revisions of the cases: its answer is the bytes of the JSON text
 * (`CoreListSource[]`).
 */
function coreSources(caseIds: readonly string[]): Promise<ArrayBuffer> {
  return invokeCommand<ArrayBuffer>('get_case_list_sources', { caseIds });
}

/** Derives the missing desktop-mode rows on the page, one batch after another (see `WINDOW_BATCH`). */
export function fillDesktopRows(missing: readonly string[], onRows: (rows: DerivedListRow[]) => void): Fill {
  return runFill(chunk(missing, WINDOW_BATCH), async (ids) => deriveCoreSources(await coreSources(ids)), 1, onRows);
}

// ---------------------------------------------------------------------------------------------------
// Browser mode

/**
 * How many kept entries one request of the index reads. IndexedDB answers many requests of some hundred
 * entries each, all made at once, two to three times faster than one request for every entry.
 */
export const INDEX_READ_CHUNK = 100;

/** The index in one read transaction: the cases' keys, then every kept entry, by ranges of those keys. */
export async function readBrowserIndex(db: VelmoraDb, stamp: string): Promise<ListIndex> {
  const [caseIds, entryList] = await db.transaction('r', db.cases, db.caseListCache, async () => {
    const keys = await db.cases.toCollection().primaryKeys();
    // Each range runs from one piece's first key to its last, so together they hold the entry of every case.
    const pieces = await Promise.all(
      chunk(keys, INDEX_READ_CHUNK).map((piece) => db.caseListCache.where(':id').between(piece[0]!, piece[piece.length - 1]!, true, true).toArray()),
    );
    return [keys, pieces.flat()] as const;
  });
  const entries = new Map<unknown, CaseListCacheEntry>(entryList.map((entry) => [entry.caseId, entry]));
  const revisions = new Map<string, string>();
  const kept = new Map<string, StoredCaseSummary>();
  for (const caseId of caseIds) {
    const entry = entries.get(caseId);
    revisions.set(caseId, revisionKey(entry));
    const summary = keptSummary(entry, caseId, stamp);
    if (summary) kept.set(caseId, summary);
  }
  return { caseIds, revisions, kept };
}

export interface ListLoad {
  cases: CaseListRow[];
  /** Rows derived by this load (`keepBrowserRows`, `keepDesktopRows` keep those that may be kept). */
  derived: DerivedListRow[];
}

/** A whole load on the page: the index, every missing row derived, all painted for `now`. */
export async function loadBrowserList(db: VelmoraDb, stamp: string, now: Date = new Date()): Promise<ListLoad> {
  const index = await readBrowserIndex(db, stamp);
  const derived = new Map<string, DerivedListRow>();
  const missing = missingCases(index, derived);
  if (missing.length > 0) {
    for (const row of await deriveBrowserBatch(db, { caseIds: [...missing].sort(compareKeys), dense: missing.length === index.caseIds.length })) {
      derived.set(row.caseId, row);
    }
  }
  return { cases: assembleRows(index, derived, now), derived: [...derived.values()] };
}

/**
 * Keeps the derived rows whose case still exists with the revision their batch saw, in one write
 * transaction (so no write of the case can fall between the check and the keeping); returns how many
 * were kept. A row whose case changed meanwhile is dropped: the next load derives it again. One
 * transaction, not several: each one that commits runs the live query again.
 */
export async function keepBrowserRows(db: VelmoraDb, stamp: string, derived: readonly DerivedListRow[]): Promise<number> {
  const rows = derived.filter(keepable);
  if (rows.length === 0) return 0;
  return db.transaction('rw', db.cases, db.caseListCache, async () => {
    // Two reads of whole stores rather than one read per row.
    const [present, entryList] = await Promise.all([db.cases.toCollection().primaryKeys(), db.caseListCache.toArray()]);
    const existing = new Set<string>(present);
    const entries = new Map<unknown, CaseListCacheEntry>(entryList.map((entry) => [entry.caseId, entry]));
    const kept: CaseListCacheEntry[] = [];
    for (const row of rows) {
      const entry = entries.get(row.caseId);
      if (!existing.has(row.caseId) || revisionKey(entry) !== row.seenRevision) continue;
      const revision = typeof entry?.revision === 'string' ? entry.revision : newCaseRevision();
      kept.push({ caseId: row.caseId, revision, stamp, summary: row.summary });
    }
    if (kept.length > 0) await db.caseListCache.bulkPut(kept);
    return kept.length;
  });
}

// ---------------------------------------------------------------------------------------------------
// Desktop mode

/** One case as `get_case_list_rows` gives it: its id and revision, with its kept row when the core has one for the stamp. */
export interface CoreListRow {
  id: string;
  revision: unknown;
  summary?: unknown;
}

/** The index in one command. */
export async function readDesktopIndex(stamp: string): Promise<ListIndex> {
  const listed = await invokeCommand<CoreListRow[]>('get_case_list_rows', { stamp });
  const caseIds: string[] = [];
  const revisions = new Map<string, string>();
  const kept = new Map<string, StoredCaseSummary>();
  for (const row of listed) {
    caseIds.push(row.id);
    revisions.set(row.id, coreRevisionKey(row.revision));
    const summary = row.summary === undefined ? undefined : readStoredCaseSummary(row.summary, row.id);
    if (summary) kept.set(row.id, summary);
  }
  return { caseIds, revisions, kept };
}

/** A whole load on the page: the index, every missing row derived from one answer of the core, painted for `now`. */
export async function loadDesktopList(stamp: string, now: Date = new Date()): Promise<ListLoad> {
  const index = await readDesktopIndex(stamp);
  const derived = new Map<string, DerivedListRow>();
  const missing = missingCases(index, derived);
  if (missing.length > 0) {
    for (const row of deriveCoreSources(await coreSources(missing))) derived.set(row.caseId, row);
  }
  return { cases: assembleRows(index, derived, now), derived: [...derived.values()] };
}

/** A derived row as `put_case_list_summaries` takes it. */
export interface CoreSummaryWrite {
  caseId: string;
  revision: unknown;
  stamp: string;
  summary: StoredCaseSummary;
}

/** How many rows one `put_case_list_summaries` carries (the core takes up to 20,000). */
export const KEEP_BATCH = 2000;

/** Hands derived rows to the core to keep; gives how many it kept (it refuses rows of changed cases). */
export async function keepDesktopRows(stamp: string, derived: readonly DerivedListRow[]): Promise<number> {
  const writes: CoreSummaryWrite[] = derived
    .flatMap((row) => (keepable(row) ? [{ caseId: row.caseId, revision: coreRevisionOf(row.seenRevision), stamp, summary: row.summary }] : []));
  let kept = 0;
  for (let start = 0; start < writes.length; start += KEEP_BATCH) {
    kept += await invokeCommand<number>('put_case_list_summaries', { summaries: writes.slice(start, start + KEEP_BATCH) });
  }
  return kept;
}
