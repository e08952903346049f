// Restoring from a full backup or a single-case file: the reader checks the whole file (documents by
// their real content) before anything is written; the preview counts new, identical and conflicting
// items; then a merge writes case by case, or a replacement writes everything in one step.

import type { DocumentAssociation, DocumentRecord } from '../data/documentRecords';
import { newId } from '../domain/factories';
import type { CaseEvent, CaseRecord } from '../domain/types';
import { defaultBackupDeps, defaultSaveFile, mapConcurrently, type BackupDeps } from './backupDeps';
import { fullBackupSchema, isVaultSafeId } from './backupSchemas';
import { fileNameForDisk, type DownloadOutcome } from './download';
import { base64ToBytes } from './envelope';
import { countDuplicates, openEnvelopeFile } from './envelopeFile';
import {
  DEFAULT_MAX_TOTAL_BACKUP_DOCUMENT_BYTES,
  FULL_BACKUP_FORMAT_VERSION,
  FULL_BACKUP_SCHEMA_VERSION,
  formatMegabytes,
  MAX_RESTORE_FILE_BYTES,
  type DocumentFileEntry,
} from './fullBackup';
import { fileDayProblems, type FileDayProblem } from './fileDates';
import { sameContent } from './sameContent';
import { singleCaseBundleSchema } from './singleCaseFile';
import { fileEventsOf, heldByCases } from './storedEvents';
import {
  brokenDocumentsText,
  CASES,
  DOCUMENT_FILES,
  DOCUMENT_LINKS,
  DOCUMENTS,
  duplicatesText,
  EVENTS,
  otherCaseEventsText,
  strayRecordsText,
} from '../domain/countTexts';

export { MAX_RESTORE_FILE_BYTES, sameContent };

export type RestoreErrorKind =
  | 'invalid-json'
  | 'unrecognized-file'
  | 'decryption-failed'
  | 'unrecognized-schema'
  | 'unsupported-version'
  | 'broken-relationships'
  | 'backup-too-large';

export interface RestoreError {
  kind: RestoreErrorKind;
  details?: string;
}

export interface ParsedBackup {
  cases: CaseRecord[];
  events: CaseEvent[];
  documents: DocumentRecord[];
  documentAssociations: DocumentAssociation[];
  documentFiles: DocumentFileEntry[];
  sourceFormat: 'full-backup' | 'single-case';
  formatVersion: number;
  schemaVersion: number;
  exportedAt: string;
  /** Each document's bytes, decoded once and found to match its recorded size and checksum. */
  documentBytes: Map<string, Uint8Array>;
}

export type ReadBackupResult = { ok: true; data: ParsedBackup } | { ok: false; error: RestoreError };

export function restoreErrorText(error: RestoreError): string {
  switch (error.kind) {
    case 'invalid-json':
      return 'הקובץ שנבחר אינו קובץ JSON תקין - ייתכן שהוא פגום.';
    case 'unrecognized-file':
      return 'הקובץ שנבחר אינו קובץ גיבוי מוצפן של המערכת.';
    case 'decryption-failed':
      return 'פענוח נכשל — ייתכן שהסיסמה שגויה או שהקובץ פגום.';
    case 'unrecognized-schema':
      return 'תוכן הקובץ אינו תואם למבנה גיבוי מוכר.';
    case 'broken-relationships':
      return `הקובץ אינו עקבי: ${error.details ?? ''}`;
    case 'unsupported-version':
    case 'backup-too-large':
      return error.details ?? '';
  }
}

const broken = (details: string): ReadBackupResult => ({ ok: false, error: { kind: 'broken-relationships', details } });

const PDF_SIGNATURE = [0x25, 0x50, 0x44, 0x46, 0x2d]; // %PDF-
const PDF_END_MARKER = [0x25, 0x25, 0x45, 0x4f, 0x46]; // %%EOF
const PDF_END_WINDOW = 2048;

/** The shape the document store accepts: at least 8 bytes, "%PDF-" first, "%%EOF" near the end. */
export function looksLikeWholePdf(bytes: Uint8Array): boolean {
  if (bytes.length < 8 || PDF_SIGNATURE.some((byte, i) => bytes[i] !== byte)) return false;
  const from = Math.max(0, bytes.length - PDF_END_WINDOW);
  for (let i = from; i + PDF_END_MARKER.length <= bytes.length; i += 1) {
    if (PDF_END_MARKER.every((byte, j) => bytes[i + j] === byte)) return true;
  }
  return false;
}

