// The rules a full backup read from a file must meet. Keys outside a schema are dropped, an absent
// optional key passes, null fails; texts follow the records' own rule (lengths in UTF-16 code units,
// every character whole).

import { z } from 'zod';
import { ASSOCIATION_KINDS, DOCUMENT_TYPES } from '../domain/documentTypes';
import { caseEventSchema, caseRecordSchema, id as recordId, text } from '../domain/schemas';

/** The limits a document record must keep to be restorable; the document forms keep to them too. */
export const DOCUMENT_LIMITS = {
  idLength: 200,
  originalFilenameLength: 300,
  titleLength: 200,
  documentDateLength: 40,
  descriptionLength: 2000,
  tagCount: 50,
  tagLength: 60,
  mimeTypeLength: 100,
  searchTextLength: 1_000_000,
  instantLength: 40,
} as const;

export const MAX_BACKUP_CASES = 100_000;
export const MAX_BACKUP_EVENTS = 1_000_000;
export const MAX_BACKUP_DOCUMENTS = 100_000;
export const MAX_BACKUP_ASSOCIATIONS = 1_000_000;

const id = () => recordId(DOCUMENT_LIMITS.idLength);
const count = () => z.number().int().min(0);

export const documentRecordSchema = z.object({
  id: id(),
  caseId: id(),
  originalFilename: text(DOCUMENT_LIMITS.originalFilenameLength),
  title: text(DOCUMENT_LIMITS.titleLength),
  docType: z.enum(DOCUMENT_TYPES),
  documentDate: text(DOCUMENT_LIMITS.documentDateLength).optional(),
  description: text(DOCUMENT_LIMITS.descriptionLength).optional(),
  tags: z.array(text(DOCUMENT_LIMITS.tagLength)).max(DOCUMENT_LIMITS.tagCount),
  mimeType: text(DOCUMENT_LIMITS.mimeTypeLength),
  sizeBytes: count(),
  checksumSha256: z.string().length(64),
  searchText: text(DOCUMENT_LIMITS.searchTextLength).optional(),
  createdAt: text(DOCUMENT_LIMITS.instantLength),
  updatedAt: text(DOCUMENT_LIMITS.instantLength),
});

export const documentAssociationSchema = z.object({
  id: id(),
  documentId: id(),
  kind: z.enum(ASSOCIATION_KINDS),
  targetId: id(),
});

export const documentFileSchema = z.object({
  documentId: id(),
  contentBase64: z.string(),
});

export const fullBackupSchema = z.object({
  format: z.literal('velmora-full-backup-v1'),
  formatVersion: z.number().int().gt(0),
  schemaVersion: count(),
  exportedAt: z.string(),
  appVersion: z.string(),
  caseCount: count(),
  eventCount: count(),
  documentCount: count().optional().default(0),
  cases: z.array(caseRecordSchema).max(MAX_BACKUP_CASES),
  events: z.array(caseEventSchema).max(MAX_BACKUP_EVENTS),
  documents: z.array(documentRecordSchema).max(MAX_BACKUP_DOCUMENTS).optional().default([]),
  documentAssociations: z.array(documentAssociationSchema).max(MAX_BACKUP_ASSOCIATIONS).optional().default([]),
  documentFiles: z.array(documentFileSchema).max(MAX_BACKUP_DOCUMENTS).optional().default([]),
});

/** An identifier the document vault can hold as a file name: 1 to 128 of A-Z a-z 0-9 _ -. */
export function isVaultSafeId(documentId: string): boolean {
  return /^[A-Za-z0-9_-]{1,128}$/.test(documentId);
}
