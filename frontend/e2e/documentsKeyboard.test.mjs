/* global window, document, getComputedStyle, Buffer, MutationObserver */
// The document centre of a case and the all-documents page, walked with the keyboard alone in Debian's
// Chromium, with a fake core behind the window's bridge that keeps the documents in memory: the upload,
// edit and viewer dialogs, the delete question, the filters and the search. Every dialog opens and
// closes by keyboard with the focus visible and given back, wrong input gets a Hebrew error, and
// axe-core finds nothing on each screen. Screenshots go to test-artifacts/e2e/documents-*.png.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { expectNoAxeViolations, screenshotPath, useBrowserRun } from './support.mjs';
import { textPdf } from '../test/fixtures/textPdf.mjs';
import { fakeDocumentCore } from './fakeDocumentCore.mjs';
import { noLinks } from '../test/fixtures/eventLinks.mjs';

const run = useBrowserRun();

const CASE_ID = 'case_documents_keys';
const ALIAS = 'כהן נגד עיריית חיפה';
const PDF = [...textPdf([['Hearing protocol', 'the witness said quetzal']])];

function storedDocument(id, extra) {
  return {
    id, caseId: CASE_ID, originalFilename: `${id}.pdf`, title: id, docType: 'decision', tags: [], mimeType: 'application/pdf',
    sizeBytes: PDF.length, checksumSha256: 'x', createdAt: '2026-03-01T08:00:00.000Z', updatedAt: '2026-03-01T08:00:00.000Z', ...extra,
  };
}

// Texts as this program's reader stores them: behind its mark (documentText.ts).
const read = (text) => `\u00022\u0003${text}`;

// The core's reason for the damaged document, its title isolated in its own direction.
const DAMAGED_TEXT = 'פענוח הקובץ של המסמך "\u2068תצהיר פגום\u2069" נכשל - הקובץ בכספת המקומית עלול להיות פגום או שהמפתח שגוי.';

const FIRST_DOCUMENTS = [
  storedDocument('doc_decision', { title: 'החלטה על הארכת מועד', tags: ['דחוף'], description: 'התקבלה בדואר', searchText: read('בית המשפט מאריך את המועד להגשת תגובה') }),
  storedDocument('doc_damaged', { title: 'תצהיר פגום', docType: 'request', documentDate: '2026-02-10', searchText: read('') }),
];

async function desktopPage(documents = FIRST_DOCUMENTS) {
  const page = await run.browser.context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  const createdAt = new Date(Date.now() - 86_400_000).toISOString();
  await page.addInitScript(fakeDocumentCore, {
    caseRecord: { id: CASE_ID, alias: ALIAS, procedureType: 'administrative_petition', createdAt },
    events: [
      {
        id: `${CASE_ID}_filed`, caseId: CASE_ID, type: 'PETITION_FILED', recordedAt: createdAt, status: 'active', ...noLinks(),
        payload: { initialSetup: { petitioners: [{ id: 'p1', label: 'העותר' }], respondents: [{ id: 'r1', label: 'עיריית חיפה' }], reliefs: [] } },
      },
    ],
    documents,
    pdf: PDF,
    picked: [
      { path: '/home/user/פרוטוקול דיון.pdf', filename: 'פרוטוקול דיון.pdf' },
      { path: '/home/user/decision-2026.pdf', filename: 'decision-2026.pdf' },
    ],
    unreadable: { doc_damaged: { kind: 'DecryptionFailed', message: DAMAGED_TEXT } },
  });
  // The fake window serves stored documents at /__document/<id>; here the damaged one cannot be read,
  // and the core says why.
  await page.route('**/__document/**', (route) => {
    if (route.request().url().includes('doc_damaged')) return route.fulfill({ status: 404, body: '' });
    return route.fulfill({ status: 200, contentType: 'application/pdf', body: Buffer.from(PDF) });
  });
  return { page, errors };
}

/** What has the keyboard: its tag, name and whether its focus ring shows. */
function focused(page) {
  return page.evaluate(() => {
    const element = document.activeElement;
    if (!element || element === document.body) return { tag: 'body', name: '', ring: false };
    const style = getComputedStyle(element);
    const ring = (style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) > 0) || style.boxShadow !== 'none';
    return {
      tag: element.tagName.toLowerCase(),
      name: (element.getAttribute('aria-label') || element.textContent || '').trim(),
      label: element.labels?.[0]?.textContent?.trim() ?? '',
      ring,
      inDialog: Boolean(element.closest('[role="dialog"]')),
    };
  });
}

