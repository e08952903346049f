/* global document */
// A civil claim entered weeks after it was filed, in browser mode in Debian's Chromium: until the service
// of the statement of claim is entered, the statement of defence shows only the earliest day it can fall
// due and nobody is late; the service date entered in the case's details (refused after today or before
// the filing) gives the due date counted by hand, and the lateness from it. Screenshots at 1280 and 1000
// pixels, axe-core over the dialog.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  dateDigits,
  expectNoAxeViolations,
  localDatePlusDays,
  openHome,
  retypeDate,
  screenshotPath,
  typeDate,
  useBrowserRun,
} from './support.mjs';

let page;

useBrowserRun({
  withPage: true,
  async setUp(started) {
    page = started.page;
    await openHome(page, started.server.url);
  },
});

const FILED = '2026-10-01';
const SERVED = '2026-10-08';
// Counted by hand: 60 days after Thursday 8.10.2026, no recess on the way (Sukkot ended on 3.10),
// is Monday 7.12.2026. Counted from the filing, 2.10 and 3.10 are the end of the recess and the 60
// days end on Wednesday 2.12.2026: the earliest the defence can fall due.
const DUE = '7.12.2026';
const EARLIEST = '2.12.2026';
const SERVICE_LABEL = 'מועד המצאת כתב התביעה לנתבע (לא חובה)';

/** Whole calendar days from one ISO date to another. */
const daysBetween = (from, to) => Math.round((Date.parse(`${to}T00:00:00Z`) - Date.parse(`${from}T00:00:00Z`)) / 86_400_000);

/** The header's date item, as text. */
const headerDate = () => page.locator('dt', { hasText: /^מועד$/ }).locator('xpath=following-sibling::dd').textContent();

async function screenshots(name) {
  await page.screenshot({ path: screenshotPath(`${name}-1280`), fullPage: true });
  await page.setViewportSize({ width: 1000, height: 800 });
  await page.screenshot({ path: screenshotPath(`${name}-1000`), fullPage: true });
  await page.setViewportSize({ width: 1280, height: 800 });
}

