/* global document */
// What the single-case import's question and the restore's preview and report say of a file, in
// browser mode in Debian's Chromium, with files written by another writer of the format: an event whose
// court's day is after today, or out of the years a date field takes, is named with its case before
// anything is written, and is written with the day the file holds once the user agrees; a merge that
// leaves out an event whose id another case holds says so in its report, and that case reads back as
// it was.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { expectNoAxeViolations, openHome, openSettings, screenshotPath, storeInBrowserDb, storedCaseEvents, useBrowserRun } from './support.mjs';
import { noLinks } from '../test/fixtures/eventLinks.mjs';
import { writeEncryptedFile } from '../test/fixtures/encryptedFile.mjs';

const work = mkdtempSync(join(tmpdir(), 'orvalin-file-days-e2e-'));
const PASSWORD = 'ימים-בקובץ-2026';
// A day after today for a long time yet, within the years a date field takes; and one beyond them.
const AHEAD = '2190-03-05';
const BEYOND = '2300-01-20';
let page;

const run = useBrowserRun({
  viewport: { width: 1280, height: 900 },
  withPage: true,
  setUp(started) {
    page = started.page;
  },
});

let recorded = 0;
function event(id, caseId, type, occurredAt, extra = {}) {
  const recordedAt = `2026-02-02T10:00:0${++recorded % 10}.000Z`;
  return { id, caseId, type, recordedAt, ...(occurredAt ? { occurredAt } : {}), status: 'active', ...noLinks(), ...extra };
}

function caseRecord(id, alias) {
  return { id, alias, procedureType: 'administrative_petition', createdAt: '2026-02-01T09:00:00.000Z' };
}

function fullBackup(cases, events) {
  return {
    format: 'velmora-full-backup-v1',
    formatVersion: 1,
    schemaVersion: 2,
    exportedAt: '2026-03-01T08:00:00.000Z',
    appVersion: '0.3.3',
    caseCount: cases.length,
    eventCount: events.length,
    cases,
    events,
  };
}

const lineOf = (text) => text.replace(/[\u2066-\u2069]/g, '').replace(/\s+/g, ' ').trim();

test('a single-case file with a judgment given after today: the question names it, "ביטול" writes nothing, agreeing keeps its day', async () => {
  await openHome(page, run.server.url);
  const filePath = writeEncryptedFile(join(work, 'orvalin-c_future.json'), PASSWORD, {
    format: 'velmora-bundle-v1',
    exportedAt: '2026-03-01T08:00:00.000Z',
    case: caseRecord('c_future', 'עתירה נגד הוועדה המקומית'),
    events: [event('f1', 'c_future', 'PETITION_FILED'), event('f2', 'c_future', 'JUDGMENT_ISSUED', AHEAD)],
  });

  const dialog = await openSettings(page);
  await dialog.getByLabel('סיסמת קובץ הייבוא (תיק בודד)').fill(PASSWORD);
  await dialog.getByTestId('single-case-import-file').setInputFiles(filePath);
  const question = page.getByRole('dialog', { name: 'יש לבדוק את התאריכים שבקובץ' });
  await question.waitFor();
  assert.equal(lineOf(await question.getByText(/^באירוע אחד בקובץ/).textContent()), 'באירוע אחד בקובץ רשום תאריך שלא היה מתקבל בהקלדה:');
  assert.deepEqual((await question.getByRole('listitem').allTextContents()).map(lineOf), [
    'ההליך "עתירה נגד הוועדה המקומית", האירוע "פסק דין ניתן": ניתן ביום 5.3.2190. התאריך מאוחר מהיום. יש להזין את היום שבו ניתנה ההחלטה בפועל.',
  ]);
  await question.getByText('האירוע ייכתב עם התאריך שבקובץ, ואפשר לתקן אותו אחר כך בעמוד ההליך.').waitFor();
  await page.screenshot({ path: screenshotPath('single-case-import-day-after-today'), fullPage: true });
  await expectNoAxeViolations(page, 'the question before a case is written with a day after today');

  // The safe answer has the focus: Enter declines.
  await page.keyboard.press('Enter');
  await dialog.getByText('הייבוא בוטל. שום נתון לא נשמר.').waitFor();
  assert.deepEqual(await storedCaseEvents(page, 'c_future'), []);

  await dialog.getByTestId('single-case-import-file').setInputFiles(filePath);
  await question.getByRole('button', { name: 'ייבוא ההליך' }).click();
  await page.waitForURL(/\/case\/c_future$/);
  assert.deepEqual((await storedCaseEvents(page, 'c_future')).map((e) => [e.id, e.occurredAt]), [['f1', undefined], ['f2', AHEAD]]);
});