export async function sha256Hex(bytes: Uint8Array): Promise<string> {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes as Uint8Array<ArrayBuffer>));
  return Array.from(digest, (byte) => byte.toString(16).padStart(2, '0')).join('');
}

async function readFullBackup(value: unknown, deps: BackupDeps): Promise<ReadBackupResult | null> {
  const parsed = fullBackupSchema.safeParse(value);
  if (!parsed.success) return null;
  const backup = parsed.data;
  if (backup.formatVersion > FULL_BACKUP_FORMAT_VERSION || backup.schemaVersion > FULL_BACKUP_SCHEMA_VERSION) {
    return {
      ok: false,
      error: {
        kind: 'unsupported-version',
        details: `הגיבוי נוצר בגרסה חדשה יותר של האפליקציה (פורמט ${backup.formatVersion}, סכימה ${backup.schemaVersion}) - יש לעדכן את האפליקציה לפני שחזור.`,
      },
    };
  }
  const cases = backup.cases as CaseRecord[];
  const events = backup.events as CaseEvent[];
  // A document's title and original file name are data, brought back as the backup holds them: a name is
  // made safe where it becomes a file on disk (`fileNameForDisk`), and drawn through the shared user-text
  // component where it is shown.
  const documents = backup.documents as DocumentRecord[];
  const associations = backup.documentAssociations as DocumentAssociation[];
  const files = backup.documentFiles;

  const caseIds = new Set(cases.map((c) => c.id));
  const strayEvents = events.filter((event) => !caseIds.has(event.caseId)).length;
  if (strayEvents > 0) return broken(strayRecordsText(strayEvents, EVENTS, 'הליך'));
  const strayDocuments = documents.filter((document) => !caseIds.has(document.caseId)).length;
  if (strayDocuments > 0) return broken(strayRecordsText(strayDocuments, DOCUMENTS, 'הליך'));
  const documentIds = new Set(documents.map((d) => d.id));
  const strayAssociations = associations.filter((a) => !documentIds.has(a.documentId)).length;
  if (strayAssociations > 0) return broken(strayRecordsText(strayAssociations, DOCUMENT_LINKS, 'מסמך'));
  const fileByDocument = new Map<string, DocumentFileEntry>();
  for (const entry of files) if (!fileByDocument.has(entry.documentId)) fileByDocument.set(entry.documentId, entry);
  const withoutContent = documents.filter((d) => !fileByDocument.has(d.id)).length;
  if (withoutContent > 0) return broken(brokenDocumentsText(withoutContent, 'withoutContent'));

  for (const [list, what] of [
    [cases.map((c) => c.id), CASES],
    [events.map((e) => e.id), EVENTS],
    [documents.map((d) => d.id), DOCUMENTS],
    [associations.map((a) => a.id), DOCUMENT_LINKS],
    [files.filter((f) => documentIds.has(f.documentId)).map((f) => f.documentId), DOCUMENT_FILES],
  ] as const) {
    const duplicates = countDuplicates(list, (key) => key);
    if (duplicates > 0) return broken(duplicatesText(duplicates, what));
  }
  const badIds = documents.filter((d) => !isVaultSafeId(d.id)).length;
  if (badIds > 0) return broken(brokenDocumentsText(badIds, 'badId'));

  const maxBytes =
    documents.length > 0 && deps.documents
      ? await deps.documents.getMaxTotalBackupDocumentBytes()
      : DEFAULT_MAX_TOTAL_BACKUP_DOCUMENT_BYTES;
  const tooLarge = (total: number): ReadBackupResult => ({
    ok: false,
    error: {
      kind: 'backup-too-large',
      details: `נפח המסמכים בגיבוי (${formatMegabytes(total)}) חורג מהמגבלה הכוללת המותרת (${formatMegabytes(maxBytes)}).`,
    },
  });
  const recordedTotal = documents.reduce((sum, d) => sum + d.sizeBytes, 0);
  if (recordedTotal > maxBytes) return tooLarge(recordedTotal);

  // Each document is judged by its real content, not by what its record claims.
  const documentBytes = new Map<string, Uint8Array>();
  let realTotal = 0;
  let mismatched = 0;
  let notPdf = 0;
  for (const document of documents) {
    let bytes: Uint8Array;
    try {
      bytes = base64ToBytes(fileByDocument.get(document.id)!.contentBase64);
    } catch {
      mismatched += 1;
      continue;
    }
    realTotal += bytes.length;
    if (realTotal > maxBytes) return tooLarge(realTotal);
    if (bytes.length !== document.sizeBytes || (await sha256Hex(bytes)) !== document.checksumSha256.toLowerCase()) {
      mismatched += 1;
      continue;
    }
    if (!looksLikeWholePdf(bytes)) {
      notPdf += 1;
      continue;
    }
    documentBytes.set(document.id, bytes);
  }
  if (mismatched > 0) return broken(brokenDocumentsText(mismatched, 'mismatched'));
  if (notPdf > 0) return broken(brokenDocumentsText(notPdf, 'notPdf'));

  return {
    ok: true,
    data: {
      cases,
      events,
      documents: documents.map((d) => ({ ...d, checksumSha256: d.checksumSha256.toLowerCase() })),
      documentAssociations: associations,
      documentFiles: files,
      sourceFormat: 'full-backup',
      formatVersion: backup.formatVersion,
      schemaVersion: backup.schemaVersion,
      exportedAt: backup.exportedAt,
      documentBytes,
    },
  };
}

