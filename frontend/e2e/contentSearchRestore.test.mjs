/* global window, history, dispatchEvent, PopStateEvent, URL, Buffer, TextEncoder */
// After a restore by merge, in Debian's Chromium with a fake core behind the window's bridge and the
// real text worker: the restored Hebrew PDFs (as cairo and Pango, Chromium and LibreOffice print them)
// have no text, or one of the first reader; while their preparation runs, both documents pages say how
// many documents are not yet prepared instead of only saying that nothing matches, and the window shows
// the preparation's progress. Once it ends, a Hebrew word inside a PDF finds it, and the next restore
// of the same file finds the documents identical. The core holds the documents' bytes until the test
// has seen the pages mid-way (a request held past the command's time limit is asked again, as from a
// busy core). Screenshots go to test-artifacts/e2e/restore-preparing-*.png.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash, webcrypto } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { expectNoAxeViolations, screenshotPath, useBrowserRun } from './support.mjs';
import { fakeDocumentCore } from './fakeDocumentCore.mjs';
import { noLinks } from '../test/fixtures/eventLinks.mjs';
import { SEARCH_WORD } from '../test/fixtures/hebrewPdfs/texts.mjs';

const run = useBrowserRun();

const CASE_ID = 'case_restored_documents';
const ALIAS = 'לוי נגד רשות המסים';
const PASSWORD = 'סיסמת-גיבוי-ארוכה';
const createdAt = new Date(Date.now() - 30 * 86_400_000).toISOString();
const caseRecord = { id: CASE_ID, alias: ALIAS, procedureType: 'administrative_petition', createdAt };
const events = [
  {
    id: `${CASE_ID}_filed`, caseId: CASE_ID, type: 'PETITION_FILED', recordedAt: createdAt, status: 'active', ...noLinks(),
    payload: { initialSetup: { petitioners: [{ id: 'p1', label: 'העותר' }], respondents: [{ id: 'r1', label: 'רשות המסים' }], reliefs: [] } },
  },
];

const fixture = (name) => new Uint8Array(readFileSync(new URL(`../test/fixtures/hebrewPdfs/${name}.pdf`, import.meta.url)));
const FILES = {
  // Backed up by the first reader: its letters each stood apart.
  doc_cairo: { bytes: fixture('cairo-decision'), title: 'החלטה מודפסת מתוכנת GTK', searchText: [...'בית המשפט המחוזי בשבתו כערכאה'].join(' ') },
  doc_chromium: { bytes: fixture('chromium-columns'), title: 'פרוטוקול דיון' },
  doc_office: { bytes: fixture('libreoffice-decision'), title: 'החלטה מעובד תמלילים' },
};

const base64 = (bytes) => Buffer.from(bytes).toString('base64');

/** The backup file as the program writes it: the full backup inside its encrypted envelope. */
async function backupFile() {
  const documents = Object.entries(FILES).map(([id, { bytes, title, searchText }]) => ({
    id, caseId: CASE_ID, originalFilename: `${id}.pdf`, title, docType: 'decision', tags: [], mimeType: 'application/pdf',
    sizeBytes: bytes.length, checksumSha256: createHash('sha256').update(bytes).digest('hex'),
    createdAt: '2026-02-01T10:00:00.000Z', updatedAt: '2026-02-03T10:00:00.000Z', ...(searchText ? { searchText } : {}),
  }));
  const backup = {
    format: 'velmora-full-backup-v1', formatVersion: 1, schemaVersion: 2, exportedAt: '2026-03-01T08:00:00.000Z', appVersion: '0.3.3',
    caseCount: 1, eventCount: events.length, documentCount: documents.length,
    cases: [caseRecord], events, documents, documentAssociations: [],
    documentFiles: Object.entries(FILES).map(([documentId, { bytes }]) => ({ documentId, contentBase64: base64(bytes) })),
  };
  const { subtle } = webcrypto;
  const salt = webcrypto.getRandomValues(new Uint8Array(16));
  const iv = webcrypto.getRandomValues(new Uint8Array(12));
  const material = await subtle.importKey('raw', new TextEncoder().encode(PASSWORD), 'PBKDF2', false, ['deriveKey']);
  const key = await subtle.deriveKey({ name: 'PBKDF2', hash: 'SHA-256', salt, iterations: 250_000 }, material, { name: 'AES-GCM', length: 256 }, false, ['encrypt']);
  const ciphertext = new Uint8Array(await subtle.encrypt({ name: 'AES-GCM', iv, tagLength: 128 }, key, new TextEncoder().encode(JSON.stringify(backup))));
  const envelope = { format: 'velmora-encrypted-v1', salt: base64(salt), iv: base64(iv), ciphertext: base64(ciphertext) };
  return { name: 'orvalin-backup-2026-03-01.json', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(envelope)) };
}

async function restorePreview(page, file) {
  await page.locator('aside').getByRole('button', { name: 'הגדרות' }).click();
  const dialog = page.getByRole('dialog');
  await dialog.getByLabel('סיסמת קובץ הגיבוי לשחזור').fill(PASSWORD);
  await page.locator('[data-testid="full-restore-file"]').setInputFiles(file);
  return dialog;
}

