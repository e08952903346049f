// What deleting a case takes with it, counted before the user is asked, and the deletion itself, which
// goes ahead only while the case still holds what the question named. A case is deleted with every one
// of its events (of every status) and, inside the application window, with its documents and their
// files; the counts here are of exactly those.

import { useEffect, useState } from 'react';
import { useLiveQuery } from 'dexie-react-hooks';
import { browserDb } from './browserDb';
import { caseRepository } from './caseRepository';
import { loadOnEveryChange, notifyDataChanged } from './dataChangeBus';
import { isDesktop } from './hostRuntime';

/** What a case holds that its deletion removes with it. */
export interface CaseContents {
  events: number;
  /** Absent in a browser, which keeps no documents. */
  documents?: number;
}

/** The deletion found the case holding other than what the question named: nothing was deleted. */
export class CaseContentsChangedError extends Error {
  constructor(readonly contents: CaseContents) {
    super('the case holds other than what its deletion was asked for');
    this.name = 'CaseContentsChangedError';
  }
}

function sameContents(a: CaseContents, b: CaseContents): boolean {
  return a.events === b.events && a.documents === b.documents;
}

/** Counts what deleting the case would remove with it, by the same rule as the deletion. */
export async function countCaseContents(caseId: string, desktop: boolean = isDesktop): Promise<CaseContents> {
  if (desktop) {
    const [events, documents] = await Promise.all([
      caseRepository.getEventsForCase(caseId),
      import('./documentsApi').then((api) => api.listDocumentsForCase(caseId)),
    ]);
    return { events: events.length, documents: documents.length };
  }
  return { events: await browserDb().events.where('caseId').equals(caseId).count() };
}

/**
 * Deletes the case when it still holds what `shown` says, else fails with `CaseContentsChangedError`
 * carrying what it holds now. In a browser the count and the deletion are one transaction. Inside the
 * window the core serves one command at a time and the window is its only writer: the case is counted
 * again right before it is deleted.
 */
export async function deleteCaseAsCounted(caseId: string, shown: CaseContents, desktop: boolean = isDesktop): Promise<void> {
  if (desktop) {
    const now = await countCaseContents(caseId, true);
    if (!sameContents(now, shown)) {
      // Something changed without a word on the bus: every loader reads again.
      notifyDataChanged();
      throw new CaseContentsChangedError(now);
    }
    await caseRepository.deleteCase(caseId);
    return;
  }
  const { deleteCaseHolding } = await import('./caseRepositoryBrowser');
  const found = await deleteCaseHolding(browserDb(), caseId, shown.events);
  if (found !== undefined) throw new CaseContentsChangedError({ events: found });
}

/** The count of a case's contents as a question shows it: under way, done, or failed. */
export type CaseContentsCount = { kind: 'counting' } | { kind: 'counted'; contents: CaseContents } | { kind: 'failed' };

const COUNTING: CaseContentsCount = { kind: 'counting' };

export function useCaseContentsDesktop(caseId: string, attempt: number): CaseContentsCount {
  const [count, setCount] = useState<CaseContentsCount>(COUNTING);
  useEffect(
    () =>
      loadOnEveryChange((current) => {
        // A count that may be out of date is never shown: a change starts the count afresh.
        setCount(COUNTING);
        countCaseContents(caseId, true).then(
          (contents) => current() && setCount({ kind: 'counted', contents }),
          () => current() && setCount({ kind: 'failed' }),
        );
      }),
    [caseId, attempt],
  );
  return count;
}

export function useCaseContentsBrowser(caseId: string, attempt: number): CaseContentsCount {
  // Runs again by itself whenever the case's events change, in this tab or another.
  const count = useLiveQuery(
    async (): Promise<CaseContentsCount> => {
      try {
        return { kind: 'counted', contents: await countCaseContents(caseId, false) };
      } catch {
        return { kind: 'failed' };
      }
    },
    [caseId, attempt],
  );
  return count ?? COUNTING;
}

/** What deleting the case would remove with it, kept current while the question is open; a new `attempt` counts again. */
export const useCaseContents: (caseId: string, attempt: number) => CaseContentsCount = isDesktop ? useCaseContentsDesktop : useCaseContentsBrowser;
