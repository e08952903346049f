// The full backup and the restore over a real (in-memory) IndexedDB and, for desktop mode, document
// operations that check what the core checks. Crafted files are refused with their message and leave
// the store untouched.

import { afterEach, describe, expect, it, vi } from 'vitest';
import { bytesToBase64, encryptEnvelope } from '../../src/backup/envelope';
import {
  BackupTooLargeError,
  BackupUnrestorableError,
  buildFullBackup,
  exportFullBackup,
  formatMegabytes,
  type FullBackup,
  type LeftOutDocument,
} from '../../src/backup/fullBackup';
import {
  MAX_RESTORE_FILE_BYTES,
  MergeStoppedError,
  mergeRestore,
  previewRestore,
  readBackupFile,
  readDecryptedBackup,
  replaceRestore,
  restoreErrorText,
  sameContent,
  type ConflictPolicy,
  type RestorePreview,
} from '../../src/backup/restore';
import { replaceDeletesCountText } from '../../src/domain/countTexts';
import { withoutIsolation } from '../../src/domain/hebrewText';
import { EVENT_DAY_TEXTS } from '../../src/domain/eventDayField';
import { caseEvent, caseRecord } from '../fixtures/cases';
import { storedDocumentText } from '../../src/data/documentText';
import { CommandTimeoutError } from '../../src/data/invokeCommand';
import { backupStore, pdfBytes, sha256, storeDocument, type MemoryDocuments } from './backupFixtures';

// Every envelope and PIN costs 250,000 PBKDF2 rounds: allow for a machine busy with other suites.
vi.setConfig({ testTimeout: 30_000 });

const stores: { db: { delete(): Promise<void> } }[] = [];
function store(desktop: boolean) {
  const made = backupStore(desktop);
  stores.push(made);
  return made;
}
afterEach(async () => {
  for (const made of stores.splice(0)) await made.db.delete();
});

function documentRecord(id: string, caseId: string, bytes: Uint8Array, extra: Record<string, unknown> = {}) {
  return {
    id,
    caseId,
    originalFilename: `${id}.pdf`,
    title: `מסמך ${id}`,
    docType: 'decision',
    tags: [],
    mimeType: 'application/pdf',
    sizeBytes: bytes.length,
    checksumSha256: sha256(bytes),
    createdAt: '2026-02-01T10:00:00.000Z',
    updatedAt: '2026-02-01T10:00:00.000Z',
    ...extra,
  };
}

/** A small, consistent full backup: two cases, three events, one document with one association. */
function backupValue(change: (b: Record<string, unknown> & FullBackup) => void = () => undefined) {
  const bytes = pdfBytes('one');
  const value = {
    format: 'velmora-full-backup-v1',
    formatVersion: 1,
    schemaVersion: 2,
    exportedAt: '2026-03-01T08:00:00.000Z',
    appVersion: '0.3.3',
    caseCount: 2,
    eventCount: 3,
    documentCount: 1,
    cases: [caseRecord('c1'), caseRecord('c2')],
    events: [caseEvent('e1', 'c1'), caseEvent('e2', 'c1'), caseEvent('e3', 'c2')],
    documents: [documentRecord('d1', 'c1', bytes)],
    documentAssociations: [{ id: 'a1', documentId: 'd1', kind: 'event', targetId: 'e1' }],
    documentFiles: [{ documentId: 'd1', contentBase64: bytesToBase64(bytes) }],
  } as unknown as Record<string, unknown> & FullBackup;
  change(value);
  return value;
}

async function envelopeFile(value: unknown, password = 'correct horse', name = 'backup.json') {
  return new File([JSON.stringify(await encryptEnvelope(value, password))], name, { type: 'application/json' });
}

