/* global document, window, Event */
// The home list of a large practice, in Debian's Chromium against the built front end: 10,000 cases, of
// which only the rows near the view are in the document. The whole list is still reachable: by scrolling
// to its end, by the keyboard from row to row, by search; a focused row that is scrolled away keeps the
// focus; printing puts every row in; axe-core finds nothing.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { expectNoAxeViolations, openHome, screenshotPath, useBrowserRun } from './support.mjs';
import { seedBrowserCases } from '../bench/seedBrowserCases.mjs';

const CASES = 10_000;
const LIST = 'ul[aria-label="רשימת ההליכים"]';

let page;
const run = useBrowserRun({
  withPage: true,
  async setUp(started) {
    page = started.page;
    await openHome(page, started.server.url);
    await seedBrowserCases(page, CASES, 2);
    await freshHome();
  },
});

/** The home page loaded anew, at its top, with all its rows (the first load derives them in batches). */
async function freshHome() {
  await openHome(page, run.server.url);
  await page.locator(`${LIST}:not([aria-busy]) > li`).first().waitFor({ timeout: 300_000 });
}

/** The rows in the document: their places in the list, in document order. */
const rowPositions = () =>
  page.$$eval(`${LIST} > li`, (items) => items.map((item) => Number(item.getAttribute('aria-posinset'))));

/** Where the keyboard focus is: the place of its row and what it is in the row. */
const focusedPlace = () =>
  page.evaluate(() => {
    const active = document.activeElement;
    const item = active?.closest('li[aria-posinset]');
    return {
      position: item ? Number(item.getAttribute('aria-posinset')) : null,
      what: active?.matches('a[data-row-link]') ? 'row' : active?.getAttribute('aria-label'),
    };
  });

test('only the rows near the view are in the document, each telling its place among all 10,000', async () => {
  const positions = await rowPositions();
  assert.equal(positions[0], 1);
  assert.ok(positions.length < 80, `rows in the document: ${positions.length}`);
  assert.deepEqual(positions, positions.map((_, index) => index + 1), 'the rows in order, none left out between');
  const sizes = await page.$$eval(`${LIST} > li`, (items) => items.map((item) => item.getAttribute('aria-setsize')));
  assert.deepEqual([...new Set(sizes)], [String(CASES)]);
  // The page is as tall as the whole list: the scroll bar tells how long it is.
  const height = await page.evaluate(() => document.documentElement.scrollHeight);
  assert.ok(height > CASES * 40, `page height ${height}`);
});

test('scrolling to the end shows the last rows in view, and the list is clean for axe-core there', async () => {
  await freshHome();
  await page.keyboard.press('End');
  await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
  const last = page.locator(`${LIST} > li[aria-posinset="${CASES}"]`);
  await last.waitFor();
  const box = await last.boundingBox();
  assert.ok(box && box.y >= 0 && box.y + box.height <= 800 + 1, `the last row is in view: ${JSON.stringify(box)}`);
  const positions = await rowPositions();
  assert.deepEqual(positions, positions.map((_, index) => positions[0] + index), 'no gap among the rows at the end');
  assert.equal(positions.at(-1), CASES);
  await page.screenshot({ path: screenshotPath('home-10000-end') });
  await expectNoAxeViolations(page, 'home list of 10,000 cases, scrolled to its end');
});

test('Tab walks row after row past the rows first in the document, and Shift+Tab walks back', async () => {
  await freshHome();
  await page.locator(`${LIST} > li[aria-posinset="1"] a[data-row-link]`).focus();
  for (let row = 1; row <= 120; row += 1) {
    assert.deepEqual(await focusedPlace(), { position: row, what: 'row' });
    await page.keyboard.press('Tab');
    assert.deepEqual(await focusedPlace(), { position: row, what: 'פעולות נוספות' });
    await page.keyboard.press('Tab');
  }
  assert.deepEqual(await focusedPlace(), { position: 121, what: 'row' });
  await page.keyboard.press('Shift+Tab');
  await page.keyboard.press('Shift+Tab');
  assert.deepEqual(await focusedPlace(), { position: 120, what: 'row' });
  await page.screenshot({ path: screenshotPath('home-10000-row-120-focused') });
});

test('a focused row scrolled far out of view keeps the focus, and Tab goes on from it', async () => {
  await freshHome();
  await page.locator(`${LIST} > li[aria-posinset="1"] a[data-row-link]`).focus();
  await page.keyboard.press('Tab'); // the row's menu button
  await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight / 2));
  await page.locator(`${LIST} > li[aria-posinset="${CASES / 2}"]`).waitFor();
  assert.deepEqual(await focusedPlace(), { position: 1, what: 'פעולות נוספות' });
  // Its menu opens from the keyboard where it is, and Escape gives the keyboard back to its button.
  await page.keyboard.press('Enter');
  await page.getByRole('menuitem', { name: 'מחק הליך' }).waitFor();
  await page.keyboard.press('Escape');
  assert.deepEqual(await focusedPlace(), { position: 1, what: 'פעולות נוספות' });
  await page.keyboard.press('Tab');
  assert.deepEqual(await focusedPlace(), { position: 2, what: 'row' });
});

test('a late row is reached from the keyboard through the search and opens with Enter', async () => {
  await freshHome();
  await page.locator('#case-search').focus();
  await page.keyboard.type('הליך 9999');
  await page.locator(`${LIST} > li[aria-setsize="1"]`).waitFor();
  // The filter buttons, the sort, the demo buttons and the new-case link lie between.
  for (let presses = 0; presses < 30 && (await focusedPlace()).position === null; presses += 1) await page.keyboard.press('Tab');
  assert.deepEqual(await focusedPlace(), { position: 1, what: 'row' });
  await page.keyboard.press('Enter');
  await page.waitForURL(/\/case\/case_bench_09999$/);
});

test('printing puts every row in the document, and the list is windowed again after it', async () => {
  await freshHome();
  await page.evaluate(() => window.dispatchEvent(new Event('beforeprint')));
  assert.equal(await page.locator(`${LIST} > li`).count(), CASES);
  await page.evaluate(() => window.dispatchEvent(new Event('afterprint')));
  await page.waitForFunction((selector) => document.querySelectorAll(selector).length < 80, `${LIST} > li`);
});
