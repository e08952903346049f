// All cases as list rows, newest change first. Inside the application window it loads through the
// repository and reloads on the data change bus; in a browser it is a live query over IndexedDB.
// In a browser, rows derived once are kept beside the records and read back while they still match
// the stored history (caseListRows).

import { useEffect, useState } from 'react';
import { useLiveQuery } from 'dexie-react-hooks';
import type { CaseSummary } from '../domain/caseSummary';
import { summarizeCase } from '../domain/caseSummary';
import { isDesktop } from './hostRuntime';
import { caseRepository } from './caseRepository';
import { loadOnEveryChange } from './dataChangeBus';
import { browserDb } from './browserDb';
import { loaderErrorText } from './loaderErrors';
import { keepBrowserRows, loadBrowserList, sortRowsByUpdated } from './caseListRows';
import { derivationStamp } from './derivationStamp';

export { sortRowsByUpdated } from './caseListRows';

export interface CasesListResult {
  cases?: CaseSummary[];
  error?: string;
}

export const CASES_LIST_ERROR_TEXT = 'שגיאה לא צפויה בטעינת רשימת ההליכים.';

export function useCasesListDesktop(): CasesListResult {
  const [result, setResult] = useState<CasesListResult>({});

  useEffect(() => {
    return loadOnEveryChange((current) => {
      void (async () => {
        try {
          const cases = await caseRepository.listCases();
          const rows: CaseSummary[] = [];
          for (const caseRecord of cases) {
            const events = await caseRepository.getEventsForCase(caseRecord.id);
            rows.push(summarizeCase(caseRecord, events));
          }
          if (current()) setResult({ cases: sortRowsByUpdated(rows) });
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

/** Keeping rows only saves later work: a failure is written to the console and the list goes on. */
function reportKeepFailure(failure: unknown): void {
  console.warn('[home list] derived rows were not kept', failure);
}

export function useCasesListBrowser(): CasesListResult {
  const load = useLiveQuery(() => loadBrowserList(browserDb(), derivationStamp()), []);
  // After the rows are painted: keep the derived ones. Keeping changes the kept store, so the live query
  // runs once more and then finds every row kept.
  useEffect(() => {
    if (load && load.derived.length > 0) keepBrowserRows(browserDb(), derivationStamp(), load.derived).catch(reportKeepFailure);
  }, [load]);
  return load === undefined ? {} : { cases: load.cases };
}

export const useCasesList: () => CasesListResult = isDesktop ? useCasesListDesktop : useCasesListBrowser;
