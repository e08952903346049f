/* global window, Buffer */
// Direction controls inside the texts a user or a file gives, in Debian's Chromium with a fake core behind
// the window's bridge: a document whose stored title starts with a left-to-right override, one whose
// title starts with a right-to-left override, and a received PDF whose file name starts with one. Each
// title is drawn in its own order ("החלטה" at the right, "17.9.2026" at the left and in its own order) in
// the document centre's list, the viewer's header, the delete question and the all-documents page, and
// the names of the controls say it without the override; the stored titles stay as they came, and the
// title made from the file's name is made without it. A search holding a zero-width space finds the
// titles, in the documents and in the home list. axe-core and screenshots at 1280 and 1000 pixels.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { expectNoAxeViolations, screenshotAtBothWidths, screenshotPath, useBrowserRun } from './support.mjs';
import { textPdf } from '../test/fixtures/textPdf.mjs';
import { fakeDocumentCore } from './fakeDocumentCore.mjs';
import { noLinks } from '../test/fixtures/eventLinks.mjs';
import { drawnWords, titleOrderProblems, titleWords } from '../test/fixtures/drawnOrder.mjs';

const run = useBrowserRun();

const CASE_ID = 'case_direction';
// A name pasted from a web page, with a zero-width space inside it.
const ALIAS = 'לוי נגד רשות\u200B המסים';
const PDF = [...textPdf([['Decision']])];
const LRO = '\u202D';
const RLO = '\u202E';
const PDF_END = '\u202C';

const TITLE_17 = 'החלטה מיום 17.9.2026';
const TITLE_18 = 'החלטה מיום 18.9.2026';
const TITLE_19 = 'החלטה מיום 19.9.2026';

function storedDocument(id, title, createdAt) {
  return {
    id, caseId: CASE_ID, originalFilename: `${id}.pdf`, title, docType: 'decision', tags: [], mimeType: 'application/pdf',
    sizeBytes: PDF.length, checksumSha256: 'x', createdAt, updatedAt: createdAt,
  };
}

async function desktopPage() {
  const page = await run.browser.context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(`${String(error)} ${error.stack} ${page.url()}`));
  const createdAt = new Date(Date.now() - 86_400_000).toISOString();
  await page.addInitScript(fakeDocumentCore, {
    caseRecord: { id: CASE_ID, alias: ALIAS, procedureType: 'administrative_petition', createdAt },
    events: [
      {
        id: `${CASE_ID}_filed`, caseId: CASE_ID, type: 'PETITION_FILED', recordedAt: createdAt, status: 'active', ...noLinks(),
        payload: { initialSetup: { petitioners: [{ id: 'p1', label: 'העותר' }], respondents: [{ id: 'r1', label: 'רשות המסים' }], reliefs: [] } },
      },
    ],
    documents: [
      storedDocument('doc_lro', `${LRO}${TITLE_17}`, '2026-03-02T08:00:00.000Z'),
      storedDocument('doc_rlo', `${RLO}${TITLE_18}${PDF_END}`, '2026-03-01T08:00:00.000Z'),
    ],
    pdf: PDF,
    picked: [{ path: `/home/user/${LRO}${TITLE_19}.pdf`, filename: `${LRO}${TITLE_19}.pdf` }],
  });
  await page.route('**/__document/**', (route) => route.fulfill({ status: 200, contentType: 'application/pdf', body: Buffer.from(PDF) }));
  return { page, errors };
}

/** The title inside `locator` holds no direction control and is drawn as it reads. */
async function expectTitleInOrder(locator, title, where) {
  assert.deepEqual(titleOrderProblems(title, await locator.evaluate(drawnWords, titleWords(title))), [], where);
}

const rowTitle = (page, title) => page.getByRole('list', { name: 'מסמכי התיק' }).locator('h2').filter({ hasText: title.slice(-9) });

