// Correcting a court order that others already acted on, in browser mode in Debian's Chromium at
// 1280x800. An administrative petition recorded weeks after the fact: an order to both respondents to
// answer by a date now past, the first respondent's answer, an extension for the second. The order's
// date is corrected from the history: the dialog says only that the date changes; afterwards the first
// respondent still stands as having answered, the second keeps the extension, nothing asks for review,
// and the calendar file's entry keeps its UID. Screenshots of the dialog and of the page after; axe-core
// over the dialog.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import AxeBuilder from '@axe-core/playwright';
import {
  downloadedFile,
  heDate,
  localDatePlusDays,
  readCalendar,
  screenshotPath,
  storedCaseEvents,
  useSeededBrowserRun,
} from './support.mjs';
import { noLinks } from '../test/fixtures/eventLinks.mjs';

let page;

const CASE_ID = 'case_corrected_order';
const ORDER = `${CASE_ID}_order`;
const DIRECTIVE = `${ORDER}_directive`;
const ALIAS = 'עתירה נגד רשות המים';
const daysAgo = (days, hour = 9) => {
  const at = new Date(Date.now() - days * 86_400_000);
  at.setUTCHours(hour, 0, 0, 0);
  return at.toISOString();
};

const ORDER_DUE = localDatePlusDays(-5);
const EXTENDED = localDatePlusDays(20);
const CORRECTED_DUE = localDatePlusDays(-3);

function event(id, type, recordedAt, fields = {}) {
  return { id, caseId: CASE_ID, type, recordedAt, status: 'active', ...noLinks(), ...fields };
}

const SEED = [
  {
    caseRecord: {
      id: CASE_ID,
      alias: ALIAS,
      procedureType: 'administrative_petition',
      createdAt: daysAgo(40),
    },
    events: [
      event(`${CASE_ID}_filed`, 'PETITION_FILED', daysAgo(40), {
        payload: {
          initialSetup: {
            petitioners: [{ id: 'p1', label: 'ועד השכונה' }],
            respondents: [
              { id: 'r1', label: 'רשות המים', partyKind: 'public_authority' },
              { id: 'r2', label: 'תאגיד המים העירוני', partyKind: 'public_authority' },
            ],
            reliefs: [{ id: 'rel1', label: 'ביטול החיוב', initialStatus: 'live' }],
          },
        },
      }),
      event(ORDER, 'RESPONSE_ORDERED', daysAgo(30), {
        actorIds: ['r1', 'r2'],
        targetIds: ['r1', 'r2'],
        payload: { newDueDate: ORDER_DUE, newDueDateSource: 'explicit' },
      }),
      event(`${CASE_ID}_r1_answer`, 'STATEMENT_OF_RESPONSE_FILED', daysAgo(8), {
        actorIds: ['r1'],
        targetIds: ['r1'],
        relatedDirectiveIds: [DIRECTIVE],
      }),
      event(`${CASE_ID}_r2_extension`, 'EXTENSION_GRANTED', daysAgo(4), {
        actorIds: ['r2'],
        targetIds: ['r2'],
        relatedDirectiveIds: [DIRECTIVE],
        payload: { newDueDate: EXTENDED, newDueDateSource: 'explicit', changeReason: 'extension_decision' },
      }),
    ],
  },
];

const run = useSeededBrowserRun(SEED, (opened) => (page = opened));

const dialog = () => page.getByRole('dialog', { name: 'תיקון אירוע' });
const panel = (title) => page.locator('section').filter({ has: page.getByRole('heading', { name: title, exact: true }) });

/** The per-party table of the order's row under "דורש פעולה": one line of cells per respondent. */
function partyCells() {
  return panel('דורש פעולה')
    .locator(`li[data-directive-id="${DIRECTIVE}"] tbody tr`)
    .evaluateAll((trs) => trs.map((tr) => [...tr.children].map((c) => c.textContent.trim())));
}

async function calendarEntries() {
  const { text } = await downloadedFile(page, () => page.getByRole('button', { name: 'הוספת כל המועדים ליומן' }).click());
  return readCalendar(text).map(({ uid, date }) => ({ uid, date }));
}