function readSingleCase(value: unknown): ReadBackupResult | null {
  const parsed = singleCaseBundleSchema.safeParse(value);
  if (!parsed.success) return null;
  const caseRecord = parsed.data.case as CaseRecord;
  const events = parsed.data.events as CaseEvent[];
  const foreign = events.filter((event) => event.caseId !== caseRecord.id).length;
  if (foreign > 0) return broken(otherCaseEventsText(foreign));
  const duplicates = countDuplicates(events, (event) => event.id);
  if (duplicates > 0) return broken(duplicatesText(duplicates, EVENTS));
  return {
    ok: true,
    data: {
      cases: [caseRecord],
      events,
      documents: [],
      documentAssociations: [],
      documentFiles: [],
      sourceFormat: 'single-case',
      formatVersion: 1,
      schemaVersion: 1,
      exportedAt: parsed.data.exportedAt,
      documentBytes: new Map(),
    },
  };
}

/** Never rejects for a bad file: every problem is one error kind. */
export async function readBackupFile(
  file: Blob,
  password: string,
  deps: BackupDeps = defaultBackupDeps(),
): Promise<ReadBackupResult> {
  if (file.size > MAX_RESTORE_FILE_BYTES) {
    return {
      ok: false,
      error: {
        kind: 'backup-too-large',
        details: `קובץ הגיבוי גדול מדי לשחזור (${formatMegabytes(file.size)}; לכל היותר ${formatMegabytes(MAX_RESTORE_FILE_BYTES)}) - ייתכן שאינו קובץ גיבוי של המערכת.`,
      },
    };
  }
  const opened = await openEnvelopeFile(file, password);
  if (!opened.ok) return { ok: false, error: { kind: opened.failure } };
  return readDecryptedBackup(opened.value, deps);
}

/** The checks of a decrypted value, in order: a full backup, else a single-case file, else unrecognized. */
export async function readDecryptedBackup(value: unknown, deps: BackupDeps = defaultBackupDeps()): Promise<ReadBackupResult> {
  return (
    (await readFullBackup(value, deps)) ?? readSingleCase(value) ?? { ok: false, error: { kind: 'unrecognized-schema' } }
  );
}

/**
 * The same document: the same file and the same details the user gave. The text read from the file for
 * the content search, and the edit time that storing it or a restore sets, are made by the program, not
 * the user: a document whose text was only prepared again is not in conflict with its copy in a backup.
 */
export function sameDocument(a: DocumentRecord, b: DocumentRecord): boolean {
  const mine = ({ searchText: _text, updatedAt: _edited, ...details }: DocumentRecord) => details;
  return sameContent(mine(a), mine(b));
}

export interface RestorePreview {
  parsed: ParsedBackup;
  newCaseCount: number;
  identicalCaseCount: number;
  conflictingCaseCount: number;
  newEventCount: number;
  identicalEventCount: number;
  conflictingEventCount: number;
  newDocumentCount: number;
  identicalDocumentCount: number;
  conflictingDocumentCount: number;
  /**
   * Events and documents of the file whose ids are stored here under another case. They are counted
   * among the conflicting ones, and a merge never writes them: a record never leaves its case.
   */
  heldByAnotherCase: { events: number; documents: number };
  /**
   * What a replacement would delete for good: the stored cases, events and documents that the file
   * does not hold (a record the file holds under another case counts as deleted from its own).
   */
  replaceDeletes: { cases: number; events: number; documents: number };
  /** Events of the file whose day a typed one would not pass, named; a restore writes them as they are. */
  dayProblems: FileDayProblem[];
}

