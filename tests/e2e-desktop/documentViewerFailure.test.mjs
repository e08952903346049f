// A stored document whose file in the vault was damaged on disk: the viewer shows its own Hebrew
// failure text, not the window's answer inside its frame, and the other document still opens.
import assert from 'node:assert/strict';
import { mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { By, until } from 'selenium-webdriver';
import { makePdf, storeDocument } from './documents.mjs';
import { DOCUMENTS, LOADED_MACHINE_TIMEOUT, ORIGIN, invokeInPage, markTutorialSeen, newProfile, screenshot, startProgram, waitForPage, waitForText } from './harness.mjs';

const ARTIFACTS = path.resolve(import.meta.dirname ?? path.dirname(new URL(import.meta.url).pathname), '../../test-artifacts/e2e-desktop');
const CASE_ID = 'case_damaged_document';
const VIEW_FAILED_TEXT = 'פענוח המסמך נכשל. ייתכן שהקובץ פגום - נסה שוב.';
const NO_IDS = { actorIds: [], targetIds: [], relatedReliefIds: [], relatedDirectiveIds: [], supersedesEventIds: [], dependsOnEventIds: [] };

// The files under a folder whose name starts with the document's id.
function filesOf(folder, id) {
  const found = [];
  for (const name of readdirSync(folder)) {
    const full = path.join(folder, name);
    if (statSync(full).isDirectory()) found.push(...filesOf(full, id));
    else if (name.startsWith(id)) found.push(full);
  }
  return found;
}

describe('a damaged document in the viewer of the real window', () => {
  const profile = newProfile();
  let program;

  before(async () => {
    program = await startProgram(profile);
    await waitForPage(program.driver);
    await markTutorialSeen(program.driver);
    const createdAt = new Date(Date.now() - 86_400_000).toISOString();
    const created = await invokeInPage(program.driver, 'create_case', {
      caseRecord: { id: CASE_ID, alias: 'תיק עם קובץ פגום', procedureType: 'administrative_petition', createdAt },
      firstEvent: {
        id: `${CASE_ID}_filed`, caseId: CASE_ID, type: 'PETITION_FILED', recordedAt: createdAt, status: 'active', ...NO_IDS,
        payload: { initialSetup: { petitioners: [{ id: 'p1', label: 'העותר' }], respondents: [{ id: 'r1', label: 'המשיבה' }], reliefs: [] } },
      },
    });
    assert.equal(created.ok, true, JSON.stringify(created.error));
    for (const id of ['doc_damaged', 'doc_sound']) {
      const stored = await storeDocument(program.driver, { id, caseId: CASE_ID, bytes: makePdf(id), title: id === 'doc_damaged' ? 'קובץ פגום' : 'קובץ תקין' });
      assert.equal(stored.error, undefined, JSON.stringify(stored.error));
    }
  });

  after(async () => {
    await program?.stop();
    profile.remove();
  });

  test('the viewer says the file cannot be read, and closes by keyboard', async () => {
    const { driver } = program;
    const [file, ...others] = filesOf(profile.home, 'doc_damaged');
    assert.ok(file && others.length === 0, `one vault file of the document: ${[file, ...others]}`);
    const bytes = readFileSync(file);
    const middle = Math.floor(bytes.length / 2);
    for (let i = middle; i < middle + 16; i += 1) bytes[i] ^= 0xff;
    writeFileSync(file, bytes);

    await driver.get(`${ORIGIN}/case/${CASE_ID}/documents?documentId=doc_damaged`);
    const alert = await driver.wait(until.elementLocated(By.css("[role='dialog'] [role='alert']")), LOADED_MACHINE_TIMEOUT);
    assert.equal(await alert.getText(), VIEW_FAILED_TEXT);
    assert.equal((await driver.findElements(By.css("[role='dialog'] iframe"))).length, 0);
    mkdirSync(ARTIFACTS, { recursive: true });
    writeFileSync(path.join(ARTIFACTS, 'documents-viewer-damaged.png'), await screenshot(driver), 'base64');
    await driver.actions().sendKeys('\uE00C').perform();
    await driver.wait(async () => (await driver.findElements(By.css("[role='dialog']"))).length === 0, LOADED_MACHINE_TIMEOUT);

    // The sound one still opens in the frame, from the documents' own origin.
    await driver.findElement(By.xpath("//button[@aria-label='פתיחת PDF: קובץ תקין']")).click();
    const frame = await driver.wait(until.elementLocated(By.css("[role='dialog'] iframe")), LOADED_MACHINE_TIMEOUT);
    assert.equal(await frame.getAttribute('src'), `${DOCUMENTS}/doc_sound`);
    await waitForText(driver, 'קובץ תקין');
    assert.equal((await driver.findElements(By.css("[role='dialog'] [role='alert']"))).length, 0);
  });
});