test('a full backup with days a typed one would not pass: the preview names each with its case, and the merge reports what another case holds', async () => {
  await openHome(page, run.server.url);
  await storeInBrowserDb(page, [{ caseRecord: caseRecord('c_victim', 'ערר על החלטת הרשות'), events: [event('v1', 'c_victim', 'PETITION_FILED')] }]);
  await openHome(page, run.server.url);
  const before = await storedCaseEvents(page, 'c_victim');
  const filePath = writeEncryptedFile(
    join(work, 'orvalin-backup-2026-03-01.json'),
    PASSWORD,
    fullBackup(
      [caseRecord('c_first', 'עתירה בעניין היתר בנייה'), caseRecord('c_second', 'Alon Assets Ltd. נ\' עיריית חיפה')],
      [
        event('a1', 'c_first', 'PETITION_FILED'),
        event('a2', 'c_first', 'HEARING_HELD', AHEAD),
        event('b1', 'c_second', 'PETITION_FILED'),
        event('b2', 'c_second', 'HEARING_SCHEDULED', BEYOND),
        // The id of the stored case's event: never written, whatever is chosen.
        event('v1', 'c_second', 'PETITION_FILED', undefined, { note: 'מפוברק' }),
      ],
    ),
  );

  const dialog = await openSettings(page);
  await dialog.getByLabel('סיסמת קובץ הגיבוי לשחזור').fill(PASSWORD);
  await dialog.getByTestId('full-restore-file').setInputFiles(filePath);
  const preview = dialog.getByRole('group', { name: 'תצוגה מקדימה של השחזור' });
  await preview.waitFor();
  assert.equal(lineOf(await preview.getByText(/^בשני אירועים בקובץ/).textContent()), 'בשני אירועים בקובץ רשומים תאריכים שלא היו מתקבלים בהקלדה:');
  const days = preview.getByRole('list', { name: 'אירועים שתאריכם לא היה מתקבל בהקלדה' });
  assert.deepEqual((await days.getByRole('listitem').allTextContents()).map(lineOf), [
    'ההליך "עתירה בעניין היתר בנייה", האירוע "התקיים דיון": התקיים ביום 5.3.2190. התאריך מאוחר מהיום. יש להזין את היום שבו התקיים הדיון; דיון שנקבע ליום שעוד לא הגיע נרשם כ"נקבע דיון".',
    'ההליך "Alon Assets Ltd. נ\' עיריית חיפה", האירוע "נקבע דיון": התאריך 20.1.2300. התאריך צריך להיות בין 1.1.1900 ל-31.12.2199.',
  ]);
  await preview.getByText('האירועים ייכתבו עם התאריכים שבקובץ, ואפשר לתקן כל אחד מהם אחר כך בעמוד ההליך.').waitFor();
  await preview.getByText('אירוע אחד בקובץ נושא מזהה השמור במחשב זה בהליך אחר: הוא נספר בהתנגשות, והמיזוג לא יכתוב אותו גם אם תיבחר הגרסה מהגיבוי.').waitFor();
  // The list scrolls in its own box, which the keyboard reaches next after the file's button.
  await dialog.getByRole('button', { name: 'בחירת קובץ גיבוי' }).focus();
  await page.keyboard.press('Tab');
  assert.equal(await days.evaluate((element) => element === document.activeElement), true);
  await page.screenshot({ path: screenshotPath('restore-preview-file-days'), fullPage: true });
  await expectNoAxeViolations(page, 'the restore preview naming days a typed one would not pass');

  await preview.getByRole('radio', { name: 'החלף בגרסה מהגיבוי' }).check();
  await preview.getByRole('button', { name: 'ביצוע שחזור' }).click();
  const report = dialog.getByText(/^המיזוג הושלם\./);
  await report.waitFor();
  assert.equal(
    lineOf(await report.textContent()),
    'המיזוג הושלם. הליכים – חדשים: 2, עודכנו: 0, ללא שינוי: 0. אירועים – חדשים: 4, עודכנו: 0, ללא שינוי: 1. אירוע אחד בקובץ נושא מזהה השמור במחשב זה בהליך אחר, ולכן לא נכתב.',
  );
  await page.screenshot({ path: screenshotPath('restore-merge-report-held-by-another-case'), fullPage: true });
  await expectNoAxeViolations(page, 'the merge report');

  assert.deepEqual(await storedCaseEvents(page, 'c_victim'), before);
  const stored = [...(await storedCaseEvents(page, 'c_first')), ...(await storedCaseEvents(page, 'c_second'))];
  assert.deepEqual(stored.filter((e) => ['a2', 'b2'].includes(e.id)).map((e) => e.occurredAt), [AHEAD, BEYOND]);
});
