// A directive's date edited from "דורש פעולה" in browser mode in Debian's Chromium, as the lawyer who
// reported it did: a petition filed months ago, a statement of response ordered from two respondents,
// one of them answered, the other got an extension of its own to 24.1.2027, and then the order's date is
// set to 27.12.2026. The respondent who answered is not extended, the extension is kept unless the user
// includes it, the preview says whose date moves from which day to which, and what is saved moves that
// date alone. Driven by the keyboard alone; axe-core and screenshots at 1280 and 1000 pixels.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { expectNoAxeViolations, readUntil, screenshotPath, storedCaseEvents, tabTo, useSeededBrowserRun } from './support.mjs';
import { noLinks } from '../test/fixtures/eventLinks.mjs';

let page;

const CASE = 'case_order_date_edit';
const DIRECTIVE = `${CASE}_order_directive`;

function event(id, type, recordedAt, fields = {}) {
  return { id: `${CASE}_${id}`, caseId: CASE, type, recordedAt, status: 'active', ...noLinks(), ...fields };
}

const SEED = [
  {
    caseRecord: { id: CASE, alias: 'עתירה נגד היתר הבנייה', procedureType: 'administrative_petition', createdAt: '2026-06-01T08:00:00.000Z' },
    events: [
      event('filed', 'PETITION_FILED', '2026-06-01T08:00:00.000Z', {
        occurredAt: '2026-06-01',
        payload: {
          initialSetup: {
            petitioners: [{ id: 'p1', label: 'ועד השכונה' }],
            respondents: [
              { id: 'r1', label: 'הוועדה המקומית' },
              { id: 'r2', label: 'היזם' },
            ],
            reliefs: [{ id: 'rel1', label: 'ביטול ההיתר', initialStatus: 'live' }],
          },
        },
      }),
      event('order', 'RESPONSE_ORDERED', '2026-06-10T08:00:00.000Z', {
        actorIds: ['r1', 'r2'],
        targetIds: ['r1', 'r2'],
        payload: { newDueDate: '2026-11-01', newDueDateSource: 'explicit' },
      }),
      event('answered', 'STATEMENT_OF_RESPONSE_FILED', '2026-10-28T08:00:00.000Z', {
        actorIds: ['r1'],
        targetIds: ['r1'],
        relatedDirectiveIds: [DIRECTIVE],
      }),
      event('extended', 'EXTENSION_GRANTED', '2026-10-30T08:00:00.000Z', {
        actorIds: ['r2'],
        targetIds: ['r2'],
        relatedDirectiveIds: [DIRECTIVE],
        payload: { newDueDate: '2027-01-24', newDueDateSource: 'explicit' },
      }),
    ],
  },
];

const run = useSeededBrowserRun(SEED, (opened) => (page = opened));

const dialog = () => page.getByRole('dialog', { name: 'עריכת מועד — כתב תשובה' });
const row = () => page.locator(`li[data-directive-id="${DIRECTIVE}"]`);
const squeezed = (text) => text.replace(/[\u2066-\u2069]/g, '').replace(/\s+/g, ' ').trim();

async function shoot(name) {
  await page.screenshot({ path: screenshotPath(`${name}-1280`) });
  await page.setViewportSize({ width: 1000, height: 800 });
  await page.screenshot({ path: screenshotPath(`${name}-1000`) });
  await expectNoAxeViolations(page, `${name} at 1000 pixels`);
  await page.setViewportSize({ width: 1280, height: 800 });
  await expectNoAxeViolations(page, `${name} at 1280 pixels`);
}

