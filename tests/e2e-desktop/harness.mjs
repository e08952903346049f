// Starts the real desktop program through WebKitWebDriver and hands back a selenium session.
// Each profile is a fresh HOME with its own XDG folders; the same profile can be started again to
// see what survived a restart.
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Key, WebDriver } from 'selenium-webdriver';
import { Executor, HttpClient } from 'selenium-webdriver/http/index.js';
import Capabilities from 'selenium-webdriver/lib/capabilities.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');

export const programPath =
  process.env.ORVALIN_PROGRAM ?? path.join(root, process.env.ORVALIN_BUILD_DIR ?? 'build-automation', 'orvalin');
export const ORIGIN = 'app://localhost';
// Where the window serves the stored documents: an origin of their own.
export const DOCUMENTS = 'app-document://documents';

// Every wait of a test is for a state; this limit only ends a test whose state never comes. A machine
// busy with other work (or one of two cores) can take many times longer than an idle one to start the
// program, draw a page or answer a command.
export const LOADED_MACHINE_TIMEOUT = 120_000;

export function newProfile() {
  const home = mkdtempSync(path.join(tmpdir(), 'orvalin-window-e2e-'));
  const env = {
    HOME: home,
    XDG_DATA_HOME: path.join(home, '.local/share'),
    XDG_CACHE_HOME: path.join(home, '.cache'),
    XDG_CONFIG_HOME: path.join(home, '.config'),
  };
  for (const dir of Object.values(env)) mkdirSync(dir, { recursive: true });
  const remove = () => {
    try {
      rmSync(home, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
    } catch {
      // a process of the web engine may still be writing its cache; the folder is temporary anyway
    }
  };
  return { home, env, remove };
}

async function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function waitForDriver(url, child) {
  const deadline = Date.now() + LOADED_MACHINE_TIMEOUT;
  while (Date.now() < deadline) {
    if (child.exitCode !== null) throw new Error(`WebKitWebDriver exited with ${child.exitCode}`);
    try {
      const response = await fetch(`${url}/status`);
      if (response.ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error('WebKitWebDriver did not start');
}

// Starts the program for a profile (another build when `program` names one, as a benchmark that sets
// two builds side by side does). Returns { driver, stop, log, pid }: log() is what the driver and the
// program wrote to their standard error so far (it is passed on to this process's as well); pid() is the
// program's process id while it runs. stop() ends the session and returns once the program's processes
// are gone, so that the next start on the profile finds it free (one process holds a profile at a time);
// it resolves true when the program ended by itself, false when it had to be killed.
export async function startProgram(profile, { program = programPath } = {}) {
  const port = await freePort();
  const child = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
    env: { ...process.env, ...profile.env },
    stdio: ['ignore', 'inherit', 'pipe'],
  });
  // Settled once the driver has ended, by a signal too (then its exit code stays null).
  const exited = new Promise((resolve) => child.once('exit', resolve));
  let errors = '';
  child.stderr.on('data', (chunk) => {
    errors += chunk;
    process.stderr.write(chunk);
  });
  const log = () => errors;
  const url = `http://127.0.0.1:${port}`;
  try {
    await waitForDriver(url, child);
    const capabilities = new Capabilities.Capabilities({
      'webkitgtk:browserOptions': { binary: program, args: ['--automation'] },
    });
    const driver = WebDriver.createSession(new Executor(new HttpClient(url)), capabilities);
    // The driver waits without a limit for the program's window to come up: a program that never gets
    // there fails the test instead of holding the run.
    await withinLimit(driver.getSession(), 'the program did not come up for the driver');
    await driver.manage().setTimeouts({ script: LOADED_MACHINE_TIMEOUT, pageLoad: LOADED_MACHINE_TIMEOUT });
    const stop = async () => {
      const started = processTree(child.pid);
      let ended = false;
      try {
        await withinLimit(driver.quit(), 'the driver did not end its session');
        ended = true;
      } finally {
        child.kill('SIGTERM');
        await exited;
        // A program whose session did not end is ended too, so that the run goes on and a later start
        // finds its profile free.
        if (!ended) endAll(started);
      }
      return processesGone(started.filter((p) => p.cmd === programPath));
    };
    const pid = () => processTree(child.pid).find((p) => p.cmd === programPath)?.pid;
    return { driver, stop, log, pid };
  } catch (error) {
    const started = processTree(child.pid);
    child.kill('SIGTERM');
    await exited;
    endAll(started);
    throw error;
  }
}

/** `promise`, or a failure saying `what` once the limit of a loaded machine has passed. */
async function withinLimit(promise, what) {
  let timer;
  const limit = new Promise((_resolve, reject) => {
    timer = setTimeout(() => reject(new Error(what)), LOADED_MACHINE_TIMEOUT);
  });
  try {
    return await Promise.race([promise, limit]);
  } finally {
    clearTimeout(timer);
  }
}

/** Whether a process is still there (a zombie counts as gone: it has let go of everything it held). */
export function processAlive(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2)[0] !== 'Z';
  } catch {
    return false;
  }
}