describe('reading a restore file', () => {
  const wrongBytes = pdfBytes('two');
  it.each<[string, (b: Record<string, unknown> & FullBackup) => void, string]>([
    ['a newer format version', (b) => (b.formatVersion = 2), 'הגיבוי נוצר בגרסה חדשה יותר של האפליקציה (פורמט 2, סכימה 2) - יש לעדכן את האפליקציה לפני שחזור.'],
    ['a newer schema version', (b) => (b.schemaVersion = 3), 'הגיבוי נוצר בגרסה חדשה יותר של האפליקציה (פורמט 1, סכימה 3) - יש לעדכן את האפליקציה לפני שחזור.'],
    ['format version 0', (b) => (b.formatVersion = 0), 'תוכן הקובץ אינו תואם למבנה גיבוי מוכר.'],
    ['another format', (b) => (b.format = 'velmora-bundle-v1' as never), 'תוכן הקובץ אינו תואם למבנה גיבוי מוכר.'],
    ['a truncated record', (b) => delete (b.cases[0] as Partial<typeof b.cases[0]>).procedureType, 'תוכן הקובץ אינו תואם למבנה גיבוי מוכר.'],
    ['an impossible date', (b) => (b.events[0]!.occurredAt = '2026-02-30'), 'תוכן הקובץ אינו תואם למבנה גיבוי מוכר.'],
    ['a null optional member', (b) => ((b.documents[0] as unknown as Record<string, unknown>).description = null), 'תוכן הקובץ אינו תואם למבנה גיבוי מוכר.'],
    ['a title over its limit', (b) => (b.documents[0]!.title = 'א'.repeat(201)), 'תוכן הקובץ אינו תואם למבנה גיבוי מוכר.'],
    // The core's reader refuses a request with half a surrogate pair: the merge would stop at that case.
    ['half a character in a case\'s name', (b) => (b.cases[1]!.alias = 'הליך \ud83d'), 'תוכן הקובץ אינו תואם למבנה גיבוי מוכר.'],
    ['half a character in an event\'s note', (b) => (b.events[2]!.note = '\udc4d הערה'), 'תוכן הקובץ אינו תואם למבנה גיבוי מוכר.'],
    ['half a character in a document\'s title', (b) => (b.documents[0]!.title = 'נספח \ud83d\ud83d\udcce'), 'תוכן הקובץ אינו תואם למבנה גיבוי מוכר.'],
    ['too many cases', (b) => (b.cases = Array.from({ length: 100_001 }, (_, i) => caseRecord(`k${i}`))), 'תוכן הקובץ אינו תואם למבנה גיבוי מוכר.'],
    ['two events of a missing case', (b) => b.events.push(caseEvent('x1', 'gone'), caseEvent('x2', 'gone')), 'הקובץ אינו עקבי: שני אירועים בגיבוי מתייחסים להליך שאינו קיים באותו גיבוי.'],
    ['a document of a missing case', (b) => (b.documents[0]!.caseId = 'gone'), 'הקובץ אינו עקבי: מסמך אחד בגיבוי מתייחס להליך שאינו קיים באותו גיבוי.'],
    ['an association of a missing document', (b) => b.documentAssociations.push({ id: 'a2', documentId: 'nope', kind: 'event', targetId: 'e1' }), 'הקובץ אינו עקבי: שיוך מסמך אחד בגיבוי מתייחס למסמך שאינו קיים באותו גיבוי.'],
    ['a document without its content', (b) => (b.documentFiles = []), 'הקובץ אינו עקבי: מסמך אחד בגיבוי חסר את תוכן הקובץ שלו.'],
    ['a case id twice', (b) => b.cases.push(caseRecord('c1')), 'הקובץ אינו עקבי: הליך אחד בגיבוי נושא מזהה שכבר הופיע באותו גיבוי.'],
    ['an event id twice', (b) => b.events.push(caseEvent('e1', 'c2')), 'הקובץ אינו עקבי: אירוע אחד בגיבוי נושא מזהה שכבר הופיע באותו גיבוי.'],
    ['a document id the vault cannot hold', (b) => {
      b.documents[0]!.id = '../escape';
      b.documentAssociations[0]!.documentId = '../escape';
      b.documentFiles[0]!.documentId = '../escape';
    }, 'הקובץ אינו עקבי: מסמך אחד בגיבוי נושא מזהה שאינו תקין.'],
    ['a 1 GB claim in a record', (b) => (b.documents[0]!.sizeBytes = 1_000_000_000), 'נפח המסמכים בגיבוי (954 מגה-בייט) חורג מהמגבלה הכוללת המותרת (50 מגה-בייט).'],
    ['a size that does not match the bytes', (b) => (b.documents[0]!.sizeBytes += 1), 'הקובץ אינו עקבי: מסמך אחד בגיבוי אינו תואם לגודל או לטביעת האצבע (SHA-256) הרשומים לו.'],
    ['a checksum that does not match', (b) => (b.documents[0]!.checksumSha256 = sha256(wrongBytes)), 'הקובץ אינו עקבי: מסמך אחד בגיבוי אינו תואם לגודל או לטביעת האצבע (SHA-256) הרשומים לו.'],
    ['content that is not Base64', (b) => (b.documentFiles[0]!.contentBase64 = '%%%'), 'הקובץ אינו עקבי: מסמך אחד בגיבוי אינו תואם לגודל או לטביעת האצבע (SHA-256) הרשומים לו.'],
    ['content that is not a PDF', (b) => {
      const text = new TextEncoder().encode('plain text, no pdf');
      b.documents[0] = documentRecord('d1', 'c1', text) as never;
      b.documentFiles[0]!.contentBase64 = bytesToBase64(text);
    }, 'הקובץ אינו עקבי: מסמך אחד בגיבוי אינו קובץ PDF שלם.'],
  ])('%s is refused', async (_name, change, text) => {
    const { deps } = store(true);
    const read = await readDecryptedBackup(backupValue(change), deps);
    expect(read.ok).toBe(false);
    if (!read.ok) expect(restoreErrorText(read.error)).toBe(text);
  });

  it('the documents limit holds on the real bytes: exactly the limit passes, one byte more is refused', async () => {
    const { deps, documents } = store(true);
    const size = pdfBytes('one').length;
    documents!.maxTotal = size;
    expect((await readDecryptedBackup(backupValue(), deps)).ok).toBe(true);
    documents!.maxTotal = size - 1;
    const read = await readDecryptedBackup(backupValue(), deps);
    expect(read.ok || read.error.kind).toBe('backup-too-large');
  });

  it('a backup without any document members reads as one without documents', async () => {
    const value = backupValue((b) => {
      for (const key of ['documentCount', 'documents', 'documentAssociations', 'documentFiles']) delete b[key];
    });
    const read = await readDecryptedBackup(value, store(true).deps);
    expect(read.ok && [read.data.documents, read.data.documentFiles, read.data.sourceFormat]).toEqual([[], [], 'full-backup']);
  });

  it('a single-case file reads as one case; events of another case are refused', async () => {
    const bundle = { format: 'velmora-bundle-v1', exportedAt: '2026-03-01T08:00:00.000Z', case: caseRecord('c1'), events: [caseEvent('e1', 'c1')] };
    const read = await readDecryptedBackup(bundle, store(false).deps);
    expect(read.ok && [read.data.sourceFormat, read.data.formatVersion, read.data.schemaVersion, read.data.cases.length]).toEqual(['single-case', 1, 1, 1]);
    const foreign = await readDecryptedBackup({ ...bundle, events: [caseEvent('e1', 'other')] }, store(false).deps);
    expect(!foreign.ok && restoreErrorText(foreign.error)).toBe('הקובץ אינו עקבי: אירוע אחד בגיבוי מתייחס להליך אחר מזה שבגיבוי.');
  });

  it('the file itself: too large is refused before it is read; bad JSON, a foreign file and a wrong password', async () => {
    const { deps } = store(false);
    let read = false;
    const huge = { size: MAX_RESTORE_FILE_BYTES + 1, text: async () => ((read = true), '') } as unknown as Blob;
    const tooLarge = await readBackupFile(huge, 'pw', deps);
    expect(!tooLarge.ok && tooLarge.error.kind).toBe('backup-too-large');
    expect(read).toBe(false);
    const kinds = async (file: Blob, password = 'correct horse') => {
      const result = await readBackupFile(file, password, deps);
      return result.ok ? 'ok' : restoreErrorText(result.error);
    };
    expect(await kinds(new File(['{oops'], 'x.json'))).toBe('הקובץ שנבחר אינו קובץ JSON תקין - ייתכן שהוא פגום.');
    expect(await kinds(new File(['[1,2]'], 'x.json'))).toBe('הקובץ שנבחר אינו קובץ גיבוי מוצפן של המערכת.');
    const file = await envelopeFile(backupValue());
    expect(await kinds(file, 'wrong horse')).toBe('פענוח נכשל — ייתכן שהסיסמה שגויה או שהקובץ פגום.');
    expect(await kinds(file)).toBe('ok');
    expect(await kinds(await envelopeFile({ hello: 'world' }))).toBe('תוכן הקובץ אינו תואם למבנה גיבוי מוכר.');
  });
});

