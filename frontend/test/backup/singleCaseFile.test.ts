// @vitest-environment jsdom
// One case's file: the export (and what it refuses), and the import's checks in order, each with its
// text and nothing written, over the real browser repository on an in-memory IndexedDB.
import 'fake-indexeddb/auto';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { decryptEnvelope, encryptEnvelope } from '../../src/backup/envelope';
import {
  CaseExportRefusedError,
  exportCaseBundle,
  IMPORT_TEXTS,
  importCaseBundleFile,
} from '../../src/backup/singleCaseFile';
import { browserDb } from '../../src/data/browserDb';
import { caseRepository } from '../../src/data/caseRepository';
import { deriveCaseState } from '../../src/domain/deriveCaseState';
import { partyDirectiveStates } from '../../src/domain/directivePartyMatrix';
import { caseEvent, caseRecord } from '../fixtures/cases';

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
    ['a full backup', async () => fileOf({ ...bundle(), format: 'velmora-full-backup-v1' }), IMPORT_TEXTS.badContent],
    ['an impossible date', async () => fileOf(bundle([caseEvent('e1', 'c_1', { occurredAt: '2026-13-01' })])), IMPORT_TEXTS.badContent],
    ['an event of another case', async () => fileOf(bundle([caseEvent('e1', 'c_1'), caseEvent('e2', 'victim')])),
      'הקובץ אינו עקבי: אירוע אחד בגיבוי מתייחס להליך אחר מזה שבגיבוי.'],
    ['an event id twice', async () => fileOf(bundle([caseEvent('e1', 'c_1'), caseEvent('e1', 'c_1')])),
      'הקובץ אינו עקבי: אירוע אחד בגיבוי נושא מזהה שכבר הופיע באותו גיבוי.'],
  ])('%s is refused with its text and writes nothing', async (_name, make, text) => {
    await caseRepository.createCase(caseRecord('victim'), caseEvent('v1', 'victim'));
    expect(await importCaseBundleFile(await make(), PASSWORD)).toEqual({ ok: false, error: text });
    expect((await caseRepository.listCases()).map((c) => c.id)).toEqual(['victim']);
    expect(await storedEvents('victim')).toEqual(['v1:active']);
  });

  it('imports twice into one copy, keeps a stored extra event and takes the file version of a shared one', async () => {
    const file = await fileOf(bundle([caseEvent('e1', 'c_1', { status: 'voided' }), caseEvent('e2', 'c_1')], { extraMember: 1 }));
    await caseRepository.createCase(caseRecord('c_1'), caseEvent('e1', 'c_1'));
    await caseRepository.addEvent(caseEvent('e3', 'c_1'));
    expect(await importCaseBundleFile(file, PASSWORD)).toEqual({ ok: true, caseId: 'c_1' });
    expect(await importCaseBundleFile(file, PASSWORD)).toEqual({ ok: true, caseId: 'c_1' });
    expect(await storedEvents('c_1')).toEqual(['e1:voided', 'e2:active', 'e3:active']);
    expect((await caseRepository.listCases()).length).toBe(1);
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
    expect(await importCaseBundleFile(await fileOf(bundle(events)), PASSWORD)).toEqual({ ok: true, caseId: 'c_1' });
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
    expect(await importCaseBundleFile(await fileOf(bundle()), PASSWORD)).toEqual({ ok: false, error: IMPORT_TEXTS.saveFailed });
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
    expect(await exportCaseBundle('c_1', PASSWORD)).toEqual({ fileName: 'orvalin-c_1.json' });
    expect(downloads.map((d) => [d.name, d.blob.type])).toEqual([['orvalin-c_1.json', 'application/json']]);
    const text = await downloads[0]!.blob.text();
    expect(text.split('\n')[1]).toBe('  "format": "velmora-encrypted-v1",');
    const decrypted = (await decryptEnvelope(JSON.parse(text), PASSWORD)) as { case: { id: string }; events: unknown[] };
    expect([decrypted.case.id, decrypted.events.length]).toEqual(['c_1', 1]);
    await caseRepository.deleteAllData();
    expect((await importCaseBundleFile(new File([text], 'orvalin-c_1.json'), PASSWORD)).ok).toBe(true);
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
