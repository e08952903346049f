// Kinds of stored documents and of the links from a document to the entities of its case.

export const DOCUMENT_TYPES = ['decision', 'ruling', 'protocol', 'response', 'request', 'notice', 'other'] as const;
export type DocumentType = (typeof DOCUMENT_TYPES)[number];

export const DOCUMENT_TYPE_LABELS: Readonly<Record<DocumentType, string>> = {
  decision: 'החלטה',
  ruling: 'פסק דין',
  protocol: 'פרוטוקול דיון',
  response: 'כתב הגנה / כתב תשובה / תגובה',
  request: 'בקשה',
  notice: 'הודעה',
  other: 'אחר',
};

export const ASSOCIATION_KINDS = ['event', 'directive', 'relief', 'party'] as const;
export type AssociationKind = (typeof ASSOCIATION_KINDS)[number];

export const ASSOCIATION_KIND_LABELS: Readonly<Record<AssociationKind, string>> = {
  event: 'אירוע',
  directive: 'הוראה / מועד',
  relief: 'סעד',
  party: 'צד',
};

export function isDocumentType(value: unknown): value is DocumentType {
  return typeof value === 'string' && (DOCUMENT_TYPES as readonly string[]).includes(value);
}

export function isAssociationKind(value: unknown): value is AssociationKind {
  return typeof value === 'string' && (ASSOCIATION_KINDS as readonly string[]).includes(value);
}
