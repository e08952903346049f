// Benchmark (not a test): how long a practice of 200, 2,000 and 10,000 stored cases of 50 events each
// waits, in the real window's settings dialog, between choosing a file and the question it is asked:
//   - a one-case file of a stored case (its details and one event changed) to the import's question;
//   - a full backup holding one new case to the restore's preview, and from "ביצוע שחזור" to the
//     merge's report.
// Each must know which stored case holds each of the file's event ids (one that another case holds is
// never written) and how many stored records a replacement would delete: asked of the core for the
// file's ids alone, this costs as much at 10,000 cases as at 200. Each time is taken in the page, from
// the file input's change (or the button's click) to the first change of the page that shows the
// answer. Each size is seeded once; the program is then started three times and the median is kept.
//
// IMPORT_PREVIEW_COMPARE="label=/path/to/orvalin,..." sets other builds of the program beside this one,
// in the same run on the same profiles, started in turn (their figures are printed, not tabled).
// Each figure of this build is also appended to the benchmark table (scripts/bench-rows.mjs).
import { createCipheriv, pbkdf2Sync, randomBytes } from 'node:crypto';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { By, until } from 'selenium-webdriver';
import { appendBenchRow, currentLoad } from '../../scripts/bench-rows.mjs';
import { invokeInPage, markTutorialSeen, newProfile, programPath, startProgram, waitForPage } from './harness.mjs';
import { buildCase, seedPractice } from './practice.mjs';

const SIZES = (process.env.IMPORT_PREVIEW_SIZES ?? '200,2000,10000').split(',').map(Number);
const EVENTS_PER_CASE = 50;
const RUNS = Number(process.env.IMPORT_PREVIEW_RUNS ?? 3);
const PASSWORD = 'סיסמת-מדידה-ארוכה';
/** Goals at the practice's usual size, 2,000 cases. */
const GOALS_AT_2000 = { question: 1000, preview: 1000 };
// Set when every row of the home list is ready: the measure starts only then, so the list's own reads
// (every row derived at a build's first start on a profile) do not share the command queue with it.
const COMPLETE_MARK = 'orvalin:home-list-complete';

const builds = [
  { label: 'this build', program: programPath },
  ...(process.env.IMPORT_PREVIEW_COMPARE ?? '')
    .split(',')
    .filter(Boolean)
    .map((entry) => {
      const at = entry.indexOf('=');
      return { label: entry.slice(0, at), program: entry.slice(at + 1) };
    }),
];

const byText = (tag, text) => By.xpath(`//${tag}[normalize-space()='${text}']`);
const inputLabelled = (label) => By.xpath(`//input[@id=//label[normalize-space()='${label}']/@for]`);

/** A file encrypted as the program's envelope, written with Node's own crypto. */
function encryptedFile(folder, name, value) {
  const salt = randomBytes(16);
  const iv = randomBytes(12);
  const key = pbkdf2Sync(Buffer.from(PASSWORD, 'utf8'), salt, 250_000, 32, 'sha256');
  const cipher = createCipheriv('aes-256-gcm', key, iv);
  const body = Buffer.concat([cipher.update(JSON.stringify(value), 'utf8'), cipher.final(), cipher.getAuthTag()]);
  const envelope = { format: 'velmora-encrypted-v1', salt: salt.toString('base64'), iv: iv.toString('base64'), ciphertext: body.toString('base64') };
  const filePath = path.join(folder, name);
  writeFileSync(filePath, JSON.stringify(envelope, null, 2));
  return filePath;
}

/** The two files: a stored case (number 7) changed, and a full backup of one case that is not stored. */
function benchFiles(folder) {
  mkdirSync(folder, { recursive: true });
  const stored = buildCase(7, EVENTS_PER_CASE);
  const added = { ...stored.events[2], id: `${stored.caseRecord.id}_added`, note: 'אירוע מהקובץ' };
  const single = encryptedFile(folder, `orvalin-${stored.caseRecord.id}.json`, {
    format: 'velmora-bundle-v1',
    exportedAt: '2026-03-06T10:00:00.000Z',
    case: { ...stored.caseRecord, alias: `${stored.caseRecord.alias} (מהקובץ)` },
    events: [...stored.events, added],
  });
  const fresh = buildCase(99_999, EVENTS_PER_CASE);
  const full = encryptedFile(folder, 'orvalin-backup-one-case.json', {
    format: 'velmora-full-backup-v1',
    formatVersion: 1,
    schemaVersion: 2,
    exportedAt: '2026-03-06T10:00:00.000Z',
    appVersion: '0.3.3',
    caseCount: 1,
    eventCount: fresh.events.length,
    documentCount: 0,
    cases: [fresh.caseRecord],
    events: fresh.events,
    documents: [],
    documentAssociations: [],
    documentFiles: [],
  });
  return { single, full, freshCaseId: fresh.caseRecord.id };
}

/**
 * Arms the page's clock: from the next `start` event on `target` (capture) to the first change of the
 * page after which its text holds `text`. Read back with `armedTime`.
 */
async function arm(driver, target, start, text) {
  await driver.executeScript(
    `const [target, start, text] = arguments;
     const timing = (window.__orvalinBenchTiming = {});
     target.addEventListener(start, () => { timing.start = performance.now(); }, { once: true, capture: true });
     const observer = new MutationObserver(() => {
       if (timing.start !== undefined && document.body.textContent.includes(text)) {
         timing.end = performance.now();
         observer.disconnect();
       }
     });
     observer.observe(document.body, { childList: true, subtree: true, characterData: true });`,
    target,
    start,
    text,
  );
}

