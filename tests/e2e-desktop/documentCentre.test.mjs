// The document centre of a case in the real window: three PDF files chosen at once in the system's
// file chooser (GTK) and linked to an event and a directive, found by a word that only their text
// holds, shown in the viewer, edited, one deleted; the all-documents page then lists the others. Then a
// Hebrew decision printed letter by letter (cairo and Pango) is found by a word inside it. Then two large
// files that take the documents past a full backup's limit are named so before they are saved, the
// settings say what can be done instead, and the case is deleted from the list with what it holds named.
import assert from 'node:assert/strict';
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { By, until } from 'selenium-webdriver';
import {
  DOCUMENTS,
  LOADED_MACHINE_TIMEOUT,
  ORIGIN,
  chooseAllInFolder,
  invokeInPage,
  markTutorialSeen,
  newProfile,
  newWindow,
  replaceText,
  screenshot,
  startProgram,
  visibleWindows,
  waitForPage,
  waitForText,
} from './harness.mjs';
import { textPdf } from '../../frontend/test/fixtures/textPdf.mjs';
import { DECISION, SEARCH_WORD } from '../../frontend/test/fixtures/hebrewPdfs/texts.mjs';
import { makePdf, storeDocument } from './documents.mjs';

const ARTIFACTS = path.resolve(import.meta.dirname ?? path.dirname(new URL(import.meta.url).pathname), '../../test-artifacts/e2e-desktop');
const NO_IDS = { actorIds: [], targetIds: [], relatedReliefIds: [], relatedDirectiveIds: [], supersedesEventIds: [], dependsOnEventIds: [] };
const CASE_ID = 'case_window_documents';
const ALIAS = 'עתירה עם מסמכים';
const FILES = {
  'hearing-protocol.pdf': [['Protocol of the hearing held before the court'], ['The parties agreed on a schedule']],
  'interim-decision.pdf': [['Interim decision on the request for a temporary injunction', 'quetzalcoatl clause']],
  'response-notice.pdf': [['Notice of the response filed by the respondent']],
};

async function call(driver, command, args) {
  const result = await invokeInPage(driver, command, args);
  assert.equal(result.ok, true, `${command}: ${JSON.stringify(result.error)}`);
  return result.value;
}

// A decision printed by cairo and Pango (letters placed one by one, right to left).
const HEBREW_DECISION = readFileSync(new URL('../../frontend/test/fixtures/hebrewPdfs/cairo-decision.pdf', import.meta.url));
const inDialog = (text) => By.xpath(`//*[@role='dialog']//button[normalize-space()='${text}']`);

function shot(name, base64) {
  mkdirSync(ARTIFACTS, { recursive: true });
  writeFileSync(path.join(ARTIFACTS, `${name}.png`), base64, 'base64');
}

