/* global indexedDB, document */
// The case page's date and stage dialogs, the civil timeline panel and the event history, in browser mode
// in Debian's Chromium: a civil claim filed on 1.6.2026 with one respondent ordered to file its defence.
// A court-set stage dated with a reason moves its dependants in the preview and after saving; a recess
// choice; three custom stages (one counted from another) added, reordered, cancelled and removed; a loop
// refused; two manual dates typed quickly both kept after a reload; a void taken back with Undo; axe-core
// over every dialog; screenshots of the panel and each dialog.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { expectNoAxeViolations, openHome, readUntil, screenshotPath, storeInBrowserDb, useBrowserRun } from './support.mjs';
import { noLinks } from '../test/fixtures/eventLinks.mjs';

let page;

const CIVIL = 'case_e2e_dialogs';
function civilSeed() {
  const caseRecord = {
    id: CIVIL,
    alias: 'תביעה נגד ספק השירות',
    procedureType: 'civil_claim',
    filingDate: '2026-06-01',
    claimServedDate: '2026-06-01',
    claimAmount: 250000,
    createdAt: '2026-06-01T08:00:00.000Z',
  };
  const events = [
    {
      id: 'ev_filed', caseId: CIVIL, type: 'PETITION_FILED', recordedAt: '2026-06-01T08:00:00.000Z', status: 'active', ...noLinks(),
      occurredAt: '2026-06-01',
      payload: { initialSetup: { petitioners: [{ id: 'p1', label: 'התובעת' }], respondents: [{ id: 'r1', label: 'ספק השירות' }], reliefs: [{ id: 'rel1', label: 'פיצוי כספי', initialStatus: 'live' }] } },
    },
    { id: 'ev_defence', caseId: CIVIL, type: 'RESPONSE_ORDERED', recordedAt: '2026-06-02T08:00:00.000Z', status: 'active', ...noLinks(), actorIds: ['r1'] },
  ];
  return { caseRecord, events };
}

async function seed(...records) {
  await openHome(page, run.server.url);
  await storeInBrowserDb(page, records);
}

/** The stored case record, read straight from IndexedDB. */
function storedCase() {
  return page.evaluate(
    (id) =>
      new Promise((resolve, reject) => {
        const open = indexedDB.open('velmora');
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const request = open.result.transaction('cases').objectStore('cases').get(id);
          request.onsuccess = () => {
            open.result.close();
            resolve(request.result);
          };
          request.onerror = () => reject(request.error);
        };
      }),
    CIVIL,
  );
}

const panel = (title) => page.locator('section').filter({ has: page.getByRole('heading', { name: title, exact: true }) });
const timeline = () => panel('לוח זמנים צפוי (סד"א)');
const history = () => panel('היסטוריית אירועים');
const dialog = () => page.getByRole('dialog');
const toast = (text) => page.getByRole('status').filter({ hasText: text });
const stageRow = (id) => timeline().locator(`li[data-stage-id="${id}"]`);
const stageDate = async (id) => (await stageRow(id).locator('div').first().textContent()).trim();
const customLabels = () => timeline().locator('li[data-custom-stage-id] > div:first-child > :first-child').allTextContents();
// The stages listed, once they are the expected ones: the toast of a save may show a frame before the list
// it changed is drawn again.
const customLabelsBecome = (expected) =>
  readUntil(page, customLabels, (labels) => JSON.stringify(labels) === JSON.stringify(expected), `the custom stages ${expected.join(', ')}`);

async function dismissToast() {
  const close = page.getByRole('button', { name: 'סגור הודעה' });
  if (await close.count()) await close.click();
}

const run = useBrowserRun({
  viewport: { width: 1280, height: 900 },
  withPage: true,
  async setUp(started) {
    page = started.page;
    await seed(civilSeed());
  },
});

