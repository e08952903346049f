import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { desktopCaseRepository as repo, COMMAND_TIMEOUT_MS } from '../../src/data/caseRepositoryDesktop';
import * as documentsApi from '../../src/data/documentsApi';
import { onDataChanged } from '../../src/data/dataChangeBus';
import { installFakeBridge, removeFakeBridge, type BridgeHandler } from './fakeBridge';
import { caseEvent, caseRecord } from '../fixtures/cases';
import type { DocumentRecord, NewDocumentInput } from '../../src/data/documentRecords';
import { documentRecord } from '../fixtures/documents';

let listener: ReturnType<typeof vi.fn<() => void>>;
let unsubscribe: () => void;

beforeEach(() => {
  vi.spyOn(console, 'debug').mockImplementation(() => undefined);
  listener = vi.fn<() => void>();
  unsubscribe = onDataChanged(listener);
});

afterEach(() => {
  unsubscribe();
  removeFakeBridge();
  vi.restoreAllMocks();
});

const record = caseRecord('c1');
const event = caseEvent('e1', 'c1');
const input: NewDocumentInput = {
  id: 'doc_1',
  caseId: 'c1',
  originalFilename: 'a.pdf',
  title: 'a',
  docType: 'decision',
  tags: [],
  createdAt: '2026-01-01T10:00:00.000Z',
  associations: [],
};

type Case = [string, () => Promise<unknown>, string, Record<string, unknown>, boolean];

const operations: Case[] = [
  ['listCases', () => repo.listCases(), 'list_cases', {}, false],
  ['getCase', () => repo.getCase('c1'), 'get_case', { caseId: 'c1' }, false],
  ['createCase', () => repo.createCase(record, event), 'create_case', { caseRecord: record, firstEvent: event }, true],
  ['updateCase', () => repo.updateCase(record), 'update_case', { caseRecord: record }, true],
  ['getEventsForCase', () => repo.getEventsForCase('c1'), 'get_events_for_case', { caseId: 'c1' }, false],
  ['addEvent', () => repo.addEvent(event), 'add_event', { event }, true],
  ['updateEvent', () => repo.updateEvent(event), 'update_event', { event }, true],
  ['voidEvent', () => repo.voidEvent('e1'), 'void_event', { eventId: 'e1' }, true],
  ['deleteEvent', () => repo.deleteEvent('e1'), 'delete_event', { eventId: 'e1' }, true],
  ['deleteCase', () => repo.deleteCase('c1'), 'delete_case', { caseId: 'c1' }, true],
  ['deleteAllData', () => repo.deleteAllData(), 'delete_all_data', {}, true],
  ['importCaseBundle', () => repo.importCaseBundle(record, [event]), 'import_case_bundle', { caseRecord: record, events: [event] }, true],
  ['replaceAllData', () => repo.replaceAllData([record], [event]), 'replace_all_data', { cases: [record], events: [event] }, true],
  ['getMaxDocumentSizeBytes', () => documentsApi.getMaxDocumentSizeBytes(), 'get_max_document_size_bytes', {}, false],
  ['getMaxTotalBackupDocumentBytes', () => documentsApi.getMaxTotalBackupDocumentBytes(), 'get_max_total_backup_document_bytes', {}, false],
  ['pickPdfFile', () => documentsApi.pickPdfFile(), 'pick_pdf_file', {}, false],
  ['pickPdfFiles', () => documentsApi.pickPdfFiles(), 'pick_pdf_files', {}, false],
  ['createDocument', () => documentsApi.createDocument(input, '/tmp/a.pdf'), 'create_document', { input, filePath: '/tmp/a.pdf' }, true],
  ['createDocumentFromBytes', () => documentsApi.createDocumentFromBytes(input, new Uint8Array([37, 80, 68, 70])), 'create_document_from_bytes', { input, fileBytes: new Uint8Array([37, 80, 68, 70]) }, true],
  ['replaceDocumentFromBytes', () => documentsApi.replaceDocumentFromBytes(input, new Uint8Array([37, 80, 68, 70])), 'replace_document_from_bytes', { input, fileBytes: new Uint8Array([37, 80, 68, 70]) }, true],
  ['checkDocumentFiles', () => documentsApi.checkDocumentFiles([{ id: 'doc_1', sizeBytes: 100 }]), 'check_document_files', { documentIds: ['doc_1'] }, false],
  ['listDocumentsForCase', () => documentsApi.listDocumentsForCase('c1'), 'list_documents_for_case', { caseId: 'c1' }, false],
  ['getAssociationsForCase', () => documentsApi.getAssociationsForCase('c1'), 'get_associations_for_case', { caseId: 'c1' }, false],
  ['updateDocumentMetadata', () => documentsApi.updateDocumentMetadata({ id: 'doc_1' } as never, []), 'update_document_metadata', { document: { id: 'doc_1' }, associations: [] }, true],
  ['deleteDocument', () => documentsApi.deleteDocument('doc_1'), 'delete_document', { documentId: 'doc_1' }, true],
  ['getDocument', () => documentsApi.getDocument('doc_1'), 'get_document', { documentId: 'doc_1' }, false],
  ['getAssociationsForDocument', () => documentsApi.getAssociationsForDocument('doc_1'), 'get_associations_for_document', { documentId: 'doc_1' }, false],
  ['getDocumentFileBytes', () => documentsApi.getDocumentFileBytes('doc_1'), 'get_document_file_bytes', { documentId: 'doc_1' }, false],
  [
    'replaceAllDataFull',
    () => documentsApi.replaceAllDataFull([record], [event], [], [], { doc_1: new Uint8Array([1, 255]) }),
    'replace_all_data_full',
    { cases: [record], events: [event], documents: [], associations: [], fileBytesByDocumentId: { doc_1: new Uint8Array([1, 255]) } },
    true,
  ],
];