/**
 * Waits until the processes are gone, up to the limit of a loaded machine; then ends them. True when they
 * went by themselves.
 */
export async function processesGone(processes) {
  const deadline = Date.now() + LOADED_MACHINE_TIMEOUT;
  while (processes.some(({ pid }) => processAlive(pid))) {
    if (Date.now() > deadline) {
      endAll(processes, 'SIGKILL');
      return false;
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  return true;
}

/** Ends the processes the test started that are still there (by their ids). */
function endAll(processes, signal = 'SIGTERM') {
  for (const { pid } of processes) {
    try {
      process.kill(pid, signal);
    } catch {
      // already gone
    }
  }
}

// Runs a command through the page's own bridge and reports how it settled.
export async function invokeInPage(driver, command, args) {
  return driver.executeAsyncScript(
    `const [command, args, done] = arguments;
     window.__ORVALIN_BRIDGE__.invoke(command, args).then(
       (value) => done({ ok: true, value }),
       (error) => done({ ok: false, error }));`,
    command,
    args,
  );
}

// Waits until the front end is up. A script that meets the page while it is being replaced (a reload
// just asked for) fails; that only means "not yet".
export async function waitForPage(driver) {
  const deadline = Date.now() + LOADED_MACHINE_TIMEOUT;
  let seen = 'nothing';
  while (Date.now() < deadline) {
    const state = await driver
      .executeScript(`return { href: location.href, readyState: document.readyState, children: document.getElementById('root')?.childElementCount ?? 0 };`)
      .catch((error) => ({ error: error.message }));
    if (state.href?.startsWith('app://localhost/') && state.readyState === 'complete' && state.children > 0) return;
    seen = JSON.stringify(state);
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`the front end did not come up (last seen: ${seen})`);
}

// The tutorial that a fresh profile shows at the first start, marked seen as a user who closed it
// leaves it; takes effect at the next load of the page.
export async function markTutorialSeen(driver) {
  await driver.executeScript(
    `if (localStorage.getItem('velmora-tutorial') === null) {
       localStorage.setItem('velmora-tutorial', JSON.stringify({ state: { hasSeenTutorial: true, requestedStep: null }, version: 0 }));
     }`,
  );
}

// The processes started under `rootPid` (the driver, the program, its web and network processes).
export function processTree(rootPid) {
  const all = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      const cmd = readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0')[0];
      all.push({ pid: Number(entry), ppid, cmd });
    } catch {
      // gone
    }
  }
  const found = [];
  const walk = (pid) => {
    for (const p of all.filter((q) => q.ppid === pid)) {
      found.push(p);
      walk(p.pid);
    }
  };
  walk(rootPid);
  return found;
}

// A process's peak resident memory in MiB, as text ('?' once it is gone).
export function peakMiB(pid) {
  try {
    return (Number(/VmHWM:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]) / 1024).toFixed(0);
  } catch {
    return '?';
  }
}

// The tutorial marked seen, and the page loaded again without it.
export async function skipTutorial(driver) {
  await markTutorialSeen(driver);
  await driver.navigate().refresh();
  await waitForPage(driver);
}

