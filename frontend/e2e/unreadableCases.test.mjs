// The built front end in browser mode, in Debian's Chromium, with case records a script stored straight
// into IndexedDB: a record without a name and a history the rules cannot replay each stand in the home
// list as a placeholder, the other cases are listed whole (also when the derivation workers derive
// them), and a placeholder's deletion question counts every event that goes with it.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { expectNoAxeViolations, openHome, readUntil, screenshotPath, storeInBrowserDb, storedCaseEvents, storedCases, useBrowserRun } from './support.mjs';
import { noLinks } from '../test/fixtures/eventLinks.mjs';

let page;

const run = useBrowserRun({
  withPage: true,
  setUp(started) {
    page = started.page;
  },
});

const CREATED = '2026-03-01T10:00:00.000Z';

function event(id, caseId, extra = {}) {
  return { id, caseId, type: 'PETITION_FILED', recordedAt: CREATED, status: 'active', ...noLinks(), ...extra };
}

function wholeCase(id, alias) {
  return { caseRecord: { id, alias, procedureType: 'civil_claim', createdAt: CREATED }, events: [event(`${id}-filed`, id)] };
}

const rows = () => page.locator('ul[aria-label="רשימת ההליכים"] > li');

test('damaged records stand as placeholders beside the whole list, and one is deleted with every event it holds', async () => {
  await openHome(page, run.server.url);
  await storeInBrowserDb(page, [
    wholeCase('case_ok', 'תביעה תקינה'),
    // No name at all; three events, one of them voided and one corrected.
    {
      caseRecord: { id: 'case_nameless', procedureType: 'civil_claim', createdAt: CREATED },
      events: [event('n-1', 'case_nameless'), event('n-2', 'case_nameless', { status: 'voided' }), event('n-3', 'case_nameless', { status: 'corrected' })],
    },
    // A name, and a history the rules cannot replay.
    {
      caseRecord: { id: 'case_broken', alias: 'עתירה שבורה', procedureType: 'administrative_petition', createdAt: CREATED },
      events: [event('b-1', 'case_broken', { payload: { initialSetup: { petitioners: [null], respondents: [], reliefs: [] } } })],
    },
  ]);
  await openHome(page, run.server.url);
  const ids = await readUntil(
    page,
    () => rows().evaluateAll((items) => items.map((item) => item.dataset.caseId)),
    (found) => found.length === 3,
    'three rows',
  );
  // The placeholders first, then the whole row; no error over the list.
  assert.deepEqual(ids.slice(0, 2).sort(), ['case_broken', 'case_nameless']);
  assert.equal(ids[2], 'case_ok');
  assert.equal(await page.getByRole('alert').count(), 0);
  const nameless = page.locator('li[data-case-id="case_nameless"]');
  const broken = page.locator('li[data-case-id="case_broken"]');
  assert.match(await nameless.textContent(), /הליך ללא שם/);
  assert.match(await nameless.textContent(), /לא ניתן להציג את ההליך: הרשומה השמורה שלו פגומה/);
  assert.match(await nameless.textContent(), /case_nameless/);
  assert.match(await broken.textContent(), /עתירה שבורה/);
  assert.equal(await nameless.locator('a').count(), 0);
  await page.getByRole('link', { name: 'תביעה תקינה' }).waitFor();
  await page.screenshot({ path: screenshotPath('home-unreadable-rows'), fullPage: true });
  await expectNoAxeViolations(page, 'the list with placeholders');
  // Below 64rem each row is one stacked column: the placeholder's text is not covered by its "⋯".
  await page.setViewportSize({ width: 900, height: 800 });
  await page.screenshot({ path: screenshotPath('home-unreadable-rows-900'), fullPage: true });
  await expectNoAxeViolations(page, 'the list with placeholders at 900 pixels');
  await page.setViewportSize({ width: 1280, height: 800 });

  // Deleted from the keyboard: its menu, the question with what goes with it, the answer.
  await nameless.getByRole('button', { name: 'פעולות נוספות' }).focus();
  await page.keyboard.press('Enter');
  await page.keyboard.press('Enter');
  await nameless.getByRole('menu').getByText('כולל שלושה אירועים.').waitFor();
  await page.screenshot({ path: screenshotPath('home-unreadable-delete-question'), fullPage: true });
  await expectNoAxeViolations(page, 'the question of a placeholder');
  await nameless.getByRole('menuitem', { name: 'כן, מחק' }).click();
  await readUntil(page, () => nameless.count(), (count) => count === 0, 'the placeholder gone');
  assert.deepEqual(await storedCaseEvents(page, 'case_nameless'), []);
  await openHome(page, run.server.url);
  await page.getByRole('link', { name: 'תביעה תקינה' }).waitFor();
  assert.equal(await page.locator('li[data-case-id="case_nameless"]').count(), 0);
  await broken.waitFor();
});

test('among many cases derived by the workers, a damaged one is a placeholder and every other row is whole', async () => {
  const many = Array.from({ length: 80 }, (_, n) => wholeCase(`case_many_${String(n).padStart(3, '0')}`, `תיק ${n + 1}`));
  await storeInBrowserDb(page, many);
  const stored = (await storedCases(page)).length;
  await openHome(page, run.server.url);
  // 80 new cases beside those left by the test before: more than the page derives alone, so the workers
  // derive most of them. The list is whole once it is no longer busy.
  const list = page.locator('ul[aria-label="רשימת ההליכים"]');
  await list.waitFor();
  await readUntil(page, () => list.getAttribute('aria-busy'), (busy) => busy === null, 'the list filled in');
  assert.equal(await rows().first().getAttribute('aria-setsize'), String(stored));
  assert.equal(await page.getByRole('alert').count(), 0);
  assert.equal(await rows().first().getAttribute('data-case-id'), 'case_broken');
  // The rows far down are drawn as they come into view: the last one is found by its name.
  await page.getByRole('searchbox', { name: 'חיפוש הליכים' }).fill('תיק 80');
  await page.getByRole('link', { name: 'תיק 80' }).waitFor();
});
