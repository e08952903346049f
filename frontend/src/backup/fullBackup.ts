// The full backup: every case and event and, inside the application window, every document with its
// associations and its bytes, as one encrypted file.

import type { CaseRepository } from '../data/caseRepositoryTypes';
import type { DocumentAssociation, DocumentRecord } from '../data/documentRecords';
import { isAppError } from '../data/hostRuntime';
import { nowIso } from '../domain/factories';
import { isolated } from '../domain/hebrewText';
import { caseEventSchema, caseRecordSchema } from '../domain/schemas';
import type { CaseEvent, CaseRecord } from '../domain/types';
import { defaultBackupDeps, mapConcurrently, type BackupDeps } from './backupDeps';
import { awaitDownloadReport, offerDownload, type DownloadOutcome } from './download';
import { bytesToBase64, encryptEnvelope } from './envelope';
import { documentAssociationSchema, documentRecordSchema } from './backupSchemas';
import { formatMegabytes } from './megabytes';

export const FULL_BACKUP_FORMAT = 'velmora-full-backup-v1';
export const FULL_BACKUP_FORMAT_VERSION = 1;
export const FULL_BACKUP_SCHEMA_VERSION = 2;
export const APP_VERSION = '0.3.3';
/** The total of all document bytes one backup may hold (the core reports the same figure). */
export const DEFAULT_MAX_TOTAL_BACKUP_DOCUMENT_BYTES = 52_428_800;
/** Room for the records beside the documents, before the two Base64 steps and the envelope. */
const RECORDS_ALLOWANCE_BYTES = 256 * 1_048_576;
/**
 * The largest restore file read: the documents limit and the records' allowance, each grown by
 * Base64 (documents inside the backup), then by Base64 again (the envelope's ciphertext), plus the
 * envelope's own members. A larger file is refused before a byte of it is read.
 */
export const MAX_RESTORE_FILE_BYTES =
  Math.ceil(((Math.ceil(DEFAULT_MAX_TOTAL_BACKUP_DOCUMENT_BYTES / 3) * 4 + RECORDS_ALLOWANCE_BYTES) / 3) * 4) + 4096;

export interface DocumentFileEntry {
  documentId: string;
  contentBase64: string;
}

export interface FullBackup {
  format: typeof FULL_BACKUP_FORMAT;
  formatVersion: number;
  schemaVersion: number;
  exportedAt: string;
  appVersion: string;
  caseCount: number;
  eventCount: number;
  documentCount: number;
  cases: CaseRecord[];
  events: CaseEvent[];
  documents: DocumentRecord[];
  documentAssociations: DocumentAssociation[];
  documentFiles: DocumentFileEntry[];
}

export { formatMegabytes } from './megabytes';

export class BackupTooLargeError extends Error {
  override name = 'BackupTooLargeError';
  constructor(
    readonly totalBytes: number,
    readonly maxBytes: number,
  ) {
    super(
      `נפח המסמכים בגיבוי (${formatMegabytes(totalBytes)}) חורג מהמגבלה הכוללת המותרת לגיבוי יחיד (${formatMegabytes(maxBytes)}). זו מגבלה זמנית של פורמט הגיבוי הנוכחי.`,
    );
  }
}

/** A backup refused because its own restore would refuse a record in it; the message names the case. */
export class BackupUnrestorableError extends Error {
  override name = 'BackupUnrestorableError';
}

/** The kinds of core failures whose message says what is wrong with one document's file. */
const DOCUMENT_FILE_FAILURE_KINDS = ['NotFound', 'DecryptionFailed', 'Validation'];

/**
 * A document that a backup was made without: the core would not hand out its file as that document
 * (missing, damaged, or not the file stored for it). `reason` is the core's message, which names it.
 */
export interface LeftOutDocument {
  title: string;
  caseAlias: string;
  reason: string;
}

/** A case as the backup's messages name it: its alias, or its id when it has none. */
export function caseNameOf(caseRecord: CaseRecord): string {
  return caseRecord.alias || caseRecord.id;
}

/** The core's reason when the failure is about this one document's file; anything else is passed on. */
function documentFileFailure(failure: unknown): string {
  if (!isAppError(failure) || !DOCUMENT_FILE_FAILURE_KINDS.includes(failure.kind)) throw failure;
  return failure.message;
}

export async function backupDocumentsSize(
  deps: BackupDeps = defaultBackupDeps(),
): Promise<{ totalBytes: number; maxBytes: number } | undefined> {
  const documents = deps.documents;
  if (!documents) return undefined;
  const maxBytes = await documents.getMaxTotalBackupDocumentBytes();
  const perCase = await mapConcurrently(await deps.cases.listCases(), (c) => documents.listDocumentsForCase(c.id));
  const totalBytes = perCase.flat().reduce((sum, document) => sum + document.sizeBytes, 0);
  return { totalBytes, maxBytes };
}

function refuseUnrestorable(caseRecord: CaseRecord | undefined, what: string): never {
  const name = caseRecord ? `"${isolated(caseNameOf(caseRecord))}"` : '';
  throw new BackupUnrestorableError(
    `לא ניתן ליצור גיבוי שאפשר לשחזר: ${what} של ההליך ${name} חורג מהמגבלות שהשחזור מקבל. יש לתקן אותו ולנסות שוב.`,
  );
}

