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

/* global Buffer, console, document, performance, process, window, MutationObserver */
import { createCipheriv, pbkdf2Sync, randomBytes } from 'node:crypto';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { DIST_DIR, launchBrowser, startStaticServer } from '../e2e/support.mjs';
import { noLinks } from '../test/fixtures/eventLinks.mjs';
import { appendBenchRow, currentLoad } from '../../scripts/bench-rows.mjs';
import { seedBrowserCases } from './seedBrowserCases.mjs';

const SIZES = (process.env.IMPORT_PREVIEW_SIZES ?? '200,2000,10000').split(',').map(Number);
const EVENTS_PER_CASE = 50;
const RUNS = Number(process.env.IMPORT_PREVIEW_RUNS ?? 3);
const PASSWORD = 'סיסמת-מדידה-ארוכה';
/** Goals at the practice's usual size, 2,000 cases. */
const GOALS_AT_2000 = { question: 1000, preview: 1000 };
// The list is marked busy while rows are still being derived: the measure starts once it is whole.
const WHOLE_LIST_ROW = 'ul[aria-label="רשימת ההליכים"]:not([aria-busy]) > li';

const builds = [
  { label: 'this build', dist: DIST_DIR },
  ...(process.env.IMPORT_PREVIEW_DISTS ?? '')
    .split(',')
    .filter(Boolean)
    .map((entry) => ({ label: entry.slice(0, entry.indexOf('=')), dist: entry.slice(entry.indexOf('=') + 1) })),
];

const work = mkdtempSync(join(tmpdir(), 'orvalin-import-bench-'));

/** A file encrypted as the program's envelope, written with Node's own crypto. */
function encryptedFile(name, value) {
  const salt = randomBytes(16);
  const iv = randomBytes(12);
  const key = pbkdf2Sync(Buffer.from(PASSWORD, 'utf8'), salt, 250_000, 32, 'sha256');
  const cipher = createCipheriv('aes-256-gcm', key, iv);
  const body = Buffer.concat([cipher.update(JSON.stringify(value), 'utf8'), cipher.final(), cipher.getAuthTag()]);
  const envelope = { format: 'velmora-encrypted-v1', salt: salt.toString('base64'), iv: iv.toString('base64'), ciphertext: body.toString('base64') };
  const path = join(work, name);
  writeFileSync(path, JSON.stringify(envelope, null, 2));
  return path;
}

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
  const single = encryptedFile(`orvalin-${stored}-${run}.json`, {
    format: 'velmora-bundle-v1',
    exportedAt: '2026-03-06T10:00:00.000Z',
    case: { id: stored, alias: 'הליך 7 (מהקובץ)', procedureType: 'civil_claim', courtGeneral: 'בית המשפט המחוזי', createdAt: '2026-01-01T00:07:00.000Z' },
    events: eventsOf(stored, `file_${run}`),
  });
  const fresh = `case_from_file_${run}`;
  const events = eventsOf(fresh, `fresh_${run}`);
  const full = encryptedFile(`orvalin-backup-${run}.json`, {
    format: 'velmora-full-backup-v1',
    formatVersion: 1,
    schemaVersion: 2,
    exportedAt: '2026-03-06T10:00:00.000Z',
    appVersion: '0.3.3',
    caseCount: 1,
    eventCount: events.length,
    documentCount: 0,
    cases: [{ id: fresh, alias: 'הליך מגיבוי', procedureType: 'civil_claim', createdAt: '2026-03-01T10:00:00.000Z' }],
    events,
    documents: [],
    documentAssociations: [],
    documentFiles: [],
  });
  return { single, full };
}

/** Arms the page's clock: from the next `start` event on the element to the first change after which the page's text holds `text`. */
async function arm(locator, start, text) {
  await locator.evaluate(
    (target, [start, text]) => {
      const timing = (window.__orvalinBenchTiming = {});
      target.addEventListener(start, () => (timing.start = performance.now()), { once: true, capture: true });
      const observer = new MutationObserver(() => {
        if (timing.start !== undefined && document.body.textContent.includes(text)) {
          timing.end = performance.now();
          observer.disconnect();
        }
      });
      observer.observe(document.body, { childList: true, subtree: true, characterData: true });
    },
    [start, text],
  );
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

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const fmt = (ms) => `${Math.round(ms)} ms`;
const MEASURES = {
  question: 'choosing a one-case file of a stored case to the import\'s question',
  preview: 'choosing a full backup of one case to the restore\'s preview',
  merge: 'merging that one case, from "ביצוע שחזור" to the report',
};

const servers = await Promise.all(builds.map((build) => startStaticServer(build.dist)));
try {
  for (const cases of SIZES) {
    const label = `${cases.toLocaleString('en-US')} cases x ${EVENTS_PER_CASE} events`;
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
      const load = median(loads);
      builds.forEach((build, at) => {
        const runs = samples[at];
        const figures = Object.fromEntries(Object.keys(MEASURES).map((key) => [key, median(runs.map((r) => r[key]))]));
        console.log(
          `${build.label}, ${label} (load ${load}): ` +
            Object.keys(MEASURES)
              .map((key) => `${key} ${fmt(figures[key])} [${runs.map((r) => fmt(r[key])).join(', ')}]`)
              .join('; '),
        );
        if (at !== 0) return;
        for (const [key, what] of Object.entries(MEASURES)) {
          const goal = cases === 2000 ? GOALS_AT_2000[key] : undefined;
          appendBenchRow({
            group: 'backup',
            measure: `browser: ${what}, ${label} (median of ${RUNS})`,
            figure: fmt(figures[key]),
            goal: goal === undefined ? 'report' : `< ${goal / 1000} s`,
            met: goal === undefined ? null : figures[key] < goal,
            load,
          });
        }
      });
    } finally {
      await browser.close();
    }
  }
} finally {
  await Promise.all(servers.map((server) => server.close()));
  rmSync(work, { recursive: true, force: true });
}
