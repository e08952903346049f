// Preparing stored documents for the content search in the background: reading each one's text (in the
// text worker, see extractPdfText) and storing it into its record, one document at a time, for the
// documents that have no text or whose text was made by an older reader (see documentText).
//
// Every way in shares one queue and one reader: the files just added (first in line), the document
// centre's button, the document lists (documents without text), every stored document after a restore,
// and once after an update of the reader (texts of the older reader). Its progress is shown by the
// status line of the window (DocumentTextStatus).

import { useEffect, useSyncExternalStore } from 'react';
import type { DocumentRecord } from './documentRecords';
import type { SearchTextWrite } from './documentsApi';
import { documentTextVersion, DOCUMENT_TEXT_VERSION, hasNoText, storedDocumentText } from './documentText';
import { isUnreadablePdf, type PdfTextReader } from './extractPdfText';
import { CommandTimeoutError } from './invokeCommand';

/** What became of one document: its text stored (`text`, or `empty` for a scan), or not (`failed`, `gone`). */
export type TextOutcome = 'text' | 'empty' | 'failed' | 'gone';

export interface DocumentTextWrites {
  getDocument(documentId: string): Promise<DocumentRecord | null>;
  getDocumentFileBytes(documentId: string): Promise<Uint8Array>;
  /** Stores the text into the record as it is stored now, while its text is still `expected`. */
  updateDocumentSearchText(documentId: string, searchText: string, expected: string | null, notify: boolean): Promise<SearchTextWrite>;
  openReader(): PdfTextReader;
  /** Tells the screens that stored documents changed. */
  notifyDataChanged(): void;
}

export interface PreparationProgress {
  /** Documents handled in this run, and all queued in it (the run ends when the queue is empty). */
  done: number;
  total: number;
}

export interface PrepareOptions {
  /** The user is waiting: first in line, and tried again even after a failure in this session. */
  urgent?: boolean;
}

interface Job {
  id: string;
  waiters: ((outcome: TextOutcome) => void)[];
  /** Turns the core did not answer in time (it was busy): the document waits at the end of the line. */
  busy: number;
}

/** How many times a document waits for a core that does not answer in time (each wait is the command's own limit). */
const BUSY_TURNS = 40;

/** While documents are prepared one after another, the screens reload at most this often. */
const RELOAD_EVERY_MS = 2000;

export class DocumentTextPreparation {
  private readonly queue: Job[] = [];
  private readonly byId = new Map<string, Job>();
  /** Documents whose reading failed in this session: not tried again unless the user asks. */
  private readonly failed = new Set<string>();
  private running = false;
  private progress: PreparationProgress = { done: 0, total: 0 };
  private readonly listeners = new Set<() => void>();

  constructor(
    private readonly loadWrites: () => Promise<DocumentTextWrites>,
    private readonly now: () => number = () => Date.now(),
  ) {}

  current(): PreparationProgress {
    return this.progress;
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  }

  /** Whether the document waits in the queue or is being read. */
  isQueued(documentId: string): boolean {
    return this.byId.has(documentId);
  }

  /**
   * Queues the documents that need a text (none yet, or one of an older reader) and resolves when each
   * of them was handled, with the outcome of each document queued.
   */
  prepare(
    documents: readonly Pick<DocumentRecord, 'id' | 'searchText'>[],
    options: PrepareOptions = {},
  ): Promise<Map<string, TextOutcome>> {
    const waiting: Promise<[string, TextOutcome]>[] = [];
    const lined: Job[] = [];
    let added = 0;
    for (const document of documents) {
      if (documentTextVersion(document) >= DOCUMENT_TEXT_VERSION) continue;
      if (!options.urgent && this.failed.has(document.id)) continue;
      let job = this.byId.get(document.id);
      if (!job) {
        job = { id: document.id, waiters: [], busy: 0 };
        this.byId.set(document.id, job);
        lined.push(job);
        added += 1;
      } else if (options.urgent) {
        // Already waiting (not yet being read): moved to the front.
        const at = this.queue.indexOf(job);
        if (at >= 0) {
          this.queue.splice(at, 1);
          lined.push(job);
        }
      }
      const entry = job;
      waiting.push(new Promise((resolve) => entry.waiters.push((outcome) => resolve([entry.id, outcome]))));
    }
    if (lined.length > 0) {
      if (options.urgent) this.queue.unshift(...lined);
      else this.queue.push(...lined);
      if (added > 0) this.setProgress({ done: this.progress.done, total: this.progress.total + added });
      void this.run();
    }
    return Promise.all(waiting).then((entries) => new Map(entries));
  }

