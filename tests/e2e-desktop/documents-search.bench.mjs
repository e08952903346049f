// Benchmark (not a test): in the real window, with the page's own bundled modules, (a) the text of a
// 200-page PDF built here, with the time per page and the page thread's largest pause while it runs
// (a pause is what a typed key would wait for), and (b) the documents search over 1,000 documents of
// 100 KB of extracted text each, timed per keystroke. Prints figures; asserts no time.
import { textPdf } from '../../frontend/test/fixtures/textPdf.mjs';
import { appendBenchRow } from '../../scripts/bench-rows.mjs';
import { By } from 'selenium-webdriver';
import { makePdf } from './documents.mjs';
import { markTutorialSeen, newProfile, startProgram, waitForPage } from './harness.mjs';

const PAGES = Number(process.env.BENCH_PAGES ?? 200);
const DOCUMENTS = Number(process.env.BENCH_DOCUMENTS ?? 1000);
// The documents page writes a count above ten in digits grouped by thousands.
const DOCUMENTS_TEXT = DOCUMENTS.toLocaleString('en-US');
const TEXT_KB = Number(process.env.BENCH_TEXT_KB ?? 100);

const words = ['agreement', 'payment', 'hearing', 'witness', 'statement', 'custody', 'deadline', 'appeal', 'notice',
  'tenant', 'invoice', 'contract', 'meeting', 'medical', 'report', 'letter', 'schedule', 'transfer', 'account'];
const pages = [];
for (let p = 0; p < PAGES; p += 1) {
  const lines = [];
  for (let l = 0; l < 40; l += 1) {
    lines.push(`Page ${p + 1} line ${l + 1}: ${words[(p + l) % words.length]} ${words[(p * 7 + l * 3) % words.length]} and more text`);
  }
  pages.push(lines);
}
const pdfBytes = textPdf(pages);

