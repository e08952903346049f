// A first use on a machine whose keyring daemon has no keyring yet: storing the new master key makes the
// keyring ask the user, in a prompt of its own, to choose the password of a new keyring. Meanwhile the
// window says that a new password is being chosen (typed twice), not that the keyring's password is to be
// typed; the user chooses one in the prompt and the cases open, with the key kept in the new keyring.
// The keyring runs in a D-Bus session of this test's own; the prompt is the keyring's real one, answered
// with the keyboard (xdotool on the test's display).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import {
  answerKeyringPrompt,
  keepScreenshot,
  keyringPrompt,
  newProfile,
  privateSessionBus,
  startProgram,
  waitForCases,
  waitForPage,
  waitForText,
  xdotool,
} from './harness.mjs';

const NEW_PASSWORD = 'first-keyring-of-this-test';
const CHOOSING = 'ממתין לבחירת סיסמה למחזיק מפתחות חדש';

const profile = newProfile();
let bus;
let program;

/** A D-Bus session of the profile's own whose keyring daemon has no keyring at all; `stop` ends both. */
async function sessionWithoutKeyring() {
  const session = await privateSessionBus(profile);
  // Started without a password: no login keyring is made. Its control socket goes into a runtime folder of
  // its own, so that it neither finds nor starts the run's own keyring daemon. It forks into the session and
  // ends with it.
  const runtime = path.join(profile.home, 'keyring-runtime');
  mkdirSync(runtime, { mode: 0o700 });
  execFileSync('gnome-keyring-daemon', ['--start', '--components=secrets'], {
    env: { ...session.env, XDG_RUNTIME_DIR: runtime },
    stdio: ['ignore', 'ignore', 'inherit'],
  });
  return {
    ...session,
    defaultKeyring: () =>
      execFileSync('gdbus', ['call', '--address', session.address, '--dest', 'org.freedesktop.secrets', '--object-path', '/org/freedesktop/secrets',
        '--method', 'org.freedesktop.Secret.Service.ReadAlias', 'default'], { encoding: 'utf8' }).trim(),
  };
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
  const window = await keyringPrompt();
  await waitForText(driver, CHOOSING);
  const text = await driver.executeScript(`return document.querySelector('[role="status"]').textContent;`);
  assert.match(text, /יש לבחור בו סיסמה חדשה, להקליד אותה פעמיים ולאשר/);
  assert.doesNotMatch(text, /יש להזין את סיסמת מחזיק המפתחות/);
  await keepScreenshot(driver, 'keyring-first-use');

  // The user chooses a password and types it again to confirm it.
  await answerKeyringPrompt(window, () => {
    xdotool('key', 'ctrl+a');
    xdotool('type', '--delay', '20', NEW_PASSWORD);
    xdotool('key', 'Tab');
    xdotool('key', 'ctrl+a');
    xdotool('type', '--delay', '20', NEW_PASSWORD);
    xdotool('key', 'Return');
  });
  await waitForCases(driver);
  assert.ok(existsSync(path.join(profile.env.XDG_DATA_HOME, 'local.orvalin.desktop', 'orvalin.db')));
  assert.notEqual(bus.defaultKeyring(), "(objectpath '/',)", 'a default keyring now exists');
  const key = bus.masterKey();
  assert.match(key, /^[0-9a-f]{64}$/);
});