/** Moves the page to another of its addresses without loading it again (the fake core lives in the page). */
function goInside(page, path) {
  return page.evaluate((to) => {
    history.pushState({}, '', to);
    dispatchEvent(new PopStateEvent('popstate'));
  }, path);
}

test('after a merge the restored PDFs are prepared in the background; meanwhile the search says so, then finds a Hebrew word inside them', async () => {
  const page = await run.browser.context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.addInitScript(fakeDocumentCore, { caseRecord, events, pdf: [], picked: [] });
  await page.goto(`${run.server.url}/`);
  await page.getByRole('link', { name: ALIAS }).first().waitFor();
  await page.evaluate(() => window.__CORE__.holdFiles());
  const file = await backupFile();

  let dialog = await restorePreview(page, file);
  await dialog.getByText('מסמכים – חדשים: 3, זהים: 0, בהתנגשות: 0').waitFor();
  await dialog.getByRole('button', { name: 'ביצוע שחזור' }).click();
  await dialog.getByText(/^המיזוג הושלם/).waitFor();
  await dialog.getByRole('button', { name: 'סגור' }).first().click();

  // The all-documents page while the documents wait for their text.
  await page.locator('aside').getByRole('link', { name: 'מסמכים' }).click();
  const progress = page.getByRole('status').filter({ hasText: 'מכין שלושה מסמכים לחיפוש בתוכן…' });
  await progress.waitFor();
  assert.deepEqual(await progress.getByRole('progressbar').evaluate((bar) => [bar.value, bar.max]), [0, 3]);
  await page.getByLabel('מילות חיפוש').fill(SEARCH_WORD);
  await page.getByRole('status').filter({ hasText: 'לא נמצאו מסמכים התואמים לחיפוש ולסינון.שלושה מסמכים עדיין לא הוכנו לחיפוש בתוכן' }).waitFor();
  await page.screenshot({ path: screenshotPath('restore-preparing-all-documents'), fullPage: true });
  await expectNoAxeViolations(page, 'all documents, preparing');

  // The case's document centre says it too, and its button waits for the preparation under way.
  await goInside(page, `/case/${CASE_ID}/documents?q=${encodeURIComponent(SEARCH_WORD)}`);
  const centreStatus = page.locator('main [role="status"]').first();
  await centreStatus.filter({ hasText: 'אין מסמכים תואמים מתוך שלושה מסמכים בתיק' }).waitFor();
  assert.match(await centreStatus.textContent(), /שלושה מסמכים עדיין לא הוכנו לחיפוש בתוכן/);
  assert.equal(await page.getByRole('button', { name: 'מכין חיפוש בתוכן…' }).isDisabled(), true);
  await page.screenshot({ path: screenshotPath('restore-preparing-centre'), fullPage: true });
  await expectNoAxeViolations(page, 'document centre, preparing');

  // The files come: each is read by the worker and its text stored; the search finds the word inside.
  await page.evaluate(() => window.__CORE__.releaseFiles());
  await progress.waitFor({ state: 'detached' });
  await centreStatus.filter({ hasText: 'שני מסמכים תואמים מתוך שלושה מסמכים בתיק' }).waitFor();
  assert.doesNotMatch(await centreStatus.textContent(), /לא הוכנ/);
  const reasons = page.getByText('התאמה בתוכן ה-PDF');
  assert.equal(await reasons.count(), 2);
  assert.deepEqual(
    (await page.locator('main li h2').allTextContents()).sort(),
    [FILES.doc_cairo.title, FILES.doc_office.title].sort(),
  );
  await page.screenshot({ path: screenshotPath('restore-prepared-centre'), fullPage: true });

  await page.locator('aside').getByRole('link', { name: 'מסמכים' }).click();
  await page.getByLabel('מילות חיפוש').fill('שיהוי');
  await page.getByRole('link', { name: new RegExp(FILES.doc_chromium.title) }).waitFor();
  assert.equal(await page.getByText('עדיין לא הוכנו').count(), 0);

  // Stored behind the mark of this reader; the restored documents keep their edit time.
  const stored = await page.evaluate(() => [...window.__CORE__.documents.values()].map((d) => [d.id, d.searchText, d.updatedAt === d.createdAt]));
  for (const [id, text, unedited] of stored) {
    assert.ok(text.startsWith('\u00022\u0003'), id);
    assert.equal(unedited, true, id);
  }
  assert.ok(stored.find(([id]) => id === 'doc_cairo')[1].includes('בית המשפט המחוזי בתל אביב-יפו בשבתו כערכאה ערעורית'));

  // The same file again: the prepared documents are the same documents, not a conflict.
  dialog = await restorePreview(page, file);
  await dialog.getByText('מסמכים – חדשים: 0, זהים: 3, בהתנגשות: 0').waitFor();
  assert.deepEqual(await page.evaluate(() => window.__CORE__.unknown), []);
  assert.deepEqual(errors, []);
  await page.close();
});
