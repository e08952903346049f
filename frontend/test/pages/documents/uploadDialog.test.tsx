// @vitest-environment jsdom
// The upload dialog as the user drives it: choices of files, the title, a part-way failure and its retry,
// and closing while the texts are read.
import { uploadToastText } from '../../../src/domain/countTexts';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import type { NewDocumentInput, PickedFile } from '../../../src/data/documentRecords';
import type { TextOutcome } from '../../../src/data/documentTextPreparation';
import { UploadDocumentDialog, type UploadDialogServices } from '../../../src/pages/documents/UploadDocumentDialog';
import {
  extractStoredTexts,
  prepareContentSearch,
  storeFiles,
  UploadFailure,
  type UploadWrites,
} from '../../../src/pages/documents/uploadDocuments';
import { caseRecord, caseState, deferred } from '../../fixtures/cases';
import { documentRecord } from '../../fixtures/documents';

afterEach(() => cleanup());

const file = (name: string): PickedFile => ({ path: `/home/u/${name}`, filename: name, sizeBytes: 1000 });

/** A core in memory: stores what it is given, refuses the files named in `refuse`; every text is found. */
function memoryCore(refuse = new Set<string>()) {
  const created: NewDocumentInput[] = [];
  const prepared: string[] = [];
  const writes: UploadWrites = {
    async createDocument(input) {
      if (refuse.has(input.originalFilename)) throw { kind: 'Validation', message: `הקובץ ${input.originalFilename} גדול מ-50 מגה-בייט` };
      created.push(input);
      return documentRecord(input.id, { title: input.title, originalFilename: input.originalFilename, tags: input.tags });
    },
    async prepareTexts(documents) {
      prepared.push(...documents.map((d) => d.id));
      return new Map(documents.map((d) => [d.id, 'text' as TextOutcome]));
    },
  };
  return { writes, created, prepared, refuse };
}

function services(core: ReturnType<typeof memoryCore>, picks: PickedFile[][], confirm = () => true): UploadDialogServices & { pickPdfFiles: ReturnType<typeof vi.fn> } {
  const queue = [...picks];
  return {
    loadWrites: async () => core.writes,
    getMaxDocumentSizeBytes: async () => 52_428_800,
    pickPdfFiles: vi.fn(async () => queue.shift() ?? []),
    confirm,
  };
}

const state = caseState(caseRecord('c1'));

function open(svc: UploadDialogServices) {
  const onClose = vi.fn();
  const onSaved = vi.fn();
  render(<UploadDocumentDialog caseId="c1" state={state} events={[]} onClose={onClose} onSaved={onSaved} services={svc} />);
  return { onClose, onSaved };
}

const pickButton = () => screen.getByRole('button', { name: /בחר קובץ PDF|בחר קבצים נוספים/ });
const titleField = () => screen.getByLabelText('כותרת') as HTMLInputElement;

describe('the title and the chosen files', () => {
  it('a new choice recomputes the title unless it was typed after the last choice', async () => {
    const core = memoryCore();
    const svc = services(core, [[file('first.pdf')], [file('second.PDF')], [file('third.pdf')]]);
    open(svc);
    await screen.findByText('PDF בלבד · עד 50 מגה-בייט לקובץ');
    fireEvent.click(pickButton());
    await waitFor(() => expect(titleField().value).toBe('first'));
    // Not typed: the next choice brings its own name, never the previous file's.
    fireEvent.click(pickButton());
    await waitFor(() => expect(titleField().value).toBe('second'));
    fireEvent.change(titleField(), { target: { value: 'החלטת ביניים' } });
    fireEvent.click(pickButton());
    await screen.findByText('third.pdf');
    expect(titleField().value).toBe('החלטת ביניים');
  });

  it('three files chosen after a typed title: the title is hidden and each takes its own name', async () => {
    const core = memoryCore();
    const svc = services(core, [[file('a.pdf'), file('b.PDF'), file('c.pdf')]]);
    const { onSaved, onClose } = open(svc);
    fireEvent.change(titleField(), { target: { value: 'כותרת שהוקלדה' } });
    fireEvent.click(pickButton());
    await screen.findByText('נבחרו שלושה קבצים');
    expect(screen.queryByLabelText('כותרת')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'שמור שלושה מסמכים' }));
    await waitFor(() => expect(onSaved).toHaveBeenCalledWith('שלושה מסמכים נשמרו בהצלחה ונוספו לחיפוש בתוכן.'));
    expect(core.created.map((i) => i.title)).toEqual(['a', 'b', 'c']);
    expect(core.prepared).toEqual(core.created.map((i) => i.id));
    expect(onClose).toHaveBeenCalled();
  });

  it('a cancelled choice keeps the selection', async () => {
    const core = memoryCore();
    open(services(core, [[file('keep.pdf')], []]));
    fireEvent.click(pickButton());
    await screen.findByText('keep.pdf');
    fireEvent.click(pickButton());
    await waitFor(() => expect((pickButton() as HTMLButtonElement).disabled).toBe(false));
    expect(screen.getByText('keep.pdf')).toBeTruthy();
  });
});

