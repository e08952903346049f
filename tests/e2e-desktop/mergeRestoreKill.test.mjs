// A merge that takes the backup's version of every stored document ("החלף בגרסה מהגיבוי"), with the
// program killed (SIGKILL) at several moments of it, each found by watching the vault folder: the next
// start finds every document whole, as the version it had before or as the backup's, its record, its
// links and its bytes agreeing, nothing left for a manual check and no file left over. And a stored
// document whose file is damaged: the merge repairs it from the backup's copy, says so, and names the
// damaged one the backup does not hold.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { cpSync, existsSync, mkdirSync, readdirSync, rmSync, statSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { By, until } from 'selenium-webdriver';
import {
  invokeInPage,
  keepScreenshot,
  LOADED_MACHINE_TIMEOUT,
  newProfile,
  processAlive,
  skipTutorial,
  startProgram,
  waitForPage,
  waitForText,
  waitUntil,
  NO_LINKS,
} from './harness.mjs';
import { writeEncryptedFile } from '../../frontend/test/fixtures/encryptedFile.mjs';

const PASSWORD = 'סיסמת-גיבוי-ארוכה';
const CASES = 4;
const DOCUMENTS_PER_CASE = 2;
// Large enough that replacing one takes a while (the issue lost documents of 0.6 to 1 MB), small enough
// that a run takes seconds.
const DOCUMENT_BYTES = 600 * 1024;

const sha = (bytes) => createHash('sha256').update(bytes).digest('hex');

/** A PDF as the intake takes it, of about DOCUMENT_BYTES, different for every text. */
function pdf(text) {
  return Buffer.from(`%PDF-1.4\n% ${text}\n${`${text} `.repeat(DOCUMENT_BYTES / (text.length + 1))}\n%%EOF\n`, 'utf8');
}

const caseRecord = (i) => ({ id: `case_${i}`, alias: `הליך ${i}`, procedureType: 'civil_claim', createdAt: `2026-01-0${i}T10:00:00.000Z` });
const firstEvent = (i) => ({ id: `case_${i}_e1`, caseId: `case_${i}`, type: 'PETITION_FILED', recordedAt: caseRecord(i).createdAt, status: 'active', ...NO_LINKS });

// Every document in two versions: the one stored, and the backup's (another title, other bytes, a link to
// another target). In the order the merge writes them: case by case, in the file's order.
const versions = [];
for (let c = 1; c <= CASES; c += 1) {
  for (let d = 1; d <= DOCUMENTS_PER_CASE; d += 1) {
    const id = `doc_${c}_${d}`;
    const stored = { title: `כתב טענות ${c}.${d}`, bytes: pdf(`stored ${id}`), target: firstEvent(c).id };
    const backup = { title: `כתב טענות ${c}.${d} מהגיבוי`, bytes: pdf(`backup ${id}`), target: `party_${c}` };
    versions.push({ id, caseId: `case_${c}`, stored, backup });
  }
}

function documentRecord(v, version) {
  return {
    id: v.id, caseId: v.caseId, originalFilename: `${v.id}.pdf`, title: version.title, docType: 'decision', tags: [],
    mimeType: 'application/pdf', sizeBytes: version.bytes.length, checksumSha256: sha(version.bytes),
    createdAt: '2026-02-01T10:00:00.000Z', updatedAt: '2026-02-01T10:00:00.000Z',
  };
}

/** The full backup: the same cases and events as stored, and every document in its backup version. */
function backupValue(documents = versions) {
  return {
    format: 'velmora-full-backup-v1', formatVersion: 1, schemaVersion: 2, exportedAt: '2026-03-01T08:00:00.000Z', appVersion: '0.3.3',
    caseCount: CASES, eventCount: CASES, documentCount: documents.length,
    cases: Array.from({ length: CASES }, (_, i) => caseRecord(i + 1)),
    events: Array.from({ length: CASES }, (_, i) => firstEvent(i + 1)),
    documents: documents.map((v) => documentRecord(v, v.backup)),
    documentAssociations: documents.map((v) => ({ id: `backup_link_${v.id}`, documentId: v.id, kind: 'party', targetId: v.backup.target })),
    documentFiles: documents.map((v) => ({ documentId: v.id, contentBase64: v.backup.bytes.toString('base64') })),
  };
}

