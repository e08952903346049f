/* global document */
// The dates a lawyer enters after the fact, in browser mode in Debian's Chromium: a statement of defence
// recorded today but filed on 20 May 2026 counts the civil timeline from 20 May, and the add-event
// dialog refuses a filing date after today and a date that is no date; an extension for one respondent
// offers and chooses what that respondent owes, names it and its new date in the preview, warns when it
// is linked to no directive, and moves only that respondent's date, which the "דורש פעולה" row then
// shows. Driven by the keyboard where a user would; axe-core and screenshots at 1280 and 1000 pixels.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  chooseByKeyboard,
  dateDigits,
  expectNoAxeViolations,
  heDate,
  localDatePlusDays,
  retypeDate,
  screenshotPath,
  tabOutOf,
  tabTo,
  tabToDateField,
  useSeededBrowserRun,
} from './support.mjs';
import { noLinks } from '../test/fixtures/eventLinks.mjs';

let page;

const CIVIL = 'case_filed_weeks_ago';
const PETITION = 'case_extension_one_respondent';
const daysAgo = (days) => new Date(Date.now() - days * 86_400_000).toISOString();

function event(caseId, id, type, recordedAt, fields = {}) {
  return { id, caseId, type, recordedAt, status: 'active', ...noLinks(), ...fields };
}

const SEED = [
  {
    // A claim filed on 1 March 2026; the court ordered the defence long ago.
    caseRecord: { id: CIVIL, alias: 'תביעה נגד הקבלן', procedureType: 'civil_claim', filingDate: '2026-03-01', createdAt: '2026-03-01T08:00:00.000Z' },
    events: [
      event(CIVIL, `${CIVIL}_filed`, 'PETITION_FILED', '2026-03-01T08:00:00.000Z', {
        occurredAt: '2026-03-01',
        payload: {
          initialSetup: {
            petitioners: [{ id: 'c_p1', label: 'דיירי הבניין' }],
            respondents: [{ id: 'c_r1', label: 'הקבלן בע"מ' }],
            reliefs: [{ id: 'c_rel1', label: 'פיצוי', initialStatus: 'live' }],
          },
        },
      }),
      event(CIVIL, `${CIVIL}_order`, 'RESPONSE_ORDERED', '2026-03-02T08:00:00.000Z', { actorIds: ['c_r1'], targetIds: ['c_r1'] }),
    ],
  },
  {
    // A response ordered from both respondents weeks ago, already late for the first; the petitioner
    // owes an update notice.
    caseRecord: { id: PETITION, alias: 'עתירה נגד העירייה', procedureType: 'administrative_petition', createdAt: daysAgo(60) },
    events: [
      event(PETITION, `${PETITION}_filed`, 'PETITION_FILED', daysAgo(60), {
        payload: {
          initialSetup: {
            petitioners: [{ id: 'p1', label: 'העמותה' }],
            respondents: [
              { id: 'r1', label: 'העירייה' },
              { id: 'r2', label: 'היזם' },
            ],
            reliefs: [{ id: 'rel1', label: 'ביטול ההחלטה', initialStatus: 'live' }],
          },
        },
      }),
      event(PETITION, `${PETITION}_order`, 'RESPONSE_ORDERED', daysAgo(50), {
        actorIds: ['r1', 'r2'],
        targetIds: ['r1', 'r2'],
        payload: { newDueDate: localDatePlusDays(-20), newDueDateSource: 'explicit' },
      }),
      event(PETITION, `${PETITION}_decision`, 'HEARING_DIRECTIVE_ISSUED', daysAgo(40), {
        payload: {
          newDirective: { label: 'הודעת עדכון', requiredProductType: 'הודעת עדכון', responsibleActorIds: ['p1'], dueDate: localDatePlusDays(30) },
        },
      }),
      event(PETITION, `${PETITION}_filed_r1`, 'STATEMENT_OF_RESPONSE_FILED', daysAgo(21), {
        actorIds: ['r1'],
        targetIds: ['r1'],
        relatedDirectiveIds: [`${PETITION}_order_directive`],
      }),
    ],
  },
];

const run = useSeededBrowserRun(SEED, (opened) => (page = opened));

const dialog = () => page.getByRole('dialog', { name: 'הוסף התפתחות' });
const chip = (name) => dialog().getByRole('button', { name, exact: true });
const focusedText = () => page.evaluate(() => document.activeElement?.textContent?.trim());

