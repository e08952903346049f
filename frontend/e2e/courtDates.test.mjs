// The day the court gave an order or held a hearing, entered after the fact in browser mode in Debian's
// Chromium: an order to respond given three weeks ago and recorded today takes "ניתן ביום" (walked to by
// the keyboard; a day after today, an impossible day and a date without its year are refused with their
// reasons), and the history and "ציר הזמן" then list it before the response filed afterwards that
// answered it, though both were recorded today; a hearing held takes "התקיים ביום", which refuses a day
// ahead and says where such a hearing belongs. axe-core and screenshots at 1280 and 1000 pixels.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  chooseByKeyboard,
  dateDigits,
  expectNoAxeViolations,
  heDate,
  localDatePlusDays,
  openHome,
  petitionFiledOn,
  retypeDate,
  screenshotAtBothWidths,
  screenshotPath,
  storeInBrowserDb,
  storedCaseEvents,
  tabOutOf,
  tabTo,
  tabToDateField,
  useBrowserRun,
} from './support.mjs';
import { addEventDialog, describedBy, historyDays, panelTitled, saveEvent, timelineLines } from './caseHistory.mjs';

let page;

const CASE_ID = 'case_court_dates';
const ALIAS = 'עתירה נגד העירייה';
const TODAY = localDatePlusDays(0);
const FILED = localDatePlusDays(-60);
const GIVEN = localDatePlusDays(-21);
const RESPONDED = localDatePlusDays(-10);
const HELD = localDatePlusDays(-3);
const NEXT_YEAR = String(Number(TODAY.slice(0, 4)) + 1);

const GIVEN_FUTURE = 'התאריך מאוחר מהיום. יש להזין את היום שבו ניתנה ההחלטה בפועל.';
const HELD_FUTURE = 'התאריך מאוחר מהיום. יש להזין את היום שבו התקיים הדיון; דיון שנקבע ליום שעוד לא הגיע נרשם כ"נקבע דיון".';
const NOT_A_DATE = 'התאריך אינו שלם או שאינו תאריך קיים. יש להזין יום, חודש ושנה.';

const run = useBrowserRun({
  withPage: true,
  async setUp(started) {
    page = started.page;
    await openHome(page, started.server.url);
    await storeInBrowserDb(page, [petitionFiledOn(CASE_ID, ALIAS, FILED)]);
  },
});

const dialog = () => addEventDialog(page);
const chip = (name) => dialog().getByRole('button', { name, exact: true });
const panel = (title) => panelTitled(page, title);
const save = () => dialog().getByRole('button', { name: 'שמור אירוע' });

async function openCase() {
  await page.goto(`${run.server.url}/case/${CASE_ID}`);
  await page.getByRole('heading', { level: 1, name: ALIAS }).waitFor();
}

const storedEvents = () => storedCaseEvents(page, CASE_ID);

