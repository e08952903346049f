import { describe, expect, test } from 'vitest';
import type { DocumentRecord, NewDocumentInput } from '../../src/data/documentRecords';
import type { CaseEvent } from '../../src/domain/types';
import {
  ATTACHED_TEXT,
  ATTACHMENT_FAILED_TEXT,
  CORRECTION_SAVED_TEXT,
  SAVE_FAILED_TEXT,
  SAVED_TEXT,
  saveEvent,
  SaveFailure,
  type Leftover,
  type SaveWrites,
} from '../../src/pages/casePage/addEventSave';
import { caseEvent } from '../fixtures/cases';

type Step = 'updateEvent' | 'addEvent' | 'deleteEvent' | 'createDocument' | 'deleteDocument' | 'prepareTexts';

/**
 * A store of events and documents whose calls can fail: `fails` maps a call (by its step and, for a
 * step called more than once, its turn) to how it fails: `before` (nothing written) or `after`
 * (written, then the answer is lost, as after a timeout).
 */
function fakeStore(existing: CaseEvent[] = [], fails: Partial<Record<string, 'before' | 'after'>> = {}) {
  const events = new Map(existing.map((e) => [e.id, e]));
  const documents = new Map<string, { record: DocumentRecord; associations: unknown[] }>();
  const calls: string[] = [];
  const turns = new Map<Step, number>();
  const run = async <T>(step: Step, write: () => T): Promise<T> => {
    const turn = (turns.get(step) ?? 0) + 1;
    turns.set(step, turn);
    calls.push(step);
    const how = fails[`${step}#${turn}`] ?? fails[step];
    if (how === 'before') throw new Error(`${step} failed`);
    const result = write();
    if (how === 'after') throw new Error(`${step} answered late`);
    return result;
  };
  const record = (input: NewDocumentInput): DocumentRecord => ({
    id: input.id,
    caseId: input.caseId,
    originalFilename: input.originalFilename,
    title: input.title,
    docType: input.docType,
    documentDate: input.documentDate ?? null,
    tags: input.tags,
    mimeType: 'application/pdf',
    sizeBytes: 4,
    checksumSha256: 'x',
    createdAt: input.createdAt,
    updatedAt: input.createdAt,
  });
  const writes: SaveWrites = {
    addEvent: (event) =>
      run('addEvent', () => {
        if (events.has(event.id)) throw new Error('duplicate event id');
        events.set(event.id, event);
      }),
    updateEvent: (event) => run('updateEvent', () => void events.set(event.id, event)),
    deleteEvent: (id) => run('deleteEvent', () => void events.delete(id)),
    documents: async () => ({
      createDocument: (input) =>
        run('createDocument', () => {
          if (documents.has(input.id)) throw new Error('duplicate document id');
          const stored = record(input);
          documents.set(input.id, { record: stored, associations: input.associations.map((a) => ({ ...a, documentId: input.id })) });
          return stored;
        }),
      // The preparation stores the text into the record as it is stored.
      prepareTexts: (records) =>
        run('prepareTexts', () => {
          for (const { id } of records) {
            const stored = documents.get(id);
            if (stored) stored.record = { ...stored.record, searchText: 'טקסט ההחלטה' };
          }
        }),
      deleteDocument: (id) => run('deleteDocument', () => void documents.delete(id)),
    }),
  };
  return { writes, events, documents, calls };
}

const original = caseEvent('ev_old', 'case1', { type: 'HEARING_HELD', occurredAt: '2026-05-01' });
const candidate = caseEvent('ev_new', 'case1', { type: 'RESPONSE_ORDERED', recordedAt: '2026-06-01T09:00:00.000Z', actorIds: ['r1'] });
const correcting = caseEvent('ev_fix', 'case1', { type: 'HEARING_HELD', occurredAt: '2026-05-02', supersedesEventIds: ['ev_old'] });
const file = { path: '/home/u/החלטה.pdf', filename: 'החלטה.pdf', sizeBytes: 4 };

async function failure(promise: Promise<unknown>): Promise<SaveFailure> {
  try {
    await promise;
  } catch (error) {
    if (error instanceof SaveFailure) return error;
    throw error;
  }
  throw new Error('the save succeeded');
}

