// The front end's side of the document commands (desktop mode only). Every call goes through the command
// wrapper; the changing ones tell the screens to reload once the core has answered with success.

import { invokeCommand } from './invokeCommand';
import { notifyDataChanged } from './dataChangeBus';
import { getRecordCases, type HeldRecord } from './recordCases';
import type { CaseEvent, CaseRecord } from '../domain/types';
import type {
  DocumentAssociation,
  DocumentRecord,
  NewDocumentInput,
  PickedFile,
} from './documentRecords';

function toBytes(result: unknown): Uint8Array {
  if (result instanceof Uint8Array) return result;
  if (result instanceof ArrayBuffer) return new Uint8Array(result);
  if (ArrayBuffer.isView(result)) {
    return new Uint8Array(result.buffer, result.byteOffset, result.byteLength);
  }
  if (Array.isArray(result)) return Uint8Array.from(result as number[]);
  throw new TypeError('get_document_file_bytes answered with no bytes');
}

export function getMaxDocumentSizeBytes(): Promise<number> {
  return invokeCommand<number>('get_max_document_size_bytes');
}

export function getMaxTotalBackupDocumentBytes(): Promise<number> {
  return invokeCommand<number>('get_max_total_backup_document_bytes');
}

export function pickPdfFile(): Promise<PickedFile | null> {
  return invokeCommand<PickedFile | null>('pick_pdf_file');
}

export function pickPdfFiles(): Promise<PickedFile[]> {
  return invokeCommand<PickedFile[]>('pick_pdf_files');
}

export async function createDocument(input: NewDocumentInput, filePath: string): Promise<DocumentRecord> {
  const stored = await invokeCommand<DocumentRecord>('create_document', { input, filePath });
  notifyDataChanged();
  return stored;
}

export async function createDocumentFromBytes(
  input: NewDocumentInput,
  bytes: Uint8Array,
): Promise<DocumentRecord> {
  const stored = await invokeCommand<DocumentRecord>('create_document_from_bytes', {
    input,
    // Handed to the window's bridge as it is: the bridge sends it as raw bytes beside the JSON, which the
    // core reads as the same byte array. Spelling it out as an array of 50 million numbers first cost
    // seconds for a large file.
    fileBytes: bytes,
  });
  notifyDataChanged();
  return stored;
}

/**
 * Puts the version made of these bytes in place of the stored document `input.id` of `input.caseId`, in
 * one step of the core: a stop at any moment leaves the stored version or this one, whole. The answer is
 * the new record, as a creation from the bytes makes it.
 */
export async function replaceDocumentFromBytes(input: NewDocumentInput, bytes: Uint8Array): Promise<DocumentRecord> {
  // The bytes travel raw, as in createDocumentFromBytes.
  const stored = await invokeCommand<DocumentRecord>('replace_document_from_bytes', { input, fileBytes: bytes });
  notifyDataChanged();
  return stored;
}

/** A stored document whose file is missing or damaged, with the core's reason (its message names the document). */
export interface DamagedDocumentFile {
  documentId: string;
  kind: string;
  message: string;
}

/** At most this much of the documents' recorded sizes is read and checked by one request. */
export const CHECK_FILES_BATCH_BYTES = 64 * 1024 * 1024;

/**
 * Which of these stored documents have a damaged file (missing, not decrypting, or not of the size and
 * SHA-256 of their record), as the core finds by reading each; no byte of them comes to the page. Asked a
 * batch after another, each batch at most CHECK_FILES_BATCH_BYTES of recorded size (at least one document).
 */
export async function checkDocumentFiles(
  documents: readonly Pick<DocumentRecord, 'id' | 'sizeBytes'>[],
  batchBytes: number = CHECK_FILES_BATCH_BYTES,
): Promise<DamagedDocumentFile[]> {
  const damaged: DamagedDocumentFile[] = [];
  for (let start = 0; start < documents.length; ) {
    let end = start + 1;
    let bytes = documents[start]!.sizeBytes;
    while (end < documents.length && bytes + documents[end]!.sizeBytes <= batchBytes) bytes += documents[end++]!.sizeBytes;
    const documentIds = documents.slice(start, end).map((d) => d.id);
    damaged.push(...(await invokeCommand<DamagedDocumentFile[]>('check_document_files', { documentIds })));
    start = end;
  }
  return damaged;
}