async function openCase(id, alias) {
  await page.goto(`${run.server.url}/case/${id}`);
  await page.getByRole('heading', { level: 1, name: alias }).waitFor();
}

async function saveAndExpectToast() {
  await dialog().getByRole('button', { name: 'שמור אירוע' }).click();
  await dialog().waitFor({ state: 'detached' });
  await page.getByRole('status').filter({ hasText: 'האירוע נשמר.' }).waitFor();
}

test('a statement of defence filed on 20 May 2026 and recorded today counts the civil timeline from 20 May', async () => {
  await openCase(CIVIL, 'תביעה נגד הקבלן');
  await page.getByRole('button', { name: '+ הוסף התפתחות' }).click();
  await dialog().waitFor();
  // By keyboard: the category, the sub-group, the type.
  await chooseByKeyboard(page, /^צד הגיש מסמך/, 'תגובות', 'כתב הגנה הוגש', 'הקבלן בע"מ');
  assert.equal(await chip('הקבלן בע"מ').getAttribute('aria-pressed'), 'true');
  // The defence directive is the only one awaiting a defence: chosen by itself.
  assert.equal(await chip('כתב הגנה').getAttribute('aria-pressed'), 'true');

  const field = dialog().getByLabel('תאריך ההגשה');
  const save = dialog().getByRole('button', { name: 'שמור אירוע' });
  await tabToDateField(page, 'תאריך ההגשה');
  // Headless Chromium lays the parts out as month/day/year from the input's left edge, where Tab enters.
  // Tomorrow is refused at once, with the reason.
  await page.keyboard.type(dateDigits(localDatePlusDays(1)));
  await dialog().getByText('תאריך ההגשה מאוחר מהיום').waitFor();
  assert.equal(await field.getAttribute('aria-invalid'), 'true');
  assert.equal(await save.isDisabled(), true);
  await page.screenshot({ path: screenshotPath('filing-date-1-future-1280') });
  await expectNoAxeViolations(page, 'a filing date after today');

  // 30 February is no date: refused when the field is left.
  await retypeDate(page, field, '02302026');
  await tabOutOf(page, field);
  await dialog().getByText('התאריך אינו שלם או שאינו תאריך קיים').waitFor();
  assert.equal(await save.isDisabled(), true);

  await retypeDate(page, field, '05202026');
  assert.equal(await field.inputValue(), '2026-05-20');
  await dialog().getByText('20.5.2026', { exact: true }).waitFor();
  assert.equal(await field.getAttribute('aria-invalid'), null);
  assert.equal(await save.isDisabled(), false);
  await page.screenshot({ path: screenshotPath('filing-date-2-weeks-ago-1280') });
  await page.setViewportSize({ width: 1000, height: 800 });
  await page.screenshot({ path: screenshotPath('filing-date-2-weeks-ago-1000') });
  await expectNoAxeViolations(page, 'a filing date weeks ago');
  await page.setViewportSize({ width: 1280, height: 800 });
  await saveAndExpectToast();

  // The timeline counts from 20 May: the reply by 3.6.2026, the questionnaires, the disclosure and the
  // conference 30 days after it (Friday 3.7.2026, moved to Sunday 5.7.2026).
  await page.getByText('פירוט נוסף').click();
  const timeline = page.locator('section').filter({ has: page.getByRole('heading', { name: 'לוח זמנים צפוי (סד"א)' }) });
  await timeline.getByRole('button', { name: /הצג/ }).click();
  // The page loads the case again after the save: wait for the reply counted from the filing.
  await timeline.locator('li[data-stage-id="reply"]').getByText('3.6.2026', { exact: true }).waitFor();
  const stageDate = async (label) =>
    (await timeline.locator('li[data-stage-id]').filter({ has: page.getByText(label, { exact: true }) }).locator('.tabular-nums').first().textContent()).trim();
  assert.equal(await stageDate('כתב תשובה'), '3.6.2026');
  for (const label of ['שאלונים', 'גילוי מסמכים', 'דיון מקדמי בין בעלי הדין']) assert.equal(await stageDate(label), '5.7.2026', label);
  await timeline.screenshot({ path: screenshotPath('filing-date-3-timeline') });

  await timeline.getByRole('button', { name: 'ערוך מועד: כתב תשובה' }).click();
  const stageDialog = page.getByRole('dialog', { name: /עריכת מועד/ });
  await stageDialog.getByText('פרטי חישוב').click();
  const fact = async (label) => (await stageDialog.locator('dt', { hasText: `${label}:` }).locator('xpath=following-sibling::dd').textContent()).trim();
  assert.equal(await fact('תאריך בסיס'), '20.5.2026');
  assert.equal(await fact('תאריך סופי'), '3.6.2026');
  await page.screenshot({ path: screenshotPath('filing-date-4-calculation') });
  await stageDialog.getByRole('button', { name: 'סגור' }).click();
});