export type PreviewResult = { ok: true; preview: RestorePreview } | { ok: false; error: RestoreError };

type Verdict = 'new' | 'identical' | 'conflicting';

function judge<T extends { id: string }>(incoming: T, stored: Map<string, T>, same: (a: T, b: T) => boolean = sameContent): Verdict {
  const found = stored.get(incoming.id);
  if (!found) return 'new';
  return same(found, incoming) ? 'identical' : 'conflicting';
}

export async function previewRestore(
  file: Blob,
  password: string,
  deps: BackupDeps = defaultBackupDeps(),
): Promise<PreviewResult> {
  const read = await readBackupFile(file, password, deps);
  if (!read.ok) return read;
  const parsed = read.data;
  const preview: RestorePreview = {
    parsed,
    newCaseCount: 0,
    identicalCaseCount: 0,
    conflictingCaseCount: 0,
    newEventCount: 0,
    identicalEventCount: 0,
    conflictingEventCount: 0,
    newDocumentCount: 0,
    identicalDocumentCount: 0,
    conflictingDocumentCount: 0,
    heldByAnotherCase: { events: 0, documents: 0 },
    replaceDeletes: { cases: 0, events: 0, documents: 0 },
    dayProblems: fileDayProblems(parsed.cases, parsed.events),
  };
  // What the file would change, and what a replacement would delete: the stored cases, the file's cases
  // and events as stored, and of the other stored records their number and which of the file's ids they hold.
  const storedCases = await deps.cases.listCases();
  const storedById = new Map(storedCases.map((c) => [c.id, c]));
  const fileCaseIds = new Set(parsed.cases.map((c) => c.id));
  const storedEvents = await deps.storedEvents(fileEventsOf(fileCaseIds, parsed.events, { countNotInFile: true }));
  const eventCase = storedEvents.caseOfEvent;
  const eventsByCase = groupBy(parsed.events, (e) => e.caseId);

  for (const caseRecord of parsed.cases) {
    const verdict = judge(caseRecord, storedById);
    if (verdict === 'new') preview.newCaseCount += 1;
    else if (verdict === 'identical') preview.identicalCaseCount += 1;
    else preview.conflictingCaseCount += 1;
    const storedOfCase = new Map((storedEvents.eventsByCase.get(caseRecord.id) ?? []).map((e) => [e.id, e]));
    for (const event of eventsByCase.get(caseRecord.id) ?? []) {
      const owner = eventCase.get(event.id);
      if (owner !== undefined && owner !== caseRecord.id) {
        preview.heldByAnotherCase.events += 1;
        preview.conflictingEventCount += 1;
        continue;
      }
      const eventVerdict = judge(event, storedOfCase);
      if (eventVerdict === 'new') preview.newEventCount += 1;
      else if (eventVerdict === 'identical') preview.identicalEventCount += 1;
      else preview.conflictingEventCount += 1;
    }
  }
  preview.replaceDeletes.cases = storedCases.filter((c) => !fileCaseIds.has(c.id)).length;
  preview.replaceDeletes.events = storedEvents.notInFile!;

  const documentOperations = deps.documents;
  if (documentOperations) {
    const fileDocumentCase = new Map(parsed.documents.map((d) => [d.id, d.caseId]));
    const found = await documentOperations.getDocumentCases([...fileDocumentCase.keys()]);
    const { caseOf: documentCase, notInFile } = heldByCases(fileDocumentCase, found.held, found.count);
    // A stored version of a document of the file is in the list of the case the file names for it.
    const casesWithStoredVersions = [...new Set(parsed.documents.filter((d) => documentCase.get(d.id) === d.caseId).map((d) => d.caseId))];
    const storedDocumentLists = await mapConcurrently(casesWithStoredVersions, (caseId) => documentOperations.listDocumentsForCase(caseId));
    const storedDocumentById = new Map(storedDocumentLists.flat().map((d) => [d.id, d]));
    for (const document of parsed.documents) {
      const owner = documentCase.get(document.id);
      if (owner !== undefined && owner !== document.caseId) {
        preview.heldByAnotherCase.documents += 1;
        preview.conflictingDocumentCount += 1;
        continue;
      }
      const verdict = judge(document, storedDocumentById, sameDocument);
      if (verdict === 'new') preview.newDocumentCount += 1;
      else if (verdict === 'identical') preview.identicalDocumentCount += 1;
      else preview.conflictingDocumentCount += 1;
    }
    preview.replaceDeletes.documents = notInFile;
  }
  return { ok: true, preview };
}

