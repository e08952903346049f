// Benchmark (not a test): documents of 1 MiB and 50 MiB into the real program through the page's bridge and
// back out, in the form the front end sends them (a Uint8Array), with the time of each leg, the older forms
// measured beside them in the same run, and the peak memory of the program and of its web process.
// Appends the store and read-back figures to the benchmark table.
import { loadavg } from 'node:os';
import { appendBenchRow } from '../../scripts/bench-rows.mjs';
import { newProfile, peakMiB, processTree, startProgram, waitForPage } from './harness.mjs';

const MIB = 1024 * 1024;
const GOAL_MS = 1000;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (v) => `${v.toFixed(0)} ms`;

const profile = newProfile();
const program = await startProgram(profile);
try {
  const { driver } = program;
  await waitForPage(driver);
  await driver.manage().setTimeouts({ script: 600000 });
  await driver.executeAsyncScript(
    `const done = arguments[0];
    window.__ORVALIN_BRIDGE__.invoke('create_case', { caseRecord: { id: 'bench', createdAt: '2026-01-01T00:00:00.000Z',
        alias: 'מדידת מסמכים', procedureType: 'administrative_petition' },
      firstEvent: { id: 'bench_e', caseId: 'bench', recordedAt: '2026-01-01T00:00:00.000Z', type: 'filed', status: 'active' } }).then(done, done);`,
  );

  // Stores the same document `runs` times under new identifiers and reads each back; every byte is compared.
  const measure = (mib, runs, older) =>
    driver.executeAsyncScript(
      `const [size, runs, older, done] = arguments;
      (async () => {
        const bridge = window.__ORVALIN_BRIDGE__;
        const bytes = new Uint8Array(size);
        for (let i = 0; i < size; i += 65536) crypto.getRandomValues(bytes.subarray(i, Math.min(size, i + 65536)));
        bytes.set(new TextEncoder().encode('%PDF-1.7\\n'), 0);
        bytes.set(new TextEncoder().encode('\\n%%EOF\\n'), size - 7);
        const input = (id) => ({ id, caseId: 'bench', originalFilename: 'big.pdf', title: 'big', docType: 'other',
          tags: [], createdAt: '2026-01-01T00:00:00.000Z', associations: [] });
        const same = (back) => {
          if (back.length !== bytes.length) return false;
          for (let i = 0; i < back.length; i++) if (back[i] !== bytes[i]) return false;
          return true;
        };
        const store = [];
        const read = [];
        let identical = true;
        for (let run = 0; run < runs; run++) {
          const id = 'doc_' + size + '_' + run;
          const t0 = performance.now();
          await bridge.invoke('create_document_from_bytes', { input: input(id), fileBytes: bytes });
          const t1 = performance.now();
          const back = new Uint8Array(await bridge.invoke('get_document_file_bytes', { documentId: id }));
          const t2 = performance.now();
          store.push(t1 - t0);
          read.push(t2 - t1);
          identical = identical && same(back);
        }
        const figures = { store, read, identical };
        if (older) {
          // The form the front end used before: the bytes spelled out as an array of numbers, which the
          // bridge turns back into bytes.
          let t = performance.now();
          const array = Array.from(bytes);
          figures.toArray = performance.now() - t;
          t = performance.now();
          await bridge.invoke('create_document_from_bytes', { input: input('doc_array_' + size), fileBytes: array });
          figures.arrayUpload = performance.now() - t;
          // The same array as JSON text in the body, as a plain fetch would send it (the dispatcher's
          // streaming reader).
          t = performance.now();
          const text = JSON.stringify({ input: input('doc_json_' + size), fileBytes: array });
          figures.stringify = performance.now() - t;
          t = performance.now();
          const response = await fetch('/__cmd/create_document_from_bytes', {
            method: 'POST',
            headers: { 'Content-Type': 'application/json', 'X-Orvalin-Channel': window.__ORVALIN_AUTOMATION_CHANNEL_KEY__ },
            body: text,
          });
          await response.text();
          figures.jsonUpload = performance.now() - t;
          figures.jsonOk = response.status === 200;
        }
        return figures;
      })().then(done, (error) => done({ error: String(error?.message ?? JSON.stringify(error)) }));`,
      mib * MIB,
      runs,
      older,
    );

  // The figures move with the machine's load; it is printed beside them.
  console.log(`load average at the start: ${loadavg()[0].toFixed(1)}`);
  const failures = [];
  for (const [mib, runs] of [
    [1, 7],
    [50, 5],
  ]) {
    const figures = await measure(mib, runs, mib === 50 && process.env.BENCH_OLDER_FORMS !== '0');
    console.log(`document of ${mib} MiB through the real channel (${runs} runs)`);
    if (figures.error) {
      console.log(`  failed: ${figures.error}`);
      failures.push(`${mib} MiB: ${figures.error}`);
      continue;
    }
    const store = median(figures.store);
    const read = median(figures.read);
    const best = (values) => ms(Math.min(...values));
    console.log(`  create_document_from_bytes, Uint8Array (the front end's form): median ${ms(store)}, best ${best(figures.store)}; runs ${figures.store.map(ms).join(', ')}`);
    console.log(`  get_document_file_bytes (binary answer):                     median ${ms(read)}, best ${best(figures.read)}; runs ${figures.read.map(ms).join(', ')}`);
    console.log(`  bytes came back identical:                                   ${figures.identical}`);
    if (figures.toArray !== undefined) {
      console.log(`  older form: Array.from(Uint8Array) in the page:              ${ms(figures.toArray)}`);
      console.log(`  older form: number array via the bridge:                     ${ms(figures.arrayUpload)} (${ms(figures.toArray + figures.arrayUpload)} with the conversion)`);
      console.log(`  older form: JSON.stringify of the number array:              ${ms(figures.stringify)}`);
      console.log(`  older form: JSON text body (streaming reader):               ${ms(figures.jsonUpload)} (${figures.jsonOk ? 'stored' : 'failed'})`);
    }
    if (!figures.identical) failures.push(`${mib} MiB: the bytes read back differ from those stored`);
    appendBenchRow({ group: 'documents', measure: `${mib} MiB PDF stored through the window (median of ${runs})`, figure: ms(store), goal: `< ${GOAL_MS} ms`, met: store < GOAL_MS && figures.identical });
    appendBenchRow({ group: 'documents', measure: `${mib} MiB PDF read back through the window (median of ${runs})`, figure: ms(read), goal: `< ${GOAL_MS} ms`, met: read < GOAL_MS && figures.identical });
  }
  const tree = processTree(process.pid);
  const programProcess = tree.find((p) => p.cmd.endsWith('/orvalin'));
  const webProcess = tree.find((p) => p.cmd.endsWith('WebKitWebProcess'));
  console.log(`  peak memory: program ${peakMiB(programProcess?.pid)} MiB, web process ${peakMiB(webProcess?.pid)} MiB`);
  if (failures.length > 0) {
    console.error(failures.join('\n'));
    process.exitCode = 1;
  }
} finally {
  await program.stop();
  profile.remove();
}