  private setProgress(progress: PreparationProgress): void {
    this.progress = progress;
    for (const listener of [...this.listeners]) listener();
  }

  private async run(): Promise<void> {
    if (this.running) return;
    this.running = true;
    let reader: PdfTextReader | undefined;
    let lastReload = this.now();
    let unsaid = false;
    let writes: DocumentTextWrites | undefined;
    try {
      writes = await this.loadWrites();
      while (this.queue.length > 0) {
        const job = this.queue.shift()!;
        reader ??= writes.openReader();
        const outcome = await this.prepareOne(writes, reader, job.id);
        if (outcome === 'busy' && job.busy < BUSY_TURNS) {
          job.busy += 1;
          this.queue.push(job);
          continue;
        }
        if (outcome === 'failed' || outcome === 'busy') this.failed.add(job.id);
        else this.failed.delete(job.id);
        if (outcome === 'text' || outcome === 'empty') unsaid = true;
        this.byId.delete(job.id);
        this.setProgress({ done: this.progress.done + 1, total: this.progress.total });
        for (const waiter of job.waiters) waiter(outcome === 'busy' ? 'failed' : outcome);
        if (unsaid && this.queue.length > 0 && this.now() - lastReload >= RELOAD_EVERY_MS) {
          writes.notifyDataChanged();
          lastReload = this.now();
          unsaid = false;
        }
      }
    } catch {
      // The operations could not be loaded: every waiting document stays as it is.
      for (const job of this.queue.splice(0)) {
        this.byId.delete(job.id);
        for (const waiter of job.waiters) waiter('failed');
      }
    } finally {
      reader?.close();
      this.running = false;
      this.setProgress({ done: 0, total: 0 });
      if (unsaid) writes?.notifyDataChanged();
    }
  }

  private async prepareOne(writes: DocumentTextWrites, reader: PdfTextReader, id: string): Promise<TextOutcome | 'busy'> {
    let earlier: string | undefined;
    try {
      // Read afresh: another way in may have prepared it meanwhile, or the document may be gone.
      const current = await writes.getDocument(id);
      if (!current) return 'gone';
      if (documentTextVersion(current) >= DOCUMENT_TEXT_VERSION) return 'text';
      earlier = typeof current.searchText === 'string' ? current.searchText : undefined;
      let text: string;
      try {
        text = await reader.extract(await writes.getDocumentFileBytes(id));
      } catch (failure) {
        // A file that can never be read (damaged, or locked by a password) is prepared with no text, as
        // a scan is; unless an earlier reader found a text in it, which is then kept.
        if (!isUnreadablePdf(failure) || earlier !== undefined) throw failure;
        text = '';
      }
      const written = await writes.updateDocumentSearchText(id, storedDocumentText(text), earlier ?? null, false);
      if (written === 'gone') return 'gone';
      // Another wrote a text meanwhile: it stays (the next scan looks at it again if it is an old one).
      if (written === 'changed') return 'text';
      return text === '' ? 'empty' : 'text';
    } catch (failure) {
      return failure instanceof CommandTimeoutError ? 'busy' : 'failed';
    }
  }
}

// ---------------------------------------------------------------------------------------------------
// The program's one preparation, and the ways the program starts it by itself

async function programWrites(): Promise<DocumentTextWrites> {
  const [api, reader, bus] = await Promise.all([import('./documentsApi'), import('./extractPdfText'), import('./dataChangeBus')]);
  return {
    getDocument: api.getDocument,
    getDocumentFileBytes: api.getDocumentFileBytes,
    updateDocumentSearchText: api.updateDocumentSearchText,
    openReader: () => reader.openPdfTextReader(),
    notifyDataChanged: bus.notifyDataChanged,
  };
}