function groupBy<T>(entries: readonly T[], key: (entry: T) => string): Map<string, T[]> {
  const groups = new Map<string, T[]>();
  for (const entry of entries) {
    const k = key(entry);
    const group = groups.get(k);
    if (group) group.push(entry);
    else groups.set(k, [entry]);
  }
  return groups;
}

export type ConflictPolicy = 'keep-existing' | 'use-backup';
export type RestoreMode = 'merge' | 'replace';

export interface MergeResult {
  casesAdded: number;
  casesUpdated: number;
  casesSkippedIdentical: number;
  casesSkippedKept: number;
  eventsAdded: number;
  eventsUpdated: number;
  eventsSkippedIdentical: number;
  eventsSkippedKept: number;
  documentsAdded: number;
  documentsUpdated: number;
  documentsSkippedIdentical: number;
  documentsSkippedKept: number;
  documentsSkippedDuplicate: number;
  /** Events and documents left out because another stored case holds their ids (counted among the kept ones too). */
  eventsHeldByAnotherCase: number;
  documentsHeldByAnotherCase: number;
}

export function emptyMergeResult(): MergeResult {
  return {
    casesAdded: 0,
    casesUpdated: 0,
    casesSkippedIdentical: 0,
    casesSkippedKept: 0,
    eventsAdded: 0,
    eventsUpdated: 0,
    eventsSkippedIdentical: 0,
    eventsSkippedKept: 0,
    documentsAdded: 0,
    documentsUpdated: 0,
    documentsSkippedIdentical: 0,
    documentsSkippedKept: 0,
    documentsSkippedDuplicate: 0,
    eventsHeldByAnotherCase: 0,
    documentsHeldByAnotherCase: 0,
  };
}

export function hasConflicts(preview: RestorePreview): boolean {
  return preview.conflictingCaseCount + preview.conflictingEventCount + preview.conflictingDocumentCount > 0;
}

/** The file's cases by how far a stopped merge wrote them, each by its name. */
export interface MergeStopPlace {
  /** Cases written whole before the failure. */
  merged: string[];
  /** The case being written when it failed (some of it may be written). */
  stoppedAt: string | undefined;
  /** Cases after it, not written. */
  notMerged: string[];
}

/** A merge stopped part of the way; what it wrote before `failure` stays. */
export class MergeStoppedError extends Error {
  override name = 'MergeStoppedError';
  constructor(
    readonly partial: MergeResult,
    readonly failure: unknown,
    readonly place: MergeStopPlace = { merged: [], stoppedAt: undefined, notMerged: [] },
  ) {
    super('merge stopped');
  }
}

/**
 * A stored document that a merge removed to replace it and then could not put back, even a second
 * time. Its bytes were handed to the user as a file under its original name; `saved` says what became
 * of that file. `failure` is what stopped the replacement in the first place.
 */
export class DocumentLostError extends Error {
  override name = 'DocumentLostError';
  constructor(
    readonly title: string,
    readonly fileName: string,
    readonly saved: DownloadOutcome,
    readonly failure: unknown,
    readonly putBackFailure: unknown,
  ) {
    super('stored document removed and not put back');
  }
}

