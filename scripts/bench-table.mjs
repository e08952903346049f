#!/usr/bin/env node
// Prints the one table of `make bench`: every row the benchmarks appended to the results file
// (see bench-rows.mjs), as Markdown: group | measure | figure | goal | met | load (the machine's load
// average when the figure was taken; "-" for a row that has none). Rows keep the order they
// were written in, gathered by group in the order each group first appeared. A line that is not a
// row is reported below the table, never dropped in silence.

import { readFileSync, existsSync } from 'node:fs';
import { pathToFileURL } from 'node:url';
import { benchResultsPath } from './bench-rows.mjs';

/** Reads the JSONL text: the rows, and the lines that could not be read as a row (with their numbers). */
export function parseBenchRows(text) {
  const rows = [];
  const rejected = [];
  text.split('\n').forEach((line, index) => {
    if (line.trim() === '') return;
    let row;
    try {
      row = JSON.parse(line);
    } catch {
      rejected.push({ line: index + 1, text: line });
      return;
    }
    const fields = ['group', 'measure', 'figure', 'goal'];
    const valid =
      row !== null &&
      typeof row === 'object' &&
      fields.every((name) => typeof row[name] === 'string') &&
      (row.met === undefined || row.met === null || typeof row.met === 'boolean') &&
      (row.load === undefined || row.load === null || (typeof row.load === 'number' && Number.isFinite(row.load)));
    if (valid) rows.push({ ...row, met: row.met ?? null, load: row.load ?? null });
    else rejected.push({ line: index + 1, text: line });
  });
  return { rows, rejected };
}

function cell(value) {
  return String(value).replace(/\\/g, '\\\\').replace(/\|/g, '\\|').replace(/\r?\n/g, ' ');
}

function metText(met) {
  if (met === true) return 'yes';
  if (met === false) return 'NO';
  return '-';
}

/** The Markdown table of the rows, grouped by group (first appearance order), plus a count line. */
export function formatBenchTable(rows) {
  const groups = [];
  const byGroup = new Map();
  for (const row of rows) {
    if (!byGroup.has(row.group)) {
      byGroup.set(row.group, []);
      groups.push(row.group);
    }
    byGroup.get(row.group).push(row);
  }
  const lines = ['| group | measure | figure | goal | met | load |', '|---|---|---|---|---|---|'];
  for (const group of groups) {
    for (const row of byGroup.get(group)) {
      const load = typeof row.load === 'number' ? row.load.toFixed(1) : '-';
      lines.push(`| ${[row.group, row.measure, row.figure, row.goal, metText(row.met), load].map(cell).join(' | ')} |`);
    }
  }
  const met = rows.filter((row) => row.met === true).length;
  const missed = rows.filter((row) => row.met === false).length;
  lines.push('', `${rows.length} figures: ${met} meet their goal, ${missed} do not, ${rows.length - met - missed} without a verdict.`);
  return lines.join('\n');
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? '').href) {
  const file = benchResultsPath();
  if (!existsSync(file)) {
    console.log(`No benchmark figures: ${file} does not exist.`);
  } else {
    const { rows, rejected } = parseBenchRows(readFileSync(file, 'utf8'));
    console.log(`\nBenchmark figures (${file}):\n`);
    console.log(formatBenchTable(rows));
    for (const bad of rejected) console.log(`Not a benchmark row, line ${bad.line}: ${bad.text}`);
  }
}
