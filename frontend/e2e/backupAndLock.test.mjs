/* global indexedDB, structuredClone */
// The settings in browser mode, in Debian's Chromium: the view lock over a reload, a full backup, deleting
// all data and restoring by replacement, a merge with a conflict, and a single-case file brought into an
// empty browser profile. The single-case file is written here with Node's own crypto, independently of
// the program, from the records the first profile holds.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import AxeBuilder from '@axe-core/playwright';
import { launchBrowser, openSettings, screenshotPath, useBrowserRun } from './support.mjs';
import { noLinks } from '../test/fixtures/eventLinks.mjs';
import { writeEncryptedFile } from '../test/fixtures/encryptedFile.mjs';

let page;
const work = mkdtempSync(join(tmpdir(), 'orvalin-backup-e2e-'));
const PASSWORD = 'גיבוי-בדיקה-2026';

const run = useBrowserRun({
  viewport: { width: 1280, height: 900 },
  withPage: true,
  setUp(started) {
    page = started.page;
  },
});

function caseWithEvents(id, alias, eventCount) {
  const caseRecord = { id, alias, procedureType: 'civil_claim', createdAt: `2026-0${1 + (id.length % 8)}-01T10:00:00.000Z` };
  const events = Array.from({ length: eventCount }, (_, i) => ({
    id: `${id}_e${i}`,
    caseId: id,
    type: i === 0 ? 'PETITION_FILED' : 'RESPONSE_ORDERED',
    recordedAt: `2026-02-0${1 + i}T10:00:00.000Z`,
    occurredAt: `2026-02-0${1 + i}`,
    status: 'active',
    ...noLinks(),
  }));
  return { caseRecord, events };
}

const CASES = [
  caseWithEvents('c_north', 'תביעה נגד חברת הצפון', 2),
  caseWithEvents('c_south', 'ערעור בעניין הדרום', 1),
  caseWithEvents('c_east', 'עתירה של המזרח', 3),
];

function idb(action, argument) {
  return page.evaluate(
    ([what, value]) =>
      new Promise((resolve, reject) => {
        const open = indexedDB.open('velmora');
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const db = open.result;
          if (what === 'read') {
            const tx = db.transaction(['cases', 'events']);
            const cases = tx.objectStore('cases').getAll();
            const events = tx.objectStore('events').getAll();
            tx.oncomplete = () => {
              db.close();
              resolve({ cases: cases.result, events: events.result });
            };
            return;
          }
          // As the program writes: the list's kept rows of the cases written are dropped with the write.
          const tx = db.transaction(['cases', 'events', 'caseListCache'], 'readwrite');
          for (const { caseRecord, events } of value) {
            tx.objectStore('cases').put(caseRecord);
            for (const event of events) tx.objectStore('events').put(event);
            tx.objectStore('caseListCache').delete(caseRecord.id);
          }
          tx.oncomplete = () => {
            db.close();
            resolve(null);
          };
          tx.onerror = () => reject(tx.error);
        };
      }),
    [action, argument],
  );
}

