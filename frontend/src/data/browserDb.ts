// The IndexedDB database of browser mode. Opened on the first browser-mode operation or live query;
// never opened in desktop mode.

import Dexie, { type Table } from 'dexie';
import type { CaseEvent, CaseRecord } from '../domain/types';

export const BROWSER_DB_NAME = 'velmora';

export class VelmoraDb extends Dexie {
  cases!: Table<CaseRecord, string>;
  events!: Table<CaseEvent, string>;

  constructor(name: string = BROWSER_DB_NAME) {
    super(name);
    this.version(1).stores({
      cases: 'id, createdAt',
      events: 'id, caseId, recordedAt',
    });
  }
}

let shared: VelmoraDb | undefined;

export function browserDb(): VelmoraDb {
  shared ??= new VelmoraDb();
  return shared;
}
