/* global document, window, getComputedStyle */
// The program as a keyboard and screen-reader user meets it, in Debian's Chromium against the built front
// end: axe-core over every page and dialog at 1280 and 1000 pixels, a keyboard walk over the case list
// that must show a focus ring on each row, and long or Latin names that neither run backwards nor push
// the layout sideways.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  differentPixels,
  expectNoAxeViolations,
  localDatePlusDays,
  openHome,
  readUntil,
  screenshotPath,
  storeInBrowserDb,
  typeDate,
  useBrowserRun,
} from './support.mjs';
import { noLinks } from '../test/fixtures/eventLinks.mjs';

let page;

const at = (hoursAgo) => new Date(Date.now() - hoursAgo * 3_600_000).toISOString();

const LATIN_ALIAS = 'Contract dispute with ACME Trading Ltd and its insurers';
const LONG_ALIAS = 'X'.repeat(80);
const LONG_PARTY = 'Y'.repeat(200);

/** A case with one filing event, and whatever events follow it. */
function seedCase(id, alias, procedureType, { court, respondent = 'המשיב', later = [] } = {}) {
  const ev = (eventId, type, hoursAgo, extra = {}) => ({ id: eventId, caseId: id, type, recordedAt: at(hoursAgo), status: 'active', ...noLinks(), ...extra });
  const caseRecord = { id, alias, procedureType, createdAt: at(100), ...(court ? { courtGeneral: court } : {}) };
  const events = [
    ev(`${id}_filed`, 'PETITION_FILED', 100, {
      occurredAt: localDatePlusDays(-30),
      payload: {
        initialSetup: {
          petitioners: [{ id: `${id}_p1`, label: 'העותר' }],
          respondents: [{ id: `${id}_r1`, label: respondent }],
          reliefs: [{ id: `${id}_rel1`, label: 'סעד', initialStatus: 'live' }],
        },
      },
    }),
    ...later.map(([type, hoursAgo, extra]) => ev(`${id}_${type.toLowerCase()}`, type, hoursAgo, { ...extra })),
  ];
  return { caseRecord, events };
}

const CASES = [
  seedCase('case_fa_urgent', 'עתירה נגד הוועדה המקומית', 'administrative_petition', {
    court: 'בית המשפט לעניינים מנהליים בירושלים',
    later: [['RESPONSE_ORDERED', 90, { actorIds: ['case_fa_urgent_r1'], payload: { newDueDate: localDatePlusDays(2) } }]],
  }),
  seedCase('case_fa_latin', LATIN_ALIAS, 'civil_claim', {
    court: 'Magistrates Court, Tel Aviv',
    later: [['RESPONSE_ORDERED', 80, { actorIds: ['case_fa_latin_r1'], payload: { newDueDate: localDatePlusDays(20) } }]],
  }),
  seedCase('case_fa_long', LONG_ALIAS, 'civil_claim', {
    respondent: LONG_PARTY,
    later: [['RESPONSE_ORDERED', 70, { actorIds: ['case_fa_long_r1'] }]],
  }),
  seedCase('case_fa_done', 'תיק שהסתיים', 'administrative_petition', {
    court: 'בית המשפט העליון',
    later: [['CASE_CONCLUDED', 60, { occurredAt: localDatePlusDays(-5), payload: { judgmentOutcome: 'accepted' } }]],
  }),
];

let seeded = false;
async function ensureSeeded() {
  if (seeded) return;
  await openHome(page, run.server.url);
  await storeInBrowserDb(page, CASES);
  seeded = true;
}

const rows = () => page.locator('ul[aria-label="רשימת ההליכים"] > li');

const run = useBrowserRun({
  withPage: true,
  setUp(started) {
    page = started.page;
  },
});

/** The openers of help and settings: the side bar from 1024 pixels up, the home page's header below. */
function dialogOpeners(width) {
  return width >= 1024 ? page.getByRole('complementary') : page.locator('header').filter({ hasText: 'Orvalin' });
}

