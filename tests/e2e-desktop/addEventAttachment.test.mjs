// Recording a court decision with its PDF in the real window: the add-event dialog opens the system's
// file chooser (GTK), which is driven as a user would, by typing the file's path into it; the saved
// event then has the document linked to it, stored in the vault with the text read out of it.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { By, until } from 'selenium-webdriver';
import {
  LOADED_MACHINE_TIMEOUT,
  ORIGIN,
  createPetition,
  invokeInPage,
  keepScreenshot,
  markTutorialSeen,
  newProfile,
  newWindow,
  startProgram,
  typePathInChooser,
  visibleWindows,
  waitForPage,
  waitForText,
} from './harness.mjs';
import { textPdf } from '../../frontend/test/fixtures/textPdf.mjs';

const CASE_ID = 'case_window_decision';

async function call(driver, command, args) {
  const result = await invokeInPage(driver, command, args);
  assert.equal(result.ok, true, `${command}: ${JSON.stringify(result.error)}`);
  return result.value;
}

// Texts are quoted with apostrophes in the paths: some labels hold double quotes.
const button = (text) => By.xpath(`//*[@role='dialog']//button[normalize-space()='${text}']`);

describe('a decision recorded with its PDF in the real window', () => {
  const profile = newProfile();
  let program;
  const pdfPath = path.join(profile.home, 'decision-2026-06.pdf');
  const TEXT = 'The respondents shall file their response within 30 days';

  before(async () => {
    writeFileSync(pdfPath, textPdf([[TEXT], ['Second page of the decision']]));
    program = await startProgram(profile);
    await waitForPage(program.driver);
    await markTutorialSeen(program.driver);
    await createPetition(program.driver, {
      caseId: CASE_ID,
      alias: 'עתירה עם החלטה סרוקה',
      respondent: 'הוועדה המקומית',
      reliefs: [{ id: 'rel1', label: 'ביטול ההיתר', initialStatus: 'live' }],
    });
  });

  after(async () => {
    await program?.stop();
    profile.remove();
  });

  test('the GTK file chooser picks the file; the event and its document are linked and the text is extracted', async () => {
    const { driver } = program;
    await driver.get(`${ORIGIN}/case/${CASE_ID}`);
    const add = await driver.wait(until.elementLocated(By.xpath("//button[normalize-space()='+ הוסף התפתחות']")), LOADED_MACHINE_TIMEOUT);
    await add.click();
    await driver
      .wait(until.elementLocated(By.xpath("//*[@role='dialog']//button[.//span[normalize-space()='בית המשפט נתן החלטה']]")), LOADED_MACHINE_TIMEOUT)
      .click();
    await driver.wait(until.elementLocated(button('בנושא תגובות')), LOADED_MACHINE_TIMEOUT).click();
    await driver.wait(until.elementLocated(button('הוראה לכתב תשובה')), LOADED_MACHINE_TIMEOUT).click();
    await driver.wait(until.elementLocated(button('הוועדה המקומית')), LOADED_MACHINE_TIMEOUT).click();
    await waitForText(driver, 'צירוף החלטה או מסמך (לא חובה)');

    const before_ = visibleWindows();
    await driver.findElement(button('בחר החלטה או מסמך PDF')).click();
    const chooser = await newWindow(before_);
    await waitForText(driver, 'פותח בחירת קובץ…');
    // A path typed into the chooser opens its location field; Enter picks the file.
    await typePathInChooser(driver, chooser, pdfPath, 'decision-2026-06.pdf');
    await keepScreenshot(driver, 'add-event-attachment');
    await driver.findElement(button('שמור אירוע')).click();
    await waitForText(driver, 'האירוע והמסמך נשמרו וקושרו זה לזה.');

    const events = await call(driver, 'get_events_for_case', { caseId: CASE_ID });
    const order = events.find((e) => e.type === 'RESPONSE_ORDERED');
    assert.ok(order, JSON.stringify(events));
    assert.deepEqual(order.actorIds, ['r1']);
    const documents = await call(driver, 'list_documents_for_case', { caseId: CASE_ID });
    assert.equal(documents.length, 1);
    const [document] = documents;
    assert.equal(document.originalFilename, 'decision-2026-06.pdf');
    assert.equal(document.title, 'decision-2026-06');
    assert.equal(document.docType, 'decision');
    // Stored behind the mark of the reader that made it (documentText.ts).
    assert.equal(document.searchText, `\u00022\u0003${TEXT}\nSecond page of the decision`);
    const associations = await call(driver, 'get_associations_for_case', { caseId: CASE_ID });
    assert.deepEqual(
      associations.map(({ documentId, kind, targetId }) => ({ documentId, kind, targetId })),
      [{ documentId: document.id, kind: 'event', targetId: order.id }],
    );
  });
});
