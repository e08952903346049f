// The home list in browser mode, in Debian's Chromium against the built front end (run `npm run build`
// first): at 200, 2,000 and 10,000 cases of 50 events each in IndexedDB, the time from navigation to the
// first frame that shows the list's rows and to the frame that shows all of them, and the page's peak JS
// heap meanwhile (sampled through the DevTools protocol every 20 ms), for the first load after seeding
// (cold: every row derived, as after an install or a restore), the next loads (warm: rows kept), and a
// load after a change of the rules (every kept row under another stamp, so every row is derived again);
// then, at the largest size, the frames while the list is flicked down.
// Each figure is also appended to the benchmark table (scripts/bench-rows.mjs).

/* global console, document, performance, window, requestAnimationFrame, process, setTimeout, indexedDB, MessageChannel */
import { launchBrowser, startStaticServer } from '../e2e/support.mjs';
import { seedBrowserCases } from './seedBrowserCases.mjs';
import { appendBenchRow } from '../../scripts/bench-rows.mjs';

const EVENTS_PER_CASE = 50;
const SIZES = (process.env.HOME_LIST_SIZES ?? '200,2000,10000').split(',').map(Number);
const WARM_RUNS = 3;
const PAINT_GOAL_MS = 500;
/** The first rows of a cold load, by size. */
const COLD_FIRST_ROWS_GOAL_MS = { 2000: 1000, 10000: 3000 };
const MiB = 1024 * 1024;

// Set by the home list each time the rows it derived have been kept (frontend/src/data/useCasesList.ts).
const ROWS_KEPT_MARK = 'orvalin:home-list-kept';
const LIST_ROW = 'ul[aria-label="רשימת ההליכים"] > li';
// The list is marked busy while rows are still being derived.
const WHOLE_LIST_ROW = 'ul[aria-label="רשימת ההליכים"]:not([aria-busy]) > li';

// HOME_LIST_DIST names another build of the front end to measure (e.g. an earlier one, side by side).
const server = await startStaticServer(process.env.HOME_LIST_DIST || undefined);

/**
 * Navigates to the home page; the ms from navigation start to the first frame with rows and to the first
 * frame with every row, and the peak heap.
 */
async function loadHome(page, cdp) {
  // The previous page's garbage lives in the same renderer: collected first, so that it is not counted.
  await cdp.send('HeapProfiler.collectGarbage');
  let peak = 0;
  let sampling = true;
  const sampler = (async () => {
    while (sampling) {
      try {
        const { metrics } = await cdp.send('Performance.getMetrics');
        const used = metrics.find((metric) => metric.name === 'JSHeapUsedSize')?.value ?? 0;
        peak = Math.max(peak, used);
      } catch {
        // between documents: the next sample reads the new one
      }
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
  })();
  try {
    await page.goto(`${server.url}/`, { waitUntil: 'commit' });
    const painted = await page.waitForFunction((selector) => document.querySelector(selector) && performance.now(), LIST_ROW, {
      timeout: 300_000,
      polling: 'raf',
    });
    const ms = await painted.jsonValue();
    const whole = await page.waitForFunction((selector) => document.querySelector(selector) && performance.now(), WHOLE_LIST_ROW, {
      timeout: 600_000,
      polling: 'raf',
    });
    const wholeMs = await whole.jsonValue();
    // The frame that found the rows is painted next: one more frame before the heap sample stops.
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))));
    return { ms, wholeMs, peak };
  } finally {
    sampling = false;
    await sampler;
  }
}

/**
 * The frames while the page is flicked down the list, 400 pixels a frame, from its top, for at most 300
 * frames: the 95th percentile and the longest gap between frames, and the same of the page's own work
 * in a frame (from the start of its animation frame to the first task after the frame is drawn), which
 * tells a slow page from frames the compositor paced.
 */
async function scrollFrames(page) {
  return page.evaluate(async () => {
    window.scrollTo(0, 0);
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    const gaps = [];
    const work = [];
    const afterFrame = new MessageChannel();
    let frameStart = 0;
    afterFrame.port1.onmessage = () => work.push(performance.now() - frameStart);
    let last = performance.now();
    const bottom = () => document.documentElement.scrollHeight - window.innerHeight;
    await new Promise((resolve) => {
      const frame = (now) => {
        frameStart = performance.now();
        afterFrame.port2.postMessage(null);
        gaps.push(now - last);
        last = now;
        if (window.scrollY >= bottom() - 1 || gaps.length > 300) {
          resolve();
          return;
        }
        window.scrollBy(0, 400);
        requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);
    });
    await new Promise((resolve) => setTimeout(resolve, 0));
    afterFrame.port1.close();
    gaps.shift(); // the frame before the first scroll
    work.shift();
    const p95 = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length * 0.95)];
    return {
      p95: p95(gaps),
      longest: Math.max(...gaps),
      workP95: p95(work),
      workLongest: Math.max(...work),
      frames: gaps.length,
      distance: window.scrollY,
    };
  });
}

/**
 * Leaves every kept row under another stamp, as a change of the rules leaves them. Done from an address
 * the program has no screen for, so that no list is loaded (and derived again) meanwhile.
 */
async function changeTheRules(page) {
  await page.goto(`${server.url}/bench-no-screen`);
  await page.evaluate(
    () =>
      new Promise((resolve, reject) => {
        const open = indexedDB.open('velmora');
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const db = open.result;
          const tx = db.transaction('caseListCache', 'readwrite');
          const cursor = tx.objectStore('caseListCache').openCursor();
          cursor.onsuccess = () => {
            const at = cursor.result;
            if (!at) return;
            if (at.value.stamp !== undefined) at.update({ ...at.value, stamp: 'rules-before' });
            at.continue();
          };
          tx.oncomplete = () => {
            db.close();
            resolve();
          };
          tx.onerror = () => reject(tx.error);
        };
      }),
  );
}

