// The dates a lawyer sees after recording a case's events after the fact, in browser mode in Debian's
// Chromium: a petition filed two months ago; recorded today through the add-event dialog, a response
// order to both respondents, the first respondent's response filed five days ago, an extension for the
// second respondent and a hearing set for a later day. Each date is read where the user meets it: the
// "דורש פעולה" row, the timeline, the history's day headings and rows, the print page and both calendar
// files. Screenshots at 1280 and 1000 pixels; axe-core over the case page and the history.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  dateDigits,
  downloadedFile,
  expectNoAxeViolations,
  heDate,
  localDatePlusDays,
  openHome,
  petitionFiledOn,
  readCalendar,
  screenshotPath,
  storeInBrowserDb,
  typeDate,
  useBrowserRun,
} from './support.mjs';

let page;

const CASE_ID = 'case_real_dates';
const ALIAS = 'עתירה נגד העירייה';
const TODAY = localDatePlusDays(0);
const FILED = localDatePlusDays(-60);
const RESPONDED = localDatePlusDays(-5);
const ORDER_DUE = localDatePlusDays(10);
const EXTENDED = localDatePlusDays(25);
const HEARING = localDatePlusDays(40);

const run = useBrowserRun({
  withPage: true,
  async setUp(started) {
    page = started.page;
    await openHome(page, started.server.url);
    await storeInBrowserDb(page, [petitionFiledOn(CASE_ID, ALIAS, FILED)]);
  },
});

const dialog = () => page.getByRole('dialog', { name: 'הוסף התפתחות' });
const chip = (name) => dialog().getByRole('button', { name, exact: true });
const panel = (title) => page.locator('section').filter({ has: page.getByRole('heading', { name: title, exact: true }) });

async function openCase() {
  await page.goto(`${run.server.url}/case/${CASE_ID}`);
  await page.getByRole('heading', { level: 1, name: ALIAS }).waitFor();
}

/** Opens the add-event dialog at a type: its category, its sub-group when it has one, the type. */
async function startEvent(category, subgroup, type) {
  await page.getByRole('button', { name: '+ הוסף התפתחות' }).click();
  await dialog().waitFor();
  await dialog().getByRole('button', { name: new RegExp(`^${category}`) }).click();
  if (subgroup) await dialog().getByRole('button', { name: subgroup, exact: true }).click();
  await dialog().getByRole('button', { name: type }).click();
}

async function typeDateAt(label, iso) {
  const field = dialog().getByLabel(label, { exact: true });
  await typeDate(page, field, dateDigits(iso));
  assert.equal(await field.inputValue(), iso, label);
  // The chosen date beside the field, as the program writes dates.
  await field.locator('xpath=..').getByText(heDate(iso), { exact: true }).waitFor();
}

async function save() {
  await dialog().getByRole('button', { name: 'שמור אירוע' }).click();
  await dialog().waitFor({ state: 'detached' });
  await page.getByRole('status').filter({ hasText: 'האירוע נשמר.' }).waitFor();
  await page.getByRole('button', { name: 'סגור הודעה' }).click();
}

const download = async (click) => readCalendar((await downloadedFile(page, click)).text);

/** The history's day headings, each with the rows under it (title and the date the row shows). */
function historyDays() {
  return panel('היסטוריית אירועים')
    .locator('section[aria-label]')
    .evaluateAll((sections) =>
      sections.map((section) => [
        section.querySelector('h3').textContent.trim(),
        [...section.querySelectorAll('li')].map((li) => {
          const lines = li.querySelector('div').children;
          return `${lines[0].textContent.trim()} | ${lines[1].textContent.trim()}`;
        }),
      ]),
    );
}

