// Restoring from a full backup or a single-case file: the reader checks the whole file (documents by
// their real content) before anything is written; the preview counts new, identical and conflicting
// items; then a merge writes case by case, or a replacement writes everything in one step.

import type { DocumentAssociation, DocumentRecord, NewDocumentInput } from '../data/documentRecords';
import { newId } from '../domain/factories';
import type { CaseEvent, CaseRecord } from '../domain/types';
import { defaultBackupDeps, mapConcurrently, type BackupDeps } from './backupDeps';
import { fullBackupSchema, isVaultSafeId } from './backupSchemas';
import { base64ToBytes } from './envelope';
import { countDuplicates, openEnvelopeFile } from './envelopeFile';
import {
  caseNameOf,
  DEFAULT_MAX_TOTAL_BACKUP_DOCUMENT_BYTES,
  FULL_BACKUP_FORMAT_VERSION,
  FULL_BACKUP_SCHEMA_VERSION,
  formatMegabytes,
  MAX_RESTORE_FILE_BYTES,
  type DocumentFileEntry,
  type LeftOutDocument,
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
  /** Stored documents whose file here is damaged and which the file holds whole: a merge repairs them. */
  repairableDocumentCount: number;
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
    repairableDocumentCount: 0,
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
    // The stored versions of the file's documents whose files here are damaged, which the file's whole
    // copies repair: the core reads and checks them, and no byte of them comes here.
    const repairable = parsed.documents.flatMap((d) => {
      const stored = storedDocumentById.get(d.id);
      return stored && stored.caseId === d.caseId && wholeContent(parsed, d.id) ? [stored] : [];
    });
    if (repairable.length > 0) preview.repairableDocumentCount = (await documentOperations.checkDocumentFiles(repairable)).length;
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
  /** Stored documents whose damaged file was replaced by the file's whole copy. */
  documentsRepaired: number;
  /**
   * Stored documents of the file's cases whose file is damaged and that the file could not repair, each
   * with its case and the core's reason.
   */
  unrepairedDocuments: LeftOutDocument[];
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
    documentsRepaired: 0,
    unrepairedDocuments: [],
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

      // A stored case's documents are checked even when the file brings none of them: the report names
      // those whose file is damaged.
      const documents = documentsByCase.get(caseRecord.id) ?? [];
      if (documentOperations && (stored !== undefined || documents.length > 0)) {
        const caseName = caseNameOf(writeCase ? caseRecord : stored!);
        await mergeCaseDocuments(caseRecord.id, documents, parsed, policy, deps, result, documentCase, caseName);
      }
    }
  } catch (failure) {
    throw new MergeStoppedError(result, failure, {
      merged: parsed.cases.slice(0, current).map(caseNameOf),
      stoppedAt: current < parsed.cases.length ? caseNameOf(parsed.cases[current]!) : undefined,
      notMerged: parsed.cases.slice(current + 1).map(caseNameOf),
    });
  } finally {
    // Documents brought in (even by a merge stopped part of the way) have no text yet.
    if (deps.documents && parsed.documents.length > 0) deps.prepareDocumentTexts?.();
  }
  return result;
}

/** The whole content the file holds for a document (checked by the reader), if any. */
function wholeContent(parsed: Pick<ParsedBackup, 'documentBytes'>, documentId: string): Uint8Array | undefined {
  const bytes = parsed.documentBytes.get(documentId);
  return bytes !== undefined && bytes.length > 0 ? bytes : undefined;
}

/**
 * Merges one case's documents from the file, counting into `result` as it goes. The core says which of
 * the case's stored documents have a damaged file; one that the file holds whole is replaced by the
 * file's version whatever the records say (`documentsRepaired`), and the others are named in
 * `result.unrepairedDocuments` under `caseName`. A stored document is replaced in one step of the core,
 * which leaves the stored version or the file's, whole, whatever stops it. A document whose id
 * `storedDocumentCase` places in another case is kept out (and counted as kept).
 */
export async function mergeCaseDocuments(
  caseId: string,
  documents: readonly DocumentRecord[],
  parsed: Pick<ParsedBackup, 'documentAssociations' | 'documentBytes'>,
  policy: ConflictPolicy,
  deps: BackupDeps,
  result: MergeResult,
  storedDocumentCase: ReadonlyMap<string, string> = new Map(),
  caseName: string = caseId,
): Promise<void> {
  const operations = deps.documents!;
  const storedDocuments = await operations.listDocumentsForCase(caseId);
  const damaged = new Map(
    (storedDocuments.length > 0 ? await operations.checkDocumentFiles(storedDocuments) : []).map((d) => [d.documentId, d]),
  );
  const storedAssociations = documents.length > 0 ? await operations.getAssociationsForCase(caseId) : [];
  const storedById = new Map(storedDocuments.map((d) => [d.id, d]));
  const associationsOf = (documentId: string, list: readonly DocumentAssociation[]) =>
    list.filter((a) => a.documentId === documentId);

  // A stored document whose file is damaged does not hold its content: it is no duplicate of anything.
  const isDuplicate = (document: DocumentRecord, incoming: readonly DocumentAssociation[]) =>
    storedDocuments.some((stored) => {
      if (damaged.has(stored.id) || stored.checksumSha256.toLowerCase() !== document.checksumSha256) return false;
      const storedLinks = associationsOf(stored.id, storedAssociations);
      if (storedLinks.length === 0 && incoming.length === 0) return true;
      return storedLinks.some((s) => incoming.some((i) => i.kind === s.kind && i.targetId === s.targetId));
    });

  // The file's document as a new document of the core, its associations under new ids.
  const input = (document: DocumentRecord, links: readonly DocumentAssociation[]): NewDocumentInput => ({
    id: document.id,
    caseId: document.caseId,
    originalFilename: document.originalFilename,
    title: document.title,
    docType: document.docType,
    documentDate: document.documentDate,
    description: document.description,
    tags: document.tags,
    createdAt: document.createdAt,
    associations: links.map((link) => ({ id: newId('docassoc'), kind: link.kind, targetId: link.targetId })),
  });

  const repaired = new Set<string>();
  for (const document of documents) {
    const incoming = associationsOf(document.id, parsed.documentAssociations);
    const bytes = wholeContent(parsed, document.id);
    const stored = storedById.get(document.id);
    const owner = storedDocumentCase.get(document.id);
    if (owner !== undefined && owner !== caseId) {
      result.documentsSkippedKept += 1;
      result.documentsHeldByAnotherCase += 1;
    } else if (!stored) {
      if (isDuplicate(document, incoming)) result.documentsSkippedDuplicate += 1;
      else if (!bytes) result.documentsSkippedKept += 1;
      else {
        await operations.createDocumentFromBytes(input(document, incoming), bytes);
        result.documentsAdded += 1;
      }
    } else if (damaged.has(stored.id) && bytes) {
      await operations.replaceDocumentFromBytes(input(document, incoming), bytes);
      repaired.add(stored.id);
      result.documentsRepaired += 1;
    } else if (sameDocument(stored, document)) {
      result.documentsSkippedIdentical += 1;
    } else if (policy === 'keep-existing' || !bytes) {
      result.documentsSkippedKept += 1;
    } else {
      await operations.replaceDocumentFromBytes(input(document, incoming), bytes);
      result.documentsUpdated += 1;
    }
  }
  for (const [documentId, file] of damaged) {
    if (repaired.has(documentId)) continue;
    result.unrepairedDocuments.push({ title: storedById.get(documentId)!.title, caseAlias: caseName, reason: file.message });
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
