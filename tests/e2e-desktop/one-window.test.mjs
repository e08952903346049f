// One window per profile. A second start of the program on a profile whose window is open brings that
// window forward and ends without opening anything of its own. A start that cannot reach the running
// window (no session bus in common with it) opens, finds the profile's data held by the other process,
// says so in Hebrew, and changes nothing: a vault file that a start removes is still there.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import {
  LOADED_MACHINE_TIMEOUT,
  invokeInPage,
  keepScreenshot,
  newProfile,
  programPath,
  shownWindows,
  startProgram,
  waitForPage,
  waitUntil,
  xdotool,
} from './harness.mjs';

/** Runs the program as a user starts it, without automation; resolves with its exit code and what it wrote. */
function startAgain(env) {
  return new Promise((resolve, reject) => {
    const child = spawn(programPath, [], { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
    let output = '';
    child.stdout.on('data', (chunk) => (output += chunk));
    child.stderr.on('data', (chunk) => (output += chunk));
    const limit = setTimeout(() => {
      child.kill('SIGKILL');
      reject(new Error(`the second start did not end: ${output}`));
    }, LOADED_MACHINE_TIMEOUT);
    child.once('error', reject);
    child.once('exit', (code, signal) => {
      clearTimeout(limit);
      resolve({ code, signal, output });
    });
  });
}

test('a second start on the same profile brings the running window forward and ends', async () => {
  const profile = newProfile();
  const program = await startProgram(profile);
  try {
    await waitForPage(program.driver);
    const pid = program.pid();
    const [window] = await waitUntil('the window', () => shownWindows(pid));
    // Taken off the screen, as a minimised window is.
    xdotool('windowunmap', '--sync', window);
    assert.deepEqual(shownWindows(pid), []);

    const second = await startAgain(profile.env);
    assert.equal(second.code, 0, second.output);

    // The same window is on the screen again and has the keyboard; the second start opened none.
    await waitUntil('the window shown again', () => shownWindows(pid).includes(window));
    await waitUntil('the window given the keyboard', () => xdotool('getwindowfocus') === window);
    assert.deepEqual(shownWindows(pid), [window]);
    // Its page lives on.
    const answer = await invokeInPage(program.driver, 'check_db_ready', {});
    assert.deepEqual(answer, { ok: true, value: null });
  } finally {
    await program.stop();
    profile.remove();
  }
});

test('a start that cannot reach the running window is refused by the profile and changes nothing', async () => {
  const profile = newProfile();
  const vault = path.join(profile.env.XDG_DATA_HOME, 'local.orvalin.desktop', 'vault');
  const orphan = path.join(vault, 'named_by_no_record.bin');
  const first = await startProgram(profile);
  let second;
  try {
    await waitForPage(first.driver);
    assert.deepEqual(await invokeInPage(first.driver, 'check_db_ready', {}), { ok: true, value: null });
    // A vault file that no record names: a start that opened the storage would remove it.
    mkdirSync(vault, { recursive: true });
    writeFileSync(orphan, 'left by nobody');

    // A session bus that is not there: the running window cannot be found through it.
    second = await startProgram({ ...profile, env: { ...profile.env, DBUS_SESSION_BUS_ADDRESS: `unix:path=${profile.home}/no-session-bus` } });
    await waitForPage(second.driver);
    // Shown once the way on has the keyboard.
    const shown = await second.driver.wait(
      () =>
        second.driver.executeScript(`const alert = document.querySelector('[role="alert"]');
          return alert && document.activeElement?.tagName === 'BUTTON' &&
            { heading: alert.querySelector('h1')?.textContent, text: alert.textContent, focused: document.activeElement.textContent };`),
      LOADED_MACHINE_TIMEOUT,
      'no message with its button',
    );
    await keepScreenshot(second.driver, 'profile-in-use');
    assert.equal(shown.heading, 'לא ניתן לפתוח את מסד הנתונים המקומי');
    assert.match(shown.text, /התוכנה כבר פתוחה בחלון אחר על אותם נתונים/);
    assert.match(shown.text, /עבור לחלון הפתוח של התוכנה/);
    assert.doesNotMatch(shown.text, /פנה לתמיכה טכנית/);
    assert.equal(shown.focused, 'נסה שוב');
    assert.ok(existsSync(orphan), 'the refused start removed a vault file');
    // The first window goes on working.
    assert.deepEqual(await invokeInPage(first.driver, 'list_cases', {}), { ok: true, value: [] });
  } finally {
    await second?.stop();
    await first.stop();
  }
  try {
    // Started alone, the program opens the profile, and the file goes: the refused start had left it.
    const again = await startProgram(profile);
    try {
      await waitForPage(again.driver);
      assert.deepEqual(await invokeInPage(again.driver, 'check_db_ready', {}), { ok: true, value: null });
      assert.equal(existsSync(orphan), false);
    } finally {
      await again.stop();
    }
  } finally {
    profile.remove();
  }
});
