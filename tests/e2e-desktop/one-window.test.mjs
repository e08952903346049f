// One window per profile. A second start of the program on a profile whose window is open brings that
// window forward and ends without opening anything of its own. A start that cannot reach the running
// window (no session bus in common with it) opens, finds the profile's data held by the other process,
// says so in Hebrew, and changes nothing: a vault file that a start removes is still there.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createHash, randomBytes } from 'node:crypto';
import { existsSync, lstatSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { By } from 'selenium-webdriver';
import {
  LOADED_MACHINE_TIMEOUT,
  createPetition,
  invokeInPage,
  keepScreenshot,
  newProfile,
  processAlive,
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

/** Waits until the page says that another window holds the data, with "נסה שוב" given the keyboard; what it shows. */
async function refusalShown(driver) {
  return driver.wait(
    () =>
      driver.executeScript(`const alert = document.querySelector('[role="alert"]');
        return alert && document.activeElement?.tagName === 'BUTTON' &&
          { heading: alert.querySelector('h1')?.textContent, text: alert.textContent, focused: document.activeElement.textContent };`),
    LOADED_MACHINE_TIMEOUT,
    'no message with its button',
  );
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
    const shown = await refusalShown(second.driver);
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

/** Every entry under the folder: its kind, size, time of last change and, for a file, its content's hash. */
function snapshot(folder) {
  const entries = {};
  const walk = (dir) => {
    for (const name of readdirSync(dir).sort()) {
      const full = path.join(dir, name);
      const info = lstatSync(full);
      entries[path.relative(folder, full)] = {
        kind: info.isDirectory() ? 'folder' : info.isFile() ? 'file' : 'other',
        size: info.size,
        mtime: info.mtimeMs,
        sha256: info.isFile() ? createHash('sha256').update(readFileSync(full)).digest('hex') : undefined,
      };
      if (info.isDirectory()) walk(full);
    }
  };
  walk(folder);
  return entries;
}

/**
 * Another process holding the profile's lock, as a window of the program on another session bus does,
 * but writing nothing itself: flock(1) takes the lock and becomes `sleep`, which keeps it until ended.
 */
async function holdProfile(lockFile) {
  const holder = spawn('flock', ['--exclusive', '--nonblock', '--no-fork', lockFile, 'sleep', 'infinity'], { stdio: 'ignore' });
  const gone = new Promise((resolve) => holder.once('exit', resolve));
  // Locked once flock has become the program it runs.
  await waitUntil('the profile held by another process', () => {
    if (holder.exitCode !== null) throw new Error(`flock could not take the lock (${holder.exitCode})`);
    try {
      return readFileSync(`/proc/${holder.pid}/cmdline`, 'utf8').startsWith('sleep');
    } catch {
      return false;
    }
  });
  return {
    release: async () => {
      holder.kill('SIGTERM');
      await gone;
      await waitUntil('the holder gone', () => !processAlive(holder.pid));
    },
  };
}

test('a start refused by the profile writes nothing into the data folder, and its retry opens the storage the profile keeps', async () => {
  const profile = newProfile();
  const data = path.join(profile.env.XDG_DATA_HOME, 'local.orvalin.desktop');
  const orphan = path.join(data, 'vault', 'named_by_no_record.bin');
  // A profile a user has worked in: a case, and in the web engine's storage the page's settings, the
  // view lock's PIN among them.
  const first = await startProgram(profile);
  try {
    await waitForPage(first.driver);
    await createPetition(first.driver, { caseId: 'case_held', alias: 'עתירה שנשמרה' });
    await first.driver.executeScript(
      `localStorage.setItem('velmora-ui-settings', JSON.stringify({ state: { pinHash: arguments[0], pinSalt: arguments[1] }, version: 0 }));`,
      randomBytes(32).toString('base64'),
      randomBytes(16).toString('base64'),
    );
  } finally {
    await first.stop();
  }
  // A vault file that no record names: a start that opened the storage would remove it.
  mkdirSync(path.dirname(orphan), { recursive: true });
  writeFileSync(orphan, 'left by nobody');
  assert.ok(existsSync(path.join(data, 'webview')), 'the first window kept no web storage in the data folder');

  const holder = await holdProfile(path.join(data, 'orvalin.lock'));
  try {
    const before = snapshot(data);
    const refused = await startProgram(profile);
    try {
      await waitForPage(refused.driver);
      const shown = await refusalShown(refused.driver);
      assert.match(shown.text, /התוכנה כבר פתוחה בחלון אחר על אותם נתונים/);
      // Its page stores what it stores in memory only: it sees none of the profile's settings, and what
      // it writes goes nowhere on the disk.
      assert.equal(await refused.driver.executeScript(`return localStorage.getItem('velmora-ui-settings');`), null);
      await refused.driver.executeScript(
        `localStorage.setItem('written-by-the-refused-window', 'x');
         return new Promise((resolve) => { const open = indexedDB.open('written-by-the-refused-window'); open.onsuccess = open.onerror = () => resolve(); });`,
      );
    } finally {
      assert.equal(await refused.stop(), true, 'the refused window did not end by itself');
    }
    assert.deepEqual(snapshot(data), before, 'the refused start changed the data folder');

    // Started again while the folder is held, then the other process ends and the user tries again: the
    // window opens the data on the storage the profile keeps, so the view lock is there.
    const retried = await startProgram(profile);
    try {
      await waitForPage(retried.driver);
      await refusalShown(retried.driver);
      const refusedPage = await retried.driver.getWindowHandle();
      await holder.release();
      await retried.driver.findElement(By.xpath("//button[normalize-space()='נסה שוב']")).click();
      // The page starts again, in a view of its own.
      const opened = await waitUntil('the page on the profile\'s storage', async () =>
        (await retried.driver.getAllWindowHandles()).find((handle) => handle !== refusedPage),
      );
      await retried.driver.switchTo().window(opened);
      await waitForPage(retried.driver);
      await retried.driver.wait(
        async () => (await retried.driver.executeScript('return document.body.innerText;')).includes('Orvalin נעול'),
        LOADED_MACHINE_TIMEOUT,
        'the view lock did not come up',
      );
      await keepScreenshot(retried.driver, 'profile-retried-view-lock');
      assert.deepEqual(await invokeInPage(retried.driver, 'check_db_ready', {}), { ok: true, value: null });
      const cases = await invokeInPage(retried.driver, 'list_cases', {});
      assert.deepEqual(cases.value.map((c) => c.id), ['case_held']);
      assert.equal(existsSync(orphan), false, 'the opened storage was not repaired');
    } finally {
      await retried.stop();
    }
  } finally {
    await holder.release();
    profile.remove();
  }
});