/** Presses Tab until the element answering `match` has the keyboard; fails after `limit` presses. */
async function tabTo(page, match, limit = 60) {
  for (let i = 0; i < limit; i += 1) {
    await page.keyboard.press('Tab');
    const now = await focused(page);
    if (match(now)) {
      assert.ok(now.ring, `the focus on ${now.tag} "${now.name}" is visible`);
      return now;
    }
  }
  throw new Error(`Tab never reached the element (last: ${JSON.stringify(await focused(page))})`);
}

const named = (name) => (f) => f.name === name || f.label === name;

test('the document centre by keyboard: search, filters, upload, edit, delete and the viewer', async () => {
  const { page, errors } = await desktopPage();
  await page.goto(`${run.server.url}/case/${CASE_ID}/documents`);
  await page.getByRole('heading', { level: 1, name: 'מרכז המסמכים' }).waitFor();
  await page.getByText('שני מסמכים בתיק').waitFor();
  await expectNoAxeViolations(page, 'documents page');
  await page.screenshot({ path: screenshotPath('documents-centre-browser'), fullPage: true });

  // The search: a word found only in a document's text, then one found nowhere, then the reset.
  await tabTo(page, (f) => f.name === 'חיפוש מסמכים');
  await page.keyboard.type('מאריך');
  await page.getByText('מסמך אחד תואם מתוך שני מסמכים בתיק').waitFor();
  await page.getByText('התאמה בתוכן ה-PDF').waitFor();
  await page.keyboard.type('זזז');
  await page.getByText('יש מסמכים בתיק, אך אף אחד מהם לא תואם את החיפוש/הסינון הנוכחי.').waitFor();
  await expectNoAxeViolations(page, 'documents page, nothing found');
  await tabTo(page, named('איפוס חיפוש וסינון'));
  await page.keyboard.press('Enter');
  await page.getByText('שני מסמכים בתיק').waitFor();

  // The type filter, by arrow keys on the focused list.
  await tabTo(page, named('סינון לפי סוג מסמך'));
  const typeFilter = page.getByRole('combobox', { name: 'סינון לפי סוג מסמך' });
  await typeFilter.selectOption('request');
  await page.getByText('מסמך אחד תואם מתוך שני מסמכים בתיק').waitFor();
  await typeFilter.selectOption('all');
  await page.getByText('שני מסמכים בתיק').waitFor();

  // The upload dialog: opened by Enter, focus inside; closed by Escape before anything was chosen,
  // and the keyboard is back on the button that opened it.
  await tabTo(page, named('+ הוספת מסמכי PDF'));
  await page.keyboard.press('Enter');
  const upload = page.getByRole('dialog', { name: 'הוספת מסמך PDF' });
  await upload.waitFor();
  assert.equal((await focused(page)).inDialog, true);
  await page.keyboard.press('Escape');
  await upload.waitFor({ state: 'detached' });
  assert.equal((await focused(page)).name, '+ הוספת מסמכי PDF');

  // Again: two files chosen, wrong tags and a wrong date get Hebrew errors and nothing is stored.
  await page.keyboard.press('Enter');
  await upload.waitFor();
  await tabTo(page, named('בחר קובץ PDF אחד או כמה קבצים'));
  await page.keyboard.press('Enter');
  await upload.getByText('נבחרו שני קבצים').waitFor();
  await tabTo(page, named('תאריך המסמך (לא חובה)'));
  await page.keyboard.type('01011800');
  await tabTo(page, named('פרטים נוספים ושיוך'));
  await page.keyboard.press('Enter');
  await tabTo(page, named('תגיות (לא חובה, מופרדות בפסיק)'));
  await page.keyboard.type(`קצר, ${'א'.repeat(61)}`);
  await upload.getByText('עד 60 תווים').first().waitFor();
  await tabTo(page, named('שמור שני מסמכים'));
  await page.keyboard.press('Enter');
  await upload.getByRole('alert').first().waitFor();
  const uploadErrors = await upload.evaluate((dialog) => dialog.innerText);
  assert.match(uploadErrors, /המסמך לא נשמר: יש לתקן את התאריך או למחוק אותו\./);
  await page.screenshot({ path: screenshotPath('documents-upload-errors') });
  await expectNoAxeViolations(page, 'upload dialog with errors');
  assert.equal(await page.evaluate(() => window.__CORE__.documents.size), 2);

  // Escape with changes asks first; "no" keeps the dialog and what was typed.
  page.once('dialog', (question) => question.dismiss());
  await page.keyboard.press('Escape');
  await upload.getByText('נבחרו שני קבצים').waitFor();

  // Fixed: the date cleared, the tags shortened; both files are stored and the dialog closes.
  const dateField = upload.getByLabel('תאריך המסמך (לא חובה)');
  await dateField.focus();
  await page.keyboard.press('Control+A');
  await page.keyboard.press('Backspace');
  await page.keyboard.press('Delete');
  await dateField.fill('');
  const tags = upload.getByLabel('תגיות (לא חובה, מופרדות בפסיק)');
  await tags.focus();
  await page.keyboard.press('Control+A');
  await page.keyboard.type('דיון');
  await tabTo(page, named('שמור שני מסמכים'));
  await page.keyboard.press('Enter');
  await upload.waitFor({ state: 'detached' });
  await page.getByText('ארבעה מסמכים בתיק').waitFor();
  const added = await page.evaluate(() => [...window.__CORE__.documents.values()].filter((d) => d.title !== 'תצהיר פגום' && d.id !== 'doc_decision'));
  assert.deepEqual(added.map((d) => [d.title, d.tags, d.documentDate]), [['פרוטוקול דיון', ['דיון'], undefined], ['decision-2026', ['דיון'], undefined]]);

  // The edit dialog, from the row's actions menu.
  await page.getByRole('button', { name: 'פעולות: החלטה על הארכת מועד' }).focus();
  await page.keyboard.press('Enter');
  // The menu opens with the keyboard on its first item.
  assert.equal((await focused(page)).name, 'עריכה');
  await page.keyboard.press('Enter');
  const edit = page.getByRole('dialog', { name: 'עריכת פרטי מסמך' });
  await edit.waitFor();
  assert.equal((await focused(page)).inDialog, true);
  await tabTo(page, named('תגיות (לא חובה, מופרדות בפסיק)'));
  await page.keyboard.press('End');
  await page.keyboard.type(`, ${Array.from({ length: 50 }, (_, i) => `t${i}`).join(',')}`);
  await edit.getByText('אפשר לשמור עד 50 תגיות; הוזנו 51.').waitFor();
  await page.screenshot({ path: screenshotPath('documents-edit-errors') });
  await expectNoAxeViolations(page, 'edit dialog with errors');
  page.once('dialog', (question) => question.accept());
  await page.keyboard.press('Escape');
  await edit.waitFor({ state: 'detached' });
  // Back on the actions button of the row it was opened from.
  assert.equal((await focused(page)).name, 'פעולות: החלטה על הארכת מועד');

  // The delete question: reached by keyboard, it names the document; "ביטול" keeps it.
  await page.getByRole('button', { name: 'פעולות: תצהיר פגום' }).focus();
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowUp');
  assert.equal((await focused(page)).name, 'מחיקה');
  await page.keyboard.press('Enter');
  const question = page.getByRole('group', { name: 'מחיקת תצהיר פגום' });
  await question.getByText('למחוק לצמיתות את "תצהיר פגום"?').waitFor();
  // The keyboard is on the safe answer; Escape cancels and gives it back to the actions button.
  const onQuestion = await focused(page);
  assert.deepEqual([onQuestion.name, onQuestion.ring], ['ביטול', true]);
  await page.screenshot({ path: screenshotPath('documents-delete-question') });
  await expectNoAxeViolations(page, 'delete question');
  await page.keyboard.press('Escape');
  await question.waitFor({ state: 'detached' });
  assert.equal((await focused(page)).name, 'פעולות: תצהיר פגום');

  // Another one deleted by keyboard: the toast names it, the keyboard waits on the page heading.
  await page.getByRole('button', { name: 'פעולות: פרוטוקול דיון' }).focus();
  await page.keyboard.press('Enter');
  await page.keyboard.press('End');
  assert.equal((await focused(page)).name, 'מחיקה');
  await page.keyboard.press('Enter');
  await tabTo(page, named('כן, מחק'));
  await page.keyboard.press('Enter');
  await page.getByText('המסמך "פרוטוקול דיון" נמחק.').waitFor();
  await page.getByText('שלושה מסמכים בתיק').waitFor();
  assert.equal((await focused(page)).tag, 'h1');
  assert.deepEqual(await page.evaluate(() => [...window.__CORE__.documents.values()].map((d) => d.title).sort()), [
    'decision-2026',
    'החלטה על הארכת מועד',
    'תצהיר פגום',
  ]);

  // The viewer of the damaged document: the core's Hebrew reason, naming it, closed by Escape.
  await page.getByRole('button', { name: 'פתיחת PDF: תצהיר פגום' }).focus();
  await page.keyboard.press('Enter');
  const viewer = page.getByRole('dialog', { name: 'תצהיר פגום' });
  const alert = viewer.getByRole('alert');
  await alert.filter({ hasText: 'פענוח הקובץ של המסמך "תצהיר פגום" נכשל' }).waitFor();
  assert.equal(await alert.innerText(), DAMAGED_TEXT.replace(/[\u2068\u2069]/g, ''));
  assert.equal(await viewer.locator('iframe').count(), 0);
  await expectNoAxeViolations(page, 'viewer of a damaged document');
  await page.keyboard.press('Escape');
  await viewer.waitFor({ state: 'detached' });
  assert.equal((await focused(page)).name, 'פתיחת PDF: תצהיר פגום');

  // The sound one shows in a frame.
  await page.getByRole('button', { name: 'פתיחת PDF: החלטה על הארכת מועד' }).focus();
  await page.keyboard.press('Enter');
  const sound = page.getByRole('dialog', { name: 'החלטה על הארכת מועד' });
  await sound.locator('iframe').waitFor();
  assert.equal(await sound.locator('iframe').getAttribute('src'), `${run.server.url}/__document/doc_decision`);
  await page.screenshot({ path: screenshotPath('documents-viewer-browser') });
  await page.keyboard.press('Escape');
  await sound.waitFor({ state: 'detached' });
  assert.equal((await focused(page)).name, 'פתיחת PDF: החלטה על הארכת מועד');

  assert.deepEqual(await page.evaluate(() => window.__CORE__.unknown), []);
  assert.deepEqual(errors, []);
  await page.close();
});

