// @vitest-environment jsdom
// One case's file: the export (and what it refuses), and the import's checks in order, each with its
// text and nothing written, over the real browser repository on an in-memory IndexedDB.
import 'fake-indexeddb/auto';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { decryptEnvelope, encryptEnvelope } from '../../src/backup/envelope';
import { buildFullBackup } from '../../src/backup/fullBackup';
import {
  CaseExportRefusedError,
  exportCaseBundle,
  IMPORT_TEXTS,
  importCaseBundleFile,
  type CaseImportChange,
} from '../../src/backup/singleCaseFile';
import { browserDb } from '../../src/data/browserDb';
import { caseRepository } from '../../src/data/caseRepository';
import { deriveCaseState } from '../../src/domain/deriveCaseState';
import { partyDirectiveStates } from '../../src/domain/directivePartyMatrix';
import { caseEvent, caseRecord } from '../fixtures/cases';
import { isolated } from '../../src/domain/hebrewText';
import { EVENT_DAY_TEXTS } from '../../src/domain/eventDayField';
import { EVENT_TYPE_CAPABILITIES } from '../../src/domain/eventCatalog';
import { EVENT_TYPES } from '../../src/domain/types';

// Every envelope and PIN costs 250,000 PBKDF2 rounds: allow for a machine busy with other suites.
vi.setConfig({ testTimeout: 30_000 });

const PASSWORD = 'סיסמה-של-ייבוא';
const bundle = (events = [caseEvent('e1', 'c_1'), caseEvent('e2', 'c_1')], extra: Record<string, unknown> = {}) => ({
  format: 'velmora-bundle-v1',
  exportedAt: '2026-03-01T08:00:00.000Z',
  case: caseRecord('c_1'),
  events,
  ...extra,
});

async function fileOf(value: unknown, name = 'orvalin-c_1.json', password = PASSWORD) {
  return new File([JSON.stringify(await encryptEnvelope(value, password), null, 2)], name);
}

beforeEach(async () => {
  await caseRepository.deleteAllData();
});
afterEach(() => vi.restoreAllMocks());

/** Answers every question before a stored case is changed with `answer`, and keeps what was asked. */
function answering(answer: boolean) {
  const asked: CaseImportChange[] = [];
  return {
    asked,
    confirmChange: async (change: CaseImportChange) => {
      asked.push(change);
      return answer;
    },
  };
}

const importFile = (file: File, password = PASSWORD, answer = true) => importCaseBundleFile(file, password, answering(answer));

/** Everything the store holds, in a fixed order. */
async function storeContents() {
  const cases = (await caseRepository.listCases()).sort((a, b) => a.id.localeCompare(b.id));
  const events = await Promise.all(cases.map((c) => caseRepository.getEventsForCase(c.id)));
  return { cases, events: events.flat().sort((a, b) => a.id.localeCompare(b.id)) };
}

async function storedEvents(caseId: string) {
  return (await caseRepository.getEventsForCase(caseId)).map((e) => `${e.id}:${e.status}`).sort();
}

