// The worker that reads the text of PDF files, so that none of it runs on the page's thread: pdf.js
// itself (its parser runs here too, in this same thread, instead of in a worker of its own) and the
// rebuilding of each page's lines. It answers one request at a time, in the order asked.

import { getDocument, VerbosityLevel } from 'pdfjs-dist';
// Importing the parser makes it pdf.js's own in-thread worker (it registers itself globally); it also
// answers on this worker's port, which the page ignores.
import 'pdfjs-dist/build/pdf.worker.min.mjs';
import { pageText, type PdfTextItem } from './pdfTextLayout';

/** A request: the file's bytes (handed over) and the longest text wanted. */
export interface PdfTextRequest {
  pdfTextRequest: number;
  bytes: ArrayBuffer;
  maxChars: number;
}

export type PdfTextAnswer =
  | { pdfTextAnswer: number; text: string }
  | { pdfTextAnswer: number; error: { name: string; message: string } };

async function readText(bytes: ArrayBuffer, maxChars: number): Promise<string> {
  const loadingTask = getDocument({
    data: new Uint8Array(bytes),
    // Never evaluate code built from the file (older pdf.js compiled PostScript functions this way).
    isEvalSupported: false,
    enableXfa: false,
    useSystemFonts: false,
    disableFontFace: true,
    useWasm: false,
    useWorkerFetch: false,
    isOffscreenCanvasSupported: false,
    isImageDecoderSupported: false,
    verbosity: VerbosityLevel.ERRORS,
  } as Parameters<typeof getDocument>[0]);
  try {
    const pdf = await loadingTask.promise;
    const pages: string[] = [];
    let collected = 0;
    for (let number = 1; number <= pdf.numPages && collected < maxChars; number += 1) {
      const page = await pdf.getPage(number);
      try {
        const content = await page.getTextContent();
        const text = pageText(content.items as PdfTextItem[]);
        pages.push(text);
        collected += text.length;
      } finally {
        page.cleanup();
      }
    }
    return pages.join('\n').slice(0, maxChars).trim();
  } finally {
    await loadingTask.destroy();
  }
}

let queue: Promise<void> = Promise.resolve();

self.addEventListener('message', (event: MessageEvent) => {
  const request = event.data as Partial<PdfTextRequest> | null;
  if (typeof request?.pdfTextRequest !== 'number' || !(request.bytes instanceof ArrayBuffer)) return;
  const { pdfTextRequest: id, bytes, maxChars = Infinity } = request;
  queue = queue.then(async () => {
    let answer: PdfTextAnswer;
    try {
      answer = { pdfTextAnswer: id, text: await readText(bytes, maxChars) };
    } catch (failure) {
      const error = failure instanceof Error ? failure : new Error(String(failure));
      answer = { pdfTextAnswer: id, error: { name: error.name, message: error.message } };
    }
    self.postMessage(answer);
  });
});