export function listDocumentsForCase(caseId: string): Promise<DocumentRecord[]> {
  return invokeCommand<DocumentRecord[]>('list_documents_for_case', { caseId });
}

/** The stored case of each of these document ids that is stored, and how many documents are stored. */
export function getDocumentCases(documentIds: readonly string[]): Promise<{ held: HeldRecord[]; count: number }> {
  return getRecordCases('documents', documentIds);
}

export function getAssociationsForCase(caseId: string): Promise<DocumentAssociation[]> {
  return invokeCommand<DocumentAssociation[]>('get_associations_for_case', { caseId });
}

export function getDocument(documentId: string): Promise<DocumentRecord | null> {
  return invokeCommand<DocumentRecord | null>('get_document', { documentId });
}

export function getAssociationsForDocument(documentId: string): Promise<DocumentAssociation[]> {
  return invokeCommand<DocumentAssociation[]>('get_associations_for_document', { documentId });
}

// Changes of a document's details run one after another, each awaited before the next starts, so that
// one that reads the stored record before writing it (the content search's text) never writes back
// details that another changed meanwhile.
let metadataWrites: Promise<unknown> = Promise.resolve();

function oneAtATime<T>(write: () => Promise<T>): Promise<T> {
  const run = metadataWrites.then(write, write);
  metadataWrites = run.catch(() => {});
  return run;
}

export function updateDocumentMetadata(document: DocumentRecord, associations: DocumentAssociation[]): Promise<void> {
  return oneAtATime(async () => {
    await invokeCommand('update_document_metadata', { document, associations });
    notifyDataChanged();
  });
}

/**
 * Stores the details the user edited. The text of the content search stays as it is stored now (it may
 * have been prepared while the dialog was open), whatever the given record holds.
 */
export function updateDocumentDetails(document: DocumentRecord, associations: DocumentAssociation[]): Promise<void> {
  return oneAtATime(async () => {
    const current = await getDocument(document.id);
    const searchText = current ? current.searchText : document.searchText;
    await invokeCommand('update_document_metadata', { document: { ...document, searchText }, associations });
    notifyDataChanged();
  });
}

/** What became of a text written into a document: stored, the document gone, or its text changed meanwhile. */
export type SearchTextWrite = 'stored' | 'gone' | 'changed';

/**
 * Stores the text of the content search into the document as it is stored now (its details, its edit
 * time and its associations stay as they are), only while its text is still `expected` (the one it had
 * when its file was read): a text written meanwhile by another is never overwritten. Tells the screens
 * only when `notify` is set (a long preparation tells them now and then, not after every document).
 */
export function updateDocumentSearchText(
  documentId: string,
  searchText: string,
  expected: string | null,
  notify = true,
): Promise<SearchTextWrite> {
  return oneAtATime(async () => {
    const current = await getDocument(documentId);
    if (!current) return 'gone';
    if ((current.searchText ?? null) !== expected) return 'changed';
    const associations = await getAssociationsForDocument(documentId);
    await invokeCommand('update_document_metadata', { document: { ...current, searchText }, associations });
    if (notify) notifyDataChanged();
    return 'stored';
  });
}

export async function deleteDocument(documentId: string): Promise<void> {
  await invokeCommand('delete_document', { documentId });
  notifyDataChanged();
}

export async function getDocumentFileBytes(documentId: string): Promise<Uint8Array> {
  return toBytes(await invokeCommand('get_document_file_bytes', { documentId }));
}

export async function replaceAllDataFull(
  cases: CaseRecord[],
  events: CaseEvent[],
  documents: DocumentRecord[],
  associations: DocumentAssociation[],
  files: Record<string, Uint8Array>,
): Promise<void> {
  // The files travel as raw bytes too (see createDocumentFromBytes).
  await invokeCommand('replace_all_data_full', {
    cases,
    events,
    documents,
    associations,
    fileBytesByDocumentId: { ...files },
  });
  notifyDataChanged();
}
