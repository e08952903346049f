/* global document, window, indexedDB */
// The home list of a practice whose every row must be derived (the first load after an install or a
// change of the rules), in Debian's Chromium against the built front end: the rows derived in the
// workers are the rows the page itself derives (the workers' script refused, the page derives them),
// and a row under the user's hand stays where it is on the screen when the list changes beneath it.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { expectNoAxeViolations, openHome, readUntil, screenshotPath, useBrowserRun } from './support.mjs';
import { seedBrowserCases } from '../bench/seedBrowserCases.mjs';

const CASES = 300;
const LIST = 'ul[aria-label="רשימת ההליכים"]';
const WORKER_SCRIPT = '**/assets/caseListWorker-*.js';

let page;
const run = useBrowserRun({
  withPage: true,
  async setUp(started) {
    page = started.page;
    await openHome(page, started.server.url);
    await seedBrowserCases(page, CASES, 20);
  },
});

/** Drops every kept row, as a change of the rules makes them all unusable. */
function dropKeptRows() {
  return page.evaluate(
    () =>
      new Promise((resolve, reject) => {
        const open = indexedDB.open('velmora');
        open.onsuccess = () => {
          const tx = open.result.transaction('caseListCache', 'readwrite');
          tx.objectStore('caseListCache').clear();
          tx.oncomplete = () => {
            open.result.close();
            resolve();
          };
          tx.onerror = () => reject(tx.error);
        };
        open.onerror = () => reject(open.error);
      }),
  );
}

/** The rows kept in the browser's database, by case. */
function keptRows() {
  return page.evaluate(
    () =>
      new Promise((resolve, reject) => {
        const open = indexedDB.open('velmora');
        open.onsuccess = () => {
          const request = open.result.transaction('caseListCache').objectStore('caseListCache').getAll();
          request.onsuccess = () => {
            open.result.close();
            resolve(Object.fromEntries(request.result.filter((entry) => entry.summary).map((entry) => [entry.caseId, entry.summary])));
          };
          request.onerror = () => reject(request.error);
        };
        open.onerror = () => reject(open.error);
      }),
  );
}

/** Loads the home page with no row kept and waits until every row is derived and kept. */
async function coldLoad() {
  await openHome(page, run.server.url);
  await dropKeptRows();
  await openHome(page, run.server.url);
  await page.locator(`${LIST}:not([aria-busy])`).waitFor({ timeout: 120_000 });
  await page.waitForFunction((count) => {
    const items = document.querySelectorAll('ul[aria-label="רשימת ההליכים"] > li');
    return items.length > 0 && items[0].getAttribute('aria-setsize') === String(count);
  }, CASES);
  return readUntil(page, keptRows, (kept) => Object.keys(kept).length >= CASES, 'every row to be kept');
}

test('the rows derived in the workers equal the rows the page derives itself', async () => {
  const workers = [];
  page.on('worker', (worker) => workers.push(worker.url()));
  const inWorkers = await coldLoad();
  assert.equal(Object.keys(inWorkers).length, CASES);
  assert.ok(workers.some((url) => url.includes('caseListWorker')), `no derivation worker was started: ${workers.join(', ')}`);

  // The workers' script refused: the pool's workers fail to start, and the page derives every row.
  await page.route(WORKER_SCRIPT, (route) => route.abort());
  try {
    const onPage = await coldLoad();
    assert.deepEqual(onPage, inWorkers);
  } finally {
    await page.unroute(WORKER_SCRIPT);
  }
  await page.screenshot({ path: screenshotPath('home-list-filled') });
  await expectNoAxeViolations(page, 'home list once every row is derived');
});

/** The top of the row of a case on the screen, and the page's scroll position. */
const placeOf = (caseId) =>
  page.evaluate((id) => {
    const item = document.querySelector(`li[data-case-id="${id}"]`);
    return { top: item ? item.getBoundingClientRect().top : null, scrollY: window.scrollY };
  }, caseId);

/** Opens a demo case from a second tab of the program, which the list of the first tab shows at its top. */
async function addCaseFromAnotherTab() {
  const other = await run.browser.context.newPage();
  try {
    await openHome(other, run.server.url);
    // Whichever of the two demo buttons the page offers, waited for together.
    await other
      .getByRole('button', { name: 'צפה בתיק לדוגמה' })
      .or(other.getByRole('button', { name: 'תיק מנהלי לדוגמה' }))
      .first()
      .click();
    await other.waitForURL(/\/case\//);
  } finally {
    await other.close();
  }
}

test('a row under the pointer or the keyboard stays in place when a row comes in above it', async () => {
  await openHome(page, run.server.url);
  await page.locator(`${LIST}:not([aria-busy])`).waitFor({ timeout: 120_000 });
  // The newest change first: a case opened now goes to the top of the list.
  await page.locator('#sort-mode').selectOption('updated');
  await page.evaluate(() => window.scrollTo(0, 300));

  for (const hand of ['pointer', 'keyboard']) {
    const rows = await page.$$eval(`${LIST} > li`, (items) =>
      items.map((item) => ({ id: item.dataset.caseId, top: item.getBoundingClientRect().top })).filter((item) => item.top > 100 && item.top < 600),
    );
    const target = rows[1];
    assert.ok(target, 'a row in view');
    const link = page.locator(`li[data-case-id="${target.id}"] a[data-row-link]`);
    if (hand === 'pointer') await link.hover();
    else await link.focus();
    const before = await placeOf(target.id);
    const count = await page.locator(`${LIST} > li`).first().getAttribute('aria-setsize');

    await addCaseFromAnotherTab();
    await page.waitForFunction(
      ([selector, previous]) => document.querySelector(selector)?.getAttribute('aria-setsize') === String(Number(previous) + 1),
      [`${LIST} > li`, count],
    );
    const after = await placeOf(target.id);
    assert.equal(after.top, before.top, `${hand}: the row stayed where it was on the screen`);
    assert.ok(after.scrollY > before.scrollY, `${hand}: the page scrolled by the new row's height`);
    // The new case is the first row of the list, above the view.
    const first = await page.$eval(`${LIST} > li[aria-posinset="1"]`, (item) => item.innerText);
    assert.match(first, /לדוגמה/);
    if (hand === 'keyboard') assert.equal(await page.evaluate(() => document.activeElement?.closest('li')?.dataset.caseId), target.id);
    await page.mouse.move(0, 0);
  }
});

test('with no hand on the list and its top in view, a row that comes in at the top is seen there', async () => {
  await openHome(page, run.server.url);
  await page.locator(`${LIST}:not([aria-busy])`).waitFor({ timeout: 120_000 });
  await page.locator('#sort-mode').selectOption('updated');
  await page.mouse.move(0, 0);
  await page.evaluate(() => window.scrollTo(0, 0));
  const count = await page.locator(`${LIST} > li`).first().getAttribute('aria-setsize');
  const firstBefore = await page.$eval(`${LIST} > li[aria-posinset="1"]`, (item) => item.dataset.caseId);
  await addCaseFromAnotherTab();
  await page.waitForFunction(
    ([selector, previous]) => document.querySelector(selector)?.getAttribute('aria-setsize') === String(Number(previous) + 1),
    [`${LIST} > li`, count],
  );
  assert.equal(await page.evaluate(() => window.scrollY), 0);
  const firstAfter = await page.$eval(`${LIST} > li[aria-posinset="1"]`, (item) => item.dataset.caseId);
  assert.notEqual(firstAfter, firstBefore);
  assert.equal(await page.$eval(`${LIST} > li[aria-posinset="2"]`, (item) => item.dataset.caseId), firstBefore);
});