describe('sameContent and sizes', () => {
  it.each([
    [{ a: 1, b: { c: 2, d: 3 } }, { b: { d: 3, c: 2 }, a: 1 }, true],
    [[1, 2], [2, 1], false],
    [{ a: 1, b: undefined }, { a: 1 }, true],
    [{ a: null }, { a: undefined }, false],
  ])('%j vs %j → %s', (a, b, expected) => {
    expect(sameContent(a, b)).toBe(expected);
  });

  it.each([
    [52_428_800, '50 מגה-בייט'],
    [52_428_801, '51 מגה-בייט'],
    [1_000_000, '1 מגה-בייט'],
    [0, '0 מגה-בייט'],
  ])('%i bytes → %s (rounded up, never below the real size)', (bytes, text) => {
    expect(formatMegabytes(bytes)).toBe(text);
  });
});

async function seed(deps: ReturnType<typeof store>['deps']) {
  await deps.cases.createCase(
    caseRecord('c1', undefined, { procedureType: 'civil_claim', filingDate: '2026-01-01', claimServedDate: '2026-01-08' }),
    caseEvent('e1', 'c1'),
  );
  await deps.cases.addEvent(caseEvent('e2', 'c1', { status: 'voided' }));
  await deps.cases.createCase(caseRecord('c2', '2026-01-02T10:00:00.000Z'), caseEvent('e3', 'c2'));
}

async function previewOf(value: unknown, deps: ReturnType<typeof store>['deps']): Promise<RestorePreview> {
  const result = await previewRestore(await envelopeFile(value), 'correct horse', deps);
  if (!result.ok) throw new Error(restoreErrorText(result.error));
  return result.preview;
}

describe('full backup and restore, browser mode', () => {
  it('backs up everything, restores it by replacement into another store, and merges into itself without writing', async () => {
    const source = store(false);
    await seed(source.deps);
    const backup = await buildFullBackup(source.deps);
    expect([backup.caseCount, backup.eventCount, backup.documentCount, backup.documents, backup.documentFiles]).toEqual([2, 3, 0, [], []]);

    const target = store(false);
    await target.deps.cases.createCase(caseRecord('old'), caseEvent('old-e', 'old'));
    const preview = await previewOf(backup, target.deps);
    expect(preview.replaceDeletes).toEqual({ cases: 1, events: 1, documents: 0 });
    expect(await replaceRestore(preview.parsed, target.deps)).toEqual({ caseCount: 2, eventCount: 3, documentCount: 0 });
    expect((await target.deps.cases.listCases()).map((c) => c.id)).toEqual(['c2', 'c1']);
    expect((await target.deps.cases.getEventsForCase('c1')).find((e) => e.id === 'e2')?.status).toBe('voided');
    // Every member of a record comes through, the service of a claim too.
    expect(await target.deps.cases.getCase('c1')).toEqual(await source.deps.cases.getCase('c1'));

    const again = await previewOf(backup, target.deps);
    expect([again.identicalCaseCount, again.identicalEventCount, again.newCaseCount, again.conflictingEventCount]).toEqual([2, 3, 0, 0]);
    const before = JSON.stringify(await target.db.table('events').toArray());
    const merged = await mergeRestore(again, 'use-backup', target.deps);
    expect([merged.casesSkippedIdentical, merged.eventsSkippedIdentical, merged.casesAdded, merged.eventsAdded]).toEqual([2, 3, 0, 0]);
    expect(JSON.stringify(await target.db.table('events').toArray())).toBe(before);
  });

  it('merge: keep-existing adds the new event of a conflicting case and keeps its record; use-backup overwrites', async () => {
    const target = store(false);
    await seed(target.deps);
    const value = backupValue((b) => {
      b.cases = [caseRecord('c1', undefined, { alias: 'שם מהגיבוי' })];
      b.events = [caseEvent('e1', 'c1', { note: 'מהגיבוי' }), caseEvent('e9', 'c1')];
      b.documents = [];
      b.documentAssociations = [];
      b.documentFiles = [];
    });
    const preview = await previewOf(value, target.deps);
    expect([preview.conflictingCaseCount, preview.conflictingEventCount, preview.newEventCount]).toEqual([1, 1, 1]);
    const kept = await mergeRestore(preview, 'keep-existing', target.deps);
    expect([kept.casesSkippedKept, kept.eventsAdded, kept.eventsSkippedKept]).toEqual([1, 1, 1]);
    expect((await target.deps.cases.getCase('c1'))?.alias).toBe('הליך c1');
    expect((await target.deps.cases.getEventsForCase('c1')).map((e) => e.id).sort()).toEqual(['e1', 'e2', 'e9']);

    const used = await mergeRestore(await previewOf(value, target.deps), 'use-backup', target.deps);
    expect([used.casesUpdated, used.eventsUpdated, used.eventsSkippedIdentical]).toEqual([1, 1, 1]);
    expect((await target.deps.cases.getCase('c1'))?.alias).toBe('שם מהגיבוי');
    expect((await target.deps.cases.getEventsForCase('c1')).find((e) => e.id === 'e1')?.note).toBe('מהגיבוי');
    // Stored cases and events the file does not hold are never touched by a merge.
    expect(await target.deps.cases.getCase('c2')).toBeDefined();
  });

  it('the preview names the events whose day a typed one would not pass, with their cases; the restore keeps the day', async () => {
    const target = store(false);
    const value = backupValue((b) => {
      b.events[1] = caseEvent('e2', 'c1', { type: 'HEARING_HELD', occurredAt: '2190-03-05' });
      b.events[2] = caseEvent('e3', 'c2', { type: 'JUDGMENT_ISSUED', occurredAt: '2300-01-01' });
    });
    const preview = await previewOf(value, target.deps);
    expect(preview.dayProblems.map((p) => withoutIsolation(p.text))).toEqual([
      `ההליך "הליך c1", האירוע "התקיים דיון": התקיים ביום 5.3.2190. ${EVENT_DAY_TEXTS.held.futureText}`,
      'ההליך "הליך c2", האירוע "פסק דין ניתן": ניתן ביום 1.1.2300. התאריך צריך להיות בין 1.1.1900 ל-31.12.2199.',
    ]);
    await mergeRestore(preview, 'keep-existing', target.deps);
    expect((await target.deps.cases.getEventsForCase('c2'))[0]?.occurredAt).toBe('2300-01-01');
  });

  it('a backup whose file would be larger than the restore reads is refused before it is offered', async () => {
    const source = store(false);
    await seed(source.deps);
    // The file's size depends only on the content's size, so one encryption tells the size of the next.
    const size = JSON.stringify(await encryptEnvelope(await buildFullBackup(source.deps), 'long-password')).length;
    const refused = await exportFullBackup('long-password', source.deps, false, size - 1).catch((e: unknown) => e);
    expect(refused).toBeInstanceOf(BackupUnrestorableError);
    expect((refused as Error).message).toContain(formatMegabytes(size - 1));
  });

  it('a replacement with a backup that holds documents restores cases and events and reports 0 documents', async () => {
    const target = store(false);
    const preview = await previewOf(backupValue(), target.deps);
    expect(await replaceRestore(preview.parsed, target.deps)).toEqual({ caseCount: 2, eventCount: 3, documentCount: 0 });
  });

  it('a replacement that fails leaves the stored data as they were', async () => {
    const target = store(false);
    await seed(target.deps);
    const preview = await previewOf(backupValue(), target.deps);
    await target.db.close();
    await expect(replaceRestore(preview.parsed, target.deps)).rejects.toBeTruthy();
    await target.db.open();
    expect((await target.deps.cases.listCases()).length).toBe(2);
  });
});

