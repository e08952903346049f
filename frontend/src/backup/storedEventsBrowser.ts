// The stored events a file is judged against, in a browser: one read transaction of IndexedDB (one
// consistent moment of the store) that looks up the file's event ids, reads the records and events of
// the file's cases and, when asked, counts the events store (IndexedDB counts by walking the store:
// some 0.7 s at 10,000 cases of 50 events, which only the restore's preview waits for).

import type { VelmoraDb } from '../data/browserDb';
import type { CaseEvent } from '../domain/types';
import type { HeldRecord } from '../data/recordCases';
import { heldByCases, type FileEvents, type StoredEventsOfFile } from './storedEvents';

export async function readStoredEventsFromBrowser(db: VelmoraDb, file: FileEvents): Promise<StoredEventsOfFile> {
  const caseIds = [...file.caseIds];
  const eventIds = [...file.eventCase.keys()];
  const [records, lists, found, count] = await db.transaction('r', db.cases, db.events, () =>
    Promise.all([
      db.cases.bulkGet(caseIds),
      Promise.all(caseIds.map((caseId) => db.events.where('caseId').equals(caseId).toArray())),
      db.events.bulkGet(eventIds),
      file.countNotInFile ? db.events.count() : 0,
    ]),
  );
  // An event belongs to the case the store files it under, the one a write of it is held to.
  const held: HeldRecord[] = [];
  found.forEach((event: CaseEvent | undefined, index) => {
    if (event) held.push({ id: eventIds[index]!, caseId: event.caseId });
  });
  const { caseOf, notInFile } = heldByCases(file.eventCase, held, count);
  const stored: StoredEventsOfFile = { caseRecords: new Map(), eventsByCase: new Map(), caseOfEvent: caseOf };
  if (file.countNotInFile) stored.notInFile = notInFile;
  caseIds.forEach((caseId, index) => {
    const record = records[index];
    if (!record) return;
    stored.caseRecords.set(caseId, record);
    stored.eventsByCase.set(caseId, lists[index]!);
  });
  return stored;
}