describe('saving', () => {
  test('a new event, then its Undo', async () => {
    const store = fakeStore();
    const toast = await saveEvent(store.writes, { event: candidate });
    expect(toast.message).toBe(SAVED_TEXT);
    expect([...store.events.keys()]).toEqual(['ev_new']);
    await toast.undo!();
    expect(store.events.size).toBe(0);
  });

  test('a correction marks the original, and its Undo makes it active again', async () => {
    const store = fakeStore([original]);
    const toast = await saveEvent(store.writes, { event: correcting, editingEvent: original });
    expect(toast.message).toBe(CORRECTION_SAVED_TEXT);
    expect(store.events.get('ev_old')?.status).toBe('corrected');
    expect(store.events.get('ev_fix')).toEqual(correcting);
    await toast.undo!();
    expect([...store.events.values()]).toEqual([original]);
  });

  test('with a PDF: the document is linked to the event and holds its text; Undo deletes the document, then the event', async () => {
    const store = fakeStore();
    const toast = await saveEvent(store.writes, { event: candidate, file });
    expect(toast.message).toBe(ATTACHED_TEXT);
    const [stored] = [...store.documents.values()];
    expect(stored?.record).toMatchObject({ title: 'החלטה', docType: 'decision', searchText: 'טקסט ההחלטה', documentDate: '2026-06-01' });
    expect(stored?.associations).toEqual([expect.objectContaining({ kind: 'event', targetId: 'ev_new', documentId: stored?.record.id })]);
    store.calls.length = 0;
    await toast.undo!();
    expect(store.calls).toEqual(['deleteDocument', 'deleteEvent']);
    expect(store.documents.size + store.events.size).toBe(0);
  });

  test.each(['prepareTexts'])(
    'a failure of the text step (%s) keeps the document, without text',
    async (step) => {
      const store = fakeStore([], { [step]: 'before' });
      const toast = await saveEvent(store.writes, { event: candidate, file });
      expect(toast.message).toBe(ATTACHED_TEXT);
      expect([...store.documents.values()][0]?.record.searchText).toBeUndefined();
      expect(store.events.has('ev_new')).toBe(true);
    },
  );
});

describe('a failed save leaves nothing half saved', () => {
  test.each<[string, Partial<Record<string, 'before' | 'after'>>, boolean, string]>([
    ['the event is refused', { addEvent: 'before' }, false, SAVE_FAILED_TEXT],
    ['the event is stored but its answer is lost', { addEvent: 'after' }, false, SAVE_FAILED_TEXT],
    ['the document is refused', { createDocument: 'before' }, true, ATTACHMENT_FAILED_TEXT],
    ['the document is stored but its answer comes late', { createDocument: 'after' }, true, ATTACHMENT_FAILED_TEXT],
    ['the correction mark is stored but its answer is lost', { 'updateEvent#1': 'after' }, false, SAVE_FAILED_TEXT],
  ])('%s', async (_name, fails, withFile, message) => {
    // A new event and a correction alike (the correction mark fails only where there is one).
    for (const editing of fails['updateEvent#1'] ? [original] : [undefined, original]) {
      const store = fakeStore([original], fails);
      const error = await failure(
        saveEvent(store.writes, {
          event: editing ? correcting : candidate,
          ...(editing ? { editingEvent: editing } : {}),
          ...(withFile ? { file } : {}),
        }),
      );
      expect(error.message).toBe(message);
      expect(error.leftover).toBeUndefined();
      expect([...store.events.values()]).toEqual([original]);
      expect(store.documents.size).toBe(0);
    }
  });

  test("the core's refusal of the file is told with the attachment failure", async () => {
    const store = fakeStore();
    const documents = await store.writes.documents();
    const refusing: SaveWrites = {
      ...store.writes,
      documents: async () => ({
        ...documents,
        createDocument: () => Promise.reject({ kind: 'Validation', message: 'הקובץ גדול מ-50 מגה-בייט.' }),
      }),
    };
    const error = await failure(saveEvent(refusing, { event: candidate, file }));
    expect(error.message).toBe(`${ATTACHMENT_FAILED_TEXT} הקובץ גדול מ-50 מגה-בייט.`);
    expect(store.events.size).toBe(0);
  });

  test('when taking back fails too, the retry finishes it first and stores one event and one document', async () => {
    // The document's answer comes late, and the first deletion of it fails.
    const store = fakeStore([], { 'createDocument#1': 'after', 'deleteDocument#1': 'before' });
    const first = await failure(saveEvent(store.writes, { event: candidate, file }));
    expect(first.message).toBe(SAVE_FAILED_TEXT);
    expect(first.leftover).toMatchObject({ eventId: 'ev_new' });
    const leftover: Leftover = first.leftover!;
    expect(store.documents.size).toBe(1);

    // The retry (the same event, the file still picked) succeeds.
    const toast = await saveEvent(store.writes, { event: candidate, file, leftover });
    expect(toast.message).toBe(ATTACHED_TEXT);
    expect([...store.events.keys()]).toEqual(['ev_new']);
    expect(store.documents.size).toBe(1);
    expect([...store.documents.keys()]).not.toContain(leftover.documentId);
  });

  test('a retry whose clean-up still fails writes nothing new', async () => {
    const store = fakeStore([original], { 'updateEvent#1': 'after', deleteEvent: 'before' });
    const first = await failure(saveEvent(store.writes, { event: correcting, editingEvent: original }));
    const second = await failure(
      saveEvent(store.writes, { event: correcting, editingEvent: original, leftover: first.leftover! }),
    );
    expect(second.message).toBe(SAVE_FAILED_TEXT);
    expect(second.leftover).toEqual(first.leftover);
    expect(store.calls.filter((c) => c === 'addEvent')).toEqual([]);
  });
});
