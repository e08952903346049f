// The documents of every case in one list, newest change first, each with its case's alias. Inside the
// application window it loads once the case rows are known, again after every data change and whenever
// the rows change; in a browser there are no documents.

import { useEffect, useMemo, useState } from 'react';
import { caseRowName, type CaseListRow } from '../domain/caseSummary';
import type { DocumentRecord } from './documentRecords';
import { isDesktop } from './hostRuntime';
import { loadOnEveryChange } from './dataChangeBus';
import { loaderErrorText } from './loaderErrors';
import { DOCUMENTS_LOAD_ERROR_TEXT } from './useCaseDocuments';

export interface DocumentWithCase extends DocumentRecord {
  caseAlias: string;
}

export interface AllDocumentsResult {
  documents?: DocumentWithCase[];
  error?: string;
}

/** The documents of the cases, each with its case's alias, latest `updatedAt` first (compared as text). */
export async function loadAllDocuments(
  cases: readonly { id: string; alias: string }[],
  listDocumentsForCase: (caseId: string) => Promise<DocumentRecord[]>,
): Promise<DocumentWithCase[]> {
  const lists = await Promise.all(
    cases.map(async (row) => (await listDocumentsForCase(row.id)).map((d) => ({ ...d, caseAlias: row.alias }))),
  );
  return lists.flat().sort((a, b) => (a.updatedAt < b.updatedAt ? 1 : a.updatedAt > b.updatedAt ? -1 : 0));
}

const NONE: DocumentWithCase[] = [];

export function useAllDocuments(cases: readonly CaseListRow[] | undefined, desktop: boolean = isDesktop): AllDocumentsResult {
  const [result, setResult] = useState<AllDocumentsResult>({});
  // The rows' ids and names: a new array with the same cases does not start a load.
  const key = useMemo(() => (cases ? JSON.stringify(cases.map((c) => [c.id, caseRowName(c)])) : undefined), [cases]);

  useEffect(() => {
    if (!desktop || key === undefined) return;
    const rows = (JSON.parse(key) as [string, string][]).map(([id, alias]) => ({ id, alias }));
    return loadOnEveryChange((current) => {
      void (async () => {
        try {
          const api = await import('./documentsApi');
          const documents = await loadAllDocuments(rows, api.listDocumentsForCase);
          if (current()) setResult({ documents });
        } catch (failure) {
          if (current()) {
            const error = loaderErrorText(failure, DOCUMENTS_LOAD_ERROR_TEXT);
            setResult((previous) => ({ documents: previous.documents, error }));
          }
        }
      })();
    });
  }, [desktop, key]);

  return desktop ? result : { documents: NONE };
}
