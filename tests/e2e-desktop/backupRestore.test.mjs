// The full backup and the restore in the real window: three cases with three PDFs backed up from the
// settings dialog into the Downloads folder, all data deleted, the file restored by replacement (every
// document byte for byte, with the text it is found by), a merge that keeps the stored copy, a
// replacement that names beforehand the event and the document added since the backup, and crafted
// files that would take an event from another case, refused by the core and never written by the
// screens.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { By, until } from 'selenium-webdriver';
import { invokeInPage, LOADED_MACHINE_TIMEOUT, markTutorialSeen, newProfile, screenshot, startProgram, waitForPage } from './harness.mjs';
import { writeEncryptedFile } from '../../frontend/test/fixtures/encryptedFile.mjs';

const ARTIFACTS = path.resolve(import.meta.dirname, '../../test-artifacts/e2e-desktop');

const PASSWORD = 'סיסמת-גיבוי-ארוכה';
const NO_IDS = { actorIds: [], targetIds: [], relatedReliefIds: [], relatedDirectiveIds: [], supersedesEventIds: [], dependsOnEventIds: [] };

function pdf(text) {
  const body = `%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\n% ${text}\n${'x'.repeat(2000)}\n%%EOF\n`;
  return Array.from(Buffer.from(body, 'utf8'));
}
// A text as this program's reader stores it, behind its mark (documentText.ts).
const extracted = (i) => `\u00022\u0003טקסט מחולץ ${i + 1} פסק דין`;
const sha = (bytes) => createHash('sha256').update(Buffer.from(bytes)).digest('hex');

async function call(driver, command, args) {
  const result = await invokeInPage(driver, command, args);
  assert.equal(result.ok, true, `${command}: ${JSON.stringify(result.error)}`);
  return result.value;
}

async function bytesOf(driver, documentId) {
  const hex = await driver.executeAsyncScript(
    `const [id, done] = arguments;
     window.__ORVALIN_BRIDGE__.invoke('get_document_file_bytes', { documentId: id })
       .then((b) => crypto.subtle.digest('SHA-256', b))
       .then((d) => done([...new Uint8Array(d)].map((x) => x.toString(16).padStart(2, '0')).join('')), (e) => done({ e }));`,
    documentId,
  );
  return hex;
}

async function snapshot(driver) {
  const cases = (await call(driver, 'list_cases', {})).map((c) => c.id).sort();
  const documents = [];
  for (const id of cases) documents.push(...(await call(driver, 'list_documents_for_case', { caseId: id })));
  documents.sort((a, b) => a.id.localeCompare(b.id));
  return { cases, documents };
}

// Texts are quoted with apostrophes in the paths: some labels hold double quotes.
const byText = (tag, text) => By.xpath(`//${tag}[normalize-space()='${text}']`);
const inputLabelled = (label) => By.xpath(`//input[@id=//label[normalize-space()='${label}']/@for]`);

async function rootText(driver) {
  return driver.executeScript('return document.body.innerText;');
}

async function waitForText(driver, text, timeout = LOADED_MACHINE_TIMEOUT) {
  await driver.wait(async () => (await rootText(driver)).includes(text), timeout, `waiting for: ${text}`);
}

async function type(driver, label, value) {
  const field = await driver.findElement(inputLabelled(label));
  await field.clear();
  await field.sendKeys(value);
}

async function openSettings(driver) {
  // The start-up gate may still be asking whether the database is ready.
  const settings = await driver.wait(until.elementLocated(By.xpath('//aside//button[normalize-space()="הגדרות"]')), LOADED_MACHINE_TIMEOUT);
  await driver.executeScript('arguments[0].scrollIntoView({ block: "center" });', settings);
  await settings.click();
  await driver.wait(until.elementLocated(By.xpath('//*[@role="dialog"]//h2[normalize-space()="הגדרות ונתונים"]')), LOADED_MACHINE_TIMEOUT);
}

