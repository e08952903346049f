// The desktop program started where no window can open: without a display at all, and with a display
// variable that leads nowhere. Each time it ends by itself with status 1 and one line on the standard
// error stream that says why, never with a signal, and makes no application data folder. The wait for
// its end is bounded only to catch a hang; the time it took is not judged.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const program = process.env.ORVALIN_PROGRAM ?? path.join(root, process.env.BUILD_DIR ?? 'build', 'orvalin');

function runProgram(display) {
  const home = mkdtempSync(path.join(tmpdir(), 'orvalin-no-display-'));
  const env = { ...process.env, HOME: home, XDG_DATA_HOME: path.join(home, 'data'), XDG_CACHE_HOME: path.join(home, 'cache') };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  Object.assign(env, display);
  const child = spawn(program, [], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let stdout = '';
  let stderr = '';
  child.stdout.on('data', (chunk) => (stdout += chunk));
  child.stderr.on('data', (chunk) => (stderr += chunk));
  return new Promise((resolve, reject) => {
    const hang = setTimeout(() => {
      child.kill('SIGKILL');
      reject(new Error(`the program did not end within 60 seconds; it wrote:\n${stderr}`));
    }, 60000);
    child.once('error', reject);
    child.once('close', (code, signal) => {
      clearTimeout(hang);
      const left = readdirSync(home);
      rmSync(home, { recursive: true, force: true });
      resolve({ code, signal, stdout, stderr, left });
    });
  });
}

test('the program without a display ends with status 1 and one line that says why', async (t) => {
  assert.ok(existsSync(program), `no program at ${program}: build it first (make native)`);
  for (const [name, display, reason] of [
    ['no display variable at all', {}, /no display is set \(neither DISPLAY nor WAYLAND_DISPLAY\)/],
    ['DISPLAY naming a display that is not there', { DISPLAY: ':987' }, /the display \(DISPLAY=:987\) cannot be opened/],
  ]) {
    await t.test(name, async () => {
      const { code, signal, stdout, stderr, left } = await runProgram(display);
      assert.equal(signal, null, `ended by ${signal}; it wrote:\n${stderr}`);
      assert.equal(code, 1, stderr);
      assert.equal(stdout, '');
      const lines = stderr.split('\n').filter((line) => line.trim() !== '');
      assert.equal(lines.length, 1, `one line, not:\n${stderr}`);
      assert.match(lines[0], /^orvalin: cannot open the window: /);
      assert.match(lines[0], reason);
      assert.ok(!left.includes('data'), `no application data folder: ${left.join(', ')}`);
    });
  }
});
