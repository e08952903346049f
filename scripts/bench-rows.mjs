// One place where every benchmark appends its figures for the table `make bench` prints at its end.
// A row is one JSON object per line in the file named by BENCH_RESULTS (by default
// test-artifacts/bench/results.jsonl under the repository root):
//   {"group": "home list", "measure": "...", "figure": "412 ms", "goal": "< 500 ms", "met": true}
// `met` is true or false when the figure can be held against its goal, and null when it cannot.

import { appendFileSync, mkdirSync } from 'node:fs';
import { dirname, isAbsolute, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const repositoryRoot = resolve(dirname(fileURLToPath(import.meta.url)), '..');

/** The results file: BENCH_RESULTS (relative names are taken from the repository root) or the default. */
export function benchResultsPath(env = process.env) {
  const named = env.BENCH_RESULTS;
  if (!named) return resolve(repositoryRoot, 'test-artifacts/bench/results.jsonl');
  return isAbsolute(named) ? named : resolve(repositoryRoot, named);
}

/** Appends one row; the folder is made when missing. */
export function appendBenchRow({ group, measure, figure, goal, met = null }, env = process.env) {
  for (const [name, value] of Object.entries({ group, measure, figure, goal })) {
    if (typeof value !== 'string' || value === '') throw new TypeError(`bench row: ${name} must be a non-empty string`);
  }
  if (met !== null && typeof met !== 'boolean') throw new TypeError('bench row: met must be true, false or null');
  const file = benchResultsPath(env);
  mkdirSync(dirname(file), { recursive: true });
  appendFileSync(file, `${JSON.stringify({ group, measure, figure, goal, met })}\n`);
}