describe('full backup and restore with documents (desktop mode)', () => {
  it('refuses a backup whose recorded sizes exceed the limit by one byte before any file is read; exactly the limit passes', async () => {
    const { deps, documents } = store(true);
    await seed(deps);
    const d1 = await storeDocument(documents!, 'd1', 'c1', 'one');
    const d2 = await storeDocument(documents!, 'd2', 'c2', 'two');
    documents!.maxTotal = d1.sizeBytes + d2.sizeBytes - 1;
    documents!.calls.length = 0;
    const refused = await buildFullBackup(deps).catch((e: unknown) => e);
    expect(refused).toBeInstanceOf(BackupTooLargeError);
    expect((refused as Error).message).not.toContain('הדוח הטכני');
    expect(documents!.calls.some((c) => c.startsWith('bytes:'))).toBe(false);
    documents!.maxTotal += 1;
    const backup = await buildFullBackup(deps);
    expect(backup.documentFiles.map((f) => f.documentId)).toEqual(['d2', 'd1']);
  });

  it.each([
    ['a file swapped for another document\'s', 'DecryptionFailed', 'תוכן הקובץ של המסמך "מסמך d1" אינו תואם.'],
    ['a file missing from the vault', 'NotFound', 'הקובץ של המסמך "מסמך d1" לא נמצא.'],
    ['a command that timed out', 'timeout', undefined],
  ] as const)('a backup that meets %s', async (_, failure, reason) => {
    const { deps, documents } = store(true);
    await seed(deps);
    await storeDocument(documents!, 'd1', 'c1', 'one', [{ kind: 'event', targetId: 'e1' }]);
    await storeDocument(documents!, 'd2', 'c2', 'two', [{ kind: 'event', targetId: 'e3' }]);
    if (failure === 'DecryptionFailed') documents!.files.set('d1', documents!.files.get('d2')!);
    if (failure === 'NotFound') documents!.files.delete('d1');
    const timeout = new CommandTimeoutError('get_document_file_bytes');
    if (failure === 'timeout') documents!.getDocumentFileBytes = () => Promise.reject(timeout);
    const leftOut: LeftOutDocument[] = [];
    const made = await buildFullBackup(deps, leftOut).catch((e: unknown) => e);
    if (reason === undefined) {
      // Not a fault of one document: the whole backup fails, the failure passed on for the screen's text.
      expect(made).toBe(timeout);
      return;
    }
    // Made with everything else: the other document with its link, every case and event; the damaged
    // one is named with its case and the core's reason, and neither it nor its link is in the file.
    const backup = made as FullBackup;
    expect(leftOut).toEqual([{ title: 'מסמך d1', caseAlias: 'הליך c1', reason }]);
    expect([backup.caseCount, backup.eventCount, backup.documentCount]).toEqual([2, 3, 1]);
    expect(backup.documents.map((d) => d.id)).toEqual(['d2']);
    expect(backup.documentAssociations.map((a) => a.documentId)).toEqual(['d2']);
    expect(backup.documentFiles.map((f) => f.documentId)).toEqual(['d2']);
    // The file restores as a whole: the reader finds it consistent.
    expect((await readDecryptedBackup(backup, store(true).deps)).ok).toBe(true);
  });

  it('names and titles come back as the backup holds them, by replacement and by merge, and read as identical', async () => {
    // Names a file could give: a line break, a slash, an override that disguises an extension, a lone
    // isolate mark. The name is data; it is made safe only where it becomes a file on disk.
    const names = [
      ['n1', 'שורה\nשנייה.pdf', 'כותרת\nבשתי שורות'],
      ['n2', 'תיקייה/קובץ.pdf', 'Decision 12 (החלטה) \ud83d\udcce'],
      ['n3', 'invoice\u202efdp.exe', 'תשובה\u2069 סגירה'],
    ] as const;
    const source = store(true);
    await seed(source.deps);
    for (const [id, originalFilename, title] of names) await storeDocument(source.documents!, id, 'c1', id, [], { originalFilename, title });
    const backup = await buildFullBackup(source.deps);
    const held = (documents: Map<string, { originalFilename: string; title: string }>) =>
      names.map(([id]) => [documents.get(id)?.originalFilename, documents.get(id)?.title]);
    const expected = names.map(([, name, title]) => [name, title]);

    const again = await previewOf(backup, source.deps);
    expect([again.identicalDocumentCount, again.conflictingDocumentCount]).toEqual([3, 0]);

    const replaced = store(true);
    await replaceRestore((await previewOf(backup, replaced.deps)).parsed, replaced.deps);
    expect(held(replaced.documents!.records)).toEqual(expected);

    const merged = store(true);
    expect((await mergeRestore(await previewOf(backup, merged.deps), 'keep-existing', merged.deps)).documentsAdded).toBe(3);
    expect(held(merged.documents!.records)).toEqual(expected);
  });

  it('replacement brings back every document byte for byte, and says beforehand what it deletes', async () => {
    const source = store(true);
    await seed(source.deps);
    await storeDocument(source.documents!, 'd1', 'c1', 'one', [{ kind: 'event', targetId: 'e1' }]);
    await storeDocument(source.documents!, 'd2', 'c2', 'two');
    const backup = await buildFullBackup(source.deps);

    const target = store(true);
    await target.deps.cases.createCase(caseRecord('old'), caseEvent('old-e', 'old'));
    await storeDocument(target.documents!, 'dx', 'old', 'old');
    const preview = await previewOf(backup, target.deps);
    expect(preview.replaceDeletes).toEqual({ cases: 1, events: 1, documents: 1 });
    expect(await replaceRestore(preview.parsed, target.deps)).toEqual({ caseCount: 2, eventCount: 3, documentCount: 2 });
    expect([...target.documents!.files.keys()].sort()).toEqual(['d1', 'd2']);
    expect(target.documents!.files.get('d1')).toEqual(source.documents!.files.get('d1'));
    expect(target.documents!.records.get('d1')).toEqual(source.documents!.records.get('d1'));
  });

  it('a document whose text was only prepared after a merge is no conflict in the next preview; an edited one is', async () => {
    const target = store(true);
    const prepared: string[] = [];
    target.deps.prepareDocumentTexts = () => prepared.push('after the restore');
    // The backup's document was edited once (its edit time is later than its creation) and holds a text
    // of the first reader.
    const value = backupValue((b) => Object.assign(b.documents[0]!, { updatedAt: '2026-02-20T10:00:00.000Z', searchText: 'ב י ת' }));
    const first = await previewOf(value, target.deps);
    await mergeRestore(first, 'keep-existing', target.deps);
    expect(prepared).toEqual(['after the restore']);
    const merged = target.documents!.records.get('d1')!;
    // Brought in without its text, its edit time its creation; then its text is prepared.
    expect([merged.searchText, merged.updatedAt]).toEqual([undefined, merged.createdAt]);
    target.documents!.records.set('d1', { ...merged, searchText: storedDocumentText('בית') });

    const again = await previewOf(value, target.deps);
    expect([again.newDocumentCount, again.identicalDocumentCount, again.conflictingDocumentCount]).toEqual([0, 1, 0]);
    const result = await mergeRestore(again, 'use-backup', target.deps);
    expect([result.documentsSkippedIdentical, result.documentsUpdated]).toEqual([1, 0]);
    expect(target.documents!.records.get('d1')!.searchText).toBe(storedDocumentText('בית'));

    target.documents!.records.set('d1', { ...target.documents!.records.get('d1')!, title: 'כותרת שתוקנה' });
    expect((await previewOf(value, target.deps)).conflictingDocumentCount).toBe(1);
  });

  it('a replacement that brings documents starts their preparation; one without documents does not', async () => {
    const target = store(true);
    const prepared: number[] = [];
    target.deps.prepareDocumentTexts = () => prepared.push(1);
    await replaceRestore((await previewOf(backupValue((b) => Object.assign(b, { documents: [], documentAssociations: [], documentFiles: [] })), target.deps)).parsed, target.deps);
    expect(prepared).toEqual([]);
    await replaceRestore((await previewOf(backupValue(), target.deps)).parsed, target.deps);
    expect(prepared).toEqual([1]);
  });

  it('merge: a document with the same content and link as a stored one is a duplicate; one with no links beside one with none too', async () => {
    const target = store(true);
    await seed(target.deps);
    await storeDocument(target.documents!, 'stored1', 'c1', 'one', [{ kind: 'event', targetId: 'e1' }]);
    await storeDocument(target.documents!, 'stored2', 'c2', 'two');
    const two = pdfBytes('two');
    const value = backupValue((b) => {
      b.documents.push(documentRecord('d2', 'c2', two) as never);
      b.documentFiles.push({ documentId: 'd2', contentBase64: bytesToBase64(two) });
    });
    const merged = await mergeRestore(await previewOf(value, target.deps), 'keep-existing', target.deps);
    expect([merged.documentsSkippedDuplicate, merged.documentsAdded]).toEqual([2, 0]);
    expect([...target.documents!.records.keys()].sort()).toEqual(['stored1', 'stored2']);
  });

  it('merge with use-backup replaces a conflicting document in one step; a replacement that fails leaves the stored one whole', async () => {
    const target = store(true);
    await seed(target.deps);
    const stored = await storeDocument(target.documents!, 'd1', 'c1', 'one-stored', [{ kind: 'event', targetId: 'e1' }]);
    target.documents!.records.set('d1', { ...stored, searchText: 'טקסט שחולץ', updatedAt: '2026-02-05T10:00:00.000Z' });
    const storedNow = () => ({
      record: structuredClone(target.documents!.records.get('d1')),
      file: target.documents!.files.get('d1')?.slice(),
      associations: structuredClone(target.documents!.associations),
    });
    const before = storedNow();
    const value = backupValue((b) => (b.documents[0]!.title = 'כותרת מהגיבוי'));
    const preview = await previewOf(value, target.deps);
    expect(preview.conflictingDocumentCount).toBe(1);
    target.documents!.calls.length = 0;

    target.documents!.failReplaces = 1;
    const stopped = await mergeRestore(preview, 'use-backup', target.deps).catch((e: unknown) => e);
    expect(stopped).toBeInstanceOf(MergeStoppedError);
    const { failure, partial } = stopped as MergeStoppedError;
    // The core's reason comes through as it was.
    expect(failure).toEqual({ kind: 'Io', message: 'disk full 1' });
    expect(partial.documentsUpdated).toBe(0);
    expect(partial.casesUpdated + partial.eventsAdded + partial.eventsUpdated).toBeGreaterThan(0);
    expect(storedNow()).toEqual(before);

    const merged = await mergeRestore(await previewOf(value, target.deps), 'use-backup', target.deps);
    expect(merged.documentsUpdated).toBe(1);
    const replaced = target.documents!.records.get('d1')!;
    expect([replaced.title, replaced.searchText, replaced.updatedAt]).toEqual(['כותרת מהגיבוי', undefined, replaced.createdAt]);
    expect(target.documents!.files.get('d1')).toEqual(pdfBytes('one'));
    expect(target.documents!.associations.map((a) => [a.documentId, a.kind, a.targetId])).toEqual([['d1', 'event', 'e1']]);
    expect(target.documents!.associations[0]!.id).toMatch(/^docassoc_/);
    // The stored document was never read, deleted or created anew: it was replaced in one step, twice asked.
    expect(target.documents!.calls.filter((c) => !/^(list|cases|check:)/.test(c))).toEqual(['replace:d1', 'replace:d1']);
  });
});

