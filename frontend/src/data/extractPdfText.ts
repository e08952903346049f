// The text of a PDF file, read locally with pdf.js so that documents can be searched by their content.
// Everything runs in a module worker of its own (pdf.js's parser and the rebuilding of the lines), never
// on the page's thread, with code evaluation off: the page only hands the bytes over and gets the text.
// A file that takes too long (a hostile or enormous one) is given up and its worker stopped, so the
// caller gets a failure, not a page that hangs.

import type { PdfTextAnswer, PdfTextRequest } from './pdfText.worker';

/** At most this many characters of a document's text are kept. */
export const EXTRACT_TEXT_MAX_CHARS = 1_000_000;

/** How long one extraction may take before it is given up. */
export const EXTRACT_TEXT_TIME_LIMIT_MS = 30_000;

export class PdfTextTimeoutError extends Error {
  constructor(limitMs: number) {
    super(`PDF text extraction stopped after ${limitMs} ms`);
    this.name = 'PdfTextTimeoutError';
  }
}

/** A failure reported by the reader, under pdf.js's own name (InvalidPDFException, PasswordException, …). */
export class PdfTextError extends Error {
  constructor(name: string, message: string) {
    super(message);
    this.name = name;
  }
}

/** Failures that the same file gives every time: it is no PDF that can be read, or it needs a password. */
const UNREADABLE_FILE = new Set(['InvalidPDFException', 'PasswordException', 'FormatError']);

export function isUnreadablePdf(failure: unknown): boolean {
  return failure instanceof PdfTextError && UNREADABLE_FILE.has(failure.name);
}

/** What the reader needs of a worker: its message port, and a way to stop it. */
export type PdfWorkerPort = Worker;

export interface ExtractPdfTextOptions {
  timeLimitMs?: number;
  /** Starts the worker that reads the files (the bundled text worker). */
  createWorker?: () => PdfWorkerPort;
}

function startTextWorker(): PdfWorkerPort {
  return new Worker(new URL('./pdfText.worker.ts', import.meta.url), { type: 'module', name: 'pdf-text' });
}

export interface PdfTextReader {
  /**
   * The file's text: each page's lines rebuilt from where their pieces stand (see pdfTextLayout), pages
   * joined by a line feed, read from the first page on until EXTRACT_TEXT_MAX_CHARS characters are
   * collected, cut to that length and trimmed. A scanned file without a text layer gives ''. Any failure
   * (not a PDF, a password, the time limit) is passed on. The bytes are handed over to the worker: the
   * caller's array is left empty.
   */
  extract(bytes: Uint8Array): Promise<string>;
  /** Stops the worker; extractions still waiting fail. */
  close(): void;
}

interface Pending {
  resolve: (text: string) => void;
  reject: (failure: unknown) => void;
  timer: ReturnType<typeof setTimeout>;
}

/**
 * A reader that keeps one worker for several files (pdf.js is loaded into it once). After a file that
 * ran out of time the worker is stopped and the next file starts a new one.
 */
export function openPdfTextReader(options: ExtractPdfTextOptions = {}): PdfTextReader {
  const limitMs = options.timeLimitMs ?? EXTRACT_TEXT_TIME_LIMIT_MS;
  const createWorker = options.createWorker ?? startTextWorker;
  let worker: PdfWorkerPort | undefined;
  let nextId = 1;
  const pending = new Map<number, Pending>();

  const stop = (reason: unknown) => {
    worker?.terminate();
    worker = undefined;
    for (const [id, entry] of pending) {
      clearTimeout(entry.timer);
      pending.delete(id);
      entry.reject(reason);
    }
  };

  const start = (): PdfWorkerPort => {
    const started = createWorker();
    started.addEventListener('message', (event: MessageEvent) => {
      const answer = event.data as Partial<PdfTextAnswer> | null;
      // pdf.js's parser also says hello on this port: only answers to requests count.
      if (typeof answer?.pdfTextAnswer !== 'number') return;
      const entry = pending.get(answer.pdfTextAnswer);
      if (!entry) return;
      pending.delete(answer.pdfTextAnswer);
      clearTimeout(entry.timer);
      if ('text' in answer && typeof answer.text === 'string') entry.resolve(answer.text);
      else if ('error' in answer && answer.error) entry.reject(new PdfTextError(answer.error.name, answer.error.message));
      else entry.reject(new Error('the PDF text worker answered nothing'));
    });
    started.addEventListener('error', (event) => {
      if (worker !== started) return;
      event.preventDefault();
      stop(new Error(`the PDF text worker failed: ${event.message || 'it could not start'}`));
    });
    return started;
  };

  return {
    extract(bytes) {
      // Bytes already handed over once are gone (their buffer is empty).
      if (bytes.byteLength === 0) return Promise.reject(new PdfTextError('InvalidPDFException', 'the file is empty'));
      worker ??= start();
      const current = worker;
      const id = nextId++;
      const whole = bytes.byteOffset === 0 && bytes.byteLength === bytes.buffer.byteLength && bytes.buffer instanceof ArrayBuffer;
      const buffer = whole ? (bytes.buffer as ArrayBuffer) : (bytes.slice().buffer as ArrayBuffer);
      return new Promise<string>((resolve, reject) => {
        const timer = setTimeout(() => {
          if (worker !== current) return;
          // The worker may be stuck inside the file: stop it and everything it still holds.
          stop(new PdfTextTimeoutError(limitMs));
        }, limitMs);
        pending.set(id, { resolve, reject, timer });
        const request: PdfTextRequest = { pdfTextRequest: id, bytes: buffer, maxChars: EXTRACT_TEXT_MAX_CHARS };
        current.postMessage(request, [buffer]);
      });
    },
    close() {
      stop(new Error('the PDF text reader was closed'));
    },
  };
}

/** The text of one file, read by a worker of its own (see PdfTextReader.extract). */
export async function extractPdfText(bytes: Uint8Array, options: ExtractPdfTextOptions = {}): Promise<string> {
  const reader = openPdfTextReader(options);
  try {
    return await reader.extract(bytes);
  } finally {
    reader.close();
  }
}
