import 'fake-indexeddb/auto';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import Dexie from 'dexie';
import { VelmoraDb } from '../../src/data/browserDb';
import { makeBrowserCaseRepository } from '../../src/data/caseRepositoryBrowser';
import type { CaseRepository } from '../../src/data/caseRepositoryTypes';
import { caseEvent, caseRecord } from '../fixtures/cases';

let db: VelmoraDb;
let repo: CaseRepository;
let counter = 0;

beforeEach(() => {
  db = new VelmoraDb(`velmora-test-${++counter}`);
  repo = makeBrowserCaseRepository(() => db);
});

afterEach(async () => {
  await db.delete();
});

describe('browser case repository', () => {
  it('keeps the database layout: name, the two record stores as they were, and the list store beside them', async () => {
    const named = new VelmoraDb();
    await named.open();
    expect(named.name).toBe('velmora');
    expect(named.verno).toBe(2);
    expect(named.backendDB().version).toBe(20);
    expect(named.tables.map((t) => `${t.name}:${t.schema.primKey.keyPath}`).sort()).toEqual([
      'caseListCache:caseId',
      'cases:id',
      'events:id',
    ]);
    expect(named.cases.schema.indexes.map((i) => i.name)).toEqual(['createdAt']);
    expect(named.events.schema.indexes.map((i) => i.name).sort()).toEqual(['caseId', 'recordedAt']);
    named.close();
    await named.delete();
  });

  it('opens a database written by the first layout with every record unchanged', async () => {
    const name = `velmora-first-layout-${++counter}`;
    const first = new Dexie(name);
    first.version(1).stores({ cases: 'id, createdAt', events: 'id, caseId, recordedAt' });
    const stored = caseRecord('old', '2026-01-01T10:00:00.000Z', { courtGeneral: 'בית משפט השלום' });
    const storedEvent = caseEvent('e-old', 'old');
    await first.table('cases').add(stored);
    await first.table('events').add(storedEvent);
    first.close();

    const reopened = new VelmoraDb(name);
    const reader = makeBrowserCaseRepository(() => reopened);
    expect(await reader.listCases()).toEqual([stored]);
    expect(await reader.getEventsForCase('old')).toEqual([storedEvent]);
    expect(await reopened.caseListCache.count()).toBe(0);
    await reopened.delete();
  });

  it('lists cases newest first, equal times in id order', async () => {
    await repo.createCase(caseRecord('b', '2026-01-01T10:00:00.000Z'), caseEvent('e1', 'b'));
    await repo.createCase(caseRecord('c', '2026-01-02T09:00:00.000Z'), caseEvent('e2', 'c'));
    await repo.createCase(caseRecord('a', '2026-01-01T10:00:00.000Z'), caseEvent('e3', 'a'));
    expect((await repo.listCases()).map((c) => c.id)).toEqual(['c', 'a', 'b']);
  });

  it('stores records whole and returns them unchanged', async () => {
    const record = caseRecord('c1', undefined, { courtGeneral: 'מחוזי', claimAmount: 120000.5 });
    const event = caseEvent('e1', 'c1', { payload: { newDueDate: '2026-03-01' }, note: 'x' });
    await repo.createCase(record, event);
    expect(await repo.getCase('c1')).toEqual(record);
    expect(await repo.getEventsForCase('c1')).toEqual([event]);
    expect(await repo.getCase('nothing')).toBeUndefined();
  });

  it('createCase whose event id exists stores neither the case nor the event', async () => {
    await repo.createCase(caseRecord('c1'), caseEvent('e1', 'c1'));
    await expect(repo.createCase(caseRecord('c2'), caseEvent('e1', 'c2'))).rejects.toBeTruthy();
    expect(await repo.getCase('c2')).toBeUndefined();
    expect((await repo.getEventsForCase('c1')).map((e) => e.id)).toEqual(['e1']);
  });

  it('addEvent refuses an existing id; updateEvent replaces', async () => {
    await repo.createCase(caseRecord('c1'), caseEvent('e1', 'c1'));
    await expect(repo.addEvent(caseEvent('e1', 'c1', { note: 'second' }))).rejects.toBeTruthy();
    await repo.updateEvent(caseEvent('e1', 'c1', { note: 'edited' }));
    expect((await repo.getEventsForCase('c1'))[0]!.note).toBe('edited');
  });

  it('voidEvent marks the event voided and ignores a missing id', async () => {
    await repo.createCase(caseRecord('c1'), caseEvent('e1', 'c1'));
    await repo.voidEvent('e1');
    await expect(repo.voidEvent('missing')).resolves.toBeUndefined();
    const events = await repo.getEventsForCase('c1');
    expect(events.map((e) => [e.id, e.status])).toEqual([['e1', 'voided']]);
  });

  it('deleteCase removes the case and exactly its events', async () => {
    await repo.createCase(caseRecord('c1'), caseEvent('e1', 'c1'));
    await repo.addEvent(caseEvent('e2', 'c1'));
    await repo.createCase(caseRecord('c2'), caseEvent('e3', 'c2'));
    await repo.deleteCase('c1');
    expect(await repo.getCase('c1')).toBeUndefined();
    expect(await db.events.toArray()).toEqual([caseEvent('e3', 'c2')]);
    expect((await repo.listCases()).map((c) => c.id)).toEqual(['c2']);
  });

  it('replaceAllData with two events sharing an id fails and keeps the old data', async () => {
    await repo.createCase(caseRecord('old'), caseEvent('e-old', 'old'));
    await expect(
      repo.replaceAllData([caseRecord('new')], [caseEvent('dup', 'new'), caseEvent('dup', 'new')]),
    ).rejects.toBeTruthy();
    expect((await repo.listCases()).map((c) => c.id)).toEqual(['old']);
    expect((await db.events.toArray()).map((e) => e.id)).toEqual(['e-old']);
    await repo.replaceAllData([caseRecord('new')], [caseEvent('n1', 'new')]);
    expect((await repo.listCases()).map((c) => c.id)).toEqual(['new']);
  });

  // The same writes the core refuses: no write takes an event from the case that holds it.
  const takenId = 'EventOfAnotherCaseError: שדה חסר או לא תקין: id';
  const otherCase = 'EventOfAnotherCaseError: שדה חסר או לא תקין: caseId';
  it.each<[string, (repo: CaseRepository) => Promise<void>, string]>([
    ['a new case\'s bundle with the id of another case\'s event',
      (r) => r.importCaseBundle(caseRecord('newcomer'), [caseEvent('n1', 'newcomer'), caseEvent('v1', 'newcomer', { note: 'crafted' })]),
      takenId],
    ['a bundle whose event names another case',
      (r) => r.importCaseBundle(caseRecord('newcomer'), [caseEvent('n1', 'newcomer'), caseEvent('n2', 'victim')]),
      otherCase],
    ['a bundle whose event names another case and carries its event id',
      (r) => r.importCaseBundle(caseRecord('newcomer'), [caseEvent('v1', 'victim', { note: 'crafted' })]),
      otherCase],
    ['a stored case\'s bundle with the id of another case\'s event',
      (r) => r.importCaseBundle(caseRecord('mine'), [caseEvent('m2', 'mine'), caseEvent('v2', 'mine')]),
      takenId],
    ['an update that would move an event', (r) => r.updateEvent(caseEvent('v2', 'mine')), takenId],
    ['an added event with the id of another case\'s event', (r) => r.addEvent(caseEvent('v2', 'mine')), 'ConstraintError'],
  ])('%s is refused and the other case reads back as it was', async (_name, write, refusal) => {
    await repo.createCase(caseRecord('victim'), caseEvent('v1', 'victim'));
    await repo.addEvent(caseEvent('v2', 'victim', { status: 'voided' }));
    await repo.createCase(caseRecord('mine'), caseEvent('m1', 'mine'));
    const everything = async () => ({
      cases: await db.cases.toArray(),
      events: await db.events.toArray(),
      list: await db.caseListCache.toArray(),
    });
    const before = await everything();
    const victim = [await repo.getCase('victim'), await repo.getEventsForCase('victim')];

    const refused = await write(repo).then(() => undefined, (e: unknown) => e);
    expect(refused).toBeInstanceOf(Error);
    expect(`${(refused as Error).name}: ${(refused as Error).message}`.startsWith(refusal)).toBe(true);
    expect(await everything()).toEqual(before);
    expect([await repo.getCase('victim'), await repo.getEventsForCase('victim')]).toEqual(victim);
  });

  it('importCaseBundle puts the case and its events; deleteAllData clears both stores', async () => {
    await repo.importCaseBundle(caseRecord('c1'), [caseEvent('e2', 'c1'), caseEvent('e1', 'c1')]);
    expect((await repo.getEventsForCase('c1')).map((e) => e.id)).toEqual(['e1', 'e2']);
    await repo.deleteAllData();
    expect(await db.cases.count()).toBe(0);
    expect(await db.events.count()).toBe(0);
  });
});