async function armedTime(driver) {
  const deadline = Date.now() + 600_000;
  while (Date.now() < deadline) {
    const timing = await driver.executeScript('return window.__orvalinBenchTiming;');
    if (timing?.end !== undefined) return timing.end - timing.start;
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  throw new Error('the page never showed its answer');
}

async function type(driver, label, value) {
  const field = await driver.findElement(inputLabelled(label));
  await field.clear();
  await field.sendKeys(value);
}

/** The hidden file input, shown where the driver can type into it. */
async function fileInput(driver, testId) {
  const input = await driver.findElement(By.css(`[data-testid="${testId}"]`));
  await driver.executeScript('const e = arguments[0]; e.classList.remove("hidden"); e.scrollIntoView({ block: "center" });', input);
  return input;
}

async function waitForComplete(driver) {
  await driver.wait(
    () => driver.executeScript('return performance.getEntriesByName(arguments[0]).length > 0;', COMPLETE_MARK).catch(() => false),
    600_000,
    'the home list never completed',
  );
}

/** One start of a build: the three times, in ms. */
async function measureOnce(profile, build, files) {
  const program = await startProgram(profile, { program: build.program });
  try {
    const { driver } = program;
    await driver.manage().setTimeouts({ script: 600_000 });
    await waitForPage(driver);
    await waitForComplete(driver);
    const settings = await driver.wait(until.elementLocated(By.xpath('//aside//button[normalize-space()="הגדרות"]')), 120_000);
    await settings.click();
    await driver.wait(until.elementLocated(By.xpath('//*[@role="dialog"]//h2[normalize-space()="הגדרות ונתונים"]')), 120_000);

    await type(driver, 'סיסמת קובץ הייבוא (תיק בודד)', PASSWORD);
    const single = await fileInput(driver, 'single-case-import-file');
    await arm(driver, single, 'change', 'ההליך כבר שמור במחשב זה');
    await single.sendKeys(files.single);
    const question = await armedTime(driver);
    await driver.findElement(byText('button', 'ביטול')).click();
    await driver.wait(async () => (await driver.executeScript('return document.body.textContent;')).includes('הייבוא בוטל'), 120_000);

    await type(driver, 'סיסמת קובץ הגיבוי לשחזור', PASSWORD);
    const full = await fileInput(driver, 'full-restore-file');
    await arm(driver, full, 'change', 'ביצוע שחזור');
    await full.sendKeys(files.full);
    const preview = await armedTime(driver);
    const run = await driver.findElement(byText('button', 'ביצוע שחזור'));
    await arm(driver, run, 'click', 'המיזוג הושלם');
    await run.click();
    const merge = await armedTime(driver);
    // The practice as it was, for the next start.
    const removed = await invokeInPage(driver, 'delete_case', { caseId: files.freshCaseId });
    if (!removed.ok) throw new Error(`delete_case: ${JSON.stringify(removed.error)}`);
    return { question, preview, merge };
  } finally {
    await program.stop();
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const fmt = (ms) => `${Math.round(ms)} ms`;
const MEASURES = {
  question: 'choosing a one-case file of a stored case to the import\'s question',
  preview: 'choosing a full backup of one case to the restore\'s preview',
  merge: 'merging that one case, from "ביצוע שחזור" to the report',
};

for (const cases of SIZES) {
  const label = `${cases.toLocaleString('en-US')} cases x ${EVENTS_PER_CASE} events`;
  const profile = newProfile();
  try {
    const seeding = await startProgram(profile);
    try {
      await waitForPage(seeding.driver);
      await markTutorialSeen(seeding.driver);
      const started = performance.now();
      await seedPractice(seeding.driver, cases, EVENTS_PER_CASE);
      console.log(`${label}: seeded in ${fmt(performance.now() - started)}`);
    } finally {
      await seeding.stop();
    }
    const files = benchFiles(path.join(profile.home, 'bench-files'));
    // A first start of each build derives and keeps the home list's rows; it is not measured.
    for (const build of builds) {
      const program = await startProgram(profile, { program: build.program });
      try {
        await waitForPage(program.driver);
        await waitForComplete(program.driver);
      } finally {
        await program.stop();
      }
    }
    const samples = new Map(builds.map((build) => [build.label, []]));
    const loads = [];
    for (let run = 0; run < RUNS; run += 1) {
      // The builds in turn, the first one alternating, so that neither always follows the other.
      const order = run % 2 === 0 ? builds : [...builds].reverse();
      for (const build of order) {
        loads.push(currentLoad());
        samples.get(build.label).push(await measureOnce(profile, build, files));
      }
    }
    const load = median(loads);
    for (const build of builds) {
      const runs = samples.get(build.label);
      const figures = Object.fromEntries(Object.keys(MEASURES).map((key) => [key, median(runs.map((r) => r[key]))]));
      console.log(
        `${build.label}, ${label} (load ${load}): ` +
          Object.keys(MEASURES)
            .map((key) => `${key} ${fmt(figures[key])} [${runs.map((r) => fmt(r[key])).join(', ')}]`)
            .join('; '),
      );
      if (build.program !== programPath) continue;
      for (const [key, what] of Object.entries(MEASURES)) {
        const goal = cases === 2000 ? GOALS_AT_2000[key] : undefined;
        appendBenchRow({
          group: 'backup',
          measure: `window: ${what}, ${label} (median of ${RUNS})`,
          figure: fmt(figures[key]),
          goal: goal === undefined ? 'report' : `< ${goal / 1000} s`,
          met: goal === undefined ? null : figures[key] < goal,
          load,
        });
      }
    }
  } finally {
    profile.remove();
  }
}
