/* global indexedDB, document */
// The settings' single-case import in browser mode, in Debian's Chromium, with files the program itself
// wrote: its own full backup given to the single-case import is recognised and the user is sent to the
// restore, with nothing written; a single-case file exported from the print page and imported after the
// case changed asks first, with the case's name and the counts, leaves the store as it was on "ביטול",
// and writes the file's records when the user agrees. Crafted files that would take an event from
// another case are refused by the import and counted as conflicts by the restore, whose merge never
// writes them: the other case reads back exactly as it was.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { expectNoAxeViolations, openHome, openSettings, screenshotPath, storeInBrowserDb, useBrowserRun } from './support.mjs';
import { noLinks } from '../test/fixtures/eventLinks.mjs';
import { writeEncryptedFile } from '../test/fixtures/encryptedFile.mjs';

const work = mkdtempSync(join(tmpdir(), 'orvalin-import-e2e-'));
const PASSWORD = 'ייבוא-בדיקה-2026';
let page;

const run = useBrowserRun({
  viewport: { width: 1280, height: 900 },
  withPage: true,
  setUp(started) {
    page = started.page;
  },
});

function event(id, caseId, day, extra = {}) {
  return {
    id,
    caseId,
    type: 'RESPONSE_ORDERED',
    recordedAt: `2026-02-${String(day).padStart(2, '0')}T10:00:00.000Z`,
    occurredAt: `2026-02-${String(day).padStart(2, '0')}`,
    status: 'active',
    ...noLinks(),
    ...extra,
  };
}

function caseRecord(id, alias) {
  return { id, alias, procedureType: 'civil_claim', createdAt: '2026-02-01T09:00:00.000Z' };
}

/** Everything the browser store holds, each list in order of its ids. */
function readStore() {
  return page.evaluate(
    () =>
      new Promise((resolve, reject) => {
        const open = indexedDB.open('velmora');
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const tx = open.result.transaction(['cases', 'events']);
          const cases = tx.objectStore('cases').getAll();
          const events = tx.objectStore('events').getAll();
          tx.oncomplete = () => {
            open.result.close();
            const byId = (a, b) => (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);
            resolve({ cases: cases.result.sort(byId), events: events.result.sort(byId) });
          };
        };
      }),
  );
}

/** Deletes events straight from the browser store, as the Undo right after a save does. */
function deleteEvents(ids) {
  return page.evaluate(
    (all) =>
      new Promise((resolve, reject) => {
        const open = indexedDB.open('velmora');
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const tx = open.result.transaction(['events', 'caseListCache'], 'readwrite');
          for (const id of all) tx.objectStore('events').delete(id);
          tx.objectStore('caseListCache').clear();
          tx.oncomplete = () => {
            open.result.close();
            resolve();
          };
          tx.onerror = () => reject(tx.error);
        };
      }),
    ids,
  );
}

const isFocused = (locator) => locator.evaluate((element) => element === element.ownerDocument.activeElement);

test('the program\'s own full backup given to the single-case import: told it is a full backup, sent to the restore, nothing written', async () => {
  await openHome(page, run.server.url);
  await storeInBrowserDb(page, [
    { caseRecord: caseRecord('c_full_a', 'עתירה נגד רשות המים'), events: [event('fa1', 'c_full_a', 2), event('fa2', 'c_full_a', 3)] },
    { caseRecord: caseRecord('c_full_b', 'תביעה בעניין שכירות'), events: [event('fb1', 'c_full_b', 4)] },
  ]);
  await openHome(page, run.server.url);

  let dialog = await openSettings(page);
  await dialog.getByLabel('סיסמה לגיבוי', { exact: true }).fill(PASSWORD);
  await dialog.getByLabel('אימות סיסמה').fill(PASSWORD);
  const downloading = page.waitForEvent('download');
  await dialog.getByRole('button', { name: 'יצירת גיבוי מלא מוצפן' }).click();
  const download = await downloading;
  const backupPath = join(work, download.suggestedFilename());
  await download.saveAs(backupPath);
  await dialog.getByText(/— שני הליכים, שלושה אירועים, בתאריך/).waitFor();
  await dialog.getByRole('button', { name: 'סגור' }).click();

  const before = await readStore();
  dialog = await openSettings(page);
  // The two boxes read apart.
  await dialog.getByRole('heading', { name: 'ייבוא הליך בודד' }).waitFor();
  await dialog.getByRole('heading', { name: 'שחזור מגיבוי מלא (או מקובץ של הליך בודד)' }).waitFor();
  await dialog.getByLabel('סיסמת קובץ הייבוא (תיק בודד)').fill(PASSWORD);
  await dialog.getByTestId('single-case-import-file').setInputFiles(backupPath);
  await dialog.getByText(/^זהו קובץ גיבוי מלא \(כל ההליכים\), לא קובץ של הליך בודד/).waitFor();
  assert.equal(await dialog.getByText('תוכן הקובץ אינו תואם למבנה הצפוי ולא יובא.').count(), 0);
  const toRestore = dialog.getByRole('button', { name: 'מעבר לשחזור מגיבוי מלא' });
  await page.screenshot({ path: screenshotPath('single-case-import-full-backup'), fullPage: true });
  await expectNoAxeViolations(page, 'a full backup given to the single-case import');
  await toRestore.focus();
  await page.keyboard.press('Enter');
  const restorePassword = dialog.getByLabel('סיסמת קובץ הגיבוי לשחזור');
  assert.equal(await isFocused(restorePassword), true, 'the restore\'s password field takes the focus');
  assert.deepEqual(await readStore(), before);

  // The restore itself reads the same file.
  await restorePassword.fill(PASSWORD);
  await dialog.getByTestId('full-restore-file').setInputFiles(backupPath);
  await dialog.getByText('הליכים – חדשים: 0, זהים: 2, בהתנגשות: 0 · אירועים – חדשים: 0, זהים: 3, בהתנגשות: 0').waitFor();
  await dialog.getByRole('button', { name: 'ביטול' }).click();
  await dialog.getByRole('button', { name: 'סגור' }).click();
  assert.deepEqual(await readStore(), before);
});