test('an extension for one respondent: offered and chosen by what it owes, named in the preview, shown on the row', async () => {
  const extended = localDatePlusDays(25);
  await openCase(PETITION, 'עתירה נגד העירייה');
  const row = page.locator(`li[data-directive-id="${PETITION}_order_directive"]`);
  // Before: the order's date, late.
  assert.match(await row.textContent(), /ימי איחור/);

  await page.getByRole('button', { name: '+ הוסף התפתחות' }).click();
  await dialog().getByRole('button', { name: /בית המשפט נתן החלטה/ }).click();
  await dialog().getByRole('button', { name: 'בנושא תגובות' }).click();
  await dialog().getByRole('button', { name: 'ארכה ניתנה' }).click();
  assert.equal(await focusedText(), 'חזרה');
  // No party yet: every open directive is offered, none chosen.
  assert.equal(await chip('כתב תשובה').getAttribute('aria-pressed'), 'false');
  assert.equal(await chip('הודעת עדכון').getAttribute('aria-pressed'), 'false');
  await dialog().getByText('הארכה לא תשנה אף מועד עד שתיבחר ההוראה שהיא מאריכה.').waitFor();

  await tabTo(page, (text) => text === 'היזם');
  await page.keyboard.press('Enter');
  // What the respondent owes comes first and is chosen; the petitioner's notice is offered apart.
  assert.equal(await chip('כתב תשובה').getAttribute('aria-pressed'), 'true');
  const apart = dialog().locator('details').filter({ hasText: 'הוראות שהצד שנבחר אינו נדרש להן' });
  assert.equal(await apart.evaluate((el) => el.open), false);
  await apart.locator('summary').click();
  assert.equal(await apart.getByRole('button', { name: 'הודעת עדכון', exact: true }).getAttribute('aria-pressed'), 'false');
  assert.equal(await dialog().getByText('הארכה לא תשנה אף מועד').count(), 0);

  const dateField = dialog().getByLabel('המועד החדש שניתן (לא חובה)');
  await dateField.fill(extended);
  const preview = dialog().getByRole('region', { name: 'מה ישתנה' });
  assert.equal((await preview.textContent()).trim(), `מה ישתנה• המועד של היזם עבור "כתב תשובה" יידחה מ-${heDate(localDatePlusDays(-20))} ל-${heDate(extended)}`);
  await page.screenshot({ path: screenshotPath('extension-1-preview-1280') });
  await expectNoAxeViolations(page, 'the extension form');

  // Taken off by hand, the extension says it changes nothing, and the save button is described by that.
  await chip('כתב תשובה').click();
  const notice = dialog().getByText('הארכה לא תשנה אף מועד עד שתיבחר ההוראה שהיא מאריכה.');
  await notice.waitFor();
  const save = dialog().getByRole('button', { name: 'שמור אירוע' });
  assert.equal(await save.getAttribute('aria-describedby'), await notice.getAttribute('id'));
  assert.equal(await preview.count(), 0);
  await page.setViewportSize({ width: 1000, height: 800 });
  await save.scrollIntoViewIfNeeded();
  await page.screenshot({ path: screenshotPath('extension-2-unlinked-1000') });
  await expectNoAxeViolations(page, 'an extension linked to no directive');
  await page.setViewportSize({ width: 1280, height: 800 });
  await chip('כתב תשובה').click();
  await saveAndExpectToast();

  // The row now shows the date of the respondent still to act, not the order's date of the one who filed.
  await row.getByText('המועד האישי של').waitFor();
  const text = await row.textContent();
  assert.ok(text.includes(heDate(extended)), text);
  assert.doesNotMatch(text, /ימי איחור/);
  assert.ok(text.includes('המועד האישי של היזם'), text);
  const cells = await row.locator('tbody tr').evaluateAll((trs) => trs.map((tr) => [...tr.children].map((c) => c.textContent.trim())));
  assert.deepEqual(
    cells.map((c) => [c[0], c[3]]),
    [
      ['העירייה', heDate(localDatePlusDays(-20))],
      ['היזם', heDate(extended)],
    ],
  );
  await row.screenshot({ path: screenshotPath('extension-3-row') });
});
