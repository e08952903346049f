// All cases as list rows, newest change first. Inside the application window the index of the list is
// loaded in one command and again after every change on the data change bus; in a browser it is a live
// query over IndexedDB. In both, rows derived once are kept and read back while they still match the
// stored history, and the rows without a kept one are derived in batches (caseListRows), shown as they
// come.

import { useEffect, useMemo, useState } from 'react';
import { useLiveQuery } from 'dexie-react-hooks';
import type { CaseListRow } from '../domain/caseSummary';
import { isDesktop } from './hostRuntime';
import { loadOnEveryChange } from './dataChangeBus';
import { browserDb } from './browserDb';
import { loaderErrorText } from './loaderErrors';
import {
  availableSummaries,
  fillBrowserRows,
  fillDesktopRows,
  keepBrowserRows,
  keepDesktopRows,
  missingCases,
  readBrowserIndex,
  readDesktopIndex,
  RowPainter,
  type DerivedListRow,
  type Fill,
  type ListIndex,
} from './caseListRows';
import { derivationStamp } from './derivationStamp';

export { sortRowsByUpdated } from './caseListRows';

/** How far the list is while its rows are still being derived. */
export interface ListProgress {
  /** Rows ready to be shown (kept or derived). */
  ready: number;
  /** Every case. */
  total: number;
}

export interface CasesListResult {
  /**
   * The rows ready so far (all of them once `progress` is gone); absent until the first ones are ready.
   * A case that cannot be shown has its placeholder here.
   */
  cases?: CaseListRow[];
  /** Present while some rows are still being derived. */
  progress?: ListProgress;
  error?: string;
}

export const CASES_LIST_ERROR_TEXT = 'שגיאה לא צפויה בטעינת רשימת ההליכים.';

/** Keeping rows only saves later work: a failure is written to the console and the list goes on. */
function reportKeepFailure(failure: unknown): void {
  console.warn('[home list] derived rows were not kept', failure);
}

/** Set on the page's timeline each time derived rows have been kept (a benchmark waits for it before timing later starts). */
export const ROWS_KEPT_MARK = 'orvalin:home-list-kept';

/** Set on the page's timeline once per page load, when every row of the list is ready for the first time. */
export const ROWS_COMPLETE_MARK = 'orvalin:home-list-complete';

let completeMarked = false;

function markKept(): void {
  performance.mark(ROWS_KEPT_MARK);
}

/** How one mode derives the missing rows and keeps them. */
interface FillMode {
  fill(index: ListIndex, missing: string[], onRows: (rows: DerivedListRow[]) => void): Fill;
  keep(rows: DerivedListRow[]): Promise<number>;
  /**
   * After the first rows of a fill, the list is drawn again with the rows that came at most once in
   * this many ms (absent: with every batch).
   */
  repaintEveryMs?: number;
}

/** The rows a page derived, and which of them were handed over to be kept. */
class DerivedRows {
  readonly rows = new Map<string, DerivedListRow>();
  /** Rows handed to `keep` (by case and revision), so that none is handed twice. */
  private readonly handed = new Set<string>();

  constructor(private readonly mode: FillMode) {}

  /** Drops the rows now kept, and those derived at a revision their case no longer has. */
  prune(index: ListIndex): void {
    for (const [caseId, row] of this.rows) {
      if (index.kept.has(caseId) || index.revisions.get(caseId) !== row.seenRevision) this.rows.delete(caseId);
    }
  }

  /** Hands the rows not handed yet to the mode to keep (it refuses those whose case has changed). */
  keepNew(): void {
    const fresh = [...this.rows.values()].filter((row) => !this.handed.has(`${row.caseId} ${row.seenRevision}`));
    if (fresh.length === 0) return;
    const keys = fresh.map((row) => `${row.caseId} ${row.seenRevision}`);
    for (const key of keys) this.handed.add(key);
    this.mode.keep(fresh).then(
      (kept) => {
        if (kept > 0) markKept();
      },
      (failure: unknown) => {
        // Handed again with the next rows kept.
        for (const key of keys) this.handed.delete(key);
        reportKeepFailure(failure);
      },
    );
  }
}

/**
 * The rows of an index: kept ones at once, the missing ones derived by `mode` and shown batch by batch.
 * Derived rows are handed to `mode.keep` once a fill is done, and when the page is left, so that work
 * done is not lost.
 */
