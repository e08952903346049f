// The content search's preparation: which documents it reads (no text, or a text of the first reader),
// what it stores (the marked text; an empty one for a scan or a file that can never be read), what it
// leaves alone (a text of an earlier reader when this one fails), its order (the user's files first),
// its progress, and how often it tells the screens.
import { describe, expect, it } from 'vitest';
import type { DocumentRecord } from '../../src/data/documentRecords';
import { documentText, documentTextVersion, DOCUMENT_TEXT_MAX_CHARS, needsText, storedDocumentText } from '../../src/data/documentText';
import {
  DocumentTextPreparation,
  prepareEveryDocument,
  type DocumentTextWrites,
  type PreparationProgress,
  type TextOutcome,
} from '../../src/data/documentTextPreparation';
import { PdfTextError } from '../../src/data/extractPdfText';
import { CommandTimeoutError } from '../../src/data/invokeCommand';
import { deferred } from '../fixtures/cases';
import { documentRecord } from '../fixtures/documents';

type Reading = string | Error | ReturnType<typeof deferred<string>>;

/** A store of documents whose files read as scripted (by the document's id), and the calls made. */
function store(documents: DocumentRecord[], readings: Record<string, Reading> = {}) {
  const records = new Map(documents.map((d) => [d.id, d]));
  const read: string[] = [];
  const readers = { opened: 0, closed: 0 };
  let told = 0;
  const writes: DocumentTextWrites = {
    getDocument: async (id) => records.get(id) ?? null,
    getDocumentFileBytes: async (id) => {
      if (!records.has(id)) throw { kind: 'NotFound', message: 'המסמך לא נמצא.' };
      return new TextEncoder().encode(id);
    },
    updateDocumentSearchText: async (id, searchText, expected) => {
      const current = records.get(id);
      if (!current) return 'gone';
      if ((current.searchText ?? null) !== expected) return 'changed';
      records.set(id, { ...current, searchText });
      return 'stored';
    },
    openReader: () => {
      readers.opened += 1;
      return {
        extract: async (bytes) => {
          const id = new TextDecoder().decode(bytes);
          read.push(id);
          const reading = readings[id] ?? `text of ${id}`;
          if (reading instanceof Error) throw reading;
          return typeof reading === 'string' ? reading : reading.promise;
        },
        close: () => {
          readers.closed += 1;
        },
      };
    },
    notifyDataChanged: () => {
      told += 1;
    },
  };
  return { records, read, readers, writes, told: () => told };
}

const unreadable = () => new PdfTextError('InvalidPDFException', 'Invalid PDF structure.');
const text = (records: Map<string, DocumentRecord>, id: string) => records.get(id)?.searchText;

describe('the text a document keeps', () => {
  it.each<[string, string | null | undefined, number, string]>([
    ['no text', undefined, 0, ''],
    ['no text (null)', null, 0, ''],
    ['a text of the first reader (no mark)', 'ב י ת', 1, 'ב י ת'],
    ['an empty text of the first reader', '', 1, ''],
    ['a text of this reader', storedDocumentText('בית המשפט'), 2, 'בית המשפט'],
    ['a text of a later reader', '\u00027\u0003עתיד', 7, 'עתיד'],
  ])('%s', (_name, searchText, version, searched) => {
    const document = { searchText };
    expect(documentTextVersion(document)).toBe(version);
    expect(documentText(document)).toBe(searched);
    expect(needsText(document)).toBe(version < 2);
  });

  it('is never longer than a record may hold, mark included', () => {
    expect(storedDocumentText('א'.repeat(DOCUMENT_TEXT_MAX_CHARS))).toHaveLength(DOCUMENT_TEXT_MAX_CHARS);
  });
});