async function collectCases(repository: CaseRepository) {
  const cases = await repository.listCases();
  const perCase = await mapConcurrently(cases, (c) => repository.getEventsForCase(c.id));
  const events: CaseEvent[] = [];
  cases.forEach((caseRecord, index) => {
    if (!caseRecordSchema.safeParse(caseRecord).success) refuseUnrestorable(caseRecord, 'רשומת התיק');
    for (const event of perCase[index]!) {
      if (!caseEventSchema.safeParse(event).success) refuseUnrestorable(caseRecord, 'אחד האירועים');
      events.push(event);
    }
  });
  return { cases, events };
}

/**
 * Everything stored, as the backup's value. The documents it is made without are added to `leftOut`
 * (the file does not name them).
 */
export async function buildFullBackup(
  deps: BackupDeps = defaultBackupDeps(),
  leftOut: LeftOutDocument[] = [],
): Promise<FullBackup> {
  const { cases, events } = await collectCases(deps.cases);
  let documents: DocumentRecord[] = [];
  let documentAssociations: DocumentAssociation[] = [];
  const documentFiles: DocumentFileEntry[] = [];
  const operations = deps.documents;
  if (operations) {
    const perCase = await mapConcurrently(cases, async (c) => ({
      documents: await operations.listDocumentsForCase(c.id),
      associations: await operations.getAssociationsForCase(c.id),
    }));
    const caseOfDocument = new Map<string, CaseRecord>();
    cases.forEach((caseRecord, index) => {
      for (const document of perCase[index]!.documents) {
        if (!documentRecordSchema.safeParse(document).success) refuseUnrestorable(caseRecord, `המסמך "${isolated(document.title)}"`);
        documents.push(document);
        caseOfDocument.set(document.id, caseRecord);
      }
      for (const association of perCase[index]!.associations) {
        if (!documentAssociationSchema.safeParse(association).success) refuseUnrestorable(caseRecord, 'שיוך של מסמך');
        documentAssociations.push(association);
      }
    });
    const totalBytes = documents.reduce((sum, document) => sum + document.sizeBytes, 0);
    const maxBytes = await operations.getMaxTotalBackupDocumentBytes();
    if (totalBytes > maxBytes) throw new BackupTooLargeError(totalBytes, maxBytes);
    const unreadable = new Set<string>();
    for (const document of documents) {
      // The core hands out a document's bytes only when they are the ones stored for it: a backup never
      // carries a swapped or damaged file under a document's name. Such a document is left out with its
      // links, so that the backup holds every other one and still restores as a whole.
      try {
        const bytes = await operations.getDocumentFileBytes(document.id);
        documentFiles.push({ documentId: document.id, contentBase64: bytesToBase64(bytes) });
      } catch (failure) {
        const reason = documentFileFailure(failure);
        const caseRecord = caseOfDocument.get(document.id);
        leftOut.push({ title: document.title, caseAlias: caseRecord ? caseNameOf(caseRecord) : document.caseId, reason });
        unreadable.add(document.id);
      }
    }
    if (unreadable.size > 0) {
      documents = documents.filter((document) => !unreadable.has(document.id));
      documentAssociations = documentAssociations.filter((association) => !unreadable.has(association.documentId));
    }
  }
  const backup: FullBackup = {
    format: FULL_BACKUP_FORMAT,
    formatVersion: FULL_BACKUP_FORMAT_VERSION,
    schemaVersion: FULL_BACKUP_SCHEMA_VERSION,
    exportedAt: nowIso(),
    appVersion: APP_VERSION,
    caseCount: cases.length,
    eventCount: events.length,
    documentCount: documents.length,
    cases,
    events,
    documents,
    documentAssociations,
    documentFiles,
  };
  return backup;
}

export function fullBackupFileName(exportedAt: string): string {
  return `orvalin-backup-${exportedAt.slice(0, 10)}.json`;
}

export interface FullBackupExport {
  fileName: string;
  caseCount: number;
  eventCount: number;
  documentCount: number;
  exportedAt: string;
  /** Inside the application window, what the window said of the download; in a browser, `unknown`. */
  download: DownloadOutcome;
  /** The documents whose files the core would not hand out: the backup holds everything else. */
  leftOut: LeftOutDocument[];
}

export async function exportFullBackup(
  password: string,
  deps: BackupDeps = defaultBackupDeps(),
  desktop: boolean = deps.documents !== null,
  maxFileBytes: number = MAX_RESTORE_FILE_BYTES,
): Promise<FullBackupExport> {
  const leftOut: LeftOutDocument[] = [];
  const backup = await buildFullBackup(deps, leftOut);
  const text = JSON.stringify(await encryptEnvelope(backup, password));
  // The envelope's text is ASCII, so its length is its size in bytes. A file the restore would refuse
  // to read is never offered as a backup.
  if (text.length > maxFileBytes) {
    throw new BackupUnrestorableError(
      `לא ניתן ליצור גיבוי שאפשר לשחזר: קובץ הגיבוי היה גדול מ-${formatMegabytes(maxFileBytes)}, והשחזור אינו קורא קובץ גדול מזה.`,
    );
  }
  const report = desktop ? awaitDownloadReport() : Promise.resolve<DownloadOutcome>({ kind: 'unknown' });
  const fileName = offerDownload(text, fullBackupFileName(backup.exportedAt));
  return {
    fileName,
    caseCount: backup.caseCount,
    eventCount: backup.eventCount,
    documentCount: backup.documentCount,
    exportedAt: backup.exportedAt,
    download: await report,
    leftOut,
  };
}