test('the timeline panel: closed summary, then every computed stage', async () => {
  await page.goto(`${run.server.url}/case/${CIVIL}`);
  await page.getByRole('heading', { level: 1, name: 'תביעה נגד ספק השירות' }).waitFor();
  await page.getByText('פירוט נוסף').click();
  assert.match(await timeline().textContent(), /בית משפט השלום · שמונה מועדים משוערים\. לחץ "הצג" לפירוט\./);
  await timeline().getByRole('button', { name: /הצג/ }).click();
  const text = await timeline().textContent();
  assert.doesNotMatch(text, /research|uncertainties/);
  assert.match(text, /הערכה בלבד לפי תקנות סדר הדין האזרחי/);
  assert.match(await stageDate('defense'), /16\.9\.2026/);
  assert.match(await stageDate('reply'), /11\.10\.2026/);
  assert.match(await stageRow('motion_list').textContent(), /לא ניתן לחשב — חסר תאריך ישיבת קדם-המשפט · הזן את המועד החסר/);
  await timeline().screenshot({ path: screenshotPath('civil-timeline-panel') });
  await expectNoAxeViolations(page, 'timeline panel');
});

test('a court-set stage dated by a decision moves its dependants in the preview and after saving', async () => {
  await stageRow('motion_list').getByRole('button', { name: 'הזן את המועד החסר' }).click();
  await dialog().getByRole('heading', { name: 'עריכת מועד — ישיבת קדם-משפט (ראשונה)' }).waitFor();
  assert.match(await dialog().textContent(), /מועד נוכחי:המועד ייקבע בהחלטת בית המשפט/);
  await dialog().getByLabel('מועד חדש').fill('2027-01-20');
  await dialog().getByLabel('סיבת השינוי').selectOption('court_decision');
  const save = dialog().getByRole('button', { name: 'שמור מועד' });
  assert.equal(await save.isDisabled(), true, 'a court decision needs its date');
  // A decision is never dated after today: the field says why and the date cannot be saved.
  const tomorrow = new Date();
  tomorrow.setDate(tomorrow.getDate() + 1);
  const tomorrowIso = `${tomorrow.getFullYear()}-${String(tomorrow.getMonth() + 1).padStart(2, '0')}-${String(tomorrow.getDate()).padStart(2, '0')}`;
  await dialog().getByLabel('תאריך ההחלטה').fill(tomorrowIso);
  await dialog().getByText('התאריך מאוחר מהיום. יש להזין את היום שבו ניתנה ההחלטה בפועל.').waitFor();
  assert.equal(await save.isDisabled(), true, 'a decision dated after today');
  await dialog().getByLabel('תאריך ההחלטה').fill('2026-12-01');
  assert.equal(await save.isDisabled(), false);
  const preview = await dialog().getByRole('status').textContent();
  assert.match(preview, /שינוי זה יעדכן את המועדים הבאים/);
  const motion = /רשימת בקשות: לא היה מועד, ייקבע ל-(\d+\.\d+\.\d+)/.exec(preview);
  assert.ok(motion, preview);
  assert.match(preview, /רשימת עדים - נתבע: לא היה מועד, ייקבע ל-/);
  await dialog().screenshot({ path: screenshotPath('edit-civil-stage-dialog') });
  await expectNoAxeViolations(page, 'stage date dialog');

  await save.click();
  await toast('המועד עודכן.').waitFor();
  assert.equal(await dialog().count(), 0);
  // The toast can show a frame before the timeline it changed is drawn again.
  await readUntil(page, () => stageDate('pretrial_hearing'), (date) => /20\.1\.2027/.test(date), 'the hearing\'s date set');
  assert.match(await stageRow('pretrial_hearing').textContent(), /נקבע בהחלטה מיום 1\.12\.2026/);
  assert.match(await stageDate('motion_list'), new RegExp(motion[1].replace(/\./g, '\\.')));

  // The court-set date can be deleted, not "returned to the rules".
  await stageRow('pretrial_hearing').getByRole('button', { name: /ערוך מועד/ }).click();
  assert.equal(await dialog().getByRole('button', { name: 'חזרה לחישוב לפי התקנות' }).count(), 0);
  await dialog().getByRole('button', { name: 'מחיקת מועד' }).click();
  assert.match(await dialog().textContent(), /מחיקת המועד תסיר מהמערכת מועד שתועד כנקבע בהחלטה/);
  await dialog().getByRole('button', { name: 'ביטול' }).click();
  await page.keyboard.press('Escape');
  assert.equal(await dialog().count(), 0);
  await dismissToast();
});

