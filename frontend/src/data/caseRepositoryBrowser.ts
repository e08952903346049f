// The case repository of an ordinary browser: the same operations over IndexedDB. Multi-step changes run
// in one read-write transaction over both stores, so they happen whole or not at all.
//
// Every change of a case or its events also writes, in the same transaction, a new revision into the
// home list's kept entry of every case it touches (or drops the entries with the cases), so a row kept
// for an older revision can never be taken for the current one.

import type { CaseEvent, CaseRecord } from '../domain/types';
import { browserDb, newCaseRevision, type VelmoraDb } from './browserDb';
import type { CaseRepository } from './caseRepositoryTypes';

/** Newest `createdAt` first; equal values keep the order they came in (key order). */
export function sortCasesNewestFirst(cases: CaseRecord[]): CaseRecord[] {
  return [...cases].sort((a, b) => b.createdAt.localeCompare(a.createdAt));
}

/** Gives each case a new revision, dropping what was kept for it; call inside the write's transaction. */
async function touchCases(d: VelmoraDb, caseIds: Iterable<string>): Promise<void> {
  const entries = [...new Set(caseIds)].map((caseId) => ({ caseId, revision: newCaseRevision() }));
  if (entries.length > 0) await d.caseListCache.bulkPut(entries);
}

/**
 * Refuses a write that would take an event from its case: an event belongs to its case for good. The
 * message is the one the core gives for the same write, naming the member at fault.
 */
export class EventOfAnotherCaseError extends Error {
  override name = 'EventOfAnotherCaseError';
  constructor(member: 'id' | 'caseId') {
    super(`שדה חסר או לא תקין: ${member}`);
  }
}

/** Deletes a case, its events and its kept row; call inside a read-write transaction over the three stores. */
async function deleteCaseRows(d: VelmoraDb, caseId: string): Promise<void> {
  await d.events.where('caseId').equals(caseId).delete();
  await d.cases.delete(caseId);
  await d.caseListCache.delete(caseId);
}

/**
 * Deletes a case as `deleteCase` does, but only while it holds exactly `events` events (every status,
 * the ones the deletion removes): the count and the deletion are one transaction, so nothing written in
 * another tab can fall between them. Gives nothing when it deleted, and the count it found when it did not.
 */
export async function deleteCaseHolding(d: VelmoraDb, caseId: string, events: number): Promise<number | undefined> {
  return d.transaction('rw', d.cases, d.events, d.caseListCache, async () => {
    const found = await d.events.where('caseId').equals(caseId).count();
    if (found !== events) return found;
    await deleteCaseRows(d, caseId);
    return undefined;
  });
}

export function makeBrowserCaseRepository(db: () => VelmoraDb = browserDb): CaseRepository {
  /**
   * Creates or replaces events by id, inside the caller's transaction. An event whose id is stored
   * under another case is refused before anything is written (the transaction then aborts whole).
   */
  async function putEvents(d: VelmoraDb, events: readonly CaseEvent[]): Promise<void> {
    const stored = await d.events.bulkGet(events.map((event) => event.id));
    if (stored.some((previous, i) => previous !== undefined && previous.caseId !== events[i]!.caseId)) {
      throw new EventOfAnotherCaseError('id');
    }
    for (const event of events) await d.events.put(event);
  }

  return {
    async listCases() {
      return sortCasesNewestFirst(await db().cases.toArray());
    },
    getCase: (caseId) => db().cases.get(caseId),
    async createCase(caseRecord, firstEvent) {
      const d = db();
      await d.transaction('rw', d.cases, d.events, d.caseListCache, async () => {
        await d.cases.add(caseRecord);
        await d.events.add(firstEvent);
        await touchCases(d, [caseRecord.id, firstEvent.caseId]);
      });
    },
    async updateCase(caseRecord) {
      const d = db();
      await d.transaction('rw', d.cases, d.caseListCache, async () => {
        await d.cases.put(caseRecord);
        await touchCases(d, [caseRecord.id]);
      });
    },
    getEventsForCase: (caseId) => db().events.where('caseId').equals(caseId).toArray(),
    async addEvent(event) {
      const d = db();
      await d.transaction('rw', d.events, d.caseListCache, async () => {
        await d.events.add(event);
        await touchCases(d, [event.caseId]);
      });
    },
    async updateEvent(event) {
      const d = db();
      await d.transaction('rw', d.events, d.caseListCache, async () => {
        await putEvents(d, [event]);
        await touchCases(d, [event.caseId]);
      });
    },
    async voidEvent(eventId) {
      const d = db();
      await d.transaction('rw', d.events, d.caseListCache, async () => {
        const existing = await d.events.get(eventId);
        if (!existing) return;
        await d.events.put({ ...existing, status: 'voided' });
        await touchCases(d, [existing.caseId]);
      });
    },
    async deleteEvent(eventId) {
      const d = db();
      await d.transaction('rw', d.events, d.caseListCache, async () => {
        const existing = await d.events.get(eventId);
        await d.events.delete(eventId);
        if (existing) await touchCases(d, [existing.caseId]);
      });
    },
    async deleteCase(caseId) {
      const d = db();
      await d.transaction('rw', d.cases, d.events, d.caseListCache, () => deleteCaseRows(d, caseId));
    },
    async deleteAllData() {
      const d = db();
      await d.transaction('rw', d.cases, d.events, d.caseListCache, async () => {
        await d.cases.clear();
        await d.events.clear();
        await d.caseListCache.clear();
      });
    },
    async importCaseBundle(caseRecord, events) {
      const d = db();
      await d.transaction('rw', d.cases, d.events, d.caseListCache, async () => {
        // A bundle writes into its own case only.
        if (events.some((event) => event.caseId !== caseRecord.id)) throw new EventOfAnotherCaseError('caseId');
        await d.cases.put(caseRecord);
        await putEvents(d, events);
        await touchCases(d, [caseRecord.id]);
      });
    },
    async replaceAllData(cases, events) {
      const d = db();
      await d.transaction('rw', d.cases, d.events, d.caseListCache, async () => {
        await d.cases.clear();
        await d.events.clear();
        await d.caseListCache.clear();
        for (const caseRecord of cases) await d.cases.add(caseRecord);
        for (const event of events) await d.events.add(event);
        await touchCases(d, cases.map((caseRecord) => caseRecord.id));
      });
    },
  };
}

export const browserCaseRepository: CaseRepository = makeBrowserCaseRepository();

export type { CaseEvent, CaseRecord };
