// The real desktop program under Xvfb, driven through WebKitWebDriver: the window, its security
// policy, the command channel through the page's own bridge, reloads and restarts.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { makePdf } from './documents.mjs';
import { DOCUMENTS, LOADED_MACHINE_TIMEOUT, ORIGIN, invokeInPage, newProfile, programPath, startProgram, waitForPage } from './harness.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

const TITLE = 'Orvalin — ניהול הליך לאחר הגשה';

// The page's text once the start-up gate has let the application through.
async function settledText(driver) {
  return driver.wait(
    async () => {
      const text = await driver.executeScript('return document.getElementById("root")?.innerText ?? "";');
      return text && !text.startsWith('טוען') ? text : null;
    },
    LOADED_MACHINE_TIMEOUT,
    'the page stayed on its start-up',
  );
}

describe('the desktop window', () => {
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

  test('opens on the front end with the desktop flag and the bridge', async () => {
    const { driver } = program;
    assert.equal(await driver.getCurrentUrl(), `${ORIGIN}/`);
    assert.equal(await driver.getTitle(), TITLE);
    const page = await driver.executeScript(`return {
      desktop: window.__ORVALIN_DESKTOP__,
      bridge: typeof window.__ORVALIN_BRIDGE__?.invoke,
      secure: window.isSecureContext,
      width: window.innerWidth,
    };`);
    assert.deepEqual(page, { desktop: true, bridge: 'function', secure: true, width: page.width });
    await driver.executeScript('localStorage.setItem("orvalin-e2e-marker", "kept");');
    const rect = await driver.manage().window().getRect();
    assert.equal(rect.width, 1280);
    assert.equal(rect.height, 800);
  });

  test('serves the page under the fixed policy with the script hashes, and blocks an inline script', async () => {
    const { driver } = program;
    const policy = await driver.executeAsyncScript(`const done = arguments[0];
      fetch('/').then((r) => done(r.headers.get('Content-Security-Policy')));`);
    assert.match(policy, /^default-src 'self'; script-src 'self'( 'sha256-[A-Za-z0-9+/]{43}=')+; style-src/);
    assert.ok(policy.endsWith("frame-ancestors 'none'; frame-src app-document://documents"), policy);

    const outcome = await driver.executeAsyncScript(`const done = arguments[0];
      // The policy's report of the refusal is the state waited for: an inline script that is let through
      // runs at once, while it is appended.
      document.addEventListener('securitypolicyviolation', (e) => done({ ran: window.__inlineRan === true, violation: e.violatedDirective }), { once: true });
      const script = document.createElement('script');
      script.textContent = 'window.__inlineRan = true;';
      document.body.appendChild(script);
      if (window.__inlineRan === true) done({ ran: true, violation: null });`);
    assert.equal(outcome.ran, false);
    assert.match(outcome.violation ?? '', /^script-src/);
  });

  test("answers the front end's scripts under the workers' policy, and the PDF text worker reads a file under it", async () => {
    const { driver } = program;
    // The scripts of the front end the program carries (built beside it).
    const scripts = readdirSync(path.join(root, 'frontend/dist/assets')).filter((name) => name.endsWith('.js'));
    const answers = await driver.executeAsyncScript(`const [names, done] = arguments;
      Promise.all(names.map((name) => fetch('/assets/' + name).then((r) =>
        [name, r.headers.get('Content-Type'), r.headers.get('Content-Security-Policy')]))).then(done);`, scripts);
    for (const [name, type, policy] of answers) {
      assert.match(type, /^text\/javascript/, `${name} is not among the program's files: was the front end built again since?`);
      // A worker runs under its own script's policy: nothing but the program's own modules.
      assert.equal(policy, "default-src 'none'; script-src 'self'; base-uri 'none'; form-action 'none'", name);
    }
    // The worker that parses PDF files from outside, started as the front end starts it, still reads one.
    const worker = scripts.find((name) => name.startsWith('pdfText.worker-'));
    const answer = await driver.executeAsyncScript(`const [url, bytes, done] = arguments;
      const reader = new Worker(url, { type: 'module', name: 'pdf-text' });
      reader.onmessage = (e) => { if (typeof e.data?.pdfTextAnswer === 'number') { reader.terminate(); done(e.data); } };
      reader.onerror = (e) => done({ failed: e.message });
      const buffer = new Uint8Array(bytes).buffer;
      reader.postMessage({ pdfTextRequest: 1, bytes: buffer, maxChars: 1000 }, [buffer]);`, `/assets/${worker}`, Array.from(makePdf('Orvalin text worker')));
    assert.deepEqual(answer, { pdfTextAnswer: 1, text: 'Orvalin text worker' });
  });

  test('carries a case and its events through the bridge, with the channel and core rejections', async () => {
    const { driver } = program;
    const createdAt = '2026-03-01T08:00:00.000Z';
    const caseRecord = { id: 'case_e2e_1', createdAt, alias: 'עע"מ 1234/26 — בדיקה', procedureType: 'administrative_petition' };
    const firstEvent = { id: 'evt_e2e_1', caseId: 'case_e2e_1', recordedAt: createdAt, type: 'filed', status: 'active' };
    assert.deepEqual(await invokeInPage(driver, 'check_db_ready', {}), { ok: true, value: null });
    assert.deepEqual(await invokeInPage(driver, 'create_case', { caseRecord, firstEvent }), { ok: true, value: null });
    const second = { id: 'evt_e2e_2', caseId: 'case_e2e_1', recordedAt: '2026-03-02T08:00:00.000Z', type: 'order' };
    assert.deepEqual(await invokeInPage(driver, 'add_event', { event: second }), { ok: true, value: null });

    const cases = await invokeInPage(driver, 'list_cases');
    assert.equal(cases.ok, true);
    assert.deepEqual(cases.value, [caseRecord]);
    const events = await invokeInPage(driver, 'get_events_for_case', { caseId: 'case_e2e_1' });
    assert.deepEqual(
      events.value.map((e) => e.id).sort(),
      ['evt_e2e_1', 'evt_e2e_2'],
    );

    assert.deepEqual(await invokeInPage(driver, 'no_such_command', {}), {
      ok: false,
      error: 'Command no_such_command not found',
    });
    assert.deepEqual(await invokeInPage(driver, 'get_case', {}), {
      ok: false,
      error: 'command get_case missing required key caseId',
    });
    const duplicate = await invokeInPage(driver, 'add_event', { event: second });
    assert.equal(duplicate.ok, false);
    assert.deepEqual(Object.keys(duplicate.error).sort(), ['kind', 'message']);
    assert.equal(duplicate.error.kind, 'DatabaseError');
    assert.deepEqual(await invokeInPage(driver, 'get_case', { caseId: 'nobody' }), { ok: true, value: null });
  });

  test('takes a 5 MB PDF in as a byte array and gives the same bytes back', async () => {
    const { driver } = program;
    const result = await driver.executeAsyncScript(`const done = arguments[0];
      (async () => {
        const size = 5 * 1024 * 1024;
        const bytes = new Uint8Array(size);
        for (let i = 0; i < size; i += 65536) crypto.getRandomValues(bytes.subarray(i, Math.min(size, i + 65536)));
        bytes.set(new TextEncoder().encode('%PDF-1.7\\n'), 0);
        bytes.set(new TextEncoder().encode('\\n%%EOF\\n'), size - 7);
        const hex = async (data) => [...new Uint8Array(await crypto.subtle.digest('SHA-256', data))]
          .map((b) => b.toString(16).padStart(2, '0')).join('');
        const input = { id: 'doc_e2e_5mb', caseId: 'case_e2e_1', originalFilename: 'כתב-עתירה.pdf', title: 'כתב עתירה',
          docType: 'petition', tags: [], createdAt: '2026-03-03T08:00:00.000Z', associations: [] };
        const bridge = window.__ORVALIN_BRIDGE__;
        const record = await bridge.invoke('create_document_from_bytes', { input, fileBytes: Array.from(bytes) });
        const back = await bridge.invoke('get_document_file_bytes', { documentId: 'doc_e2e_5mb' });
        const viewer = await fetch(window.__ORVALIN_DOCUMENTS__ + '/doc_e2e_5mb');
        const shown = await viewer.arrayBuffer();
        return {
          record, sent: await hex(bytes), back: await hex(back), isBuffer: back instanceof ArrayBuffer,
          viewerType: viewer.headers.get('Content-Type'), shown: await hex(shown),
        };
      })().then(done, (error) => done({ error }));`);
    assert.equal(result.error, undefined, JSON.stringify(result.error));
    assert.equal(result.isBuffer, true);
    assert.equal(result.back, result.sent);
    assert.equal(result.record.checksumSha256, result.sent);
    assert.equal(result.record.sizeBytes, 5 * 1024 * 1024);
    assert.equal(result.viewerType, 'application/pdf');
    assert.equal(result.shown, result.sent);
  });

  test('keeps to its own origin: no other site, no new window, no other page at the top level', async () => {
    const { driver } = program;
    const opened = await driver.executeScript('return window.open("https://example.org/") === null;');
    assert.equal(opened, true);
    const stored = await driver.executeAsyncScript(`const done = arguments[0];
      const input = { id: 'doc_top', caseId: 'case_e2e_1', originalFilename: 'a.pdf', title: 'a', docType: 'other', tags: [],
        createdAt: '2026-03-03T08:00:00.000Z', associations: [] };
      window.__ORVALIN_BRIDGE__.invoke('create_document_from_bytes', { input, fileBytes: new TextEncoder().encode('%PDF-1.4\\n%%EOF\\n') })
        .then((record) => done(record.id), (error) => done(JSON.stringify(error)));`);
    assert.equal(stored, 'doc_top');
    // Where the window would go, and the line with which it refuses: before the load for another site and
    // for places with no page of the program's; once the answer comes for the documents' origin, which
    // frames may show (the engine does not say which frame a navigation is for before that).
    const targets = [
      ['https://example.org/', 'refused a navigation to https://example.org'],
      ['about:blank', 'refused a navigation to about:'],
      ['data:text/html,<p>elsewhere</p>', 'refused a navigation to data:'],
      [`${DOCUMENTS}/doc_top`, `refused a page at the top level from ${DOCUMENTS}`],
    ];
    for (const [target, line] of targets) {
      const refusals = () => program.log().split('\n').filter((l) => l.endsWith(line)).length;
      const before_ = refusals();
      await driver.executeScript('location.href = arguments[0];', target);
      // The window's refusal is the state waited for: a navigation still undecided could yet leave the
      // page, or (refused late) stop the loads of whatever the page does next.
      await driver.wait(() => refusals() > before_, LOADED_MACHINE_TIMEOUT, `no refusal of ${target}`);
      assert.ok((await driver.getCurrentUrl()).startsWith(`${ORIGIN}/`), target);
      assert.equal(await driver.executeScript('return typeof window.__ORVALIN_BRIDGE__?.invoke;'), 'function', target);
    }
    assert.equal((await driver.getAllWindowHandles()).length, 1);
    assert.deepEqual(await invokeInPage(driver, 'delete_document', { documentId: 'doc_top' }), { ok: true, value: null });
  });

  test('saves downloads into the Downloads folder without overwriting', async () => {
    const { driver } = program;
    const download = () =>
      driver.executeAsyncScript(`const done = arguments[0];
        const url = URL.createObjectURL(new Blob(['BEGIN:VCALENDAR\\r\\nEND:VCALENDAR\\r\\n'], { type: 'text/calendar' }));
        const a = document.createElement('a');
        // The address is given up once the window has saved the file, never before.
        window.addEventListener('orvalin-download', (e) => { a.remove(); URL.revokeObjectURL(url); done(e.detail); }, { once: true });
        a.href = url;
        a.download = 'מועדים.ics';
        document.body.appendChild(a);
        a.click();`);
    // Several in a row, each reported in its turn (the engine may make a download where an earlier one was).
    const names = [];
    for (let i = 0; i < 6; i += 1) names.push(await download());
    const expected = ['מועדים.ics', ...[1, 2, 3, 4, 5].map((n) => `מועדים (${n}).ics`)];
    const folder = path.join(profile.home, 'Downloads');
    assert.deepEqual(names, expected.map((filename) => ({ ok: true, filename, folder })));
    const files = readdirSync(path.join(profile.home, 'Downloads')).sort();
    assert.deepEqual(files, [...expected].sort());
    assert.equal(readFileSync(path.join(profile.home, 'Downloads', 'מועדים.ics'), 'utf8'), 'BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n');
  });

  test('a reload on a deep route shows that route', async () => {
    const { driver } = program;
    await driver.get(`${ORIGIN}/`);
    await waitForPage(driver);
    const home = await settledText(driver);
    await driver.get(`${ORIGIN}/new`);
    await waitForPage(driver);
    await driver.navigate().refresh();
    await waitForPage(driver);
    const text = await settledText(driver);
    const after = await driver.executeScript('return { path: location.pathname, title: document.title };');
    after.text = text;
    assert.equal(after.path, '/new');
    assert.equal(after.title, TITLE);
    assert.notEqual(after.text, home);
  });

  test('keeps cases, documents and web storage across a restart', async () => {
    await program.stop();
    program = await startProgram(profile);
    const { driver } = program;
    await waitForPage(driver);
    const cases = await invokeInPage(driver, 'list_cases');
    assert.deepEqual(cases.value.map((c) => c.id), ['case_e2e_1']);
    const documents = await invokeInPage(driver, 'list_documents_for_case', { caseId: 'case_e2e_1' });
    assert.deepEqual(documents.value.map((d) => d.id), ['doc_e2e_5mb']);
    assert.deepEqual(await invokeInPage(driver, 'get_document_recovery_warnings'), { ok: true, value: [] });
    assert.equal(await driver.executeScript('return localStorage.getItem("orvalin-e2e-marker");'), 'kept');
  });
});

// The web engine loads the system's SQLite into the same process; it must never bind to our
// SQLCipher, so the program exports no sqlite3 symbol (the restart test above shows that the
// engine's own local storage still works beside the encrypted database).
test('the program exports no sqlite3 symbol', () => {
  const symbols = execFileSync('nm', ['-D', '--defined-only', programPath], { encoding: 'utf8', maxBuffer: 64 << 20 });
  const leaked = symbols.split('\n').filter((line) => /\bsqlite3_/.test(line));
  assert.deepEqual(leaked, []);
});
