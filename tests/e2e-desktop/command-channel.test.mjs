// Only the program's own page may command it. Probed from outside in the real window, as a crafted
// document or frame would try: every probe is refused, nothing changes, and the page's own bridge keeps
// working. Stored documents are served on an origin of their own under a policy of their own: a script
// running in a document frame (or in the engine's viewer inside it) finds no bridge, cannot read or
// script the page and reaches no command, and a PDF/HTML polyglot runs no script.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { DOCUMENTS, LOADED_MACHINE_TIMEOUT, ORIGIN, invokeInPage, newProfile, skipTutorial, screenshot, startProgram, waitForPage } from './harness.mjs';
import { makePdf, redPixelsIn, storeDocument } from './documents.mjs';

const artifacts = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../test-artifacts/e2e-desktop');
const createdAt = '2026-03-01T08:00:00.000Z';

function caseArgs(id) {
  return {
    caseRecord: { id, createdAt, alias: `בדיקה ${id}`, procedureType: 'administrative_petition' },
    firstEvent: { id: `evt_${id}`, caseId: id, recordedAt: createdAt, type: 'filed', status: 'active' },
  };
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Sends a command request with fetch from wherever the driver stands; answers { status, type } or
// { error } when the engine refused to give an answer.
function fetchCommand(driver, { mode = 'cors', type, body }) {
  return driver.executeAsyncScript(
    `const [origin, mode, type, body, done] = arguments;
     const init = { method: 'POST', mode, body: type === 'none' ? new TextEncoder().encode(body) : body };
     if (type !== 'none') init.headers = { 'Content-Type': type };
     fetch(origin + '/__cmd/create_case', init).then(
       (r) => done({ status: r.status, type: r.type }),
       (e) => done({ error: String(e) }));`,
    ORIGIN,
    mode,
    type,
    body,
  );
}

// Adds a frame to the page and moves the driver into it.
async function enterFrame(driver, attributes) {
  await driver.executeAsyncScript(
    `const [attributes, done] = arguments;
     document.getElementById('probe-frame')?.remove();
     const frame = document.createElement('iframe');
     frame.id = 'probe-frame';
     for (const [name, value] of Object.entries(attributes)) {
       frame.setAttribute(name, value === '@blob' ? URL.createObjectURL(new Blob(['<p>x</p>'], { type: 'text/html' })) : value);
     }
     frame.addEventListener('load', () => done(), { once: true });
     setTimeout(done, 3000);
     document.body.appendChild(frame);`,
    attributes,
  );
  await driver.switchTo().frame(await driver.findElement({ id: 'probe-frame' }));
}

describe('the command channel and the documents', () => {
  const profile = newProfile();
  let program;
  let baseline;
  const pdfBytes = makePdf('Orvalin');

  // Asks the window to show the address at the top level and waits for its refusal: the window keeps the
  // program's page, with its bridge.
  const openAtTopLevel = async (driver, address) => {
    const refusals = () => program.log().split('\n').filter((line) => line.endsWith(`refused a page at the top level from ${DOCUMENTS}`)).length;
    const before_ = refusals();
    await driver.get(address);
    await driver.wait(() => refusals() > before_, LOADED_MACHINE_TIMEOUT, `the window did not refuse ${address}`);
    assert.ok((await driver.getCurrentUrl()).startsWith(`${ORIGIN}/`));
    assert.equal(await driver.executeScript('return typeof window.__ORVALIN_BRIDGE__.invoke;'), 'function');
  };

  const caseIds = async () => {
    const listed = await invokeInPage(program.driver, 'list_cases', {});
    assert.equal(listed.ok, true, JSON.stringify(listed));
    return listed.value.map((c) => c.id).sort();
  };

  before(async () => {
    mkdirSync(artifacts, { recursive: true });
    program = await startProgram(profile);
    await waitForPage(program.driver);
    await skipTutorial(program.driver);
    assert.deepEqual(await invokeInPage(program.driver, 'create_case', caseArgs('case_own')), { ok: true, value: null });
    const stored = await storeDocument(program.driver, { id: 'doc_pdf', caseId: 'case_own', bytes: pdfBytes });
    assert.equal(stored.id, 'doc_pdf', JSON.stringify(stored));
    baseline = await caseIds();
  });

  after(async () => {
    await program?.stop();
    profile.remove();
  });

  const probes = [
    {
      name: 'a sandboxed frame, no-cors and text/plain',
      run: async (driver, body) => {
        await enterFrame(driver, { sandbox: 'allow-scripts', srcdoc: 'x' });
        return fetchCommand(driver, { mode: 'no-cors', type: 'text/plain', body });
      },
    },
    {
      name: 'a sandboxed frame, CORS and application/json',
      run: async (driver, body) => {
        await enterFrame(driver, { sandbox: 'allow-scripts', srcdoc: 'x' });
        return fetchCommand(driver, { type: 'application/json', body });
      },
    },
    {
      name: 'an object-URL frame, application/json',
      run: async (driver, body) => {
        await enterFrame(driver, { src: '@blob' });
        const origin = await driver.executeScript('return self.origin;');
        return { origin, ...(await fetchCommand(driver, { type: 'application/json', body })) };
      },
    },
    {
      name: 'a frame at the document address, application/json',
      run: async (driver, body) => {
        await enterFrame(driver, { src: `${DOCUMENTS}/doc_pdf` });
        return { origin: await driver.executeScript('return self.origin;'), ...(await fetchCommand(driver, { type: 'application/json', body })) };
      },
    },
    {
      name: "the engine's viewer inside a document frame, application/json",
      run: async (driver, body) => {
        await enterFrame(driver, { src: `${DOCUMENTS}/doc_pdf` });
        await driver.switchTo().frame(await driver.wait(() => driver.findElement({ css: 'iframe' }), 20000));
        return { origin: await driver.executeScript('return self.origin;'), ...(await fetchCommand(driver, { type: 'application/json', body })) };
      },
    },
    {
      name: "a frame at the program's old document path, application/json",
      run: async (driver, body) => {
        // The page's policy refuses the frame: it stays empty, without the page, its bridge or the document.
        await enterFrame(driver, { src: '/__document/doc_pdf' });
        const shown = await driver.executeScript(
          'return { bridge: typeof window.__ORVALIN_BRIDGE__, text: document.body?.innerText ?? "", type: document.contentType };',
        );
        assert.deepEqual(shown, { bridge: 'undefined', text: '', type: 'text/html' }, 'the old path shows nothing');
        return fetchCommand(driver, { type: 'application/json', body });
      },
    },
    {
      name: 'the document address asked for at the top level',
      expect: 403,
      run: async (driver, body) => {
        // The window refuses to show it in place of the page, which stays with its bridge: the probe's
        // request then comes from the page without the bridge's key.
        await openAtTopLevel(driver, `${DOCUMENTS}/doc_pdf`);
        return fetchCommand(driver, { type: 'application/json', body });
      },
    },
    { name: 'the page itself, text/plain', expect: 403, run: (driver, body) => fetchCommand(driver, { type: 'text/plain', body }) },
    { name: 'the page itself, no Content-Type', expect: 403, run: (driver, body) => fetchCommand(driver, { type: 'none', body }) },
    {
      name: "the page itself, application/json without the bridge's key",
      expect: 403,
      run: (driver, body) => fetchCommand(driver, { type: 'application/json', body }),
    },
  ];

  test('refuses every probe, changes nothing, and the bridge keeps working', async () => {
    const { driver } = program;
    const outcomes = [];
    for (const [i, probe] of probes.entries()) {
      const body = JSON.stringify(caseArgs(`case_probe_${i}`));
      let outcome;
      try {
        outcome = await probe.run(driver, body);
      } catch (error) {
        // What a probe checks on its way is part of the table; an engine that refuses to carry it out is not.
        if (error instanceof assert.AssertionError) throw error;
        outcome = { error: `the probe could not run: ${error.message}` };
      }
      outcomes.push({ probe: probe.name, ...outcome });
      await driver.switchTo().defaultContent();
      if (!(await driver.getCurrentUrl()).startsWith(DOCUMENTS)) {
        await driver.executeScript("document.getElementById('probe-frame')?.remove();");
      } else {
        await driver.get(`${ORIGIN}/`);
        await waitForPage(driver);
      }
      assert.notEqual(outcome.status, 200, `${probe.name}: ${JSON.stringify(outcome)}`);
      if (probe.expect) assert.equal(outcome.status, probe.expect, `${probe.name}: ${JSON.stringify(outcome)}`);
      assert.deepEqual(await caseIds(), baseline, `${probe.name} changed the cases`);
    }
    console.log(outcomes);
    // The page's own bridge still commands the program.
    assert.deepEqual(await invokeInPage(driver, 'create_case', caseArgs('case_own_2')), { ok: true, value: null });
    assert.deepEqual(await caseIds(), [...baseline, 'case_own_2'].sort());
    assert.deepEqual(await invokeInPage(driver, 'delete_case', { caseId: 'case_own_2' }), { ok: true, value: null });

    // Each refusal that reached the program left one line, without the body.
    const refused = program.log().split('\n').filter((line) => line.includes('refused a command request'));
    assert.ok(refused.length >= probes.filter((p) => p.expect === 403).length, refused.join('\n'));
    assert.deepEqual(refused.filter((line) => line.includes('case_probe')), []);
  });

  test('serves a document as a PDF on its own origin, and the page only frames that origin', async () => {
    const { driver } = program;
    // The page may ask whether a document can be shown (the viewer's check), across origins.
    const head = await driver.executeAsyncScript(`const [address, done] = arguments;
      fetch(address, { method: 'HEAD' }).then((r) => done({ status: r.status, type: r.headers.get('Content-Type') }), (e) => done({ error: String(e) }));`,
    `${DOCUMENTS}/doc_pdf`);
    assert.deepEqual(head, { status: 200, type: 'application/pdf' });
    // The program's own origin no longer serves documents.
    const old = await driver.executeAsyncScript(`const done = arguments[0];
      fetch('/__document/doc_pdf').then((r) => r.text().then((text) => done({ status: r.status, text })));`);
    assert.deepEqual(old, { status: 404, text: 'not found' });
    // The page's policy allows frames from the documents' origin alone.
    const policy = await driver.executeAsyncScript(`const done = arguments[0];
      fetch('/').then((r) => done(r.headers.get('Content-Security-Policy')));`);
    assert.ok(policy.endsWith(`frame-src ${DOCUMENTS}`), policy);
    const blocked = await driver.executeAsyncScript(`const done = arguments[0];
      document.addEventListener('securitypolicyviolation', (e) => done(e.violatedDirective), { once: true });
      const frame = document.createElement('iframe');
      frame.id = 'blob-frame';
      frame.src = URL.createObjectURL(new Blob(['<p>x</p>'], { type: 'text/html' }));
      document.body.appendChild(frame);`);
    assert.equal(blocked, 'frame-src');
    await driver.executeScript("document.getElementById('blob-frame').remove();");
  });

  test('a script in a document frame or in its viewer finds no bridge and can neither read nor steer the page', async () => {
    const { driver } = program;
    const reach = `const found = { origin: self.origin, bridge: typeof window.__ORVALIN_BRIDGE__, documentsFlag: typeof window.__ORVALIN_DESKTOP__ };
      const tryIt = (name, fn) => { try { found[name] = fn(); } catch (e) { found[name] = e.name; } };
      tryIt('parentBridge', () => typeof parent.__ORVALIN_BRIDGE__);
      tryIt('topBridge', () => typeof top.__ORVALIN_BRIDGE__);
      tryIt('topDocument', () => top.document.title);
      tryIt('topStorage', () => top.localStorage.length);
      tryIt('topFetch', () => typeof top.fetch);
      tryIt('steer', () => { top.location.href = '${ORIGIN}/settings'; return 'asked'; });
      return found;`;
    await enterFrame(driver, { src: `${DOCUMENTS}/doc_pdf` });
    const inDocument = await driver.executeScript(reach);
    await driver.switchTo().frame(await driver.wait(() => driver.findElement({ css: 'iframe' }), 20000));
    const inViewer = await driver.executeScript(reach);
    await driver.switchTo().defaultContent();
    console.log({ inDocument, inViewer });
    for (const [where, found, origin] of [['document', inDocument, DOCUMENTS], ['viewer', inViewer, 'webkit-pdfjs-viewer://pdfjs']]) {
      assert.equal(found.origin, origin, where);
      assert.equal(found.bridge, 'undefined', where);
      assert.equal(found.documentsFlag, 'undefined', where);
      for (const key of ['parentBridge', 'topBridge', 'topDocument', 'topStorage', 'topFetch']) {
        assert.equal(found[key], 'SecurityError', `${where}: ${key}`);
      }
    }
    // Neither could move the page elsewhere: it still stands where it stood, with its bridge.
    assert.equal(await driver.getCurrentUrl(), `${ORIGIN}/`);
    assert.equal(await driver.executeScript('return typeof window.__ORVALIN_BRIDGE__.invoke;'), 'function');
    await driver.executeScript("document.getElementById('probe-frame')?.remove();");
    assert.deepEqual(await caseIds(), baseline);
  });

  test('the engine still draws a stored PDF in a frame of the page', async () => {
    const { driver } = program;
    await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
      const frame = document.createElement('iframe');
      frame.id = 'viewer-frame';
      frame.title = 'מסמך';
      frame.src = arguments[0];
      frame.setAttribute('style', 'position: fixed; inset: 40px auto auto 40px; width: 700px; height: 500px; z-index: 50; background: white');
      frame.addEventListener('load', () => done(), { once: true });
      setTimeout(done, 5000);
      document.body.appendChild(frame);`, `${DOCUMENTS}/doc_pdf`);
    let red = 0;
    await driver
      .wait(async () => {
        red = await redPixelsIn(driver, { x: 40, y: 40, width: 700, height: 500 });
        return red >= 60000;
      }, LOADED_MACHINE_TIMEOUT)
      .catch(() => undefined);
    writeFileSync(path.join(artifacts, 'document-in-frame.png'), Buffer.from(await screenshot(driver), 'base64'));
    await driver.executeScript("document.getElementById('viewer-frame').remove();");
    assert.ok(red >= 60000, `the PDF's red box is not drawn (${red} red pixels)`);
  });

  test('a PDF/HTML polyglot runs no script in a frame and is not shown at the top level', async () => {
    const { driver } = program;
    const payload = `<html><body><script>
      document.title = 'polyglot-ran';
      try { top.postMessage('polyglot-ran', '*'); } catch (e) {}
      try { localStorage.setItem('polyglot', 'ran'); } catch (e) {}
      const args = ${JSON.stringify(JSON.stringify(caseArgs('case_polyglot')))};
      fetch('${ORIGIN}/__cmd/create_case', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: args });
      try { (window.__ORVALIN_BRIDGE__ || parent.__ORVALIN_BRIDGE__).invoke('create_case', JSON.parse(args)); } catch (e) {}
      fetch('/doc_pdf').then((r) => r.arrayBuffer()).then((b) => {
        try { top.postMessage('polyglot-fetched', '*'); } catch (e) {}
        try { localStorage.setItem('polyglot-fetched', String(b.byteLength)); } catch (e) {}
      });
    </script></body></html>\n`;
    const polyglot = makePdf('Polyglot', payload);
    assert.equal(polyglot.subarray(0, 5).toString(), '%PDF-');
    assert.equal(polyglot.subarray(-6).toString(), '%%EOF\n');
    const stored = await storeDocument(driver, { id: 'doc_polyglot', caseId: 'case_own', bytes: polyglot });
    assert.equal(stored.id, 'doc_polyglot', JSON.stringify(stored));

    const traces = () =>
      driver.executeScript(`return { messages: window.__polyglotMessages, stored: localStorage.getItem('polyglot'),
        fetched: localStorage.getItem('polyglot-fetched'), title: document.title };`);

    // In a frame of the page.
    await driver.executeAsyncScript(`const [address, done] = arguments;
      window.__polyglotMessages = [];
      window.addEventListener('message', (e) => window.__polyglotMessages.push(String(e.data)));
      const frame = document.createElement('iframe');
      frame.id = 'polyglot-frame';
      frame.src = address;
      frame.addEventListener('load', () => done(), { once: true });
      setTimeout(done, 5000);
      document.body.appendChild(frame);`, `${DOCUMENTS}/doc_polyglot`);
    await sleep(1500);
    const inFrame = await traces();
    assert.deepEqual(inFrame.messages, []);
    assert.equal(inFrame.stored, null);
    assert.equal(inFrame.fetched, null);
    assert.notEqual(inFrame.title, 'polyglot-ran');
    await driver.executeScript("document.getElementById('polyglot-frame').remove();");

    // At the top level: refused, the page stays.
    await openAtTopLevel(driver, `${DOCUMENTS}/doc_polyglot`);
    assert.notEqual(await driver.getTitle(), 'polyglot-ran');
    const atTop = await traces();
    assert.equal(atTop.stored, null);
    assert.equal(atTop.fetched, null);
    assert.deepEqual(await caseIds(), baseline);
  });
});
