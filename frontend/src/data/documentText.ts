// The text of a stored document for the content search, as its record keeps it (`searchText`).
//
// A text is stored with a mark of the reader that made it at its head: the control character STX, the
// reader's version in digits, ETX (so "\u00022\u0003" and then the text). The mark lives inside the
// record's own text, so the database, the commands and the backup files stay as they were. Texts made
// before the mark existed have none: they were made by the first reader, which joined every piece of a
// page with a space (a Hebrew line printed letter by letter came out as "ב י ת"), and are read again.
// The search never sees the mark.

import { DOCUMENT_LIMITS } from '../backup/backupSchemas';
import type { DocumentRecord } from './documentRecords';

/** The version of the reader of this program (the first reader, whose texts carry no mark, is 1). */
export const DOCUMENT_TEXT_VERSION = 2;

/** The longest text a record may hold (a backup refuses a longer one). */
export const DOCUMENT_TEXT_MAX_CHARS = DOCUMENT_LIMITS.searchTextLength;

// The mark is made of control characters on purpose: no text read from a page starts with them.
// eslint-disable-next-line no-control-regex
const MARK = /^\u0002(\d{1,6})\u0003/;

function mark(version: number): string {
  return `\u0002${version}\u0003`;
}

/** The text as the record keeps it: marked with this reader's version, cut to the longest text kept. */
export function storedDocumentText(text: string): string {
  const head = mark(DOCUMENT_TEXT_VERSION);
  return head + text.slice(0, DOCUMENT_TEXT_MAX_CHARS - head.length);
}

/** The text the search looks into: the stored text without its mark; '' when there is none. */
export function documentText(document: Pick<DocumentRecord, 'searchText'>): string {
  const stored = document.searchText;
  if (typeof stored !== 'string') return '';
  const found = MARK.exec(stored);
  return found ? stored.slice(found[0].length) : stored;
}

/** The version of the reader that made the stored text: 0 without a text, 1 for a text without a mark. */
export function documentTextVersion(document: Pick<DocumentRecord, 'searchText'>): number {
  const stored = document.searchText;
  if (typeof stored !== 'string') return 0;
  const found = MARK.exec(stored);
  return found ? Number(found[1]) : 1;
}

/** The document has no text yet. */
export function hasNoText(document: Pick<DocumentRecord, 'searchText'>): boolean {
  return documentTextVersion(document) === 0;
}

/** The document's text is missing or was made by an older reader: the search may miss its words. */
export function needsText(document: Pick<DocumentRecord, 'searchText'>): boolean {
  return documentTextVersion(document) < DOCUMENT_TEXT_VERSION;
}