async function openCaseAndCheck() {
  await page.getByRole('heading', { level: 1, name: ALIAS }).waitFor();
  await panel('דורש פעולה').locator(`li[data-directive-id="${DIRECTIVE}"]`).waitFor();
}

test('an order answered by one respondent and extended for the other is corrected from the history', async () => {
  await page.goto(`${run.server.url}/case/${CASE_ID}`);
  await openCaseAndCheck();
  const cellsBefore = await partyCells();
  assert.equal(cellsBefore.length, 2);
  assert.ok(cellsBefore[0].some((cell) => cell.includes('קיים את ההוראה')), cellsBefore[0].join(' | '));
  assert.ok(cellsBefore[1].some((cell) => cell.includes(heDate(EXTENDED))), cellsBefore[1].join(' | '));
  assert.equal(await panel('דורש תשומת לב').count(), 0);
  const calendarBefore = await calendarEntries();
  assert.deepEqual(calendarBefore.map((entry) => entry.date), [EXTENDED]);

  // The order's date, from the history's "ערוך".
  await page.getByText('פירוט נוסף').click();
  const history = panel('היסטוריית אירועים');
  await history.getByRole('button', { name: 'הצג ▼' }).click();
  const orderRow = history.locator('li').filter({ hasText: 'הוראה לכתב תשובה' });
  await orderRow.getByRole('button', { name: 'פעולות על האירוע' }).click();
  await page.getByRole('menuitem', { name: 'ערוך' }).click();
  await dialog().waitFor();
  const dueField = dialog().getByLabel('המועד האחרון להגשה (לא חובה)');
  assert.equal(await dueField.inputValue(), ORDER_DUE);
  // Before anything is changed, nothing would change.
  assert.equal(await dialog().getByRole('region', { name: 'מה ישתנה' }).count(), 0);
  await dueField.fill(CORRECTED_DUE);
  const preview = dialog().getByRole('region', { name: 'מה ישתנה' });
  await preview.waitFor();
  assert.deepEqual(await preview.locator('li').allTextContents(), [`• המועד של "כתב תשובה" יידחה מ-${heDate(ORDER_DUE)} ל-${heDate(CORRECTED_DUE)}`]);
  await page.screenshot({ path: screenshotPath('correction-order-date-dialog') });
  const axe = await new AxeBuilder({ page }).include('[role="dialog"]').analyze();
  assert.deepEqual(axe.violations.map((v) => v.id), []);
  await dialog().getByRole('button', { name: 'שמור תיקון' }).click();
  await dialog().waitFor({ state: 'detached' });
  await page.getByRole('status').filter({ hasText: 'התיקון נשמר.' }).waitFor();

  // The first respondent still answered, the second keeps the extension, nothing asks for review.
  const checkAfter = async () => {
    const cells = await partyCells();
    // The first respondent's line shows the order's date, now the corrected one; nothing else moved.
    assert.deepEqual(cells[0], cellsBefore[0].map((cell) => (cell === heDate(ORDER_DUE) ? heDate(CORRECTED_DUE) : cell)));
    assert.notDeepEqual(cells[0], cellsBefore[0]);
    assert.deepEqual(cells[1], cellsBefore[1]);
    assert.equal(await panel('דורש תשומת לב').count(), 0);
    assert.deepEqual(await calendarEntries(), calendarBefore);
  };
  await checkAfter();
  assert.equal(await history.locator('li').filter({ hasText: 'תוקן' }).count(), 1);
  const stored = await storedCaseEvents(page, CASE_ID);
  const correction = stored.find((e) => e.supersedesEventIds.includes(ORDER));
  assert.equal(correction.payload.newDueDate, CORRECTED_DUE);
  assert.equal(stored.find((e) => e.id === ORDER).status, 'corrected');
  await page.screenshot({ path: screenshotPath('correction-order-date-after'), fullPage: true });

  // And so after a reload.
  await page.reload();
  await openCaseAndCheck();
  await checkAfter();
});
