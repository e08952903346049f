// Closing the window as its user does (the close button: the window manager's close request) with a
// half-filled form asks "לצאת בלי לשמור?" in a dialog of the window's own: staying keeps the window and
// what was typed, leaving closes it. With nothing half filled it closes at once, and a page that is hung
// or gone never holds it open. An automation session that ends with a half-filled form ends at once.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { test } from 'node:test';
import { By, until } from 'selenium-webdriver';
import {
  LOADED_MACHINE_TIMEOUT,
  ORIGIN,
  markTutorialSeen,
  newProfile,
  processAlive,
  processTree,
  processesGone,
  shownWindows,
  startProgram,
  waitForPage,
  waitUntil,
  xdotool,
} from './harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const artifacts = path.resolve(here, '../../test-artifacts/e2e-desktop');
mkdirSync(artifacts, { recursive: true });

const TYPED = 'תביעה חוזית — ספק';

/** What only the X server can do for the test: a close request as a window manager sends it, a picture. */
function x11(...args) {
  return execFileSync('python3', [path.join(here, 'x11.py'), ...args], { encoding: 'utf8', timeout: LOADED_MACHINE_TIMEOUT });
}

/** Starts the program on the profile, past the tutorial, with the new-case form open and half filled. */
async function withHalfFilledForm(profile) {
  const program = await startProgram(profile);
  const { driver } = program;
  await waitForPage(driver);
  await markTutorialSeen(driver);
  await driver.get(`${ORIGIN}/new`);
  await waitForPage(driver);
  const alias = await driver.wait(until.elementLocated(By.id('case-alias')), LOADED_MACHINE_TIMEOUT);
  await alias.sendKeys(TYPED);
  assert.equal(await driver.executeScript(`return document.getElementById('case-alias').value;`), TYPED);
  const pid = program.pid();
  const [window] = await waitUntil('the window', () => shownWindows(pid));
  return { program, pid, window };
}

/**
 * A key pressed in the dialog. The dialog may close on the press, before xdotool sends the release to it;
 * xdotool then fails on a window that is gone, which is what the key was for.
 */
function press(pid, dialog, key) {
  try {
    xdotool('key', '--window', dialog, key);
  } catch (error) {
    if (shownWindows(pid).includes(dialog)) throw error;
  }
}

/** The dialog that asks before leaving: the one window of the program besides its main window. */
async function leaveDialog(pid, window) {
  const [dialog] = await waitUntil('the dialog asking before leaving', () => {
    const others = shownWindows(pid).filter((id) => id !== window);
    return others.length > 0 && others;
  });
  return dialog;
}

test('with a half-filled form, closing asks; staying keeps the window and the text, leaving closes it', async () => {
  const profile = newProfile();
  const { program, pid, window } = await withHalfFilledForm(profile);
  try {
    x11('close', window);
    let dialog = await leaveDialog(pid, window);
    assert.match(xdotool('getwindowname', dialog), /Orvalin/);
    await waitUntil('the dialog drawn', () => xdotool('getwindowfocus') === dialog);
    x11('capture', dialog, path.join(artifacts, 'leave-without-saving.png'));

    // Escape stays: the dialog goes, the window and the typed text remain.
    press(pid, dialog, 'Escape');
    await waitUntil('the dialog gone', () => !shownWindows(pid).includes(dialog));
    assert.deepEqual(shownWindows(pid), [window]);
    assert.equal(await program.driver.executeScript(`return document.getElementById('case-alias').value;`), TYPED);

    // Asked again, Enter takes the answer that has the keyboard, which is staying.
    x11('close', window);
    dialog = await leaveDialog(pid, window);
    await waitUntil('the dialog drawn', () => xdotool('getwindowfocus') === dialog);
    press(pid, dialog, 'Return');
    await waitUntil('the dialog gone', () => !shownWindows(pid).includes(dialog));
    assert.equal(await program.driver.executeScript(`return document.getElementById('case-alias').value;`), TYPED);

    // Asked a third time, the keyboard moves to leaving, and the window closes: the program ends.
    x11('close', window);
    dialog = await leaveDialog(pid, window);
    await waitUntil('the dialog drawn', () => xdotool('getwindowfocus') === dialog);
    press(pid, dialog, 'Tab');
    press(pid, dialog, 'Return');
    await waitUntil('the program ended', () => !processAlive(pid));
  } finally {
    await program.stop();
    profile.remove();
  }
});

test('with nothing half filled the window closes at once', async () => {
  const profile = newProfile();
  const program = await startProgram(profile);
  try {
    await waitForPage(program.driver);
    const pid = program.pid();
    const [window] = await waitUntil('the window', () => shownWindows(pid));
    x11('close', window);
    // Had it asked, the dialog would hold the program open until an answer.
    await waitUntil('the program ended', () => !processAlive(pid));
  } finally {
    await program.stop();
    profile.remove();
  }
});

// A page that does not answer, each way it can fail to: the window closes without asking.
const silentPages = [
  {
    name: 'a page that never answers',
    // The page's scripts stop for good as soon as the window asks its question.
    silence: async (program) =>
      program.driver.executeScript(`window.__ORVALIN_UNSAVED_FORM__ = () => { for (;;) {} };`),
  },
  {
    name: 'a page whose process is gone',
    silence: async (program, pid) => {
      const web = processTree(pid).filter((p) => p.cmd.endsWith('WebKitWebProcess'));
      assert.ok(web.length > 0, 'no web process found');
      for (const { pid: webPid } of web) process.kill(webPid, 'SIGKILL');
      await processesGone(web);
    },
  },
];

for (const { name, silence } of silentPages) {
  test(`${name} never keeps the window open, even with a half-filled form`, async () => {
    const profile = newProfile();
    const { program, pid, window } = await withHalfFilledForm(profile);
    try {
      await silence(program, pid);
      x11('close', window);
      await waitUntil('the program ended', () => !processAlive(pid));
    } finally {
      await program.stop();
      profile.remove();
    }
  });
}

test('an automation session that ends with a half-filled form ends at once', async () => {
  const profile = newProfile();
  const { program, pid } = await withHalfFilledForm(profile);
  try {
    assert.equal(await program.stop(), true, 'the program had to be killed');
    assert.equal(processAlive(pid), false);
  } finally {
    profile.remove();
  }
});
