// The home list in browser mode over a real (in-memory) IndexedDB: rows kept between loads are shown
// only while they match the stored history. After every write path the list equals rows derived afresh;
// rows kept under another stamp, damaged ones, and rows derived while a write fell in between are
// derived again, never shown.

import 'fake-indexeddb/auto';
import { beforeEach, describe, expect, it } from 'vitest';
import { browserDb, type CaseListCacheEntry } from '../../src/data/browserDb';
import { caseRepository } from '../../src/data/caseRepository';
import { readStoredEvents } from '../../src/backup/storedEvents';
import { INDEX_READ_CHUNK, keepBrowserRows, loadBrowserList, readBrowserIndex } from '../../src/data/caseListRows';
import { storedCaseSummary } from '../../src/domain/caseSummary';
import { caseEvent } from '../fixtures/cases';
import { expectFreshAfterWrite, freshRows, LIST_NOW, orderedCase, seed, WRITE_PATHS } from './listWritePaths';

const STAMP = 'stamp-now';
const deps = { cases: caseRepository, storedEvents: readStoredEvents, documents: null };

/** One load of the list as the home page makes it, then the keeping of what it derived. */
async function list(stamp = STAMP) {
  const load = await loadBrowserList(browserDb(), stamp, LIST_NOW);
  const kept = await keepBrowserRows(browserDb(), stamp, load.derived);
  return { rows: load.cases, derivedIds: load.derived.map((row) => row.caseId).sort(), kept };
}

async function entries(): Promise<CaseListCacheEntry[]> {
  return browserDb().caseListCache.toArray();
}

beforeEach(async () => {
  await caseRepository.deleteAllData();
});

describe('home list rows kept in the browser', () => {
  it('derives every row once, keeps it, and then reads it back without deriving', async () => {
    await seed(caseRepository);
    const first = await list();
    expect(first.rows).toEqual(await freshRows(caseRepository));
    expect(first.derivedIds).toHaveLength(4);
    expect(first.kept).toBe(4);
    const second = await list();
    expect(second.derivedIds).toEqual([]);
    expect(second.rows).toEqual(first.rows);
  });

  it('shows the kept row as it was kept (the loads above really read what was kept)', async () => {
    await seed(caseRepository);
    await list();
    const entry = (await browserDb().caseListCache.get('case-a'))!;
    await browserDb().caseListCache.put({ ...entry, summary: { ...(entry.summary as object), alias: 'נשמר' } });
    const rows = (await list()).rows;
    expect(rows.find((row) => row.id === 'case-a')!.alias).toBe('נשמר');
  });

  it('reads back the kept row of every case of an index read in several pieces, those at their edges too', async () => {
    const count = INDEX_READ_CHUNK * 2 + 3;
    const cases = Array.from({ length: count }, (_, n) => orderedCase(`case-${String(n).padStart(4, '0')}`, '2026-07-01', '2026-05-01T10:00:00.000Z'));
    await browserDb().cases.bulkAdd(cases.map(({ record }) => record));
    await browserDb().caseListCache.bulkAdd(
      cases.map(({ record, events }, n) => ({ caseId: record.id, revision: `rev-${n}`, stamp: STAMP, summary: storedCaseSummary(record, events) })),
    );
    const index = await readBrowserIndex(browserDb(), STAMP);
    expect(index.caseIds).toHaveLength(count);
    expect([...index.kept.keys()]).toEqual(index.caseIds);
    expect(index.caseIds.every((caseId, n) => index.revisions.get(caseId) === `revision:rev-${n}`)).toBe(true);
  });

  const paths = WRITE_PATHS.map((path) => [path.name, path.write] as const);

  it.each(paths)('after "%s" the list equals a fresh derivation', async (_name, write) => {
    const fresh = await expectFreshAfterWrite(list, caseRepository, deps, write);
    // Nothing is kept for a case that is gone.
    const ids = new Set(fresh.map((row) => row.id));
    expect((await entries()).filter((entry) => entry.summary !== undefined && !ids.has(entry.caseId))).toEqual([]);
  });

  it.each(paths)('a row derived before "%s" and kept after it is refused', async (_name, write) => {
    await seed(caseRepository);
    const load = await loadBrowserList(browserDb(), STAMP, LIST_NOW);
    await write(caseRepository, deps);
    await keepBrowserRows(browserDb(), STAMP, load.derived);
    expect((await list()).rows).toEqual(await freshRows(caseRepository));
  });

  it('derives again every row kept under another stamp, and keeps it under the new one', async () => {
    await seed(caseRepository);
    await list('stamp-old');
    // The old rule gave other rows: what was kept under it must not be shown under the new stamp.
    for (const entry of await entries()) {
      await browserDb().caseListCache.put({ ...entry, summary: { ...(entry.summary as object), stageLabel: 'כלל ישן' } });
    }
    const load = await list();
    expect(load.derivedIds).toHaveLength(4);
    expect(load.rows).toEqual(await freshRows(caseRepository));
    expect((await entries()).every((entry) => entry.stamp === STAMP)).toBe(true);
  });

  const summaryA = () => storedCaseSummary(orderedCase('case-a', '2026-06-20', '2026-05-01T10:00:00.000Z').record, []);
  const DAMAGED: [string, (entry: CaseListCacheEntry) => unknown][] = [
    ['a summary of another case', (e) => ({ ...e, summary: { ...summaryA(), id: 'case-b' } })],
    ['a member of the wrong type', (e) => ({ ...e, summary: { ...(e.summary as object), activeDirectiveCount: '1' } })],
    ['a member missing', (e) => ({ ...e, summary: { ...(e.summary as object), updatedAt: undefined } })],
    ['a member counted from today', (e) => ({ ...e, summary: { ...(e.summary as object), daysUntilDue: -400 } })],
    ['no summary object', (e) => ({ ...e, summary: 'שבור' })],
    ['a revision that is no text', (e) => ({ ...e, revision: 7 })],
    ['no revision at all', (e) => ({ caseId: e.caseId, stamp: e.stamp, summary: e.summary })],
  ];

  it.each(DAMAGED)('derives again a kept row with %s, and keeps it whole', async (_name, damage) => {
    await seed(caseRepository);
    await list();
    const entry = (await browserDb().caseListCache.get('case-a'))!;
    await browserDb().caseListCache.put(damage(entry) as CaseListCacheEntry);
    const load = await list();
    expect(load.derivedIds).toEqual(['case-a']);
    expect(load.rows).toEqual(await freshRows(caseRepository));
    expect((await list()).derivedIds).toEqual([]);
  });

  it('rebuilds everything after the kept store is cleared', async () => {
    await seed(caseRepository);
    await list();
    await browserDb().caseListCache.clear();
    const load = await list();
    expect(load.derivedIds).toHaveLength(4);
    expect(load.rows).toEqual(await freshRows(caseRepository));
  });

  it('keeps nothing for a case deleted and imported again with another history between load and keep', async () => {
    await seed(caseRepository);
    await browserDb().caseListCache.clear();
    const load = await loadBrowserList(browserDb(), STAMP, LIST_NOW);
    await caseRepository.deleteCase('case-a');
    const other = orderedCase('case-a', '2026-12-01', '2026-05-01T10:00:00.000Z');
    await caseRepository.importCaseBundle(other.record, [...other.events, caseEvent('a-x', 'case-a', { recordedAt: '2026-06-01T00:00:00.000Z' })]);
    await keepBrowserRows(browserDb(), STAMP, load.derived);
    expect((await list()).rows).toEqual(await freshRows(caseRepository));
  });
});