describe('stored documents whose file is damaged (desktop mode)', () => {
  const damage = (documents: MemoryDocuments, id: string, how: 'missing' | 'swapped') => {
    if (how === 'missing') documents.files.delete(id);
    else documents.files.set(id, pdfBytes('another document'));
  };

  it.each<['missing' | 'swapped', ConflictPolicy, boolean]>([
    ['missing', 'keep-existing', false],
    ['swapped', 'use-backup', false],
    ['swapped', 'keep-existing', true],
    ['missing', 'use-backup', true],
  ])('one the file holds whole is repaired from it (its file %s, %s, its details edited since the backup: %s)', async (how, policy, edited) => {
    const target = store(true);
    await seed(target.deps);
    await storeDocument(target.documents!, 'd1', 'c1', 'one', [{ kind: 'event', targetId: 'e1' }]);
    if (edited) target.documents!.records.get('d1')!.title = 'כותרת שתוקנה';
    damage(target.documents!, 'd1', how);

    const preview = await previewOf(backupValue(), target.deps);
    // The record comparison says what it says; the preview says the file repairs it.
    expect([preview.identicalDocumentCount, preview.conflictingDocumentCount, preview.repairableDocumentCount]).toEqual([edited ? 0 : 1, edited ? 1 : 0, 1]);
    target.documents!.calls.length = 0;
    const merged = await mergeRestore(preview, policy, target.deps);
    expect([merged.documentsRepaired, merged.documentsUpdated, merged.documentsSkippedIdentical, merged.documentsSkippedKept]).toEqual([1, 0, 0, 0]);
    expect(merged.unrepairedDocuments).toEqual([]);
    expect(target.documents!.calls.some((c) => c.startsWith('bytes:'))).toBe(false);
    // The file's version, whole: its record and its bytes agree again.
    expect(target.documents!.records.get('d1')!.title).toBe('מסמך d1');
    expect(await target.documents!.getDocumentFileBytes('d1')).toEqual(pdfBytes('one'));
    expect((await previewOf(backupValue(), target.deps)).repairableDocumentCount).toBe(0);
  });

  it('those the file does not hold stop nothing: the merge goes on and names each with the core\'s reason and its case', async () => {
    const target = store(true);
    await seed(target.deps);
    // In c1 a damaged document with the very content and link of the file's d1: it holds that content no
    // more, so d1 is no duplicate of it. In c2, of which the file holds no document, another damaged one.
    await storeDocument(target.documents!, 'd-lost', 'c1', 'one', [{ kind: 'event', targetId: 'e1' }]);
    await storeDocument(target.documents!, 'd-sound', 'c1', 'sound');
    await storeDocument(target.documents!, 'd-swapped', 'c2', 'three');
    damage(target.documents!, 'd-lost', 'missing');
    damage(target.documents!, 'd-swapped', 'swapped');
    const value = backupValue((b) => b.events.push(caseEvent('e4', 'c2')));

    const preview = await previewOf(value, target.deps);
    expect(preview.repairableDocumentCount).toBe(0);
    target.documents!.calls.length = 0;
    const merged = await mergeRestore(preview, 'use-backup', target.deps);
    expect([merged.documentsAdded, merged.documentsSkippedDuplicate, merged.eventsAdded, merged.documentsRepaired]).toEqual([1, 0, 1, 0]);
    expect(merged.unrepairedDocuments).toEqual([
      { title: 'מסמך d-lost', caseAlias: 'הליך c1', reason: 'הקובץ של המסמך "מסמך d-lost" לא נמצא.' },
      { title: 'מסמך d-swapped', caseAlias: 'הליך c2', reason: 'תוכן הקובץ של המסמך "מסמך d-swapped" אינו תואם.' },
    ]);
    expect(target.documents!.calls.some((c) => c.startsWith('bytes:'))).toBe(false);
    expect((await target.deps.cases.getEventsForCase('c2')).map((e) => e.id).sort()).toEqual(['e3', 'e4']);
    // The damaged documents stay as they were.
    expect([target.documents!.records.has('d-lost'), target.documents!.files.has('d-lost')]).toEqual([true, false]);
    expect(target.documents!.files.get('d-swapped')).toEqual(pdfBytes('another document'));
  });
});

