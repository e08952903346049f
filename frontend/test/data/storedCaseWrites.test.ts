// Field-only changes to stored records, over the real browser repository (IndexedDB).
import 'fake-indexeddb/auto';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { VelmoraDb } from '../../src/data/browserDb';
import { makeBrowserCaseRepository } from '../../src/data/caseRepositoryBrowser';
import type { CaseRepository } from '../../src/data/caseRepositoryTypes';
import { RecordMissingError, makeStoredWriter } from '../../src/data/storedCaseWrites';
import { withCustomStages, withManualDate } from '../../src/pages/casePage/customStageForm';
import type { CaseRecord } from '../../src/domain/types';
import { caseEvent, caseRecord, deferred } from '../fixtures/cases';

let db: VelmoraDb;
let repo: CaseRepository;
let counter = 0;

beforeEach(async () => {
  db = new VelmoraDb(`velmora-writes-${++counter}`);
  repo = makeBrowserCaseRepository(() => db);
  await repo.createCase(caseRecord('c1', undefined, { filingDate: '2026-06-01' }), caseEvent('ev1', 'c1'));
});

afterEach(async () => {
  await db.delete();
});

describe('changes of one field of the stored case', () => {
  it('two manual dates typed one after the other are both kept', async () => {
    const writer = makeStoredWriter(repo);
    // Started together, as two quick changes of two inputs are: neither waits for the page to reload.
    await Promise.all([
      writer.changeCase('c1', (r) => withManualDate(r, 'reference_0', '2026-10-01')),
      writer.changeCase('c1', (r) => withManualDate(r, 'reference_1', '2026-11-01')),
    ]);
    expect((await repo.getCase('c1'))?.civilTimelineManualDates).toEqual({
      reference_0: '2026-10-01',
      reference_1: '2026-11-01',
    });
  });

  it('a stage list written later keeps a field another screen stored in the meantime', async () => {
    const writer = makeStoredWriter(repo);
    // The dialog opened on the record before the filing date changed.
    await repo.updateCase({ ...(await repo.getCase('c1'))!, filingDate: '2026-07-01', alias: 'שם חדש' });
    await writer.changeCase('c1', (r) => withCustomStages(r, [{ id: 's1', label: 'א', source: 'manual', dueDateIsBinding: false }]));
    const stored = await repo.getCase('c1');
    expect(stored).toMatchObject({ filingDate: '2026-07-01', alias: 'שם חדש' });
    expect(stored?.customTimelineStages?.map((s) => s.id)).toEqual(['s1']);
  });

  it('runs one change at a time: the second reads only after the first is written', async () => {
    const gate = deferred<void>();
    const atGate = deferred<void>();
    const reads: string[] = [];
    const slow: Pick<CaseRepository, 'getCase' | 'updateCase' | 'getEventsForCase' | 'updateEvent'> = {
      ...repo,
      async getCase(id) {
        reads.push('read');
        return repo.getCase(id);
      },
      async updateCase(record: CaseRecord) {
        atGate.resolve();
        await gate.promise;
        reads.push('write');
        return repo.updateCase(record);
      },
    };
    const writer = makeStoredWriter(slow);
    const first = writer.changeCase('c1', (r) => withManualDate(r, 'reference_0', '2026-10-01'));
    const second = writer.changeCase('c1', (r) => withManualDate(r, 'reference_2', '2026-12-01'));
    // The first change has read and waits to write; a second one that did not wait for it would read meanwhile.
    await atGate.promise;
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(reads).toEqual(['read']);
    gate.resolve();
    await Promise.all([first, second]);
    expect(reads).toEqual(['read', 'write', 'read', 'write']);
  });

  it('a failed change fails alone, writes nothing, and the next one still runs', async () => {
    const writer = makeStoredWriter(repo);
    const failing = writer.changeCase('c1', () => {
      throw new Error('boom');
    });
    const next = writer.changeCase('c1', (r) => withManualDate(r, 'reference_0', '2026-10-01'));
    await expect(failing).rejects.toThrow('boom');
    await next;
    expect((await repo.getCase('c1'))?.civilTimelineManualDates).toEqual({ reference_0: '2026-10-01' });
    await expect(writer.changeCase('gone', (r) => r)).rejects.toBeInstanceOf(RecordMissingError);
    expect(await repo.getCase('gone')).toBeUndefined();
  });
});

describe('an event set back to active', () => {
  it('takes a void back, keeping every other field as stored', async () => {
    const writer = makeStoredWriter(repo);
    await repo.addEvent(caseEvent('ev2', 'c1', { type: 'HEARING_HELD', note: 'דיון', recordedAt: '2026-02-01T10:00:00.000Z' }));
    await repo.voidEvent('ev2');
    await writer.setEventStatus('c1', 'ev2', 'active');
    const stored = (await repo.getEventsForCase('c1')).find((e) => e.id === 'ev2');
    expect(stored).toEqual(caseEvent('ev2', 'c1', { type: 'HEARING_HELD', note: 'דיון', recordedAt: '2026-02-01T10:00:00.000Z' }));
  });

  it('writes nothing for an event that is gone', async () => {
    const writer = makeStoredWriter(repo);
    await expect(writer.setEventStatus('c1', 'nope', 'active')).rejects.toBeInstanceOf(RecordMissingError);
    expect((await repo.getEventsForCase('c1')).map((e) => e.id)).toEqual(['ev1']);
  });
});
