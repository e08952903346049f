/* global window, Buffer, console */
// Inside the window (a fake core behind its bridge, in Debian's Chromium): files that take the stored
// documents past the most a full backup may hold are named so in the upload dialog before anything is
// saved, they are saved anyway, and the settings then say what can be done instead of the full backup.
// axe-core finds nothing on either; screenshots go to test-artifacts/e2e/backup-limit-*.png.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { expectNoAxeViolations, screenshotPath, useBrowserRun } from './support.mjs';
import { textPdf } from '../test/fixtures/textPdf.mjs';
import { fakeDocumentCore } from './fakeDocumentCore.mjs';
import { noLinks } from '../test/fixtures/eventLinks.mjs';

const run = useBrowserRun();

const MiB = 1_048_576;
const CASE_ID = 'case_backup_limit';
const PDF = [...textPdf([['Exhibit']])];

test('files past the full backup\'s limit are named before they are saved, and the settings say what can be done', async () => {
  const page = await run.browser.context.newPage();
  page.on('pageerror', (error) => console.error('page error:', error));
  const createdAt = new Date(Date.now() - 86_400_000).toISOString();
  await page.addInitScript(fakeDocumentCore, {
    caseRecord: { id: CASE_ID, alias: 'תביעה עם נספחים', procedureType: 'civil_claim', createdAt },
    events: [{ id: `${CASE_ID}_filed`, caseId: CASE_ID, type: 'PETITION_FILED', recordedAt: createdAt, status: 'active', ...noLinks() }],
    documents: [
      {
        id: 'doc_stored', caseId: CASE_ID, originalFilename: 'stored.pdf', title: 'כתב התביעה', docType: 'other', tags: [], mimeType: 'application/pdf',
        sizeBytes: 20 * MiB, checksumSha256: 'x', createdAt, updatedAt: createdAt,
      },
    ],
    pdf: PDF,
    picked: [
      { path: '/home/user/annexes.pdf', filename: 'annexes.pdf', sizeBytes: 25 * MiB },
      { path: '/home/user/transcripts.pdf', filename: 'transcripts.pdf', sizeBytes: 10 * MiB },
    ],
  });
  await page.route('**/__document/**', (route) => route.fulfill({ status: 200, contentType: 'application/pdf', body: Buffer.from(PDF) }));
  try {
    await page.goto(`${run.server.url}/case/${CASE_ID}/documents?upload=1`);
    const upload = page.getByRole('dialog', { name: 'הוספת מסמך PDF' });
    await upload.getByRole('button', { name: 'בחר קובץ PDF אחד או כמה קבצים' }).click();
    await upload.getByText('נבחרו שני קבצים').waitFor();
    // 20 stored and 35 chosen: past 50, said before anything is saved.
    const notice = upload.getByText(/שים לב: עם הקבצים שנבחרו יתפסו המסמכים השמורים במחשב זה 55 מגה-בייט, מעבר למגבלה של 50 מגה-בייט לגיבוי מלא/);
    await notice.waitFor();
    assert.match(await notice.textContent(), /המסמכים יישמרו בכל זאת\. מה אפשר לעשות: לייצא כל הליך בנפרד/);
    assert.equal(await page.evaluate(() => window.__CORE__.documents.size), 1);
    await page.screenshot({ path: screenshotPath('backup-limit-upload') });
    await expectNoAxeViolations(page, 'upload dialog past the backup limit');
    // One file let go: 45 is within the limit, and nothing is said.
    await upload.getByRole('button', { name: 'הסר את annexes.pdf' }).click();
    await upload.getByText('נבחר קובץ אחד').waitFor();
    assert.equal(await upload.getByText(/לגיבוי מלא/).count(), 0);
    await upload.getByRole('button', { name: /בחר קבצים נוספים/ }).click();
    await notice.waitFor();
    await upload.getByRole('button', { name: 'שמור שני מסמכים' }).click();
    await upload.waitFor({ state: 'detached' });
    assert.equal(await page.evaluate(() => window.__CORE__.documents.size), 3);

    await page.getByRole('navigation', { name: 'ניווט ראשי' }).getByRole('button', { name: 'הגדרות' }).click();
    const settings = page.getByRole('dialog', { name: 'הגדרות ונתונים' });
    await settings.getByText(/^המסמכים השמורים במחשב זה תופסים 55 מגה-בייט, מעבר למגבלה של 50 מגה-בייט לגיבוי מלא/).waitFor();
    assert.equal(await settings.getByRole('button', { name: 'יצירת גיבוי מלא מוצפן' }).isDisabled(), true);
    await page.screenshot({ path: screenshotPath('backup-limit-settings') });
    await expectNoAxeViolations(page, 'settings past the backup limit');
  } finally {
    await page.close();
  }
});
