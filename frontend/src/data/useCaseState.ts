// One case with its events and its derived state. Inside the application window it loads through the
// repository and reloads on the data change bus; in a browser it is a live query over IndexedDB.

import { useEffect, useState } from 'react';
import { useLiveQuery } from 'dexie-react-hooks';
import type { CaseEvent, CaseRecord, CaseState } from '../domain/types';
import { deriveCaseState } from '../domain/deriveCaseState';
import { isDesktop } from './hostRuntime';
import { caseRepository } from './caseRepository';
import { onDataChanged } from './dataChangeBus';
import { browserDb } from './browserDb';
import { loaderErrorText } from './loaderErrors';

export interface CaseStateResult {
  loading: boolean;
  state?: CaseState;
  events: CaseEvent[];
  error?: string;
  /** The case does not exist (after its load finished); screens show their not-found notice. */
  notFound?: boolean;
}

export const CASE_LOAD_ERROR_TEXT = 'שגיאה לא צפויה בטעינת ההליך.';

const NO_EVENTS: CaseEvent[] = [];

type DesktopLoad =
  | { kind: 'loading' }
  | { kind: 'not-found' }
  | { kind: 'ready'; state: CaseState; events: CaseEvent[] }
  | { kind: 'error'; message: string };

export function useCaseStateDesktop(caseId: string | undefined): CaseStateResult {
  const [load, setLoad] = useState<{ caseId: string | undefined; value: DesktopLoad }>({
    caseId,
    value: caseId ? { kind: 'loading' } : { kind: 'not-found' },
  });

  useEffect(() => {
    if (!caseId) return;
    let finished = false;
    // Loads may overlap (a bus reload while an earlier one runs): only the latest one started may land.
    let latest = 0;
    const start = () => {
      const ticket = ++latest;
      const land = (value: DesktopLoad) => {
        if (!finished && ticket === latest) setLoad({ caseId, value });
      };
      void (async () => {
        try {
          const record = await caseRepository.getCase(caseId);
          if (!record) return land({ kind: 'not-found' });
          const events = await caseRepository.getEventsForCase(caseId);
          land({ kind: 'ready', state: deriveCaseState(record, events), events });
        } catch (failure) {
          land({ kind: 'error', message: loaderErrorText(failure, CASE_LOAD_ERROR_TEXT) });
        }
      })();
    };
    start();
    const unsubscribe = onDataChanged(start);
    return () => {
      finished = true;
      unsubscribe();
    };
  }, [caseId]);

  // A result of another case id is never shown: until this case's first load lands, it is loading.
  const value: DesktopLoad = !caseId
    ? { kind: 'not-found' }
    : load.caseId === caseId
      ? load.value
      : { kind: 'loading' };
  switch (value.kind) {
    case 'loading':
      return { loading: true, events: NO_EVENTS };
    case 'not-found':
      return { loading: false, events: NO_EVENTS, notFound: true };
    case 'ready':
      return { loading: false, state: value.state, events: value.events };
    case 'error':
      return { loading: false, events: NO_EVENTS, error: value.message };
  }
}

type BrowserLoad = { caseId: string; record?: CaseRecord; events: CaseEvent[] };

export function useCaseStateBrowser(caseId: string | undefined): CaseStateResult {
  const loaded = useLiveQuery(async (): Promise<BrowserLoad | null> => {
    if (!caseId) return null;
    const db = browserDb();
    const record = await db.cases.get(caseId);
    if (!record) return { caseId, events: NO_EVENTS };
    const events = await db.events.where('caseId').equals(caseId).toArray();
    return { caseId, record, events };
  }, [caseId]);

  if (!caseId) return { loading: false, events: NO_EVENTS, notFound: true };
  if (loaded === undefined || loaded === null || loaded.caseId !== caseId) {
    return { loading: true, events: NO_EVENTS };
  }
  if (!loaded.record) return { loading: false, events: NO_EVENTS, notFound: true };
  return { loading: false, state: deriveCaseState(loaded.record, loaded.events), events: loaded.events };
}

export const useCaseState: (caseId: string | undefined) => CaseStateResult = isDesktop
  ? useCaseStateDesktop
  : useCaseStateBrowser;