describe('desktop repository and documents API', () => {
  it('exports the command time limit', () => {
    expect(COMMAND_TIMEOUT_MS).toBe(15000);
  });

  it.each(operations)('%s sends %s with exactly the expected arguments', async (_name, run, command, args, changes) => {
    const calls = installFakeBridge(async (c) => (c === 'get_document_file_bytes' ? new ArrayBuffer(2) : c === 'check_document_files' ? [] : null));
    await run();
    expect(calls).toHaveLength(1);
    expect(calls[0]!.command).toBe(command);
    expect(calls[0]!.args).toEqual(args);
    expect(listener).toHaveBeenCalledTimes(changes ? 1 : 0);
  });

  it.each(operations.filter((o) => o[4]))('%s notifies nothing when the core refuses', async (_name, run) => {
    const refusal = { kind: 'DatabaseError', message: 'UNIQUE constraint failed: events.id' };
    installFakeBridge(async () => Promise.reject(refusal));
    await expect(run()).rejects.toBe(refusal);
    expect(listener).not.toHaveBeenCalled();
  });

  it('notifies only after the core has answered', async () => {
    let answer!: () => void;
    const handler: BridgeHandler = () => new Promise((resolve) => (answer = () => resolve(null)));
    installFakeBridge(handler);
    const pending = repo.addEvent(event);
    await Promise.resolve();
    expect(listener).not.toHaveBeenCalled();
    answer();
    await pending;
    expect(listener).toHaveBeenCalledTimes(1);
  });

  it('checkDocumentFiles asks for the documents a batch of recorded size at a time, at least one each, and gives every damaged one', async () => {
    const documentIds: string[][] = [];
    installFakeBridge(async (_c, args) => {
      const ids = args.documentIds as string[];
      documentIds.push(ids);
      return ids.filter((id) => id.startsWith('bad')).map((documentId) => ({ documentId, kind: 'NotFound', message: `${documentId} חסר` }));
    });
    const documents = [
      { id: 'bad_a', sizeBytes: 40 },
      { id: 'b', sizeBytes: 60 },
      { id: 'huge', sizeBytes: 500 },
      { id: 'bad_c', sizeBytes: 100 },
      { id: 'd', sizeBytes: 1 },
    ];
    expect(await documentsApi.checkDocumentFiles(documents, 100)).toEqual([
      { documentId: 'bad_a', kind: 'NotFound', message: 'bad_a חסר' },
      { documentId: 'bad_c', kind: 'NotFound', message: 'bad_c חסר' },
    ]);
    expect(documentIds).toEqual([['bad_a', 'b'], ['huge'], ['bad_c'], ['d']]);
    documentIds.length = 0;
    expect(await documentsApi.checkDocumentFiles([])).toEqual([]);
    expect(documentIds).toEqual([]);
  });

  it('getCase turns the core null into absent; the file bytes come back as a byte array', async () => {
    installFakeBridge(async (c) => (c === 'get_case' ? null : new Uint8Array([37, 80, 68, 70]).buffer));
    expect(await repo.getCase('missing')).toBeUndefined();
    const bytes = await documentsApi.getDocumentFileBytes('doc_1');
    expect(bytes).toBeInstanceOf(Uint8Array);
    expect([...bytes]).toEqual([37, 80, 68, 70]);
  });
});