test('an order given three weeks ago, recorded today: refused after today or unfinished, then listed before the response that answered it', async () => {
  await openCase();
  await page.getByRole('button', { name: '+ הוסף התפתחות' }).click();
  await dialog().waitFor();
  // By keyboard: the category, the sub-group, the type, the respondent ordered to respond.
  await chooseByKeyboard(page, /^בית המשפט נתן החלטה/, 'בנושא תגובות', 'הוראה לכתב תשובה', 'העירייה');
  assert.equal(await chip('העירייה').getAttribute('aria-pressed'), 'true');

  const field = dialog().getByLabel('ניתן ביום', { exact: true });
  await tabToDateField(page, 'ניתן ביום');
  assert.deepEqual(await describedBy(field), ['לא חובה. בלי תאריך, ההחלטה מוצגת ביום שבו נרשמה כאן. מועדים אינם נספרים מתאריך זה.']);
  assert.equal(await save().isDisabled(), false);

  // Tomorrow is refused at once, with the reason at the field.
  await page.keyboard.type(dateDigits(localDatePlusDays(1)));
  await dialog().getByText(GIVEN_FUTURE).waitFor();
  assert.equal(await field.getAttribute('aria-invalid'), 'true');
  assert.equal(await save().isDisabled(), true);
  await page.screenshot({ path: screenshotPath('court-date-1-future-1280') });
  await expectNoAxeViolations(page, 'an order given after today');

  // 32.13 of next year: the field either refuses the parts or holds the last day of that year, which is
  // after today. Neither can be saved, and the field says why.
  await retypeDate(page, field, `1332${NEXT_YEAR}`);
  await tabOutOf(page, field);
  const held = await field.inputValue();
  if (held === '') await dialog().getByText(NOT_A_DATE).waitFor();
  else {
    assert.equal(held, `${NEXT_YEAR}-12-31`);
    await dialog().getByText(GIVEN_FUTURE).waitFor();
  }
  assert.equal(await save().isDisabled(), true);

  // A day and a month without the year: no date yet, refused when the field is left.
  const [, m, d] = GIVEN.split('-');
  await retypeDate(page, field, `${m}${d}`);
  await tabOutOf(page, field);
  await dialog().getByText(NOT_A_DATE).waitFor();
  assert.equal(await field.getAttribute('aria-invalid'), 'true');
  assert.equal(await save().isDisabled(), true);
  await page.screenshot({ path: screenshotPath('court-date-2-unfinished-1280') });
  await expectNoAxeViolations(page, 'an order date without its year');

  await retypeDate(page, field, dateDigits(GIVEN));
  assert.equal(await field.inputValue(), GIVEN);
  // The chosen day beside the field, as the program writes dates.
  await field.locator('xpath=..').getByText(heDate(GIVEN), { exact: true }).waitFor();
  assert.equal(await field.getAttribute('aria-invalid'), null);
  assert.equal(await save().isDisabled(), false);
  await page.screenshot({ path: screenshotPath('court-date-3-given-1280') });
  await page.setViewportSize({ width: 1000, height: 800 });
  await page.screenshot({ path: screenshotPath('court-date-3-given-1000') });
  await expectNoAxeViolations(page, 'an order given three weeks ago');
  await page.setViewportSize({ width: 1280, height: 800 });
  await saveEvent(page);

  // The response of the city, filed ten days ago, recorded after the order.
  await page.getByRole('button', { name: '+ הוסף התפתחות' }).click();
  await dialog().getByRole('button', { name: /^צד הגיש מסמך/ }).click();
  await dialog().getByRole('button', { name: 'תגובות', exact: true }).click();
  await dialog().getByRole('button', { name: /^כתב תשובה/ }).click();
  await chip('העירייה').click();
  assert.equal(await chip('כתב תשובה').getAttribute('aria-pressed'), 'true');
  await retypeDate(page, dialog().getByLabel('תאריך ההגשה', { exact: true }), dateDigits(RESPONDED));
  await saveEvent(page);

  const stored = await storedEvents();
  const order = stored.find((e) => e.type === 'RESPONSE_ORDERED');
  const response = stored.find((e) => e.type === 'STATEMENT_OF_RESPONSE_FILED');
  assert.equal(order.occurredAt, GIVEN);
  assert.equal(response.occurredAt, RESPONDED);
  assert.deepEqual(response.relatedDirectiveIds, [`${order.id}_directive`]);

  // "ציר הזמן" and the history: each on the day it happened, the order below the response to it.
  await panel('ציר הזמן').getByText(heDate(RESPONDED), { exact: true }).waitFor();
  assert.deepEqual(await timelineLines(page), [
    `כתב תשובה / תצהיר תשובה הוגש | ${heDate(RESPONDED)}`,
    `הוראה לכתב תשובה | ${heDate(GIVEN)}`,
    `הגשת העתירה | ${heDate(FILED)}`,
  ]);
  await page.getByText('פירוט נוסף').click();
  await panel('היסטוריית אירועים').getByRole('button', { name: /הצג/ }).click();
  assert.deepEqual(await historyDays(page), [
    [heDate(RESPONDED), ['כתב תשובה / תצהיר תשובה הוגש']],
    [heDate(GIVEN), ['הוראה לכתב תשובה']],
    [heDate(FILED), ['הגשת העתירה']],
  ]);
  await screenshotAtBothWidths(page, 'court-date-4-case-page');
  await expectNoAxeViolations(page, 'the case page with the order on its day');
});

test('a hearing held: "התקיים ביום" refuses a day ahead and says where it belongs, and the hearing stands on its day', async () => {
  await openCase();
  await page.getByRole('button', { name: '+ הוסף התפתחות' }).click();
  await dialog().getByRole('button', { name: /^התקיים דיון/ }).click();
  await dialog().getByRole('button', { name: 'התקיים דיון', exact: true }).click();
  const field = dialog().getByLabel('התקיים ביום', { exact: true });
  await tabTo(page, (text) => text === 'התקיים ביום');

  await page.keyboard.type(dateDigits(localDatePlusDays(7)));
  await dialog().getByText(HELD_FUTURE).waitFor();
  assert.equal(await save().isDisabled(), true);
  await page.setViewportSize({ width: 1000, height: 800 });
  await page.screenshot({ path: screenshotPath('court-date-5-hearing-ahead-1000') });
  await expectNoAxeViolations(page, 'a hearing held after today');
  await page.setViewportSize({ width: 1280, height: 800 });

  await retypeDate(page, field, dateDigits(HELD));
  await field.locator('xpath=..').getByText(heDate(HELD), { exact: true }).waitFor();
  assert.equal(await save().isDisabled(), false);
  await saveEvent(page);

  const hearing = (await storedEvents()).find((e) => e.type === 'HEARING_HELD');
  assert.equal(hearing.occurredAt, HELD);
  await panel('ציר הזמן').getByText(heDate(HELD), { exact: true }).waitFor();
  assert.deepEqual(await timelineLines(page), [
    `התקיים דיון | ${heDate(HELD)}`,
    `כתב תשובה / תצהיר תשובה הוגש | ${heDate(RESPONDED)}`,
    `הוראה לכתב תשובה | ${heDate(GIVEN)}`,
  ]);
  await page.screenshot({ path: screenshotPath('court-date-6-hearing-1280'), fullPage: true });
});
