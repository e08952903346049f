/* global URL, console, window, document, NodeFilter, indexedDB, atob, createImageBitmap, Blob, OffscreenCanvas */
// Shared pieces of the end-to-end runs: a static server for the built front end on 127.0.0.1 (with the
// page served for every route, as the window does), and Debian's Chromium started headless with a fresh
// profile. Never a downloaded browser.

import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, rmSync, statSync, mkdirSync } from 'node:fs';
import { extname, join, normalize, resolve, dirname } from 'node:path';
import { tmpdir } from 'node:os';
import { fileURLToPath } from 'node:url';
import { after, before } from 'node:test';
import { chromium } from 'playwright-core';
import ICAL from 'ical.js';
import { noLinks } from '../test/fixtures/eventLinks.mjs';

const here = dirname(fileURLToPath(import.meta.url));
export const DIST_DIR = resolve(here, '../dist');
export const ARTIFACTS_DIR = resolve(here, '../../test-artifacts/e2e');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.woff2': 'font/woff2',
  '.json': 'application/json',
  '.mjs': 'text/javascript; charset=utf-8',
};

export function startStaticServer(root = DIST_DIR) {
  const index = readFileSync(join(root, 'index.html'));
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url ?? '/', 'http://127.0.0.1').pathname);
    const file = normalize(join(root, path));
    if (file.startsWith(root) && path !== '/') {
      try {
        if (statSync(file).isFile()) {
          res.writeHead(200, { 'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream' });
          res.end(readFileSync(file));
          return;
        }
      } catch {
        // not a file: fall through to the page
      }
      if (path.startsWith('/assets/') || path.startsWith('/fonts/')) {
        res.writeHead(404);
        res.end();
        return;
      }
    }
    res.writeHead(200, { 'Content-Type': TYPES['.html'] });
    res.end(index);
  });
  return new Promise((resolvePromise) => {
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      resolvePromise({ url: `http://127.0.0.1:${port}`, close: () => new Promise((r) => server.close(r)) });
    });
  });
}

export const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

export const TUTORIAL_STORE_KEY = 'velmora-tutorial';

/**
 * The tutorial store as a user who has closed the tutorial leaves it. It runs in every frame, the
 * engine's own PDF viewer in a document's frame too, which has no storage.
 */
export function markTutorialSeen(key) {
  const store = window.localStorage;
  if (store && store.getItem(key) === null) {
    store.setItem(key, JSON.stringify({ state: { hasSeenTutorial: true, requestedStep: null }, version: 0 }));
  }
}

/**
 * Chromium with a fresh profile folder; `close` ends it and removes the folder. The tutorial that a
 * fresh profile shows at the first start is marked seen before any page loads, unless `firstStart`
 * asks for a first start as a new user sees it. `locale` is the browser's language (Hebrew unless said).
 */
/** How long a wait may last before the test gives up on the state it waits for. */
export const LOADED_MACHINE_TIMEOUT = 120_000;

