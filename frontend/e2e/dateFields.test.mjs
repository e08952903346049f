/* global document */
// Every date field of the case page's dialogs, in Debian's Chromium set to English, where the native
// field reads month/day/year ("10/04/2026" is 4 October): each shows the chosen date beside it in the
// program's own form (4.10.2026), tied to the field for a screen reader, and a date that is not a whole,
// real day shows the field's message and no date beside it. A case stored with a filing date after today
// opens, and its details say what is wrong with the date and keep it until it is corrected. axe-core over
// each dialog.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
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
  storedCases,
  tabToDateField,
  typeDate,
  useBrowserRun,
} from './support.mjs';
import { noLinks } from '../test/fixtures/eventLinks.mjs';

let page;
const CASE_ID = 'case_e2e_date_fields';
// A petition stored with a filing date a month ahead (entered before the day could not be, or read from
// a file): it opens as any case does, and its details say what is wrong with the date.
const AHEAD_ID = 'case_e2e_filed_ahead';
const AHEAD_ALIAS = 'עתירה שתאריך הגשתה עוד לא הגיע';
const FILED_AHEAD = localDatePlusDays(30);

const run = useBrowserRun({
  viewport: { width: 1280, height: 900 },
  withPage: true,
  locale: 'en-US',
  async setUp(started) {
    page = started.page;
    await openHome(page, run.server.url);
    await storeInBrowserDb(page, [
      {
        caseRecord: { id: CASE_ID, alias: 'Acme Ltd. נ׳ ספק השירות', procedureType: 'civil_claim', filingDate: '2026-06-01', createdAt: '2026-06-01T08:00:00.000Z' },
        events: [
          {
            id: 'ev_filed', caseId: CASE_ID, type: 'PETITION_FILED', recordedAt: '2026-06-01T08:00:00.000Z', status: 'active', ...noLinks(),
            occurredAt: '2026-06-01',
            payload: { initialSetup: { petitioners: [{ id: 'p1', label: 'התובעת' }], respondents: [{ id: 'r1', label: 'ספק השירות' }], reliefs: [{ id: 'rel1', label: 'פיצוי' }] } },
          },
          { id: 'ev_defence', caseId: CASE_ID, type: 'RESPONSE_ORDERED', recordedAt: '2026-06-02T08:00:00.000Z', status: 'active', ...noLinks(), actorIds: ['r1'] },
        ],
      },
      petitionFiledOn(AHEAD_ID, AHEAD_ALIAS, FILED_AHEAD),
    ]);
  },
});

const INVALID_MESSAGE = 'התאריך אינו שלם או שאינו תאריך קיים. יש להזין יום, חודש ושנה.';

/** The texts the field is described by, as a screen reader reads them after its value. */
async function describedTexts(field) {
  const ids = ((await field.getAttribute('aria-describedby')) ?? '').split(' ').filter(Boolean);
  return Promise.all(ids.map(async (id) => ((await page.locator(`[id="${id}"]`).textContent()) ?? '').trim()));
}

/**
 * Types 10/04/2026 the way this browser lays the field out and reads 4.10.2026 beside it; then types
 * 30 February and, once the field is left, reads the message and no date beside it; then types the
 * date again, so the dialog can go on.
 */
async function checkDateField(dialog, label) {
  const field = dialog.getByLabel(label, { exact: true });
  await typeDate(page, field, '10042026');
  assert.equal(await field.inputValue(), '2026-10-04', label);
  const row = field.locator('xpath=..');
  await row.getByText('4.10.2026', { exact: true }).waitFor();
  assert.ok((await describedTexts(field)).includes('4.10.2026'), label);

  await typeDate(page, field, '02302026');
  await dialog.getByRole('heading').first().click();
  await dialog.getByText(INVALID_MESSAGE).first().waitFor();
  assert.equal(await field.getAttribute('aria-invalid'), 'true', label);
  assert.equal(await row.getByText('4.10.2026', { exact: true }).count(), 0, label);
  assert.deepEqual(await describedTexts(field), [INVALID_MESSAGE], label);

  await typeDate(page, field, '10042026');
  await row.getByText('4.10.2026', { exact: true }).waitFor();
  assert.equal(await field.getAttribute('aria-invalid'), null, label);
}

async function openCase(id = CASE_ID) {
  await page.goto(`${run.server.url}/case/${id}`);
  await page.getByRole('heading', { level: 1 }).waitFor();
}

async function openCaseDetails() {
  await page.getByRole('button', { name: 'פעולות נוספות' }).click();
  await page.getByRole('menuitem', { name: 'עריכת פרטי הליך' }).click();
  const dialog = page.getByRole('dialog', { name: 'עריכת פרטי הליך' });
  await dialog.waitFor();
  return dialog;
}

async function openDetails() {
  const summary = page.getByText('פירוט נוסף', { exact: true });
  await summary.click();
  await page.getByRole('heading', { name: 'לוח זמנים צפוי (סד"א)' }).waitFor();
  const timeline = page.locator('section').filter({ has: page.getByRole('heading', { name: 'לוח זמנים צפוי (סד"א)' }) });
  const show = timeline.getByRole('button', { name: /הצג/ });
  if (await show.count()) await show.first().click();
  return timeline;
}