describe('what a replacement deletes for good, said before it runs', () => {
  it.each([false, true])('a backup, then one event (and inside the window one document) added: the preview names them (desktop: %s)', async (desktop) => {
    const made = store(desktop);
    await seed(made.deps);
    if (made.documents) await storeDocument(made.documents, 'd1', 'c1', 'one');
    const backup = await buildFullBackup(made.deps);
    // After the backup: a hearing in c1 and a decision filed in c2.
    await made.deps.cases.addEvent(caseEvent('e-hearing', 'c1', { type: 'HEARING_SCHEDULED', recordedAt: '2026-03-02T10:00:00.000Z' }));
    if (made.documents) await storeDocument(made.documents, 'd-new', 'c2', 'new');

    const preview = await previewOf(backup, made.deps);
    expect([preview.newEventCount, preview.identicalEventCount, preview.conflictingEventCount]).toEqual([0, 3, 0]);
    expect(preview.replaceDeletes).toEqual({ cases: 0, events: 1, documents: desktop ? 1 : 0 });
    const { cases, events, documents } = preview.replaceDeletes;
    expect(replaceDeletesCountText(cases, events, desktop ? documents : undefined)).toBe(
      desktop
        ? 'ההחלפה תמחק לצמיתות אירוע אחד ומסמך אחד השמורים במחשב זה ואינם בקובץ.'
        : 'ההחלפה תמחק לצמיתות אירוע אחד השמור במחשב זה ואינו בקובץ.',
    );
    // And the replacement does delete exactly those.
    await replaceRestore(preview.parsed, made.deps);
    expect((await made.deps.cases.getEventsForCase('c1')).map((e) => e.id).sort()).toEqual(['e1', 'e2']);
    if (made.documents) expect([...made.documents.records.keys()]).toEqual(['d1']);
    expect((await previewOf(backup, made.deps)).replaceDeletes).toEqual({ cases: 0, events: 0, documents: 0 });
  });

  it('counts the events of the cases it deletes, and a record the file holds under another case as deleted from its own', async () => {
    const made = store(true);
    await seed(made.deps);
    await made.deps.cases.createCase(caseRecord('gone'), caseEvent('g1', 'gone'));
    await made.deps.cases.addEvent(caseEvent('g2', 'gone'));
    await storeDocument(made.documents!, 'd1', 'c1', 'one');
    // The file holds c1 and c2, with c1's event e2 and document d1 under c2.
    const value = backupValue((b) => {
      b.events = [caseEvent('e1', 'c1'), caseEvent('e2', 'c2', { status: 'voided' }), caseEvent('e3', 'c2')];
      b.documents[0]!.caseId = 'c2';
    });
    const preview = await previewOf(value, made.deps);
    expect(preview.replaceDeletes).toEqual({ cases: 1, events: 3, documents: 1 });
    expect(replaceDeletesCountText(1, 3, 1)).toBe('ההחלפה תמחק לצמיתות הליך אחד, שלושה אירועים ומסמך אחד השמורים במחשב זה ואינם בקובץ.');
  });
});

