// A stored document whose file in the vault is not what was stored (damaged on disk, or the file of
// another document put in its place): the viewer shows the core's Hebrew reason, which names the
// document, never the window's answer inside its frame nor another document's pages; the viewer's own
// save and print refuse a file that was swapped while it was shown, and say why; a full backup that meets a
// damaged file is made with everything else and names it with the same reason; and the other documents still open.
import assert from 'node:assert/strict';
import { copyFileSync, existsSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { By, until } from 'selenium-webdriver';
import { readEncryptedFile } from '../../frontend/test/fixtures/encryptedFile.mjs';
import { intoViewer, makePdf, storeDocument } from './documents.mjs';
import {
  DOCUMENTS,
  LOADED_MACHINE_TIMEOUT,
  ORIGIN,
  createPetition,
  keepScreenshot,
  markTutorialSeen,
  newProfile,
  startProgram,
  visibleWindows,
  waitForPage,
  waitForText,
} from './harness.mjs';

const PASSWORD = 'סיסמת-גיבוי-ארוכה';

// The core's reasons, as the user reads them (the title stands in its own direction, without marks).
const damagedText = (title) => `פענוח הקובץ של המסמך "${title}" נכשל - הקובץ בכספת המקומית עלול להיות פגום או שהמפתח שגוי.`;
const swappedText = (title) =>
  `תוכן הקובץ של המסמך "${title}" בכספת המקומית אינו תואם את הגודל או את טביעת האצבע (SHA-256) שנרשמו לו בשמירתו - ייתכן שהקובץ הוחלף או ניזוק.`;

// The vault file of a document: the one file under the profile whose name is the id and ".bin".
function vaultFile(folder, id) {
  const found = [];
  const walk = (dir) => {
    for (const name of readdirSync(dir)) {
      const full = path.join(dir, name);
      if (statSync(full).isDirectory()) walk(full);
      else if (name === `${id}.bin`) found.push(full);
    }
  };
  walk(folder);
  assert.equal(found.length, 1, `one vault file of ${id}: ${found}`);
  return found[0];
}

// Damages a vault file on disk: 16 bytes in its middle flipped, so that it no longer decrypts.
function damage(file) {
  const bytes = readFileSync(file);
  const middle = Math.floor(bytes.length / 2);
  for (let i = middle; i < middle + 16; i += 1) bytes[i] ^= 0xff;
  writeFileSync(file, bytes);
}

// A case with the documents, stored through the page's bridge.
async function seed(driver, caseId, alias, documents) {
  await createPetition(driver, { caseId, alias, petitioner: 'העותר', respondent: 'המשיבה' });
  for (const document of documents) {
    const stored = await storeDocument(driver, { caseId, bytes: makePdf(document.id), ...document });
    assert.equal(stored.error, undefined, JSON.stringify(stored.error));
  }
}

// The viewer's text of failure, once it is there.
async function viewerAlert(driver) {
  const alert = await driver.wait(until.elementLocated(By.css("[role='dialog'] [role='alert']")), LOADED_MACHINE_TIMEOUT);
  return alert.getText();
}

async function closeViewer(driver) {
  await driver.actions().sendKeys('\uE00C').perform();
  await driver.wait(async () => (await driver.findElements(By.css("[role='dialog']"))).length === 0, LOADED_MACHINE_TIMEOUT);
}

describe('a damaged or swapped document in the viewer of the real window', () => {
  const CASE_ID = 'case_damaged_document';
  const profile = newProfile();
  let program;

  before(async () => {
    program = await startProgram(profile);
    await waitForPage(program.driver);
    await markTutorialSeen(program.driver);
    await seed(program.driver, CASE_ID, 'תיק עם קובץ פגום', [
      { id: 'doc_damaged', title: 'קובץ פגום' },
      { id: 'doc_swapped', title: 'Decision 12 (החלטה)' },
      { id: 'doc_shown', title: 'מסמך שהוחלף בזמן הצפייה' },
      { id: 'doc_sound', title: 'קובץ תקין' },
    ]);
  });

  after(async () => {
    await program?.stop();
    profile.remove();
  });

  test('a damaged file: the viewer names the document and says the file cannot be decrypted, and closes by keyboard', async () => {
    const { driver } = program;
    damage(vaultFile(profile.home, 'doc_damaged'));

    await driver.get(`${ORIGIN}/case/${CASE_ID}/documents?documentId=doc_damaged`);
    assert.equal(await viewerAlert(driver), damagedText('קובץ פגום'));
    assert.equal((await driver.findElements(By.css("[role='dialog'] iframe"))).length, 0);
    await keepScreenshot(driver, 'documents-viewer-damaged');
    await closeViewer(driver);

    // The sound one still opens in the frame, from the documents' own origin.
    await driver.findElement(By.xpath("//button[@aria-label='פתיחת PDF: קובץ תקין']")).click();
    const frame = await driver.wait(until.elementLocated(By.css("[role='dialog'] iframe")), LOADED_MACHINE_TIMEOUT);
    assert.equal(await frame.getAttribute('src'), `${DOCUMENTS}/doc_sound`);
    await waitForText(driver, 'קובץ תקין');
    assert.equal((await driver.findElements(By.css("[role='dialog'] [role='alert']"))).length, 0);
    await closeViewer(driver);
  });

  test("another document's file in its place: never shown as this document, and the reason names it", async () => {
    const { driver } = program;
    // The file decrypts (the same key sealed it); only the record tells that it is not this document's.
    copyFileSync(vaultFile(profile.home, 'doc_sound'), vaultFile(profile.home, 'doc_swapped'));

    await driver.get(`${ORIGIN}/case/${CASE_ID}/documents?documentId=doc_swapped`);
    assert.equal(await viewerAlert(driver), swappedText('Decision 12 (החלטה)'));
    assert.equal((await driver.findElements(By.css("[role='dialog'] iframe"))).length, 0);
    // Asked for directly, the documents' origin refuses it too: it never sends another document's bytes.
    const answer = await driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       fetch(arguments[0], { cache: 'no-store' }).then(async (r) => done({ status: r.status, type: r.headers.get('content-type') }), (e) => done({ error: String(e) }));`,
      `${DOCUMENTS}/doc_swapped`,
    );
    assert.equal(answer.status, 404, JSON.stringify(answer));
    assert.notEqual(answer.type, 'application/pdf');
    await keepScreenshot(driver, 'documents-viewer-swapped');
    await closeViewer(driver);
  });

  test('a file swapped while its document is shown: the viewer\'s save and print refuse it', async () => {
    const { driver } = program;
    const downloads = path.join(profile.home, 'Downloads');
    await driver.get(`${ORIGIN}/case/${CASE_ID}/documents?documentId=doc_shown`);
    await waitForPage(driver);
    await driver.executeScript(`window.__reports = [];
      for (const name of ['orvalin-download', 'orvalin-print']) window.addEventListener(name, (e) => window.__reports.push([name, e.detail]));`);
    await intoViewer(driver);

    copyFileSync(vaultFile(profile.home, 'doc_sound'), vaultFile(profile.home, 'doc_shown'));
    const press = async (label) => {
      const button = await driver.findElement(By.xpath(`//div[@id='toolbarViewerRight']//button[normalize-space()='${label}']`));
      await button.click();
    };
    const windowsBefore = visibleWindows();
    await press('שמירה');
    await driver.switchTo().defaultContent();
    // The viewer says why: the file is no longer the one stored for the document.
    await waitForText(driver, `שמירת המסמך נכשלה. ${swappedText('מסמך שהוחלף בזמן הצפייה')}`);
    assert.deepEqual(existsSync(downloads) ? readdirSync(downloads) : [], [], 'nothing was saved');

    await driver.switchTo().frame(await driver.findElement(By.css("[role='dialog'] iframe")));
    await driver.switchTo().frame(0);
    await press('הדפסה');
    await driver.switchTo().defaultContent();
    await waitForText(driver, `שליחת המסמך להדפסה נכשלה. ${swappedText('מסמך שהוחלף בזמן הצפייה')}`);
    assert.deepEqual([...visibleWindows()].filter((w) => !windowsBefore.has(w)), [], 'no print dialog opened');
    assert.deepEqual(await driver.executeScript('return window.__reports;'), [
      ['orvalin-download', { ok: false, filename: '' }],
      ['orvalin-print', { ok: false }],
    ]);
    await keepScreenshot(driver, 'documents-viewer-swapped-save-print');
    // The keyboard is inside the engine's viewer, which keeps Escape: closed by its button.
    await driver.findElement(By.css("[role='dialog'] button[aria-label='סגור']")).click();
    await driver.wait(async () => (await driver.findElements(By.css("[role='dialog']"))).length === 0, LOADED_MACHINE_TIMEOUT);
  });
});

