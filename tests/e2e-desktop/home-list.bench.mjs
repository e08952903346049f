// Benchmark (not a test): the home list in the real window, with no cases and with 200, 2,000 and
// 10,000 cases of 50 events each, seeded through the page's bridge. For each size the program is started
// again on the same profile and timed from the start of its process to the first painted frame of the
// list (the page's mark, against the process's start time from /proc): this first start after seeding
// derives every case's list row; then the page is loaded again three times and timed from navigation to
// painted rows, and the web process's peak memory is read; last, the program is started once more and
// timed again (a later start, which reads the rows the first one kept).
// Each figure is also appended to the benchmark table (scripts/bench-rows.mjs).
import { readFileSync } from 'node:fs';
import { appendBenchRow } from '../../scripts/bench-rows.mjs';
import { markTutorialSeen, newProfile, peakMiB, processTree, startProgram, waitForPage } from './harness.mjs';
import { seedPractice } from './practice.mjs';

const SIZES = (process.env.HOME_LIST_SIZES ?? '0,200,2000,10000').split(',').map(Number);
const EVENTS_PER_CASE = 50;
const MARK = 'orvalin:home-list-painted';
// Set when every row of the list is ready for the first time (the first rows may be painted before).
const COMPLETE_MARK = 'orvalin:home-list-complete';
/** Starts after the first one on the same profile, for the later-start figure. */
const LATER_STARTS = 3;

const TICKS_PER_SECOND = 100; // USER_HZ on Linux

/**
 * When a process started, in ms since the epoch (to the clock tick, 10 ms). The boot time is taken as
 * now less the uptime (both to 10 ms), not from /proc/stat's btime: btime is cut to the whole second,
 * which put every start up to a second too early.
 */
function processStartMs(pid) {
  const bootMs = Date.now() - Number(readFileSync('/proc/uptime', 'utf8').split(' ')[0]) * 1000;
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return bootMs + (Number(fields[19]) / TICKS_PER_SECOND) * 1000;
}

/**
 * Time from the start of the program's process to the painted list (its first rows) and to the list
 * with every row, and the page's own share of the first.
 */
async function timedStart(driver) {
  const core = processTree(process.pid).find((p) => p.cmd.endsWith('/orvalin'));
  if (!core) throw new Error('the program process was not found');
  const spawned = processStartMs(core.pid);
  const mark = await pageMark(driver, MARK);
  const complete = await pageMark(driver, COMPLETE_MARK);
  return { startMs: mark.epoch - spawned, completeMs: complete.epoch - spawned, sinceNavigation: mark.sinceNavigation };
}

/** Waits for one of the page's marks; its time in ms since the epoch and since the page's navigation. */
async function pageMark(driver, name) {
  const deadline = Date.now() + 300_000;
  while (Date.now() < deadline) {
    const mark = await driver
      .executeScript(
        `const mark = performance.getEntriesByName(arguments[0])[0];
         return mark ? { sinceNavigation: mark.startTime, epoch: performance.timeOrigin + mark.startTime } : null;`,
        name,
      )
      .catch(() => null);
    if (mark) return mark;
    await new Promise((r) => setTimeout(r, 20));
  }
  throw new Error(`the page never set ${name}`);
}

/** Waits for the page's painted-list mark. */
const paintedMark = (driver) => pageMark(driver, MARK);

const fmt = (ms) => `${Math.round(ms)} ms`;

/** One start figure for the table, with the goal of its size (none, or 2,000 cases). */
function appendStartRow(cases, what, startMs) {
  const goal = cases === 0 ? 800 : cases === 2000 ? 1500 : undefined;
  appendBenchRow({
    group: 'start',
    measure: `window: program start to painted list, ${what}`,
    figure: fmt(startMs),
    goal: goal === undefined ? 'report' : `< ${goal / 1000} s`,
    met: goal === undefined ? null : startMs < goal,
  });
}
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