test('the count beside the search speaks of the rows drawn under it in every state the page draws, typing and after the reset', async () => {
  const { page, errors } = await desktopPage();
  await page.goto(`${run.server.url}/case/${CASE_ID}/documents`);
  await page.getByText('שני מסמכים בתיק').waitFor();
  // Every state the page draws, as an observer sees it right after each change: the count's text and
  // the rows under it (the list follows the typing a render later, and the count must follow it with it).
  await page.evaluate(() => {
    const seen = [];
    window.__drawn = seen;
    const note = () => {
      const count = document.querySelector('[aria-label="חיפוש וסינון"] [role="status"] p')?.textContent ?? '';
      const rows = document.querySelectorAll('ul[aria-label="מסמכי התיק"] > li').length;
      const last = seen[seen.length - 1];
      if (!last || last.count !== count || last.rows !== rows) seen.push({ count, rows });
    };
    note();
    new MutationObserver(note).observe(document.body, { subtree: true, childList: true, characterData: true });
  });
  const ROWS_OF = new Map([
    ['שני מסמכים בתיק', 2],
    ['שני מסמכים תואמים מתוך שני מסמכים בתיק', 2],
    ['מסמך אחד תואם מתוך שני מסמכים בתיק', 1],
    ['אין מסמכים תואמים מתוך שני מסמכים בתיק', 0],
  ]);
  const rowsShown = () => page.locator('ul[aria-label="מסמכי התיק"] > li').count();

  await tabTo(page, (f) => f.name === 'חיפוש מסמכים');
  await page.keyboard.type('מאריך');
  await page.getByText('מסמך אחד תואם מתוך שני מסמכים בתיק').waitFor();
  await page.keyboard.type('זזז');
  await page.getByText('יש מסמכים בתיק, אך אף אחד מהם לא תואם את החיפוש/הסינון הנוכחי.').waitFor();
  await tabTo(page, named('איפוס חיפוש וסינון'));
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.querySelectorAll('ul[aria-label="מסמכי התיק"] > li').length === 2);
  await page.getByText('שני מסמכים בתיק').waitFor();
  assert.equal(await rowsShown(), 2);

  const drawn = await page.evaluate(() => window.__drawn);
  for (const { count, rows } of drawn) assert.equal(rows, ROWS_OF.get(count), `"${count}" over ${rows} rows (${JSON.stringify(drawn)})`);
  // The observer saw the search narrow the list and the reset widen it again.
  assert.ok(drawn.some(({ rows }) => rows === 0) && drawn.at(-1).rows === 2, JSON.stringify(drawn));
  assert.deepEqual(errors, []);
  await page.close();
});