test('titles with direction overrides, and one made from a file name, are shown in their own order; a search with a zero-width space finds them', async () => {
  const { page, errors } = await desktopPage();
  await page.goto(`${run.server.url}/case/${CASE_ID}/documents`);
  await page.getByRole('heading', { level: 1, name: 'מרכז המסמכים' }).waitFor();
  await page.getByText('שני מסמכים בתיק').waitFor();

  // A received PDF whose name starts with an override: its title is made without it.
  await page.getByRole('button', { name: '+ הוספת מסמכי PDF' }).click();
  const upload = page.getByRole('dialog', { name: 'הוספת מסמך PDF' });
  await upload.getByRole('button', { name: 'בחר קובץ PDF אחד או כמה קבצים' }).click();
  const titleField = upload.getByLabel(/^כותרת/);
  await titleField.waitFor();
  assert.equal(await titleField.inputValue(), TITLE_19);
  await expectTitleInOrder(upload.locator('ul, p').filter({ hasText: '19.9.2026' }).first(), TITLE_19, 'the file chosen');
  await upload.getByRole('button', { name: 'שמור מסמך', exact: true }).click();
  await upload.waitFor({ state: 'detached' });
  await page.getByText('שלושה מסמכים בתיק').waitFor();
  const stored = await page.evaluate(() => Object.fromEntries([...window.__CORE__.documents.values()].map((d) => [d.id, [d.title, d.originalFilename]])));
  // The stored titles stay as they came; the new one has no override, its file's name keeps it.
  assert.deepEqual(stored.doc_lro[0], `${LRO}${TITLE_17}`);
  assert.deepEqual(stored.doc_rlo[0], `${RLO}${TITLE_18}${PDF_END}`);
  const added = Object.entries(stored).find(([id]) => id !== 'doc_lro' && id !== 'doc_rlo')[1];
  assert.deepEqual(added, [TITLE_19, `${LRO}${TITLE_19}.pdf`]);

  // The list: every title in its order, and the controls named without the override.
  for (const title of [TITLE_17, TITLE_18, TITLE_19]) {
    await expectTitleInOrder(rowTitle(page, title), title, `the list's row of ${title}`);
    assert.equal(await page.getByRole('button', { name: `פתיחת PDF: ${title}`, exact: true }).getAttribute('aria-label'), `פתיחת PDF: ${title}`);
    assert.equal(await page.getByRole('button', { name: `פעולות: ${title}`, exact: true }).count(), 1);
  }
  await screenshotAtBothWidths(page, 'direction-1-documents');
  await expectNoAxeViolations(page, 'the documents with overrides in their titles');

  // The viewer's header, and its frame's name.
  for (const title of [TITLE_17, TITLE_18]) {
    await page.getByRole('button', { name: `פתיחת PDF: ${title}`, exact: true }).click();
    const viewer = page.getByRole('dialog', { name: title, exact: true });
    await viewer.locator('iframe').waitFor();
    await expectTitleInOrder(viewer.locator('h2'), title, `the viewer's header of ${title}`);
    assert.equal(await viewer.locator('iframe').getAttribute('title'), title);
    if (title === TITLE_18) {
      await page.setViewportSize({ width: 1000, height: 800 });
      await page.screenshot({ path: screenshotPath('direction-2-viewer-1000') });
      await page.setViewportSize({ width: 1280, height: 800 });
      await expectNoAxeViolations(page, 'the viewer of a title with an override');
    }
    await page.keyboard.press('Escape');
    await viewer.waitFor({ state: 'detached' });
  }

  // The delete question, asked and cancelled.
  for (const title of [TITLE_17, TITLE_18]) {
    await page.getByRole('button', { name: `פעולות: ${title}`, exact: true }).click();
    await page.getByRole('menuitem', { name: 'מחיקה' }).click();
    const question = page.getByRole('group', { name: `מחיקת ${title}`, exact: true });
    await question.waitFor();
    await expectTitleInOrder(question.locator('span').first(), title, `the delete question of ${title}`);
    assert.equal(await question.locator('span').first().innerText(), `למחוק לצמיתות את "${title}"?`);
    if (title === TITLE_17) {
      await screenshotAtBothWidths(page, 'direction-3-delete-question', { height: 800, fullPage: false });
      await expectNoAxeViolations(page, 'the delete question of a title with an override');
    }
    await question.getByRole('button', { name: 'ביטול' }).click();
    await question.waitFor({ state: 'detached' });
  }

  // The search: a zero-width space typed into the search, and one held by the case's name.
  const search = page.getByRole('searchbox', { name: 'חיפוש מסמכים' });
  await search.fill('החלטה\u200B מיום 18');
  await page.getByText('מסמך אחד תואם מתוך שלושה מסמכים בתיק').waitFor();
  await expectTitleInOrder(rowTitle(page, TITLE_18), TITLE_18, 'the row found');
  await page.getByText('התאמה בכותרת').waitFor();
  await search.fill('רשות המסים');
  await page.getByText('שלושה מסמכים תואמים מתוך שלושה מסמכים בתיק').waitFor();
  await expectNoAxeViolations(page, 'a search with a zero-width space');

  // The all-documents page, reached inside the page (a reload would start the fake core afresh).
  await page.getByRole('navigation', { name: 'ניווט ראשי' }).getByRole('link', { name: 'מסמכים' }).click();
  await page.getByText('שלושה מסמכים מוצגים').waitFor();
  for (const title of [TITLE_17, TITLE_18, TITLE_19]) {
    await expectTitleInOrder(page.getByRole('link').filter({ hasText: title.slice(-9) }).locator('bdi').first(), title, `the all-documents row of ${title}`);
  }
  await page.getByLabel('מילות חיפוש').fill('\u200Fהחלטה מיום\u2060 17');
  await page.getByText('מסמך אחד מוצג').waitFor();
  await screenshotAtBothWidths(page, 'direction-4-all-documents');
  await expectNoAxeViolations(page, 'the all-documents page searched with marks');

  // The home list finds the case by its name typed plainly.
  await page.getByRole('navigation', { name: 'ניווט ראשי' }).getByRole('link', { name: 'הליכים' }).click();
  await page.getByRole('heading', { name: 'ההליכים שלי' }).waitFor();
  await page.getByRole('searchbox', { name: 'חיפוש הליכים' }).fill('נגד רשות המסים');
  await page.locator(`li[data-case-id="${CASE_ID}"]`).waitFor();
  await page.getByRole('searchbox', { name: 'חיפוש הליכים' }).fill('נגד רשות המסים שאינה');
  await page.locator(`li[data-case-id="${CASE_ID}"]`).waitFor({ state: 'detached' });

  assert.deepEqual(await page.evaluate(() => window.__CORE__.unknown), []);
  assert.deepEqual(errors, []);
  await page.close();
});
