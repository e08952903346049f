// The text of a PDF file, read locally with pdf.js so that documents can be searched by their content.
// The parsing runs in a module worker of its own, never on the page's thread, with code evaluation off;
// a file that takes too long (a hostile or enormous one) is given up and its worker stopped, so the
// caller gets a failure, not a page that hangs.

import workerUrl from 'pdfjs-dist/build/pdf.worker.min.mjs?url';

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

/** What pdf.js needs of a worker: its message port, and a way to stop it. */
export type PdfWorkerPort = Worker;

export interface ExtractPdfTextOptions {
  timeLimitMs?: number;
  /** Starts the worker that parses the file (a module worker of the bundled pdf.js worker script). */
  createWorker?: () => PdfWorkerPort;
}

function startModuleWorker(): PdfWorkerPort {
  return new Worker(workerUrl, { type: 'module', name: 'pdf.worker' });
}

interface TextItemLike {
  str?: unknown;
}

/**
 * The text of the file: each page's text items joined by single spaces (empty ones dropped), pages
 * joined by a line feed, read from the first page on until EXTRACT_TEXT_MAX_CHARS characters are
 * collected, cut to that length and trimmed. A scanned file without a text layer gives ''. Any failure
 * (not a PDF, a password, the time limit) is passed on to the caller.
 */
export async function extractPdfText(bytes: Uint8Array, options: ExtractPdfTextOptions = {}): Promise<string> {
  const limitMs = options.timeLimitMs ?? EXTRACT_TEXT_TIME_LIMIT_MS;
  const pdfjs = await import('pdfjs-dist');
  const worker = (options.createWorker ?? startModuleWorker)();
  // The library's types leave out the worker port that its constructor takes.
  const pdfWorker = new pdfjs.PDFWorker({ port: worker } as unknown as ConstructorParameters<typeof pdfjs.PDFWorker>[0]);
  // pdf.js hands the bytes over to its worker; the caller keeps its own copy.
  const loadingTask = pdfjs.getDocument({
    data: bytes.slice(),
    worker: pdfWorker,
    // Never evaluate code built from the file (older pdf.js compiled PostScript functions this way).
    isEvalSupported: false,
    enableXfa: false,
    useSystemFonts: false,
    disableFontFace: true,
    useWasm: false,
    useWorkerFetch: false,
    isOffscreenCanvasSupported: false,
    isImageDecoderSupported: false,
    verbosity: pdfjs.VerbosityLevel.ERRORS,
  } as Parameters<typeof pdfjs.getDocument>[0]);

  let timer: ReturnType<typeof setTimeout> | undefined;
  let timedOut = false;
  const deadline = new Promise<never>((_, reject) => {
    timer = setTimeout(() => {
      timedOut = true;
      reject(new PdfTextTimeoutError(limitMs));
    }, limitMs);
  });

  const read = async (): Promise<string> => {
    try {
      const pdf = await loadingTask.promise;
      const pages: string[] = [];
      let collected = 0;
      for (let number = 1; number <= pdf.numPages && collected < EXTRACT_TEXT_MAX_CHARS; number += 1) {
        if (timedOut) break;
        const page = await pdf.getPage(number);
        try {
          const content = await page.getTextContent();
          const text = (content.items as TextItemLike[])
            .map((item) => (typeof item.str === 'string' ? item.str : ''))
            .filter((s) => s !== '')
            .join(' ');
          pages.push(text);
          collected += text.length;
        } finally {
          page.cleanup();
        }
      }
      return pages.join('\n').slice(0, EXTRACT_TEXT_MAX_CHARS).trim();
    } finally {
      if (!timedOut) await loadingTask.destroy();
    }
  };

  const reading = read();
  // Once the time is up, whatever the reading still does ends in a failure nobody waits for.
  reading.catch(() => {});
  try {
    return await Promise.race([reading, deadline]);
  } finally {
    clearTimeout(timer);
    if (timedOut) {
      // The worker may be stuck inside the file: stop it first, then let the document go without
      // waiting for an answer that will never come.
      worker.terminate();
      loadingTask.destroy().catch(() => {});
    }
    pdfWorker.destroy();
    worker.terminate();
  }
}