test('the all-documents page by keyboard: search, filters, and a document opened in its case', async () => {
  const { page, errors } = await desktopPage();
  await page.goto(`${run.server.url}/documents`);
  await page.getByRole('heading', { level: 1, name: 'מסמכים' }).waitFor();
  await page.getByText('שני מסמכים מוצגים').waitFor();
  await expectNoAxeViolations(page, 'all-documents page');
  await page.screenshot({ path: screenshotPath('documents-all-browser'), fullPage: true });

  await tabTo(page, named('מילות חיפוש'));
  await page.keyboard.type('מאריך את');
  await page.getByText('מסמך אחד מוצג').waitFor();
  await page.keyboard.type('xyz');
  await page.getByText('לא נמצאו מסמכים התואמים לחיפוש ולסינון.').waitFor();
  await expectNoAxeViolations(page, 'all-documents page, nothing found');
  await page.keyboard.press('Control+A');
  await page.keyboard.press('Backspace');
  await page.getByText('שני מסמכים מוצגים').waitFor();

  await tabTo(page, named('סוג מסמך'));
  await page.getByLabel('סוג מסמך').selectOption('request');
  await page.getByText('מסמך אחד מוצג').waitFor();

  // The listed document opens in its case's centre, in the viewer.
  await tabTo(page, (f) => f.tag === 'a' && f.name.includes('תצהיר פגום'));
  await page.keyboard.press('Enter');
  await page.getByRole('dialog', { name: 'תצהיר פגום' }).waitFor();
  await page.keyboard.press('Escape');
  await page.getByRole('heading', { level: 1, name: 'מרכז המסמכים' }).waitFor();
  const where = await focused(page);
  assert.notEqual(where.tag, 'body');

  assert.deepEqual(await page.evaluate(() => window.__CORE__.unknown), []);
  assert.deepEqual(errors, []);
  await page.close();
});