function useFilledRows(index: ListIndex | undefined, mode: FillMode): CasesListResult {
  const [derived] = useState(() => new DerivedRows(mode));
  // Counts the batches that came in: the derived rows change in place.
  const [version, setVersion] = useState(0);
  const [fillError, setFillError] = useState<string | undefined>();
  const [painter] = useState(() => new RowPainter());

  // The page left while rows were being derived: what was derived is kept for the next visit.
  useEffect(() => () => derived.keepNew(), [derived]);

  useEffect(() => {
    if (!index) return;
    derived.prune(index);
    const missing = missingCases(index, derived.rows);
    if (missing.length === 0) {
      derived.keepNew();
      return;
    }
    // A new index (a write, or the page's first) starts a fill of what is missing from it; the rows
    // derived by a fill it stops stay, and are kept with the rest when a fill completes.
    let current = true;
    let firstPainted = false;
    let repaint: ReturnType<typeof setTimeout> | undefined;
    const paint = () => {
      if (repaint !== undefined) clearTimeout(repaint);
      repaint = undefined;
      setVersion((v) => v + 1);
    };
    const fill = mode.fill(index, missing, (batch) => {
      if (!current) return;
      for (const row of batch) derived.rows.set(row.caseId, row);
      if (!firstPainted || mode.repaintEveryMs === undefined) paint();
      else repaint ??= setTimeout(paint, mode.repaintEveryMs);
      firstPainted = true;
    });
    fill.done.then(
      () => {
        if (!current) return;
        if (repaint !== undefined) paint();
        derived.keepNew();
      },
      (failure: unknown) => {
        if (!current) return;
        if (repaint !== undefined) paint();
        setFillError(loaderErrorText(failure, CASES_LIST_ERROR_TEXT));
      },
    );
    return () => {
      current = false;
      if (repaint !== undefined) clearTimeout(repaint);
      fill.cancel();
    };
  }, [index, mode, derived]);

  const result = useMemo(() => {
    if (!index) return fillError === undefined ? {} : { error: fillError };
    const summaries = availableSummaries(index, derived.rows);
    const built: CasesListResult = {};
    // Nothing to show yet while cases exist and none is ready: still loading.
    if (summaries.length > 0 || index.caseIds.length === 0) built.cases = painter.paint(summaries);
    if (summaries.length < index.caseIds.length) built.progress = { ready: summaries.length, total: index.caseIds.length };
    if (fillError !== undefined) built.error = fillError;
    return built;
    // `version` counts the batches that came in: the derived rows change in place.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [index, version, fillError, painter, derived]);

  const complete = index !== undefined && result.progress === undefined;
  useEffect(() => {
    if (complete && !completeMarked) {
      completeMarked = true;
      performance.mark(ROWS_COMPLETE_MARK);
    }
  }, [complete]);

  return result;
}

const desktopMode: FillMode = {
  fill: (_index, missing, onRows) => fillDesktopRows(missing, onRows),
  keep: (rows) => keepDesktopRows(derivationStamp(), rows),
  // Each drawing of the whole list while it fills leaves its garbage in the web process's heap until a
  // collection: drawn with every batch of 20, the list took the process some 40 MiB higher at 2,000 cases.
  repaintEveryMs: 500,
};

export function useCasesListDesktop(): CasesListResult {
  const [index, setIndex] = useState<ListIndex | undefined>();
  const [error, setError] = useState<string | undefined>();

  useEffect(() => {
    return loadOnEveryChange((current) => {
      void (async () => {
        try {
          const next = await readDesktopIndex(derivationStamp());
          if (!current()) return;
          setIndex(next);
          setError(undefined);
        } catch (failure) {
          if (current()) setError(loaderErrorText(failure, CASES_LIST_ERROR_TEXT));
        }
      })();
    });
  }, []);

  const result = useFilledRows(index, desktopMode);
  // A failed reload keeps the rows of the last load beside its error.
  return error === undefined ? result : { ...result, error };
}

const browserMode: FillMode = {
  fill: (index, missing, onRows) => fillBrowserRows(browserDb(), index, missing, onRows),
  keep: (rows) => keepBrowserRows(browserDb(), derivationStamp(), rows),
};

export function useCasesListBrowser(): CasesListResult {
  // Keeping rows changes the kept store, so the live query runs again and then finds them kept; every
  // write changes it too (a new revision of the cases it touches).
  const index = useLiveQuery(() => readBrowserIndex(browserDb(), derivationStamp()), []);
  return useFilledRows(index, browserMode);
}

export const useCasesList: () => CasesListResult = isDesktop ? useCasesListDesktop : useCasesListBrowser;
