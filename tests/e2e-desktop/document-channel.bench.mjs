// Benchmark (not a test): a 50 MiB document into the real program through the page's bridge and back
// out, with the time of each leg and the peak memory of the program and of its web process.
import { newProfile, peakMiB, processTree, startProgram, waitForPage } from './harness.mjs';

const MIB = 1024 * 1024;

const profile = newProfile();
const program = await startProgram(profile);
try {
  const { driver } = program;
  await waitForPage(driver);
  const size = Number(process.env.BENCH_MIB ?? 50) * MIB;
  const figures = await driver.executeAsyncScript(
    `const [size, done] = arguments;
    (async () => {
      const bridge = window.__ORVALIN_BRIDGE__;
      await bridge.invoke('create_case', { caseRecord: { id: 'bench', createdAt: '2026-01-01T00:00:00.000Z' },
        firstEvent: { id: 'bench_e', caseId: 'bench', recordedAt: '2026-01-01T00:00:00.000Z' } });
      const bytes = new Uint8Array(size);
      for (let i = 0; i < size; i += 65536) crypto.getRandomValues(bytes.subarray(i, Math.min(size, i + 65536)));
      bytes.set(new TextEncoder().encode('%PDF-1.7\\n'), 0);
      bytes.set(new TextEncoder().encode('\\n%%EOF\\n'), size - 7);
      const input = { id: 'bench_doc', caseId: 'bench', originalFilename: 'big.pdf', title: 'big', docType: 'other',
        tags: [], createdAt: '2026-01-01T00:00:00.000Z', associations: [] };
      const t0 = performance.now();
      const array = Array.from(bytes);
      const t1 = performance.now();
      // The contract's form: a plain array of numbers; the bridge sends it as raw bytes.
      await bridge.invoke('create_document_from_bytes', { input, fileBytes: array });
      const t2 = performance.now();
      const back = new Uint8Array(await bridge.invoke('get_document_file_bytes', { documentId: 'bench_doc' }));
      const t3 = performance.now();
      let same = back.length === bytes.length;
      for (let i = 0; same && i < back.length; i += 4096) same = back[i] === bytes[i];
      // A Uint8Array handed to the bridge as it is.
      await bridge.invoke('create_document_from_bytes', { input: { ...input, id: 'bench_doc_2' }, fileBytes: bytes });
      const t4 = performance.now();
      // The same array as JSON text in the body, as a plain fetch would send it.
      const text = JSON.stringify({ input: { ...input, id: 'bench_doc_3' }, fileBytes: array });
      const t5 = performance.now();
      const response = await fetch('/__cmd/create_document_from_bytes', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', 'X-Orvalin-Channel': window.__ORVALIN_AUTOMATION_CHANNEL_KEY__ },
        body: text,
      });
      await response.text();
      const t6 = performance.now();
      return { toArray: t1 - t0, upload: t2 - t1, download: t3 - t2, same, typed: t4 - t3, stringify: t5 - t4,
               jsonUpload: t6 - t5, jsonOk: response.status === 200 };
    })().then(done, (error) => done({ error: String(error?.message ?? JSON.stringify(error)) }));`,
    size,
  );
  const tree = processTree(process.pid);
  const programProcess = tree.find((p) => p.cmd.endsWith('/orvalin'));
  const webProcess = tree.find((p) => p.cmd.endsWith('WebKitWebProcess'));
  const networkProcess = tree.find((p) => p.cmd.endsWith('WebKitNetworkProcess'));
  console.log(`document of ${size / MIB} MiB through the real channel`);
  if (figures.error) {
    console.log(`  failed: ${figures.error}`);
  } else {
    const ms = (v) => `${v.toFixed(0)} ms`.padStart(9);
    console.log(`  Array.from(Uint8Array) in the page:                      ${ms(figures.toArray)}`);
    console.log(`  create_document_from_bytes, number array via the bridge: ${ms(figures.upload)}`);
    console.log(`  create_document_from_bytes, Uint8Array via the bridge:   ${ms(figures.typed)}`);
    console.log(`  JSON.stringify of the number array:                      ${ms(figures.stringify)}`);
    console.log(`  create_document_from_bytes, JSON text body (SAX path):   ${ms(figures.jsonUpload)} (${figures.jsonOk ? 'stored' : 'failed'})`);
    console.log(`  get_document_file_bytes (binary body):                   ${ms(figures.download)}`);
    console.log(`  bytes came back identical:                               ${figures.same}`);
  }
  console.log(`  peak memory: program ${peakMiB(programProcess?.pid)} MiB, web process ${peakMiB(webProcess?.pid)} MiB, ` +
    `network process ${peakMiB(networkProcess?.pid)} MiB`);
} finally {
  await program.stop();
  profile.remove();
}