const profile = newProfile();
const program = await startProgram(profile);
try {
  const { driver } = program;
  await waitForPage(driver);
  const figures = await driver.executeAsyncScript(
    `const [pdfBase64, documentCount, textKb, done] = arguments;
    (async () => {
      // The bundled chunks of the page, found by name in the page's own scripts.
      const scriptText = async (url) => (await fetch(url)).text();
      const entry = document.querySelector('script[type=module][src]').src;
      const seen = new Set();
      const found = {};
      const queue = [entry];
      while (queue.length && !(found.extract && found.queries && found.search)) {
        const url = queue.shift();
        if (seen.has(url)) continue;
        seen.add(url);
        const text = await scriptText(url);
        for (const match of text.matchAll(/([\\w.-]+)\\.js/g)) {
          const name = match[1].replace(/^.*\\//, '');
          const chunk = new URL('/assets/' + name + '.js', location.origin).href;
          if (name.startsWith('extractPdfText-')) found.extract = chunk;
          else if (name.startsWith('documentQueries-')) found.queries = chunk;
          else if (name.startsWith('documentSearch-')) found.search = chunk;
          else if (/-[\\w]{8}$/.test(name) && !seen.has(chunk)) queue.push(chunk);
        }
      }
      // The reader's exports carry short names in the bundle (or sit in the module's namespace object):
      // the one-file reader opens a reader, reads, and closes it.
      const extractChunk = await import(found.extract);
      const extractPdfText = Object.values(extractChunk)
        .flatMap((v) => (v && typeof v === 'object' ? Object.values(v) : [v]))
        .find((v) => typeof v === 'function' && String(v).includes('.extract(') && String(v).includes('.close()'));
      if (!extractPdfText) throw new Error('the text reader was not found in ' + found.extract);
      const extractModule = { extractPdfText };
      const queriesModule = await import(found.queries);
      // The prepared search may sit in the same chunk as the filter or in one of its own.
      const searchModule = found.search ? await import(found.search) : queriesModule;
      const SearchIndex = Object.values(searchModule).find((v) => typeof v === 'function' && typeof v.prototype?.warm === 'function');
      if (!SearchIndex) throw new Error('the prepared search was not found');
      // The search's exports carry short names in the bundle: the filter is the one reading the filters.
      const filterDocuments = Object.values(queriesModule).find((v) => typeof v === 'function' && v.length >= 4 &&
        String(v).includes('.association') && String(v).includes('.tag'));
      if (!filterDocuments) throw new Error('the search function was not found in ' + found.queries);

      // The page thread's pauses: the largest gap between timer ticks (frames are rarely painted under
      // a virtual display, so their gaps say nothing there).
      const watch = () => {
        let running = true, lastTick = performance.now(), tickGap = 0, ticks = 0;
        const tick = () => { const now = performance.now(); tickGap = Math.max(tickGap, now - lastTick); lastTick = now; ticks += 1; if (running) setTimeout(tick, 0); };
        setTimeout(tick, 0);
        return () => { running = false; return { tickGap, ticks }; };
      };
      const idleStop = watch();
      await new Promise((r) => setTimeout(r, 2000));
      const idle = idleStop();

      // The reader takes the bytes over (as the program hands it bytes just read from the store): each
      // extraction gets a fresh copy, made before its time starts.
      const binary = atob(pdfBase64);
      const fresh = () => {
        const bytes = new Uint8Array(binary.length);
        for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
        return bytes;
      };
      const bytes = fresh();
      const stop = watch();
      const t0 = performance.now();
      const text = await extractModule.extractPdfText(bytes);
      const extractMs = performance.now() - t0;
      const during = stop();
      const secondBytes = fresh();
      const stopSecond = watch();
      const t1 = performance.now();
      await extractModule.extractPdfText(secondBytes);
      const secondMs = performance.now() - t1;
      const duringSecond = stopSecond();

      // 1,000 documents, each with its own 100 KB of text from a small vocabulary.
      const vocabulary = ['agreement', 'payment', 'hearing', 'witness', 'statement', 'custody', 'deadline', 'appeal',
        'notice', 'tenant', 'invoice', 'meeting', 'medical', 'report', 'letter', 'schedule', 'transfer', 'account',
        'הסכם', 'תשלום', 'דיון', 'עדות', 'מכתב', 'דוח'];
      let seed = 12345;
      const random = () => { seed = (seed * 1103515245 + 12345) & 0x7fffffff; return seed; };
      const documents = [];
      for (let d = 0; d < documentCount; d += 1) {
        const parts = [];
        let length = 0;
        while (length < textKb * 1024) { const w = vocabulary[random() % vocabulary.length] + (random() % 1000); parts.push(w); length += w.length + 1; }
        documents.push({ id: 'doc' + d, caseId: 'bench', originalFilename: 'file' + d + '.pdf', title: 'Document ' + d,
          docType: 'other', documentDate: null, description: 'Description of document ' + d, tags: ['tag' + (d % 10)],
          mimeType: 'application/pdf', sizeBytes: 100000, checksumSha256: '', searchText: parts.join(' ').slice(0, textKb * 1024),
          createdAt: '2026-01-01T00:00:00.000Z', updatedAt: '2026-01-01T00:00:00.000Z' });
      }
      // The page prepares the texts right after the documents load, in slices between keystrokes:
      // the time until all are ready, and the page thread's largest pause meanwhile.
      const index = new SearchIndex();
      const warmStop = watch();
      const w0 = performance.now();
      await index.warm(documents.map((document) => ({ document, alias: 'Bench case' }))).done;
      const warmMs = performance.now() - w0;
      const warming = warmStop();
      // A keystroke: the documents kept, and the reason shown on each kept row, as the page does.
      const filters = (search) => ({ search, type: 'all', tag: 'all' });
      const reason = Object.values(queriesModule).find((v) => typeof v === 'function' && String(v).includes('.reason('));
      const time = (search) => {
        const s = performance.now();
        const keptList = filterDocuments(documents, [], 'Bench case', filters(search), index);
        const key = search.trim().toLowerCase();
        for (const d of keptList) reason(d, key, index, 'Bench case');
        return { ms: performance.now() - s, kept: keptList.length };
      };
      const typed = (word) => Array.from(word, (_, i) => ({ query: word.slice(0, i + 1), ...time(word.slice(0, i + 1)) }));
      const first = typed('contract');        // the first keystroke after the load
      const second = typed('zzqx');           // found nowhere
      const third = typed('payment999');      // found in some
      const fourth = typed('Document 999');   // found by the title
      // Deleting back, then a text of two words (read in the whole texts).
      const fifth = ['payment99', 'payment9', 'payment', 'payment 1', 'payment 12', 'payment 123'].map((query) => ({ query, ...time(query) }));
      return { pages: ${PAGES}, extractMs, secondMs, chars: text.length, idle, during, duringSecond, first, second, third, fourth, fifth, warmMs, warming,
               documents: documents.length, bytes: binary.length };
    })().then(done, (error) => done({ error: String(error?.message ?? "") + " " + String(error?.stack ?? error) }));`,
    Buffer.from(pdfBytes).toString('base64'),
    DOCUMENTS,
    TEXT_KB,
  );
  if (figures.error) {
    console.log(`failed: ${figures.error}`);
    process.exitCode = 1;
  } else {
    const ms = (v) => `${v.toFixed(1)} ms`;
    const later = [...figures.first.slice(1), ...figures.second, ...figures.third, ...figures.fourth, ...figures.fifth];
    const laterMax = Math.max(...later.map((k) => k.ms));
    const sorted = later.map((k) => k.ms).sort((a, b) => a - b);
    const laterMedian = sorted[Math.floor(sorted.length / 2)];
    const rows = [
      [`extraction, ${figures.pages}-page PDF (${(figures.bytes / 1024).toFixed(0)} KB, ${figures.chars} chars), total`, ms(figures.extractMs), '-'],
      ['extraction, per page (first run)', ms(figures.extractMs / figures.pages), '-'],
      ['extraction, per page (second run)', ms(figures.secondMs / figures.pages), '-'],
      ['page thread: largest timer gap, first extraction', ms(figures.during.tickGap), 'no block (< 50 ms)'],
      ['page thread: largest timer gap, second extraction', ms(figures.duringSecond.tickGap), 'no block (< 50 ms)'],
      ['page thread: largest timer gap, idle (2 s)', ms(figures.idle.tickGap), '-'],
      [`search, ${figures.documents} docs x ${TEXT_KB} KB: preparing the texts after the load, total`, ms(figures.warmMs), '-'],
      ['page thread: largest timer gap, preparing the texts', ms(figures.warming.tickGap), 'no block (< 50 ms)'],
      [`search: first keystroke "c" after the load`, ms(figures.first[0].ms), '< 50 ms'],
      ['search: later keystrokes, median', ms(laterMedian), '< 50 ms'],
      ['search: later keystrokes, slowest', ms(laterMax), '< 50 ms'],
    ];
    for (const [name, list] of [['contract', figures.first], ['zzqx', figures.second], ['payment999', figures.third], ['Document 999', figures.fourth], ['payment99 … payment 123', figures.fifth]]) {
      rows.push([`search: "${name}" per keystroke (kept)`, list.map((k) => `${k.ms.toFixed(1)}(${k.kept})`).join(' '), '< 50 ms']);
    }
    const width = Math.max(...rows.map((r) => r[0].length));
    const width2 = Math.max(...rows.map((r) => r[1].length));
    console.log(`${'measure'.padEnd(width)} | ${'figure'.padEnd(width2)} | goal`);
    console.log(`${'-'.repeat(width)}-|-${'-'.repeat(width2)}-|-----`);
    for (const [a, b, c] of rows) console.log(`${a.padEnd(width)} | ${b.padEnd(width2)} | ${c}`);
    const row = (measure, value, goal = '< 50 ms') =>
      appendBenchRow({ group: 'documents', measure, figure: ms(value), goal, met: value < 50 });
    const corpus = `${figures.documents} docs x ${TEXT_KB} KB text`;
    row(`search, ${corpus}: first keystroke after the load`, figures.first[0].ms);
    row(`search, ${corpus}: later keystroke, median`, laterMedian);
    row(`search, ${corpus}: later keystroke, slowest`, laterMax);
    row(`search, ${corpus}: page thread's largest pause while preparing the texts`, figures.warming.tickGap, 'no block (< 50 ms)');
    row(`text extraction, ${figures.pages}-page PDF: page thread's largest pause`, Math.max(figures.during.tickGap, figures.duringSecond.tickGap), 'no block (< 50 ms)');
    appendBenchRow({ group: 'documents', measure: `text extraction, ${figures.pages}-page PDF: time per page`, figure: ms(figures.extractMs / figures.pages), goal: '-', met: null });
  }

  // The same corpus in the program's own documents page: stored through the core, then searched by
  // typing into the page's search field. What a user feels: the page thread's longest pause while the
  // keys go in (each key waits at most that long), and the time from the last key until the list shows
  // the answer.
  if (!figures.error && !process.env.BENCH_SKIP_PAGE) {
    await markTutorialSeen(driver);
    const caseId = 'bench_documents_case';
    const stored = await driver.executeAsyncScript(
      `const [caseId, documentCount, textKb, pdf, done] = arguments;
      (async () => {
        const invoke = (command, args) => window.__ORVALIN_BRIDGE__.invoke(command, args);
        const createdAt = new Date(Date.now() - 86400000).toISOString();
        const none = { actorIds: [], targetIds: [], relatedReliefIds: [], relatedDirectiveIds: [], supersedesEventIds: [], dependsOnEventIds: [] };
        await invoke('create_case', { caseRecord: { id: caseId, alias: 'Bench case', procedureType: 'administrative_petition', createdAt },
          firstEvent: { id: caseId + '_filed', caseId, type: 'PETITION_FILED', recordedAt: createdAt, status: 'active', ...none,
            payload: { initialSetup: { petitioners: [{ id: 'p1', label: 'A' }], respondents: [{ id: 'r1', label: 'B' }], reliefs: [] } } } });
        const vocabulary = ['agreement', 'payment', 'hearing', 'witness', 'statement', 'custody', 'deadline', 'appeal',
          'notice', 'tenant', 'invoice', 'meeting', 'medical', 'report', 'letter', 'schedule', 'transfer', 'account',
          'הסכם', 'תשלום', 'דיון', 'עדות', 'מכתב', 'דוח'];
        let seed = 12345;
        const random = () => { seed = (seed * 1103515245 + 12345) & 0x7fffffff; return seed; };
        const t0 = performance.now();
        for (let d = 0; d < documentCount; d += 1) {
          const parts = [];
          let length = 0;
          while (length < textKb * 1024) { const w = vocabulary[random() % vocabulary.length] + (random() % 1000); parts.push(w); length += w.length + 1; }
          const record = await invoke('create_document_from_bytes', { input: { id: 'doc' + d, caseId, originalFilename: 'file' + d + '.pdf',
            title: 'Document ' + d, docType: 'other', tags: ['tag' + (d % 10)], description: 'Description of document ' + d,
            createdAt: '2026-01-01T00:00:00.000Z', associations: [] }, fileBytes: pdf });
          // Stored as the program's reader stores a text: behind its mark (documentText.ts).
          await invoke('update_document_metadata', { document: { ...record, searchText: '\u00022\u0003' + parts.join(' ').slice(0, textKb * 1024) }, associations: [] });
        }
        return { storeMs: performance.now() - t0 };
      })().then(done, (error) => done({ error: String(error?.message ?? JSON.stringify(error)) }));`,
      caseId,
      DOCUMENTS,
      TEXT_KB,
      Array.from(makePdf('bench')),
    );
    if (stored.error) throw new Error(`storing the documents failed: ${stored.error}`);
    const typeInPage = async (word, expected) => {
      const field = await driver.findElement(By.css("input[aria-label='חיפוש מסמכים']"));
      await driver.executeScript(
        `const w = window.__benchWatch = { running: true, last: performance.now(), gap: 0 };
         const tick = () => { const now = performance.now(); w.gap = Math.max(w.gap, now - w.last); w.last = now; if (w.running) setTimeout(tick, 0); };
         setTimeout(tick, 0);`,
      );
      await field.sendKeys(word);
      const keysDone = await driver.executeScript('return performance.now();');
      const settled = await driver.executeAsyncScript(
        `const [expected, done] = arguments;
         const check = () => { if (document.body.innerText.includes(expected)) { window.__benchWatch.running = false; done({ at: performance.now(), gap: window.__benchWatch.gap }); } else setTimeout(check, 1); };
         check();`,
        expected,
      );
      const result = { word, gap: settled.gap, settleMs: settled.at - keysDone };
      await driver.executeScript("document.querySelector(\"input[aria-label='חיפוש מסמכים']\").blur();");
      // Clear the field for the next word, as a user would, and let the full list come back.
      await field.sendKeys('\uE009a\uE000\uE017');
      await driver.wait(async () => (await driver.executeScript('return document.body.innerText;')).includes(`${DOCUMENTS_TEXT} מסמכים בתיק`), 60000);
      return result;
    };
    const pageStart = Date.now();
    await driver.get(`app://localhost/case/${caseId}/documents`);
    await driver.wait(async () => (await driver.executeScript('return document.body.innerText;')).includes(`${DOCUMENTS_TEXT} מסמכים בתיק`), 120000);
    const listedMs = Date.now() - pageStart;
    // Typed at once after the list shows (while the texts are still being prepared), then again later.
    const early = await typeInPage('contract', `אין מסמכים תואמים מתוך ${DOCUMENTS_TEXT} מסמכים בתיק`);
    await new Promise((r) => setTimeout(r, 15000));
    const late = [
      await typeInPage('payment999', `מתוך ${DOCUMENTS_TEXT} מסמכים בתיק`),
      await typeInPage('zzqx', `אין מסמכים תואמים מתוך ${DOCUMENTS_TEXT} מסמכים בתיק`),
      await typeInPage('Document 99', `11 מסמכים תואמים מתוך ${DOCUMENTS_TEXT} מסמכים בתיק`),
    ];
    const ms = (v) => `${v.toFixed(1)} ms`;
    console.log(`\ndocuments page in the window: ${DOCUMENTS} documents stored in ${(stored.storeMs / 1000).toFixed(1)} s, listed ${listedMs} ms after opening the page`);
    for (const [when, r] of [['right after the list shows', early], ...late.map((r) => ['later', r])]) {
      console.log(`  typing "${r.word}" ${when}: page thread's longest pause ${ms(r.gap)}, list answered ${ms(r.settleMs)} after the last key`);
    }
    const corpus = `${DOCUMENTS} docs x ${TEXT_KB} KB text`;
    const worstLate = Math.max(...late.map((r) => r.gap));
    appendBenchRow({ group: 'documents', measure: `search page, ${corpus}: longest pause while typing right after the list shows`, figure: ms(early.gap), goal: '< 50 ms', met: early.gap < 50 });
    appendBenchRow({ group: 'documents', measure: `search page, ${corpus}: longest pause while typing, texts prepared`, figure: ms(worstLate), goal: '< 50 ms', met: worstLate < 50 });
    const worstSettle = Math.max(...late.map((r) => r.settleMs));
    appendBenchRow({ group: 'documents', measure: `search page, ${corpus}: list answered after the last key, slowest`, figure: ms(worstSettle), goal: '-', met: null });
  }
} finally {
  await program.stop();
  profile.remove();
}