async function scanDialog(width, opener, title) {
  await dialogOpeners(width).getByRole('button', { name: opener, exact: true }).click();
  const dialog = page.getByRole('dialog', { name: title });
  await dialog.waitFor();
  await expectNoAxeViolations(page, `${title} dialog at ${width}`);
  await page.keyboard.press('Escape');
  await dialog.waitFor({ state: 'detached' });
}

for (const width of [1280, 1000]) {
  test(`axe-core finds nothing on any page or dialog at ${width} pixels`, async () => {
    await page.setViewportSize({ width, height: 800 });

    // The empty list, once, before anything is stored.
    if (!seeded) {
      await page.goto(`${run.server.url}/`);
      await page.getByRole('heading', { name: 'אין הליכים פעילים' }).waitFor();
      await expectNoAxeViolations(page, `empty home at ${width}`);
    }
    await ensureSeeded();

    await page.goto(`${run.server.url}/`);
    await page.getByRole('heading', { name: 'ההליכים שלי' }).waitFor();
    await rows().first().waitFor();
    await expectNoAxeViolations(page, `home at ${width}`);
    await page.screenshot({ path: screenshotPath(`axe-home-${width}`), fullPage: true });

    // The row menu and its question.
    const row = rows().filter({ hasText: 'עתירה נגד הוועדה המקומית' });
    await row.getByRole('button', { name: 'פעולות נוספות' }).click();
    await expectNoAxeViolations(page, `row menu at ${width}`);
    await row.getByRole('menuitem', { name: 'מחק הליך' }).click();
    await row.getByRole('menuitem', { name: 'ביטול' }).waitFor();
    await expectNoAxeViolations(page, `delete question at ${width}`);
    await page.screenshot({ path: screenshotPath(`axe-home-question-${width}`) });
    await page.keyboard.press('Escape');

    await scanDialog(width, 'עזרה', 'עזרה');
    await scanDialog(width, 'הגדרות', 'הגדרות');

    // The wizard, each step, with a date the field refuses.
    await page.goto(`${run.server.url}/new`);
    await page.getByRole('heading', { name: 'הליך חדש' }).waitFor();
    await expectNoAxeViolations(page, `wizard step 1 at ${width}`);
    await page.getByRole('button', { name: 'המשך' }).click();
    await expectNoAxeViolations(page, `wizard step 2 at ${width}`);
    await page.getByRole('button', { name: 'המשך' }).click();
    await page.getByLabel('מצב דיוני נוכחי').selectOption('response_ordered');
    await typeDate(page, page.locator('#response-due-date'), '0230');
    await page.getByRole('button', { name: 'צור הליך' }).click();
    await page.getByText('התאריך אינו שלם או שאינו תאריך קיים. יש להזין יום, חודש ושנה.').waitFor();
    await expectNoAxeViolations(page, `wizard step 3 with a refused date at ${width}`);
    await page.screenshot({ path: screenshotPath(`axe-wizard-3-${width}`), fullPage: true });

    // The case page's own dialogs and its further details.
    await page.goto(`${run.server.url}/case/case_fa_latin`);
    await page.getByRole('heading', { name: LATIN_ALIAS }).waitFor();
    for (const opener of ['ערוך מועד', 'הוסף ללוח הזמנים']) {
      await page.getByRole('button', { name: opener }).first().click();
      const dialog = page.getByRole('dialog');
      await dialog.waitFor();
      await expectNoAxeViolations(page, `"${opener}" dialog at ${width}`);
      await page.screenshot({ path: screenshotPath(`axe-dialog-${opener.replaceAll(' ', '-')}-${width}`) });
      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'detached' });
    }
    await page.getByText('פירוט נוסף').click();
    for (const more of await page.getByRole('button', { name: 'הצג ▼' }).all()) await more.click();
    await expectNoAxeViolations(page, `case page with its further details at ${width}`);
    await page.screenshot({ path: screenshotPath(`axe-case-details-open-${width}`), fullPage: true });

    // The other pages.
    for (const [path, label, ready] of [
      ['/case/case_fa_urgent', 'case page', 'עתירה נגד הוועדה המקומית'],
      ['/case/case_fa_long', 'case page with long names', LONG_ALIAS],
      ['/case/case_fa_done', 'concluded case page', 'תיק שהסתיים'],
      ['/case/case_missing', 'missing case', 'ההליך לא נמצא'],
      ['/case/case_fa_urgent/print', 'print page', 'הדפסה וייצוא'],
      ['/documents', 'documents page', undefined],
      ['/case/case_fa_urgent/documents', 'case documents page', undefined],
    ]) {
      await page.goto(`${run.server.url}${path}`);
      if (ready) await page.getByRole('heading', { name: ready }).first().waitFor();
      else await page.locator('h1').first().waitFor();
      await expectNoAxeViolations(page, `${label} at ${width}`);
      await page.screenshot({ path: screenshotPath(`axe-${label.replaceAll(' ', '-')}-${width}`), fullPage: true });
    }
  });
}

