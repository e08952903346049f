// One case's documents and their associations (desktop mode). Reloads on the data change bus and on
// `reload`; the latest load started is the one shown.

import { useCallback, useEffect, useState } from 'react';
import { getAssociationsForCase, listDocumentsForCase } from './documentsApi';
import { onDataChanged } from './dataChangeBus';
import { loaderErrorText } from './loaderErrors';
import type { DocumentAssociation, DocumentRecord } from './documentRecords';

export interface CaseDocumentsResult {
  loading: boolean;
  documents: DocumentRecord[];
  associations: DocumentAssociation[];
  error?: string;
  reload: () => void;
}

export const DOCUMENTS_LOAD_ERROR_TEXT = 'שגיאה לא צפויה בטעינת המסמכים.';

interface Loaded {
  answered: boolean;
  documents: DocumentRecord[];
  associations: DocumentAssociation[];
  error?: string;
}

const EMPTY: Loaded = { answered: false, documents: [], associations: [] };

export function useCaseDocuments(caseId: string | undefined, enabled = true): CaseDocumentsResult {
  const [reloadCount, setReloadCount] = useState(0);
  const [loaded, setLoaded] = useState<Loaded>(EMPTY);

  useEffect(() => {
    if (!caseId || !enabled) return;
    let finished = false;
    let latest = 0;
    const start = () => {
      const ticket = ++latest;
      const current = () => !finished && ticket === latest;
      Promise.all([listDocumentsForCase(caseId), getAssociationsForCase(caseId)]).then(
        ([documents, associations]) => {
          if (current()) setLoaded({ answered: true, documents, associations });
        },
        (failure: unknown) => {
          if (current()) {
            const error = loaderErrorText(failure, DOCUMENTS_LOAD_ERROR_TEXT);
            setLoaded((previous) => ({ ...previous, answered: true, error }));
          }
        },
      );
    };
    start();
    const unsubscribe = onDataChanged(start);
    return () => {
      finished = true;
      unsubscribe();
    };
  }, [caseId, enabled, reloadCount]);

  const reload = useCallback(() => setReloadCount((count) => count + 1), []);
  const result: CaseDocumentsResult = {
    loading: enabled && Boolean(caseId) && !loaded.answered,
    documents: loaded.documents,
    associations: loaded.associations,
    reload,
  };
  if (loaded.error !== undefined) result.error = loaded.error;
  return result;
}