describe('preparing documents', () => {
  it('reads the documents without a text of this reader, stores the marked text, and leaves the rest', async () => {
    const s = store(
      [
        documentRecord('none'),
        documentRecord('old', { searchText: 'ב י ת' }),
        documentRecord('scan'),
        documentRecord('current', { searchText: storedDocumentText('כבר') }),
      ],
      { scan: '' },
    );
    const preparation = new DocumentTextPreparation(async () => s.writes);
    const outcomes = await preparation.prepare([...s.records.values()]);
    expect(Object.fromEntries(outcomes)).toEqual({ none: 'text', old: 'text', scan: 'empty' });
    expect(s.read).toEqual(['none', 'old', 'scan']);
    expect(text(s.records, 'none')).toBe(storedDocumentText('text of none'));
    expect(text(s.records, 'scan')).toBe(storedDocumentText(''));
    expect(text(s.records, 'current')).toBe(storedDocumentText('כבר'));
    // One reader for the whole run, closed at its end; the screens told once.
    expect(s.readers).toEqual({ opened: 1, closed: 1 });
    expect(s.told()).toBe(1);
    expect(preparation.current()).toEqual({ done: 0, total: 0 });
  });

  it.each<[string, string | undefined, Reading, TextOutcome, string | undefined]>([
    ['a file that can never be read, without a text, is prepared empty (as a scan)', undefined, unreadable(), 'empty', storedDocumentText('')],
    ['a file that can never be read keeps the text an earlier reader found in it', 'ישן', unreadable(), 'failed', 'ישן'],
    ['a reading that failed for now leaves the document as it was', undefined, new Error('worker stopped'), 'failed', undefined],
    ['a reading that failed for now keeps an earlier text', 'ישן', new Error('worker stopped'), 'failed', 'ישן'],
  ])('%s', async (_name, before, reading, outcome, after) => {
    const s = store([documentRecord('d', { searchText: before })], { d: reading });
    const outcomes = await new DocumentTextPreparation(async () => s.writes).prepare([...s.records.values()]);
    expect(outcomes.get('d')).toBe(outcome);
    expect(text(s.records, 'd')).toBe(after);
  });

  it('a core too busy to answer in time is asked again later; one that never answers fails the document', async () => {
    const s = store([documentRecord('slow'), documentRecord('stuck'), documentRecord('quick')]);
    const busy = new Map([['slow', 2], ['stuck', Infinity]]);
    const read = s.writes.getDocumentFileBytes;
    s.writes.getDocumentFileBytes = async (id) => {
      const left = busy.get(id) ?? 0;
      if (left > 0) {
        busy.set(id, left - 1);
        throw new CommandTimeoutError('get_document_file_bytes');
      }
      return read(id);
    };
    const outcomes = await new DocumentTextPreparation(async () => s.writes).prepare([...s.records.values()]);
    expect(Object.fromEntries(outcomes)).toEqual({ slow: 'text', stuck: 'failed', quick: 'text' });
    // The others were not held up behind the busy ones.
    expect(s.read.slice(0, 1)).toEqual(['quick']);
  });

  it('a text written by another while the file was read is kept', async () => {
    const gate = deferred<string>();
    const s = store([documentRecord('d')], { d: gate });
    const done = new DocumentTextPreparation(async () => s.writes).prepare([...s.records.values()]);
    await expect.poll(() => s.read).toEqual(['d']);
    s.records.set('d', { ...s.records.get('d')!, searchText: storedDocumentText('נכתב בינתיים') });
    gate.resolve('');
    expect((await done).get('d')).toBe('text');
    expect(text(s.records, 'd')).toBe(storedDocumentText('נכתב בינתיים'));
  });

  it('a document deleted while it waited is passed over', async () => {
    const gate = deferred<string>();
    const s = store([documentRecord('first'), documentRecord('deleted')], { first: gate });
    const preparation = new DocumentTextPreparation(async () => s.writes);
    const done = preparation.prepare([...s.records.values()]);
    await expect.poll(() => s.read).toEqual(['first']);
    s.records.delete('deleted');
    gate.resolve('x');
    expect(Object.fromEntries(await done)).toEqual({ first: 'text', deleted: 'gone' });
  });

  it('a failed document is not read again by the lists in this session, only when the user asks', async () => {
    const s = store([documentRecord('d')], { d: new Error('busy') });
    const preparation = new DocumentTextPreparation(async () => s.writes);
    const documents = [...s.records.values()];
    await preparation.prepare(documents);
    expect((await preparation.prepare(documents)).size).toBe(0);
    expect(s.read).toEqual(['d']);
    expect((await preparation.prepare(documents, { urgent: true })).get('d')).toBe('failed');
    expect(s.read).toEqual(['d', 'd']);
  });

  it('shows its progress, counts a document asked for twice once, and puts the user’s files first', async () => {
    const gate = deferred<string>();
    const s = store(['a', 'b', 'c', 'new'].map((id) => documentRecord(id)), { a: gate });
    const preparation = new DocumentTextPreparation(async () => s.writes);
    const seen: PreparationProgress[] = [];
    preparation.subscribe(() => seen.push(preparation.current()));
    const background = preparation.prepare(['a', 'b', 'c'].map((id) => s.records.get(id)!));
    await expect.poll(() => s.read).toEqual(['a']);
    expect(preparation.current()).toEqual({ done: 0, total: 3 });
    // The lists ask again for what already waits; a file just added comes first in line.
    void preparation.prepare([s.records.get('b')!]);
    const added = preparation.prepare([s.records.get('new')!], { urgent: true });
    expect(preparation.current()).toEqual({ done: 0, total: 4 });
    expect(preparation.isQueued('b')).toBe(true);
    gate.resolve('a');
    expect((await added).get('new')).toBe('text');
    await background;
    expect(s.read).toEqual(['a', 'new', 'b', 'c']);
    expect(seen.map((p) => `${p.done}/${p.total}`)).toEqual(['0/3', '0/4', '1/4', '2/4', '3/4', '4/4', '0/0']);
  });

  it('in a long run tells the screens now and then, and once at the end', async () => {
    let clock = 0;
    const s = store(['a', 'b', 'c', 'd', 'e'].map((id) => documentRecord(id)));
    // Each reading takes a second of the clock.
    const reader = s.writes.openReader;
    s.writes.openReader = () => {
      const inner = reader();
      return { ...inner, extract: async (bytes) => ((clock += 1000), inner.extract(bytes)) };
    };
    await new DocumentTextPreparation(async () => s.writes, () => clock).prepare([...s.records.values()]);
    // After the second and the fourth document (two seconds each), and at the end.
    expect(s.told()).toBe(3);
  });

  it('when its operations cannot be loaded, every document stays as it was', async () => {
    const preparation = new DocumentTextPreparation(async () => Promise.reject(new Error('no module')));
    const outcomes = await preparation.prepare([documentRecord('d')]);
    expect(outcomes.get('d')).toBe('failed');
    expect(preparation.current()).toEqual({ done: 0, total: 0 });
  });
});

describe('preparing every stored document', () => {
  it('reads every case’s list and prepares what needs it; complete only when nothing failed', async () => {
    const s = store([documentRecord('a'), documentRecord('b', { caseId: 'c2', searchText: 'ישן' }), documentRecord('bad', { caseId: 'c2' })], {
      bad: new Error('busy'),
    });
    const lists = { listCaseIds: async () => ['c1', 'c2', 'c3'], listDocumentsForCase: async (id: string) => [...s.records.values()].filter((d) => d.caseId === id) };
    const preparation = new DocumentTextPreparation(async () => s.writes);
    expect(await prepareEveryDocument(preparation, async () => lists)).toBe(false);
    expect(s.read.sort()).toEqual(['a', 'b', 'bad']);
    s.records.delete('bad');
    expect(await prepareEveryDocument(preparation, async () => lists)).toBe(true);
  });
});
