// The collector behind the one table of `make bench`: rows written by several benchmarks, some lines
// broken, some texts holding the table's own separator.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { execFileSync } from 'node:child_process';
import { appendBenchRow, benchResultsPath } from '../../scripts/bench-rows.mjs';
import { formatBenchTable, parseBenchRows } from '../../scripts/bench-table.mjs';

const script = new URL('../../scripts/bench-table.mjs', import.meta.url).pathname;

test('rows from several benchmarks print as one table, grouped in first-seen order, broken lines reported', () => {
  const folder = mkdtempSync(join(tmpdir(), 'bench-table-'));
  try {
    const env = { BENCH_RESULTS: join(folder, 'nested', 'results.jsonl') };
    appendBenchRow({ group: 'home list', measure: 'painted rows, 2,000 cases', figure: '412 ms', goal: '< 500 ms', met: true, load: 2 }, env);
    appendBenchRow({ group: 'vault', measure: 'write | read 50 MiB', figure: '1.4x', goal: '<= 1.25x', met: false, load: 14.25 }, env);
    appendBenchRow({ group: 'home list', measure: 'peak heap, 2,000 cases', figure: '38 MiB', goal: 'report', load: 0 }, env);
    // A row written before rows carried the load.
    execFileSync('sh', ['-c', `printf '{"group":"start","measure":"empty","figure":"0.9 s","goal":"< 1 s","met":true}\\n' >> "$BENCH_RESULTS"`], {
      env: { ...process.env, ...env },
    });
    // A benchmark that died half-way through a line, and a row without its figure.
    execFileSync('sh', ['-c', `printf '{"group":"start"\\n{"group":"x","measure":"m","goal":"g"}\\n' >> "$BENCH_RESULTS"`], {
      env: { ...process.env, ...env },
    });

    const output = execFileSync(process.execPath, [script], { env: { ...process.env, ...env }, encoding: 'utf8' });
    const tableLines = output.split('\n').filter((line) => line.startsWith('| '));
    assert.deepEqual(tableLines, [
      '| group | measure | figure | goal | met | load |',
      '| home list | painted rows, 2,000 cases | 412 ms | < 500 ms | yes | 2.0 |',
      '| home list | peak heap, 2,000 cases | 38 MiB | report | - | 0.0 |',
      '| vault | write \\| read 50 MiB | 1.4x | <= 1.25x | NO | 14.3 |',
      '| start | empty | 0.9 s | < 1 s | yes | - |',
    ]);
    assert.match(output, /4 figures: 2 meet their goal, 1 do not, 1 without a verdict/);
    assert.match(output, /Not a benchmark row, line 5: \{"group":"start"/);
    assert.match(output, /Not a benchmark row, line 6:/);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

test('a row is refused before it is written when a field is missing or met is not a verdict', () => {
  const folder = mkdtempSync(join(tmpdir(), 'bench-table-'));
  try {
    const env = { BENCH_RESULTS: join(folder, 'results.jsonl') };
    assert.throws(() => appendBenchRow({ group: 'start', measure: 'empty', figure: '', goal: '< 1 s' }, env));
    assert.throws(() => appendBenchRow({ group: 'start', measure: 'empty', figure: '1 s', goal: '< 1 s', met: 'yes' }, env));
    assert.throws(() => appendBenchRow({ group: 'start', measure: 'empty', figure: '1 s', goal: '< 1 s', load: 'busy' }, env));
    appendBenchRow({ group: 'start', measure: 'empty', figure: '0.8 s', goal: '< 1 s', met: true }, env);
    const [row] = parseBenchRows(readFileSync(env.BENCH_RESULTS, 'utf8')).rows;
    // Without a load of its own, a row carries the machine's load average of the moment.
    assert.equal(typeof row.load, 'number');
    assert.ok(row.load >= 0);
    assert.deepEqual({ ...row, load: 0 }, { group: 'start', measure: 'empty', figure: '0.8 s', goal: '< 1 s', met: true, load: 0 });
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

test('a relative results name is taken from the repository root, whatever folder the benchmark runs in', () => {
  const root = new URL('../../', import.meta.url).pathname;
  assert.equal(benchResultsPath({ BENCH_RESULTS: 'out/r.jsonl' }), join(root, 'out/r.jsonl'));
  assert.equal(benchResultsPath({}), join(root, 'test-artifacts/bench/results.jsonl'));
  assert.equal(formatBenchTable([]).split('\n')[0], '| group | measure | figure | goal | met | load |');
});