describe('a full backup in the real window that meets a damaged document', () => {
  const profile = newProfile();
  let program;

  before(async () => {
    program = await startProgram(profile);
    await waitForPage(program.driver);
    await markTutorialSeen(program.driver);
    await seed(program.driver, 'case_backup', 'עתירה נגד הוועדה', [
      { id: 'doc_kept', title: 'כתב העתירה' },
      { id: 'doc_damaged', title: 'תגובת המשיבה' },
    ]);
    await program.driver.navigate().refresh();
    await waitForPage(program.driver);
  });

  after(async () => {
    await program?.stop();
    profile.remove();
  });

  test('is made with everything else, and names the document left out with its case and the reason', async () => {
    const { driver } = program;
    damage(vaultFile(profile.home, 'doc_damaged'));

    const settings = await driver.wait(until.elementLocated(By.xpath('//aside//button[normalize-space()="הגדרות"]')), LOADED_MACHINE_TIMEOUT);
    await driver.executeScript('arguments[0].scrollIntoView({ block: "center" });', settings);
    await settings.click();
    await driver.wait(until.elementLocated(By.xpath('//*[@role="dialog"]//h2[normalize-space()="הגדרות ונתונים"]')), LOADED_MACHINE_TIMEOUT);
    for (const label of ['סיסמה לגיבוי', 'אימות סיסמה']) {
      const field = await driver.findElement(By.xpath(`//input[@id=//label[normalize-space()='${label}']/@for]`));
      await field.sendKeys(PASSWORD);
    }
    await driver.findElement(By.xpath("//button[normalize-space()='יצירת גיבוי מלא מוצפן']")).click();
    await waitForText(driver, 'מסמך אחד לא נכלל בגיבוי, כי לא ניתן היה לקרוא את הקובץ שלו. כל שאר הנתונים נכללו בגיבוי.');
    const status = await driver.executeScript(
      `const status = [...document.querySelectorAll('[role="status"]')].find((e) => e.textContent.includes('לא נכלל בגיבוי'));
       status.scrollIntoView({ block: 'center' });
       return { line: status.querySelector('p').innerText, items: [...status.querySelectorAll('li')].map((item) => item.innerText) };`,
    );
    assert.match(status.line, /^הגיבוי נשמר בתיקיית ההורדות .* — הליך אחד, אירוע אחד, מסמך אחד, בתאריך /);
    assert.deepEqual(status.items, [`"תגובת המשיבה" בהליך "עתירה נגד הוועדה": ${damagedText('תגובת המשיבה')}`]);
    await keepScreenshot(driver, 'backup-without-damaged-document');

    // The saved file holds the case with its event and the readable document, and nothing of the other.
    const downloads = path.join(profile.home, 'Downloads');
    const saved = readdirSync(downloads);
    assert.equal(saved.length, 1, `one backup file: ${saved}`);
    const backup = readEncryptedFile(path.join(downloads, saved[0]), PASSWORD);
    assert.deepEqual(
      [backup.caseCount, backup.eventCount, backup.documentCount, backup.documents.map((d) => d.id), backup.documentFiles.map((f) => f.documentId)],
      [1, 1, 1, ['doc_kept'], ['doc_kept']],
    );
  });
});
