// Direction controls in a document's title, in the real window (WebKitGTK draws the text): a document
// stored with a left-to-right override before "החלטה מיום 17.9.2026", one with a right-to-left override,
// and a PDF received with an override in its file's name, chosen in the system's file chooser. Each
// title is drawn in its own order in the document centre's list, the viewer's header and the delete
// question; the title made from the file's name is made without the override, the stored ones stay as
// they came.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { By, until } from 'selenium-webdriver';
import {
  LOADED_MACHINE_TIMEOUT,
  ORIGIN,
  chooseAllInFolder,
  clickWhenReady,
  createPetition,
  keepScreenshot,
  markTutorialSeen,
  newProfile,
  newWindow,
  startProgram,
  visibleWindows,
  waitForPage,
  waitForText,
} from './harness.mjs';
import { makePdf, storeDocument } from './documents.mjs';
import { drawnWords, titleOrderProblems, titleWords } from '../../frontend/test/fixtures/drawnOrder.mjs';

const CASE_ID = 'case_window_direction';
const LRO = '\u202D';
const RLO = '\u202E';
const TITLE_17 = 'החלטה מיום 17.9.2026';
const TITLE_18 = 'החלטה מיום 18.9.2026';
const TITLE_19 = 'החלטה מיום 19.9.2026';

/** The title inside the element holds no direction control and is drawn as it reads. */
async function expectTitleInOrder(driver, element, title, where) {
  const drawn = await driver.executeScript(`return (${drawnWords})(arguments[0], arguments[1]);`, element, titleWords(title));
  assert.deepEqual(titleOrderProblems(title, drawn), [], where);
}

/** The list's row heading that shows the title's date. */
const rowHeading = (title) => By.xpath(`//ul[@aria-label='מסמכי התיק']//h2[contains(., '${title.slice(-9)}')]`);

describe('direction controls in document titles, in the real window', () => {
  const profile = newProfile();
  const folder = path.join(profile.home, 'received');
  let program;

  before(async () => {
    mkdirSync(folder, { recursive: true });
    writeFileSync(path.join(folder, `${LRO}${TITLE_19}.pdf`), makePdf('Decision 19.9.2026'));
    program = await startProgram(profile);
    await waitForPage(program.driver);
    await markTutorialSeen(program.driver);
    await createPetition(program.driver, { caseId: CASE_ID, alias: 'לוי נגד רשות המסים' });
    for (const [id, title] of [
      ['doc_lro', `${LRO}${TITLE_17}`],
      ['doc_rlo', `${RLO}${TITLE_18}`],
    ]) {
      const stored = await storeDocument(program.driver, { id, caseId: CASE_ID, bytes: makePdf(id), title });
      assert.equal(stored.error, undefined, JSON.stringify(stored.error));
    }
  });

  after(async () => {
    await program?.stop();
    profile.remove();
  });

  test('the list, the viewer and the delete question draw each title in its own order', async () => {
    const { driver } = program;
    await driver.get(`${ORIGIN}/case/${CASE_ID}/documents?upload=1`);
    const choose = By.xpath("//*[@role='dialog']//button[normalize-space()='בחר קובץ PDF אחד או כמה קבצים']");
    await driver.wait(until.elementLocated(choose), LOADED_MACHINE_TIMEOUT);

    // The received file, the only one in its folder, chosen in the system's chooser.
    const before_ = visibleWindows();
    await driver.findElement(choose).click();
    const chooser = await newWindow(before_);
    await chooseAllInFolder(driver, chooser, folder, 'נבחר קובץ אחד');
    const titleField = await driver.findElement(By.xpath("//*[@role='dialog']//label[starts-with(normalize-space(), 'כותרת')]/following::input[1]"));
    assert.equal(await titleField.getAttribute('value'), TITLE_19);
    await clickWhenReady(driver, By.xpath("//*[@role='dialog']//button[normalize-space()='שמור מסמך']"));
    await waitForText(driver, 'שלושה מסמכים בתיק');

    for (const title of [TITLE_17, TITLE_18, TITLE_19]) {
      await expectTitleInOrder(driver, await driver.findElement(rowHeading(title)), title, `the list's row of ${title}`);
    }
    await keepScreenshot(driver, 'direction-documents');

    // The viewer's header, then the delete question, of the title stored with a right-to-left override.
    await clickWhenReady(driver, By.xpath(`//button[@aria-label='פתיחת PDF: ${TITLE_18}']`));
    const header = await driver.wait(until.elementLocated(By.css("[role='dialog'] h2")), LOADED_MACHINE_TIMEOUT);
    await expectTitleInOrder(driver, header, TITLE_18, "the viewer's header");
    await keepScreenshot(driver, 'direction-viewer');
    await clickWhenReady(driver, By.xpath("//*[@role='dialog']//button[@aria-label='סגור']"));
    await driver.wait(async () => (await driver.findElements(By.css("[role='dialog']"))).length === 0, LOADED_MACHINE_TIMEOUT);

    await clickWhenReady(driver, By.xpath(`//button[@aria-label='פעולות: ${TITLE_18}']`));
    await clickWhenReady(driver, By.xpath("//*[@role='menuitem'][normalize-space()='מחיקה']"));
    const question = await driver.wait(until.elementLocated(By.xpath(`//*[@role='group'][@aria-label='מחיקת ${TITLE_18}']//span`)), LOADED_MACHINE_TIMEOUT);
    await expectTitleInOrder(driver, question, TITLE_18, 'the delete question');
    assert.equal(await question.getText(), `למחוק לצמיתות את "${TITLE_18}"?`);
    await keepScreenshot(driver, 'direction-delete-question');

    // The stored titles stay as they came.
    const titles = await driver.executeAsyncScript(
      `const done = arguments[0];
       window.__ORVALIN_BRIDGE__.invoke('list_documents_for_case', { caseId: '${CASE_ID}' }).then((list) => done(list.map((d) => d.title).sort()));`,
    );
    assert.deepEqual(titles, [`${LRO}${TITLE_17}`, `${RLO}${TITLE_18}`, TITLE_19].sort());
  });
});
