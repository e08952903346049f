// The IndexedDB database of browser mode. Opened on the first browser-mode operation or live query;
// never opened in desktop mode.

import Dexie, { type Table } from 'dexie';
import { newId } from '../domain/factories';
import type { CaseEvent, CaseRecord } from '../domain/types';

export const BROWSER_DB_NAME = 'velmora';

/**
 * What the home list keeps of one case between loads, in a store of its own beside the records: the
 * case's revision, a new unique text written in the same transaction as every change of the case or
 * its events, and, once a load has derived it, the row's stored part under the derivation stamp. The
 * store only saves work: it can be cleared at any time and the list derives its rows again.
 */
export interface CaseListCacheEntry {
  caseId: string;
  revision: string;
  stamp?: string;
  summary?: unknown;
}

/** A revision no entry has held before: the time, a counter of this page load and random characters. */
export function newCaseRevision(): string {
  return newId('rev');
}

export class VelmoraDb extends Dexie {
  cases!: Table<CaseRecord, string>;
  events!: Table<CaseEvent, string>;
  caseListCache!: Table<CaseListCacheEntry, string>;

  constructor(name: string = BROWSER_DB_NAME) {
    super(name);
    this.version(1).stores({
      cases: 'id, createdAt',
      events: 'id, caseId, recordedAt',
    });
    // Adds the list's store; the two record stores and their entries stay exactly as they were.
    this.version(2).stores({
      caseListCache: 'caseId',
    });
  }
}

let shared: VelmoraDb | undefined;

export function browserDb(): VelmoraDb {
  shared ??= new VelmoraDb();
  return shared;
}