for (const width of [1280, 1000]) {
  test(`a keyboard walk over the case list at ${width} pixels shows a focus ring on each row`, async () => {
    await ensureSeeded();
    await page.setViewportSize({ width, height: 800 });
    await page.goto(`${run.server.url}/`);
    await page.getByRole('heading', { name: 'ההליכים שלי' }).waitFor();
    await rows().first().waitFor();
    await page.mouse.move(0, 0);
    const count = await rows().count();
    assert.ok(count >= 4, `${count} rows`);

    // Each row as it looks without the focus.
    const search = page.getByRole('searchbox', { name: 'חיפוש הליכים' });
    await search.focus();
    const plain = [];
    for (let index = 0; index < count; index += 1) {
      await rows().nth(index).scrollIntoViewIfNeeded();
      plain.push(await rows().nth(index).screenshot());
    }

    // Tab on from the search field: each row's link takes the focus in turn, with its "⋯" after it.
    await search.focus();
    const reached = [];
    for (let step = 0; step < 40 && reached.length < count; step += 1) {
      await page.keyboard.press('Tab');
      const index = await page.evaluate(() => {
        const active = document.activeElement;
        if (!active?.matches('a[data-row-link]')) return -1;
        return [...document.querySelectorAll('ul[aria-label="רשימת ההליכים"] > li')].indexOf(active.closest('li'));
      });
      if (index < 0) continue;
      reached.push(index);
      const focused = await rows().nth(index).screenshot();
      const changed = await differentPixels(page, plain[index], focused);
      // A 3-pixel ring round a row of more than 900 by 60 pixels changes thousands of pixels.
      assert.ok(changed > 1500, `row ${index} at ${width}: only ${changed} pixels change when it has the focus`);
      if (index === 0) await page.screenshot({ path: screenshotPath(`focus-row-${width}`) });
    }
    assert.deepEqual(reached, [...Array(count).keys()]);
  });
}