async function call(driver, command, args) {
  const result = await invokeInPage(driver, command, args);
  assert.equal(result.ok, true, `${command}: ${JSON.stringify(result.error)}`);
  return result.value;
}

/** The SHA-256 of a stored document's bytes as the core hands them out, or the core's refusal. */
async function storedSha(driver, documentId) {
  return driver.executeAsyncScript(
    `const [id, done] = arguments;
     window.__ORVALIN_BRIDGE__.invoke('get_document_file_bytes', { documentId: id })
       .then((b) => crypto.subtle.digest('SHA-256', b))
       .then((d) => done([...new Uint8Array(d)].map((x) => x.toString(16).padStart(2, '0')).join('')), (e) => done({ refused: e }));`,
    documentId,
  );
}

const vaultOf = (profile) => path.join(profile.env.XDG_DATA_HOME, 'local.orvalin.desktop', 'vault');

const byText = (tag, text) => By.xpath(`//${tag}[normalize-space()='${text}']`);
const inputLabelled = (label) => By.xpath(`//input[@id=//label[normalize-space()='${label}']/@for]`);

/** Opens the settings, reads the backup file and waits for the preview's document line. */
async function previewBackup(driver, file, documentsLine) {
  // The start-up gate may still be asking whether the database is ready.
  const settings = await driver.wait(until.elementLocated(By.xpath('//aside//button[normalize-space()="הגדרות"]')), LOADED_MACHINE_TIMEOUT);
  await driver.executeScript('arguments[0].scrollIntoView({ block: "center" });', settings);
  await settings.click();
  await waitForText(driver, 'שחזור מגיבוי מלא');
  await driver.findElement(inputLabelled('סיסמת קובץ הגיבוי לשחזור')).sendKeys(PASSWORD);
  const input = await driver.findElement(By.css('[data-testid="full-restore-file"]'));
  // The file chooser's input is hidden behind its button: show it where the driver can type into it.
  await driver.executeScript('const e = arguments[0]; e.classList.remove("hidden"); e.scrollIntoView({ block: "center" });', input);
  await input.sendKeys(file);
  await waitForText(driver, documentsLine);
}

/** Clicks "ביצוע שחזור" once it is enabled: the dialog disables it while its other work runs, and a click then is lost. */
async function runRestore(driver) {
  const run = await driver.findElement(byText('button', 'ביצוע שחזור'));
  await driver.wait(until.elementIsEnabled(run), LOADED_MACHINE_TIMEOUT, '"ביצוע שחזור" never became enabled');
  await driver.executeScript('arguments[0].scrollIntoView({ block: "center" });', run);
  await run.click();
}

/** Every stored document as the next start finds it, checked to be one whole version, and which. */
async function everyDocument(driver) {
  const found = new Map();
  for (let c = 1; c <= CASES; c += 1) {
    const caseId = `case_${c}`;
    const links = await call(driver, 'get_associations_for_case', { caseId });
    for (const record of await call(driver, 'list_documents_for_case', { caseId })) {
      const v = versions.find((x) => x.id === record.id);
      assert.ok(v, `an unknown document ${record.id}`);
      const which = record.checksumSha256 === sha(v.stored.bytes) ? 'stored' : record.checksumSha256 === sha(v.backup.bytes) ? 'backup' : null;
      assert.ok(which, `${v.id}: its record is of neither version`);
      const version = v[which];
      // Its record, its links and its bytes are all of that version.
      assert.equal(record.title, version.title, `${v.id}: the title of the ${which} version`);
      assert.deepEqual(links.filter((l) => l.documentId === v.id).map((l) => l.targetId), [version.target], `${v.id}: the links of the ${which} version`);
      assert.equal(await storedSha(driver, v.id), sha(version.bytes), `${v.id}: the bytes of the ${which} version`);
      found.set(v.id, which);
    }
  }
  return found;
}

