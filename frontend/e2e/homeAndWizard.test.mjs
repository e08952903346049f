/* global indexedDB, document, fetch */
// The built front end in browser mode, in Debian's Chromium: two cases through the wizard, the home list
// with status and urgency, filters, search, sort, reload, deletion, and the narrow layout.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { screenshotPath, storedCaseEvents, useBrowserRun } from './support.mjs';

let page;

function localDatePlusDays(days) {
  const parts = new Intl.DateTimeFormat('en-CA', { timeZone: 'Asia/Jerusalem' }).format(
    new Date(Date.now() + days * 86_400_000),
  );
  return parts; // YYYY-MM-DD
}

const run = useBrowserRun({
  withPage: true,
  setUp(started) {
    page = started.page;
  },
});

const rows = () => page.locator('ul[aria-label="רשימת ההליכים"] > li');

async function rowAliases() {
  return rows().locator('div.truncate.font-bold').allTextContents();
}

test('two cases through the wizard, listed, filtered, searched, sorted, kept and deleted', async () => {
  await page.goto(`${run.server.url}/`);
  await page.getByRole('heading', { name: 'אין הליכים פעילים' }).waitFor();
  assert.equal(await page.getByRole('navigation', { name: 'ניווט ראשי' }).isVisible(), true);
  assert.equal(await page.getByRole('link', { name: 'מסמכים' }).count(), 0);
  // The Heebo files are served from /fonts/ and used.
  const fonts = await page.evaluate(async () => {
    await document.fonts.ready;
    return [...document.fonts].map((font) => `${font.family}:${font.status}`);
  });
  assert.ok(fonts.includes('Heebo:loaded'), fonts.join(', '));
  await page.screenshot({ path: screenshotPath('home-empty'), fullPage: true });

  // An administrative petition with two respondents and a response already ordered.
  await page.getByRole('link', { name: 'פתיחת הליך' }).click();
  await page.getByRole('heading', { name: 'הליך חדש' }).waitFor();
  await page.getByLabel('כינוי להליך (לזיהוי אצלך בלבד, לא חובה)').fill('עתירה נגד הוועדה המקומית');
  await page.getByRole('radio', { name: /עתירה מנהלית/ }).check();
  await page.getByLabel('ערכאה (לא חובה)').fill('בית המשפט לעניינים מנהליים בירושלים');
  await page.screenshot({ path: screenshotPath('wizard-1-petition'), fullPage: true });
  await page.getByRole('button', { name: 'המשך' }).click();

  await page.getByRole('heading', { name: 'משיבים' }).waitFor();
  await page.getByLabel('משיב 1', { exact: true }).fill('הוועדה המקומית');
  await page.getByLabel('סוג הצד עבור הוועדה המקומית').selectOption('public_authority');
  assert.equal(await page.getByLabel('משיב 2', { exact: true }).inputValue(), 'משיב 2');
  await page.screenshot({ path: screenshotPath('wizard-2-petition'), fullPage: true });
  await page.getByRole('button', { name: 'המשך' }).click();

  await page.getByLabel('מצב דיוני נוכחי').selectOption('response_ordered');
  const chosen = page.getByRole('button', { name: 'הוועדה המקומית' });
  assert.equal(await chosen.getAttribute('aria-pressed'), 'true');
  assert.equal(await page.getByRole('button', { name: 'משיב 2' }).getAttribute('aria-pressed'), 'true');
  await page.getByLabel('מועד שנקבע בהחלטה (לא חובה)').fill(localDatePlusDays(2));
  assert.equal(
    await page.getByTestId('new-case-summary').textContent(),
    'עתירה מנהלית ובה עותר אחד, שני משיבים וסעד אחד. כבר ניתנה החלטה המורה על כתב תשובה.',
  );
  await page.screenshot({ path: screenshotPath('wizard-3-petition'), fullPage: true });
  await page.getByRole('button', { name: 'צור הליך' }).click();
  await page.waitForURL(/\/case\/case_/);

  // A civil claim with an amount that has agorot.
  await page.goto(`${run.server.url}/new`);
  await page.getByLabel('כינוי להליך (לזיהוי אצלך בלבד, לא חובה)').fill('תביעה חוזית — ACME');
  assert.equal(await page.getByRole('radio', { name: /תביעה אזרחית/ }).isChecked(), true);
  await page.getByLabel('ערכאה (לא חובה)').fill('בית משפט השלום בתל אביב');
  await page.screenshot({ path: screenshotPath('wizard-1-civil'), fullPage: true });
  await page.getByRole('button', { name: 'המשך' }).click();
  await page.getByRole('heading', { name: 'נתבעים' }).waitFor();
  await page.screenshot({ path: screenshotPath('wizard-2-civil'), fullPage: true });
  await page.getByRole('button', { name: 'המשך' }).click();
  const amount = page.getByLabel('סכום התביעה בש"ח (לא חובה)');
  await amount.fill('2,000,000,000');
  await page.getByText('סכום התביעה גבוה מדי').waitFor();
  await amount.fill('');
  await amount.pressSequentially('120,000.50');
  assert.equal(await amount.inputValue(), '120,000.50');
  await page.screenshot({ path: screenshotPath('wizard-3-civil'), fullPage: true });
  await page.getByRole('button', { name: 'צור הליך' }).click();
  await page.waitForURL(/\/case\/case_/);

  await page.getByRole('link', { name: 'הליכים', exact: true }).click();
  await page.getByRole('heading', { name: 'ההליכים שלי' }).waitFor();
  await page.screenshot({ path: screenshotPath('home-two-cases'), fullPage: true });
  assert.deepEqual(await rowAliases(), ['עתירה נגד הוועדה המקומית', 'תביעה חוזית — ACME']);
  const petitionRow = rows().nth(0);
  assert.match(await petitionRow.textContent(), /דחוף/);
  assert.match(await petitionRow.textContent(), /ממתין לצד/);
  assert.match(await petitionRow.textContent(), /עתירה מנהלית/);
  const civilRow = rows().nth(1);
  assert.match(await civilRow.textContent(), /ללא דחיפות/);
  assert.match(await civilRow.textContent(), /ממתין לבית המשפט/);

  const stored = await page.evaluate(
    () =>
      new Promise((resolve, reject) => {
        const open = indexedDB.open('velmora');
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const all = open.result.transaction('cases').objectStore('cases').getAll();
          all.onsuccess = () => resolve({ version: open.result.version, cases: all.result });
        };
      }),
  );
  assert.equal(stored.version, 20);
  const civil = stored.cases.find((c) => c.procedureType === 'civil_claim');
  assert.equal(civil.claimAmount, 120000.5);

  // Filters.
  const filter = (label) => page.getByRole('group', { name: 'סינון הליכים לפי מצב' }).getByRole('button', { name: label, exact: true });
  await filter('ממתין').click();
  assert.equal(await rows().count(), 2);
  await filter('פעיל').click();
  await page.getByText('אין הליכים תואמים.').waitFor();
  await filter('באיחור').click();
  await page.getByText('אין הליכים תואמים.').waitFor();
  await filter('הסתיים').click();
  await page.getByText('אין הליכים תואמים.').waitFor();
  await filter('הכל').click();
  assert.equal(await rows().count(), 2);

  // Search: by court, Latin regardless of case, spaces only.
  const search = page.getByRole('searchbox', { name: 'חיפוש הליכים' });
  await search.fill('השלום');
  assert.deepEqual(await rowAliases(), ['תביעה חוזית — ACME']);
  await search.fill('acme');
  assert.deepEqual(await rowAliases(), ['תביעה חוזית — ACME']);
  await search.fill('   ');
  assert.equal(await rows().count(), 2);
  await search.fill('');

  // Sort orders: the due date first by default; the latest change first under "עדכון אחרון".
  await page.locator('#sort-mode').selectOption('updated');
  assert.deepEqual(await rowAliases(), ['תביעה חוזית — ACME', 'עתירה נגד הוועדה המקומית']);
  await page.locator('#sort-mode').selectOption('status');
  assert.deepEqual(await rowAliases(), ['תביעה חוזית — ACME', 'עתירה נגד הוועדה המקומית']);
  await page.locator('#sort-mode').selectOption('dueDate');
  assert.deepEqual(await rowAliases(), ['עתירה נגד הוועדה המקומית', 'תביעה חוזית — ACME']);

  // Still there after a reload.
  await page.reload();
  await page.getByRole('heading', { name: 'ההליכים שלי' }).waitFor();
  assert.equal(await rows().count(), 2);

  // Delete the civil claim, after a cancelled first try.
  const menuButton = civilRow.getByRole('button', { name: 'פעולות נוספות' });
  await menuButton.click();
  await civilRow.getByRole('menuitem', { name: 'מחק הליך' }).click();
  await civilRow.getByText('למחוק לצמיתות?').waitFor();
  await civilRow.getByRole('menuitem', { name: 'ביטול' }).click();
  assert.equal(await menuButton.getAttribute('aria-expanded'), 'false');
  await menuButton.click();
  await civilRow.getByRole('menuitem', { name: 'מחק הליך' }).click();
  // The question counts what goes with the case: its events, of every status (a browser keeps no documents).
  assert.equal((await storedCaseEvents(page, civil.id)).length, 1);
  const question = civilRow.getByRole('menu');
  await question.getByText('כולל אירוע אחד.').waitFor();
  assert.equal(await question.getByText(/מסמכ/).count(), 0);
  await page.screenshot({ path: screenshotPath('home-delete-confirm'), fullPage: true });
  await civilRow.getByRole('menuitem', { name: 'כן, מחק' }).click();
  await page.waitForFunction(() => document.querySelectorAll('ul[aria-label="רשימת ההליכים"] > li').length === 1);
  assert.deepEqual(await rowAliases(), ['עתירה נגד הוועדה המקומית']);
  await page.reload();
  await page.getByRole('heading', { name: 'ההליכים שלי' }).waitFor();
  assert.deepEqual(await rowAliases(), ['עתירה נגד הוועדה המקומית']);
});