describe('a failure part-way and the retry', () => {
  it('the stored file leaves the selection and is never stored again', async () => {
    const core = memoryCore(new Set(['big.pdf']));
    open(services(core, [[file('ok.pdf'), file('big.pdf'), file('later.pdf')]]));
    fireEvent.click(pickButton());
    await screen.findByText('נבחרו שלושה קבצים');
    fireEvent.click(screen.getByRole('button', { name: 'שמור שלושה מסמכים' }));
    expect(await screen.findByText('הקובץ big.pdf גדול מ-50 מגה-בייט')).toBeTruthy();
    expect(screen.getByText('נבחרו שני קבצים')).toBeTruthy();
    expect(screen.getByRole('status').textContent).toContain('ok.pdf');
    // The user lets the big file go and saves again.
    fireEvent.click(screen.getByRole('button', { name: 'הסר את big.pdf' }));
    core.refuse.clear();
    fireEvent.click(screen.getByRole('button', { name: 'שמור מסמך' }));
    await waitFor(() => expect(core.created.map((i) => i.originalFilename)).toEqual(['ok.pdf', 'later.pdf']));
  });

  it('storeFiles reports what it stored before the failure', async () => {
    const core = memoryCore(new Set(['bad.pdf']));
    const heard: string[] = [];
    const details = { title: '', docType: 'decision', documentDate: '', description: '', tagsText: '', associations: [] };
    const failure = await storeFiles(core.writes, 'c1', [file('one.pdf'), file('bad.pdf'), file('two.pdf')], details, (s) => heard.push(s.file.filename)).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(UploadFailure);
    expect((failure as UploadFailure).stored.map((s) => s.file.filename)).toEqual(['one.pdf']);
    expect(heard).toEqual(['one.pdf']);
    expect(core.created).toHaveLength(1);
  });
});