async function expectNoAxeViolations(name) {
  const result = await new AxeBuilder({ page }).analyze();
  const summary = result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(' | ')}`);
  assert.deepEqual(summary, [], `${name}: ${summary.join('\n')}`);
}

async function homeAliases() {
  await page.goto(`${run.server.url}/`);
  await page.getByRole('heading', { name: /^(אין הליכים פעילים|ההליכים שלי)$/ }).waitFor();
  const list = page.locator('ul[aria-label="רשימת ההליכים"]');
  if ((await list.count()) === 0) return [];
  return (await list.locator('> li div.truncate.font-bold').allTextContents()).sort();
}

test('view lock: a PIN set in the settings locks the next load; a wrong PIN is refused, the right one opens', async () => {
  await page.goto(`${run.server.url}/`);
  await page.getByRole('heading', { name: /^(אין הליכים פעילים|ההליכים שלי)$/ }).waitFor();
  const dialog = await openSettings(page);
  await dialog.getByLabel('PIN חדש (שש ספרות לפחות)').fill('12345');
  await dialog.getByRole('button', { name: 'הפעל נעילה' }).click();
  await dialog.getByText('PIN חייב להכיל שש ספרות לפחות.').waitFor();
  await dialog.getByLabel('PIN חדש (שש ספרות לפחות)').fill('246810');
  await dialog.getByRole('button', { name: 'הפעל נעילה' }).click();
  await dialog.getByText('נעילת PIN הופעלה.').waitFor();
  await dialog.getByText('נעילת PIN פעילה').waitFor();
  await page.screenshot({ path: screenshotPath('settings-view-lock'), fullPage: true });
  await expectNoAxeViolations('settings dialog');
  // The danger zone's summary is the dialog's last stop: Tab from it comes round to the close button.
  await dialog.getByText('אזור מסוכן: מחיקת נתונים').focus();
  await page.keyboard.press('Tab');
  assert.equal(await dialog.getByRole('button', { name: 'סגור' }).evaluate((b) => b === b.ownerDocument.activeElement), true);
  await dialog.getByRole('button', { name: 'סגור' }).click();
  // This page stays open; the next load asks for the PIN.
  await page.getByRole('heading', { name: /^(אין הליכים פעילים|ההליכים שלי)$/ }).waitFor();

  await page.reload();
  await page.getByRole('heading', { name: 'Orvalin נעול' }).waitFor();
  assert.equal(await page.getByRole('navigation', { name: 'ניווט ראשי' }).count(), 0);
  const field = page.getByPlaceholder('הזן PIN');
  assert.equal(await field.evaluate((element) => element === element.ownerDocument.activeElement), true);
  await field.fill('000000');
  await field.press('Enter');
  await page.getByText('PIN שגוי').waitFor();
  assert.equal(await field.inputValue(), '');
  await page.screenshot({ path: screenshotPath('lock-screen-wrong-pin'), fullPage: true });
  await expectNoAxeViolations('lock screen');
  await field.fill('246810');
  await page.getByRole('button', { name: 'פתח נעילה' }).click();
  await page.getByRole('navigation', { name: 'ניווט ראשי' }).waitFor();

  const again = await openSettings(page);
  await again.getByRole('button', { name: 'בטל נעילה' }).click();
  await again.getByRole('button', { name: 'סגור' }).click();
  await page.reload();
  await page.getByRole('navigation', { name: 'ניווט ראשי' }).waitFor();
});

let backupPath;

test('full backup, delete all data, restore by replacement: every case comes back', async () => {
  await page.goto(`${run.server.url}/`);
  await page.getByRole('heading', { name: /^(אין הליכים פעילים|ההליכים שלי)$/ }).waitFor();
  await idb('write', CASES);
  const before = await homeAliases();
  assert.equal(before.length, 3);

  let dialog = await openSettings(page);
  await dialog.getByLabel('סיסמה לגיבוי', { exact: true }).fill(PASSWORD);
  await dialog.getByText('חוזק סיסמה:').waitFor();
  await dialog.getByLabel('אימות סיסמה').fill(`${PASSWORD}x`);
  await dialog.getByRole('button', { name: 'יצירת גיבוי מלא מוצפן' }).click();
  await dialog.getByText('הסיסמה ואימות הסיסמה אינם תואמים.').waitFor();
  await dialog.getByLabel('אימות סיסמה').fill(PASSWORD);
  const downloadPromise = page.waitForEvent('download');
  await dialog.getByRole('button', { name: 'יצירת גיבוי מלא מוצפן' }).click();
  const download = await downloadPromise;
  assert.match(download.suggestedFilename(), /^orvalin-backup-\d{4}-\d{2}-\d{2}\.json$/);
  backupPath = join(work, download.suggestedFilename());
  await download.saveAs(backupPath);
  await dialog.getByText(/שלושה הליכים, שישה אירועים/).waitFor();
  assert.equal(await dialog.getByLabel('סיסמה לגיבוי', { exact: true }).inputValue(), '');
  const envelope = JSON.parse(readFileSync(backupPath, 'utf8'));
  assert.deepEqual(Object.keys(envelope), ['format', 'salt', 'iv', 'ciphertext']);

  await dialog.getByText('אזור מסוכן: מחיקת נתונים').click();
  await dialog.getByText('פעולה זו תמחק את כל ההליכים והאירועים במכשיר זה, לצמיתות ומיידית.').waitFor();
  await dialog.getByLabel('הקלד/י "מחיקה" כדי לאשר').fill('מחיקה');
  await dialog.getByRole('button', { name: 'מחק את כל הנתונים' }).click();
  await dialog.getByText('כל הנתונים נמחקו.').waitFor();
  await dialog.getByRole('button', { name: 'סגור' }).click();
  assert.deepEqual(await homeAliases(), []);

  dialog = await openSettings(page);
  await dialog.getByTestId('full-restore-file').setInputFiles(backupPath);
  await dialog.getByText('יש להזין את סיסמת קובץ הגיבוי לפני הבחירה.').waitFor();
  await dialog.getByLabel('סיסמת קובץ הגיבוי לשחזור').fill('not the password');
  await dialog.getByTestId('full-restore-file').setInputFiles(backupPath);
  await dialog.getByText('פענוח נכשל — ייתכן שהסיסמה שגויה או שהקובץ פגום.').waitFor();
  await dialog.getByLabel('סיסמת קובץ הגיבוי לשחזור').fill(PASSWORD);
  await dialog.getByTestId('full-restore-file').setInputFiles(backupPath);
  await dialog.getByText('הליכים – חדשים: 3, זהים: 0, בהתנגשות: 0 · אירועים – חדשים: 6, זהים: 0, בהתנגשות: 0').waitFor();
  await dialog.getByRole('radio', { name: 'החלפה מלאה' }).check();
  await dialog.getByText('אין במחשב זה הליכים או אירועים שאינם בקובץ: ההחלפה לא תמחק לצמיתות אף אחד מהם.').waitFor();
  const restoreButton = dialog.getByRole('button', { name: 'ביצוע שחזור' });
  await dialog.getByLabel('הקלד/י "החלפה" כדי לאשר').fill('החלפה ');
  assert.equal(await restoreButton.isDisabled(), true);
  await dialog.getByLabel('הקלד/י "החלפה" כדי לאשר').fill('החלפה');
  await page.screenshot({ path: screenshotPath('settings-restore-replace'), fullPage: true });
  await expectNoAxeViolations('restore preview');
  await restoreButton.click();
  await dialog.getByText('ההחלפה הושלמה: שלושה הליכים, שישה אירועים.').waitFor();
  await dialog.getByRole('button', { name: 'סגור' }).click();
  assert.deepEqual(await homeAliases(), before);
});

test('restore by merge with a conflict: the backup version replaces the changed case when chosen', async () => {
  assert.ok(backupPath, 'the backup of the previous test');
  const changed = structuredClone(CASES[0]);
  changed.caseRecord.alias = 'שם ששונה אחרי הגיבוי';
  // A hearing recorded in the same case after the backup.
  const hearing = { ...changed.events[1], id: 'c_north_hearing', type: 'HEARING_SCHEDULED', recordedAt: '2026-03-01T10:00:00.000Z' };
  changed.events.push(hearing);
  const extra = caseWithEvents('c_west', 'הליך שנוסף אחרי הגיבוי', 1);
  await idb('write', [changed, extra]);

  const dialog = await openSettings(page);
  await dialog.getByLabel('סיסמת קובץ הגיבוי לשחזור').fill(PASSWORD);
  await dialog.getByTestId('full-restore-file').setInputFiles(backupPath);
  await dialog.getByText('הליכים – חדשים: 0, זהים: 2, בהתנגשות: 1 · אירועים – חדשים: 0, זהים: 6, בהתנגשות: 0').waitFor();
  // A replacement would delete the case added since, its event and the hearing: said before it is chosen.
  await dialog.getByRole('radio', { name: 'החלפה מלאה' }).check();
  await dialog.getByText('ההחלפה תמחק לצמיתות הליך אחד ושני אירועים השמורים במחשב זה ואינם בקובץ.').waitFor();
  await page.screenshot({ path: screenshotPath('settings-restore-replace-deletes'), fullPage: true });
  await dialog.getByRole('radio', { name: /^מיזוג/ }).check();
  await dialog.getByText(/יש התנגשויות/).waitFor();
  await dialog.getByRole('radio', { name: 'החלף בגרסה מהגיבוי' }).check();
  await page.screenshot({ path: screenshotPath('settings-restore-merge'), fullPage: true });
  await dialog.getByRole('button', { name: 'ביצוע שחזור' }).click();
  await dialog.getByText('המיזוג הושלם. הליכים – חדשים: 0, עודכנו: 1, ללא שינוי: 2. אירועים – חדשים: 0, עודכנו: 0, ללא שינוי: 6.').waitFor();
  await dialog.getByRole('button', { name: 'סגור' }).click();
  const aliases = await homeAliases();
  assert.ok(aliases.includes('תביעה נגד חברת הצפון'));
  assert.ok(aliases.includes('הליך שנוסף אחרי הגיבוי'), 'a merge never removes what the file does not hold');
  const { events } = await idb('read');
  assert.deepEqual(events.find((e) => e.id === 'c_north_hearing'), hearing, 'nor the hearing recorded since');
});

test('a single-case file is imported into an empty browser profile and opens its case', async () => {
  const { cases, events } = await idb('read');
  const source = cases.find((c) => c.id === 'c_east');
  const bundle = { format: 'velmora-bundle-v1', exportedAt: new Date().toISOString(), case: source, events: events.filter((e) => e.caseId === 'c_east') };
  const filePath = writeEncryptedFile(join(work, 'orvalin-c_east.json'), PASSWORD, bundle);

  const empty = await launchBrowser({ width: 1280, height: 900 });
  try {
    const other = await empty.context.newPage();
    await other.goto(`${run.server.url}/`);
    await other.getByRole('heading', { name: 'אין הליכים פעילים' }).waitFor();
    await other.getByRole('complementary').getByRole('button', { name: 'הגדרות' }).click();
    const dialog = other.getByRole('dialog', { name: 'הגדרות ונתונים' });
    await dialog.getByLabel('סיסמת קובץ הייבוא (תיק בודד)').fill('abc');
    await dialog.getByTestId('single-case-import-file').setInputFiles(filePath);
    await dialog.getByText('יש להזין את הסיסמה של קובץ הגיבוי לפני הבחירה (ארבעה תווים לפחות).').waitFor();
    await dialog.getByLabel('סיסמת קובץ הייבוא (תיק בודד)').fill(PASSWORD);
    await dialog.getByTestId('single-case-import-file').setInputFiles(filePath);
    await other.waitForURL(`${run.server.url}/case/c_east`);
    assert.equal(await other.getByRole('dialog').count(), 0);
    await other.getByText('עתירה של המזרח').first().waitFor();
    await other.screenshot({ path: screenshotPath('single-case-imported'), fullPage: true });
  } finally {
    await empty.close();
  }
});
