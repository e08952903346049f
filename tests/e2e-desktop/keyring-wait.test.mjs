// The master key's keyring is locked when the program starts: the keyring asks for its password in a
// prompt of its own, and meanwhile the window says in Hebrew that it waits for the user to unlock it
// (not "טוען…"). The user cancels the prompt: the window says the database cannot be opened and offers
// "נסה שוב"; pressed, the prompt comes again, the user types the password, and the cases open, without a
// restart. The keyring runs in a D-Bus session of this test's own, so locking it touches no other test;
// the prompt is the keyring's real one, answered with the keyboard (xdotool on the test's display).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { By } from 'selenium-webdriver';
import {
  answerKeyringPrompt,
  keepScreenshot,
  keyringPrompt,
  newProfile,
  privateSessionBus,
  startProgram,
  visibleWindows,
  waitForCases,
  waitForPage,
  waitForText,
  xdotool,
} from './harness.mjs';

const KEYRING_PASSWORD = 'keyring-of-this-test';
const WAITING = 'ממתין לשחרור הנעילה של מחזיק המפתחות';
const FAILED = 'לא ניתן לפתוח את מסד הנתונים המקומי';

const profile = newProfile();
let bus;
let program;

/** A D-Bus session of the profile's own with an unlocked GNOME Keyring in it; `stop` ends both. */
async function privateKeyringSession() {
  const session = await privateSessionBus(profile);
  // The keyring daemon forks into the session and ends with it.
  execFileSync('gnome-keyring-daemon', ['--unlock', '--components=secrets'], {
    env: session.env,
    input: KEYRING_PASSWORD,
    stdio: ['pipe', 'ignore', 'inherit'],
  });
  const gdbus = (objectPath, method, ...args) =>
    execFileSync('gdbus', ['call', '--address', session.address, '--dest', 'org.freedesktop.secrets', '--object-path', objectPath, '--method', method, ...args], {
      encoding: 'utf8',
    });
  return {
    ...session,
    lock: () => gdbus('/org/freedesktop/secrets', 'org.freedesktop.Secret.Service.Lock', "['/org/freedesktop/secrets/collection/login']"),
    locked: () =>
      gdbus('/org/freedesktop/secrets/collection/login', 'org.freedesktop.DBus.Properties.Get', 'org.freedesktop.Secret.Collection', 'Locked').includes('true'),
  };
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
  const first = await keyringPrompt();
  await waitForText(driver, WAITING);
  const waiting = await driver.executeScript(`const status = document.querySelector('[role="status"]');
    return status && { text: status.textContent, isolated: [...status.querySelectorAll('bdi[dir="ltr"]')].map((b) => b.textContent) };`);
  assert.ok(waiting, 'the waiting text is a status');
  assert.match(waiting.text, /יש להזין את סיסמת מחזיק המפתחות/);
  assert.deepEqual(waiting.isolated, ['Secret Service']);
  assert.doesNotMatch(await pageText(), /טוען…/);
  await keepScreenshot(driver, 'keyring-waiting');

  // The user cancels the prompt.
  await answerKeyringPrompt(first, () => xdotool('key', 'Escape'));
  await waitForText(driver, FAILED);
  const failed = await driver.executeScript(`const alert = document.querySelector('[role="alert"]');
    return { text: alert.textContent, isolated: [...alert.querySelectorAll('bdi[dir="ltr"]')].map((b) => b.textContent),
             focused: document.activeElement && document.activeElement.textContent };`);
  assert.match(failed.text, /לחץ "נסה שוב"/);
  assert.ok(failed.isolated.includes('Secret Service'), JSON.stringify(failed.isolated));
  assert.equal(failed.focused, 'נסה שוב');
  await keepScreenshot(driver, 'keyring-cancelled');
  assert.equal(existsSync(path.join(profile.env.XDG_DATA_HOME, 'local.orvalin.desktop', 'orvalin.db')), false, 'no database without its key');

  // "נסה שוב": the prompt comes again; this time the user types the keyring's password.
  const windowsBefore = visibleWindows();
  await driver.findElement(By.xpath('//button[normalize-space()="נסה שוב"]')).click();
  let again = await keyringPrompt();
  if (windowsBefore.has(again)) again = await keyringPrompt();
  await waitForText(driver, WAITING);
  await answerKeyringPrompt(again, () => {
    // What an earlier try typed is replaced, never added to.
    xdotool('key', 'ctrl+a');
    xdotool('type', '--delay', '20', KEYRING_PASSWORD);
    xdotool('key', 'Return');
  });
  await waitForCases(driver);
  assert.equal(bus.locked(), false);
  assert.ok(existsSync(path.join(profile.env.XDG_DATA_HOME, 'local.orvalin.desktop', 'orvalin.db')));
  await keepScreenshot(driver, 'keyring-unlocked');

  // The key itself reached neither the page nor a log.
  const key = bus.masterKey();
  assert.match(key, /^[0-9a-f]{64}$/);
  assert.equal((await driver.executeScript('return document.documentElement.outerHTML;')).includes(key), false);
  assert.equal(program.log().includes(key), false);
});
