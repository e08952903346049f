// Requests no page of ours sends, made by a script in the window: the program answers each with an
// error and keeps serving.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { invokeInPage, newProfile, startProgram, waitForPage } from './harness.mjs';

// Posts a body exactly as given (the bridge would have to build it as a value first), with the channel's
// key that the driven window shows its page, and reports the status and the body of the answer.
async function postRaw(driver, command, body) {
  return driver.executeAsyncScript(
    `const [command, body, done] = arguments;
     const headers = { 'Content-Type': 'application/json', 'X-Orvalin-Channel': window.__ORVALIN_AUTOMATION_CHANNEL_KEY__ };
     fetch('/__cmd/' + command, { method: 'POST', headers, body, cache: 'no-store' })
       .then(async (r) => done({ status: r.status, text: await r.text() }), (e) => done({ status: 0, text: String(e) }));`,
    command,
    body,
  );
}

// Posts a body in the bridge's byte framing whose header declares the given lengths, followed by exactly
// the JSON text and the bytes given (so that the two can disagree).
async function postFramed(driver, command, { json, declaredJson, declared, carried }) {
  return driver.executeAsyncScript(
    `const [command, json, declaredJson, declared, carried, done] = arguments;
     const text = new TextEncoder().encode(json);
     const header = new DataView(new ArrayBuffer(8 + 4 * declared.length));
     header.setUint32(0, declaredJson ?? text.length, true);
     header.setUint32(4, declared.length, true);
     declared.forEach((n, i) => header.setUint32(8 + 4 * i, n, true));
     const tail = new TextEncoder().encode(carried);
     const body = new Uint8Array(header.byteLength + text.length + tail.length);
     body.set(new Uint8Array(header.buffer), 0);
     body.set(text, header.byteLength);
     body.set(tail, header.byteLength + text.length);
     const headers = { 'Content-Type': 'application/x-orvalin-bytes', 'X-Orvalin-Channel': window.__ORVALIN_AUTOMATION_CHANNEL_KEY__ };
     fetch('/__cmd/' + command, { method: 'POST', headers, body: body.buffer, cache: 'no-store' })
       .then(async (r) => done({ status: r.status, text: await r.text() }), (e) => done({ status: 0, text: String(e) }));`,
    command,
    json,
    declaredJson ?? null,
    declared,
    carried,
  );
}

