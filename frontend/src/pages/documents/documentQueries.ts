// What the document lists show: which documents a search and the filters keep, why a document matched,
// their order, and the texts of failures and of association targets.

import { isAppError } from '../../data/hostRuntime';
import { CommandTimeoutError } from '../../data/invokeCommand';
import type { DocumentAssociation, DocumentRecord } from '../../data/documentRecords';
import { documentText } from '../../data/documentText';
import { DOCUMENT_LIMITS } from '../../backup/backupSchemas';
import {
  DOCUMENT_TYPE_LABELS,
  isDocumentType,
  type AssociationKind,
} from '../../domain/documentTypes';
import { caseEventIndex } from '../../domain/caseEventIndex';
import { eventTypeLabel } from '../../domain/eventCatalog';
import { eventDateText } from '../../domain/eventDate';
import { foldedForSearch, withoutDirectionControls } from '../../domain/hebrewText';
import type { CaseEvent, CaseState } from '../../domain/types';
import { DocumentSearchIndex } from './documentSearch';

export type DocumentSort = 'newest' | 'title' | 'type';

/** The search as it is compared: folded as the texts searched are (foldedForSearch), and trimmed. */
export function normalizedSearch(text: string): string {
  return foldedForSearch(text).trim();
}

/**
 * The texts a search looks into, each on its own: a search text never spans two of them, so the end
 * of a title and the start of a file name typed together find nothing.
 */
export function searchableFields(document: DocumentRecord, caseAlias: string): string[] {
  return [
    document.title,
    document.originalFilename,
    caseAlias,
    document.description ?? '',
    documentText(document),
    ...document.tags,
  ];
}

/**
 * Whether the (normalized) search text is found inside one of the document's fields, read as they are.
 * The pages search through a DocumentSearchIndex, which gives the same answers without reading every
 * text again at each keystroke.
 */
export function matchesSearch(document: DocumentRecord, caseAlias: string, search: string): boolean {
  if (search === '') return true;
  return searchableFields(document, caseAlias).some((field) => foldedForSearch(field).includes(search));
}

/** Why a document matched the (normalized) search text, or undefined. */
export function documentMatchReason(
  document: DocumentRecord,
  search: string,
  index: DocumentSearchIndex = new DocumentSearchIndex(),
  caseAlias = '',
): string | undefined {
  return index.reason(document, caseAlias, search);
}

export interface DocumentFilters {
  search: string;
  type: 'all' | string;
  tag: 'all' | string;
  association?: { kind: string; targetId: string };
}

/** The documents of one case that the search and the filters keep, in their given order. */
export function filterDocuments(
  documents: readonly DocumentRecord[],
  associations: readonly DocumentAssociation[],
  caseAlias: string,
  filters: DocumentFilters,
  index?: DocumentSearchIndex,
): DocumentRecord[] {
  const search = normalizedSearch(filters.search);
  const matches = index ? index.matcher(search) : (d: DocumentRecord, alias: string) => matchesSearch(d, alias, search);
  const linked = filters.association
    ? new Set(
        associations
          .filter((a) => a.kind === filters.association!.kind && a.targetId === filters.association!.targetId)
          .map((a) => a.documentId),
      )
    : undefined;
  return documents.filter(
    (document) =>
      (!linked || linked.has(document.id)) &&
      (filters.type === 'all' || document.docType === filters.type) &&
      (filters.tag === 'all' || document.tags.includes(filters.tag)) &&
      matches(document, caseAlias),
  );
}

const hebrew = new Intl.Collator('he');

export function documentTypeLabel(docType: string): string {
  return isDocumentType(docType) ? DOCUMENT_TYPE_LABELS[docType] : docType;
}

/** The listed documents in the chosen order; the input is left as it is. */
export function sortDocuments(documents: readonly DocumentRecord[], sort: DocumentSort): DocumentRecord[] {
  const sorted = [...documents];
  if (sort === 'newest') {
    const key = (d: DocumentRecord) => d.documentDate || d.createdAt;
    sorted.sort((a, b) => (key(a) < key(b) ? 1 : key(a) > key(b) ? -1 : 0));
  } else if (sort === 'title') {
    sorted.sort((a, b) => hebrew.compare(a.title, b.title));
  } else {
    sorted.sort((a, b) => hebrew.compare(documentTypeLabel(a.docType), documentTypeLabel(b.docType)));
  }
  return sorted;
}

