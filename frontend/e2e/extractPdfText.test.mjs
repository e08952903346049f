/* global console, Worker, Blob, URL, TextEncoder */
// PDF text extraction in Debian's Chromium, with the real pdf.js module worker: the text of each page,
// the character limit, a file that is no PDF, and the time bound on a worker that never answers. The
// module is served from its source by the bundler's development server.

import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';
import { createServer } from 'vite';
import { launchBrowser } from './support.mjs';
import { textPdf } from '../test/fixtures/textPdf.mjs';

let server;
let browser;
let page;

before(async () => {
  server = await createServer({
    root: fileURLToPath(new URL('..', import.meta.url)),
    logLevel: 'error',
    server: { host: '127.0.0.1', port: 0, strictPort: false, hmr: false },
  });
  await server.listen();
  browser = await launchBrowser();
  page = await browser.context.newPage();
  page.on('pageerror', (error) => console.error('page error:', error));
  const { port } = server.httpServer.address();
  await page.goto(`http://127.0.0.1:${port}/`);
});

after(async () => {
  await browser?.close();
  await server?.close();
});

/** Runs extractPdfText in the page on the given bytes; resolves to {text} or {error, name, terminated}. */
function extract(bytes, options = {}) {
  return page.evaluate(
    async ({ data, silentWorker, timeLimitMs }) => {
      const { extractPdfText } = await import('/src/data/extractPdfText.ts');
      let terminated = false;
      const createWorker = silentWorker
        ? () => {
            const worker = new Worker(URL.createObjectURL(new Blob([''], { type: 'text/javascript' })), { type: 'module' });
            const stop = worker.terminate.bind(worker);
            worker.terminate = () => {
              terminated = true;
              stop();
            };
            return worker;
          }
        : undefined;
      try {
        const text = await extractPdfText(new Uint8Array(data), {
          ...(createWorker ? { createWorker } : {}),
          ...(timeLimitMs ? { timeLimitMs } : {}),
        });
        return { text };
      } catch (failure) {
        return { error: String(failure), name: failure?.name, terminated };
      }
    },
    { data: [...bytes], ...options },
  );
}

test('reads the text of every page, items joined by spaces and pages by a line feed', async () => {
  const result = await extract(textPdf([['Order to respond', 'within 30 days'], [], ['  Page three  ']]));
  assert.deepEqual(result, { text: 'Order to respond within 30 days\n\nPage three' });
});

test('stops at a million characters and never returns more', async () => {
  // 45 lines of 80 characters fit a page: about 3,600 characters a page, 300 pages.
  const line = 'x'.repeat(80);
  const pages = Array.from({ length: 300 }, () => Array.from({ length: 45 }, () => line));
  const result = await extract(textPdf(pages));
  assert.equal(result.text?.length, 1_000_000);
});

test('a file that is no PDF is a failure passed on to the caller', async () => {
  const result = await extract(new TextEncoder().encode('not a pdf at all'));
  assert.ok(result.error, JSON.stringify(result));
});

test('a worker that never answers is given up at the time limit and stopped', async () => {
  const started = Date.now();
  const result = await extract(textPdf([['late']]), { silentWorker: true, timeLimitMs: 500 });
  assert.equal(result.name, 'PdfTextTimeoutError', JSON.stringify(result));
  assert.equal(result.terminated, true);
  assert.ok(Date.now() - started < 10_000);
  // The next extraction is not held up by the stopped one.
  assert.deepEqual(await extract(textPdf([['after']])), { text: 'after' });
});