describe('storing the text of the content search', () => {
  /** A core holding one document and its links; `hold` keeps each answer of the named command until released. */
  function documentCore(hold?: string) {
    let stored = documentRecord('doc_1', { title: 'כותרת', updatedAt: '2026-02-01T10:00:00.000Z' });
    let links = [{ id: 'l1', documentId: 'doc_1', kind: 'event', targetId: 'e1' }];
    const held: (() => void)[] = [];
    const calls = installFakeBridge(async (command, args) => {
      if (command === hold) await new Promise<void>((release) => held.push(release));
      switch (command) {
        case 'get_document':
          return args.documentId === stored.id ? stored : null;
        case 'get_associations_for_document':
          return links;
        case 'update_document_metadata':
          stored = args.document as DocumentRecord;
          links = args.associations as typeof links;
          return null;
        default:
          throw new Error(`unexpected ${command}`);
      }
    });
    return { calls, held, current: () => ({ stored, links }) };
  }

  it('writes the text into the record as stored, keeping its details, edit time and links', async () => {
    const core = documentCore();
    expect(await documentsApi.updateDocumentSearchText('doc_1', 'הטקסט', null)).toBe('stored');
    expect(core.current().stored).toEqual({ ...documentRecord('doc_1', { title: 'כותרת', updatedAt: '2026-02-01T10:00:00.000Z' }), searchText: 'הטקסט' });
    expect(core.current().links).toHaveLength(1);
    expect(listener).toHaveBeenCalledTimes(1);
    expect(await documentsApi.updateDocumentSearchText('gone', 'x', null, false)).toBe('gone');
    // A text changed since the file was read is not overwritten.
    expect(await documentsApi.updateDocumentSearchText('doc_1', 'אחר', null)).toBe('changed');
    expect(core.current().stored.searchText).toBe('הטקסט');
  });

  it('an edit of the details sent while the text is being written waits for it, and both stay', async () => {
    const core = documentCore('get_associations_for_document');
    const text = documentsApi.updateDocumentSearchText('doc_1', 'הטקסט', null);
    await vi.waitFor(() => expect(core.held).toHaveLength(1));
    // The user saves a new title, from the record the dialog read before the text was stored.
    const edit = documentsApi.updateDocumentDetails({ ...core.current().stored, title: 'כותרת חדשה' }, core.current().links);
    await Promise.resolve();
    expect(core.calls.map((c) => c.command)).toEqual(['get_document', 'get_associations_for_document']);
    core.held.shift()!();
    await Promise.all([text, edit]);
    expect(core.calls.map((c) => c.command)).toEqual([
      'get_document',
      'get_associations_for_document',
      'update_document_metadata',
      'get_document',
      'update_document_metadata',
    ]);
    expect(core.current().stored).toMatchObject({ title: 'כותרת חדשה', searchText: 'הטקסט' });
  });

  it('a text written after an edit reads the edited record', async () => {
    const core = documentCore();
    const edit = documentsApi.updateDocumentMetadata({ ...core.current().stored, title: 'כותרת חדשה' }, []);
    const text = documentsApi.updateDocumentSearchText('doc_1', 'הטקסט', null);
    await Promise.all([edit, text]);
    expect(core.current().stored).toMatchObject({ title: 'כותרת חדשה', searchText: 'הטקסט' });
    expect(core.current().links).toEqual([]);
  });
});
