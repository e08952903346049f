// Benchmark (not a test): a full backup and a restore by replacement of 2,000 cases of 50 events each
// with 50 MiB of documents, through the settings dialog of the real window: the time of each step and
// the peak memory of the web process and of the program.
import { readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { By, until } from 'selenium-webdriver';
import { markTutorialSeen, newProfile, peakMiB, processTree, startProgram, waitForPage } from './harness.mjs';

const MIB = 1024 * 1024;
const CASES = Number(process.env.BENCH_CASES ?? 2000);
const EVENTS_PER_CASE = Number(process.env.BENCH_EVENTS ?? 50);
const DOCUMENTS = 10;
const DOCUMENT_BYTES = 5 * MIB; // ten of them: exactly the 50 MiB a backup may hold
const PASSWORD = 'סיסמת-מדידה-ארוכה';

const byText = (tag, text) => By.xpath(`//${tag}[normalize-space()='${text}']`);
const inputLabelled = (label) => By.xpath(`//input[@id=//label[normalize-space()='${label}']/@for]`);

async function waitForText(driver, text) {
  await driver.wait(async () => (await driver.executeScript('return document.body.innerText;')).includes(text), 600000, text);
}

async function type(driver, label, value) {
  const field = await driver.findElement(inputLabelled(label));
  await field.clear();
  await field.sendKeys(value);
}

async function timed(step) {
  const start = performance.now();
  await step();
  return performance.now() - start;
}

const profile = newProfile();
const program = await startProgram(profile);
try {
  const { driver } = program;
  await waitForPage(driver);
  const seeded = await driver.executeAsyncScript(
    `const [cases, perCase, documents, size, done] = arguments;
    (async () => {
      const bridge = window.__ORVALIN_BRIDGE__;
      const none = { actorIds: [], targetIds: [], relatedReliefIds: [], relatedDirectiveIds: [], supersedesEventIds: [], dependsOnEventIds: [] };
      const caseList = [];
      const events = [];
      for (let c = 0; c < cases; c++) {
        const id = 'case_' + c;
        caseList.push({ id, alias: 'הליך מספר ' + c, procedureType: 'civil_claim', createdAt: new Date(Date.UTC(2025, 0, 1) + c * 60000).toISOString() });
        for (let e = 0; e < perCase; e++) {
          events.push({ id: id + '_e' + e, caseId: id, type: e === 0 ? 'PETITION_FILED' : 'RESPONSE_ORDERED',
            recordedAt: new Date(Date.UTC(2025, 1, 1) + e * 3600000).toISOString(), occurredAt: '2025-02-01', status: 'active',
            note: 'הערה קצרה על האירוע ' + e, ...none });
        }
      }
      await bridge.invoke('replace_all_data', { cases: caseList, events });
      for (let d = 0; d < documents; d++) {
        const bytes = new Uint8Array(size);
        for (let i = 0; i < size; i += 65536) crypto.getRandomValues(bytes.subarray(i, Math.min(size, i + 65536)));
        bytes.set(new TextEncoder().encode('%PDF-1.7\\n'), 0);
        bytes.set(new TextEncoder().encode('\\n%%EOF\\n'), size - 7);
        await bridge.invoke('create_document_from_bytes', { input: { id: 'doc_' + d, caseId: 'case_' + d, originalFilename: 'd' + d + '.pdf',
          title: 'מסמך ' + d, docType: 'other', tags: [], createdAt: '2025-03-01T00:00:00.000Z', associations: [] }, fileBytes: bytes });
      }
      return { cases: caseList.length, events: events.length };
    })().then(done, (error) => done({ error: String(error?.message ?? JSON.stringify(error)) }));`,
    CASES,
    EVENTS_PER_CASE,
    DOCUMENTS,
    DOCUMENT_BYTES,
  );
  if (seeded.error) throw new Error(seeded.error);
  await markTutorialSeen(driver);
  await driver.navigate().refresh();
  await waitForPage(driver);
  // The start-up gate may still be asking whether the database is ready.
  const settings = await driver.wait(until.elementLocated(By.xpath('//aside//button[normalize-space()="הגדרות"]')), 20000);
  await settings.click();
  await waitForText(driver, 'הגדרות ונתונים');

  await type(driver, 'סיסמה לגיבוי', PASSWORD);
  await type(driver, 'אימות סיסמה', PASSWORD);
  const backupMs = await timed(async () => {
    await driver.findElement(byText('button', 'יצירת גיבוי מלא מוצפן')).click();
    await waitForText(driver, 'הגיבוי נשמר בתיקיית ההורדות');
  });
  const name = readdirSync(path.join(profile.home, 'Downloads')).find((n) => n.startsWith('orvalin-backup-'));
  const file = path.join(profile.home, 'Downloads', name);
  const fileMiB = (readFileSync(file).length / MIB).toFixed(1);

  await type(driver, 'סיסמת קובץ הגיבוי לשחזור', PASSWORD);
  const input = await driver.findElement(By.css('[data-testid="full-restore-file"]'));
  // The file chooser's input is hidden behind its button: show it where the driver can type into it.
  await driver.executeScript(
    'const e = arguments[0]; e.classList.remove("hidden"); e.scrollIntoView({ block: "center" });',
    input,
  );
  const previewMs = await timed(async () => {
    await input.sendKeys(file);
    await waitForText(driver, 'ביצוע שחזור');
  });
  await driver.findElement(By.xpath('//label[normalize-space()="החלפה מלאה"]/input')).click();
  await type(driver, 'הקלד/י "החלפה" כדי לאשר', 'החלפה');
  const replaceMs = await timed(async () => {
    await driver.findElement(byText('button', 'ביצוע שחזור')).click();
    await waitForText(driver, 'ההחלפה הושלמה');
  });

  const tree = processTree(process.pid);
  const web = tree.find((p) => p.cmd.endsWith('WebKitWebProcess'));
  const core = tree.find((p) => p.cmd.endsWith('/orvalin'));
  const s = (ms) => `${(ms / 1000).toFixed(1)} s`.padStart(8);
  console.log(`full backup and restore: ${seeded.cases} cases, ${seeded.events} events, ${DOCUMENTS} documents of ${DOCUMENT_BYTES / MIB} MiB`);
  console.log(`  backup (build, encrypt, download; file ${fileMiB} MiB): ${s(backupMs)}`);
  console.log(`  restore preview (read, decrypt, check every document):   ${s(previewMs)}`);
  console.log(`  restore by replacement:                                   ${s(replaceMs)}`);
  console.log(`  peak memory: web process ${peakMiB(web?.pid)} MiB, program ${peakMiB(core?.pid)} MiB`);
} finally {
  await program.stop();
  profile.remove();
}
