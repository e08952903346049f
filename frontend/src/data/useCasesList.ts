// All cases as list rows, newest change first. Inside the application window it loads all rows in one
// command and reloads on the data change bus; in a browser it is a live query over IndexedDB. In both,
// rows derived once are kept and read back while they still match the stored history (caseListRows).

import { useEffect, useState } from 'react';
import { useLiveQuery } from 'dexie-react-hooks';
import type { CaseSummary } from '../domain/caseSummary';
import { isDesktop } from './hostRuntime';
import { loadOnEveryChange } from './dataChangeBus';
import { browserDb } from './browserDb';
import { loaderErrorText } from './loaderErrors';
import { keepBrowserRows, keepDesktopRows, loadBrowserList, loadDesktopList } from './caseListRows';
import { derivationStamp } from './derivationStamp';

export { sortRowsByUpdated } from './caseListRows';

export interface CasesListResult {
  cases?: CaseSummary[];
  error?: string;
}

export const CASES_LIST_ERROR_TEXT = 'שגיאה לא צפויה בטעינת רשימת ההליכים.';

/** Keeping rows only saves later work: a failure is written to the console and the list goes on. */
function reportKeepFailure(failure: unknown): void {
  console.warn('[home list] derived rows were not kept', failure);
}

/** Set on the page's timeline each time derived rows have been kept (a benchmark waits for it before timing later starts). */
export const ROWS_KEPT_MARK = 'orvalin:home-list-kept';

function markKept(): void {
  performance.mark(ROWS_KEPT_MARK);
}

export function useCasesListDesktop(): CasesListResult {
  const [result, setResult] = useState<CasesListResult>({});

  useEffect(() => {
    return loadOnEveryChange((current) => {
      void (async () => {
        try {
          const load = await loadDesktopList(derivationStamp());
          if (!current()) return;
          setResult({ cases: load.cases });
          // After the rows are painted: hand the derived ones to the core to keep.
          if (load.derived.length > 0) {
            setTimeout(() => {
              keepDesktopRows(load.derived).then(markKept, reportKeepFailure);
            }, 0);
          }
        } catch (failure) {
          if (current()) {
            const error = loaderErrorText(failure, CASES_LIST_ERROR_TEXT);
            setResult((previous) => ({ cases: previous.cases, error }));
          }
        }
      })();
    });
  }, []);

  return result;
}

export function useCasesListBrowser(): CasesListResult {
  const load = useLiveQuery(() => loadBrowserList(browserDb(), derivationStamp()), []);
  // After the rows are painted: keep the derived ones. Keeping changes the kept store, so the live query
  // runs once more and then finds every row kept.
  useEffect(() => {
    if (load && load.derived.length > 0) keepBrowserRows(browserDb(), derivationStamp(), load.derived).then(markKept, reportKeepFailure);
  }, [load]);
  return load === undefined ? {} : { cases: load.cases };
}

export const useCasesList: () => CasesListResult = isDesktop ? useCasesListDesktop : useCasesListBrowser;