let seeded;
let backupFile;

before(async () => {
  // The stored data, made once through the page's own bridge and copied for every run.
  seeded = newProfile();
  const program = await startProgram(seeded);
  try {
    await waitForPage(program.driver);
    const { driver } = program;
    for (let c = 1; c <= CASES; c += 1) await call(driver, 'create_case', { caseRecord: caseRecord(c), firstEvent: firstEvent(c) });
    for (const v of versions) {
      const input = {
        id: v.id, caseId: v.caseId, originalFilename: `${v.id}.pdf`, title: v.stored.title, docType: 'decision', tags: [],
        createdAt: '2026-02-01T10:00:00.000Z', associations: [{ id: `stored_link_${v.id}`, kind: 'event', targetId: v.stored.target }],
      };
      // The bytes go to the page as Base64 and to the core as the bridge carries a file's bytes.
      const stored = await driver.executeAsyncScript(
        `const [input, base64, done] = arguments;
         const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
         window.__ORVALIN_BRIDGE__.invoke('create_document_from_bytes', { input, fileBytes: bytes }).then(() => done(true), (e) => done(e));`,
        input,
        v.stored.bytes.toString('base64'),
      );
      assert.equal(stored, true, `${v.id}: ${JSON.stringify(stored)}`);
    }
  } finally {
    await program.stop();
  }
  mkdirSync(path.join(seeded.home, 'backups'), { recursive: true });
  backupFile = writeEncryptedFile(path.join(seeded.home, 'backups', 'orvalin-backup-2026-03-01.json'), PASSWORD, backupValue());
});

after(() => seeded?.remove());

/** A profile holding a copy of the seeded data. */
function copyOfSeeded() {
  const profile = newProfile();
  cpSync(seeded.env.XDG_DATA_HOME, profile.env.XDG_DATA_HOME, { recursive: true });
  return profile;
}

/** Where the merge of the i-th document (0-based) stands, read from the vault folder. */
function progress(vault, identities) {
  return versions.map((v, i) => ({
    copied: existsSync(path.join(vault, `${v.id}.bak`)),
    // A new file takes the place of the stored one by a rename: another file.
    written: (() => {
      try {
        return statSync(path.join(vault, `${v.id}.bin`)).ino !== identities[i];
      } catch {
        return false;
      }
    })(),
  }));
}

// The moments of the merge at which the program is killed, each with the fewest documents that must have
// the backup's version afterwards (those whose replacement had ended before the moment came).
const N = versions.length;
const moments = [
  { name: 'the first stored file copied aside', at: (p) => p[0].copied, replacedAtLeast: 0 },
  { name: 'the third stored file copied aside', at: (p) => p[2].copied, replacedAtLeast: 2 },
  { name: 'the sixth document\'s new file in place', at: (p) => p[5].written, replacedAtLeast: 5 },
  { name: 'the last document\'s new file in place', at: (p) => p[N - 1].written, replacedAtLeast: N - 1 },
];

