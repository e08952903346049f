// What the import and the restore read of the stored events before judging a file: inside the window the
// core's answer of which case holds each of the file's ids and the file's cases read in batches, in a
// browser one IndexedDB transaction. Both must find exactly what reading every stored case's events one
// by one finds, wherever in the requests an id another case holds falls, and the import and the restore
// must decide on it alike.

import 'fake-indexeddb/auto';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { encryptEnvelope } from '../../src/backup/envelope';
import { mergeRestore, previewRestore, restoreErrorText } from '../../src/backup/restore';
import { importCaseBundleFile } from '../../src/backup/singleCaseFile';
import { fileEventsOf, readStoredEventsFromCore, type FileEvents, type StoredEventsOfFile } from '../../src/backup/storedEvents';
import { readStoredEventsFromBrowser } from '../../src/backup/storedEventsBrowser';
import { VelmoraDb } from '../../src/data/browserDb';
import { makeBrowserCaseRepository } from '../../src/data/caseRepositoryBrowser';
import { desktopCaseRepository } from '../../src/data/caseRepositoryDesktop';
import type { CaseRepository } from '../../src/data/caseRepositoryTypes';
import type { CaseEvent } from '../../src/domain/types';
import { caseEvent, caseRecord } from '../fixtures/cases';
import { installFakeBridge, removeFakeBridge, type BridgeCall } from '../data/fakeBridge';
import { fakeCore, type FakeCore } from '../data/fakeCore';

// The import writes through the repository the screens use: here, the window's.
vi.mock('../../src/data/caseRepository', async () => ({
  caseRepository: (await import('../../src/data/caseRepositoryDesktop')).desktopCaseRepository,
}));

// Every envelope costs 250,000 PBKDF2 rounds: allow for a machine busy with other suites.
vi.setConfig({ testTimeout: 30_000 });

const PASSWORD = 'סיסמה-של-ייבוא';

/**
 * Seven stored cases, listed newest first as c0 ... c6 (so a batch of two holds c0 c1, c2 c3, c4 c5, c6):
 * two events each, but c3, which has none.
 */
const CASES = 7;
async function seedPractice(repo: CaseRepository) {
  for (let c = 0; c < CASES; c += 1) {
    const record = caseRecord(`c${c}`, new Date(Date.UTC(2026, 0, 10 - c)).toISOString());
    if (c === 3) {
      await repo.importCaseBundle(record, []);
      continue;
    }
    await repo.createCase(record, caseEvent(`c${c}-a`, `c${c}`));
    await repo.addEvent(caseEvent(`c${c}-b`, `c${c}`, { type: 'HEARING_SCHEDULED' }));
  }
}

/** What reading every stored case's events one by one finds, counted here without the readers' help. */
async function readCaseByCase(repo: CaseRepository, file: FileEvents): Promise<StoredEventsOfFile> {
  const found: StoredEventsOfFile = { caseRecords: new Map(), eventsByCase: new Map(), caseOfEvent: new Map() };
  let notInFile = 0;
  for (const record of await repo.listCases()) {
    const events = await repo.getEventsForCase(record.id);
    if (file.caseIds.has(record.id)) {
      found.caseRecords.set(record.id, record);
      found.eventsByCase.set(record.id, events);
    }
    for (const event of events) {
      if (file.eventCase.has(event.id)) found.caseOfEvent.set(event.id, record.id);
      if (file.eventCase.get(event.id) !== record.id) notInFile += 1;
    }
  }
  if (file.countNotInFile) found.notInFile = notInFile;
  return found;
}

/** A file of these cases holding these event ids, each under its case (what a replacement deletes counted). */
const fileOf = (caseIds: string[], events: [string, string][], countNotInFile = true) =>
  fileEventsOf(
    caseIds,
    events.map(([id, caseId]) => caseEvent(id, caseId)),
    { countNotInFile },
  );

// Files whose events other cases hold: with the ids asked two at a time, at the first and the last id
// of a request, and in the last request, alone.
const FILES: [string, FileEvents][] = [
  ['a new case that carries event ids of c1, c4 and c6', fileOf(['new'], [['n1', 'new'], ['c1-b', 'new'], ['c4-a', 'new'], ['c6-b', 'new'], ['n2', 'new']])],
  ['a stored case (c2) with its own events, one new, and one of c0', fileOf(['c2'], [['c2-a', 'c2'], ['c2-b', 'c2'], ['n1', 'c2'], ['c0-a', 'c2']])],
  ['five cases, two stored ones holding each other\'s events', fileOf(['c0', 'c5', 'new', 'c6', 'c3'], [['c5-a', 'c5'], ['c6-a', 'c5'], ['c5-b', 'c6'], ['n1', 'new']])],
  ['the case with no events (c3) and an event of the last case', fileOf(['c3'], [['c6-a', 'c3']])],
  ['a case with no events in the file', fileOf(['c4'], [])],
  ['nothing stored', fileOf(['new'], [['n1', 'new']])],
  ['a stored case, what a replacement deletes not asked', fileOf(['c2'], [['c2-a', 'c2'], ['c1-a', 'c2']], false)],
];