// The system's file chooser, driven as a user would with the keyboard (xdotool on the test's display).
// A window that is gone while xdotool waits on it (--sync) would hold the test for ever: the limit ends it.
export function xdotool(...args) {
  try {
    return execFileSync('xdotool', args, { encoding: 'utf8', timeout: LOADED_MACHINE_TIMEOUT }).trim();
  } finally {
    if (args[0] === 'key') releaseKeys(args.slice(1));
  }
}

// Keys sent to the window that has the focus go through the server's own input: when that window is
// gone between the press and the release, xdotool ends on the X error with the key still held, and the
// server repeats it into whatever window has the focus next (an Escape or a Return that closes the
// next test's dialogs). Every key a test sent is released again, whatever became of its window.
function releaseKeys(args) {
  const keys = [];
  for (let i = 0; i < args.length; i += 1) {
    if (['--window', '--delay', '--repeat', '--repeat-delay'].includes(args[i])) i += 1;
    else if (!args[i].startsWith('--')) keys.push(args[i]);
  }
  if (keys.length === 0) return;
  try {
    execFileSync('xdotool', ['keyup', ...keys], { timeout: LOADED_MACHINE_TIMEOUT, stdio: 'ignore' });
  } catch {
    // nothing held
  }
}

/** The top-level windows on the display that are mapped now. */
export function visibleWindows() {
  try {
    return new Set(xdotool('search', '--onlyvisible', '--name', '').split('\n').filter(Boolean));
  } catch {
    return new Set();
  }
}

/**
 * The top-level windows with a title that were not there before: a dialog. GTK maps an untitled helper
 * beside a dialog, and a busy display may show another client's untitled window for a moment.
 */
export function newTitledWindows(before) {
  return [...visibleWindows()].filter((w) => !before.has(w)).filter((w) => {
    try {
      return xdotool('getwindowname', w) !== '';
    } catch {
      return false;
    }
  });
}

/** Waits for a dialog that was not there before (the file chooser, the print dialog) and gives its id. */
export async function newWindow(before, timeout = LOADED_MACHINE_TIMEOUT) {
  const deadline = Date.now() + timeout;
  while (Date.now() < deadline) {
    const added = newTitledWindows(before);
    if (added.length > 0) return added[added.length - 1];
    await new Promise((r) => setTimeout(r, 200));
  }
  throw new Error('no dialog appeared');
}

/**
 * Chooses in the file chooser as a user would: `keys` types into it (a path, Enter, ...). The chooser does
 * not always give the keyboard to the right place at once, and on a busy machine it may not yet have
 * listed a folder when the next keys come; so while the page has not shown `chosenText` and the chooser is
 * still open, it tries again from the location field (ctrl+L), until the limit of a loaded machine.
 */
export async function chooseInChooser(driver, chooser, keys, chosenText) {
  const deadline = Date.now() + LOADED_MACHINE_TIMEOUT;
  for (let attempt = 0; Date.now() < deadline; attempt += 1) {
    try {
      xdotool('windowfocus', '--sync', chooser);
      if (attempt > 0) xdotool('key', '--window', chooser, 'ctrl+l');
      await keys();
    } catch (error) {
      // Closed meanwhile: an earlier attempt's keys were taken late, and the page says what came of them.
      if (visibleWindows().has(chooser)) throw error;
      break;
    }
    const chosen = await waitForText(driver, chosenText, 5000).then(() => true, () => false);
    if (chosen || !visibleWindows().has(chooser)) break;
  }
  await waitForText(driver, chosenText);
}

/**
 * Chooses every file of a folder in the chooser: the folder's path typed into its location field opens
 * the folder, then all its files are selected and chosen.
 */
export async function chooseAllInFolder(driver, chooser, folder, chosenText) {
  const pause = (ms) => new Promise((r) => setTimeout(r, ms));
  await chooseInChooser(
    driver,
    chooser,
    async () => {
      xdotool('type', '--window', chooser, '--delay', '30', `${folder}/`);
      await pause(500);
      xdotool('key', '--window', chooser, 'Return');
      await pause(1500);
      xdotool('key', '--window', chooser, 'ctrl+a');
      await pause(300);
      xdotool('key', '--window', chooser, 'Return');
    },
    chosenText,
  );
}

