// The import's question and the restore's preview in browser mode, in Debian's Chromium against the
// built front end (run `npm run build` first): with 200, 2,000 and 10,000 stored cases of 50 events each
// in IndexedDB, the time from choosing a one-case file of a stored case to the import's question, from
// choosing a full backup of one new case to the restore's preview, and from "ביצוע שחזור" to the
// merge's report. Each is taken in the page, from the file input's change (or the button's click) to the
// first change of the page that shows the answer; the median of three runs is kept.
//
// IMPORT_PREVIEW_DISTS="label=/path/to/dist,..." sets other builds of the front end beside this one, in
// the same browser, each on an origin (and a store) of its own, taken in turn (printed, not tabled).
// Each figure of this build is also appended to the benchmark table (scripts/bench-rows.mjs).

/* global process, window */
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { DIST_DIR, launchBrowser, startStaticServer } from '../e2e/support.mjs';
import { noLinks } from '../test/fixtures/eventLinks.mjs';
import { currentLoad } from '../../scripts/bench-rows.mjs';
import { armPageClock, EVENTS_PER_CASE, median, otherBuilds, PASSWORD, reportFigures, RUNS, SIZES, writeBenchFiles } from './importPreview.mjs';
import { seedBrowserCases } from './seedBrowserCases.mjs';

// The list is marked busy while rows are still being derived: the measure starts once it is whole.
const WHOLE_LIST_ROW = 'ul[aria-label="רשימת ההליכים"]:not([aria-busy]) > li';

const builds = [
  { label: 'this build', dist: DIST_DIR },
  ...otherBuilds(process.env.IMPORT_PREVIEW_DISTS).map(({ label, path }) => ({ label, dist: path })),
];

const work = mkdtempSync(join(tmpdir(), 'orvalin-import-bench-'));

/** Fifty events of a case, as a file holds them. */
function eventsOf(caseId, prefix) {
  return Array.from({ length: EVENTS_PER_CASE }, (_, e) => ({
    id: `${prefix}_${e}`,
    caseId,
    type: e === 0 ? 'PETITION_FILED' : 'HEARING_SCHEDULED',
    recordedAt: new Date(Date.UTC(2026, 2, 1) + e * 1000).toISOString(),
    status: 'active',
    ...(e === 0 ? {} : { occurredAt: '2026-04-01' }),
    ...noLinks(),
  }));
}

/** A one-case file of stored case number 7 under another name, and a full backup of one new case (named by `run`). */
function benchFiles(run) {
  const stored = 'case_bench_00007';
  const fresh = `case_from_file_${run}`;
  return writeBenchFiles(work, {
    tag: `-${run}`,
    single: {
      caseRecord: { id: stored, alias: 'הליך 7 (מהקובץ)', procedureType: 'civil_claim', courtGeneral: 'בית המשפט המחוזי', createdAt: '2026-01-01T00:07:00.000Z' },
      events: eventsOf(stored, `file_${run}`),
    },
    fresh: {
      caseRecord: { id: fresh, alias: 'הליך מגיבוי', procedureType: 'civil_claim', createdAt: '2026-03-01T10:00:00.000Z' },
      events: eventsOf(fresh, `fresh_${run}`),
    },
  });
}

/** Arms the page's clock on the element (see armPageClock). */
async function arm(locator, start, text) {
  await locator.evaluate(armPageClock, [start, text]);
}

async function armedTime(page) {
  const handle = await page.waitForFunction(() => window.__orvalinBenchTiming?.end !== undefined && window.__orvalinBenchTiming, null, {
    timeout: 600_000,
    polling: 20,
  });
  const timing = await handle.jsonValue();
  return timing.end - timing.start;
}

async function measureOnce(page, url, run) {
  const files = benchFiles(run);
  await page.goto(`${url}/`);
  await page.locator(WHOLE_LIST_ROW).first().waitFor({ timeout: 600_000 });
  await page.getByRole('complementary').getByRole('button', { name: 'הגדרות' }).click();
  const dialog = page.getByRole('dialog', { name: 'הגדרות ונתונים' });
  await dialog.getByLabel('סיסמת קובץ הייבוא (תיק בודד)').fill(PASSWORD);
  const single = dialog.getByTestId('single-case-import-file');
  await arm(single, 'change', 'ההליך כבר שמור במחשב זה');
  await single.setInputFiles(files.single);
  const question = await armedTime(page);
  await page.getByRole('dialog', { name: 'ההליך כבר שמור במחשב זה' }).getByRole('button', { name: 'ביטול' }).click();
  await dialog.getByText('הייבוא בוטל').waitFor();

  await dialog.getByLabel('סיסמת קובץ הגיבוי לשחזור').fill(PASSWORD);
  const full = dialog.getByTestId('full-restore-file');
  await arm(full, 'change', 'ביצוע שחזור');
  await full.setInputFiles(files.full);
  const preview = await armedTime(page);
  const button = dialog.getByRole('button', { name: 'ביצוע שחזור' });
  await arm(button, 'click', 'המיזוג הושלם');
  await button.click();
  const merge = await armedTime(page);
  return { question, preview, merge };
}

const servers = await Promise.all(builds.map((build) => startStaticServer(build.dist)));
try {
  for (const cases of SIZES) {
    const browser = await launchBrowser({ width: 1280, height: 900 });
    try {
      const page = await browser.context.newPage();
      // Each build's origin has a store of its own: each is seeded alike.
      for (const server of servers) {
        await page.goto(`${server.url}/`);
        await page.getByRole('heading', { name: 'אין הליכים פעילים' }).waitFor();
        await seedBrowserCases(page, cases, EVENTS_PER_CASE);
        // The first load derives and keeps every row; it is not measured.
        await page.goto(`${server.url}/`);
        await page.locator(WHOLE_LIST_ROW).first().waitFor({ timeout: 600_000 });
      }
      const samples = builds.map(() => []);
      const loads = [];
      for (let run = 0; run < RUNS; run += 1) {
        const order = run % 2 === 0 ? builds.keys() : [...builds.keys()].reverse();
        for (const at of order) {
          loads.push(currentLoad());
          samples[at].push(await measureOnce(page, servers[at].url, `${cases}_${run}`));
        }
      }
      reportFigures({ where: 'browser', cases, labels: builds.map((build) => build.label), samples, load: median(loads) });
    } finally {
      await browser.close();
    }
  }
} finally {
  await Promise.all(servers.map((server) => server.close()));
  rmSync(work, { recursive: true, force: true });
}