export async function mergeRestore(
  preview: RestorePreview,
  policy: ConflictPolicy,
  deps: BackupDeps = defaultBackupDeps(),
): Promise<MergeResult> {
  const parsed = preview.parsed;
  const result = emptyMergeResult();
  let current = 0;
  try {
    // What is stored is read again: an event or a document of the file whose id another case holds is
    // never written, whichever case of the file it comes with.
    const storedEvents = await deps.storedEvents(fileEventsOf(parsed.cases.map((c) => c.id), parsed.events));
    const storedById = storedEvents.caseRecords;
    const eventCase = storedEvents.caseOfEvent;
    const documentOperations = deps.documents;
    const documentCase =
      documentOperations && parsed.documents.length > 0
        ? new Map((await documentOperations.getDocumentCases(parsed.documents.map((d) => d.id))).held.map((h) => [h.id, h.caseId]))
        : new Map<string, string>();
    const eventsByCase = groupBy(parsed.events, (e) => e.caseId);
    const documentsByCase = groupBy(parsed.documents, (d) => d.caseId);
    for (; current < parsed.cases.length; current += 1) {
      const caseRecord = parsed.cases[current]!;
      const stored = storedById.get(caseRecord.id);
      const identical = stored !== undefined && sameContent(stored, caseRecord);
      const writeCase = stored === undefined || (!identical && policy === 'use-backup');
      const storedOfCase = new Map((storedEvents.eventsByCase.get(caseRecord.id) ?? []).map((e) => [e.id, e]));
      const queue: CaseEvent[] = [];
      let added = 0;
      let updated = 0;
      let skippedIdentical = 0;
      let skippedKept = 0;
      for (const event of eventsByCase.get(caseRecord.id) ?? []) {
        const owner = eventCase.get(event.id);
        const found = storedOfCase.get(event.id);
        if (owner !== undefined && owner !== caseRecord.id) {
          skippedKept += 1;
          result.eventsHeldByAnotherCase += 1;
        } else if (!found) {
          queue.push(event);
          added += 1;
        } else if (sameContent(found, event)) {
          skippedIdentical += 1;
        } else if (policy === 'use-backup') {
          queue.push(event);
          updated += 1;
        } else {
          skippedKept += 1;
        }
      }
      if (writeCase || queue.length > 0) {
        await deps.cases.importCaseBundle(writeCase ? caseRecord : stored!, queue);
      }
      result.eventsAdded += added;
      result.eventsUpdated += updated;
      result.eventsSkippedIdentical += skippedIdentical;
      result.eventsSkippedKept += skippedKept;
      if (!stored) result.casesAdded += 1;
      else if (writeCase) result.casesUpdated += 1;
      else if (identical) result.casesSkippedIdentical += 1;
      else result.casesSkippedKept += 1;

      const documents = documentsByCase.get(caseRecord.id);
      if (deps.documents && documents && documents.length > 0) {
        await mergeCaseDocuments(caseRecord.id, documents, parsed, policy, deps, result, documentCase);
      }
    }
  } catch (failure) {
    const name = (caseRecord: CaseRecord) => caseRecord.alias || caseRecord.id;
    throw new MergeStoppedError(result, failure, {
      merged: parsed.cases.slice(0, current).map(name),
      stoppedAt: current < parsed.cases.length ? name(parsed.cases[current]!) : undefined,
      notMerged: parsed.cases.slice(current + 1).map(name),
    });
  } finally {
    // Documents brought in (even by a merge stopped part of the way) have no text yet.
    if (deps.documents && parsed.documents.length > 0) deps.prepareDocumentTexts?.();
  }
  return result;
}

/**
 * Merges one case's documents from the file, counting into `result` as it goes. A stored document that
 * the file replaces is deleted only after the incoming bytes were checked; if creating the incoming one
 * then fails, the stored one is put back from its own bytes before the failure is passed on. If putting
 * it back fails twice, its bytes go to the user as a file and a `DocumentLostError` says so. A document
 * whose id `storedDocumentCase` places in another case is kept out (and counted as kept).
 */