test('the page preloads the modules every screen needs', async () => {
  const html = await (await fetch(`${run.server.url}/`)).text();
  const preloads = [...html.matchAll(/<link rel="modulepreload"[^>]*href="([^"]+)"/g)].map((match) => match[1]);
  for (const name of ['hostRuntime', 'factories']) {
    assert.ok(preloads.some((href) => new RegExp(`^/assets/${name}-[\\w-]+\\.js$`).test(href)), preloads.join(', '));
  }
});

test('a case that does not exist says so and links home', async () => {
  await page.goto(`${run.server.url}/case/case_missing`);
  await page.getByRole('heading', { name: 'ההליך לא נמצא' }).waitFor();
  await page.getByRole('link', { name: 'לרשימת ההליכים' }).click();
  await page.waitForURL(`${run.server.url}/`);
});

test('at 1000 pixels wide there is no side bar; the home page has its own header', async () => {
  await page.setViewportSize({ width: 1000, height: 800 });
  await page.goto(`${run.server.url}/`);
  await page.locator('main h2').first().waitFor();
  assert.equal(await page.getByRole('navigation', { name: 'ניווט ראשי' }).isVisible(), false);
  assert.equal(await page.getByRole('heading', { name: 'Orvalin' }).isVisible(), true);
  // Stacked rows read from the right: the left-to-right dates line up with the alias, not with the far edge.
  const rightEdges = await page.evaluate(() => {
    const row = document.querySelector('ul[aria-label="רשימת ההליכים"] > li');
    const textRight = (element) => {
      const range = document.createRange();
      range.selectNodeContents(element);
      return Math.round(range.getBoundingClientRect().right);
    };
    const cells = [...row.children].filter((child) => child.tagName === 'DIV');
    return { alias: textRight(cells[0]), due: textRight(cells[5]), updated: textRight(cells[6]) };
  });
  assert.ok(Math.abs(rightEdges.due - rightEdges.alias) <= 2, JSON.stringify(rightEdges));
  assert.ok(Math.abs(rightEdges.updated - rightEdges.alias) <= 2, JSON.stringify(rightEdges));
  await page.screenshot({ path: screenshotPath('home-1000px'), fullPage: true });
  await page.goto(`${run.server.url}/new`);
  await page.getByRole('heading', { name: 'הליך חדש' }).waitFor();
  assert.equal(await page.getByRole('navigation', { name: 'ניווט ראשי' }).isVisible(), false);
  await page.screenshot({ path: screenshotPath('wizard-1000px'), fullPage: true });
});