describe('single-case import', () => {
  it.each<[string, () => Promise<File>, string]>([
    ['a name that does not end in .json', async () => new File(['{}'], 'backup.json.txt'), IMPORT_TEXTS.wrongType],
    ['one byte over 2 MiB', async () => new File([new Uint8Array(2_097_153)], 'big.json'), IMPORT_TEXTS.tooLarge],
    ['exactly 2 MiB passes the size test', async () => new File([new Uint8Array(2_097_152).fill(32)], 'BIG.JSON'), IMPORT_TEXTS.invalidJson],
    ['JSON null', async () => new File(['null'], 'x.json'), IMPORT_TEXTS.notEnvelope],
    ['a list', async () => new File(['[]'], 'x.json'), IMPORT_TEXTS.notEnvelope],
    ['an empty iv', async () => {
      const envelope = await encryptEnvelope(bundle(), PASSWORD);
      return new File([JSON.stringify({ ...envelope, iv: '' })], 'x.json');
    }, IMPORT_TEXTS.notEnvelope],
    ['a wrong password', async () => fileOf(bundle(), 'x.json', 'wrong-password'), IMPORT_TEXTS.decryptionFailed],
    ['an altered ciphertext', async () => {
      const envelope = await encryptEnvelope(bundle(), PASSWORD);
      const middle = envelope.ciphertext.length >> 1;
      const altered = envelope.ciphertext.slice(0, middle) + (envelope.ciphertext[middle] === 'A' ? 'B' : 'A') + envelope.ciphertext.slice(middle + 1);
      return new File([JSON.stringify({ ...envelope, ciphertext: altered })], 'x.json');
    }, IMPORT_TEXTS.decryptionFailed],
    ['5001 events', async () => fileOf(bundle(Array.from({ length: 5001 }, (_, i) => caseEvent(`e${i}`, 'c_1')))), IMPORT_TEXTS.badContent],
    ['a file that only says it is a full backup', async () => fileOf({ ...bundle(), format: 'velmora-full-backup-v1' }), IMPORT_TEXTS.fullBackup],
    ['a bundle of another format', async () => fileOf({ ...bundle(), format: 'velmora-bundle-v2' }), IMPORT_TEXTS.badContent],
    ['an impossible date', async () => fileOf(bundle([caseEvent('e1', 'c_1', { occurredAt: '2026-13-01' })])), IMPORT_TEXTS.badContent],
    // The core's reader refuses half a surrogate pair: the save would fail, and so would every new try.
    ['half a character in the case\'s name', async () => fileOf(bundle(undefined, { case: caseRecord('c_1', undefined, { alias: 'הליך \ud83d' }) })), IMPORT_TEXTS.badContent],
    ['an event of another case', async () => fileOf(bundle([caseEvent('e1', 'c_1'), caseEvent('e2', 'victim')])),
      'הקובץ אינו עקבי: אירוע אחד בגיבוי מתייחס להליך אחר מזה שבגיבוי.'],
    ['an event id twice', async () => fileOf(bundle([caseEvent('e1', 'c_1'), caseEvent('e1', 'c_1')])),
      'הקובץ אינו עקבי: אירוע אחד בגיבוי נושא מזהה שכבר הופיע באותו גיבוי.'],
    ['an event with the id of another case\'s event', async () => fileOf(bundle([caseEvent('e1', 'c_1'), caseEvent('v2', 'c_1', { note: 'מפוברק' })])),
      'אירוע אחד בקובץ נושא מזהה השמור במחשב זה בהליך אחר, ולכן הייבוא לא בוצע ושום נתון לא שונה.'],
    ['every event with the id of another case\'s event', async () => fileOf(bundle([caseEvent('v1', 'c_1'), caseEvent('v2', 'c_1')])),
      'שני אירועים בקובץ נושאים מזהה השמור במחשב זה בהליך אחר, ולכן הייבוא לא בוצע ושום נתון לא שונה.'],
    ['an event of another case with that case\'s event id', async () => fileOf(bundle([caseEvent('e1', 'c_1'), caseEvent('v2', 'victim', { note: 'מפוברק' })])),
      'הקובץ אינו עקבי: אירוע אחד בגיבוי מתייחס להליך אחר מזה שבגיבוי.'],
  ])('%s is refused with its text and writes nothing', async (_name, make, text) => {
    await caseRepository.createCase(caseRecord('victim'), caseEvent('v1', 'victim'));
    await caseRepository.addEvent(caseEvent('v2', 'victim', { type: 'HEARING_SCHEDULED', note: 'דיון שנקבע' }));
    const before = await storeContents();
    const { asked, confirmChange } = answering(true);
    const outcome = await importCaseBundleFile(await make(), PASSWORD, { confirmChange });
    expect(outcome.ok ? undefined : outcome.error).toBe(text);
    expect(asked).toEqual([]);
    expect(await storeContents()).toEqual(before);
  });

  it('a file of a stored case with the id of another case\'s event is refused before anything is asked', async () => {
    await caseRepository.createCase(caseRecord('victim'), caseEvent('v1', 'victim'));
    await caseRepository.createCase(caseRecord('c_1', undefined, { alias: 'שם חדש' }), caseEvent('e1', 'c_1'));
    const before = await storeContents();
    const { asked, confirmChange } = answering(true);
    const outcome = await importCaseBundleFile(await fileOf(bundle([caseEvent('e1', 'c_1'), caseEvent('v1', 'c_1')])), PASSWORD, { confirmChange });
    expect(outcome).toEqual({ ok: false, error: 'אירוע אחד בקובץ נושא מזהה השמור במחשב זה בהליך אחר, ולכן הייבוא לא בוצע ושום נתון לא שונה.' });
    expect(asked).toEqual([]);
    expect(await storeContents()).toEqual(before);
  });

  it('imports twice into one copy, keeps a stored extra event and takes the file version of a shared one', async () => {
    const file = await fileOf(bundle([caseEvent('e1', 'c_1', { status: 'voided' }), caseEvent('e2', 'c_1')], { extraMember: 1 }));
    await caseRepository.createCase(caseRecord('c_1'), caseEvent('e1', 'c_1'));
    await caseRepository.addEvent(caseEvent('e3', 'c_1'));
    expect(await importFile(file)).toEqual({ ok: true, caseId: 'c_1' });
    expect(await importFile(file)).toEqual({ ok: true, caseId: 'c_1' });
    expect(await storedEvents('c_1')).toEqual(['e1:voided', 'e2:active', 'e3:active']);
    expect((await caseRepository.listCases()).length).toBe(1);
  });

  it('a file with the service of the claim keeps it, and an older file without it reads as before', async () => {
    const served = caseRecord('c_1', undefined, { procedureType: 'civil_claim', filingDate: '2026-10-01', claimServedDate: '2026-10-08' });
    expect(await importFile(await fileOf({ ...bundle(), case: served }))).toEqual({ ok: true, caseId: 'c_1' });
    expect(await caseRepository.getCase('c_1')).toMatchObject({ filingDate: '2026-10-01', claimServedDate: '2026-10-08' });
    await caseRepository.deleteAllData();
    const older = caseRecord('c_1', undefined, { procedureType: 'civil_claim', filingDate: '2026-10-01' });
    expect(await importFile(await fileOf({ ...bundle(), case: older }))).toEqual({ ok: true, caseId: 'c_1' });
    expect(await caseRepository.getCase('c_1')).toEqual(older);
  });

  it('keeps the day each event happened, for every type that carries one', async () => {
    const dated = EVENT_TYPES.filter((type) => EVENT_TYPE_CAPABILITIES[type].needsDay !== undefined);
    const events = dated.map((type, i) =>
      caseEvent(`e${i + 2}`, 'c_1', { type, occurredAt: `2026-02-${String(i + 1).padStart(2, '0')}` }),
    );
    expect(await importFile(await fileOf(bundle([caseEvent('e1', 'c_1'), ...events])))).toEqual({ ok: true, caseId: 'c_1' });
    const stored = await caseRepository.getEventsForCase('c_1');
    for (const event of events) expect(stored.find((e) => e.id === event.id)?.occurredAt, event.type).toBe(event.occurredAt);
  });

  it('a case whose answered and extended order was corrected opens where it stood', async () => {
    // The order corrected after the first respondent's answer and the second's extension.
    const setup = {
      petitioners: [{ id: 'p1', label: 'העותרת' }],
      respondents: [
        { id: 'r1', label: 'המשיבה הראשונה' },
        { id: 'r2', label: 'המשיב השני' },
      ],
      reliefs: [],
    };
    const at = (day: number) => `2026-05-${String(day).padStart(2, '0')}T09:00:00.000Z`;
    const events = [
      caseEvent('e_filed', 'c_1', { recordedAt: at(1), payload: { initialSetup: setup } }),
      caseEvent('e_order', 'c_1', { type: 'RESPONSE_ORDERED', recordedAt: at(2), actorIds: ['r1', 'r2'], status: 'corrected', payload: { newDueDate: '2026-06-01' } }),
      caseEvent('e_r1', 'c_1', { type: 'STATEMENT_OF_RESPONSE_FILED', recordedAt: at(5), actorIds: ['r1'], relatedDirectiveIds: ['e_order_directive'] }),
      caseEvent('e_ext', 'c_1', { type: 'EXTENSION_GRANTED', recordedAt: at(6), actorIds: ['r2'], relatedDirectiveIds: ['e_order_directive'], payload: { newDueDate: '2026-07-01' } }),
      caseEvent('e_fix', 'c_1', { type: 'RESPONSE_ORDERED', recordedAt: at(9), actorIds: ['r1', 'r2'], supersedesEventIds: ['e_order'], payload: { newDueDate: '2026-06-08' } }),
    ];
    expect(await importFile(await fileOf(bundle(events)))).toEqual({ ok: true, caseId: 'c_1' });
    const stored = await caseRepository.getEventsForCase('c_1');
    const state = deriveCaseState(caseRecord('c_1'), stored);
    expect(state.directives.map((d) => [d.id, d.status, d.fulfilledByActorIds, d.dueDate])).toEqual([
      ['e_order_directive', 'partially_fulfilled', ['r1'], '2026-06-08'],
    ]);
    expect(partyDirectiveStates(state, state.directives[0]!, stored).map((p) => [p.actorId, p.state, p.personalDueDate])).toEqual([
      ['r1', 'fulfilled', '2026-06-08'],
      ['r2', 'extension_granted', '2026-07-01'],
    ]);
    expect(state.warnings).toEqual([]);
  });

  it('a failed save says the file was sound but nothing was imported', async () => {
    vi.spyOn(caseRepository, 'importCaseBundle').mockRejectedValueOnce(new Error('quota'));
    expect(await importFile(await fileOf(bundle()))).toEqual({ ok: false, error: IMPORT_TEXTS.saveFailed });
  });

  describe('the program\'s own full backup', () => {
    // A backup of the store as it stands, with a case whose events fill it past `minBytes` when asked.
    async function fullBackupFile(minBytes = 0, password = PASSWORD) {
      await caseRepository.createCase(caseRecord('c_full', undefined, { alias: 'הליך בגיבוי מלא' }), caseEvent('f0', 'c_full'));
      const note = 'א'.repeat(2000);
      const needed = Math.ceil(minBytes / 3000);
      if (needed > 0) await browserDb().events.bulkAdd(Array.from({ length: needed }, (_, i) => caseEvent(`f${i + 1}`, 'c_full', { note })));
      const file = await fileOf(await buildFullBackup(), 'orvalin-backup-2026-03-01.json', password);
      await caseRepository.deleteCase('c_full');
      return file;
    }

    it.each([
      ['small', 0],
      ['larger than the limit of one case', 2_500_000],
    ])('%s: told it is a full backup that belongs to the restore, and nothing is written', async (_name, minBytes) => {
      const file = await fullBackupFile(minBytes);
      if (minBytes > 0) expect(file.size).toBeGreaterThan(2_097_152);
      await caseRepository.createCase(caseRecord('victim'), caseEvent('v1', 'victim'));
      const before = await storeContents();
      const { asked, confirmChange } = answering(true);
      expect(await importCaseBundleFile(file, PASSWORD, { confirmChange })).toEqual({
        ok: false,
        error: IMPORT_TEXTS.fullBackup,
        fullBackup: true,
      });
      expect(asked).toEqual([]);
      expect(await storeContents()).toEqual(before);
    });

    it('larger than the limit of one case: a wrong password says so; a file that is no envelope is too large', async () => {
      const file = await fullBackupFile(2_500_000);
      expect(await importFile(file, 'not-the-password')).toEqual({ ok: false, error: IMPORT_TEXTS.decryptionFailed });
      const junk = new File([' '.repeat(2_500_000) + '{}'], 'big.json');
      expect(await importFile(junk)).toEqual({ ok: false, error: IMPORT_TEXTS.tooLarge });
    });
  });

  describe('over a case already stored', () => {
    // The file was made when the case held e1 and e2 as active (and e4, since deleted); since then e1
    // was voided, e2 corrected, e3 added and the case renamed.
    const older = () =>
      bundle([caseEvent('e1', 'c_1'), caseEvent('e2', 'c_1'), caseEvent('e4', 'c_1')]);
    async function storeChangedSince() {
      await caseRepository.createCase(caseRecord('c_1', undefined, { alias: 'שם חדש להליך' }), caseEvent('e1', 'c_1', { status: 'voided' }));
      await caseRepository.addEvent(caseEvent('e2', 'c_1', { status: 'corrected' }));
      await caseRepository.addEvent(caseEvent('e3', 'c_1'));
    }

    it('asks with the case\'s name and the counts; declining leaves the store as it was', async () => {
      await storeChangedSince();
      const before = await storeContents();
      const { asked, confirmChange } = answering(false);
      expect(await importCaseBundleFile(await fileOf(older()), PASSWORD, { confirmChange })).toEqual({
        ok: false,
        error: IMPORT_TEXTS.cancelled,
        cancelled: true,
      });
      expect(asked).toEqual([
        { caseId: 'c_1', stored: true, storedAlias: 'שם חדש להליך', fileAlias: 'הליך c_1', caseDetailsChanged: true, replacedEvents: 2, addedEvents: 1, dayProblems: [] },
      ]);
      expect(await storeContents()).toEqual(before);
    });

    it('agreeing writes the file\'s records and keeps the stored events the file does not hold', async () => {
      await storeChangedSince();
      expect(await importFile(await fileOf(older()))).toEqual({ ok: true, caseId: 'c_1' });
      expect(await storedEvents('c_1')).toEqual(['e1:active', 'e2:active', 'e3:active', 'e4:active']);
      expect((await caseRepository.getCase('c_1'))?.alias).toBe('הליך c_1');
    });

    it('asks nothing for a new case, or for a stored case the file would not change', async () => {
      const { asked, confirmChange } = answering(false);
      expect(await importCaseBundleFile(await fileOf(older()), PASSWORD, { confirmChange })).toEqual({ ok: true, caseId: 'c_1' });
      expect(await importCaseBundleFile(await fileOf(older()), PASSWORD, { confirmChange })).toEqual({ ok: true, caseId: 'c_1' });
      expect(asked).toEqual([]);
    });

    it.each([
      ['the stored case', () => vi.spyOn(browserDb().cases, 'bulkGet').mockRejectedValueOnce(new Error('read failed'))],
      ['the stored events', () => vi.spyOn(browserDb().events, 'bulkGet').mockRejectedValueOnce(new Error('read failed'))],
    ])('a stored case is not written over when %s cannot be read', async (_what, fail) => {
      await storeChangedSince();
      const before = await storeContents();
      fail();
      expect(await importFile(await fileOf(older()))).toEqual({ ok: false, error: IMPORT_TEXTS.storedReadFailed });
      expect(await storeContents()).toEqual(before);
    });
  });
});