test('a recess choice needs a reason and recounts the stage', async () => {
  const before = await stageDate('reply');
  await stageRow('reply').getByRole('button', { name: /ערוך מועד/ }).click();
  await dialog().getByLabel('יחס לפגרה (לתיק זה בלבד)').selectOption('recess_included');
  const saveRecess = dialog().getByRole('button', { name: 'שמור בחירת פגרה' });
  assert.equal(await saveRecess.isDisabled(), true);
  await dialog().getByLabel('סיבת הסטייה מברירת המחדל (חובה)').fill('   ');
  assert.equal(await saveRecess.isDisabled(), true, 'a blank reason is no reason');
  await dialog().getByLabel('סיבת הסטייה מברירת המחדל (חובה)').fill('לפי החלטת בית המשפט מיום 1.9.2026');
  await saveRecess.click();
  await toast('יחס הפגרה לתיק זה עודכן.').waitFor();
  // The toast can show a frame before the timeline it changed is drawn again.
  await readUntil(page, () => stageDate('reply'), (after) => after !== before, 'counting the recess days to move the reply');
  await dismissToast();
});

test('three custom stages: one counted from another, reordered, a loop refused, cancelled with Undo, removed', async () => {
  const addStage = async (fill) => {
    await timeline().getByRole('button', { name: '+ הוסף שלב' }).click();
    await dialog().getByRole('heading', { name: 'הוספת שלב ללוח הזמנים' }).waitFor();
    await fill();
    await dialog().getByRole('button', { name: 'שמור שלב' }).click();
    // The dialog closes on success; the toast of the stage added before may still be showing, so the
    // closing, not the toast, says that this save is done.
    await dialog().waitFor({ state: 'detached' });
    await toast('השלב נוסף ללוח הזמנים.').waitFor();
  };

  await addStage(async () => {
    await dialog().getByLabel('שם השלב').fill('חוות דעת שמאי');
    await dialog().getByRole('button', { name: 'ספק השירות' }).click();
    await dialog().getByLabel('מועד (לא חובה)').fill('2026-11-02');
    await dialog().getByLabel('מועד מחייב (לא רק הערכה/צפי)').check();
    await dialog().screenshot({ path: screenshotPath('custom-stage-dialog') });
    await expectNoAxeViolations(page, 'custom stage dialog');
  });
  await addStage(async () => {
    await dialog().getByLabel('שם השלב').fill('תגובה לחוות הדעת');
    await dialog().getByLabel('שלב קודם (לא חובה)').selectOption({ label: 'חוות דעת שמאי' });
    await dialog().getByLabel(/מועד מחושב מנוסחה/).check();
    const days = dialog().getByLabel('מספר ימים מהשלב הקודם', { exact: true });
    await days.fill('1.5');
    assert.match(await dialog().textContent(), /מספר הימים חייב להיות מספר שלם/);
    assert.equal(await dialog().getByRole('button', { name: 'שמור שלב' }).isDisabled(), true);
    await days.fill('99999');
    assert.equal(await dialog().getByRole('button', { name: 'שמור שלב' }).isDisabled(), true);
    await days.fill('7');
    await dialog().screenshot({ path: screenshotPath('custom-stage-dialog-formula') });
  });
  await addStage(async () => {
    await dialog().getByLabel('שם השלב').fill('ישיבת גישור');
    await dialog().getByLabel('מועד (לא חובה)').fill('2026-12-15');
  });
  await dismissToast();

  await customLabelsBecome(['חוות דעת שמאי', 'תגובה לחוות הדעת', 'ישיבת גישור']);
  const counted = timeline().locator('li[data-custom-stage-id]').nth(1);
  assert.match(await counted.textContent(), /9\.11\.2026 \(צפי\)/);
  assert.match(await counted.textContent(), /תלוי בהשלמת: חוות דעת שמאי/);
  assert.match(await timeline().locator('li[data-custom-stage-id]').first().textContent(), /2\.11\.2026.*פותח את: תגובה לחוות הדעת/s);

  // Reorder: the last shown stage moves up; the first cannot.
  assert.equal(await timeline().getByRole('button', { name: 'הזז את חוות דעת שמאי למעלה' }).isDisabled(), true);
  await timeline().getByRole('button', { name: 'הזז את ישיבת גישור למעלה' }).click();
  await page.waitForFunction(() => document.querySelectorAll('li[data-custom-stage-id]')[1]?.textContent.includes('ישיבת גישור'));
  await customLabelsBecome(['חוות דעת שמאי', 'ישיבת גישור', 'תגובה לחוות הדעת']);
  assert.equal(await page.evaluate(() => document.activeElement?.textContent.replace(/\s+/g, ' ').trim()), 'הזז את ישיבת גישור למעלה');

  // A loop through another stage is refused and nothing is written.
  const storedBefore = (await storedCase()).customTimelineStages;
  await timeline().getByRole('button', { name: 'ערוך שלב: חוות דעת שמאי' }).click();
  await dialog().getByLabel('שלב קודם (לא חובה)').selectOption({ label: 'תגובה לחוות הדעת' });
  await dialog().getByRole('button', { name: 'שמור שלב' }).click();
  await dialog().getByRole('alert').filter({ hasText: "לא ניתן לשמור: השלב שנבחר כ'שלב קודם' יוצר תלות מעגלית" }).waitFor();
  assert.deepEqual((await storedCase()).customTimelineStages, storedBefore);
  await page.keyboard.press('Escape');

  // Cancel, then take it back.
  await timeline().getByRole('button', { name: 'ערוך שלב: ישיבת גישור' }).click();
  await dialog().getByRole('button', { name: 'בטל שלב' }).click();
  await toast('השלב בוטל.').waitFor();
  await customLabelsBecome(['חוות דעת שמאי', 'תגובה לחוות הדעת']);
  await page.getByRole('button', { name: 'בטל פעולה' }).click();
  await page.waitForFunction(() => document.querySelectorAll('li[data-custom-stage-id]').length === 3);
  await customLabelsBecome(['חוות דעת שמאי', 'ישיבת גישור', 'תגובה לחוות הדעת']);

  // Removing a stage others count from asks first.
  await timeline().getByRole('button', { name: 'ערוך שלב: חוות דעת שמאי' }).click();
  await dialog().getByRole('button', { name: 'הסר מהתצוגה' }).click();
  assert.match(await dialog().textContent(), /השלבים הבאים תלויים בשלב זה: תגובה לחוות הדעת - מחיקתו תשאיר אותם ללא עוגן לחישוב\./);
  await dialog().getByRole('button', { name: 'אישור מחיקה' }).click();
  await toast('השלב הוסר מהתצוגה.').waitFor();
  await customLabelsBecome(['ישיבת גישור', 'תגובה לחוות הדעת']);
  assert.match(await timeline().locator('li[data-custom-stage-id]').nth(1).textContent(), /לא ניתן לחשב - חסר מועד לשלב הקודם/);
  await dismissToast();
});