test('a half-filled wizard asks before the page is reloaded or left; an untouched one does not', async () => {
  const asked = [];
  const answer = async (dialog) => {
    asked.push(dialog.type());
    await (asked.length === 1 ? dialog.dismiss() : dialog.accept());
  };
  page.on('dialog', answer);
  try {
    await page.goto(`${run.server.url}/new`);
    const alias = page.getByLabel('כינוי להליך (לזיהוי אצלך בלבד, לא חובה)');
    await alias.waitFor();
    // Untouched: the reload goes ahead without a word.
    await page.reload();
    await alias.waitFor();
    assert.deepEqual(asked, []);

    await alias.fill('תיק שלא נשמר');
    // Asked, and told to stay: the page and what was typed remain.
    await page.reload().catch(() => {});
    await page.waitForFunction(() => document.readyState === 'complete');
    assert.deepEqual(asked, ['beforeunload']);
    assert.equal(await alias.inputValue(), 'תיק שלא נשמר');
    // Asked again and told to leave: the page goes.
    await page.goto(`${run.server.url}/`);
    await page.getByRole('heading', { name: /^(אין הליכים פעילים|ההליכים שלי)$/ }).waitFor();
    assert.deepEqual(asked, ['beforeunload', 'beforeunload']);
  } finally {
    page.off('dialog', answer);
  }
});