export async function launchBrowser(viewport = { width: 1280, height: 800 }, { firstStart = false, locale = 'he-IL' } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'orvalin-e2e-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: CHROMIUM_ARGS,
    viewport,
    locale,
    timezoneId: 'Asia/Jerusalem',
  });
  // Every wait of a test is for a state; the limit only ends a test that would never get there. A machine
  // busy with other work can take well over Playwright's 30 seconds to load and draw a page.
  context.setDefaultTimeout(LOADED_MACHINE_TIMEOUT);
  context.setDefaultNavigationTimeout(LOADED_MACHINE_TIMEOUT);
  if (!firstStart) await context.addInitScript(markTutorialSeen, TUTORIAL_STORE_KEY);
  return {
    context,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

/**
 * The start-up of a browser test file: before its tests, the built front end served and Chromium
 * started (and, with `withPage`, one page opened whose errors go to the log); after them, both ended.
 * Call it at the top level of the file; the returned object is filled before the first test. Work the
 * file needs done before its tests, on the started run, goes in `setUp`: a `before` hook of the file's
 * own may run while this start-up is still under way.
 */
export function useBrowserRun({ viewport = { width: 1280, height: 800 }, withPage = false, pageTimeout, locale, setUp } = {}) {
  const run = { server: undefined, browser: undefined, page: undefined };
  before(async () => {
    run.server = await startStaticServer();
    run.browser = await launchBrowser(viewport, { locale });
    if (withPage) {
      run.page = await run.browser.context.newPage();
      if (pageTimeout !== undefined) run.page.setDefaultTimeout(pageTimeout);
      run.page.on('pageerror', (error) => console.error('page error:', error));
    }
    await setUp?.(run);
  });
  after(async () => {
    await run.browser?.close();
    await run.server?.close();
  });
  return run;
}

/**
 * A browser run with one page on which the case list was opened and `records` stored (see
 * `storeInBrowserDb`) before the file's tests; `onPage` is handed the page first, for the file to keep.
 */
export function useSeededBrowserRun(records, onPage) {
  return useBrowserRun({
    withPage: true,
    async setUp(started) {
      onPage(started.page);
      await openHome(started.page, started.server.url);
      await storeInBrowserDb(started.page, records);
    },
  });
}

/**
 * Reads `read()` again at every frame the page draws until `holds` is true of what it gives, and gives
 * that: for a state the page reaches in the background (a write settling, a reload after a toast).
 * Fails, naming `what` and the last value read, only after the limit of a loaded machine.
 */
export async function readUntil(page, read, holds, what) {
  const deadline = Date.now() + LOADED_MACHINE_TIMEOUT;
  for (;;) {
    const value = await read();
    if (holds(value)) return value;
    if (Date.now() > deadline) throw new Error(`waited in vain for ${what}; last read: ${JSON.stringify(value)}`);
    await page.evaluate(() => new Promise((resolve) => window.requestAnimationFrame(() => resolve())));
  }
}

export function screenshotPath(name) {
  mkdirSync(ARTIFACTS_DIR, { recursive: true });
  return join(ARTIFACTS_DIR, `${name}.png`);
}

/**
 * Screenshots of the page as it stands at 1280 and at 1000 pixels (`<name>-1280.png`, `<name>-1000.png`),
 * the whole page unless `fullPage` is false; the page is left at 1280 by 800.
 */
export async function screenshotAtBothWidths(page, name, { height = 900, fullPage = true } = {}) {
  for (const width of [1280, 1000]) {
    await page.setViewportSize({ width, height });
    await page.screenshot({ path: screenshotPath(`${name}-${width}`), fullPage });
  }
  await page.setViewportSize({ width: 1280, height: 800 });
}

/**
 * Writes case records and their events straight into the page's browser database (the program must
 * have opened it already), as another window of the program would. A running page caches what it read:
 * it sees these records after a reload or on a page it has not read yet.
 */
export function storeInBrowserDb(page, records) {
  return page.evaluate(
    (all) =>
      new Promise((resolve, reject) => {
        const open = indexedDB.open('velmora');
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          // As the program writes: the list's kept rows of the cases written are dropped with the write.
          const kept = open.result.objectStoreNames.contains('caseListCache') ? ['caseListCache'] : [];
          const tx = open.result.transaction(['cases', 'events', ...kept], 'readwrite');
          for (const { caseRecord, events } of all) {
            tx.objectStore('cases').put(caseRecord);
            for (const event of events) tx.objectStore('events').put(event);
            if (kept.length > 0) tx.objectStore('caseListCache').delete(caseRecord.id);
          }
          tx.oncomplete = () => {
            open.result.close();
            resolve();
          };
          tx.onerror = () => reject(tx.error);
        };
      }),
    records,
  );
}

/** Every case record the page's browser database holds (none before the program has made its stores). */
export function storedCases(page) {
  return page.evaluate(
    () =>
      new Promise((resolve, reject) => {
        const open = indexedDB.open('velmora');
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          if (!open.result.objectStoreNames.contains('cases')) {
            open.result.close();
            resolve([]);
            return;
          }
          const all = open.result.transaction('cases').objectStore('cases').getAll();
          all.onsuccess = () => {
            open.result.close();
            resolve(all.result);
          };
          all.onerror = () => reject(all.error);
        };
      }),
  );
}

/**
 * A petition filed on `filed` (YYYY-MM-DD) by העמותה against העירייה and היזם, asking to cancel a
 * permit, with nothing after its filing: the case the tests of dates entered after the fact start from.
 */
export function petitionFiledOn(caseId, alias, filed) {
  return {
    caseRecord: { id: caseId, alias, procedureType: 'administrative_petition', filingDate: filed, createdAt: `${filed}T07:00:00.000Z` },
    events: [
      {
        id: `${caseId}_filed`, caseId, type: 'PETITION_FILED', recordedAt: `${filed}T07:00:00.000Z`, status: 'active', ...noLinks(),
        occurredAt: filed,
        payload: {
          initialSetup: {
            petitioners: [{ id: 'p1', label: 'העמותה' }],
            respondents: [
              { id: 'r1', label: 'העירייה' },
              { id: 'r2', label: 'היזם' },
            ],
            reliefs: [{ id: 'rel1', label: 'ביטול ההיתר', initialStatus: 'live' }],
          },
        },
      },
    ],
  };
}