test('two manual dates typed quickly are both kept after a reload', async () => {
  await timeline().getByText(/שלבים נוספים בהליך \(3\)/).click();
  const first = timeline().getByLabel(/תאריך שהוזן ידנית עבור פגישת מהו"ת/);
  const second = timeline().getByLabel('תאריך שהוזן ידנית עבור הודעת כוונה לפני הגשת בקשה');
  await first.fill('2026-10-05');
  await second.fill('2026-10-20');
  // Both writes settle (the second one is not lost to the first) before the page is loaded afresh.
  await readUntil(page, storedCase, (stored) => Object.keys(stored.civilTimelineManualDates ?? {}).length === 2, 'both manual dates to be stored');
  await page.reload();
  await page.getByRole('heading', { level: 1, name: 'תביעה נגד ספק השירות' }).waitFor();
  await page.getByText('פירוט נוסף').click();
  await timeline().getByRole('button', { name: /הצג/ }).click();
  await timeline().getByText(/שלבים נוספים בהליך \(3\)/).click();
  assert.equal(await timeline().getByLabel(/תאריך שהוזן ידנית עבור פגישת מהו"ת/).inputValue(), '2026-10-05');
  assert.equal(await timeline().getByLabel('תאריך שהוזן ידנית עבור הודעת כוונה לפני הגשת בקשה').inputValue(), '2026-10-20');
  assert.deepEqual((await storedCase()).civilTimelineManualDates, { reference_0: '2026-10-05', reference_1: '2026-10-20' });
  // The custom stages written earlier are still there: the dates changed only their own field.
  assert.equal((await storedCase()).customTimelineStages.length, 2);
  await timeline().screenshot({ path: screenshotPath('civil-timeline-panel-open') });
});

test('the history: a void is taken back with Undo', async () => {
  await history().getByRole('button', { name: /הצג/ }).click();
  assert.match(await history().textContent(), /הכל/);
  await history().screenshot({ path: screenshotPath('event-history-panel') });
  const recessRow = history().locator('li').filter({ hasText: 'יחס הפגרה עבור "כתב תשובה"' });
  const withRecess = await stageDate('reply');
  await recessRow.getByRole('button', { name: 'פעולות על האירוע' }).click();
  await page.getByRole('menuitem', { name: 'בטל' }).click();
  await toast('האירוע בוטל — יחס הפגרה עבור "כתב תשובה"').waitFor();
  await recessRow.getByText('בוטל', { exact: true }).waitFor();
  assert.equal(await recessRow.getByRole('button', { name: 'פעולות על האירוע' }).count(), 0);
  assert.notEqual(await stageDate('reply'), withRecess, 'the voided choice no longer counts');
  await page.getByRole('button', { name: 'בטל פעולה' }).click();
  await recessRow.getByRole('button', { name: 'פעולות על האירוע' }).waitFor();
  assert.equal(await stageDate('reply'), withRecess);
  await expectNoAxeViolations(page, 'history panel');
});

test('the due-date dialog from the action panel: facts, preview and a saved date with Undo', async () => {
  await page.getByRole('button', { name: 'ערוך מועד', exact: true }).first().click();
  await dialog().getByRole('heading', { name: /^עריכת מועד — / }).waitFor();
  const text = await dialog().textContent();
  assert.match(text, /מועד נוכחי:16\.9\.2026/);
  assert.match(text, /המועד המחושב לפי התקנות:16\.9\.2026/);
  assert.equal(await dialog().getByRole('button', { name: 'חזרה לחישוב לפי התקנות' }).count(), 0);
  await dialog().getByLabel('מועד חדש').fill('2026-10-01');
  await dialog().getByLabel('סיבת השינוי').selectOption('party_agreement');
  assert.match(await dialog().getByRole('status').textContent(), /המועד של ספק השירות יידחה מ-16\.9\.2026 ל-1\.10\.2026/);
  await dialog().screenshot({ path: screenshotPath('edit-due-date-dialog') });
  await expectNoAxeViolations(page, 'due date dialog');
  await dialog().getByRole('button', { name: 'שמור מועד' }).click();
  await toast('המועד עודכן.').waitFor();
  assert.match(await panel('דורש פעולה').textContent(), /1\.10\.2026/);
  await page.getByRole('button', { name: 'בטל פעולה' }).click();
  await page.waitForFunction(() => !document.body.textContent.includes('1.10.2026'));
});
