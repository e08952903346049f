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
import path from 'node:path';
import { By, until } from 'selenium-webdriver';
import { currentLoad } from '../../scripts/bench-rows.mjs';
import {
  armPageClock,
  EVENTS_PER_CASE,
  median,
  otherBuilds,
  PASSWORD,
  reportFigures,
  RUNS,
  SIZES,
  writeBenchFiles,
} from '../../frontend/bench/importPreview.mjs';
import { invokeInPage, markTutorialSeen, newProfile, programPath, startProgram, waitForPage } from './harness.mjs';
import { buildCase, seedPractice } from './practice.mjs';

// Set when every row of the home list is ready: the measure starts only then, so the list's own reads
// (every row derived at a build's first start on a profile) do not share the command queue with it.
const COMPLETE_MARK = 'orvalin:home-list-complete';

const builds = [
  { label: 'this build', program: programPath },
  ...otherBuilds(process.env.IMPORT_PREVIEW_COMPARE).map(({ label, path: program }) => ({ label, program })),
];

const byText = (tag, text) => By.xpath(`//${tag}[normalize-space()='${text}']`);
const inputLabelled = (label) => By.xpath(`//input[@id=//label[normalize-space()='${label}']/@for]`);

/** The two files: a stored case (number 7) changed, and a full backup of one case that is not stored. */
function benchFiles(folder) {
  const stored = buildCase(7, EVENTS_PER_CASE);
  const added = { ...stored.events[2], id: `${stored.caseRecord.id}_added`, note: 'אירוע מהקובץ' };
  const fresh = buildCase(99_999, EVENTS_PER_CASE);
  const files = writeBenchFiles(folder, {
    single: { caseRecord: { ...stored.caseRecord, alias: `${stored.caseRecord.alias} (מהקובץ)` }, events: [...stored.events, added] },
    fresh,
  });
  return { ...files, freshCaseId: fresh.caseRecord.id };
}

/** Arms the page's clock on `target` (see armPageClock). */
async function arm(driver, target, start, text) {
  await driver.executeScript(armPageClock, target, [start, text]);
}

async function armedTime(driver) {
  const deadline = Date.now() + 600_000;
  while (Date.now() < deadline) {
    const timing = await driver.executeScript('return window.__orvalinBenchTiming;');
    if (timing?.end !== undefined) return timing.end - timing.start;
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  const shown = await driver.executeScript('return document.querySelector("[role=dialog]")?.innerText ?? document.body.innerText;');
  throw new Error(`the page never showed its answer; it shows:\n${shown}`);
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
    // The button stays disabled while the dialog is busy with other work; a click before then is lost.
    await driver.wait(until.elementIsEnabled(run), 600_000, '"ביצוע שחזור" never became enabled');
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

const fmt = (ms) => `${Math.round(ms)} ms`;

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
    reportFigures({ where: 'window', cases, labels: builds.map((build) => build.label), samples: builds.map((build) => samples.get(build.label)), load: median(loads) });
  } finally {
    profile.remove();
  }
}
