// Every way the program writes cases and events, as a table the home-list tests run in both modes:
// seed a few cases, load the list (so its rows are kept), write, and compare the list with rows derived
// afresh from what is stored. Each write changes some row, so a kept row left behind would show.

import type { BackupDeps } from '../../src/backup/backupDeps';
import { FULL_BACKUP_FORMAT, FULL_BACKUP_FORMAT_VERSION, FULL_BACKUP_SCHEMA_VERSION, APP_VERSION } from '../../src/backup/fullBackup';
import { mergeRestore, readDecryptedBackup, replaceRestore, type RestorePreview } from '../../src/backup/restore';
import { expect } from 'vitest';
import type { CaseListRow, CaseSummary } from '../../src/domain/caseSummary';
import { summarizeCase } from '../../src/domain/caseSummary';
import type { CaseEvent, CaseRecord } from '../../src/domain/types';
import { administrativeDemoCase, resetDemoCase } from '../../src/help/demoCases';
import type { CaseRepository } from '../../src/data/caseRepositoryTypes';
import { sortRowsByUpdated } from '../../src/data/caseListRows';
import { caseEvent, caseRecord } from '../fixtures/cases';

/** The day the rows are painted for. */
export const LIST_NOW = new Date('2026-06-15T09:00:00.000Z');

/** A petition against one respondent, who is ordered to respond by `dueDate`. */
export function orderedCase(caseId: string, dueDate: string, createdAt: string): { record: CaseRecord; events: CaseEvent[] } {
  const record = caseRecord(caseId, createdAt, { procedureType: 'administrative_petition', courtGeneral: 'בית המשפט המחוזי' });
  const filed = caseEvent(`${caseId}-filed`, caseId, {
    recordedAt: createdAt,
    payload: {
      initialSetup: {
        petitioners: [{ id: `${caseId}-p`, label: 'העותרת' }],
        respondents: [{ id: `${caseId}-r`, label: 'המשיב' }],
        reliefs: [{ id: `${caseId}-rel`, label: 'סעד ראשי' }],
      },
    },
  });
  const ordered = caseEvent(`${caseId}-order`, caseId, {
    type: 'RESPONSE_ORDERED',
    recordedAt: createdAt.replace('T10', 'T11'),
    actorIds: [`${caseId}-r`],
    payload: { newDueDate: dueDate },
  });
  return { record, events: [filed, ordered] };
}

export const SEED = [
  orderedCase('case-a', '2026-06-20', '2026-05-01T10:00:00.000Z'),
  orderedCase('case-b', '2026-07-30', '2026-05-02T10:00:00.000Z'),
  orderedCase('case-c', '2026-06-10', '2026-05-03T10:00:00.000Z'),
];

/** The administrative demo case, seeded beside the others so that its reset can be written. */
export const SEED_DEMO = administrativeDemoCase(new Date('2026-06-01T09:00:00.000Z'));

export async function seed(repo: CaseRepository): Promise<void> {
  for (const { record, events } of SEED) await repo.importCaseBundle(record, events);
  await repo.importCaseBundle(SEED_DEMO.caseRecord, SEED_DEMO.events);
}

