// A store for the backup tests: the browser case repository over an in-memory IndexedDB, and, for
// desktop mode, document operations kept in memory that check what the core checks (a whole PDF, a
// free id, a file handed out only when it matches its record, a replacement only of a stored document
// of the same case, in one step) and compute size and checksum from the bytes as the core does.

import 'fake-indexeddb/auto';
import { createHash } from 'node:crypto';
import { VelmoraDb } from '../../src/data/browserDb';
import { makeBrowserCaseRepository } from '../../src/data/caseRepositoryBrowser';
import type { DocumentAssociation, DocumentRecord, NewDocumentInput } from '../../src/data/documentRecords';
import type { BackupDeps, DocumentOperations } from '../../src/backup/backupDeps';
import { readStoredEventsFromBrowser } from '../../src/backup/storedEventsBrowser';

let counter = 0;

export function pdfBytes(text: string): Uint8Array {
  return new TextEncoder().encode(`%PDF-1.4\n${text}\n%%EOF\n`);
}

export function sha256(bytes: Uint8Array): string {
  return createHash('sha256').update(bytes).digest('hex');
}

export interface MemoryDocuments extends DocumentOperations {
  records: Map<string, DocumentRecord>;
  associations: DocumentAssociation[];
  files: Map<string, Uint8Array>;
  calls: string[];
  maxTotal: number;
  /** How many of the next replacements fail, changing nothing; each failure says its number ("disk full 1", ...). */
  failReplaces: number;
  failureCount: number;
}

export function memoryDocuments(cases: () => BackupDeps['cases']): MemoryDocuments {
  // As the core: what is wrong with a stored document's file, in a message that names the document.
  const fileProblem = (documentId: string): { kind: string; message: string } | null => {
    const record = store.records.get(documentId);
    const bytes = store.files.get(documentId);
    if (!bytes) return { kind: 'NotFound', message: `הקובץ של המסמך "${record?.title ?? documentId}" לא נמצא.` };
    if (record && (record.sizeBytes !== bytes.length || record.checksumSha256 !== sha256(bytes))) {
      return { kind: 'DecryptionFailed', message: `תוכן הקובץ של המסמך "${record.title}" אינו תואם.` };
    }
    return null;
  };
  const recordFrom = (input: NewDocumentInput, bytes: Uint8Array): DocumentRecord => {
    const { associations: _links, ...fields } = input;
    const record: DocumentRecord = {
      ...fields,
      mimeType: 'application/pdf',
      sizeBytes: bytes.length,
      checksumSha256: sha256(bytes),
      updatedAt: input.createdAt,
    };
    for (const key of ['documentDate', 'description'] as const) if (record[key] == null) delete record[key];
    return record;
  };
  const put = (input: NewDocumentInput, bytes: Uint8Array) => {
    const record = recordFrom(input, bytes);
    store.records.set(input.id, record);
    store.files.set(input.id, bytes.slice());
    store.associations = store.associations
      .filter((a) => a.documentId !== input.id)
      .concat(input.associations.map((a) => ({ ...a, documentId: input.id })));
    return record;
  };
  const store: MemoryDocuments = {
    records: new Map(),
    associations: [],
    files: new Map(),
    calls: [],
    maxTotal: 52_428_800,
    failReplaces: 0,
    failureCount: 0,
    async listDocumentsForCase(caseId) {
      store.calls.push('list');
      return [...store.records.values()].filter((d) => d.caseId === caseId).map((d) => structuredClone(d));
    },
    async getDocumentCases(documentIds) {
      store.calls.push('cases');
      const held = [...new Set(documentIds)].flatMap((id) => {
        const record = store.records.get(id);
        return record ? [{ id, caseId: record.caseId }] : [];
      });
      return { held, count: store.records.size };
    },
    async getAssociationsForCase(caseId) {
      const ids = new Set([...store.records.values()].filter((d) => d.caseId === caseId).map((d) => d.id));
      return store.associations.filter((a) => ids.has(a.documentId)).map((a) => ({ ...a }));
    },
    async getDocumentFileBytes(documentId) {
      store.calls.push(`bytes:${documentId}`);
      const problem = fileProblem(documentId);
      if (problem) throw problem;
      return store.files.get(documentId)!.slice();
    },
    async checkDocumentFiles(documents) {
      store.calls.push(`check:${documents.map((d) => d.id).join(',')}`);
      return documents.flatMap(({ id }) => {
        const problem = store.records.has(id) ? fileProblem(id) : null;
        return problem ? [{ documentId: id, ...problem }] : [];
      });
    },
    async getMaxTotalBackupDocumentBytes() {
      return store.maxTotal;
    },
    async createDocumentFromBytes(input: NewDocumentInput, bytes: Uint8Array) {
      store.calls.push(`create:${input.id}`);
      if (store.records.has(input.id)) throw { kind: 'Validation', message: 'exists' };
      return put(input, bytes);
    },
    async replaceDocumentFromBytes(input: NewDocumentInput, bytes: Uint8Array) {
      store.calls.push(`replace:${input.id}`);
      if (store.failReplaces > 0) {
        store.failReplaces -= 1;
        throw { kind: 'Io', message: `disk full ${++store.failureCount}` };
      }
      const stored = store.records.get(input.id);
      if (!stored) throw { kind: 'NotFound', message: 'המסמך לא נמצא.' };
      if (stored.caseId !== input.caseId) throw { kind: 'Validation', message: 'שדה חסר או לא תקין: caseId' };
      return put(input, bytes);
    },
    async replaceAllDataFull(caseList, events, documents, associations, files) {
      store.calls.push('replaceAll');
      await cases().replaceAllData(caseList, events);
      store.records = new Map(documents.map((d) => [d.id, structuredClone(d)]));
      store.associations = associations.map((a) => ({ ...a }));
      store.files = new Map(Object.entries(files));
    },
  };
  return store;
}

/** A fresh store; `desktop` adds the in-memory document operations. */
export function backupStore(desktop: boolean) {
  const db = new VelmoraDb(`velmora-backup-test-${++counter}`);
  const cases = makeBrowserCaseRepository(() => db);
  const documents = desktop ? memoryDocuments(() => cases) : null;
  const deps: BackupDeps = { cases, storedEvents: (file) => readStoredEventsFromBrowser(db, file), documents };
  return { db, cases, documents, deps };
}

/** Stores one document for a case, as the document centre would, and returns its record. */
export async function storeDocument(
  documents: MemoryDocuments,
  id: string,
  caseId: string,
  text: string,
  associations: { kind: string; targetId: string }[] = [],
  extra: Partial<NewDocumentInput> = {},
): Promise<DocumentRecord> {
  return documents.createDocumentFromBytes(
    {
      id,
      caseId,
      originalFilename: `${id}.pdf`,
      title: `מסמך ${id}`,
      docType: 'decision',
      tags: [],
      createdAt: '2026-02-01T10:00:00.000Z',
      associations: associations.map((a, i) => ({ id: `${id}-assoc-${i}`, ...a })),
      ...extra,
    },
    pdfBytes(text),
  );
}
