/* global window, Buffer */
// A merge over stored documents whose files are damaged, in Debian's Chromium with a fake core behind
// the window's bridge, driven with the keyboard: the preview says how many damaged documents the file
// will repair; the merge replaces each such document in one command of the core, never reading a stored
// document's bytes, says how many it repaired, and names apart (with the core's reason and the case) the
// damaged one the file does not hold; axe-core finds nothing on either screen. Screenshots go to
// test-artifacts/e2e/merge-repairs-*.png.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { expectNoAxeViolations, focusedLabel, screenshotPath, tabTo, useBrowserRun } from './support.mjs';
import { fakeDocumentCore } from './fakeDocumentCore.mjs';
import { noLinks } from '../test/fixtures/eventLinks.mjs';
import { textPdf } from '../test/fixtures/textPdf.mjs';
import { writeEncryptedFile } from '../test/fixtures/encryptedFile.mjs';

const run = useBrowserRun();

const CASE_ID = 'case_damaged_documents';
const ALIAS = 'לוי נגד רשות המסים';
const PASSWORD = 'סיסמת-גיבוי-ארוכה';
const createdAt = '2026-01-05T10:00:00.000Z';
const caseRecord = { id: CASE_ID, alias: ALIAS, procedureType: 'administrative_petition', createdAt };
const events = [
  {
    id: `${CASE_ID}_filed`, caseId: CASE_ID, type: 'PETITION_FILED', recordedAt: createdAt, status: 'active', ...noLinks(),
    payload: { initialSetup: { petitioners: [{ id: 'p1', label: 'העותר' }], respondents: [{ id: 'r1', label: 'רשות המסים' }], reliefs: [] } },
  },
];
const PDF = [...textPdf([['Decision', 'stored copy']])];
const BACKUP_PDF = Buffer.from(textPdf([['Decision', 'the backup copy']]));

const record = (id, title, bytes) => ({
  id, caseId: CASE_ID, originalFilename: `${id}.pdf`, title, docType: 'decision', tags: [], mimeType: 'application/pdf',
  sizeBytes: bytes.length, checksumSha256: createHash('sha256').update(Buffer.from(bytes)).digest('hex'),
  createdAt: '2026-02-01T10:00:00.000Z', updatedAt: '2026-02-01T10:00:00.000Z',
});

// The core's reasons, each naming its document in its own direction.
const SWAPPED = 'תוכן הקובץ של המסמך "\u2068החלטה בבקשה לעיכוב\u2069" בכספת המקומית אינו תואם את הגודל או את טביעת האצבע (SHA-256) שנרשמו לו בשמירתו - ייתכן שהקובץ הוחלף או ניזוק.';
const GONE = 'הקובץ של המסמך "\u2068Affidavit of service\u2069" לא נמצא בכספת המקומית.';

test('the preview and the report of a merge over damaged stored documents, by keyboard', async () => {
  const page = await run.browser.context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.addInitScript(fakeDocumentCore, {
    caseRecord,
    events,
    // Stored with the same details as in the backup; the fake core reads every stored file as PDF.
    documents: [record('doc_repaired', 'החלטה בבקשה לעיכוב', BACKUP_PDF), record('doc_gone', 'Affidavit of service', PDF), record('doc_sound', 'תגובה', PDF)],
    pdf: PDF,
    picked: [],
    unreadable: { doc_repaired: { kind: 'DecryptionFailed', message: SWAPPED }, doc_gone: { kind: 'NotFound', message: GONE } },
  });
  const folder = mkdtempSync(path.join(tmpdir(), 'merge-repairs-'));
  try {
    // The backup holds the damaged document whole, and the sound one; not the one whose file is gone.
    const documents = [record('doc_repaired', 'החלטה בבקשה לעיכוב', BACKUP_PDF), record('doc_sound', 'תגובה', PDF)];
    const file = writeEncryptedFile(path.join(folder, 'orvalin-backup-2026-03-01.json'), PASSWORD, {
      format: 'velmora-full-backup-v1', formatVersion: 1, schemaVersion: 2, exportedAt: '2026-03-01T08:00:00.000Z', appVersion: '0.3.3',
      caseCount: 1, eventCount: events.length, documentCount: documents.length, cases: [caseRecord], events, documents,
      documentAssociations: [],
      documentFiles: [
        { documentId: 'doc_repaired', contentBase64: BACKUP_PDF.toString('base64') },
        { documentId: 'doc_sound', contentBase64: Buffer.from(PDF).toString('base64') },
      ],
    });
    await page.goto(`${run.server.url}/`);
    await page.getByRole('link', { name: ALIAS }).first().waitFor();

    await page.locator('aside').getByRole('button', { name: 'הגדרות' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByLabel('סיסמת קובץ הגיבוי לשחזור').fill(PASSWORD);
    await page.locator('[data-testid="full-restore-file"]').setInputFiles(file);
    await dialog.getByText('מסמכים – חדשים: 0, זהים: 2, בהתנגשות: 0').waitFor();
    await dialog.getByText('מסמך אחד השמור במחשב זה פגום, והמיזוג יתקן אותו מהעותק שבקובץ.').waitFor();
    await page.screenshot({ path: screenshotPath('merge-repairs-preview'), fullPage: true });
    await expectNoAxeViolations(page, 'the preview of a merge that repairs');

    // The keyboard reaches the button and runs the merge.
    await tabTo(page, (label) => label === 'ביצוע שחזור');
    assert.equal(await focusedLabel(page), 'ביצוע שחזור');
    // The documents' texts for the search are read from their files in the background; what the merge
    // itself asks for is what comes after this point.
    const before = (await page.evaluate(() => window.__CORE__.log)).length;
    await page.keyboard.press('Enter');
    await dialog.getByText('מסמכים – חדשים: 0, עודכנו: 0, ללא שינוי: 1. מסמך פגום אחד תוקן מהעותק שבגיבוי.', { exact: false }).waitFor();
    // Named under a warning: its title, its case and the core's reason.
    await dialog.getByText('מסמך אחד במחשב זה פגום ולא תוקן, כי אין בקובץ עותק תקין שלו.', { exact: true }).waitFor();
    assert.deepEqual(
      (await dialog.getByRole('listitem').allTextContents()).map((text) => text.replace(/[\u2066-\u2069]/g, '')),
      [`"Affidavit of service" בהליך "${ALIAS}": ${GONE.replace(/[\u2066-\u2069]/g, '')}`],
    );
    await page.screenshot({ path: screenshotPath('merge-repairs-report'), fullPage: true });
    await expectNoAxeViolations(page, 'the report of a merge that repaired');

    // One command replaced the damaged document; the merge read no stored document's bytes (those read
    // after it are the texts of the search prepared again) and deleted none.
    const log = (await page.evaluate(() => window.__CORE__.log)).slice(before);
    const merge = log.slice(0, log.indexOf('replace_document_from_bytes') + 1);
    assert.deepEqual(merge.filter((command) => /^(replace_document_from_bytes|get_document_file_bytes|delete_document|create_document_from_bytes)$/.test(command)), ['replace_document_from_bytes']);
    assert.deepEqual(log.filter((command) => /^(replace|delete|create)_/.test(command)), ['replace_document_from_bytes']);
    assert.deepEqual(await page.evaluate(() => window.__CORE__.unknown), []);
    assert.deepEqual(errors, []);
  } finally {
    rmSync(folder, { recursive: true, force: true });
    await page.close();
  }
});