/** Rows derived afresh from every stored case and its events, in the list's order. */
export async function freshRows(repo: CaseRepository, now: Date = LIST_NOW): Promise<CaseSummary[]> {
  const cases = [...(await repo.listCases())].sort((a, b) => (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
  const rows: CaseSummary[] = [];
  for (const record of cases) rows.push(summarizeCase(record, await repo.getEventsForCase(record.id), now));
  return sortRowsByUpdated(rows);
}

/** A full backup holding `cases`, read back as the restore reads a file. */
async function parsedBackup(cases: { record: CaseRecord; events: CaseEvent[] }[], deps: BackupDeps) {
  const value = {
    format: FULL_BACKUP_FORMAT,
    formatVersion: FULL_BACKUP_FORMAT_VERSION,
    schemaVersion: FULL_BACKUP_SCHEMA_VERSION,
    exportedAt: '2026-06-14T10:00:00.000Z',
    appVersion: APP_VERSION,
    caseCount: cases.length,
    eventCount: cases.reduce((sum, c) => sum + c.events.length, 0),
    documentCount: 0,
    cases: cases.map((c) => c.record),
    events: cases.flatMap((c) => c.events),
    documents: [],
    documentAssociations: [],
    documentFiles: [],
  };
  const read = await readDecryptedBackup(value, deps);
  if (!read.ok) throw new Error(`backup refused: ${read.error.kind}`);
  return read.data;
}

const later = (caseId: string, id: string, extra: Partial<CaseEvent> = {}) =>
  caseEvent(id, caseId, { type: 'HEARING_SCHEDULED', recordedAt: '2026-06-12T08:00:00.000Z', occurredAt: '2026-07-01', ...extra });

export interface WritePath {
  name: string;
  write(repo: CaseRepository, deps: BackupDeps): Promise<void>;
}

export const WRITE_PATHS: WritePath[] = [
  { name: 'add an event', write: (repo) => repo.addEvent(later('case-a', 'a-hearing')) },
  {
    name: 'correct an event (the old one marked corrected, the new one added)',
    async write(repo) {
      const [order] = (await repo.getEventsForCase('case-a')).filter((e) => e.type === 'RESPONSE_ORDERED');
      await repo.updateEvent({ ...order!, status: 'corrected' });
      await repo.addEvent({ ...order!, id: 'a-order-2', recordedAt: '2026-06-12T08:00:00.000Z', payload: { newDueDate: '2026-06-16' } });
    },
  },
  { name: 'void an event', write: (repo) => repo.voidEvent('case-a-order') },
  {
    name: 'edit an event in place',
    async write(repo) {
      const [order] = (await repo.getEventsForCase('case-b')).filter((e) => e.type === 'RESPONSE_ORDERED');
      await repo.updateEvent({ ...order!, payload: { newDueDate: '2026-06-14' } });
    },
  },
  { name: 'undo a save (delete the event it added)', write: (repo) => repo.deleteEvent('case-c-order') },
  {
    name: 'update the case record',
    async write(repo) {
      const record = await repo.getCase('case-a');
      await repo.updateCase({ ...record!, alias: 'שם חדש להליך', courtGeneral: 'בית משפט השלום' });
    },
  },
  { name: 'delete a case', write: (repo) => repo.deleteCase('case-b') },
  {
    name: 'import a single case over the stored one and a new case',
    async write(repo) {
      const incoming = orderedCase('case-a', '2026-08-01', '2026-05-01T10:00:00.000Z');
      await repo.importCaseBundle({ ...incoming.record, alias: 'מיובא' }, [...incoming.events, later('case-a', 'a-imported')]);
      const added = orderedCase('case-d', '2026-06-18', '2026-05-04T10:00:00.000Z');
      await repo.importCaseBundle(added.record, added.events);
    },
  },
  {
    name: 'restore by merge, the backup winning conflicts',
    async write(_repo, deps) {
      const changed = orderedCase('case-a', '2026-09-09', '2026-05-01T10:00:00.000Z');
      changed.events[1] = { ...changed.events[1]!, payload: { newDueDate: '2026-09-09' } };
      const parsed = await parsedBackup([changed, orderedCase('case-e', '2026-06-25', '2026-05-05T10:00:00.000Z')], deps);
      await mergeRestore({ parsed } as RestorePreview, 'use-backup', deps);
    },
  },
  {
    name: 'restore by replacement (same ids, other histories)',
    async write(_repo, deps) {
      const parsed = await parsedBackup(
        [orderedCase('case-a', '2026-10-10', '2026-05-01T10:00:00.000Z'), orderedCase('case-c', '2026-06-16', '2026-05-03T10:00:00.000Z')],
        deps,
      );
      await replaceRestore(parsed, deps);
    },
  },
  { name: 'delete all data', write: (repo) => repo.deleteAllData() },
  {
    name: 'reset the demo case',
    async write() {
      await resetDemoCase(SEED_DEMO.caseRecord);
    },
  },
];

/** One load of the list in either mode, with the ids of the cases whose rows it derived; what it derived is kept. */
export type ListLoad = () => Promise<{ rows: CaseListRow[]; derivedIds: string[] }>;

/**
 * Seeds, loads until every row is kept, writes, and checks that the list equals a fresh derivation, both
 * right after the write and once more from the rows that load kept; gives the fresh rows.
 */
export async function expectFreshAfterWrite(list: ListLoad, repo: CaseRepository, deps: BackupDeps, path: WritePath['write']) {
  await seed(repo);
  const before = await list();
  expect((await list()).derivedIds).toEqual([]);

  await path(repo, deps);

  const fresh = await freshRows(repo);
  expect(fresh).not.toEqual(before.rows);
  expect((await list()).rows).toEqual(fresh);
  const again = await list();
  expect(again.derivedIds).toEqual([]);
  expect(again.rows).toEqual(fresh);
  return fresh;
}