describe('days of a file that a typed day would not pass', () => {
  // A day after today for a long time yet, within the years a date field takes.
  const AHEAD = '2190-03-05';
  const judgment = () => caseEvent('e2', 'c_1', { type: 'JUDGMENT_ISSUED', occurredAt: AHEAD });
  const line = () => `ההליך "${isolated('הליך c_1')}", האירוע "פסק דין ניתן": ניתן ביום 5.3.2190. ${EVENT_DAY_TEXTS.given.futureText}`;

  it('a new case is not written before the user saw the event named, and declining writes nothing', async () => {
    const { asked, confirmChange } = answering(false);
    const file = await fileOf(bundle([caseEvent('e1', 'c_1'), judgment()]));
    expect(await importCaseBundleFile(file, PASSWORD, { confirmChange })).toEqual({ ok: false, error: IMPORT_TEXTS.cancelledNew, cancelled: true });
    expect(asked).toEqual([
      { caseId: 'c_1', stored: false, storedAlias: 'הליך c_1', fileAlias: 'הליך c_1', caseDetailsChanged: false, replacedEvents: 0, addedEvents: 2, dayProblems: [{ caseId: 'c_1', eventId: 'e2', text: line() }] },
    ]);
    expect(await storeContents()).toEqual({ cases: [], events: [] });
  });

  it('agreeing writes the event with the day the file holds', async () => {
    expect(await importFile(await fileOf(bundle([caseEvent('e1', 'c_1'), judgment()])))).toEqual({ ok: true, caseId: 'c_1' });
    expect((await caseRepository.getEventsForCase('c_1')).find((e) => e.id === 'e2')?.occurredAt).toBe(AHEAD);
  });

  it('over a stored case the one question names both what changes and the days', async () => {
    await caseRepository.createCase(caseRecord('c_1'), caseEvent('e1', 'c_1'));
    const { asked, confirmChange } = answering(true);
    expect(await importCaseBundleFile(await fileOf(bundle([caseEvent('e1', 'c_1'), judgment()])), PASSWORD, { confirmChange })).toEqual({ ok: true, caseId: 'c_1' });
    expect(asked.map((change) => [change.stored, change.addedEvents, change.dayProblems.map((p) => p.eventId)])).toEqual([[true, 1, ['e2']]]);
  });
});

