// The front end's side of the document commands (desktop mode only). Every call goes through the command
// wrapper; the changing ones tell the screens to reload once the core has answered with success.

import { invokeCommand } from './invokeCommand';
import { notifyDataChanged } from './dataChangeBus';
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

export function listDocumentsForCase(caseId: string): Promise<DocumentRecord[]> {
  return invokeCommand<DocumentRecord[]>('list_documents_for_case', { caseId });
}

export function getAssociationsForCase(caseId: string): Promise<DocumentAssociation[]> {
  return invokeCommand<DocumentAssociation[]>('get_associations_for_case', { caseId });
}

export async function updateDocumentMetadata(
  document: DocumentRecord,
  associations: DocumentAssociation[],
): Promise<void> {
  await invokeCommand('update_document_metadata', { document, associations });
  notifyDataChanged();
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
