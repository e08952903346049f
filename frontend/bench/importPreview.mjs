// What the import-preview benchmarks of the browser and of the real window share: the practice's
// sizes and goals, the two files each chooses, the page's clock, and how their figures are printed
// and tabled. Each benchmark drives its own browser; the measures and their meaning are one.

/* global console, document, MutationObserver, performance, process, window */
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { writeEncryptedFile } from '../test/fixtures/encryptedFile.mjs';
import { appendBenchRow } from '../../scripts/bench-rows.mjs';

export const SIZES = (process.env.IMPORT_PREVIEW_SIZES ?? '200,2000,10000').split(',').map(Number);
export const EVENTS_PER_CASE = 50;
export const RUNS = Number(process.env.IMPORT_PREVIEW_RUNS ?? 3);
export const PASSWORD = 'סיסמת-מדידה-ארוכה';
/** Goals at the practice's usual size, 2,000 cases. */
const GOALS_AT_2000 = { question: 1000, preview: 1000 };

export const MEASURES = {
  question: "choosing a one-case file of a stored case to the import's question",
  preview: "choosing a full backup of one case to the restore's preview",
  merge: 'merging that one case, from "ביצוע שחזור" to the report',
};

/** Other builds named in an environment value "label=path,...", in the order named. */
export function otherBuilds(value) {
  return (value ?? '')
    .split(',')
    .filter(Boolean)
    .map((entry) => {
      const at = entry.indexOf('=');
      return { label: entry.slice(0, at), path: entry.slice(at + 1) };
    });
}

/**
 * Writes the two files into `folder`: a one-case file of a stored case (`single`: its record and
 * events) and a full backup of one case that is not stored (`fresh`); gives their paths back.
 */
export function writeBenchFiles(folder, { single, fresh, tag = '' }) {
  mkdirSync(folder, { recursive: true });
  const singlePath = writeEncryptedFile(join(folder, `orvalin-${single.caseRecord.id}${tag}.json`), PASSWORD, {
    format: 'velmora-bundle-v1',
    exportedAt: '2026-03-06T10:00:00.000Z',
    case: single.caseRecord,
    events: single.events,
  });
  const fullPath = writeEncryptedFile(join(folder, `orvalin-backup${tag}.json`), PASSWORD, {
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
  return { single: singlePath, full: fullPath };
}

/**
 * Run in the page with the element and [start, text]: arms the page's clock, from the next `start`
 * event on the element (capture) to the first change of the page after which its text holds `text`.
 * Read back from `window.__orvalinBenchTiming` ({start, end}).
 */
export function armPageClock(target, [start, text]) {
  const timing = (window.__orvalinBenchTiming = {});
  target.addEventListener(start, () => (timing.start = performance.now()), { once: true, capture: true });
  const observer = new MutationObserver(() => {
    if (timing.start !== undefined && document.body.textContent.includes(text)) {
      timing.end = performance.now();
      observer.disconnect();
    }
  });
  observer.observe(document.body, { childList: true, subtree: true, characterData: true });
}

export const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const fmt = (ms) => `${Math.round(ms)} ms`;

/**
 * Prints each build's medians and runs at one size, and tables the first build's (this build's)
 * figures against their goals. `samples[i]` are the runs of `labels[i]`; `where` names the mode.
 */
export function reportFigures({ where, cases, labels, samples, load }) {
  const label = `${cases.toLocaleString('en-US')} cases x ${EVENTS_PER_CASE} events`;
  labels.forEach((build, at) => {
    const runs = samples[at];
    const figures = Object.fromEntries(Object.keys(MEASURES).map((key) => [key, median(runs.map((r) => r[key]))]));
    console.log(
      `${build}, ${label} (load ${load}): ` +
        Object.keys(MEASURES)
          .map((key) => `${key} ${fmt(figures[key])} [${runs.map((r) => fmt(r[key])).join(', ')}]`)
          .join('; '),
    );
    if (at !== 0) return;
    for (const [key, what] of Object.entries(MEASURES)) {
      const goal = cases === 2000 ? GOALS_AT_2000[key] : undefined;
      appendBenchRow({
        group: 'backup',
        measure: `${where}: ${what}, ${label} (median of ${RUNS})`,
        figure: fmt(figures[key]),
        goal: goal === undefined ? 'report' : `< ${goal / 1000} s`,
        met: goal === undefined ? null : figures[key] < goal,
        load,
      });
    }
  });
}
