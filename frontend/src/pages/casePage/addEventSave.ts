// Saving the add-event dialog: mark the corrected event, add the new one, attach the picked PDF, and
// hand back the toast with its Undo. A failure takes back every step that may have been written (a
// call that failed may still have been carried out, after a timeout say), so nothing is left half
// saved; when taking back fails too, the next attempt finishes it first, so a retry never stores a
// second copy of the event or of the document.

import type { ToastValue } from '../../components/Toast';
import type { DocumentRecord, NewDocumentInput, PickedFile } from '../../data/documentRecords';
import { isAppError } from '../../data/hostRuntime';
import { newId, nowIso } from '../../domain/factories';
import type { CaseEvent } from '../../domain/types';
import { attachmentInput } from './addEventForm';

export const SAVE_FAILED_TEXT = 'השמירה נכשלה. נסה שוב.';
export const ATTACHMENT_FAILED_TEXT = 'צירוף ה-PDF נכשל, ולכן גם האירוע לא נשמר. אפשר לבחור את הקובץ מחדש ולנסות שוב.';
export const SAVED_TEXT = 'האירוע נשמר.';
export const CORRECTION_SAVED_TEXT = 'התיקון נשמר.';
export const ATTACHED_TEXT = 'האירוע והמסמך נשמרו וקושרו זה לזה.';

export interface EventWrites {
  addEvent(event: CaseEvent): Promise<void>;
  updateEvent(event: CaseEvent): Promise<void>;
  deleteEvent(eventId: string): Promise<void>;
}

export interface DocumentWrites {
  createDocument(input: NewDocumentInput, filePath: string): Promise<DocumentRecord>;
  deleteDocument(documentId: string): Promise<void>;
  /** Reads and stores the texts of the documents for the content search (see documentTextPreparation). */
  prepareTexts(documents: readonly DocumentRecord[]): Promise<unknown>;
}

export interface SaveWrites extends EventWrites {
  /** The document operations and the text extractor, loaded only when a file is attached or undone. */
  documents(): Promise<DocumentWrites>;
}

/** What an attempt may have written, to be taken back. */
export interface Leftover {
  eventId: string;
  documentId?: string;
  corrected?: CaseEvent;
}

export class SaveFailure extends Error {
  /** Set when taking back the attempt failed too: the next attempt must finish it first. */
  readonly leftover: Leftover | undefined;
  constructor(message: string, leftover?: Leftover) {
    super(message);
    this.name = 'SaveFailure';
    this.leftover = leftover;
  }
}

/** Takes back what an attempt may have written: its document, its event, the corrected event's mark. */
export async function takeBack(writes: SaveWrites, leftover: Leftover): Promise<void> {
  if (leftover.documentId !== undefined) {
    const documents = await writes.documents();
    await documents.deleteDocument(leftover.documentId);
  }
  await writes.deleteEvent(leftover.eventId);
  if (leftover.corrected) await writes.updateEvent({ ...leftover.corrected, status: 'active' });
}

export interface SaveRequest {
  event: CaseEvent;
  editingEvent?: CaseEvent;
  file?: PickedFile;
  /** What an earlier failed attempt could not take back. */
  leftover?: Leftover;
}

/** Stores the text of a new document for the content search; any failure leaves it without text. */
async function storeSearchText(documents: DocumentWrites, record: DocumentRecord): Promise<void> {
  try {
    await documents.prepareTexts([record]);
  } catch {
    // The document is kept without its text; it is offered for the content search later.
  }
}

export async function saveEvent(writes: SaveWrites, request: SaveRequest): Promise<ToastValue> {
  if (request.leftover) {
    try {
      await takeBack(writes, request.leftover);
    } catch {
      throw new SaveFailure(SAVE_FAILED_TEXT, request.leftover);
    }
  }
  const { event, editingEvent, file } = request;
  const written: Leftover = { eventId: event.id };
  let attaching = false;
  let documentId: string | undefined;
  try {
    if (editingEvent) {
      written.corrected = editingEvent;
      await writes.updateEvent({ ...editingEvent, status: 'corrected' });
    }
    await writes.addEvent(event);
    if (file) {
      attaching = true;
      const documents = await writes.documents();
      documentId = newId('doc');
      written.documentId = documentId;
      const input = attachmentInput(event, file, { documentId, associationId: newId('docassoc') }, nowIso());
      const record = await documents.createDocument(input, file.path);
      attaching = false;
      await storeSearchText(documents, record);
    }
  } catch (failure) {
    try {
      await takeBack(writes, written);
    } catch {
      throw new SaveFailure(SAVE_FAILED_TEXT, written);
    }
    if (!attaching) throw new SaveFailure(SAVE_FAILED_TEXT);
    // The core refuses a file it cannot take (too large, not a PDF) with its own words: the user needs
    // them to know that choosing the same file again will not help.
    const refusal = isAppError(failure) && failure.kind === 'Validation' ? ` ${failure.message}` : '';
    throw new SaveFailure(`${ATTACHMENT_FAILED_TEXT}${refusal}`);
  }

  const attached = documentId;
  return {
    message: attached !== undefined ? ATTACHED_TEXT : editingEvent ? CORRECTION_SAVED_TEXT : SAVED_TEXT,
    undo: () => takeBack(writes, { eventId: event.id, documentId: attached, corrected: editingEvent }),
  };
}