/** Waits until the page has kept the rows it derived (its timeline mark), or gives up after `timeout` ms. */
async function waitForRowsKept(page, timeout) {
  await page
    .waitForFunction((mark) => performance.getEntriesByName(mark).length > 0, ROWS_KEPT_MARK, { timeout, polling: 100 })
    .catch(() => undefined);
}

const fmt = (ms) => `${Math.round(ms)} ms`;
const fmtMiB = (bytes) => `${(bytes / MiB).toFixed(1)} MiB`;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

for (const cases of SIZES) {
  const browser = await launchBrowser({ width: 1280, height: 800 });
  try {
    const page = await browser.context.newPage();
    const cdp = await browser.context.newCDPSession(page);
    await cdp.send('Performance.enable');
    await page.goto(`${server.url}/`);
    await page.getByRole('heading', { name: 'אין הליכים פעילים' }).waitFor();
    const seedStarted = performance.now();
    await seedBrowserCases(page, cases, EVENTS_PER_CASE);
    console.log(`${cases} cases x ${EVENTS_PER_CASE} events seeded in ${fmt(performance.now() - seedStarted)}`);

    const cold = await loadHome(page, cdp);
    // The cold load derives every row and keeps them after painting: a warm load is one that finds them
    // kept, so wait for the page to say so before loading again.
    await waitForRowsKept(page, 300_000);
    const warm = [];
    for (let run = 0; run < WARM_RUNS; run += 1) {
      warm.push(await loadHome(page, cdp));
      // Rows a warm load still had to derive (none, unless a keep was lost) are kept before the next one.
      await waitForRowsKept(page, 5_000);
    }
    await changeTheRules(page);
    const rules = await loadHome(page, cdp);
    await waitForRowsKept(page, 300_000);
    const warmMs = median(warm.map((w) => w.ms));
    const warmPeak = Math.max(...warm.map((w) => w.peak));
    const label = `${cases.toLocaleString('en-US')} cases x ${EVENTS_PER_CASE} events`;
    console.log(
      `home list, ${label}: navigation to painted rows cold ${fmt(cold.ms)} (every row ${fmt(cold.wholeMs)}), warm median ${fmt(warmMs)} ` +
        `(runs ${warm.map((w) => fmt(w.ms)).join(', ')}), after a change of the rules ${fmt(rules.ms)} (every row ${fmt(rules.wholeMs)}); ` +
        `peak JS heap cold ${fmtMiB(cold.peak)}, warm ${fmtMiB(warmPeak)}`,
    );
    const coldGoal = COLD_FIRST_ROWS_GOAL_MS[cases];
    appendBenchRow({
      group: 'home list',
      measure: `browser: navigation to the first painted rows, ${label}, cold (every row derived: after an install or a restore)`,
      figure: fmt(cold.ms),
      goal: coldGoal === undefined ? 'report' : `< ${coldGoal / 1000} s`,
      met: coldGoal === undefined ? null : cold.ms < coldGoal,
    });
    appendBenchRow({
      group: 'home list',
      measure: `browser: navigation to every row painted, ${label}, cold`,
      figure: fmt(cold.wholeMs),
      goal: 'report',
      met: null,
    });
    appendBenchRow({
      group: 'home list',
      measure: `browser: navigation to the first painted rows, ${label}, after a change of the rules (every kept row under another stamp)`,
      figure: fmt(rules.ms),
      goal: coldGoal === undefined ? 'report' : `< ${coldGoal / 1000} s`,
      met: coldGoal === undefined ? null : rules.ms < coldGoal,
    });
    appendBenchRow({
      group: 'home list',
      measure: `browser: navigation to every row painted, ${label}, after a change of the rules`,
      figure: fmt(rules.wholeMs),
      goal: 'report',
      met: null,
    });
    const hasGoal = cases <= 2000;
    appendBenchRow({
      group: 'home list',
      measure: `browser: navigation to painted rows, ${label}, warm (rows kept)`,
      figure: fmt(warmMs),
      goal: hasGoal ? `< ${PAINT_GOAL_MS} ms` : 'report',
      met: hasGoal ? warmMs < PAINT_GOAL_MS : null,
    });
    appendBenchRow({
      group: 'home list',
      measure: `browser: peak JS heap, ${label} (cold / warm)`,
      figure: `${fmtMiB(cold.peak)} / ${fmtMiB(warmPeak)}`,
      goal: 'report',
      met: null,
    });

    if (cases === Math.max(...SIZES)) {
      const scroll = await scrollFrames(page);
      console.log(
        `flicking down ${label} (${scroll.distance} px in ${scroll.frames} frames): ` +
          `95th percentile frame ${fmt(scroll.p95)}, longest ${fmt(scroll.longest)}; ` +
          `the page's work in a frame: 95th percentile ${fmt(scroll.workP95)}, longest ${fmt(scroll.workLongest)}`,
      );
      appendBenchRow({
        group: 'home list',
        measure: `browser: frames flicking down the list 400 px a frame, ${label}: 95th percentile (longest)`,
        figure: `${fmt(scroll.p95)} (longest ${fmt(scroll.longest)})`,
        goal: '< 17 ms (60 frames a second)',
        met: scroll.p95 < 17,
      });
      appendBenchRow({
        group: 'home list',
        measure: `browser: the page's work in a frame flicking down the list, ${label}: 95th percentile (longest)`,
        figure: `${fmt(scroll.workP95)} (longest ${fmt(scroll.workLongest)})`,
        goal: 'report',
        met: null,
      });
    }
  } finally {
    await browser.close();
  }
}
await server.close();