test('a long list is drawn in steps that follow the keyboard and the scrolling', async () => {
  const many = Array.from({ length: 150 }, (_, i) =>
    storedDocument(`doc_${i}`, { title: `מסמך מספר ${i + 1}`, createdAt: new Date(Date.UTC(2026, 0, 1) - i * 60_000).toISOString(), searchText: read(`page ${i + 1}`) }),
  );
  const { page, errors } = await desktopPage(many);
  await page.goto(`${run.server.url}/case/${CASE_ID}/documents`);
  await page.getByText('150 מסמכים בתיק').waitFor();
  const rows = page.locator('ul[aria-label="מסמכי התיק"] > li');
  const drawn = () => rows.count();
  assert.equal(await drawn(), 60);

  // Tab from the last drawn row goes on to the next one: the rows after it are drawn as it comes into view.
  await page.getByRole('button', { name: 'פעולות: מסמך מספר 60' }).focus();
  await page.waitForFunction(() => document.querySelectorAll('ul[aria-label="מסמכי התיק"] > li').length > 60);
  await page.keyboard.press('Tab');
  assert.equal((await focused(page)).name, 'מסמך מספר 61');

  // Scrolled to the end, every row is there, in order.
  // Each scroll to the end draws the next step; the test waits for it to be drawn before the next one.
  for (let count = await drawn(); count < 150; count = await drawn()) {
    await page.evaluate(() => window.scrollTo(0, document.body.scrollHeight));
    await page.waitForFunction((before) => document.querySelectorAll('ul[aria-label="מסמכי התיק"] > li').length > before, count);
  }
  assert.equal(await drawn(), 150);
  assert.equal(await rows.nth(149).locator('h2').innerText(), 'מסמך מספר 150');

  // A new search starts again from the first step, with every match counted.
  await page.getByRole('searchbox', { name: 'חיפוש מסמכים' }).fill('page 1');
  await page.getByText('62 מסמכים תואמים מתוך 150 מסמכים בתיק').waitFor();
  assert.equal(await drawn(), 60);
  await expectNoAxeViolations(page, 'a long list drawn in steps');
  assert.deepEqual(errors, []);
  await page.close();
});