for (const cases of SIZES) {
  const label = cases === 0 ? 'no cases' : `${cases.toLocaleString('en-US')} cases x ${EVENTS_PER_CASE} events`;
  const profile = newProfile();
  try {
    // First start: the tutorial marked seen, the cases written.
    let program = await startProgram(profile);
    try {
      await waitForPage(program.driver);
      await markTutorialSeen(program.driver);
      const started = performance.now();
      if (cases > 0) await seedPractice(program.driver, cases, EVENTS_PER_CASE);
      console.log(`${label}: seeded in ${fmt(performance.now() - started)}`);
    } finally {
      await program.stop();
    }

    // The first start after seeding: the same profile, the program started again; the page derives
    // every case's list row (and keeps them).
    program = await startProgram(profile);
    let first;
    try {
      first = await timedStart(program.driver);

      const reloads = [];
      for (let run = 0; run < 3; run += 1) {
        await program.driver.navigate().refresh();
        await waitForPage(program.driver);
        reloads.push((await paintedMark(program.driver)).sinceNavigation);
      }
      const web = processTree(process.pid).find((p) => p.cmd.endsWith('WebKitWebProcess'));
      const webPeak = peakMiB(web?.pid);
      console.log(
        `home list in the window, ${label}: start to painted list ${fmt(first.startMs)}, to every row ${fmt(first.completeMs)} ` +
          `(page navigation to painted list at that start ${fmt(first.sinceNavigation)}); ` +
          `reload to painted list ${reloads.map(fmt).join(', ')}; web process peak ${webPeak} MiB`,
      );

      if (cases > 0) {
        appendStartRow(cases, `${label}, first start after seeding or an update (every row derived), the first rows`, first.startMs);
        appendBenchRow({
          group: 'start',
          measure: `window: program start to every row painted, ${label}, first start after seeding or an update`,
          figure: fmt(first.completeMs),
          goal: 'report',
          met: null,
        });
      }
      if (cases > 0) {
        const reload = median(reloads);
        const rowsGoal = cases <= 2000 ? 500 : undefined;
        appendBenchRow({
          group: 'home list',
          measure: `window: page load to painted rows, ${label} (median of 3)`,
          figure: fmt(reload),
          goal: rowsGoal === undefined ? 'report' : `< ${rowsGoal} ms`,
          met: rowsGoal === undefined ? null : reload < rowsGoal,
        });
      }
      const memoryGoal = { 2000: 450, 10000: 600 }[cases];
      appendBenchRow({
        group: 'home list',
        measure: `window: web process peak memory, ${label}`,
        figure: `${webPeak} MiB`,
        goal: memoryGoal === undefined ? 'report' : `< ${memoryGoal} MiB`,
        met: memoryGoal === undefined ? null : webPeak < memoryGoal,
      });
    } finally {
      await program.stop();
    }

    // Later starts: the rows kept by the first one are read, not derived again. A start is one sample
    // on a shared machine, so three are taken (and, with no cases, the first one joins them).
    const later = [];
    for (let run = 0; run < LATER_STARTS; run += 1) {
      program = await startProgram(profile);
      try {
        later.push(await timedStart(program.driver));
      } finally {
        await program.stop();
      }
    }
    console.log(
      `home list in the window, ${label}: later starts (rows kept) to painted list ` +
        `${later.map((s) => fmt(s.startMs)).join(', ')} ` +
        `(page navigation to painted list ${later.map((s) => fmt(s.sinceNavigation)).join(', ')})`,
    );
    if (cases === 0) {
      const starts = [first, ...later].map((s) => s.startMs);
      appendStartRow(cases, `${label} (median of ${starts.length} starts)`, median(starts));
      // Where that time goes: the part before the page's navigation begins (the program, the window,
      // the engine's processes) and the page's own part from there to the painted list.
      const engine = [first, ...later].map((s) => s.startMs - s.sinceNavigation);
      const page = [first, ...later].map((s) => s.sinceNavigation);
      appendBenchRow({
        group: 'start',
        measure: `window: program start to the page's navigation (the window and the engine's processes), ${label} (median of ${engine.length})`,
        figure: fmt(median(engine)),
        goal: 'report',
        met: null,
      });
      appendBenchRow({
        group: 'start',
        measure: `window: page navigation to painted list at a program start, ${label} (median of ${page.length})`,
        figure: fmt(median(page)),
        goal: 'report',
        met: null,
      });
    } else {
      appendStartRow(cases, `${label}, a later start (rows kept; median of ${later.length})`, median(later.map((s) => s.startMs)));
    }
  } finally {
    profile.remove();
  }
}
