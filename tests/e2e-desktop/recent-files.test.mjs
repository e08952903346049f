// Nothing of a case is left outside the encrypted store by the window's own dialogs: a PDF chosen in the
// system's file chooser (its name names the parties), the same document printed to a file through the
// print dialog and saved from the viewer are named in no list of recently used files of the desktop
// ($XDG_DATA_HOME/recently-used.xbel, which GTK programs share and any of them may read).
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { By, until } from 'selenium-webdriver';
import { intoViewer, pressInViewer, printToFile } from './documents.mjs';
import {
  LOADED_MACHINE_TIMEOUT,
  ORIGIN,
  createPetition,
  invokeInPage,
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

const CASE_ID = 'case_recent_files';
const FILENAME = 'petition-cohen-v-planning-committee.pdf';
const inDialog = (text) => By.xpath(`//*[@role='dialog']//button[normalize-space()='${text}']`);

describe('the window adds nothing to the desktop\'s recently used files', () => {
  const profile = newProfile();
  const chosen = path.join(profile.home, 'court-files', FILENAME);
  const documentsFolder = path.join(profile.home, 'Documents');
  const printed = path.join(documentsFolder, 'output.pdf');
  const downloads = path.join(profile.home, 'Downloads');
  const recent = path.join(profile.env.XDG_DATA_HOME, 'recently-used.xbel');
  let program;

  before(async () => {
    mkdirSync(path.dirname(chosen), { recursive: true });
    writeFileSync(chosen, textPdf([['Cohen v. the local planning committee']]));
    mkdirSync(documentsFolder, { recursive: true });
    // The file printer writes into the Documents folder, which the profile names.
    writeFileSync(path.join(profile.env.XDG_CONFIG_HOME, 'user-dirs.dirs'), `XDG_DOCUMENTS_DIR="${documentsFolder}"\n`);
    program = await startProgram(profile);
    await waitForPage(program.driver);
    await markTutorialSeen(program.driver);
    await createPetition(program.driver, { caseId: CASE_ID, alias: 'כהן נגד הוועדה המקומית' });
  });

  after(async () => {
    await program?.stop();
    profile.remove();
  });

  test('a PDF chosen, printed to a file and saved is named in no list of recent files', async () => {
    const { driver } = program;
    await driver.get(`${ORIGIN}/case/${CASE_ID}/documents?upload=1`);
    await driver.wait(until.elementLocated(inDialog('בחר קובץ PDF אחד או כמה קבצים')), LOADED_MACHINE_TIMEOUT);
    const before_ = visibleWindows();
    await driver.findElement(inDialog('בחר קובץ PDF אחד או כמה קבצים')).click();
    const chooser = await newWindow(before_);
    await typePathInChooser(driver, chooser, chosen, FILENAME);
    await driver.findElement(inDialog('שמור מסמך')).click();
    await waitForText(driver, 'המסמך נשמר בהצלחה');
    const documents = await invokeInPage(driver, 'list_documents_for_case', { caseId: CASE_ID });
    assert.deepEqual(documents.value.map((d) => d.originalFilename), [FILENAME]);

    // Printed through the print dialog's file printer, then saved into the Downloads folder.
    await driver.get(`${ORIGIN}/case/${CASE_ID}/documents?documentId=${documents.value[0].id}`);
    await waitForPage(driver);
    await intoViewer(driver);
    const beforePrint = visibleWindows();
    await pressInViewer(driver, 'הדפסה');
    await printToFile(driver, await newWindow(beforePrint), printed);
    await driver.switchTo().defaultContent();
    await waitForText(driver, 'המסמך נשלח להדפסה.');
    await intoViewer(driver);
    await pressInViewer(driver, 'שמירה');
    await driver.switchTo().defaultContent();
    await waitForText(driver, `המסמך נשמר בתיקיית ההורדות (${downloads}) בשם "${FILENAME}".`);
    assert.ok(existsSync(printed) && existsSync(path.join(downloads, FILENAME)));

    // Whatever the program would have written is written once it has ended.
    assert.equal(await program.stop(), true, 'the program did not end by itself');
    program = undefined;
    const list = existsSync(recent) ? readFileSync(recent, 'utf8') : '';
    for (const named of [FILENAME, 'output.pdf', 'court-files', downloads, documentsFolder]) {
      assert.equal(list.includes(encodeURI(named)) || list.includes(named), false, `the list of recent files names ${named}:\n${list}`);
    }
  });
});