describe('single-case export', () => {
  function captureDownloads() {
    const blobs: { name: string; blob: Blob }[] = [];
    vi.spyOn(URL, 'createObjectURL').mockImplementation((blob) => {
      blobs.push({ name: '', blob: blob as Blob });
      return 'blob:test';
    });
    vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => undefined);
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      blobs[blobs.length - 1]!.name = this.download;
    });
    return blobs;
  }

  it('offers orvalin-<id>.json, indented by two spaces, that the import reads back', async () => {
    const downloads = captureDownloads();
    await caseRepository.createCase(caseRecord('c_1'), caseEvent('e1', 'c_1'));
    expect(await exportCaseBundle('c_1', PASSWORD)).toEqual({ fileName: 'orvalin-c_1.json', download: { kind: 'unknown' } });
    expect(downloads.map((d) => [d.name, d.blob.type])).toEqual([['orvalin-c_1.json', 'application/json']]);
    const text = await downloads[0]!.blob.text();
    expect(text.split('\n')[1]).toBe('  "format": "velmora-encrypted-v1",');
    const decrypted = (await decryptEnvelope(JSON.parse(text), PASSWORD)) as { case: { id: string }; events: unknown[] };
    expect([decrypted.case.id, decrypted.events.length]).toEqual(['c_1', 1]);
    await caseRepository.deleteAllData();
    expect((await importFile(new File([text], 'orvalin-c_1.json'))).ok).toBe(true);
  });

  it('inside the window, says where the window saved the file; a hostile id gives a safe name', async () => {
    const downloads = captureDownloads();
    // The window reports the file it saved beside one of the same name.
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      downloads[downloads.length - 1]!.name = this.download;
      window.dispatchEvent(
        new CustomEvent('orvalin-download', { detail: { ok: true, filename: `${this.download.slice(0, -5)} (1).json`, folder: '/home/u/Downloads' } }),
      );
    });
    const id = 'c/\u202e3';
    await caseRepository.createCase(caseRecord(id), caseEvent('e3', id));
    expect(await exportCaseBundle(id, PASSWORD, true)).toEqual({
      fileName: 'orvalin-c_3.json',
      download: { kind: 'saved', filename: 'orvalin-c_3 (1).json', folder: '/home/u/Downloads' },
    });
    expect(downloads.map((d) => d.name)).toEqual(['orvalin-c_3.json']);
  });

  it('refuses, before anything is offered, a case its own import would refuse', async () => {
    const downloads = captureDownloads();
    await caseRepository.createCase(caseRecord('many'), caseEvent('m0', 'many'));
    await browserDb().events.bulkAdd(Array.from({ length: 5000 }, (_, i) => caseEvent(`m${i + 1}`, 'many')));
    await expect(exportCaseBundle('many', PASSWORD)).rejects.toThrow(/5,001 אירועים/);

    const longNote = 'א'.repeat(2000);
    await caseRepository.createCase(caseRecord('big'), caseEvent('b0', 'big'));
    await browserDb().events.bulkAdd(Array.from({ length: 1500 }, (_, i) => caseEvent(`b${i + 1}`, 'big', { note: longNote })));
    const big = await exportCaseBundle('big', PASSWORD).catch((e: unknown) => e);
    expect(big).toBeInstanceOf(CaseExportRefusedError);
    expect((big as Error).message).toContain('2 מגה-בייט');

    await caseRepository.createCase(caseRecord('bad'), caseEvent('x0', 'bad', { note: 'א'.repeat(2001) }));
    await expect(exportCaseBundle('bad', PASSWORD)).rejects.toBeInstanceOf(CaseExportRefusedError);
    await expect(exportCaseBundle('missing', PASSWORD)).rejects.toThrow('הליך לא נמצא');
    expect(downloads).toEqual([]);
  });
});
