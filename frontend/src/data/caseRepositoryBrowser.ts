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

export function makeBrowserCaseRepository(db: () => VelmoraDb = browserDb): CaseRepository {
  /** Writes events by id; a stored event moved to another case changes that case too. */
  async function putEvents(d: VelmoraDb, events: readonly CaseEvent[], mode: 'add' | 'put'): Promise<Set<string>> {
    const touched = new Set(events.map((event) => event.caseId));
    if (mode === 'put') {
      for (const previous of await d.events.bulkGet(events.map((event) => event.id))) {
        if (previous) touched.add(previous.caseId);
      }
    }
    for (const event of events) await (mode === 'add' ? d.events.add(event) : d.events.put(event));
    return touched;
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
        await touchCases(d, await putEvents(d, [event], 'add'));
      });
    },
    async updateEvent(event) {
      const d = db();
      await d.transaction('rw', d.events, d.caseListCache, async () => {
        await touchCases(d, await putEvents(d, [event], 'put'));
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
      await d.transaction('rw', d.cases, d.events, d.caseListCache, async () => {
        await d.events.where('caseId').equals(caseId).delete();
        await d.cases.delete(caseId);
        await d.caseListCache.delete(caseId);
      });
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
        await d.cases.put(caseRecord);
        const touched = await putEvents(d, events, 'put');
        await touchCases(d, [caseRecord.id, ...touched]);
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