describe('the texts after storing', () => {
  it('the dialog can be closed while the texts are read, and the toast still comes', async () => {
    const core = memoryCore();
    const gate = deferred<Map<string, TextOutcome>>();
    core.writes.prepareTexts = () => gate.promise;
    const { onClose, onSaved } = open(services(core, [[file('slow.pdf')]]));
    fireEvent.click(pickButton());
    await screen.findByText('slow.pdf');
    fireEvent.click(screen.getByRole('button', { name: 'שמור מסמך' }));
    const closeButton = await screen.findByRole('button', { name: 'סגור (החיפוש בתוכן יוכן ברקע)' });
    fireEvent.click(closeButton);
    expect(onClose).toHaveBeenCalledTimes(1);
    gate.resolve(new Map([[core.created[0]!.id, 'empty']]));
    await waitFor(() => expect(onSaved).toHaveBeenCalledWith('המסמך נשמר בהצלחה.'));
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('a preparation that cannot start leaves the documents stored, without text', async () => {
    const core = memoryCore();
    core.writes.prepareTexts = async () => {
      throw new Error('the reader could not be loaded');
    };
    const details = { title: '', docType: 'decision', documentDate: '', description: '', tagsText: 'x', associations: [{ kind: 'event', targetId: 'e1' }] };
    const stored = await storeFiles(core.writes, 'c1', [file('a.pdf')], details);
    expect(await extractStoredTexts(core.writes, stored)).toBe(0);
    expect(core.created).toHaveLength(1);
    expect(stored[0]!.input.associations).toEqual([{ id: expect.stringMatching(/^docassoc/), kind: 'event', targetId: 'e1' }]);
  });

  it.each([
    [1, 0, 'המסמך נשמר בהצלחה.'],
    [1, 1, 'המסמך נשמר בהצלחה ונוסף לחיפוש בתוכן.'],
    [4, 4, 'ארבעה מסמכים נשמרו בהצלחה ונוספו לחיפוש בתוכן.'],
    [4, 2, 'ארבעה מסמכים נשמרו בהצלחה; שניים מהם נוספו לחיפוש בתוכן.'],
    [12, 1, '12 מסמכים נשמרו בהצלחה; אחד מהם נוסף לחיפוש בתוכן.'],
  ])('toast for %i files, %i with text', (count, withText, text) => {
    expect(uploadToastText(count, withText)).toBe(text);
  });

  it('preparing the content search counts the documents whose text was found', async () => {
    const core = memoryCore();
    const outcomes: Record<string, TextOutcome> = { scanned: 'empty', broken: 'failed', plain: 'text', gone: 'gone' };
    core.writes.prepareTexts = async (documents) => new Map(documents.map((d) => [d.id, outcomes[d.id]!]));
    const documents = ['scanned', 'broken', 'plain', 'gone'].map((id) => documentRecord(id));
    expect(await prepareContentSearch(core.writes, documents)).toBe(1);
  });
});

describe('files that take the documents past the full backup\'s limit', () => {
  const MiB = 1_048_576;
  const big = (name: string, megabytes: number): PickedFile => ({ ...file(name), sizeBytes: megabytes * MiB });

  it('says so as soon as they are chosen, before anything is saved, and saves them anyway', async () => {
    const core = memoryCore();
    // The stored total, as the core would count it after each document stored here.
    let stored = 10 * MiB;
    const created = core.writes.createDocument;
    core.writes.createDocument = async (input, path) => {
      stored += 40 * MiB;
      return created(input, path);
    };
    const svc = { ...services(core, [[big('a.pdf', 40)], [big('a.pdf', 40), big('b.pdf', 40)]]), backupDocumentsSize: async () => ({ totalBytes: stored, maxBytes: 50 * MiB }) };
    const { onSaved } = open(svc);
    // One file of 40 MB beside 10 stored: exactly the limit, nothing to say.
    fireEvent.click(pickButton());
    await screen.findByText('a.pdf');
    expect(screen.queryByText(/לגיבוי מלא/)).toBeNull();
    // Two of them: 90 MB, past it. Said before anything is saved.
    fireEvent.click(pickButton());
    const notice = await screen.findByText(/עם הקבצים שנבחרו יתפסו המסמכים השמורים במחשב זה 90 מגה-בייט/);
    expect(notice.closest('[aria-live="polite"]')).not.toBeNull();
    expect(notice.textContent).toContain('המסמכים יישמרו בכל זאת.');
    expect(notice.textContent).toContain('לייצא כל הליך בנפרד לקובץ מוצפן');
    expect(core.created).toHaveLength(0);
    fireEvent.click(screen.getByRole('button', { name: 'שמור שני מסמכים' }));
    await waitFor(() => expect(onSaved).toHaveBeenCalled());
    expect(core.created.map((input) => input.originalFilename)).toEqual(['a.pdf', 'b.pdf']);
  });

  it.each([
    ['within the limit', 10, 40, 1, undefined],
    ['one file past it', 30, 21, 1, 'עם הקובץ שנבחר יתפסו המסמכים השמורים במחשב זה 51 מגה-בייט, מעבר למגבלה של 50 מגה-בייט לגיבוי מלא, ולכן לא יהיה אפשר ליצור גיבוי מלא. המסמך יישמר בכל זאת.'],
    ['files added to documents already past it', 60, 3, 2, 'המסמכים השמורים במחשב זה כבר תופסים 60 מגה-בייט, מעבר למגבלה של 50 מגה-בייט לגיבוי מלא, ולכן אי אפשר ליצור גיבוי מלא; הקבצים שנבחרו יוסיפו עליהם עוד 3 מגה-בייט. המסמכים יישמרו בכל זאת.'],
  ])('%s', async (_name, storedMegabytes, chosenMegabytes, count, start) => {
    const { uploadPassesBackupLimitText } = await import('../../../src/backup/backupLimitTexts');
    const text = uploadPassesBackupLimitText(storedMegabytes * MiB, chosenMegabytes * MiB, 50 * MiB, count);
    if (start === undefined) expect(text).toBeUndefined();
    else expect(text!.startsWith(`${start} מה אפשר לעשות:`)).toBe(true);
  });
});