/** The events of one case as the page's browser database holds them, in the order they were recorded. */
export function storedCaseEvents(page, caseId) {
  return page.evaluate(
    (id) =>
      new Promise((resolve, reject) => {
        const open = indexedDB.open('velmora');
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const all = open.result.transaction('events').objectStore('events').getAll();
          all.onsuccess = () => {
            open.result.close();
            resolve(all.result.filter((e) => e.caseId === id).sort((a, b) => (a.recordedAt < b.recordedAt ? -1 : 1)));
          };
          all.onerror = () => reject(all.error);
        };
      }),
    caseId,
  );
}

/** Opens the settings dialog from the side bar, as a user does; gives the dialog back. */
export async function openSettings(page) {
  await page.getByRole('complementary').getByRole('button', { name: 'הגדרות' }).click();
  return page.getByRole('dialog', { name: 'הגדרות ונתונים' });
}

/** The local calendar day in Israel, `days` days from now (YYYY-MM-DD). */
export function localDatePlusDays(days) {
  return new Intl.DateTimeFormat('en-CA', { timeZone: 'Asia/Jerusalem' }).format(new Date(Date.now() + days * 86_400_000));
}

/** A date as the screens write it (day.month.year, no leading zeros). */
export function heDate(iso) {
  const [y, m, d] = iso.split('-').map(Number);
  return `${d}.${m}.${y}`;
}

/**
 * Types a date into a date input as a user does: Chromium lays the date's parts out as month/day/year
 * from the input's left edge (in a Hebrew page too); a click on the first part selects it, and each part
 * moves on by itself once it is full. A fixed date typed the same way must come out as the day meant,
 * which also guards this order.
 */
export async function typeDate(page, field, digits) {
  // In the middle of the window, as a user scrolls to a field before typing: a field near the bottom would
  // otherwise lie under a bar fixed there (the wizard's buttons), and the click would land on the bar.
  await field.evaluate((el) => el.scrollIntoView({ block: 'center' }));
  const box = await field.boundingBox();
  await page.mouse.click(box.x + 18, box.y + box.height / 2);
  await page.keyboard.type(digits);
}

/** The digits of a day in the order `typeDate` types them (month, day, year). */
export function dateDigits(iso) {
  const [y, m, d] = iso.split('-');
  return `${m}${d}${y}`;
}

/** Types a date into a field again, from its first part, over what it held. */
export async function retypeDate(page, field, digits) {
  await field.fill('');
  await typeDate(page, field, digits);
}

/** Leaves a date field by Tab (its calendar button inside takes one press first). */
export async function tabOutOf(page, field) {
  for (let i = 0; i < 3 && (await field.evaluate((el) => el === document.activeElement)); i += 1) await page.keyboard.press('Tab');
  assert.equal(await field.evaluate((el) => el === document.activeElement), false);
}

/**
 * What a screen reader names the focused element by: its <label for>, the label around it, or its own
 * text (without the marks that isolate a name's direction).
 */
export function focusedLabel(page) {
  return page.evaluate(() => {
    const el = document.activeElement;
    const byFor = el?.id ? document.querySelector(`label[for="${el.id}"]`)?.textContent : undefined;
    const around = el?.closest('label')?.textContent;
    return (byFor ?? around ?? el?.textContent ?? '').replace(/[\u2066-\u2069]/g, '').trim();
  });
}

/** Presses Tab until the focused element's label matches, as a keyboard user walks a dialog. */
export async function tabTo(page, matches, limit = 40) {
  for (let i = 0; i < limit; i += 1) {
    await page.keyboard.press('Tab');
    if (matches(await focusedLabel(page))) return;
  }
  throw new Error('not reached by Tab');
}

/**
 * Walks a dialog by Tab and Enter as a keyboard user chooses a path through it: for each label in turn
 * (a text, the whole label; a pattern, tested against it), Tab to it and press Enter.
 */
export async function chooseByKeyboard(page, ...labels) {
  for (const label of labels) {
    await tabTo(page, (text) => (typeof label === 'string' ? text === label : label.test(text)));
    await page.keyboard.press('Enter');
  }
}

/** Tabs to the date field of that label and checks that the keyboard is in the date itself. */
export async function tabToDateField(page, label) {
  await tabTo(page, (text) => text === label);
  assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('type')), 'date');
}

/** Opens the list page and waits for its heading (an h1 from 1024 pixels up, an h2 below). */
export async function openHome(page, baseUrl) {
  await page.goto(`${baseUrl}/`);
  await page.getByRole('heading', { name: /^(אין הליכים פעילים|ההליכים שלי)$/ }).waitFor();
}

/**
 * axe-core over the page as it stands (every rule axe runs by default); fails with each rule, its
 * elements and what axe says to fix.
 */
