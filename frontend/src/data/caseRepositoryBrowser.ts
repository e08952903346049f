// The case repository of an ordinary browser: the same operations over IndexedDB. Multi-step changes run
// in one read-write transaction over both stores, so they happen whole or not at all.

import type { CaseEvent, CaseRecord } from '../domain/types';
import { browserDb, type VelmoraDb } from './browserDb';
import type { CaseRepository } from './caseRepositoryTypes';

/** Newest `createdAt` first; equal values keep the order they came in (key order). */
export function sortCasesNewestFirst(cases: CaseRecord[]): CaseRecord[] {
  return [...cases].sort((a, b) => b.createdAt.localeCompare(a.createdAt));
}

export function makeBrowserCaseRepository(db: () => VelmoraDb = browserDb): CaseRepository {
  return {
    async listCases() {
      return sortCasesNewestFirst(await db().cases.toArray());
    },
    getCase: (caseId) => db().cases.get(caseId),
    async createCase(caseRecord, firstEvent) {
      const d = db();
      await d.transaction('rw', d.cases, d.events, async () => {
        await d.cases.add(caseRecord);
        await d.events.add(firstEvent);
      });
    },
    async updateCase(caseRecord) {
      await db().cases.put(caseRecord);
    },
    getEventsForCase: (caseId) => db().events.where('caseId').equals(caseId).toArray(),
    async addEvent(event) {
      await db().events.add(event);
    },
    async updateEvent(event) {
      await db().events.put(event);
    },
    async voidEvent(eventId) {
      const d = db();
      const existing = await d.events.get(eventId);
      if (existing) await d.events.put({ ...existing, status: 'voided' });
    },
    async deleteEvent(eventId) {
      await db().events.delete(eventId);
    },
    async deleteCase(caseId) {
      const d = db();
      await d.transaction('rw', d.cases, d.events, async () => {
        await d.events.where('caseId').equals(caseId).delete();
        await d.cases.delete(caseId);
      });
    },
    async deleteAllData() {
      const d = db();
      await d.transaction('rw', d.cases, d.events, async () => {
        await d.cases.clear();
        await d.events.clear();
      });
    },
    async importCaseBundle(caseRecord, events) {
      const d = db();
      await d.transaction('rw', d.cases, d.events, async () => {
        await d.cases.put(caseRecord);
        for (const event of events) await d.events.put(event);
      });
    },
    async replaceAllData(cases, events) {
      const d = db();
      await d.transaction('rw', d.cases, d.events, async () => {
        await d.cases.clear();
        await d.events.clear();
        for (const caseRecord of cases) await d.cases.add(caseRecord);
        for (const event of events) await d.events.add(event);
      });
    },
  };
}

export const browserCaseRepository: CaseRepository = makeBrowserCaseRepository();

export type { CaseEvent, CaseRecord };