for (const moment of moments) {
  test(`killed at ${moment.name}, the next start finds every document whole, in one version or the other`, async () => {
    const profile = copyOfSeeded();
    const vault = vaultOf(profile);
    const identities = versions.map((v) => statSync(path.join(vault, `${v.id}.bin`)).ino);
    let program = await startProgram(profile);
    try {
      await waitForPage(program.driver);
      await skipTutorial(program.driver);
      const { driver } = program;
      await previewBackup(driver, backupFile, `מסמכים – חדשים: 0, זהים: 0, בהתנגשות: ${N}`);
      await driver.findElement(By.xpath('//label[normalize-space()="החלף בגרסה מהגיבוי"]/input')).click();
      const pid = program.pid();
      await runRestore(driver);
      // Watched as closely as the machine allows; the kill comes the moment the state is seen.
      for (;;) {
        if (moment.at(progress(vault, identities))) break;
        assert.ok(processAlive(pid), 'the program ended by itself');
        await new Promise((resolve) => setImmediate(resolve));
      }
      process.kill(pid, 'SIGKILL');
      await waitUntil('the program gone', () => !processAlive(pid));
      await program.stop();

      // The next start, on the same profile.
      program = await startProgram(profile);
      await waitForPage(program.driver);
      const found = await everyDocument(program.driver);
      assert.equal(found.size, N, 'every document is there');
      const replaced = [...found.values()].filter((which) => which === 'backup').length;
      assert.ok(replaced >= moment.replacedAtLeast, `${replaced} documents of the backup, at least ${moment.replacedAtLeast} expected`);
      console.log(`[ killed at ${moment.name} ] ${replaced} of ${N} documents in the backup's version, the others as stored`);
      assert.deepEqual(await call(program.driver, 'get_document_recovery_warnings', {}), []);
      assert.deepEqual(readdirSync(vault).filter((name) => !name.endsWith('.bin') || !versions.some((v) => name === `${v.id}.bin`)), []);
      assert.equal(readdirSync(vault).length, N);
    } finally {
      await program.stop();
      profile.remove();
    }
  });
}

test('a stored document whose file is damaged is repaired from the backup, and one the backup does not hold is named', async () => {
  const profile = copyOfSeeded();
  const vault = vaultOf(profile);
  // The file of doc_1_1 replaced by another document's; doc_2_1's file gone. The backup holds only the first.
  const gone = versions.find((v) => v.id === 'doc_2_1');
  const held = versions.find((v) => v.id === 'doc_1_1');
  cpSync(path.join(vault, 'doc_1_2.bin'), path.join(vault, `${held.id}.bin`));
  rmSync(path.join(vault, `${gone.id}.bin`));
  const file = writeEncryptedFile(path.join(profile.home, 'orvalin-backup-damaged.json'), PASSWORD, backupValue([held]));
  const program = await startProgram(profile);
  try {
    await waitForPage(program.driver);
    await skipTutorial(program.driver);
    const { driver } = program;
    await previewBackup(driver, file, 'מסמכים – חדשים: 0, זהים: 0, בהתנגשות: 1');
    await waitForText(driver, 'מסמך אחד השמור במחשב זה פגום, והמיזוג יתקן אותו מהעותק שבקובץ.');
    await keepScreenshot(driver, 'merge-repairs-preview');
    // The stored versions are kept; the damaged one is repaired all the same.
    await runRestore(driver);
    await waitForText(driver, 'מסמכים – חדשים: 0, עודכנו: 0, ללא שינוי: 0. מסמך פגום אחד תוקן מהעותק שבגיבוי.');
    await waitForText(driver, 'מסמך אחד במחשב זה פגום ולא תוקן, כי אין בקובץ עותק תקין שלו.');
    await waitForText(driver, `"${gone.stored.title}" בהליך "הליך 2": הקובץ של המסמך "${gone.stored.title}" לא נמצא בכספת המקומית.`);
    await keepScreenshot(driver, 'merge-repairs-report');
    assert.equal(await storedSha(driver, held.id), sha(held.backup.bytes));
    const refused = await storedSha(driver, gone.id);
    assert.equal(refused.refused?.kind, 'NotFound');
    // Every other document is as it was stored.
    for (const v of versions.filter((x) => x !== held && x !== gone)) assert.equal(await storedSha(driver, v.id), sha(v.stored.bytes), v.id);
  } finally {
    await program.stop();
    profile.remove();
  }
});