describe('a merge that the store refuses part of the way', () => {
  it('says which of the file\'s cases it merged, the one it stopped at and those it did not, with the failure', async () => {
    const target = store(false);
    const value = backupValue((b) => {
      b.cases = [caseRecord('c1'), caseRecord('c2', undefined, { alias: '' }), caseRecord('c3', undefined, { alias: 'Alon Assets Ltd.' })];
      b.events = [caseEvent('e1', 'c1'), caseEvent('e2', 'c2'), caseEvent('e3', 'c3')];
      b.documents = [];
      b.documentAssociations = [];
      b.documentFiles = [];
    });
    const preview = await previewOf(value, target.deps);
    const refusal = { kind: 'Validation', message: 'שדה חסר או לא תקין: id' };
    const write = target.deps.cases.importCaseBundle;
    target.deps.cases.importCaseBundle = (caseRecord, events) => (caseRecord.id === 'c2' ? Promise.reject(refusal) : write(caseRecord, events));
    const stopped = await mergeRestore(preview, 'keep-existing', target.deps).catch((e: unknown) => e);
    expect(stopped).toBeInstanceOf(MergeStoppedError);
    const { partial, failure, place } = stopped as MergeStoppedError;
    expect([partial.casesAdded, partial.eventsAdded, failure]).toEqual([1, 1, refusal]);
    // A case without a name is named by its id.
    expect(place).toEqual({ merged: ['הליך c1'], stoppedAt: 'c2', notMerged: ['Alon Assets Ltd.'] });
    expect((await target.deps.cases.listCases()).map((c) => c.id)).toEqual(['c1']);
  });
});

