/* global URL, window, indexedDB */
// Shared pieces of the end-to-end runs: a static server for the built front end on 127.0.0.1 (with the
// page served for every route, as the window does), and Debian's Chromium started headless with a fresh
// profile. Never a downloaded browser.

import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, rmSync, statSync, mkdirSync } from 'node:fs';
import { extname, join, normalize, resolve, dirname } from 'node:path';
import { tmpdir } from 'node:os';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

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

/** The tutorial store as a user who has closed the tutorial leaves it. */
export function markTutorialSeen(key) {
  if (window.localStorage.getItem(key) === null) {
    window.localStorage.setItem(key, JSON.stringify({ state: { hasSeenTutorial: true, requestedStep: null }, version: 0 }));
  }
}

/**
 * Chromium with a fresh profile folder; `close` ends it and removes the folder. The tutorial that a
 * fresh profile shows at the first start is marked seen before any page loads, unless `firstStart`
 * asks for a first start as a new user sees it.
 */
export async function launchBrowser(viewport = { width: 1280, height: 800 }, { firstStart = false } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'orvalin-e2e-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: CHROMIUM_ARGS,
    viewport,
    locale: 'he-IL',
    timezoneId: 'Asia/Jerusalem',
  });
  if (!firstStart) await context.addInitScript(markTutorialSeen, TUTORIAL_STORE_KEY);
  return {
    context,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

export function screenshotPath(name) {
  mkdirSync(ARTIFACTS_DIR, { recursive: true });
  return join(ARTIFACTS_DIR, `${name}.png`);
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
          const tx = open.result.transaction(['cases', 'events'], 'readwrite');
          for (const { caseRecord, events } of all) {
            tx.objectStore('cases').put(caseRecord);
            for (const event of events) tx.objectStore('events').put(event);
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

/** The local calendar day in Israel, `days` days from now (YYYY-MM-DD). */
export function localDatePlusDays(days) {
  return new Intl.DateTimeFormat('en-CA', { timeZone: 'Asia/Jerusalem' }).format(new Date(Date.now() + days * 86_400_000));
}

/** A date as the screens write it (day.month.year, no leading zeros). */
export function heDate(iso) {
  const [y, m, d] = iso.split('-').map(Number);
  return `${d}.${m}.${y}`;
}