test('the order\'s date set to 27.12.2026: the answered respondent untouched, the extension to 24.1.2027 kept until included', async () => {
  await page.goto(`${run.server.url}/case/${CASE}`);
  await page.getByRole('heading', { level: 1, name: 'עתירה נגד היתר הבנייה' }).waitFor();
  // The button is reached and pressed from the keyboard.
  await row().getByRole('button', { name: 'ערוך מועד', exact: true }).focus();
  await page.keyboard.press('Enter');
  await dialog().waitFor();

  // The dialog starts from the date of the row it was opened from: the extended respondent's, the one
  // still owed, and shows each respondent's beside it.
  const current = (label) => dialog().locator('dl > div').filter({ has: page.locator('dt', { hasText: `${label}:` }) }).locator('dd');
  assert.equal(squeezed(await current('מועד נוכחי').textContent()), '24.1.2027');
  assert.deepEqual((await current('המועד של כל צד').locator('li').allTextContents()).map(squeezed), [
    'הוועדה המקומית: 1.11.2026 (קיים את ההוראה)',
    'היזם: 24.1.2027',
  ]);
  await tabTo(page, (label) => label === 'מועד חדש', 30);
  assert.equal(await dialog().getByLabel('מועד חדש').inputValue(), '2027-01-24');
  // Chromium lays the date's parts out as month/day/year from the field's left edge, where Tab enters.
  await page.keyboard.type('12272026');
  assert.equal(await dialog().getByLabel('מועד חדש').inputValue(), '2026-12-27');
  await tabTo(page, (label) => label === 'סיבת השינוי', 30);
  // "בחר סיבה", "החלטת בית המשפט", "החלטה על הארכת מועד", "הסכמת הצדדים".
  for (let i = 0; i < 3; i += 1) await page.keyboard.press('ArrowDown');
  assert.equal(await dialog().getByLabel('סיבת השינוי').inputValue(), 'party_agreement');

  const preview = dialog().getByRole('status');
  const save = dialog().getByRole('button', { name: 'שמור מועד' });
  await readUntil(page, async () => squeezed(await preview.textContent()), (text) => text.includes('אין מה לשמור'), 'the preview');
  assert.equal(
    squeezed(await preview.textContent()),
    'שינוי זה אינו משנה את המועד של אף צד, ולכן אין מה לשמור.' +
      '• הוועדה המקומית: ללא שינוי — קיים את ההוראה' +
      '• היזם: ללא שינוי — קיבל ארכה משלו עד 24.1.2027, והיא נשמרת',
  );
  assert.equal(await save.isDisabled(), true);
  assert.equal(await save.getAttribute('aria-describedby'), await preview.getAttribute('id'));
  const include = dialog().getByRole('checkbox', { name: 'כלול בשינוי גם את היזם' });
  assert.equal(await include.isChecked(), false);
  await dialog().getByText('קיבל ארכה משלו עד 24.1.2027. בלי סימון הוא שומר עליה, והשינוי לא יחול עליו.').waitFor();
  await shoot('order-date-1-nothing-to-save');

  // Including the extended respondent, by the keyboard.
  await tabTo(page, (label) => label === 'כלול בשינוי גם את היזם', 30);
  await page.keyboard.press('Space');
  assert.equal(await include.isChecked(), true);
  await readUntil(page, async () => squeezed(await preview.textContent()), (text) => text.includes('יוקדם'), 'the preview');
  assert.equal(
    squeezed(await preview.textContent()),
    'שינוי זה יעדכן את המועדים הבאים' +
      '• המועד של היזם יוקדם מ-24.1.2027 ל-27.12.2026' +
      '• הוועדה המקומית: ללא שינוי — קיים את ההוראה',
  );
  assert.equal(await save.isDisabled(), false);
  await shoot('order-date-2-extension-included');

  await tabTo(page, (label) => label === 'שמור מועד', 30);
  await page.keyboard.press('Enter');
  await dialog().waitFor({ state: 'detached' });
  await page.getByRole('status').filter({ hasText: 'המועד עודכן.' }).waitFor();

  const saved = (await storedCaseEvents(page, CASE)).at(-1);
  assert.equal(saved.type, 'EXTENSION_GRANTED');
  assert.deepEqual([saved.actorIds, saved.targetIds, saved.relatedDirectiveIds], [['r2'], ['r2'], [DIRECTIVE]]);
  assert.deepEqual(saved.payload, { newDueDate: '2026-12-27', newDueDateSource: 'explicit', changeReason: 'party_agreement' });

  // The row: the respondent who answered keeps the order's date, the other owes 27.12.2026, which
  // brought its extension's date forward.
  await row().getByText('27.12.2026').first().waitFor();
  const cells = await row().locator('tbody tr').evaluateAll((trs) => trs.map((tr) => [...tr.children].map((c) => c.textContent.trim())));
  assert.deepEqual(
    cells.map((c) => [c[0].replace(/[\u2066-\u2069]/g, ''), c[1], c[3]]),
    [
      ['הוועדה המקומית', 'קיים את ההוראה', '1.11.2026'],
      ['היזם', 'המועד הוקדם', '27.12.2026'],
    ],
  );
  await row().screenshot({ path: screenshotPath('order-date-3-row') });
});