test('an older single-case file over a case changed since: asked with the counts, "ביטול" changes nothing, agreeing writes the file', async () => {
  await openHome(page, run.server.url);
  const original = caseRecord('c_older', 'ערעור מנהלי בעניין רישוי');
  await storeInBrowserDb(page, [
    { caseRecord: original, events: [event('o1', 'c_older', 2), event('o2', 'c_older', 3), event('o3', 'c_older', 4)] },
  ]);

  // The file, exported from the case's print page as a user does.
  await page.goto(`${run.server.url}/case/c_older/print`);
  await page.getByLabel('סיסמת הגיבוי (שמונה תווים לפחות)').fill(PASSWORD);
  await page.getByLabel('אימות הסיסמה').fill(PASSWORD);
  const downloading = page.waitForEvent('download');
  await page.getByRole('button', { name: 'ייצא קובץ מוצפן' }).click();
  const download = await downloading;
  assert.equal(download.suggestedFilename(), 'orvalin-c_older.json');
  const filePath = join(work, download.suggestedFilename());
  await download.saveAs(filePath);

  // Since then: the case renamed, o1 voided, o3 taken back by Undo, o4 added.
  await storeInBrowserDb(page, [
    {
      caseRecord: { ...original, alias: 'ערעור רישוי - אחרי תיקון' },
      events: [event('o1', 'c_older', 2, { status: 'voided' }), event('o4', 'c_older', 5)],
    },
  ]);
  await deleteEvents(['o3']);
  await openHome(page, run.server.url);
  const before = await readStore();

  const dialog = await openSettings(page);
  await dialog.getByLabel('סיסמת קובץ הייבוא (תיק בודד)').fill(PASSWORD);
  await dialog.getByTestId('single-case-import-file').setInputFiles(filePath);
  const question = page.getByRole('dialog', { name: 'ההליך כבר שמור במחשב זה' });
  await question.waitFor();
  const text = (await question.textContent()).replace(/\s+/g, ' ');
  assert.match(text, /ההליך "ערעור רישוי - אחרי תיקון" כבר שמור במחשב זה \(בקובץ: "ערעור מנהלי בעניין רישוי"\)\. ייבוא הקובץ ישנה אותו:/);
  assert.deepEqual(await question.getByRole('listitem').allTextContents(), [
    'פרטי ההליך יוחלפו בפרטים שבקובץ.',
    'אירוע שמור אחד יוחלף בגרסה שבקובץ.',
    'אירוע אחד יתווסף מהקובץ.',
  ]);
  assert.equal(await isFocused(question.getByRole('button', { name: 'ביטול' })), true, 'the safe answer has the focus');
  await page.screenshot({ path: screenshotPath('single-case-import-question'), fullPage: true });
  await expectNoAxeViolations(page, 'the question before a stored case is changed');

  await question.getByRole('button', { name: 'ביטול' }).click();
  await dialog.getByText('הייבוא בוטל. ההליך השמור לא שונה.').waitFor();
  assert.equal(await question.count(), 0);
  assert.deepEqual(await readStore(), before);

  // By keyboard alone: the file button opened with Enter, the question answered with Escape (which is
  // "ביטול" too) and then with Enter on "ביטול"; each time the focus is back on the button that opened it.
  const fileButton = dialog.getByRole('button', { name: 'בחירת קובץ הליך לייבוא' });
  // One listener for both rounds: the browser's chooser stays taken over by the test between them.
  const chooseFile = (chooser) => void chooser.setFiles(filePath);
  page.on('filechooser', chooseFile);
  for (const answer of ['Escape', 'Enter']) {
    await fileButton.focus();
    await page.keyboard.press('Enter');
    await question.waitFor();
    assert.equal(await isFocused(question.getByRole('button', { name: 'ביטול' })), true, 'the safe answer has the focus');
    await page.keyboard.press(answer);
    await question.waitFor({ state: 'detached' });
    await dialog.getByText('הייבוא בוטל. ההליך השמור לא שונה.').waitFor();
    await page.waitForFunction(() => document.activeElement?.textContent === 'בחירת קובץ הליך לייבוא');
    assert.equal(await isFocused(fileButton), true, `after ${answer} the focus is back on the file button`);
  }
  page.off('filechooser', chooseFile);
  assert.equal(await page.getByRole('dialog', { name: 'הגדרות ונתונים' }).count(), 1, 'the settings stay open');
  assert.deepEqual(await readStore(), before);

  await dialog.getByTestId('single-case-import-file').setInputFiles(filePath);
  await question.getByRole('button', { name: 'ייבוא ועדכון ההליך' }).click();
  await page.waitForURL(`${run.server.url}/case/c_older`);
  assert.equal(await page.getByRole('dialog').count(), 0);
  const after = await readStore();
  assert.deepEqual(
    after.cases.find((c) => c.id === 'c_older'),
    original,
  );
  assert.deepEqual(
    after.events.filter((e) => e.caseId === 'c_older').map((e) => `${e.id}:${e.status}`),
    ['o1:active', 'o2:active', 'o3:active', 'o4:active'],
  );
});