test('a response order, a response filed days ago, an extension for one respondent and a hearing: the dates everywhere', async () => {
  await openCase();

  // Recorded today: the order to both respondents, due in ten days.
  await startEvent('בית המשפט נתן החלטה', 'בנושא תגובות', 'הוראה לכתב תשובה');
  await chip('העירייה').click();
  await chip('היזם').click();
  await typeDateAt('המועד האחרון להגשה (לא חובה)', ORDER_DUE);
  await save();

  // The first respondent's response, filed five days ago.
  await startEvent('צד הגיש מסמך', 'תגובות', /^כתב תשובה/);
  await chip('העירייה').click();
  await typeDateAt('תאריך ההגשה', RESPONDED);
  await save();

  // An extension for the second respondent only.
  await startEvent('בית המשפט נתן החלטה', 'בנושא תגובות', 'ארכה ניתנה');
  await chip('היזם').click();
  assert.equal(await chip('כתב תשובה').getAttribute('aria-pressed'), 'true');
  await typeDateAt('המועד החדש שניתן (לא חובה)', EXTENDED);
  await save();

  // A hearing set today for a day forty days away.
  await startEvent('התקיים דיון', undefined, 'נקבע דיון');
  await typeDateAt('תאריך', HEARING);
  await save();

  // "דורש פעולה": the respondent still to act, at its own date; the one who responded is done.
  const row = page.locator('li[data-directive-id]').filter({ hasText: 'כתב תשובה' });
  const rowText = await row.textContent();
  assert.ok(rowText.includes(heDate(EXTENDED)), rowText);
  assert.doesNotMatch(rowText, /ימי איחור/);
  const cells = await row.locator('tbody tr').evaluateAll((trs) => trs.map((tr) => [...tr.children].map((c) => c.textContent.trim())));
  assert.deepEqual(
    cells.map((c) => [c[0], c[1], c[3]]),
    [
      ['העירייה', 'קיים את ההוראה', heDate(ORDER_DUE)],
      ['היזם', 'קיבל ארכה', heDate(EXTENDED)],
    ],
  );

  // "ציר הזמן": the latest three by the day each happened; the hearing with its date as the hearing's,
  // and the response of five days ago below today's events, not dated today.
  const timeline = await panel('ציר הזמן').locator('li').evaluateAll((items) =>
    items.map((li) => [...li.children].map((line) => line.textContent.trim()).join(' | ')),
  );
  assert.deepEqual(timeline, [
    `נקבע דיון | דיון ב-${heDate(HEARING)}`,
    `ארכה ניתנה עבור היזם עד ${heDate(EXTENDED)} | ${heDate(TODAY)}`,
    `הוראה לכתב תשובה | ${heDate(TODAY)}`,
  ]);
  for (const width of [1280, 1000]) {
    await page.setViewportSize({ width, height: 900 });
    await page.screenshot({ path: screenshotPath(`real-dates-case-page-${width}`), fullPage: true });
  }
  await page.setViewportSize({ width: 1280, height: 900 });
  await expectNoAxeViolations(page, 'the case page');

  // The history: each event under the day it happened, the row showing that day.
  await page.getByText('פירוט נוסף').click();
  await panel('היסטוריית אירועים').getByRole('button', { name: /הצג/ }).click();
  assert.deepEqual(await historyDays(), [
    [
      heDate(TODAY),
      [
        `נקבע דיון | דיון ב-${heDate(HEARING)}`,
        `ארכה ניתנה עבור היזם עד ${heDate(EXTENDED)} | ${heDate(TODAY)}`,
        `הוראה לכתב תשובה | ${heDate(TODAY)}`,
      ],
    ],
    [heDate(RESPONDED), [`כתב תשובה / תצהיר תשובה הוגש | ${heDate(RESPONDED)}`]],
    [heDate(FILED), [`הגשת העתירה | ${heDate(FILED)}`]],
  ]);
  const history = panel('היסטוריית אירועים');
  for (const width of [1280, 1000]) {
    await page.setViewportSize({ width, height: 900 });
    await history.screenshot({ path: screenshotPath(`real-dates-history-${width}`) });
  }
  await page.setViewportSize({ width: 1280, height: 900 });
  await expectNoAxeViolations(page, 'the history');

  // The calendar files: the one date still owed, the second respondent's, named by it and its case,
  // under the same UID in the directive's own file and in the case's file.
  const all = await download(() => page.getByRole('button', { name: 'הוספת כל המועדים ליומן' }).click());
  const single = await download(() => row.getByRole('button', { name: /^הוסף ליומן שלך/ }).click());
  assert.equal(all.length, 1);
  assert.match(all[0].uid, /^directive-.+_directive\+r2@orvalin$/);
  assert.equal(all[0].date, EXTENDED);
  assert.equal(all[0].summary, `מועד: \u2068כתב תשובה\u2069 (\u2068היזם\u2069) — \u2068${ALIAS}\u2069`);
  assert.deepEqual(single, all);

  // The print page: the respondent still to act with its own date.
  await page.goto(`${run.server.url}/case/${CASE_ID}/print`);
  await page.getByRole('heading', { name: 'הדפסה וייצוא' }).waitFor();
  await page.getByText(`כתב תשובה — ממתין ל: היזם (עד ${heDate(EXTENDED)})`, { exact: true }).waitFor();
  for (const width of [1280, 1000]) {
    await page.setViewportSize({ width, height: 900 });
    await page.screenshot({ path: screenshotPath(`real-dates-print-${width}`), fullPage: true });
  }
  await page.setViewportSize({ width: 1280, height: 900 });
});