export async function mergeCaseDocuments(
  caseId: string,
  documents: readonly DocumentRecord[],
  parsed: Pick<ParsedBackup, 'documentAssociations' | 'documentBytes'>,
  policy: ConflictPolicy,
  deps: BackupDeps,
  result: MergeResult,
  storedDocumentCase: ReadonlyMap<string, string> = new Map(),
): Promise<void> {
  const operations = deps.documents!;
  const storedDocuments = await operations.listDocumentsForCase(caseId);
  const storedAssociations = await operations.getAssociationsForCase(caseId);
  const storedById = new Map(storedDocuments.map((d) => [d.id, d]));
  const associationsOf = (documentId: string, list: readonly DocumentAssociation[]) =>
    list.filter((a) => a.documentId === documentId);

  const isDuplicate = (document: DocumentRecord, incoming: readonly DocumentAssociation[]) =>
    storedDocuments.some((stored) => {
      if (stored.checksumSha256.toLowerCase() !== document.checksumSha256) return false;
      const storedLinks = associationsOf(stored.id, storedAssociations);
      if (storedLinks.length === 0 && incoming.length === 0) return true;
      return storedLinks.some((s) => incoming.some((i) => i.kind === s.kind && i.targetId === s.targetId));
    });

  const input = (document: DocumentRecord, links: readonly { id: string; kind: string; targetId: string }[]) => ({
    id: document.id,
    caseId: document.caseId,
    originalFilename: document.originalFilename,
    title: document.title,
    docType: document.docType,
    documentDate: document.documentDate,
    description: document.description,
    tags: document.tags,
    createdAt: document.createdAt,
    associations: links.map((link) => ({ id: link.id, kind: link.kind, targetId: link.targetId })),
  });
  const create = (document: DocumentRecord, links: readonly DocumentAssociation[], bytes: Uint8Array) =>
    operations.createDocumentFromBytes(
      input(document, links.map((link) => ({ ...link, id: newId('docassoc') }))),
      bytes,
    );

  for (const document of documents) {
    const incoming = associationsOf(document.id, parsed.documentAssociations);
    const bytes = parsed.documentBytes.get(document.id);
    const hasContent = bytes !== undefined && bytes.length > 0;
    const stored = storedById.get(document.id);
    const owner = storedDocumentCase.get(document.id);
    if (owner !== undefined && owner !== caseId) {
      result.documentsSkippedKept += 1;
      result.documentsHeldByAnotherCase += 1;
    } else if (!stored) {
      if (isDuplicate(document, incoming)) result.documentsSkippedDuplicate += 1;
      else if (!hasContent) result.documentsSkippedKept += 1;
      else {
        await create(document, incoming, bytes);
        result.documentsAdded += 1;
      }
    } else if (sameDocument(stored, document)) {
      result.documentsSkippedIdentical += 1;
    } else if (policy === 'keep-existing' || !hasContent) {
      result.documentsSkippedKept += 1;
    } else {
      // The incoming bytes passed the reader's checks (size, checksum, PDF shape). Keep what is needed
      // to put the stored document back before it is removed.
      const storedBytes = await operations.getDocumentFileBytes(stored.id);
      const storedLinks = associationsOf(stored.id, storedAssociations);
      await operations.deleteDocument(stored.id);
      try {
        await create(document, incoming, bytes);
      } catch (failure) {
        let recreated = false;
        const putBack = async () => {
          if (!recreated) {
            await operations.createDocumentFromBytes(input(stored, storedLinks), storedBytes);
            recreated = true;
          }
          // The stored record's edit time and extracted text come back as they were.
          await operations.updateDocumentMetadata(stored, storedLinks);
        };
        try {
          await putBack();
        } catch {
          try {
            await putBack();
          } catch (putBackFailure) {
            // Once its bytes are back in the store the document is not lost, even if its edit time
            // and extracted text could not be set again.
            if (!recreated) {
              const fileName = fileNameForDisk(stored.originalFilename, '.pdf');
              const saveFile = deps.saveFile ?? defaultSaveFile;
              const saved = await saveFile(storedBytes, fileName, stored.mimeType).catch(
                (): DownloadOutcome => ({ kind: 'failed' }),
              );
              throw new DocumentLostError(stored.title, fileName, saved, failure, putBackFailure);
            }
          }
        }
        throw failure;
      }
      result.documentsUpdated += 1;
    }
  }
}

export async function replaceRestore(
  parsed: ParsedBackup,
  deps: BackupDeps = defaultBackupDeps(),
): Promise<{ caseCount: number; eventCount: number; documentCount: number }> {
  if (deps.documents) {
    const files: Record<string, Uint8Array> = {};
    for (const document of parsed.documents) files[document.id] = parsed.documentBytes.get(document.id)!;
    await deps.documents.replaceAllDataFull(parsed.cases, parsed.events, parsed.documents, parsed.documentAssociations, files);
    // The file's texts may be missing or made by an older reader.
    if (parsed.documents.length > 0) deps.prepareDocumentTexts?.();
    return { caseCount: parsed.cases.length, eventCount: parsed.events.length, documentCount: parsed.documents.length };
  }
  await deps.cases.replaceAllData(parsed.cases, parsed.events);
  return { caseCount: parsed.cases.length, eventCount: parsed.events.length, documentCount: 0 };
}
