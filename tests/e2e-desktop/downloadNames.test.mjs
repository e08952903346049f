// Files the page offers for download in the real window, under names that could disguise or misplace
// them: one case's encrypted file for a case whose id carries a folder separator, a direction override and
// a zero-width space, and a file offered straight under a name with those and a C1 control (what a page
// that skipped its own rule would ask for). Each is saved into the Downloads folder under a name without
// them, and the page is told that folder and that name, which the export's line shows.
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { By, until } from 'selenium-webdriver';
import { LOADED_MACHINE_TIMEOUT, ORIGIN, createPetition, keepScreenshot, markTutorialSeen, newProfile, startProgram, waitForPage, waitForText } from './harness.mjs';

const CASE_ID = 'case/\u202e\u200bnames';
const PASSWORD = 'a-long-password';
const HIDDEN = /[\u0000-\u001f\u007f-\u009f\u200b-\u200f\u202a-\u202e\u2066-\u2069\ufeff]/;

const profile = newProfile();
const downloads = path.join(profile.home, 'Downloads');
let program;

before(async () => {
  program = await startProgram(profile);
  const { driver } = program;
  await waitForPage(driver);
  await markTutorialSeen(driver);
  await createPetition(driver, { caseId: CASE_ID, alias: 'עתירה נגד הוועדה', firstEventId: 'names_filed' });
});

after(async () => {
  await program?.stop();
  profile.remove();
});

test("one case's encrypted file, for an id with a separator, an override and a zero-width space", async () => {
  const { driver } = program;
  await driver.get(`${ORIGIN}/case/${encodeURIComponent(CASE_ID)}/print`);
  await waitForPage(driver);
  const field = async (id, text) => {
    const element = await driver.wait(until.elementLocated(By.id(id)), LOADED_MACHINE_TIMEOUT);
    await element.clear();
    await element.sendKeys(text);
  };
  await field('export-password', PASSWORD);
  await field('export-password-confirm', PASSWORD);
  await driver.findElement(By.xpath("//button[normalize-space()='ייצא קובץ מוצפן']")).click();
  const name = 'orvalin-case_names.json';
  await waitForText(driver, `הקובץ המוצפן נשמר בתיקיית ההורדות (${downloads}) בשם "${name}". שמור את הסיסמה במקום בטוח`);
  assert.deepEqual(readdirSync(downloads), [name]);
  assert.match(readFileSync(path.join(downloads, name), 'utf8'), /"format": "velmora-encrypted-v1"/);
  await keepScreenshot(driver, 'download-names-export');
});

test('a file offered straight under a hostile name is saved under the name the window makes safe', async () => {
  const { driver } = program;
  const reported = await driver.executeAsyncScript(`const done = arguments[0];
    window.addEventListener('orvalin-download', (event) => done(event.detail), { once: true });
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob(['{}'], { type: 'application/json' }));
    link.download = '..\\u202e/decision\\u0085\\u200bnosj.exe';
    document.body.appendChild(link);
    link.click();`);
  // The engine takes the last part of the name and marks what it refuses; the window's rule takes the
  // rest: saved in the Downloads folder, without a hidden character, and reported as such.
  assert.equal(reported.ok, true);
  assert.equal(reported.folder, downloads);
  assert.doesNotMatch(reported.filename, HIDDEN);
  assert.match(reported.filename, /^decision.*nosj\.exe$/);
  assert.equal(readFileSync(path.join(downloads, reported.filename), 'utf8'), '{}');
  assert.deepEqual(readdirSync(downloads).filter((n) => HIDDEN.test(n) || n.startsWith('.')), []);
});
