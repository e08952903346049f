// Events that happened weeks before they were entered, in browser mode in Debian's Chromium: a case whose
// order to respond was given forty days ago is brought up to date today. A request for interim relief
// takes "הוגשה ביום" (walked to by the keyboard; a day after today is refused with its reason), the
// decision on it "ניתן ביום"; the extension given is entered before the request for it, which takes its
// own "הוגשה ביום". The history and "ציר הזמן" then list every request below the decision that answered
// it, and nothing is left waiting for the court. Closing the proceeding takes "נסגר ביום". axe-core and
// screenshots at 1280 and 1000 pixels.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { noLinks } from '../test/fixtures/eventLinks.mjs';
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
  tabTo,
  tabToDateField,
  useBrowserRun,
} from './support.mjs';
import { addEventDialog, describedBy, historyDays, panelTitled, saveEvent, timelineLines } from './caseHistory.mjs';

let page;

const CASE_ID = 'case_event_days';
const ALIAS = 'עתירה נגד היתר הבנייה';
const FILED = localDatePlusDays(-60);
const ORDERED = localDatePlusDays(-40);
const DUE = localDatePlusDays(-10);
const REQUESTED = localDatePlusDays(-30);
const DECIDED = localDatePlusDays(-25);
const EXTENSION_ASKED = localDatePlusDays(-18);
const EXTENDED = localDatePlusDays(-15);
const EXTENDED_TO = localDatePlusDays(20);
const CLOSED = localDatePlusDays(-2);

const REQUEST_FUTURE = 'התאריך מאוחר מהיום. יש להזין את היום שבו הוגשה הבקשה בפועל.';
const CLOSED_FUTURE = 'התאריך מאוחר מהיום. יש להזין את היום שבו נסגר ההליך בפועל.';