describe('inside the window: the core names the cases of the file\'s ids, and the file\'s cases are read in batches', () => {
  let core: FakeCore;
  let calls: BridgeCall[];
  beforeEach(() => {
    vi.spyOn(console, 'debug').mockImplementation(() => undefined);
    core = fakeCore();
    calls = installFakeBridge((command, args) => core.handle(command, args));
  });
  afterEach(() => {
    removeFakeBridge();
    vi.restoreAllMocks();
  });

  it.each(FILES)('%s: every size of request finds what reading every case finds, and reads no other case', async (_name, file) => {
    await seedPractice(desktopCaseRepository);
    const expected = await readCaseByCase(desktopCaseRepository, file);
    const eventIds = [...file.eventCase.keys()];
    for (const cases of [1, 2, 3, 100]) {
      for (const ids of [1, 2, 3, 20_000]) {
        const what = `${cases} cases and ${ids} ids a request`;
        const from = calls.length;
        expect(await readStoredEventsFromCore(file, { cases, ids }), what).toEqual(expected);
        const requests = calls.slice(from);
        const asked = (command: string, key: string) => requests.filter((call) => call.command === command).map((call) => call.args[key] as string[]);
        // Every id asked once, in requests of at most `ids` (at least one request: it brings the count).
        const idRequests = asked('get_record_cases', 'eventIds');
        expect(idRequests.flat(), what).toEqual(eventIds);
        expect(idRequests.length, what).toBe(Math.max(1, Math.ceil(eventIds.length / ids)));
        // The file's cases, and no other, in requests of at most `cases`.
        const caseRequests = asked('get_case_list_sources', 'caseIds');
        expect(caseRequests.flat(), what).toEqual([...file.caseIds]);
        expect(caseRequests.every((request) => request.length <= cases), what).toBe(true);
        expect(requests.length, what).toBe(idRequests.length + caseRequests.length);
      }
    }
  });

  it('a failed request fails the read', async () => {
    await seedPractice(desktopCaseRepository);
    for (const command of ['get_record_cases', 'get_case_list_sources']) {
      core.failNext(command);
      await expect(readStoredEventsFromCore(FILES[2]![1], { cases: 2, ids: 2 }), command).rejects.toEqual({
        kind: 'Database',
        message: 'תקלה במסד הנתונים',
      });
    }
  });

  describe('the import and the restore, asking a few ids and cases at a time', () => {
    const newcomer = caseRecord('new', '2026-03-01T10:00:00.000Z');
    const small = (file: FileEvents) => readStoredEventsFromCore(file, { cases: 2, ids: 2 });
    const deps = { cases: desktopCaseRepository, storedEvents: small, documents: null };
    const envelope = async (value: unknown) => new File([JSON.stringify(await encryptEnvelope(value, PASSWORD))], 'orvalin-new.json');
    const single = (events: CaseEvent[]) => ({ format: 'velmora-bundle-v1', exportedAt: '2026-03-01T08:00:00.000Z', case: newcomer, events });
    const eventsOf = async (caseId: string) => (await desktopCaseRepository.getEventsForCase(caseId)).map((e) => [e.id, e.note ?? '']);

    // The taken id first in its request, last in it, and alone in the last one.
    it.each([
      ['c1-b', 'c1', ['c1-b', 'n1', 'n2']],
      ['c4-a', 'c4', ['n1', 'c4-a', 'n2']],
      ['c6-b', 'c6', ['n1', 'n2', 'c6-b']],
    ])('the import refuses a file with the id of %s, and the restore counts it and never writes it', async (takenId, owner, order) => {
      await seedPractice(desktopCaseRepository);
      const before = await eventsOf(owner);
      const value = single(order.map((id) => caseEvent(id, 'new', id === takenId ? { note: 'מפוברק' } : {})));

      const imported = await importCaseBundleFile(await envelope(value), PASSWORD, {
        confirmChange: () => Promise.resolve(true),
        storedEvents: small,
      });
      expect(imported).toEqual({
        ok: false,
        error: 'אירוע אחד בקובץ נושא מזהה השמור במחשב זה בהליך אחר, ולכן הייבוא לא בוצע ושום נתון לא שונה.',
      });

      const read = await previewRestore(await envelope(value), PASSWORD, deps);
      if (!read.ok) throw new Error(restoreErrorText(read.error));
      expect(read.preview.heldByAnotherCase).toEqual({ events: 1, documents: 0 });
      expect([read.preview.newEventCount, read.preview.conflictingEventCount]).toEqual([2, 1]);
      // Every stored event but none the file holds under its own case (the taken one goes with a replacement too).
      expect(read.preview.replaceDeletes).toEqual({ cases: CASES, events: 12, documents: 0 });
      const merged = await mergeRestore(read.preview, 'use-backup', deps);
      expect([merged.eventsAdded, merged.eventsSkippedKept]).toEqual([2, 1]);
      expect(await eventsOf(owner)).toEqual(before);
      expect((await eventsOf('new')).map(([id]) => id).sort()).toEqual(['n1', 'n2']);
    });
  });
});

describe('in a browser: one transaction of IndexedDB', () => {
  let db: VelmoraDb;
  let counter = 0;
  beforeEach(() => {
    db = new VelmoraDb(`velmora-stored-events-test-${++counter}`);
  });
  afterEach(() => db.delete());

  it.each(FILES)('%s: finds what reading every case finds', async (_name, file) => {
    const repo = makeBrowserCaseRepository(() => db);
    await seedPractice(repo);
    expect(await readStoredEventsFromBrowser(db, file)).toEqual(await readCaseByCase(repo, file));
  });
});