test('a claim filed weeks ago: the earliest date and no lateness until the service is entered, then the counted date', async () => {
  const today = localDatePlusDays(0);
  assert.ok(today > '2026-12-17', `the lateness this test reads needs a clock past 17.12.2026, not ${today}`);
  const late = daysBetween('2026-12-07', today);

  // Through the wizard: a civil claim filed on 1.10.2026, the defence ordered with no date, the
  // service not known yet.
  await page.getByRole('link', { name: 'פתיחת הליך' }).click();
  await page.getByLabel('כינוי להליך (לזיהוי אצלך בלבד, לא חובה)').fill('תביעה נגד המוביל');
  assert.equal(await page.getByRole('radio', { name: /תביעה אזרחית/ }).isChecked(), true);
  await page.getByRole('button', { name: 'המשך' }).click();
  await page.getByRole('heading', { name: 'נתבעים' }).waitFor();
  await page.getByRole('button', { name: 'המשך' }).click();
  await typeDate(page, page.getByLabel('תאריך הגשה (לא חובה)'), dateDigits(FILED));
  const wizardService = page.getByLabel(SERVICE_LABEL);
  // The wizard refuses a service before the filing at once, and takes none at all.
  await typeDate(page, wizardService, dateDigits('2026-09-30'));
  await page.getByText('מועד ההמצאה מוקדם מתאריך ההגשה').waitFor();
  assert.equal(await wizardService.getAttribute('aria-invalid'), 'true');
  await wizardService.fill('');
  await page.getByLabel('מצב דיוני נוכחי').selectOption('response_ordered');
  await page.screenshot({ path: screenshotPath('claim-service-1-wizard'), fullPage: true });
  await page.getByRole('button', { name: 'צור הליך' }).click();
  await page.waitForURL(/\/case\/case_/);
  await page.getByRole('heading', { level: 1, name: 'תביעה נגד המוביל' }).waitFor();

  // Not served yet: the earliest date, said to be one, and no lateness anywhere on the page.
  const unserved = await headerDate();
  assert.equal(unserved, `לא לפני ${EARLIEST}המועד נספר מיום המצאת כתב התביעה, שטרם הוזןהזן את מועד ההמצאה`);
  const row = page.locator('li[data-directive-id]').filter({ hasText: 'כתב הגנה' });
  assert.match(await row.textContent(), new RegExp(`לא לפני ${EARLIEST.replace(/\./g, '\\.')}`));
  await page.getByText(`חסר מועד המצאת כתב התביעה (לא לפני ${EARLIEST})`).waitFor();
  const body = await page.locator('main').textContent();
  assert.doesNotMatch(body, /איחור/);
  assert.equal(await page.getByRole('button', { name: /ליומן/ }).count(), 0);
  // The expected timeline says the same of the defence, and of the stages counted from it.
  await page.getByText('פירוט נוסף').click();
  const timeline = page.locator('section').filter({ has: page.getByRole('heading', { name: 'לוח זמנים צפוי (סד"א)' }) });
  await timeline.getByRole('button', { name: /הצג/ }).click();
  const defence = timeline.locator('li[data-stage-id="defense"]');
  const reply = timeline.locator('li[data-stage-id="reply"]');
  assert.equal((await defence.locator('.tabular-nums').first().textContent()).trim(), `לא לפני ${EARLIEST}`);
  assert.match(await defence.textContent(), /המועד נספר מיום המצאת כתב התביעה, שטרם הוזן · הזן את מועד ההמצאה/);
  assert.match((await reply.locator('.tabular-nums').first().textContent()).trim(), /^לא לפני /);
  assert.equal(await reply.getByRole('button', { name: 'הזן את מועד ההמצאה' }).count(), 0);
  await screenshots('claim-service-2-unserved');
  await page.setViewportSize({ width: 1000, height: 800 });
  await defence.screenshot({ path: screenshotPath('claim-service-2-unserved-defence-1000') });
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.getByText('פירוט נוסף').click();

  // Entered from the header: the case's details open with the keyboard in the service date's field.
  await page.getByRole('button', { name: 'הזן את מועד ההמצאה' }).first().click();
  const dialog = page.getByRole('dialog', { name: 'עריכת פרטי הליך' });
  const field = dialog.getByLabel(SERVICE_LABEL);
  assert.equal(await field.evaluate((el) => el === document.activeElement), true);
  const save = dialog.getByRole('button', { name: 'שמור' });

  // Tomorrow is refused with its reason, and saving says what to fix.
  await typeDate(page, field, dateDigits(localDatePlusDays(1)));
  await dialog.getByText('מועד ההמצאה מאוחר מהיום').waitFor();
  assert.equal(await field.getAttribute('aria-invalid'), 'true');
  await save.click();
  await dialog.getByText('הפרטים לא נשמרו: יש לתקן את התאריך המסומן או למחוק אותו.').waitFor();
  await expectNoAxeViolations(page, 'a service date after today');

  await retypeDate(page, field, dateDigits(SERVED));
  await dialog.getByText('8.10.2026', { exact: true }).waitFor();
  assert.equal(await field.getAttribute('aria-invalid'), null);
  assert.equal(await dialog.getByText('מועד ההמצאה מאוחר מהיום').count(), 0);
  await screenshots('claim-service-3-dialog');
  await expectNoAxeViolations(page, 'the service date entered');
  await save.click();
  await dialog.waitFor({ state: 'detached' });

  // Served on 8.10.2026: the date counted by hand, computed by the rule, and late since.
  await page.getByText(DUE, { exact: true }).first().waitFor();
  assert.equal(await headerDate(), `${DUE}חושב לפי כלל משפטי${late} ימי איחור`);
  // Each of the two defendants the order named.
  const lateItems = page.getByText(`באיחור של ${late} ימים בהגשת`);
  await lateItems.first().waitFor();
  assert.equal(await lateItems.count(), 2);
  assert.doesNotMatch(await page.locator('main').textContent(), /לא לפני/);

  // The expected timeline, still open as it was left, counts the defence from the service too.
  await page.getByText('פירוט נוסף').click();
  await defence.locator('.tabular-nums').getByText(DUE, { exact: true }).waitFor();
  assert.doesNotMatch(await reply.textContent(), /לא לפני/);
  await screenshots('claim-service-4-served');
});