const run = useBrowserRun({
  withPage: true,
  async setUp(started) {
    page = started.page;
    await openHome(page, started.server.url);
    const petition = petitionFiledOn(CASE_ID, ALIAS, FILED);
    petition.events.push({
      id: `${CASE_ID}_order`,
      caseId: CASE_ID,
      type: 'RESPONSE_ORDERED',
      occurredAt: ORDERED,
      recordedAt: `${ORDERED}T08:00:00.000Z`,
      status: 'active',
      ...noLinks(),
      actorIds: ['r1'],
      targetIds: ['r1'],
      payload: { newDueDate: DUE, newDueDateSource: 'explicit' },
    });
    await storeInBrowserDb(page, [petition]);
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

async function openDialog(...steps) {
  await page.getByRole('button', { name: '+ הוסף התפתחות' }).click();
  await dialog().waitFor();
  for (const step of steps) await dialog().getByRole('button', { name: step }).click();
}

async function showWholeHistory() {
  const details = page.getByText('פירוט נוסף');
  if ((await panel('היסטוריית אירועים').count()) === 0) await details.click();
  const more = panel('היסטוריית אירועים').getByRole('button', { name: /הצג/ });
  while ((await more.count()) > 0) await more.first().click();
}

const EXTENSION_TITLE = `ארכה ניתנה עבור העירייה עד ${heDate(EXTENDED_TO)}`;

test('requests entered weeks later stand below the decisions that answered them, and nothing waits for the court', async () => {
  await openCase();

  // The request for interim relief, by keyboard: the category, the sub-group, the type, the respondent,
  // the relief, and "הוגשה ביום".
  await page.getByRole('button', { name: '+ הוסף התפתחות' }).click();
  await dialog().waitFor();
  await chooseByKeyboard(page, /^צד הגיש מסמך/, 'בקשות', 'בקשה לסעד זמני הוגשה', 'העירייה', 'ביטול ההיתר');
  const requested = dialog().getByLabel('הוגשה ביום', { exact: true });
  await tabToDateField(page, 'הוגשה ביום');
  assert.deepEqual(await describedBy(requested), ['לא חובה. בלי תאריך, הבקשה מוצגת ביום שבו נרשמה כאן. מועדים אינם נספרים מתאריך זה.']);

  // Tomorrow is refused at once, with the reason at the field.
  await page.keyboard.type(dateDigits(localDatePlusDays(1)));
  await dialog().getByText(REQUEST_FUTURE).waitFor();
  assert.equal(await requested.getAttribute('aria-invalid'), 'true');
  assert.equal(await save().isDisabled(), true);
  await page.screenshot({ path: screenshotPath('event-days-1-request-tomorrow-1280') });
  await expectNoAxeViolations(page, 'a request filed after today');

  await retypeDate(page, requested, dateDigits(REQUESTED));
  await requested.locator('xpath=..').getByText(heDate(REQUESTED), { exact: true }).waitFor();
  assert.equal(await requested.getAttribute('aria-invalid'), null);
  assert.equal(await save().isDisabled(), false);
  await page.setViewportSize({ width: 1000, height: 800 });
  await page.screenshot({ path: screenshotPath('event-days-2-request-1000') });
  await expectNoAxeViolations(page, 'a request filed a month ago');
  await page.setViewportSize({ width: 1280, height: 800 });
  await saveEvent(page);

  // The decision on it, given five days later.
  await openDialog(/^בית המשפט נתן החלטה/, 'בנושא סעד זמני', 'הכרעה בבקשה לסעד זמני');
  await chip('בקשה לסעד זמני').click();
  await dialog().getByLabel('תוצאת ההכרעה').selectOption('denied');
  await retypeDate(page, dialog().getByLabel('ניתן ביום', { exact: true }), dateDigits(DECIDED));
  await saveEvent(page);

  // The extension given to the city, entered before the request for it.
  await openDialog(/^בית המשפט נתן החלטה/, 'בנושא תגובות', 'ארכה ניתנה');
  await chip('העירייה').click();
  assert.equal(await chip('כתב תשובה').getAttribute('aria-pressed'), 'true');
  await retypeDate(page, dialog().getByLabel('ניתן ביום', { exact: true }), dateDigits(EXTENDED));
  await retypeDate(page, dialog().getByLabel(/^המועד החדש שניתן/), dateDigits(EXTENDED_TO));
  await saveEvent(page);
  // Before its request is entered, nothing asks for the extension.
  await panel('מה ממתין לבית המשפט').getByText('ביטול ההיתר').waitFor();
  assert.equal(await panel('מה ממתין לבית המשפט').getByText('בקשת ארכה').count(), 0);

  await openDialog(/^צד הגיש מסמך/, 'בקשות', 'בקשת ארכה הוגשה');
  await chip('העירייה').click();
  assert.equal(await chip('כתב תשובה').getAttribute('aria-pressed'), 'true');
  await retypeDate(page, dialog().getByLabel('הוגשה ביום', { exact: true }), dateDigits(EXTENSION_ASKED));
  await saveEvent(page);

  const stored = await storedCaseEvents(page, CASE_ID);
  assert.deepEqual(
    stored.map((e) => [e.type, e.occurredAt]),
    [
      ['PETITION_FILED', FILED],
      ['RESPONSE_ORDERED', ORDERED],
      ['INTERIM_RELIEF_REQUESTED', REQUESTED],
      ['INTERIM_RELIEF_REQUEST_DECIDED', DECIDED],
      ['EXTENSION_GRANTED', EXTENDED],
      ['EXTENSION_REQUESTED', EXTENSION_ASKED],
    ],
  );

  // "ציר הזמן" and the history: each on the day it happened, every request below the decision on it.
  await panel('ציר הזמן').getByText(heDate(EXTENSION_ASKED), { exact: true }).waitFor();
  assert.deepEqual(await timelineLines(page), [
    `${EXTENSION_TITLE} | ${heDate(EXTENDED)}`,
    `בקשת ארכה הוגשה | ${heDate(EXTENSION_ASKED)}`,
    `הכרעה בבקשה לסעד זמני | ${heDate(DECIDED)}`,
  ]);
  // The extension answered its request, though it was entered first: the court owes it nothing.
  assert.equal(await panel('מה ממתין לבית המשפט').getByText('בקשת ארכה').count(), 0);
  await showWholeHistory();
  assert.deepEqual(await historyDays(page), [
    [heDate(EXTENDED), [EXTENSION_TITLE]],
    [heDate(EXTENSION_ASKED), ['בקשת ארכה הוגשה']],
    [heDate(DECIDED), ['הכרעה בבקשה לסעד זמני']],
    [heDate(REQUESTED), ['בקשה לסעד זמני הוגשה']],
    [heDate(ORDERED), ['הוראה לכתב תשובה']],
    [heDate(FILED), ['הגשת העתירה']],
  ]);
  await screenshotAtBothWidths(page, 'event-days-3-case-page');
  await expectNoAxeViolations(page, 'the case page with the requests on their days');
});

test('the proceeding closed two days ago: "נסגר ביום" refuses a day ahead, and the closing stands on its day', async () => {
  await openCase();
  await openDialog(/^ההליך הסתיים/, 'ההליך נסגר');
  await dialog().getByLabel('תוצאה', { exact: true }).selectOption('accepted');
  const field = dialog().getByLabel('נסגר ביום', { exact: true });
  await tabTo(page, (text) => text === 'נסגר ביום');
  await page.keyboard.type(dateDigits(localDatePlusDays(3)));
  await dialog().getByText(CLOSED_FUTURE).waitFor();
  assert.equal(await save().isDisabled(), true);
  await page.setViewportSize({ width: 1000, height: 800 });
  await page.screenshot({ path: screenshotPath('event-days-4-closed-ahead-1000') });
  await expectNoAxeViolations(page, 'a proceeding closed after today');
  await page.setViewportSize({ width: 1280, height: 800 });

  await retypeDate(page, field, dateDigits(CLOSED));
  await field.locator('xpath=..').getByText(heDate(CLOSED), { exact: true }).waitFor();
  await saveEvent(page);
  const closing = (await storedCaseEvents(page, CASE_ID)).find((e) => e.type === 'CASE_CONCLUDED');
  assert.equal(closing.occurredAt, CLOSED);
  await panel('ציר הזמן').getByText(heDate(CLOSED), { exact: true }).waitFor();
  assert.deepEqual(await timelineLines(page), [
    `ההליך נסגר | ${heDate(CLOSED)}`,
    `${EXTENSION_TITLE} | ${heDate(EXTENDED)}`,
    `בקשת ארכה הוגשה | ${heDate(EXTENSION_ASKED)}`,
  ]);
  await screenshotAtBothWidths(page, 'event-days-5-closed');
  await expectNoAxeViolations(page, 'the case page of a proceeding closed two days ago');
});
