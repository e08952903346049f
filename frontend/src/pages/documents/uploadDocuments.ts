// Storing the files chosen in the upload dialog, one after another in the order chosen, and then
// reading each stored file's text for the content search. A file is stored at most once: the caller is
// told of every file as soon as it is stored, so a retry after a failure part-way never sends it again.

import type { DocumentAssociation, DocumentRecord, NewDocumentInput, PickedFile } from '../../data/documentRecords';
import { newId, nowIso } from '../../domain/factories';
import { splitTags, titleFromFileName } from './documentQueries';

export interface AssociationPair {
  kind: string;
  targetId: string;
}

export interface UploadDetails {
  /** The title typed; used only when exactly one file is stored. */
  title: string;
  docType: string;
  documentDate: string;
  description: string;
  tagsText: string;
  associations: readonly AssociationPair[];
}

export interface UploadWrites {
  createDocument(input: NewDocumentInput, filePath: string): Promise<DocumentRecord>;
  getDocumentFileBytes(documentId: string): Promise<Uint8Array>;
  updateDocumentMetadata(document: DocumentRecord, associations: DocumentAssociation[]): Promise<void>;
  extractPdfText(bytes: Uint8Array): Promise<string>;
}

export interface StoredUpload {
  file: PickedFile;
  record: DocumentRecord;
  input: NewDocumentInput;
}

/** The input of one file's document. */
export function uploadInput(caseId: string, file: PickedFile, details: UploadDetails, single: boolean, createdAt: string): NewDocumentInput {
  const typed = details.title.trim();
  const input: NewDocumentInput = {
    id: newId('doc'),
    caseId,
    originalFilename: file.filename,
    title: single && typed !== '' ? typed : titleFromFileName(file.filename),
    docType: details.docType,
    tags: splitTags(details.tagsText),
    createdAt,
    associations: details.associations.map((pair) => ({ id: newId('docassoc'), kind: pair.kind, targetId: pair.targetId })),
  };
  if (details.documentDate) input.documentDate = details.documentDate;
  const description = details.description.trim();
  if (description) input.description = description;
  return input;
}

export class UploadFailure extends Error {
  constructor(
    readonly reason: unknown,
    readonly file: PickedFile,
    readonly stored: StoredUpload[],
  ) {
    super('a document could not be stored');
    this.name = 'UploadFailure';
  }
}

/**
 * Stores the files in order. `onStored` hears of each file right after the core stored it. The first
 * failure stops the loop and is thrown as an UploadFailure carrying what was stored before it.
 */
export async function storeFiles(
  writes: Pick<UploadWrites, 'createDocument'>,
  caseId: string,
  files: readonly PickedFile[],
  details: UploadDetails,
  onStored: (stored: StoredUpload) => void = () => {},
): Promise<StoredUpload[]> {
  const stored: StoredUpload[] = [];
  const single = files.length === 1;
  for (const file of files) {
    const input = uploadInput(caseId, file, details, single, nowIso());
    let record: DocumentRecord;
    try {
      record = await writes.createDocument(input, file.path);
    } catch (reason) {
      throw new UploadFailure(reason, file, stored);
    }
    const entry = { file, record, input };
    stored.push(entry);
    onStored(entry);
  }
  return stored;
}

/**
 * Reads back and extracts the text of each stored document, one at a time, and stores the text that
 * is not empty. A failure leaves that document without text (the document centre can prepare it later).
 * Gives the number of documents whose text was stored.
 */
export async function extractStoredTexts(
  writes: Omit<UploadWrites, 'createDocument'>,
  stored: readonly StoredUpload[],
): Promise<number> {
  let withText = 0;
  for (const { record, input } of stored) {
    try {
      const text = await writes.extractPdfText(await writes.getDocumentFileBytes(record.id));
      if (text === '') continue;
      const associations = input.associations.map((a) => ({ ...a, documentId: record.id }));
      await writes.updateDocumentMetadata({ ...record, searchText: text }, associations);
      withText += 1;
    } catch {
      // Kept without its text.
    }
  }
  return withText;
}

/** The documents operations and the text extractor, loaded on first use. */
export async function loadUploadWrites(): Promise<UploadWrites> {
  const [api, extractor] = await Promise.all([import('../../data/documentsApi'), import('../../data/extractPdfText')]);
  return {
    createDocument: api.createDocument,
    getDocumentFileBytes: api.getDocumentFileBytes,
    updateDocumentMetadata: api.updateDocumentMetadata,
    extractPdfText: (bytes) => extractor.extractPdfText(bytes),
  };
}

/**
 * Reads the text of every document that has none yet, one at a time in list order, and stores it (an
 * empty text too, so a scanned file is not offered again). A failure skips the document. Gives the
 * number of documents whose text was not empty.
 */
export async function prepareContentSearch(
  writes: Omit<UploadWrites, 'createDocument'>,
  documents: readonly DocumentRecord[],
  associations: readonly DocumentAssociation[],
  now: () => string = nowIso,
): Promise<number> {
  let withText = 0;
  for (const document of documents) {
    if (document.searchText !== undefined && document.searchText !== null) continue;
    try {
      const text = await writes.extractPdfText(await writes.getDocumentFileBytes(document.id));
      const own = associations.filter((a) => a.documentId === document.id);
      await writes.updateDocumentMetadata({ ...document, searchText: text, updatedAt: now() }, own);
      if (text !== '') withText += 1;
    } catch {
      // Skipped: offered again next time.
    }
  }
  return withText;
}
