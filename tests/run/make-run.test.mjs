// `make run` on a machine without a display (as in CI: no DISPLAY, no WAYLAND_DISPLAY, no standard
// input): it says so, serves the built front end in browser mode on 127.0.0.1 only, prints the address,
// and keeps serving until stopped. Every wait is bounded, so a hang fails the test instead of CI; the
// bounds only catch a hang (the time it took is printed, not judged).
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:net';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

async function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// A pause that does not keep the test process alive once everything else is done.
const sleep = (ms) => new Promise((r) => setTimeout(r, ms).unref());

// The listening sockets on a port, by address, as the kernel lists them ("0100007F" is 127.0.0.1).
function listeners(port) {
  const hexPort = port.toString(16).toUpperCase().padStart(4, '0');
  const found = [];
  for (const table of ['/proc/net/tcp', '/proc/net/tcp6']) {
    for (const line of readFileSync(table, 'utf8').split('\n').slice(1)) {
      const fields = line.trim().split(/\s+/);
      if (fields.length < 4 || fields[3] !== '0A') continue; // 0A: listening
      const [address, portPart] = fields[1].split(':');
      if (portPart === hexPort) found.push(address);
    }
  }
  return found;
}

test('make run without a display serves the page on 127.0.0.1 and prints its address', async (t) => {
  const port = await freePort();
  const env = { ...process.env };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const child = spawn('make', ['--no-print-directory', 'run', `BROWSER_PORT=${port}`], {
    cwd: root,
    env,
    stdio: ['ignore', 'pipe', 'pipe'],
    detached: true, // its own process group, so that the server under it stops with it
  });
  let output = '';
  child.stdout.on('data', (chunk) => (output += chunk));
  child.stderr.on('data', (chunk) => (output += chunk));
  const exited = new Promise((resolve) => child.once('exit', resolve));

  const stop = async () => {
    if (child.exitCode !== null || child.signalCode !== null) return;
    try {
      process.kill(-child.pid, 'SIGTERM');
    } catch {
      return; // already gone
    }
    const done = await Promise.race([exited.then(() => true), sleep(10000).then(() => false)]);
    if (!done) {
      process.kill(-child.pid, 'SIGKILL');
      assert.fail('the server did not stop within 10 seconds of SIGTERM');
    }
  };
  t.after(stop);

  const address = `http://127.0.0.1:${port}/`;
  const started = Date.now();
  let page = null;
  while (Date.now() - started < 180000 && page === null) {
    if (child.exitCode !== null) assert.fail(`make run ended with ${child.exitCode}:\n${output}`);
    if (output.includes(address)) {
      try {
        const response = await fetch(address, { signal: AbortSignal.timeout(5000) });
        page = { status: response.status, type: response.headers.get('content-type'), text: await response.text() };
      } catch {
        // printed before the server listens: try again
      }
    }
    if (page === null) await sleep(250);
  }
  assert.ok(page, `no page at ${address} within three minutes; output:\n${output}`);
  console.log(`make run served the page ${((Date.now() - started) / 1000).toFixed(1)} s after it was started`);

  assert.match(output, /No display/);
  assert.equal(page.status, 200);
  assert.match(page.type, /^text\/html/);
  assert.match(page.text, /<div id="root">/);

  // A route of the application and the page's own script are served too.
  const route = await fetch(`${address}new`, { signal: AbortSignal.timeout(5000) });
  assert.equal(route.status, 200);
  assert.match(await route.text(), /<div id="root">/);
  const script = /<script type="module"[^>]* src="\/([^"]+)"/.exec(page.text);
  assert.ok(script, 'the page names its script');
  const asset = await fetch(address + script[1], { signal: AbortSignal.timeout(5000) });
  assert.equal(asset.status, 200);
  assert.match(asset.headers.get('content-type') ?? '', /javascript/);

  // Reachable from this machine only.
  assert.deepEqual(listeners(port), ['0100007F']);

  await stop();
  await assert.rejects(fetch(address, { signal: AbortSignal.timeout(2000) }));
});

test('make run without a display, its port taken: one line that says so and how to choose another, and no server', async (t) => {
  const blocker = createServer();
  await new Promise((resolve, reject) => {
    blocker.once('error', reject);
    blocker.listen(0, '127.0.0.1', resolve);
  });
  t.after(() => new Promise((resolve) => blocker.close(resolve)));
  const { port } = blocker.address();
  const env = { ...process.env };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const child = spawn('make', ['--no-print-directory', 'run', `BROWSER_PORT=${port}`], {
    cwd: root,
    env,
    stdio: ['ignore', 'pipe', 'pipe'],
    detached: true,
  });
  let output = '';
  child.stdout.on('data', (chunk) => (output += chunk));
  child.stderr.on('data', (chunk) => (output += chunk));
  const exited = new Promise((resolve) => child.once('exit', (code) => resolve(code)));
  const code = await Promise.race([exited, sleep(180000).then(() => 'hang')]);
  if (code === 'hang') {
    process.kill(-child.pid, 'SIGKILL');
    assert.fail(`make run did not end within three minutes; output:\n${output}`);
  }
  assert.notEqual(code, 0, output);
  const said = output.split('\n').filter((line) => line.includes(`Port ${port}`));
  assert.deepEqual(said, [
    `Port ${port} on 127.0.0.1 is already in use: choose another with \`make run BROWSER_PORT=${port < 65535 ? port + 1 : port - 1}\` (cases kept under one port do not show under another).`,
  ]);
  assert.doesNotMatch(output, /Address: http/, 'no address of a server that is not there');
  assert.doesNotMatch(output, /\n\s+at /, 'no stack trace');
});