/** Every distinct tag of the documents, sorted by code units. */
export function distinctTags(documents: readonly DocumentRecord[]): string[] {
  return [...new Set(documents.flatMap((d) => d.tags))].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
}

/** The size as the lists print it: whole kilobytes. */
export function sizeInKb(sizeBytes: number): number {
  return Math.round(sizeBytes / 1024);
}

/** The core's own message for the failures it explains to the user, else the screen's fixed text. */
export function documentErrorText(failure: unknown, fallback: string): string {
  if (failure instanceof CommandTimeoutError) return failure.message;
  if (isAppError(failure) && ['Validation', 'DecryptionFailed', 'NotFound'].includes(failure.kind)) {
    return failure.message;
  }
  return fallback;
}

/**
 * What an association's target stands for in the case as it replays: an event of a chain of
 * corrections is the chain's first event, and a directive or a party named under an id a correction
 * once gave it is the one that keeps the corrected event's id. Links compare through it.
 */
export function associationTargetResolver(
  state: CaseState,
  events: readonly CaseEvent[],
): (kind: AssociationKind | string, targetId: string) => string {
  const index = caseEventIndex(state.case.id, events);
  return (kind, targetId) => {
    if (kind === 'event') return index.replayIdOf(targetId);
    if (kind === 'directive' || kind === 'party') return index.entityIdOf(targetId);
    return targetId;
  };
}

/** The name of what an association points at, or the fallback of a target that no longer exists. */
export function associationTargetLabel(
  state: CaseState,
  events: readonly CaseEvent[],
  kind: AssociationKind | string,
  storedTargetId: string,
): string {
  const index = caseEventIndex(state.case.id, events);
  const targetId = kind === 'event' ? storedTargetId : index.entityIdOf(storedTargetId);
  switch (kind) {
    case 'event': {
      // A corrected event is named as its correction stands.
      const event = index.eventById(targetId) ?? events.find((e) => e.id === targetId);
      return event ? eventOptionLabel(event, state) : 'אירוע שנמחק';
    }
    case 'directive':
      return state.directives.find((d) => d.id === targetId)?.label ?? 'הוראה שנמחקה';
    case 'relief':
      return state.reliefs.find((r) => r.id === targetId)?.label ?? 'סעד שנמחק';
    case 'party':
      return (
        state.petitioners.find((p) => p.id === targetId)?.label ??
        state.respondents.find((r) => r.id === targetId)?.label ??
        'צד שנמחק'
      );
    default:
      return targetId;
  }
}

export function eventOptionLabel(event: CaseEvent, state: CaseState): string {
  return `${eventTypeLabel(event.type, state.case.procedureType)} · ${eventDateText(event)}`;
}

// ---------------------------------------------------------------------------------------------
// The details forms

/**
 * A file's name as a title: without direction controls (an override in a name would draw the title
 * backwards wherever it is shown), without a final ".pdf" in any letter case, cut to the longest title
 * kept. The file's own name is kept as it came.
 */
export function titleFromFileName(filename: string): string {
  const name = withoutDirectionControls(filename);
  return name.replace(/\.pdf$/i, '').slice(0, DOCUMENT_LIMITS.titleLength).trim() || name.slice(0, DOCUMENT_LIMITS.titleLength);
}

/** The tags typed as text: split at commas, each trimmed, empty ones dropped. */
export function splitTags(text: string): string[] {
  return text
    .split(',')
    .map((tag) => tag.trim())
    .filter((tag) => tag !== '');
}

/** What is wrong with the typed tags (too many, or one too long), in words; undefined when they can be kept. */
export function tagsProblem(text: string): string | undefined {
  const tags = splitTags(text);
  if (tags.length > DOCUMENT_LIMITS.tagCount) {
    return `אפשר לשמור עד ${DOCUMENT_LIMITS.tagCount} תגיות; הוזנו ${tags.length}.`;
  }
  const long = tags.find((tag) => tag.length > DOCUMENT_LIMITS.tagLength);
  if (long !== undefined) {
    return `תגית יכולה להכיל עד ${DOCUMENT_LIMITS.tagLength} תווים: "${long.slice(0, 20)}…" ארוכה מדי.`;
  }
  return undefined;
}

export const TITLE_MAX = DOCUMENT_LIMITS.titleLength;
export const DESCRIPTION_MAX = DOCUMENT_LIMITS.descriptionLength;