describe('a restore never takes an event or a document from another case', () => {
  const newcomer = caseRecord('newcomer', '2026-03-01T10:00:00.000Z', { alias: 'הליך מקובץ מפוברק' });
  const crafted = { note: 'מפוברק' };
  const victimDocumentBytes = pdfBytes('victim');
  const otherBytes = pdfBytes('crafted');

  /** A store whose case "victim" (two events, and inside the window a document linked to one) no file below may change. */
  async function victimStore(desktop: boolean) {
    const made = store(desktop);
    await made.deps.cases.createCase(caseRecord('victim'), caseEvent('v1', 'victim'));
    await made.deps.cases.addEvent(caseEvent('v2', 'victim', { type: 'HEARING_SCHEDULED', note: 'דיון שנקבע' }));
    if (made.documents) {
      await made.documents.createDocumentFromBytes(
        { id: 'vd', caseId: 'victim', originalFilename: 'vd.pdf', title: 'החלטה', docType: 'decision', tags: [], createdAt: '2026-02-01T10:00:00.000Z', associations: [{ id: 'va', kind: 'event', targetId: 'v1' }] },
        victimDocumentBytes,
      );
    }
    return made;
  }
  /** Everything of the victim, read back as the screens read it. */
  async function victim(made: ReturnType<typeof store>) {
    return {
      record: await made.deps.cases.getCase('victim'),
      events: await made.deps.cases.getEventsForCase('victim'),
      documents: made.documents ? await made.documents.listDocumentsForCase('victim') : [],
      associations: made.documents ? await made.documents.getAssociationsForCase('victim') : [],
      bytes: made.documents ? await made.documents.getDocumentFileBytes('vd') : undefined,
    };
  }
  const single = (events: unknown[]) => ({ format: 'velmora-bundle-v1', exportedAt: '2026-03-01T08:00:00.000Z', case: newcomer, events });
  const full = (cases: unknown[], events: unknown[], withDocument = false) =>
    backupValue((b) => {
      b.cases = cases as never;
      b.events = events as never;
      // A document of the new case that carries the id of the victim's document, with other bytes.
      b.documents = withDocument ? [documentRecord('vd', 'newcomer', otherBytes) as never] : [];
      b.documentAssociations = [];
      b.documentFiles = withDocument ? [{ documentId: 'vd', contentBase64: bytesToBase64(otherBytes) }] : [];
    });

  type Outcome =
    | { refused: string }
    | { held: { events: number; documents: number }; newcomerEvents: string[]; replaceDeletes: { cases: number; events: number; documents: number } };
  it.each<[string, unknown, Outcome]>([
    ['a single-case file for a new case whose event carries the id of another case\'s event',
      single([caseEvent('n1', 'newcomer'), caseEvent('v2', 'newcomer', crafted)]),
      { held: { events: 1, documents: 0 }, newcomerEvents: ['n1'], replaceDeletes: { cases: 1, events: 2, documents: 1 } }],
    ['a single-case file whose event names another case',
      single([caseEvent('n1', 'newcomer'), caseEvent('v2', 'victim', crafted)]),
      { refused: 'הקובץ אינו עקבי: אירוע אחד בגיבוי מתייחס להליך אחר מזה שבגיבוי.' }],
    ['a full backup whose new case carries another case\'s event and document ids',
      full([newcomer], [caseEvent('n1', 'newcomer'), caseEvent('v1', 'newcomer', crafted)], true),
      { held: { events: 1, documents: 1 }, newcomerEvents: ['n1'], replaceDeletes: { cases: 1, events: 2, documents: 1 } }],
    ['a full backup with both: an event that names another case and one that carries its event id',
      full([newcomer], [caseEvent('n1', 'newcomer'), caseEvent('v1', 'newcomer', crafted), caseEvent('v2', 'victim', crafted)]),
      { refused: 'הקובץ אינו עקבי: אירוע אחד בגיבוי מתייחס להליך שאינו קיים באותו גיבוי.' }],
    ['a full backup that holds the other case too, with one of its events under the new case',
      full([caseRecord('victim'), newcomer], [caseEvent('v1', 'victim'), caseEvent('v2', 'newcomer', crafted)]),
      { held: { events: 1, documents: 0 }, newcomerEvents: [], replaceDeletes: { cases: 0, events: 1, documents: 1 } }],
  ])('%s', async (_name, value, outcome) => {
    for (const desktop of [false, true]) {
      const made = await victimStore(desktop);
      const before = await victim(made);
      const read = await previewRestore(await envelopeFile(value), 'correct horse', made.deps);
      if ('refused' in outcome) {
        expect(read.ok || restoreErrorText(read.error)).toBe(outcome.refused);
        expect(await victim(made)).toEqual(before);
        continue;
      }
      if (!read.ok) throw new Error(restoreErrorText(read.error));
      const preview = read.preview;
      const held = { events: outcome.held.events, documents: desktop ? outcome.held.documents : 0 };
      expect(preview.heldByAnotherCase).toEqual(held);
      expect([preview.conflictingEventCount, preview.conflictingDocumentCount]).toEqual([held.events, held.documents]);
      expect(preview.replaceDeletes).toEqual({ ...outcome.replaceDeletes, documents: desktop ? outcome.replaceDeletes.documents : 0 });

      // Even with the file's version chosen for every conflict, the merge leaves the other case as it was.
      const merged = await mergeRestore(preview, 'use-backup', made.deps);
      expect(merged.eventsSkippedKept).toBe(held.events);
      expect(merged.documentsSkippedKept).toBe(held.documents);
      // The report says what was left out for that reason.
      expect([merged.eventsHeldByAnotherCase, merged.documentsHeldByAnotherCase]).toEqual([held.events, held.documents]);
      expect(await victim(made)).toEqual(before);
      expect((await made.deps.cases.getEventsForCase('newcomer')).map((e) => e.id)).toEqual(outcome.newcomerEvents);
      // And again: the next preview finds the same conflicts, and nothing more is written.
      expect((await previewOf(value, made.deps)).heldByAnotherCase).toEqual(held);
    }
  });
});
