// The master key's keyring is locked when the program starts: the keyring asks for its password in a
// prompt of its own, and meanwhile the window says in Hebrew that it waits for the user to unlock it
// (not "טוען…"). The user cancels the prompt: the window says the database cannot be opened and offers
// "נסה שוב"; pressed, the prompt comes again, the user types the password, and the cases open, without a
// restart. The keyring runs in a D-Bus session of this test's own, so locking it touches no other test;
// the prompt is the keyring's real one, answered with the keyboard (xdotool on the test's display).
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';
import { By } from 'selenium-webdriver';
import { LOADED_MACHINE_TIMEOUT, newProfile, screenshot, startProgram, visibleWindows, waitForPage, waitForText, xdotool } from './harness.mjs';

const artifacts = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../test-artifacts/e2e-desktop');
const KEYRING_PASSWORD = 'keyring-of-this-test';
const WAITING = 'ממתין לשחרור הנעילה של מחזיק המפתחות';
const FAILED = 'לא ניתן לפתוח את מסד הנתונים המקומי';

const profile = newProfile();
let bus;
let program;

/** A D-Bus session of the profile's own with an unlocked GNOME Keyring in it; `stop` ends both. */
async function privateKeyringSession() {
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
  // The keyring daemon forks into the session and ends with it.
  execFileSync('gnome-keyring-daemon', ['--unlock', '--components=secrets'], { env, input: KEYRING_PASSWORD, stdio: ['pipe', 'ignore', 'inherit'] });
  const gdbus = (objectPath, method, ...args) =>
    execFileSync('gdbus', ['call', '--address', address, '--dest', 'org.freedesktop.secrets', '--object-path', objectPath, '--method', method, ...args], {
      encoding: 'utf8',
    });
  return {
    address,
    env,
    lock: () => gdbus('/org/freedesktop/secrets', 'org.freedesktop.Secret.Service.Lock', "['/org/freedesktop/secrets/collection/login']"),
    locked: () =>
      gdbus('/org/freedesktop/secrets/collection/login', 'org.freedesktop.DBus.Properties.Get', 'org.freedesktop.Secret.Collection', 'Locked').includes('true'),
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

/**
 * Keys typed into the prompt as a user would; the keyboard reaches it only once it has the focus, so the
 * keys are sent again while it stays (on a busy machine it may close only some time after it took them).
 */
async function answerPrompt(window, keys) {
  const deadline = Date.now() + LOADED_MACHINE_TIMEOUT;
  while (Date.now() < deadline) {
    try {
      xdotool('windowfocus', '--sync', window);
      keys();
    } catch (error) {
      if (!visibleWindows().has(window)) return;
      throw error;
    }
    if (await promptGone(window)) return;
  }
  assert.fail('the prompt did not take the keys');
}

async function keepScreenshot(name) {
  mkdirSync(artifacts, { recursive: true });
  // After the page has painted what it now holds.
  await program.driver.executeAsyncScript('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));');
  writeFileSync(path.join(artifacts, `${name}.png`), Buffer.from(await screenshot(program.driver), 'base64'));
}

const pageText = () => program.driver.executeScript('return document.body.innerText;');

before(async () => {
  bus = await privateKeyringSession();
  profile.env.DBUS_SESSION_BUS_ADDRESS = bus.address;
  bus.lock();
  assert.equal(bus.locked(), true);
  program = await startProgram(profile);
  await waitForPage(program.driver);
});

after(async () => {
  await program?.stop();
  await bus?.stop();
  profile.remove();
});

test('a locked keyring: the window says it waits for the user; after a cancelled prompt "נסה שוב" opens the cases without a restart', async () => {
  const { driver } = program;
  // The set-up waits on the keyring's prompt, and the window says so.
  const first = await prompt();
  await waitForText(driver, WAITING);
  const waiting = await driver.executeScript(`const status = document.querySelector('[role="status"]');
    return status && { text: status.textContent, isolated: [...status.querySelectorAll('bdi[dir="ltr"]')].map((b) => b.textContent) };`);
  assert.ok(waiting, 'the waiting text is a status');
  assert.match(waiting.text, /יש להזין את סיסמת מחזיק המפתחות/);
  assert.deepEqual(waiting.isolated, ['Secret Service']);
  assert.doesNotMatch(await pageText(), /טוען…/);
  await keepScreenshot('keyring-waiting');

  // The user cancels the prompt.
  await answerPrompt(first, () => xdotool('key', 'Escape'));
  await waitForText(driver, FAILED);
  const failed = await driver.executeScript(`const alert = document.querySelector('[role="alert"]');
    return { text: alert.textContent, isolated: [...alert.querySelectorAll('bdi[dir="ltr"]')].map((b) => b.textContent),
             focused: document.activeElement && document.activeElement.textContent };`);
  assert.match(failed.text, /לחץ "נסה שוב"/);
  assert.ok(failed.isolated.includes('Secret Service'), JSON.stringify(failed.isolated));
  assert.equal(failed.focused, 'נסה שוב');
  await keepScreenshot('keyring-cancelled');
  assert.equal(existsSync(path.join(profile.env.XDG_DATA_HOME, 'local.orvalin.desktop', 'orvalin.db')), false, 'no database without its key');

  // "נסה שוב": the prompt comes again; this time the user types the keyring's password.
  const windowsBefore = visibleWindows();
  await driver.findElement(By.xpath('//button[normalize-space()="נסה שוב"]')).click();
  let again = await prompt();
  if (windowsBefore.has(again)) again = await prompt();
  await waitForText(driver, WAITING);
  await answerPrompt(again, () => {
    // What an earlier try typed is replaced, never added to.
    xdotool('key', 'ctrl+a');
    xdotool('type', '--delay', '20', KEYRING_PASSWORD);
    xdotool('key', 'Return');
  });
  await driver.wait(
    async () => (await driver.executeScript(`return !!document.querySelector('nav[aria-label="ניווט ראשי"]');`)) === true,
    LOADED_MACHINE_TIMEOUT,
    'the cases did not open',
  );
  assert.equal(bus.locked(), false);
  assert.ok(existsSync(path.join(profile.env.XDG_DATA_HOME, 'local.orvalin.desktop', 'orvalin.db')));
  await keepScreenshot('keyring-unlocked');

  // The key itself reached neither the page nor a log.
  const key = execFileSync('secret-tool', ['lookup', 'service', 'local.orvalin.desktop', 'account', 'sqlcipher-master-key'], {
    env: bus.env,
    encoding: 'utf8',
  }).trim();
  assert.match(key, /^[0-9a-f]{64}$/);
  assert.equal((await driver.executeScript('return document.documentElement.outerHTML;')).includes(key), false);
  assert.equal(program.log().includes(key), false);
});
