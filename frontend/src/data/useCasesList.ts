// All cases as list rows, newest change first. Inside the application window it loads through the
// repository and reloads on the data change bus; in a browser it is a live query over IndexedDB.

import { useEffect, useState } from 'react';
import { useLiveQuery } from 'dexie-react-hooks';
import type { CaseEvent, CaseRecord } from '../domain/types';
import { summarizeCase, type CaseSummary } from '../domain/caseSummary';
import { isDesktop } from './hostRuntime';
import { caseRepository } from './caseRepository';
import { loadOnEveryChange } from './dataChangeBus';
import { browserDb } from './browserDb';
import { loaderErrorText } from './loaderErrors';

export interface CasesListResult {
  cases?: CaseSummary[];
  error?: string;
}

export const CASES_LIST_ERROR_TEXT = 'שגיאה לא צפויה בטעינת רשימת ההליכים.';

/** Latest `updatedAt` first; equal values keep the incoming order. */
export function sortRowsByUpdated(rows: CaseSummary[]): CaseSummary[] {
  return [...rows].sort((a, b) => b.updatedAt.localeCompare(a.updatedAt));
}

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

/** Groups events by case id, keeping each case's events in key order. */
function groupByCase(events: CaseEvent[]): Map<string, CaseEvent[]> {
  const byCase = new Map<string, CaseEvent[]>();
  for (const event of events) {
    const list = byCase.get(event.caseId);
    if (list) list.push(event);
    else byCase.set(event.caseId, [event]);
  }
  return byCase;
}

export async function loadBrowserRows(): Promise<CaseSummary[]> {
  const db = browserDb();
  // Both stores in key order, read in one pass each; the live query watches both.
  const [cases, events] = await Promise.all([db.cases.toArray(), db.events.toArray()]);
  const byCase = groupByCase(events);
  return sortRowsByUpdated(
    cases.map((caseRecord: CaseRecord) => summarizeCase(caseRecord, byCase.get(caseRecord.id) ?? [])),
  );
}

export function useCasesListBrowser(): CasesListResult {
  const cases = useLiveQuery(loadBrowserRows, []);
  return cases === undefined ? {} : { cases };
}

export const useCasesList: () => CasesListResult = isDesktop ? useCasesListDesktop : useCasesListBrowser;