export async function expectNoAxeViolations(page, label) {
  const { default: AxeBuilder } = await import('@axe-core/playwright');
  const result = await new AxeBuilder({ page }).analyze();
  const lines = result.violations.map(
    (violation) =>
      `${violation.id} (${violation.impact}): ${violation.help}\n` +
      violation.nodes
        .slice(0, 6)
        .map((node) => `    ${node.target.join(' ')}: ${(node.failureSummary ?? '').replace(/\s+/g, ' ')}`)
        .join('\n'),
  );
  if (lines.length > 0) throw new Error(`${label}: axe-core found\n${lines.join('\n')}`);
}

/**
 * How many pixels differ between two PNG screenshots of the same size, decoded by the page's own engine
 * (no image library needed here).
 */
export async function differentPixels(page, pngA, pngB) {
  return page.evaluate(
    async ([a, b]) => {
      const decode = async (base64) => {
        const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
        const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
        const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
        const context = canvas.getContext('2d');
        context.drawImage(bitmap, 0, 0);
        return context.getImageData(0, 0, bitmap.width, bitmap.height);
      };
      const [first, second] = await Promise.all([decode(a), decode(b)]);
      if (first.width !== second.width || first.height !== second.height) return Number.POSITIVE_INFINITY;
      let count = 0;
      for (let i = 0; i < first.data.length; i += 4) {
        const delta =
          Math.abs(first.data[i] - second.data[i]) +
          Math.abs(first.data[i + 1] - second.data[i + 1]) +
          Math.abs(first.data[i + 2] - second.data[i + 2]);
        if (delta > 48) count += 1;
      }
      return count;
    },
    [pngA.toString('base64'), pngB.toString('base64')],
  );
}

/** Runs the click and reads the file the page then offers for download: its name and its text. */
export async function downloadedFile(page, click) {
  const [file] = await Promise.all([page.waitForEvent('download'), click()]);
  return { name: file.suggestedFilename(), text: readFileSync(await file.path(), 'utf8') };
}

/** The events of a calendar file as a calendar program reads them (ical.js). */
export function readCalendar(text) {
  return new ICAL.Component(ICAL.parse(text)).getAllSubcomponents('vevent').map((event) => ({
    uid: event.getFirstPropertyValue('uid'),
    summary: event.getFirstPropertyValue('summary'),
    description: event.getFirstPropertyValue('description'),
    date: String(event.getFirstPropertyValue('dtstart')),
  }));
}

/**
 * Runs in the page: every drawn occurrence of a Latin name (isolation marks aside) whose characters do not
 * run left to right on their line, or, when the name stands in brackets inside a Hebrew line, whose
 * opening bracket is not at its right and closing one at its left: [name, the text it stands in].
 */
function misdrawnNames(names) {
  const root = document.body;
  const marks = /[\u200e\u200f\u202a-\u202e\u2066-\u2069]/;
  const rectOf = (node, index) => {
    const range = document.createRange();
    range.setStart(node, index);
    range.setEnd(node, index + 1);
    return range.getClientRects()[0];
  };
  const found = [];
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const text = node.textContent;
    // The text without isolation marks, and where each of its characters stands in the node.
    const at = [];
    let clean = '';
    for (let i = 0; i < text.length; i += 1) {
      if (marks.test(text[i])) continue;
      at.push(i);
      clean += text[i];
    }
    for (const name of names) {
      for (let start = clean.indexOf(name); start >= 0; start = clean.indexOf(name, start + 1)) {
        const rects = [...name].map((_, k) => rectOf(node, at[start + k]));
        if (rects.some((r) => !r || r.width === 0)) continue; // not drawn (hidden or cut away)
        const line = rects[0].top;
        if (rects.some((r) => Math.abs(r.top - line) > 2)) continue; // wrapped over two lines
        const inOrder = rects.every((r, k) => k === 0 || r.left >= rects[k - 1].left - 0.5);
        // Inside a Hebrew line, the bracket opened before the name stands at its right, the closing one at its left.
        const opened = clean[start - 1] === '(' && clean[start + name.length] === ')';
        const bracketed =
          !opened ||
          (rectOf(node, at[start - 1]).left >= rects[rects.length - 1].right - 0.5 &&
            rectOf(node, at[start + name.length]).right <= rects[0].left + 0.5);
        if (!inOrder || !bracketed) found.push([name, clean.trim().slice(0, 120)]);
      }
    }
  }
  return found;
}

/** Fails with each misdrawn name when a Latin name on the page is not drawn in its own order. */
export async function expectNamesDrawnInOrder(page, names, label) {
  const wrong = await page.evaluate(misdrawnNames, names);
  if (wrong.length > 0) throw new Error(`${label}: names drawn out of their own order: ${JSON.stringify(wrong)}`);
}
