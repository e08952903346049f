/* global console, Worker, Blob, URL, TextEncoder */
// PDF text extraction in Debian's Chromium, with the real text worker and pdf.js: Hebrew decisions and
// a two-column page as cairo and Pango (every GTK program), Chromium and LibreOffice print them, files
// of several other kinds (Hebrew text through a font's Unicode map, drawing only, a damaged file), the
// character limit, a file that is no PDF, and the time bound on a worker that never answers. The module
// is served from its source by the bundler's development server.

import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';
import { createServer } from 'vite';
import { launchBrowser } from './support.mjs';
import { readFileSync } from 'node:fs';
import { pdfFile, textPdf } from '../test/fixtures/textPdf.mjs';
import { COLUMNS, DECISION } from '../test/fixtures/hebrewPdfs/texts.mjs';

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
  // An empty page of the server's origin: the modules are imported into it, and the program itself
  // (which a loaded machine takes long to transform and start) is never loaded.
  const { port } = server.httpServer.address();
  const blank = `http://127.0.0.1:${port}/__blank`;
  await page.route(blank, (route) => route.fulfill({ contentType: 'text/html', body: '<!doctype html><title>extraction</title>' }));
  await page.goto(blank);
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// The reader's own time limit guards the program against a file that never ends; here the development
// server may still be preparing pdf.js for the worker when the first file is read on a loaded machine,
// so the files are given as long as the run itself allows (the time-limit test sets its own).
const NO_TIME_LIMIT = 24 * 60 * 60 * 1000;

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
    { data: [...bytes], timeLimitMs: NO_TIME_LIMIT, ...options },
  );
}

test('reads the text of every page: each line of a page on a line of its own, pages joined by a line feed', async () => {
  const result = await extract(textPdf([['Order to respond', 'within 30 days'], [], ['  Page three  ']]));
  assert.deepEqual(result, { text: 'Order to respond\nwithin 30 days\n\nPage three' });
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

/** One page whose content stream is `ops`, with F1 a two-byte font whose codes map to the given letters. */
function onePagePdf(ops, letters = []) {
  const hex = (n) => n.toString(16).toUpperCase().padStart(4, '0');
  const map = letters.map((c, i) => `<${hex(i + 1)}> <${hex(c.codePointAt(0))}>`).join('\n');
  const cmap = [
    '/CIDInit /ProcSet findresource begin 12 dict begin begincmap',
    '/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def',
    '/CMapName /Adobe-Identity-UCS def /CMapType 2 def',
    '1 begincodespacerange <0000> <FFFF> endcodespacerange',
    `${letters.length} beginbfchar\n${map}\nendbfchar`,
    'endcmap CMapName currentdict /CMap defineresource pop end end',
  ].join('\n');
  return pdfFile(
    [
      '<< /Type /Catalog /Pages 2 0 R >>',
      '<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
      '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>',
      `<< /Length ${ops.length} >>\nstream\n${ops}\nendstream`,
      '<< /Type /Font /Subtype /Type0 /BaseFont /HebrewSans /Encoding /Identity-H /DescendantFonts [6 0 R] /ToUnicode 8 0 R >>',
      '<< /Type /Font /Subtype /CIDFontType2 /BaseFont /HebrewSans /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 7 0 R /DW 600 >>',
      '<< /Type /FontDescriptor /FontName /HebrewSans /Flags 32 /FontBBox [0 -200 1000 900] /ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 >>',
      `<< /Length ${cmap.length} >>\nstream\n${cmap}\nendstream`,
    ],
    1,
  );
}

// The letters of "שלום עולם", in the order a right-to-left line is drawn: its last letter leftmost.
const HEBREW = [...'שלוםע'];
const code = (letter) => (HEBREW.indexOf(letter) + 1).toString(16).padStart(4, '0');
const drawnRightToLeft = (word) => `<${[...word].reverse().map(code).join('')}>`;

const complete = textPdf([['Order to respond'], ['within 30 days']]);
const cases = [
  ['two pages: their texts joined by a line feed', complete, { text: 'Order to respond\nwithin 30 days' }],
  ['an empty page', textPdf([[]]), { text: '' }],
  [
    'Hebrew text through the font\'s Unicode map',
    onePagePdf(`BT /F1 12 Tf 300 700 Td ${drawnRightToLeft('שלום')} Tj ET\nBT /F1 12 Tf 300 680 Td ${drawnRightToLeft('עולם')} Tj ET`, HEBREW),
    { text: 'שלום\nעולם' },
  ],
  ['drawing only, no text layer', onePagePdf('0.5 w 36 36 m 500 700 l S 100 100 200 50 re f'), { text: '' }],
  // The header and the first objects, cut off before the pages, the cross-reference table and the trailer.
  ['a damaged file (cut short)', complete.slice(0, 60), 'failure'],
];

for (const [name, bytes, expected] of cases) {
  test(`extraction: ${name}`, async () => {
    const result = await extract(bytes);
    if (expected === 'failure') assert.ok(result.error && result.text === undefined, JSON.stringify(result));
    else assert.deepEqual(result, expected);
  });
}

// Hebrew PDFs as three programs print them (made once by test/fixtures/hebrewPdfs/make.mjs). Each must
// read as what was printed: every word whole and in the order written, numbers and Latin words in
// their places, and each line of the text a piece of one paragraph (so no line of one column runs on
// into the other). Where a paragraph wraps depends on the program, so the paragraphs are compared with
// the lines joined.
const producers = ['cairo', 'chromium', 'libreoffice'];
const pages = [
  ['a decision with numbers, dates and Latin words', 'decision', DECISION],
  ['a page in two columns under a heading (the right column first)', 'columns', [...COLUMNS.header, ...COLUMNS.right, ...COLUMNS.left]],
];
const fixture = (name) => new Uint8Array(readFileSync(new URL(`../test/fixtures/hebrewPdfs/${name}.pdf`, import.meta.url)));
const oneLine = (text) => text.replace(/\s+/g, ' ').trim();

for (const producer of producers) {
  for (const [what, name, paragraphs] of pages) {
    test(`Hebrew PDF printed by ${producer}: ${what}`, async () => {
      const result = await extract(fixture(`${producer}-${name}`));
      assert.equal(typeof result.text, 'string', JSON.stringify(result));
      assert.equal(oneLine(result.text), oneLine(paragraphs.join(' ')));
      // Line breaks are kept: the first paragraph (a heading) is a line of its own, and no line runs
      // across two paragraphs.
      const lines = result.text.split('\n');
      assert.equal(lines[0], paragraphs[0]);
      for (const line of lines) {
        assert.ok(paragraphs.some((p) => p.includes(line)), `"${line}" is not a piece of one paragraph`);
      }
    });
  }
}