/** A file encrypted as the program's envelope, in the test's folder. */
const encryptedFile = (name, value) => writeEncryptedFile(join(work, name), PASSWORD, value);

test('crafted files that would take an event from another case: the import refuses them, the restore never writes them, the other case stays as it was', async () => {
  await openHome(page, run.server.url);
  await storeInBrowserDb(page, [
    {
      caseRecord: caseRecord('c_victim', 'עתירה נגד משרד הפנים'),
      events: [event('v1', 'c_victim', 2), event('v2', 'c_victim', 3, { type: 'HEARING_SCHEDULED', note: 'דיון שנקבע' })],
    },
  ]);
  await openHome(page, run.server.url);
  const before = await readStore();
  const victim = (store) => ({ cases: store.cases.filter((c) => c.id === 'c_victim'), events: store.events.filter((e) => e.caseId === 'c_victim') });
  const newcomer = caseRecord('c_crafted', 'הליך מקובץ מפוברק');
  const crafted = { note: 'מפוברק' };
  const single = (events) => ({ format: 'velmora-bundle-v1', exportedAt: '2026-03-01T08:00:00.000Z', case: newcomer, events });
  const files = [
    {
      name: 'an event with the id of another case\'s event',
      file: encryptedFile('orvalin-c_crafted-id.json', single([event('n1', 'c_crafted', 5), event('v2', 'c_crafted', 6, crafted)])),
      imported: 'אירוע אחד בקובץ נושא מזהה השמור במחשב זה בהליך אחר, ולכן הייבוא לא בוצע ושום נתון לא שונה.',
      restored: 'הליכים – חדשים: 1, זהים: 0, בהתנגשות: 0 · אירועים – חדשים: 1, זהים: 0, בהתנגשות: 1',
    },
    {
      name: 'an event that names another case',
      file: encryptedFile('orvalin-c_crafted-case.json', single([event('n1', 'c_crafted', 5), event('n2', 'c_victim', 6, crafted)])),
      imported: 'הקובץ אינו עקבי: אירוע אחד בגיבוי מתייחס להליך אחר מזה שבגיבוי.',
      restored: 'הקובץ אינו עקבי: אירוע אחד בגיבוי מתייחס להליך אחר מזה שבגיבוי.',
    },
    {
      name: 'both, in a full backup',
      file: encryptedFile('orvalin-backup-crafted.json', {
        format: 'velmora-full-backup-v1', formatVersion: 1, schemaVersion: 2, exportedAt: '2026-03-01T08:00:00.000Z', appVersion: '0.3.3',
        caseCount: 1, eventCount: 3, documentCount: 0,
        cases: [newcomer],
        events: [event('n1', 'c_crafted', 5), event('v1', 'c_crafted', 6, crafted), event('n2', 'c_victim', 7, crafted)],
        documents: [], documentAssociations: [], documentFiles: [],
      }),
      imported: /^זהו קובץ גיבוי מלא \(כל ההליכים\)/,
      restored: 'הקובץ אינו עקבי: אירוע אחד בגיבוי מתייחס להליך שאינו קיים באותו גיבוי.',
    },
    {
      name: 'an event with the id of another case\'s event, in a full backup',
      file: encryptedFile('orvalin-backup-crafted-id.json', {
        format: 'velmora-full-backup-v1', formatVersion: 1, schemaVersion: 2, exportedAt: '2026-03-01T08:00:00.000Z', appVersion: '0.3.3',
        caseCount: 1, eventCount: 2, documentCount: 0,
        cases: [newcomer],
        events: [event('n1', 'c_crafted', 5), event('v1', 'c_crafted', 6, crafted)],
        documents: [], documentAssociations: [], documentFiles: [],
      }),
      // The import box's answer to a full backup is the one above.
      imported: null,
      restored: 'הליכים – חדשים: 1, זהים: 0, בהתנגשות: 0 · אירועים – חדשים: 1, זהים: 0, בהתנגשות: 1',
    },
  ];

  const dialog = await openSettings(page);
  const importBox = dialog.getByRole('region', { name: 'ייבוא הליך בודד' });
  const restoreBox = dialog.getByRole('region', { name: 'גיבוי מלא ושחזור' });
  await importBox.getByLabel('סיסמת קובץ הייבוא (תיק בודד)').fill(PASSWORD);
  for (const { name, file, imported, restored } of files) {
    // A restore that succeeded empties its password.
    await restoreBox.getByLabel('סיסמת קובץ הגיבוי לשחזור').fill(PASSWORD);
    if (imported) {
      await importBox.getByTestId('single-case-import-file').setInputFiles(file);
      await importBox.getByText(imported).waitFor();
      assert.equal(await page.getByRole('dialog', { name: 'ההליך כבר שמור במחשב זה' }).count(), 0, `${name}: nothing is asked`);
      assert.deepEqual(await readStore(), before, `${name}: the import wrote nothing`);
      await importBox.getByRole('button', { name: 'בחירת קובץ הליך לייבוא' }).waitFor();
    }

    await restoreBox.getByTestId('full-restore-file').setInputFiles(file);
    await restoreBox.getByText(restored).waitFor();
    if (restored.startsWith('הקובץ אינו עקבי')) {
      assert.deepEqual(await readStore(), before, `${name}: the restore wrote nothing`);
      continue;
    }
    await restoreBox
      .getByText('אירוע אחד בקובץ נושא מזהה השמור במחשב זה בהליך אחר: הוא נספר בהתנגשות, והמיזוג לא יכתוב אותו גם אם תיבחר הגרסה מהגיבוי.')
      .waitFor();
    await restoreBox.getByRole('radio', { name: 'החלף בגרסה מהגיבוי' }).check();
    if (name.includes('full backup')) {
      await page.screenshot({ path: screenshotPath('restore-preview-event-of-another-case'), fullPage: true });
      await expectNoAxeViolations(page, 'a restore preview with an event of another case');
    }
    await restoreBox.getByRole('button', { name: 'ביצוע שחזור' }).click();
    await restoreBox.getByText('המיזוג הושלם. הליכים – חדשים: 1, עודכנו: 0, ללא שינוי: 0. אירועים – חדשים: 1, עודכנו: 0, ללא שינוי: 1.').waitFor();
    const after = await readStore();
    assert.deepEqual(victim(after), victim(before), `${name}: the other case is exactly as it was`);
    assert.deepEqual(after.events.filter((e) => e.caseId === 'c_crafted').map((e) => e.id), ['n1'], name);
    // The next file starts from the same store.
    await deleteEvents(['n1']);
    await page.evaluate(
      () =>
        new Promise((resolve, reject) => {
          const open = indexedDB.open('velmora');
          open.onsuccess = () => {
            const tx = open.result.transaction(['cases'], 'readwrite');
            tx.objectStore('cases').delete('c_crafted');
            tx.oncomplete = () => {
              open.result.close();
              resolve();
            };
            tx.onerror = () => reject(tx.error);
          };
          open.onerror = () => reject(open.error);
        }),
    );
    assert.deepEqual(await readStore(), before);
  }
  await dialog.getByRole('button', { name: 'סגור' }).click();
});
