/* global window, console */
// The add-event dialog's PDF attachment in desktop mode, in Debian's Chromium with a fake core behind
// the window's bridge: a failed pick, a document whose answer is lost after the core stored it (the
// save is taken back whole: no event, no document), the retry that stores exactly one of each with the
// text that the built front end's pdf.js worker read out of the file, and the Undo.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import AxeBuilder from '@axe-core/playwright';
import { screenshotPath, useBrowserRun } from './support.mjs';
import { textPdf } from '../test/fixtures/textPdf.mjs';
import { fakeDocumentCore } from './fakeDocumentCore.mjs';
import { noLinks } from '../test/fixtures/eventLinks.mjs';

const run = useBrowserRun();

const CASE_ID = 'case_desktop_attach';

const core = (page) =>
  page.evaluate(() => ({
    events: [...window.__CORE__.events.values()],
    documents: [...window.__CORE__.documents.values()],
    associations: [...window.__CORE__.associations.values()].flat(),
  }));

test('a PDF attached to a decision: a lost answer leaves nothing behind, the retry stores one of each, Undo takes both back', async () => {
  const createdAt = new Date(Date.now() - 86_400_000).toISOString();
  const TEXT = 'Order to file a statement of response';
  const page = await run.browser.context.newPage();
  page.on('pageerror', (error) => console.error('page error:', error));
  await page.addInitScript(fakeDocumentCore, {
    caseRecord: { id: CASE_ID, alias: 'עתירה במצב שולחני', procedureType: 'administrative_petition', createdAt },
    picked: [{ path: '/home/user/החלטה-על-תשובה.pdf', filename: 'החלטה-על-תשובה.pdf' }],
    failures: { pick: 1, createAfterStoring: 1 },
    events: [
      {
        id: `${CASE_ID}_filed`, caseId: CASE_ID, type: 'PETITION_FILED', recordedAt: createdAt, status: 'active', ...noLinks(),
        payload: { initialSetup: { petitioners: [{ id: 'p1', label: 'העותרת' }], respondents: [{ id: 'r1', label: 'הוועדה המקומית' }], reliefs: [] } },
      },
    ],
    pdf: [...textPdf([[TEXT]])],
  });
  await page.goto(`${run.server.url}/case/${CASE_ID}`);
  await page.getByRole('heading', { level: 1, name: 'עתירה במצב שולחני' }).waitFor();

  await page.getByRole('button', { name: '+ הוסף התפתחות' }).click();
  const dialog = page.getByRole('dialog', { name: 'הוסף התפתחות' });
  await dialog.getByRole('button', { name: /בית המשפט נתן החלטה/ }).click();
  await dialog.getByRole('button', { name: 'בנושא תגובות' }).click();
  await dialog.getByRole('button', { name: 'הוראה לכתב תשובה' }).click();
  await dialog.getByRole('button', { name: 'הוועדה המקומית', exact: true }).click();

  // The first pick fails: the user is told, and can try again.
  await dialog.getByRole('button', { name: 'בחר החלטה או מסמך PDF' }).click();
  await dialog.getByRole('alert').filter({ hasText: 'בחירת ה-PDF נכשלה. אפשר לשמור את ההתפתחות בלי מסמך או לנסות שוב.' }).waitFor();
  await dialog.getByRole('button', { name: 'בחר החלטה או מסמך PDF' }).click();
  await dialog.getByRole('button', { name: 'הסר את החלטה-על-תשובה.pdf' }).waitFor();
  await page.screenshot({ path: screenshotPath('add-event-desktop-attachment') });
  const axe = await new AxeBuilder({ page }).include('[role="dialog"]').analyze();
  assert.deepEqual(axe.violations.map((v) => v.id), []);

  // The core stores the document but its answer is lost: the event and the document are taken back.
  await dialog.getByRole('button', { name: 'שמור אירוע' }).click();
  await dialog
    .getByRole('alert')
    .filter({ hasText: 'צירוף ה-PDF נכשל, ולכן גם האירוע לא נשמר. אפשר לבחור את הקובץ מחדש ולנסות שוב.' })
    .waitFor();
  let stored = await core(page);
  assert.deepEqual(stored.events.map((e) => e.type), ['PETITION_FILED']);
  assert.deepEqual(stored.documents, []);
  // The file stays chosen; the retry stores exactly one event and one document, linked, with its text.
  await dialog.getByRole('button', { name: 'הסר את החלטה-על-תשובה.pdf' }).waitFor();
  await dialog.getByRole('button', { name: 'שמור אירוע' }).click();
  await page.getByRole('status').filter({ hasText: 'האירוע והמסמך נשמרו וקושרו זה לזה.' }).waitFor();
  stored = await core(page);
  const order = stored.events.find((e) => e.type === 'RESPONSE_ORDERED');
  assert.equal(stored.events.length, 2);
  assert.equal(stored.documents.length, 1);
  assert.deepEqual(
    { ...stored.documents[0], id: undefined, createdAt: undefined, updatedAt: undefined },
    {
      id: undefined,
      caseId: CASE_ID,
      originalFilename: 'החלטה-על-תשובה.pdf',
      title: 'החלטה-על-תשובה',
      docType: 'decision',
      documentDate: new Intl.DateTimeFormat('en-CA', { timeZone: 'Asia/Jerusalem' }).format(new Date(order.recordedAt)),
      tags: [],
      mimeType: 'application/pdf',
      sizeBytes: stored.documents[0].sizeBytes,
      checksumSha256: 'x',
      // The text as it is stored: behind the mark of the reader that made it (documentText.ts).
      searchText: `\u00022\u0003${TEXT}`,
      createdAt: undefined,
      updatedAt: undefined,
    },
  );
  assert.deepEqual(
    stored.associations.map(({ documentId, kind, targetId }) => ({ documentId, kind, targetId })),
    [{ documentId: stored.documents[0].id, kind: 'event', targetId: order.id }],
  );

  // Undo: the document goes first, then the event.
  await page.getByRole('button', { name: 'בטל פעולה' }).click();
  await page.getByRole('status').waitFor({ state: 'detached' });
  stored = await core(page);
  assert.deepEqual(stored.events.map((e) => e.type), ['PETITION_FILED']);
  assert.deepEqual(stored.documents, []);
  const log = await page.evaluate(() => window.__CORE__.log);
  const undo = log.slice(log.lastIndexOf('delete_document'));
  assert.deepEqual(undo.filter((c) => c === 'delete_document' || c === 'delete_event'), ['delete_document', 'delete_event']);
  await page.close();
});