test('long and Latin names: cut at their end, never wider than the window; stacked values say what they are', async () => {
  await ensureSeeded();
  for (const width of [1280, 1000, 390]) {
    await page.setViewportSize({ width, height: 800 });
    for (const path of ['/', '/case/case_fa_long']) {
      await page.goto(`${run.server.url}${path}`);
      await page.locator('h1:visible').first().waitFor();
      if (path === '/') await rows().first().waitFor();
      const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
      assert.ok(overflow <= 0, `${path} at ${width}: the page is ${overflow} pixels wider than the window`);
    }
    // The wizard, with a party named by 200 characters without a space, on every step.
    await page.goto(`${run.server.url}/new`);
    await page.getByRole('heading', { name: 'הליך חדש' }).waitFor();
    await page.getByRole('button', { name: 'המשך' }).click();
    await page.getByLabel('נתבע 1', { exact: true }).fill(LONG_PARTY);
    const wizardOverflow = () => page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    assert.ok((await wizardOverflow()) <= 0, `wizard step 2 at ${width} is wider than the window`);
    await page.getByRole('button', { name: 'המשך' }).click();
    await page.getByLabel('מצב דיוני נוכחי').selectOption('response_ordered');
    assert.ok((await wizardOverflow()) <= 0, `wizard step 3 at ${width} is wider than the window`);
    await page.screenshot({ path: screenshotPath(`long-names-wizard-${width}`), fullPage: true });

    await page.goto(`${run.server.url}/`);
    await rows().first().waitFor();
    // A Latin alias runs left to right, so the ellipsis cuts its end.
    const latin = rows().filter({ hasText: 'Contract dispute' }).locator('[title^="Contract dispute"]');
    assert.equal(await latin.evaluate((element) => getComputedStyle(element).direction), 'ltr');
    // The labels of a row's values: seen below 1024 pixels, where the rows stack; read aloud only above,
    // where the header row names the columns.
    const labels = await rows()
      .filter({ hasText: 'עתירה נגד הוועדה המקומית' })
      .evaluate((element) =>
        [...element.querySelectorAll('span')]
          .filter((span) => /^[^:]+: $/.test(span.textContent))
          .map((span) => ({ text: span.textContent.trim(), width: span.getBoundingClientRect().width })),
      );
    assert.deepEqual(
      labels.map((label) => label.text),
      ['סוג:', 'מצב:', 'פעולה הבאה:', 'אחראי:', 'מועד:', 'עודכן:'],
    );
    for (const label of labels) {
      if (width < 1024) assert.ok(label.width > 10, `at ${width} "${label.text}" is not shown`);
      else assert.ok(label.width <= 1, `at ${width} "${label.text}" is shown beside the header row`);
    }
    await page.screenshot({ path: screenshotPath(`long-names-${width}`), fullPage: true });
  }
});

test('after a page change the keyboard is on the new page heading, and a deleted row hands it to the next row', async () => {
  await ensureSeeded();
  await page.setViewportSize({ width: 1280, height: 800 });
  await openHome(page, run.server.url);
  await rows().first().waitFor();
  const focusedHeading = () =>
    page.evaluate(() => (document.activeElement?.tagName === 'H1' ? document.activeElement.textContent : null));
  const sideBar = page.getByRole('navigation', { name: 'ניווט ראשי' });

  await sideBar.getByRole('link', { name: 'הליך חדש' }).focus();
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.activeElement?.tagName === 'H1');
  assert.equal(await focusedHeading(), 'הליך חדש');

  await sideBar.getByRole('link', { name: 'הליכים', exact: true }).focus();
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.activeElement?.tagName === 'H1');
  assert.equal(await focusedHeading(), 'ההליכים שלי');

  await rows().filter({ hasText: 'תיק שהסתיים' }).locator('a[data-row-link]').focus();
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.activeElement?.tagName === 'H1');
  assert.equal(await focusedHeading(), 'תיק שהסתיים');

  // Deleting the first row with the keyboard: the focus goes to the row that takes its place.
  await openHome(page, run.server.url);
  const first = rows().first();
  const second = await rows().nth(1).getAttribute('data-case-id');
  await first.getByRole('button', { name: 'פעולות נוספות' }).focus();
  await page.keyboard.press('Enter');
  // Opened from the keyboard, the menu holds it on its first item.
  assert.equal(await page.evaluate(() => document.activeElement.textContent), 'מחק הליך');
  await page.keyboard.press('Enter');
  // The answer can be taken once the question has counted what goes with the case.
  const confirm = first.getByRole('menuitem', { name: 'כן, מחק' });
  await readUntil(page, () => confirm.isEnabled(), (enabled) => enabled, 'the question counted');
  await confirm.focus();
  await page.keyboard.press('Enter');
  await page.waitForFunction(
    (id) => document.activeElement?.closest('li')?.dataset.caseId === id && document.activeElement.matches('a[data-row-link]'),
    second,
  );
});
