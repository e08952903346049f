// A first use on a machine whose keyring daemon has no keyring yet: storing the new master key makes the
// keyring ask the user, in a prompt of its own, to choose the password of a new keyring. Meanwhile the
// window says that a new password is being chosen (typed twice), not that the keyring's password is to be
// typed; the user chooses one in the prompt and the cases open, with the key kept in the new keyring.
// The keyring runs in a D-Bus session of this test's own; the prompt is the keyring's real one, answered
// with the keyboard (xdotool on the test's display).
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';
import { LOADED_MACHINE_TIMEOUT, newProfile, screenshot, startProgram, visibleWindows, waitForPage, waitForText, xdotool } from './harness.mjs';

const artifacts = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../test-artifacts/e2e-desktop');
const NEW_PASSWORD = 'first-keyring-of-this-test';
const CHOOSING = 'ממתין לבחירת סיסמה למחזיק מפתחות חדש';

const profile = newProfile();
let bus;
let program;

/** A D-Bus session of the profile's own whose keyring daemon has no keyring at all; `stop` ends both. */
async function sessionWithoutKeyring() {
  const socket = path.join(profile.home, 'session-bus');
  const daemon = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1', `--address=unix:path=${socket}`], {
    env: { ...process.env, ...profile.env },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const address = await new Promise((resolve, reject) => {
    let out = '';
    daemon.stdout.on('data', (chunk) => {
      out += chunk;
      if (out.includes('\n')) resolve(out.split('\n')[0].trim());
    });
    daemon.once('exit', (code) => reject(new Error(`dbus-daemon ended with ${code}`)));
  });
  const env = { ...process.env, ...profile.env, DBUS_SESSION_BUS_ADDRESS: address };
  // Started without a password: no login keyring is made. Its control socket goes into a runtime folder of
  // its own, so that it neither finds nor starts the run's own keyring daemon. It forks into the session and
  // ends with it.
  const runtime = path.join(profile.home, 'keyring-runtime');
  mkdirSync(runtime, { mode: 0o700 });
  execFileSync('gnome-keyring-daemon', ['--start', '--components=secrets'], {
    env: { ...env, XDG_RUNTIME_DIR: runtime },
    stdio: ['ignore', 'ignore', 'inherit'],
  });
  return {
    address,
    env,
    defaultKeyring: () =>
      execFileSync('gdbus', ['call', '--address', address, '--dest', 'org.freedesktop.secrets', '--object-path', '/org/freedesktop/secrets',
        '--method', 'org.freedesktop.Secret.Service.ReadAlias', 'default'], { encoding: 'utf8' }).trim(),
    stop: () =>
      new Promise((resolve) => {
        if (daemon.exitCode !== null) return resolve();
        daemon.once('exit', resolve);
        daemon.kill('SIGTERM');
      }),
  };
}

/** The keyring's own prompt, once it is on the display. */
async function prompt() {
  const deadline = Date.now() + LOADED_MACHINE_TIMEOUT;
  while (Date.now() < deadline) {
    const found = (() => {
      try {
        return xdotool('search', '--onlyvisible', '--class', 'gcr-prompter').split('\n').filter(Boolean);
      } catch {
        return [];
      }
    })();
    if (found.length > 0) return found[found.length - 1];
    await new Promise((r) => setTimeout(r, 200));
  }
  throw new Error("the keyring's prompt did not appear");
}

async function promptGone(window) {
  const deadline = Date.now() + 10000;
  while (Date.now() < deadline) {
    if (!visibleWindows().has(window)) return true;
    await new Promise((r) => setTimeout(r, 200));
  }
  return false;
}

async function keepScreenshot(name) {
  mkdirSync(artifacts, { recursive: true });
  await program.driver.executeAsyncScript('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));');
  writeFileSync(path.join(artifacts, `${name}.png`), Buffer.from(await screenshot(program.driver), 'base64'));
}

before(async () => {
  bus = await sessionWithoutKeyring();
  profile.env.DBUS_SESSION_BUS_ADDRESS = bus.address;
  assert.equal(bus.defaultKeyring(), "(objectpath '/',)", 'no keyring before the first use');
  program = await startProgram(profile);
  await waitForPage(program.driver);
});

after(async () => {
  await program?.stop();
  await bus?.stop();
  profile.remove();
});

test('a first use: the window says a new keyring password is being chosen; once chosen, the cases open', async () => {
  const { driver } = program;
  const window = await prompt();
  await waitForText(driver, CHOOSING);
  const text = await driver.executeScript(`return document.querySelector('[role="status"]').textContent;`);
  assert.match(text, /יש לבחור בו סיסמה חדשה, להקליד אותה פעמיים ולאשר/);
  assert.doesNotMatch(text, /יש להזין את סיסמת מחזיק המפתחות/);
  await keepScreenshot('keyring-first-use');

  // The user chooses a password and types it again to confirm it; the keys are sent again while the
  // prompt stays (the keyboard reaches it only once it has the focus).
  const deadline = Date.now() + LOADED_MACHINE_TIMEOUT;
  for (;;) {
    try {
      xdotool('windowfocus', '--sync', window);
      xdotool('key', 'ctrl+a');
      xdotool('type', '--delay', '20', NEW_PASSWORD);
      xdotool('key', 'Tab');
      xdotool('key', 'ctrl+a');
      xdotool('type', '--delay', '20', NEW_PASSWORD);
      xdotool('key', 'Return');
    } catch (error) {
      if (visibleWindows().has(window)) throw error;
    }
    if (await promptGone(window)) break;
    assert.ok(Date.now() < deadline, 'the prompt did not take the password');
  }
  await driver.wait(
    async () => (await driver.executeScript(`return !!document.querySelector('nav[aria-label="ניווט ראשי"]');`)) === true,
    LOADED_MACHINE_TIMEOUT,
    'the cases did not open',
  );
  assert.ok(existsSync(path.join(profile.env.XDG_DATA_HOME, 'local.orvalin.desktop', 'orvalin.db')));
  assert.notEqual(bus.defaultKeyring(), "(objectpath '/',)", 'a default keyring now exists');
  const key = execFileSync('secret-tool', ['lookup', 'service', 'local.orvalin.desktop', 'account', 'sqlcipher-master-key'], {
    env: bus.env,
    encoding: 'utf8',
  }).trim();
  assert.match(key, /^[0-9a-f]{64}$/);
});
