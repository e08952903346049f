// Time to show the case page of a long case (500 events, 40 court directives) in Debian's Chromium
// against the built front end (run `npm run build` first): from the route change inside the running
// program to the page with its rows, which covers the IndexedDB read, the derivation and the render.
// Beside it, the same events read straight from IndexedDB: the floor of the figure; and the same case
// after the user corrected every tenth event, whose replay puts each correction in its event's place.

/* global console, indexedDB, document, performance, history, dispatchEvent, PopStateEvent, requestAnimationFrame */
import { launchBrowser, startStaticServer, storeInBrowserDb } from '../e2e/support.mjs';
import { buildLongCase, withCorrections } from './longCase.mjs';
import { appendBenchRow } from '../../scripts/bench-rows.mjs';

const now = Date.now();
const { caseRecord, events, directiveCount } = buildLongCase(now);
const twin = buildLongCase(now, events.length, 'bench_corrected_case');
const correctedCase = { ...twin.caseRecord, alias: `${caseRecord.alias} שתוקנה` };
const correctedEvents = withCorrections(twin.events);

const server = await startStaticServer();
const browser = await launchBrowser({ width: 1280, height: 800 });
const page = await browser.context.newPage();
await page.goto(`${server.url}/`);
await page.getByRole('heading', { name: 'אין הליכים פעילים' }).waitFor();

await storeInBrowserDb(page, [
  { caseRecord, events },
  { caseRecord: correctedCase, events: correctedEvents },
]);

/**
 * Moves the running program to a route and waits, frame by frame, until the case page shows its rows
 * (`alias` given) or the home list stands again; measured inside the page.
 */
function routeTo(path, alias) {
  return page.evaluate(
    ({ path, alias }) =>
      new Promise((resolve) => {
        const started = performance.now();
        history.pushState({}, '', path);
        dispatchEvent(new PopStateEvent('popstate'));
        const ready = () => {
          const rows = document.querySelector('[data-directive-id]') !== null;
          if (alias === null) return !rows && document.querySelector('main h2') !== null;
          return rows && document.querySelector('h1')?.textContent === alias;
        };
        const check = () => (ready() ? resolve(performance.now() - started) : requestAnimationFrame(check));
        check();
      }),
    { path, alias },
  );
}

const showCase = (record = caseRecord) => routeTo(`/case/${record.id}`, record.alias);
const showHome = () => routeTo('/', null);

async function rawRead() {
  return page.evaluate(async (caseId) => {
    const db = await new Promise((resolve, reject) => {
      const open = indexedDB.open('velmora');
      open.onsuccess = () => resolve(open.result);
      open.onerror = () => reject(open.error);
    });
    const started = performance.now();
    const count = await new Promise((resolve, reject) => {
      const request = db.transaction('events').objectStore('events').index('caseId').getAll(caseId);
      request.onsuccess = () => resolve(request.result.length);
      request.onerror = () => reject(request.error);
    });
    const elapsed = performance.now() - started;
    db.close();
    return { count, elapsed };
  }, caseRecord.id);
}

try {
  const raw = await rawRead();
  console.log(`raw read of the case's ${raw.count} events in the page: ${raw.elapsed.toFixed(1)} ms`);
  // Warm-up: the page's module is loaded on the first visit.
  await showCase();
  await showHome();
  // The two cases alternate, so that both meet the machine in the same state.
  const times = { plain: [], corrected: [] };
  for (let run = 0; run < 9; run += 1) {
    times.plain.push(await showCase());
    await showHome();
    times.corrected.push(await showCase(correctedCase));
    await showHome();
  }
  const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
  const runs = (list) => list.map((t) => t.toFixed(0)).join(', ');
  const plain = median(times.plain);
  const corrected = median(times.corrected);
  console.log(
    `case page, ${events.length} events and ${directiveCount} directives: route change to rendered page ` +
      `median ${plain.toFixed(0)} ms (goal: under 100 ms; runs: ${runs(times.plain)} ms)`,
  );
  const correctionCount = correctedEvents.length - events.length;
  console.log(
    `the same case with ${correctionCount} corrections: median ${corrected.toFixed(0)} ms (runs: ${runs(times.corrected)} ms), ` +
      `${(corrected / plain).toFixed(2)} times the plain case`,
  );
  appendBenchRow({
    group: 'case page',
    measure: `browser: route change to the rendered case page, ${events.length} events and ${directiveCount} directives (median of 9)`,
    figure: `${plain.toFixed(0)} ms`,
    goal: '< 100 ms',
    met: plain < 100,
  });
  appendBenchRow({
    group: 'case page',
    measure: `browser: the same case after ${correctionCount} corrections, each replayed in its event's place (median of 9)`,
    figure: `${corrected.toFixed(0)} ms (${(corrected / plain).toFixed(2)}× the plain case)`,
    goal: '< 100 ms',
    met: corrected < 100,
  });
} finally {
  await browser.close();
  await server.close();
}