let program: DocumentTextPreparation | undefined;

export function documentTextPreparation(): DocumentTextPreparation {
  program ??= new DocumentTextPreparation(programWrites);
  return program;
}

/** The progress of the program's preparation, for the screens. */
export function useDocumentTextProgress(): PreparationProgress {
  const preparation = documentTextPreparation();
  return useSyncExternalStore(
    (listener) => preparation.subscribe(listener),
    () => preparation.current(),
  );
}

/**
 * For a list of documents on the screen: those without any text are prepared in the background (one
 * whose reading failed in this session waits until the user asks). Gives the preparation, and draws
 * again as it goes.
 */
export function usePrepareDocumentsWithoutText(documents: readonly DocumentRecord[] | undefined): DocumentTextPreparation {
  const preparation = documentTextPreparation();
  useDocumentTextProgress();
  useEffect(() => {
    const without = (documents ?? []).filter(hasNoText);
    if (without.length > 0) void preparation.prepare(without);
  }, [documents, preparation]);
  return preparation;
}

export interface StoredDocuments {
  listCaseIds(): Promise<string[]>;
  listDocumentsForCase(caseId: string): Promise<DocumentRecord[]>;
}

async function programDocuments(): Promise<StoredDocuments> {
  const [api, repository] = await Promise.all([import('./documentsApi'), import('./caseRepository')]);
  return {
    listCaseIds: async () => (await repository.caseRepository.listCases()).map((c) => c.id),
    listDocumentsForCase: api.listDocumentsForCase,
  };
}

/**
 * Every stored document that needs a text, prepared. Resolves true when none is left without the text of
 * this reader (none failed). The cases' lists are read a few at a time, so that the screens' own
 * requests are never held up long behind them.
 */
export async function prepareEveryDocument(
  preparation: DocumentTextPreparation = documentTextPreparation(),
  stored: () => Promise<StoredDocuments> = programDocuments,
): Promise<boolean> {
  const store = await stored();
  const caseIds = await store.listCaseIds();
  const needing: DocumentRecord[] = [];
  for (let i = 0; i < caseIds.length; i += 4) {
    const lists = await Promise.all(caseIds.slice(i, i + 4).map((id) => store.listDocumentsForCase(id)));
    for (const list of lists) {
      for (const document of list) {
        if (documentTextVersion(document) < DOCUMENT_TEXT_VERSION) needing.push(document);
      }
    }
  }
  const outcomes = await preparation.prepare(needing);
  return [...outcomes.values()].every((outcome) => outcome !== 'failed');
}

/** Where the program notes that every stored document has the text of this reader. */
export const PREPARED_VERSION_KEY = 'velmora-document-texts';

/**
 * Once for each version of the reader: every stored document prepared, in the background, once the
 * window is idle after it starts. Noted as done only when no document failed, so that a failure is
 * tried again at the next start.
 */
export function prepareEveryDocumentOnce(storage: Pick<Storage, 'getItem' | 'setItem'> = localStorage): void {
  if (startedOnce) return;
  startedOnce = true;
  let noted: string | null = null;
  try {
    noted = storage.getItem(PREPARED_VERSION_KEY);
  } catch {
    // No web storage: prepared at every start.
  }
  if (noted === String(DOCUMENT_TEXT_VERSION)) return;
  whenIdle(() => {
    void prepareEveryDocument().then(
      (complete) => {
        if (!complete) return;
        try {
          storage.setItem(PREPARED_VERSION_KEY, String(DOCUMENT_TEXT_VERSION));
        } catch {
          // Not noted: prepared again at the next start, which finds nothing left to do.
        }
      },
      () => {},
    );
  });
}

let startedOnce = false;

function whenIdle(task: () => void): void {
  const idle = (globalThis as { requestIdleCallback?: (callback: () => void, options?: { timeout: number }) => number })
    .requestIdleCallback;
  if (idle) idle(task, { timeout: 5000 });
  else setTimeout(task, 1000);
}