test('the due-date dialog shows each chosen date in the program\'s form and checks it', async () => {
  await openCase();
  await page.getByRole('button', { name: 'ערוך מועד', exact: true }).click();
  const dialog = page.getByRole('dialog');
  await dialog.getByRole('heading', { name: /^עריכת מועד — / }).waitFor();
  await checkDateField(dialog, 'מועד חדש');
  await dialog.getByLabel('סיבת השינוי').selectOption('court_decision');
  await checkDateField(dialog, 'תאריך ההחלטה');
  // Wrong again: the save is refused while the field holds no real date.
  await typeDate(page, dialog.getByLabel('תאריך ההחלטה', { exact: true }), '0230');
  assert.equal(await dialog.getByRole('button', { name: 'שמור מועד' }).isDisabled(), true);
  await page.screenshot({ path: screenshotPath('date-fields-due-date-en') });
  await expectNoAxeViolations(page, 'due-date dialog');
  await page.keyboard.press('Escape');
});

test('the civil stage and custom stage dialogs show each chosen date in the program\'s form and check it', async () => {
  await openCase();
  const timeline = await openDetails();
  await timeline.getByRole('button', { name: /^ערוך מועד: / }).first().click();
  let dialog = page.getByRole('dialog');
  await dialog.getByRole('heading', { name: /^עריכת מועד — / }).waitFor();
  await checkDateField(dialog, 'מועד חדש');
  await dialog.getByLabel('סיבת השינוי').selectOption('extension_decision');
  await checkDateField(dialog, 'תאריך ההחלטה');
  await expectNoAxeViolations(page, 'civil stage dialog');
  await page.keyboard.press('Escape');
  await dialog.waitFor({ state: 'detached' });

  await timeline.getByRole('button', { name: '+ הוסף שלב' }).click();
  dialog = page.getByRole('dialog');
  await dialog.getByRole('heading', { name: 'הוספת שלב ללוח הזמנים' }).waitFor();
  await checkDateField(dialog, 'מועד (לא חובה)');
  await dialog.getByLabel('מקור השלב').selectOption('court_decision');
  await checkDateField(dialog, 'תאריך ההחלטה');
  await page.screenshot({ path: screenshotPath('date-fields-custom-stage-en') });
  await expectNoAxeViolations(page, 'custom stage dialog');
  await page.keyboard.press('Escape');
});

test('the case details dialog shows each chosen date in the program\'s form and checks it', async () => {
  await openCase();
  const dialog = await openCaseDetails();
  // The stored filing date is shown in the program's form from the start.
  const filing = dialog.getByLabel('תאריך הגשה (לא חובה)', { exact: true });
  assert.ok((await describedTexts(filing)).includes('1.6.2026'));
  await checkDateField(dialog, 'תאריך הגשה (לא חובה)');
  await checkDateField(dialog, 'דיון קרוב (לא חובה)');
  await page.screenshot({ path: screenshotPath('date-fields-case-details-en') });
  await expectNoAxeViolations(page, 'case details dialog');
  await page.keyboard.press('Escape');
});

test('a case stored with a filing date after today opens as before; its details say so at the field, keep the date and save once it is corrected', async () => {
  const FUTURE = 'תאריך ההגשה מאוחר מהיום. יש להזין את היום שבו ההליך הוגש בפועל.';
  const LABEL = 'תאריך הגשה (לא חובה)';
  await openCase(AHEAD_ID);
  await page.getByRole('heading', { level: 1, name: AHEAD_ALIAS }).waitFor();
  await page.getByText(`נפתח ב-${heDate(FILED_AHEAD)}`).waitFor();

  const dialog = await openCaseDetails();
  const filing = dialog.getByLabel(LABEL, { exact: true });
  // The stored date stays in the field, written beside it, with what is wrong with it.
  assert.equal(await filing.inputValue(), FILED_AHEAD);
  assert.deepEqual(await describedTexts(filing), [heDate(FILED_AHEAD), FUTURE]);
  assert.equal(await filing.getAttribute('aria-invalid'), 'true');
  await screenshotAtBothWidths(page, 'date-fields-case-details-filed-ahead', { height: 900, fullPage: false });
  await expectNoAxeViolations(page, 'case details of a case filed after today');

  // Saving is refused and the keyboard goes to the date; nothing is written.
  await dialog.getByRole('button', { name: 'שמור', exact: true }).click();
  await dialog.getByText('הפרטים לא נשמרו: יש לתקן את התאריך המסומן או למחוק אותו.').waitFor();
  assert.equal(await filing.evaluate((el) => el === document.activeElement), true);
  assert.equal((await storedCases(page)).find((stored) => stored.id === AHEAD_ID).filingDate, FILED_AHEAD);

  // Walked to by the keyboard from the dialog's top, tomorrow is refused as well.
  await dialog.getByLabel('כינוי להליך', { exact: true }).focus();
  await tabToDateField(page, LABEL);
  await page.keyboard.type(dateDigits(localDatePlusDays(1)));
  assert.equal(await filing.inputValue(), localDatePlusDays(1));
  assert.deepEqual(await describedTexts(filing), [heDate(localDatePlusDays(1)), FUTURE]);

  // The day it was filed, weeks ago: the reason goes and the date is saved.
  const filed = localDatePlusDays(-20);
  await retypeDate(page, filing, dateDigits(filed));
  assert.deepEqual(await describedTexts(filing), [heDate(filed)]);
  assert.equal(await filing.getAttribute('aria-invalid'), null);
  await dialog.getByRole('button', { name: 'שמור', exact: true }).click();
  await dialog.waitFor({ state: 'detached' });
  await page.getByText(`נפתח ב-${heDate(filed)}`).waitFor();
  assert.equal((await storedCases(page)).find((stored) => stored.id === AHEAD_ID).filingDate, filed);
});