/** Types a path into the chooser (which opens its location field) and confirms it with Enter. */
export async function typePathInChooser(driver, chooser, filePath, chosenText) {
  await chooseInChooser(
    driver,
    chooser,
    async () => {
      xdotool('type', '--window', chooser, '--delay', '30', filePath);
      await new Promise((r) => setTimeout(r, 500));
      xdotool('key', '--window', chooser, 'Return');
    },
    chosenText,
  );
}

export async function waitForText(driver, text, timeout = LOADED_MACHINE_TIMEOUT) {
  await driver.wait(
    async () => (await driver.executeScript('return document.body.innerText;')).includes(text),
    timeout,
    `waiting for: ${text}`,
  );
}

/**
 * Puts `text` in place of what a field holds, as a user does: all of it selected, then typed over. The
 * driver's own clear empties the field from a script, which a React field does not hear: a render of the
 * dialog before the typing (a toast going, focus moving) puts the old text back in front of the new one.
 * The two steps are two commands: the driver keeps Control held to the end of the one it came in.
 */
export async function replaceText(element, text) {
  await element.sendKeys(Key.CONTROL, 'a');
  await element.sendKeys(text);
}

// Clicks the element the locator finds once the click lands: a page that draws the element again
// between finding and clicking (a dialog's next step, a list filled late) leaves a stale reference, so
// it is found and clicked again until the click is taken.
export async function clickWhenReady(driver, locator, timeout = LOADED_MACHINE_TIMEOUT) {
  await driver.wait(
    async () => {
      try {
        await (await driver.findElement(locator)).click();
        return true;
      } catch (error) {
        if (['NoSuchElementError', 'StaleElementReferenceError', 'ElementNotInteractableError', 'ElementClickInterceptedError'].includes(error?.name)) return false;
        throw error;
      }
    },
    timeout,
    `nothing to click at ${locator}`,
  );
}

// The window's picture as the driver takes it (a PNG, base64). The driver hands back the next frame the
// page draws, and a page drawn on the processor draws a frame only when something on it changes: a still
// page (a message waiting for the user) would never give one. So while the driver waits, a mark of one
// pixel that no eye can see is drawn again on every frame of the page; it is removed once the picture is taken.
export async function screenshot(driver) {
  await driver.executeScript(
    `const mark = document.createElement('div');
     mark.id = 'orvalin-test-frame-mark';
     mark.setAttribute('aria-hidden', 'true');
     mark.style.cssText = 'position:fixed;top:0;left:0;width:1px;height:1px;pointer-events:none;z-index:2147483647';
     document.documentElement.appendChild(mark);
     let odd = false;
     const draw = () => {
       if (!mark.isConnected) return;
       odd = !odd;
       mark.style.backgroundColor = odd ? 'rgba(0, 0, 0, 0.002)' : 'rgba(0, 0, 0, 0.001)';
       requestAnimationFrame(draw);
     };
     draw();`,
  );
  try {
    return await driver.takeScreenshot();
  } finally {
    await driver.executeScript(`document.getElementById('orvalin-test-frame-mark')?.remove();`).catch(() => {});
  }
}

const artifacts = path.join(root, 'test-artifacts/e2e-desktop');

/**
 * Keeps a picture of the window as `name`.png among the run's artifacts, once the page has painted what
 * it holds now (two animation frames).
 */
export async function keepScreenshot(driver, name) {
  await driver.executeAsyncScript('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));');
  mkdirSync(artifacts, { recursive: true });
  writeFileSync(path.join(artifacts, `${name}.png`), await screenshot(driver), 'base64');
}