async function closeSettings(driver) {
  await driver.findElement(By.css('[role="dialog"] button[aria-label="סגור"]')).click();
}

async function chooseRestoreFile(driver, file, testId = 'full-restore-file') {
  const input = await driver.findElement(By.css(`[data-testid="${testId}"]`));
  // The file chooser's input is hidden behind its button: show it where the driver can type into it.
  await driver.executeScript(
    'const e = arguments[0]; e.classList.remove("hidden"); e.scrollIntoView({ block: "center" });',
    input,
  );
  await input.sendKeys(file);
}

/** A file encrypted as the program's envelope, in the folder. */
const encryptedFile = (folder, name, value) => writeEncryptedFile(path.join(folder, name), PASSWORD, value);

/** Everything of one case as the page reads it: the record, its events, its documents with their links and bytes. */
async function caseContents(driver, caseId) {
  const documents = await call(driver, 'list_documents_for_case', { caseId });
  const bytes = {};
  for (const d of documents) bytes[d.id] = await bytesOf(driver, d.id);
  return {
    record: await call(driver, 'get_case', { caseId }),
    events: await call(driver, 'get_events_for_case', { caseId }),
    documents,
    associations: await call(driver, 'get_associations_for_case', { caseId }),
    bytes,
  };
}

describe('full backup and restore in the real window', () => {
  const profile = newProfile();
  let program;
  let before_;
  let backupFile;

  before(async () => {
    program = await startProgram(profile);
    await waitForPage(program.driver);
    const { driver } = program;
    for (const [i, alias] of ['תביעה ראשונה', 'עתירה שנייה', 'ערעור שלישי'].entries()) {
      const id = `case_${i + 1}`;
      const caseRecord = { id, alias, procedureType: 'civil_claim', createdAt: `2026-01-0${i + 1}T10:00:00.000Z` };
      const firstEvent = { id: `${id}_e1`, caseId: id, type: 'PETITION_FILED', recordedAt: caseRecord.createdAt, status: 'active', ...NO_IDS };
      await call(driver, 'create_case', { caseRecord, firstEvent });
      const documentId = `doc_${i + 1}`;
      const record = await call(driver, 'create_document_from_bytes', {
        input: {
          id: documentId, caseId: id, originalFilename: `כתב-${i + 1}.pdf`, title: `כתב טענות ${i + 1}`, docType: 'decision',
          tags: ['חשוב'], createdAt: '2026-02-01T10:00:00.000Z',
          associations: [{ id: `assoc_${i + 1}`, kind: 'event', targetId: firstEvent.id }],
        },
        fileBytes: pdf(`מסמך ${i + 1}`),
      });
      // The text the document centre extracted and searches by.
      await call(driver, 'update_document_metadata', {
        document: { ...record, searchText: extracted(i) },
        associations: [{ id: `assoc_${i + 1}`, documentId, kind: 'event', targetId: firstEvent.id }],
      });
    }
    await markTutorialSeen(driver);
    await driver.navigate().refresh();
    await waitForPage(driver);
    before_ = await snapshot(driver);
  });

  after(async () => {
    await program?.stop();
    profile.remove();
  });

  test('backup, delete all data, restore by replacement: every document byte-identical and searchable as before', async () => {
    const { driver } = program;
    assert.equal(before_.documents.length, 3);
    const hashes = {};
    for (const d of before_.documents) hashes[d.id] = await bytesOf(driver, d.id);
    assert.equal(hashes.doc_1, sha(pdf('מסמך 1')));

    await openSettings(driver);
    await waitForText(driver, 'גיבוי זה כולל מסמכים בנפח 1 מגה-בייט מתוך 50 מגה-בייט המותרים.');
    await type(driver, 'סיסמה לגיבוי', PASSWORD);
    await type(driver, 'אימות סיסמה', PASSWORD);
    await driver.findElement(byText('button', 'יצירת גיבוי מלא מוצפן')).click();
    await waitForText(driver, `הגיבוי נשמר בתיקיית ההורדות (${path.join(profile.home, 'Downloads')}) בשם "orvalin-backup-`);
    const downloads = readdirSync(path.join(profile.home, 'Downloads')).filter((n) => n.startsWith('orvalin-backup-'));
    assert.equal(downloads.length, 1);
    backupFile = path.join(profile.home, 'Downloads', downloads[0]);
    assert.ok((await rootText(driver)).includes(`"${downloads[0]}" — שלושה הליכים, שלושה אירועים, שלושה מסמכים, בתאריך `));

    await driver.findElement(byText('summary', 'אזור מסוכן: מחיקת נתונים')).click();
    await waitForText(driver, 'פעולה זו תמחק את כל ההליכים, האירועים והמסמכים במכשיר זה, לצמיתות ומיידית.');
    await type(driver, 'הקלד/י "מחיקה" כדי לאשר', 'מחיקה');
    await driver.findElement(byText('button', 'מחק את כל הנתונים')).click();
    await waitForText(driver, 'כל הנתונים נמחקו.');
    assert.deepEqual(await snapshot(driver), { cases: [], documents: [] });

    await type(driver, 'סיסמת קובץ הגיבוי לשחזור', PASSWORD);
    await chooseRestoreFile(driver, backupFile);
    await waitForText(driver, 'הליכים – חדשים: 3, זהים: 0, בהתנגשות: 0 · אירועים – חדשים: 3, זהים: 0, בהתנגשות: 0 · מסמכים – חדשים: 3, זהים: 0, בהתנגשות: 0');
    await driver.findElement(By.xpath('//label[normalize-space()="החלפה מלאה"]/input')).click();
    await waitForText(driver, 'אין במחשב זה הליכים, אירועים או מסמכים שאינם בקובץ: ההחלפה לא תמחק לצמיתות אף אחד מהם.');
    await type(driver, 'הקלד/י "החלפה" כדי לאשר', 'החלפה');
    await driver.findElement(byText('button', 'ביצוע שחזור')).click();
    await waitForText(driver, 'ההחלפה הושלמה: שלושה הליכים, שלושה אירועים, שלושה מסמכים.');
    await closeSettings(driver);

    const restored = await snapshot(driver);
    assert.deepEqual(restored, before_);
    for (const d of restored.documents) assert.equal(await bytesOf(driver, d.id), hashes[d.id], d.id);
    assert.ok(restored.documents.every((d, i) => d.searchText === extracted(i)));
  });

  test('a merge with a conflicting document keeps the stored copy', async () => {
    const { driver } = program;
    assert.ok(backupFile);
    const [stored] = await call(driver, 'list_documents_for_case', { caseId: 'case_1' });
    const associations = await call(driver, 'get_associations_for_case', { caseId: 'case_1' });
    await call(driver, 'update_document_metadata', { document: { ...stored, title: 'כותרת שתוקנה אחרי הגיבוי' }, associations });

    await openSettings(driver);
    await type(driver, 'סיסמת קובץ הגיבוי לשחזור', PASSWORD);
    await chooseRestoreFile(driver, backupFile);
    await waitForText(driver, 'הליכים – חדשים: 0, זהים: 3, בהתנגשות: 0 · אירועים – חדשים: 0, זהים: 3, בהתנגשות: 0 · מסמכים – חדשים: 0, זהים: 2, בהתנגשות: 1');
    // The stored version is the choice already made.
    assert.equal(await driver.findElement(By.xpath('//label[normalize-space()="השאר את הגרסה הקיימת במחשב זה"]/input')).isSelected(), true);
    await driver.findElement(byText('button', 'ביצוע שחזור')).click();
    await waitForText(driver, 'המיזוג הושלם. הליכים – חדשים: 0, עודכנו: 0, ללא שינוי: 3. אירועים – חדשים: 0, עודכנו: 0, ללא שינוי: 3. מסמכים – חדשים: 0, עודכנו: 0, ללא שינוי: 3.');
    await closeSettings(driver);
    const [after] = await call(driver, 'list_documents_for_case', { caseId: 'case_1' });
    assert.equal(after.title, 'כותרת שתוקנה אחרי הגיבוי');
    assert.equal(await bytesOf(driver, 'doc_1'), sha(pdf('מסמך 1')));
  });

  test('a hearing and a document added since the backup: the replacement names both before it deletes them', async () => {
    const { driver } = program;
    assert.ok(backupFile);
    await call(driver, 'add_event', {
      event: { id: 'case_1_hearing', caseId: 'case_1', type: 'HEARING_SCHEDULED', recordedAt: '2026-03-01T10:00:00.000Z', status: 'active', ...NO_IDS },
    });
    await call(driver, 'create_document_from_bytes', {
      input: {
        id: 'doc_since', caseId: 'case_2', originalFilename: 'החלטה-חדשה.pdf', title: 'החלטה שהתקבלה אחרי הגיבוי', docType: 'decision',
        tags: [], createdAt: '2026-03-02T10:00:00.000Z', associations: [],
      },
      fileBytes: pdf('מסמך חדש'),
    });

    await openSettings(driver);
    await type(driver, 'סיסמת קובץ הגיבוי לשחזור', PASSWORD);
    await chooseRestoreFile(driver, backupFile);
    await waitForText(driver, 'אירועים – חדשים: 0, זהים: 3, בהתנגשות: 0');
    await driver.findElement(By.xpath('//label[normalize-space()="החלפה מלאה"]/input')).click();
    await waitForText(driver, 'ההחלפה תמחק לצמיתות אירוע אחד ומסמך אחד השמורים במחשב זה ואינם בקובץ.');
    mkdirSync(ARTIFACTS, { recursive: true });
    writeFileSync(path.join(ARTIFACTS, 'restore-replace-deletes.png'), Buffer.from(await screenshot(driver), 'base64'));
    await type(driver, 'הקלד/י "החלפה" כדי לאשר', 'החלפה');
    await driver.findElement(byText('button', 'ביצוע שחזור')).click();
    await waitForText(driver, 'ההחלפה הושלמה: שלושה הליכים, שלושה אירועים, שלושה מסמכים.');
    await closeSettings(driver);
    // Exactly those two were deleted.
    assert.deepEqual((await call(driver, 'get_events_for_case', { caseId: 'case_1' })).map((e) => e.id), ['case_1_e1']);
    assert.deepEqual(await snapshot(driver), before_);
  });

  test('crafted files that would take an event from another case: the core refuses them, the screens never write them', async () => {
    const { driver } = program;
    const folder = path.join(profile.home, 'crafted');
    mkdirSync(folder, { recursive: true });
    const before = await caseContents(driver, 'case_2');
    assert.equal(before.events.length, 1);
    const newcomer = { id: 'case_crafted', alias: 'הליך מקובץ מפוברק', procedureType: 'civil_claim', createdAt: '2026-03-05T10:00:00.000Z' };
    const event = (id, caseId) => ({ id, caseId, type: 'RESPONSE_ORDERED', recordedAt: '2026-03-06T10:00:00.000Z', status: 'active', note: 'מפוברק', ...NO_IDS });
    const unchanged = async (what) => {
      assert.deepEqual(await caseContents(driver, 'case_2'), before, `${what}: the other case is exactly as it was`);
    };

    // Through the core, as the page would send them.
    for (const [what, events, member] of [
      ['an event with the id of another case\'s event', [event('n1', 'case_crafted'), event('case_2_e1', 'case_crafted')], 'id'],
      ['an event that names another case', [event('n1', 'case_crafted'), event('n2', 'case_2')], 'caseId'],
      ['both', [event('case_2_e1', 'case_2')], 'caseId'],
    ]) {
      const answer = await invokeInPage(driver, 'import_case_bundle', { caseRecord: newcomer, events });
      assert.deepEqual(answer, { ok: false, error: { kind: 'Validation', message: `שדה חסר או לא תקין: ${member}` } }, what);
      assert.equal(await call(driver, 'get_case', { caseId: 'case_crafted' }), null, what);
      await unchanged(what);
    }
    const moved = await invokeInPage(driver, 'update_event', { event: { ...before.events[0], caseId: 'case_1' } });
    assert.deepEqual(moved, { ok: false, error: { kind: 'Validation', message: 'שדה חסר או לא תקין: id' } });
    await unchanged('an update that would move an event');

    // Through the screens.
    const single = (events) => ({ format: 'velmora-bundle-v1', exportedAt: '2026-03-06T10:00:00.000Z', case: newcomer, events });
    const takenId = encryptedFile(folder, 'orvalin-case_crafted.json', single([event('n1', 'case_crafted'), event('case_2_e1', 'case_crafted')]));
    const otherCase = encryptedFile(folder, 'orvalin-case_crafted-2.json', single([event('n1', 'case_crafted'), event('n2', 'case_2')]));
    const both = encryptedFile(folder, 'orvalin-backup-crafted.json', {
      format: 'velmora-full-backup-v1', formatVersion: 1, schemaVersion: 2, exportedAt: '2026-03-06T10:00:00.000Z', appVersion: '0.3.3',
      caseCount: 1, eventCount: 3, documentCount: 0,
      cases: [newcomer], events: [event('n1', 'case_crafted'), event('case_2_e1', 'case_crafted'), event('n2', 'case_2')],
      documents: [], documentAssociations: [], documentFiles: [],
    });

    await openSettings(driver);
    await type(driver, 'סיסמת קובץ הייבוא (תיק בודד)', PASSWORD);
    await chooseRestoreFile(driver, takenId, 'single-case-import-file');
    await waitForText(driver, 'אירוע אחד בקובץ נושא מזהה השמור במחשב זה בהליך אחר, ולכן הייבוא לא בוצע ושום נתון לא שונה.');
    await unchanged('the import of a file with another case\'s event id');
    await chooseRestoreFile(driver, otherCase, 'single-case-import-file');
    await waitForText(driver, 'הקובץ אינו עקבי: אירוע אחד בגיבוי מתייחס להליך אחר מזה שבגיבוי.');
    await unchanged('the import of a file with an event of another case');

    await type(driver, 'סיסמת קובץ הגיבוי לשחזור', PASSWORD);
    await chooseRestoreFile(driver, both);
    await waitForText(driver, 'הקובץ אינו עקבי: אירוע אחד בגיבוי מתייחס להליך שאינו קיים באותו גיבוי.');
    await unchanged('the restore of a full backup with both');
    await chooseRestoreFile(driver, takenId);
    await waitForText(driver, 'הליכים – חדשים: 1, זהים: 0, בהתנגשות: 0 · אירועים – חדשים: 1, זהים: 0, בהתנגשות: 1');
    await waitForText(driver, 'אירוע אחד בקובץ נושא מזהה השמור במחשב זה בהליך אחר: הוא נספר בהתנגשות, והמיזוג לא יכתוב אותו גם אם תיבחר הגרסה מהגיבוי.');
    await driver.findElement(By.xpath('//label[normalize-space()="החלף בגרסה מהגיבוי"]/input')).click();
    mkdirSync(ARTIFACTS, { recursive: true });
    writeFileSync(path.join(ARTIFACTS, 'restore-merge-event-of-another-case.png'), Buffer.from(await screenshot(driver), 'base64'));
    await driver.findElement(byText('button', 'ביצוע שחזור')).click();
    await waitForText(driver, 'המיזוג הושלם. הליכים – חדשים: 1, עודכנו: 0, ללא שינוי: 0. אירועים – חדשים: 1, עודכנו: 0, ללא שינוי: 1.');
    await closeSettings(driver);
    await unchanged('the merge of a file with another case\'s event id');
    assert.deepEqual((await call(driver, 'get_events_for_case', { caseId: 'case_crafted' })).map((e) => e.id), ['n1']);
  });
});