describe('hostile requests in the desktop window', () => {
  const profile = newProfile();
  let program;

  before(async () => {
    program = await startProgram(profile);
    await waitForPage(program.driver);
  });

  after(async () => {
    await program?.stop();
    profile.remove();
  });

  test('a case record nested 100,000 levels deep is refused with a Validation error, and the program serves on', async () => {
    const { driver } = program;
    const caseRecord = { id: 'case_deep', alias: 'תיק', procedureType: 'civil_claim', createdAt: '2026-01-01T00:00:00.000Z' };
    const firstEvent = { id: 'evt_deep', caseId: 'case_deep', type: 'PETITION_FILED', status: 'active', recordedAt: '2026-01-01T00:00:00.000Z', actorIds: [] };
    assert.deepEqual(await invokeInPage(driver, 'create_case', { caseRecord, firstEvent }), { ok: true, value: null });

    const deep = '['.repeat(100000) + ']'.repeat(100000);
    const body = `{"caseRecord":{"id":"case_deep","alias":"שונה","createdAt":"2026-01-01T00:00:00.000Z","nested":${deep}}}`;
    const answer = await postRaw(driver, 'update_case', body);
    assert.equal(answer.status, 500, answer.text);
    const error = JSON.parse(answer.text);
    assert.equal(error.kind, 'Validation');
    assert.match(error.message, /לעומק רב מדי/);

    // Nothing was stored, and the next requests are served.
    const cases = await invokeInPage(driver, 'list_cases');
    assert.deepEqual(cases, { ok: true, value: [caseRecord] });
    const ignored = await postRaw(driver, 'list_cases', `{"x":${deep}}`);
    assert.equal(ignored.status, 500);
    assert.equal(JSON.parse(ignored.text).kind, 'Validation');
    assert.deepEqual(await invokeInPage(driver, 'check_db_ready', {}), { ok: true, value: null });
  });

  test('byte framing that does not add up is refused before anything runs, and the program serves on', async () => {
    const { driver } = program;
    const input = { id: 'doc_framed', caseId: 'case_deep', originalFilename: 'a.pdf', title: 'a', docType: 'other', tags: [],
      createdAt: '2026-01-01T00:00:00.000Z', associations: [] };
    const json = JSON.stringify({ input, fileBytes: { __orvalinBytes: 0 } });
    const pdf = '%PDF-1.7\n%%EOF\n';
    const cases = [
      ['three attachments of nearly 4 GiB declared, a few bytes carried', { json, declared: [0xfffffff0, 0xfffffff0, 0xfffffff0], carried: pdf }],
      ['a JSON text of nearly 4 GiB declared', { json, declaredJson: 0xfffffff0, declared: [pdf.length], carried: pdf }],
      ['one byte more than declared', { json, declared: [pdf.length], carried: pdf + '!' }],
      ['one byte less than declared', { json, declared: [pdf.length + 1], carried: pdf }],
    ];
    for (const [name, framing] of cases) {
      const answer = await postFramed(driver, 'create_document_from_bytes', framing);
      assert.equal(answer.status, 400, `${name}: ${answer.text}`);
      assert.equal(answer.text, 'invalid args for command `create_document_from_bytes`: malformed byte attachments', name);
      assert.deepEqual(await invokeInPage(driver, 'get_document', { documentId: 'doc_framed' }), { ok: true, value: null }, name);
    }
    // The same framing with lengths that add up is read and stored.
    const stored = await postFramed(driver, 'create_document_from_bytes', { json, declared: [pdf.length], carried: pdf });
    assert.equal(stored.status, 200, stored.text);
    assert.equal(JSON.parse(stored.text).sizeBytes, pdf.length);
  });

  test('through the bridge, a file of exactly 50 MiB comes back identical and one byte more is refused with the size message', async () => {
    const { driver } = program;
    const result = await driver.executeAsyncScript(`const done = arguments[0];
      (async () => {
        const hex = async (data) => [...new Uint8Array(await crypto.subtle.digest('SHA-256', data))]
          .map((b) => b.toString(16).padStart(2, '0')).join('');
        const make = (size) => {
          const bytes = new Uint8Array(size);
          for (let i = 0; i < size; i += 65536) crypto.getRandomValues(bytes.subarray(i, Math.min(size, i + 65536)));
          bytes.set(new TextEncoder().encode('%PDF-1.7\\n'), 0);
          bytes.set(new TextEncoder().encode('\\n%%EOF\\n'), size - 7);
          return bytes;
        };
        const input = (id) => ({ id, caseId: 'case_deep', originalFilename: id + '.pdf', title: id, docType: 'other', tags: [],
          createdAt: '2026-01-01T00:00:00.000Z', associations: [] });
        const bridge = window.__ORVALIN_BRIDGE__;
        const limit = await bridge.invoke('get_max_document_size_bytes', {});
        const whole = make(limit);
        const record = await bridge.invoke('create_document_from_bytes', { input: input('doc_limit'), fileBytes: whole });
        const back = await bridge.invoke('get_document_file_bytes', { documentId: 'doc_limit' });
        let over;
        try {
          await bridge.invoke('create_document_from_bytes', { input: input('doc_over'), fileBytes: make(limit + 1) });
        } catch (error) {
          over = error;
        }
        const overStored = await bridge.invoke('get_document', { documentId: 'doc_over' });
        return { limit, sent: await hex(whole), back: await hex(back), size: back.byteLength, record, over, overStored };
      })().then(done, (error) => done({ error: String(error?.message ?? JSON.stringify(error)) }));`);
    assert.equal(result.error, undefined, result.error);
    assert.equal(result.limit, 52428800);
    assert.equal(result.size, result.limit);
    assert.equal(result.back, result.sent);
    assert.equal(result.record.checksumSha256, result.sent);
    assert.deepEqual(result.over, { kind: 'Validation', message: 'הקובץ גדול מהמותר. הגודל המרבי הוא 50 מ״ב.' });
    assert.equal(result.overStored, null);
  });
});
