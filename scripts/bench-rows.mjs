// One place where every benchmark appends its figures for the table `make bench` prints at its end.
// A row is one JSON object per line in the file named by BENCH_RESULTS (by default
// test-artifacts/bench/results.jsonl under the repository root):
//   {"group": "home list", "measure": "...", "figure": "412 ms", "goal": "< 500 ms", "met": true, "load": 3.2}
// `met` is true or false when the figure can be held against its goal, and null when it cannot.
// `load` is the machine's load average over the last minute when the figure was taken: on a machine
// shared with other work a time is an upper bound, and the load says how far to trust it.

import { appendFileSync, mkdirSync } from 'node:fs';
import { loadavg } from 'node:os';
import { dirname, isAbsolute, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const repositoryRoot = resolve(dirname(fileURLToPath(import.meta.url)), '..');

/** The results file: BENCH_RESULTS (relative names are taken from the repository root) or the default. */
export function benchResultsPath(env = process.env) {
  const named = env.BENCH_RESULTS;
  if (!named) return resolve(repositoryRoot, 'test-artifacts/bench/results.jsonl');
  return isAbsolute(named) ? named : resolve(repositoryRoot, named);
}

/** The machine's load average over the last minute, to one decimal. */
export function currentLoad() {
  return Math.round(loadavg()[0] * 10) / 10;
}

/** Appends one row, with the load average of now unless the row names one; the folder is made when missing. */
export function appendBenchRow({ group, measure, figure, goal, met = null, load = currentLoad() }, env = process.env) {
  for (const [name, value] of Object.entries({ group, measure, figure, goal })) {
    if (typeof value !== 'string' || value === '') throw new TypeError(`bench row: ${name} must be a non-empty string`);
  }
  if (met !== null && typeof met !== 'boolean') throw new TypeError('bench row: met must be true, false or null');
  if (typeof load !== 'number' || !Number.isFinite(load) || load < 0) throw new TypeError('bench row: load must be a number');
  const file = benchResultsPath(env);
  mkdirSync(dirname(file), { recursive: true });
  appendFileSync(file, `${JSON.stringify({ group, measure, figure, goal, met, load })}\n`);
}
