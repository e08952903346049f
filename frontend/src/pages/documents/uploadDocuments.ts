// Storing the files chosen in the upload dialog, one after another in the order chosen, and then
// reading each stored file's text for the content search. A file is stored at most once: the caller is
// told of every file as soon as it is stored, so a retry after a failure part-way never sends it again.

import type { DocumentRecord, NewDocumentInput, PickedFile } from '../../data/documentRecords';
import type { TextOutcome } from '../../data/documentTextPreparation';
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
  /** Reads and stores the texts of the documents for the content search (see documentTextPreparation). */
  prepareTexts(documents: readonly DocumentRecord[]): Promise<ReadonlyMap<string, TextOutcome>>;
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
 * Reads the text of each stored document and stores it, first in line of the content search's
 * preparation. A failure leaves that document without text (it is offered again later). Gives the
 * number of documents whose text was found.
 */
export async function extractStoredTexts(writes: Pick<UploadWrites, 'prepareTexts'>, stored: readonly StoredUpload[]): Promise<number> {
  try {
    return countWithText(await writes.prepareTexts(stored.map((entry) => entry.record)));
  } catch {
    return 0;
  }
}

function countWithText(outcomes: ReadonlyMap<string, TextOutcome>): number {
  return [...outcomes.values()].filter((outcome) => outcome === 'text').length;
}

/** The documents operations and the content search's preparation, loaded on first use. */
export async function loadUploadWrites(): Promise<UploadWrites> {
  const [api, preparation] = await Promise.all([import('../../data/documentsApi'), import('../../data/documentTextPreparation')]);
  return {
    createDocument: api.createDocument,
    prepareTexts: (documents) => preparation.documentTextPreparation().prepare(documents, { urgent: true }),
  };
}

/**
 * Prepares the content search of the documents that need it (no text, or a text of an older reader),
 * one at a time in list order, a scanned file too (it gets an empty text, so it is not offered again).
 * Gives the number of documents whose text was found.
 */
export async function prepareContentSearch(writes: Pick<UploadWrites, 'prepareTexts'>, documents: readonly DocumentRecord[]): Promise<number> {
  return countWithText(await writes.prepareTexts(documents));
}
