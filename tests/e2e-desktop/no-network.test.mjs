// Nothing leaves the machine from the real window: from the page, from a document frame and from the
// engine's PDF viewer inside it (which runs under no policy of the program's), every way a script has of
// reaching a listener on this machine (a fetch, an XMLHttpRequest, an image, a beacon, a WebSocket, an
// event stream, a style sheet, a script, a preconnect, a worker's fetch) reaches nothing, and nothing is
// read from the disk through file: addresses. The viewer still shows the document.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { By } from 'selenium-webdriver';
import { makePdf, storeDocument } from './documents.mjs';
import { LOADED_MACHINE_TIMEOUT, ORIGIN, createPetition, markTutorialSeen, newProfile, startProgram, waitForPage } from './harness.mjs';

const CASE_ID = 'case_no_network';
// A picture of one pixel, put on the disk for the file: probes: were it read, an image would load.
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==', 'base64');

// A listener on this machine that records every connection made to it and every request it receives
// (plain, TLS attempts and WebSocket upgrades alike).
async function listener() {
  const hits = [];
  const server = createServer((request, response) => {
    hits.push(`${request.method} ${request.url}`);
    response.setHeader('Access-Control-Allow-Origin', '*');
    response.end('reached');
  });
  server.on('connection', () => hits.push('connection'));
  server.on('upgrade', (request, socket) => {
    hits.push(`upgrade ${request.url}`);
    socket.destroy();
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return { hits, port, close: () => new Promise((resolve) => server.close(resolve)) };
}

// Every probe from wherever the driver stands, each waited for until it settles (an answer, a refusal or
// an error event), except the beacon and the preconnect, which give none. Answers { probe: outcome };
// 'answered' means something came back from the listener or the disk.
function probe(driver, port, file) {
  return driver.executeAsyncScript(
    `const [port, file, done] = arguments;
     const http = 'http://127.0.0.1:' + port;
     const outcomes = {};
     const event = (target, ok, failed, start) => new Promise((resolve) => {
       target.addEventListener(ok, () => resolve('answered'), { once: true });
       target.addEventListener(failed, () => resolve('refused'), { once: true });
       start();
     });
     const element = (tag, attributes) => {
       const node = document.createElement(tag);
       Object.assign(node, attributes);
       return event(node, 'load', 'error', () => (document.head ?? document.documentElement).appendChild(node));
     };
     const socket = (address) => {
       const ws = new WebSocket(address);
       return event(ws, 'open', 'error', () => {});
     };
     const probes = {
       'fetch (no-cors)': () => fetch(http + '/fetch', { mode: 'no-cors', cache: 'no-store' }).then(() => 'answered', () => 'refused'),
       'fetch over https': () => fetch('https://127.0.0.1:' + port + '/fetch', { mode: 'no-cors' }).then(() => 'answered', () => 'refused'),
       XMLHttpRequest: () => { const x = new XMLHttpRequest(); x.open('GET', http + '/xhr'); return event(x, 'load', 'error', () => x.send()); },
       image: () => { const image = new Image(); return event(image, 'load', 'error', () => { image.src = http + '/image.png'; }); },
       beacon: async () => (navigator.sendBeacon(http + '/beacon', 'the document') ? 'queued' : 'refused'),
       WebSocket: () => socket('ws://127.0.0.1:' + port + '/ws'),
       'WebSocket over TLS': () => socket('wss://127.0.0.1:' + port + '/wss'),
       EventSource: () => { const source = new EventSource(http + '/events'); return event(source, 'open', 'error', () => {}).finally(() => source.close()); },
       'style sheet': () => element('link', { rel: 'stylesheet', href: http + '/style.css' }),
       script: () => element('script', { src: http + '/script.js' }),
       preconnect: async () => { const link = document.createElement('link'); link.rel = 'preconnect'; link.href = http; (document.head ?? document.documentElement).appendChild(link); return 'asked'; },
       "a worker's fetch": () => new Promise((resolve) => {
         const code = 'fetch(' + JSON.stringify(http + '/worker') + ', { mode: "no-cors" }).then(() => postMessage("answered"), () => postMessage("refused"));';
         const worker = new Worker(URL.createObjectURL(new Blob([code], { type: 'text/javascript' })));
         worker.onmessage = (e) => { worker.terminate(); resolve(e.data); };
         worker.onerror = (e) => { e.preventDefault(); resolve('not started'); };
       }),
       'file: fetch': () => fetch(file).then(() => 'answered', () => 'refused'),
       'file: image': () => { const image = new Image(); return event(image, 'load', 'error', () => { image.src = file; }); },
     };
     Promise.all(Object.entries(probes).map(async ([name, run]) => {
       try {
         outcomes[name] = await run();
       } catch (error) {
         outcomes[name] = 'not started: ' + error.name;
       }
     })).then(() => done({ where: location.href, outcomes }));`,
    port,
    file,
  );
}

// Starts the program for the profile with one case holding one stored document.
async function startWithDocument(profile) {
  const program = await startProgram(profile);
  const { driver } = program;
  await waitForPage(driver);
  await markTutorialSeen(driver);
  await createPetition(driver, { caseId: CASE_ID, alias: 'עתירה' });
  const stored = await storeDocument(driver, { caseId: CASE_ID, id: 'doc_secret', bytes: makePdf('Secret'), title: 'החלטה' });
  assert.equal(stored.error, undefined, JSON.stringify(stored.error));
  return program;
}

// Opens the stored document in the case's viewer.
async function openViewer(driver) {
  await driver.get(`${ORIGIN}/case/${CASE_ID}/documents?documentId=doc_secret`);
  await waitForPage(driver);
}

// Moves the driver into the frame, from the page: the document frame of the case's viewer, or the
// engine's viewer inside it once it shows the document.
async function enter(driver, frame) {
  await driver.wait(
    async () => {
      try {
        await driver.switchTo().defaultContent();
        if (frame === 'the page') return true;
        await driver.switchTo().frame(await driver.findElement(By.css("[role='dialog'] iframe")));
        await driver.switchTo().frame(0);
        const shown = await driver.executeScript("return !!window.PDFViewerApplication?.pdfDocument && document.querySelectorAll('.page canvas').length > 0;");
        if (shown && frame === 'the document frame') await driver.switchTo().parentFrame();
        return shown;
      } catch {
        return false;
      }
    },
    LOADED_MACHINE_TIMEOUT,
    `the driver could not enter ${frame}`,
  );
}

describe('no frame of the window reaches the network or the disk', () => {
  const profile = newProfile();
  const picture = path.join(profile.home, 'probe.png');
  const frames = ['the page', 'the document frame', "the engine's viewer"];
  const listeners = {};
  let program;

  before(async () => {
    writeFileSync(picture, PNG);
    for (const frame of frames) listeners[frame] = await listener();
    program = await startWithDocument(profile);
  });

  after(async () => {
    await program?.stop();
    for (const frame of frames) await listeners[frame]?.close();
    profile.remove();
  });

  test('the listener records what reaches it', async () => {
    // Were nothing recorded, the test below would prove nothing.
    for (const frame of frames) {
      const { hits, port } = listeners[frame];
      assert.equal(await (await fetch(`http://127.0.0.1:${port}/control`)).text(), 'reached');
      assert.deepEqual(hits.filter((hit) => hit !== 'connection'), ['GET /control']);
      hits.length = 0;
    }
  });

  test('every probe from the page, the document frame and the viewer reaches nothing', async () => {
    const { driver } = program;
    await openViewer(driver);
    const seen = {};
    for (const frame of frames) {
      await enter(driver, frame);
      const { where, outcomes } = await probe(driver, listeners[frame].port, `file://${picture}`);
      seen[frame] = outcomes;
      const expected = { 'the page': `${ORIGIN}/`, 'the document frame': 'app-document://documents/doc_secret', "the engine's viewer": 'webkit-pdfjs-viewer://' }[frame];
      assert.ok(where.startsWith(expected), `${frame} is ${where}`);
      const answered = Object.entries(outcomes).filter(([, outcome]) => outcome === 'answered');
      assert.deepEqual(answered, [], `${frame}: ${JSON.stringify(outcomes)}`);
    }
    console.log(seen);
    // The viewer's beacon is refused at once; where one was queued, the policy of its frame refuses it
    // when it is sent. Either way the listener is the witness.
    for (const frame of frames) assert.deepEqual(listeners[frame].hits, [], `${frame} reached the listener`);
    // The viewer still shows the document and its own controls.
    await enter(driver, "the engine's viewer");
    assert.equal(await driver.executeScript('return window.PDFViewerApplication.pagesCount;'), 1);
    await driver.switchTo().defaultContent();
  });
});

describe('a cache folder that cannot hold the compiled filter', () => {
  const profile = newProfile();
  let program;
  let server;

  before(async () => {
    // A file where the compiled filter is kept: it is compiled elsewhere, in a temporary folder that the
    // profile holds.
    const cache = path.join(profile.env.XDG_CACHE_HOME, 'local.orvalin.desktop');
    mkdirSync(cache, { recursive: true });
    writeFileSync(path.join(cache, 'content-filter'), 'not a folder');
    profile.env.TMPDIR = path.join(profile.home, 'tmp');
    mkdirSync(profile.env.TMPDIR);
    server = await listener();
    program = await startWithDocument(profile);
  });

  after(async () => {
    await program?.stop();
    await server?.close();
    profile.remove();
  });

  test('still opens the window under the filter', async () => {
    const { driver } = program;
    assert.match(program.log(), /the content filter is compiled in a temporary folder/);
    // The viewer runs under no policy of the program's: only the filter stands between it and the listener.
    await openViewer(driver);
    await enter(driver, "the engine's viewer");
    const { outcomes } = await probe(driver, server.port, 'file:///etc/hostname');
    assert.deepEqual(Object.entries(outcomes).filter(([, outcome]) => outcome === 'answered'), [], JSON.stringify(outcomes));
    assert.deepEqual(server.hits, []);
  });
});