/** Waits until `check` gives a value (which it hands back), up to the limit of a loaded machine. */
export async function waitUntil(what, check) {
  const deadline = Date.now() + LOADED_MACHINE_TIMEOUT;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`waited in vain for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

/** The program's windows (of the process `pid`) that are on the screen now. */
export function shownWindows(pid) {
  try {
    return xdotool('search', '--onlyvisible', '--pid', String(pid)).split('\n').filter(Boolean);
  } catch {
    return []; // xdotool ends with 1 when it finds none
  }
}

// The links an event has to none of the case's parties, reliefs, directives or other events.
export const NO_LINKS = { actorIds: [], targetIds: [], relatedReliefIds: [], relatedDirectiveIds: [], supersedesEventIds: [], dependsOnEventIds: [] };

/**
 * An administrative petition with one petitioner and one respondent, made yesterday through the page's
 * own bridge; fails when the core refuses it.
 */
export async function createPetition(
  driver,
  { caseId, alias, petitioner = 'העותרת', respondent = 'הוועדה', reliefs = [], firstEventId = `${caseId}_filed` },
) {
  const createdAt = new Date(Date.now() - 86_400_000).toISOString();
  const created = await invokeInPage(driver, 'create_case', {
    caseRecord: { id: caseId, alias, procedureType: 'administrative_petition', createdAt },
    firstEvent: {
      id: firstEventId, caseId, type: 'PETITION_FILED', recordedAt: createdAt, status: 'active', ...NO_LINKS,
      payload: { initialSetup: { petitioners: [{ id: 'p1', label: petitioner }], respondents: [{ id: 'r1', label: respondent }], reliefs } },
    },
  });
  if (!created.ok) throw new Error(`the case was not created: ${JSON.stringify(created.error)}`);
}

/**
 * A D-Bus session of the profile's own (its socket in the profile's home), so that what a test does to
 * the keyring in it touches no other test. Gives its address, the environment of a process inside it, and
 * `stop`, which ends the session (and the keyring daemon started in it with it).
 */
export async function privateSessionBus(profile) {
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
  return {
    address,
    env,
    // The database's master key as the program keeps it in the keyring of this session.
    masterKey: () =>
      execFileSync('secret-tool', ['lookup', 'service', 'local.orvalin.desktop', 'account', 'sqlcipher-master-key'], { env, encoding: 'utf8' }).trim(),
    stop: () =>
      new Promise((resolve) => {
        if (daemon.exitCode !== null) return resolve();
        daemon.once('exit', resolve);
        daemon.kill('SIGTERM');
      }),
  };
}

/** The keyring's own prompt (a window of its own on the display), once it is there. */
export async function keyringPrompt() {
  const deadline = Date.now() + LOADED_MACHINE_TIMEOUT;
  while (Date.now() < deadline) {
    let found = [];
    try {
      found = xdotool('search', '--onlyvisible', '--class', 'gcr-prompter').split('\n').filter(Boolean);
    } catch {
      // none yet: xdotool ends with 1
    }
    if (found.length > 0) return found[found.length - 1];
    await new Promise((r) => setTimeout(r, 200));
  }
  throw new Error("the keyring's prompt did not appear");
}

async function windowGone(window, timeout) {
  const deadline = Date.now() + timeout;
  while (Date.now() < deadline) {
    if (!visibleWindows().has(window)) return true;
    await new Promise((r) => setTimeout(r, 200));
  }
  return false;
}

/**
 * Keys typed into the keyring's prompt as a user would; the keyboard reaches it only once it has the
 * focus, so the keys are sent again while it stays (on a busy machine it may close only some time after
 * it took them). Returns once the prompt is gone.
 */
export async function answerKeyringPrompt(window, keys) {
  const deadline = Date.now() + LOADED_MACHINE_TIMEOUT;
  while (Date.now() < deadline) {
    try {
      xdotool('windowfocus', '--sync', window);
      keys();
    } catch (error) {
      if (!visibleWindows().has(window)) return;
      throw error;
    }
    if (await windowGone(window, 10_000)) return;
  }
  throw new Error('the prompt did not take the keys');
}

/** Waits until the window shows the cases (the program's main navigation is there). */
export async function waitForCases(driver) {
  await driver.wait(
    async () => (await driver.executeScript(`return !!document.querySelector('nav[aria-label="ניווט ראשי"]');`)) === true,
    LOADED_MACHINE_TIMEOUT,
    'the cases did not open',
  );
}