describe('the document centre in the real window', () => {
  const profile = newProfile();
  const folder = path.join(profile.home, 'court-files');
  let program;

  before(async () => {
    mkdirSync(folder, { recursive: true });
    for (const [name, pages] of Object.entries(FILES)) writeFileSync(path.join(folder, name), textPdf(pages));
    program = await startProgram(profile);
    await waitForPage(program.driver);
    await markTutorialSeen(program.driver);
    const createdAt = new Date(Date.now() - 86_400_000).toISOString();
    await call(program.driver, 'create_case', {
      caseRecord: { id: CASE_ID, alias: ALIAS, procedureType: 'administrative_petition', createdAt },
      firstEvent: {
        id: `${CASE_ID}_filed`, caseId: CASE_ID, type: 'PETITION_FILED', recordedAt: createdAt, status: 'active', ...NO_IDS,
        payload: {
          initialSetup: {
            petitioners: [{ id: 'p1', label: 'העותרת' }],
            respondents: [{ id: 'r1', label: 'הוועדה המקומית' }],
            reliefs: [{ id: 'rel1', label: 'ביטול ההיתר', initialStatus: 'live' }],
          },
        },
      },
    });
    const due = new Date(Date.now() + 20 * 86_400_000).toISOString().slice(0, 10);
    await call(program.driver, 'add_event', {
      event: {
        id: `${CASE_ID}_order`, caseId: CASE_ID, type: 'RESPONSE_ORDERED', recordedAt: new Date().toISOString(), status: 'active',
        ...NO_IDS, actorIds: ['r1'], payload: { newDueDate: due },
      },
    });
  });

  after(async () => {
    await program?.stop();
    profile.remove();
  });

  test('upload three, search inside a PDF, view, edit, delete, and the all-documents page', async () => {
    const { driver } = program;
    await driver.get(`${ORIGIN}/case/${CASE_ID}/documents?upload=1`);
    await driver.wait(until.elementLocated(inDialog('בחר קובץ PDF אחד או כמה קבצים')), LOADED_MACHINE_TIMEOUT);
    await waitForText(driver, 'PDF בלבד · עד 50 מגה-בייט לקובץ');

    // The chooser: the folder's path typed into its location field opens the folder, then all its
    // files are selected and chosen.
    const before_ = visibleWindows();
    await driver.findElement(inDialog('בחר קובץ PDF אחד או כמה קבצים')).click();
    const chooser = await newWindow(before_);
    await waitForText(driver, 'פותח את בחירת הקבצים…');
    await chooseAllInFolder(driver, chooser, folder, 'נבחרו שלושה קבצים');

    await driver.findElement(By.xpath("//*[@role='dialog']//summary[normalize-space()='פרטים נוספים ושיוך']")).click();
    const tick = async (group, index) =>
      driver.findElement(By.xpath(`(//*[@role='dialog']//fieldset[legend[normalize-space()='${group}']]//input[@type='checkbox'])[${index}]`)).click();
    await tick('אירוע', 1);
    await tick('הוראה / מועד', 1);
    shot('documents-upload', await screenshot(driver));
    await driver.findElement(inDialog('שמור שלושה מסמכים')).click();
    await waitForText(driver, 'שלושה מסמכים נשמרו בהצלחה ונוספו לחיפוש בתוכן.', LOADED_MACHINE_TIMEOUT);

    const documents = await call(driver, 'list_documents_for_case', { caseId: CASE_ID });
    assert.deepEqual(documents.map((d) => d.originalFilename).sort(), Object.keys(FILES));
    for (const d of documents) {
      assert.equal(d.title, d.originalFilename.replace(/\.pdf$/, ''));
      // Each line of a page on a line of its own, behind the mark of the reader that made it (documentText.ts).
      assert.equal(d.searchText, `\u00022\u0003${FILES[d.originalFilename].map((lines) => lines.join('\n')).join('\n')}`);
    }
    const associations = await call(driver, 'get_associations_for_case', { caseId: CASE_ID });
    assert.equal(associations.length, 6);
    for (const d of documents) {
      assert.deepEqual(
        associations.filter((a) => a.documentId === d.id).map((a) => a.kind).sort(),
        ['directive', 'event'],
      );
    }
    await waitForText(driver, 'שלושה מסמכים בתיק');

    // A word that only the text of one file holds.
    const search = await driver.findElement(By.css("input[aria-label='חיפוש מסמכים']"));
    await search.sendKeys('Quetzalcoatl');
    await waitForText(driver, 'מסמך אחד תואם מתוך שלושה מסמכים בתיק');
    await waitForText(driver, 'התאמה בתוכן ה-PDF');
    const shown = await driver.executeScript("return [...document.querySelectorAll('main li h2')].map((h) => h.textContent);");
    assert.deepEqual(shown, ['interim-decision']);

    // The viewer: the frame loads the file from the documents' own origin and the engine draws its page.
    await driver.findElement(By.xpath("//button[normalize-space()='פתיחת PDF']")).click();
    const frame = await driver.wait(until.elementLocated(By.css("[role='dialog'] iframe")), LOADED_MACHINE_TIMEOUT);
    const decision = documents.find((d) => d.originalFilename === 'interim-decision.pdf');
    assert.equal(await frame.getAttribute('src'), `${DOCUMENTS}/${decision.id}`);
    // The frame holds the PDF itself (its document's type), drawn by the engine's viewer in a frame of its own.
    await driver.switchTo().frame(frame);
    assert.equal(await driver.executeScript('return document.contentType;'), 'application/pdf');
    await driver.switchTo().frame(0);
    const inside = await driver.wait(
      async () => {
        const found = await driver.executeScript(
          "const pages = document.querySelectorAll('.page'); return { pages: pages.length, text: pages[0] ? pages[0].innerText : '' };",
        );
        return found.pages > 0 && found.text.includes('quetzalcoatl') ? found : null;
      },
      LOADED_MACHINE_TIMEOUT,
      'the viewer frame shows no page with the text',
    );
    assert.equal(inside.pages, 1);
    await driver.switchTo().defaultContent();
    shot('documents-viewer', await screenshot(driver));
    await driver.findElement(By.xpath("//*[@role='dialog']//button[@aria-label='סגור']")).click();
    await driver.wait(async () => (await driver.findElements(By.css("[role='dialog']"))).length === 0, LOADED_MACHINE_TIMEOUT);

    // Edit its details.
    await driver.findElement(By.xpath("//button[normalize-space()='פעולות ⋯']")).click();
    await driver.findElement(By.xpath("//button[normalize-space()='עריכה']")).click();
    const title = await driver.wait(until.elementLocated(By.xpath("//*[@role='dialog']//label[normalize-space()='כותרת']/following-sibling::input")), LOADED_MACHINE_TIMEOUT);
    await replaceText(title, 'החלטת ביניים בבקשה לצו זמני');
    await driver.findElement(By.xpath("//*[@role='dialog']//label[normalize-space()='תגיות (לא חובה, מופרדות בפסיק)']/following-sibling::input")).sendKeys('דחוף');
    await driver.findElement(inDialog('שמור שינויים')).click();
    await waitForText(driver, 'השינויים נשמרו.');
    const edited = (await call(driver, 'list_documents_for_case', { caseId: CASE_ID })).find((d) => d.id === decision.id);
    assert.equal(edited.title, 'החלטת ביניים בבקשה לצו זמני');
    assert.deepEqual(edited.tags, ['דחוף']);
    assert.equal(edited.searchText, decision.searchText);
    assert.equal((await call(driver, 'get_associations_for_case', { caseId: CASE_ID })).length, 6);

    // Delete another one: the question names it.
    await driver.findElement(By.xpath("//button[normalize-space()='איפוס חיפוש וסינון']")).click();
    // The count as a whole: the one the search left ("... מתוך שלושה מסמכים בתיק") holds these words too.
    await driver.wait(
      async () => (await driver.executeScript(`return document.querySelector("[aria-label='חיפוש וסינון'] [role='status'] p")?.textContent;`)) === 'שלושה מסמכים בתיק',
      LOADED_MACHINE_TIMEOUT,
      'the count does not say that the case holds three documents',
    );
    // It speaks of the rows drawn under it: once it says three, the three are there.
    assert.equal((await driver.findElements(By.css('main li h2'))).length, 3);
    await driver.findElement(By.xpath("//button[@aria-label='פעולות: response-notice']")).click();
    await driver.findElement(By.xpath("//button[normalize-space()='מחיקה']")).click();
    await waitForText(driver, 'למחוק לצמיתות את "response-notice"?');
    await driver.findElement(By.xpath("//button[normalize-space()='כן, מחק']")).click();
    await waitForText(driver, 'המסמך "response-notice" נמחק.');
    await waitForText(driver, 'שני מסמכים בתיק');
    assert.equal((await call(driver, 'list_documents_for_case', { caseId: CASE_ID })).length, 2);
    shot('documents-centre', await screenshot(driver));

    // The all-documents page, reached from the side bar.
    await driver.findElement(By.xpath("//nav//a[normalize-space()='מסמכים']")).click();
    await waitForText(driver, 'שני מסמכים מוצגים');
    const rows = await driver.executeScript("return [...document.querySelectorAll('main ul a')].map((a) => [a.innerText, a.getAttribute('href')]);");
    assert.equal(rows.length, 2);
    for (const [text, href] of rows) {
      assert.ok(text.includes(`${ALIAS} · `), text);
      assert.match(href, new RegExp(`^/case/${CASE_ID}/documents\\?documentId=`));
    }
    assert.ok(rows.some(([text]) => text.includes('החלטת ביניים בבקשה לצו זמני')));
    assert.ok(!rows.some(([text]) => text.includes('response-notice')));
    shot('all-documents', await screenshot(driver));
  });

  test('a Hebrew decision printed the way GTK programs print is prepared in the background and found by a word inside it', async () => {
    const { driver } = program;
    // Stored without its text (as a restore brings it): the document centre prepares it by itself.
    const stored = await storeDocument(driver, { id: 'doc_hebrew_decision', caseId: CASE_ID, bytes: [...HEBREW_DECISION], title: 'החלטה מודפסת' });
    assert.equal(stored.error, undefined, JSON.stringify(stored.error));
    await driver.get(`${ORIGIN}/case/${CASE_ID}/documents`);
    const search = await driver.wait(until.elementLocated(By.css("input[aria-label='חיפוש מסמכים']")), LOADED_MACHINE_TIMEOUT);
    await search.sendKeys(SEARCH_WORD);
    await waitForText(driver, 'התאמה בתוכן ה-PDF', LOADED_MACHINE_TIMEOUT);
    await driver.wait(async () => !(await driver.executeScript('return document.body.innerText;')).includes('לא הוכן'), LOADED_MACHINE_TIMEOUT);
    const shown = await driver.executeScript("return [...document.querySelectorAll('main li h2')].map((h) => h.textContent);");
    assert.deepEqual(shown, ['החלטה מודפסת']);
    shot('documents-hebrew-search', await screenshot(driver));
    const record = (await call(driver, 'list_documents_for_case', { caseId: CASE_ID })).find((d) => d.id === 'doc_hebrew_decision');
    assert.ok(record.searchText.startsWith('\u00022\u0003'));
    assert.ok(record.searchText.includes(DECISION[0]), record.searchText);
  });

  test('files past the full backup\'s limit are named before they are saved; the settings say what can be done; the case goes with what it holds named', async () => {
    const { driver } = program;
    const MiB = 1_048_576;
    // Two files of some 30 MB (a PDF with a long comment inside), in a folder of their own. Their names
    // share no beginning: the chooser would complete the folder's path typed into it with a shared one.
    const large = path.join(profile.home, 'large-files');
    mkdirSync(large, { recursive: true });
    for (const name of ['annexes.pdf', 'transcripts.pdf']) writeFileSync(path.join(large, name), makePdf(name, `%${'x'.repeat(30 * MiB)}\n`));

    await driver.get(`${ORIGIN}/case/${CASE_ID}/documents?upload=1`);
    await driver.wait(until.elementLocated(inDialog('בחר קובץ PDF אחד או כמה קבצים')), LOADED_MACHINE_TIMEOUT);
    const before_ = visibleWindows();
    await driver.findElement(inDialog('בחר קובץ PDF אחד או כמה קבצים')).click();
    const chooser = await newWindow(before_);
    await chooseAllInFolder(driver, chooser, large, 'נבחרו שני קבצים');
    // Said before anything is saved: nothing of them is stored yet.
    await waitForText(driver, 'עם הקבצים שנבחרו יתפסו המסמכים השמורים במחשב זה');
    await waitForText(driver, 'מעבר למגבלה של 50 מגה-בייט לגיבוי מלא, ולכן לא יהיה אפשר ליצור גיבוי מלא. המסמכים יישמרו בכל זאת.');
    assert.equal((await call(driver, 'list_documents_for_case', { caseId: CASE_ID })).length, 3);
    shot('documents-upload-past-backup-limit', await screenshot(driver));
    await driver.findElement(inDialog('שמור שני מסמכים')).click();
    await waitForText(driver, 'שני מסמכים נשמרו בהצלחה', LOADED_MACHINE_TIMEOUT);
    const documents = await call(driver, 'list_documents_for_case', { caseId: CASE_ID });
    assert.equal(documents.length, 5);

    // The settings: the backup button is disabled, and the line says what can be done instead.
    await driver.findElement(By.xpath("//nav//button[normalize-space()='הגדרות']")).click();
    await waitForText(driver, 'המסמכים השמורים במחשב זה תופסים');
    await waitForText(driver, 'מה אפשר לעשות: לייצא כל הליך בנפרד לקובץ מוצפן, בעמוד "הדפסה / ייצוא" שלו');
    const exportButton = await driver.findElement(By.xpath("//*[@role='dialog']//button[normalize-space()='יצירת גיבוי מלא מוצפן']"));
    assert.equal(await exportButton.isEnabled(), false);
    shot('settings-past-backup-limit', await screenshot(driver));
    await driver.findElement(By.xpath("//*[@role='dialog']//button[@aria-label='סגור']")).click();

    // Deleted from the list: the question names its five documents and two events, and they go with it.
    const vaultFiles = () =>
      readdirSync(path.join(profile.home, '.local/share'), { withFileTypes: true, recursive: true })
        .filter((entry) => entry.isFile() && documents.some((d) => entry.name.startsWith(d.id)))
        .map((entry) => entry.name);
    assert.equal(vaultFiles().length, 5);
    await driver.get(`${ORIGIN}/`);
    const row = By.xpath(`//li[@data-case-id='${CASE_ID}']`);
    await driver.wait(until.elementLocated(row), LOADED_MACHINE_TIMEOUT);
    await driver.findElement(By.xpath(`//li[@data-case-id='${CASE_ID}']//button[@aria-label='פעולות נוספות']`)).click();
    await driver.findElement(By.xpath(`//li[@data-case-id='${CASE_ID}']//button[normalize-space()='מחק הליך']`)).click();
    await waitForText(driver, 'כולל חמישה מסמכים ושני אירועים.');
    shot('home-delete-question-with-documents', await screenshot(driver));
    await driver.findElement(By.xpath(`//li[@data-case-id='${CASE_ID}']//button[normalize-space()='כן, מחק']`)).click();
    await driver.wait(async () => (await driver.findElements(row)).length === 0, LOADED_MACHINE_TIMEOUT, 'the row gone');
    assert.deepEqual(await call(driver, 'list_documents_for_case', { caseId: CASE_ID }), []);
    assert.deepEqual(await call(driver, 'get_events_for_case', { caseId: CASE_ID }), []);
    // Their files left the vault too.
    assert.deepEqual(vaultFiles(), []);
  });
});
