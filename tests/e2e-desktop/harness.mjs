// Starts the real desktop program through WebKitWebDriver and hands back a selenium session.
// Each profile is a fresh HOME with its own XDG folders; the same profile can be started again to
// see what survived a restart.
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { WebDriver } from 'selenium-webdriver';
import { Executor, HttpClient } from 'selenium-webdriver/http/index.js';
import Capabilities from 'selenium-webdriver/lib/capabilities.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');

export const programPath =
  process.env.ORVALIN_PROGRAM ?? path.join(root, process.env.ORVALIN_BUILD_DIR ?? 'build-automation', 'orvalin');
export const ORIGIN = 'app://localhost';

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
  const deadline = Date.now() + 20000;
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

// Starts the program for a profile. Returns { driver, stop, log }: log() is what the driver and the
// program wrote to their standard error so far (it is passed on to this process's as well).
export async function startProgram(profile) {
  const port = await freePort();
  const child = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
    env: { ...process.env, ...profile.env },
    stdio: ['ignore', 'inherit', 'pipe'],
  });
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
      'webkitgtk:browserOptions': { binary: programPath, args: ['--automation'] },
    });
    const driver = await WebDriver.createSession(new Executor(new HttpClient(url)), capabilities);
    await driver.manage().setTimeouts({ script: 120000, pageLoad: 30000 });
    const stop = async () => {
      try {
        await driver.quit();
      } finally {
        child.kill('SIGTERM');
        await new Promise((r) => (child.exitCode !== null ? r() : child.once('exit', r)));
      }
    };
    return { driver, stop, log };
  } catch (error) {
    child.kill('SIGTERM');
    throw error;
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
  const deadline = Date.now() + 20000;
  while (Date.now() < deadline) {
    const ready = await driver
      .executeScript(
        `return location.origin === 'app://localhost' && document.readyState === 'complete' && !!document.getElementById('root')?.childElementCount;`,
      )
      .catch(() => false);
    if (ready) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error('the front end did not come up');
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
export function xdotool(...args) {
  return execFileSync('xdotool', args, { encoding: 'utf8' }).trim();
}

/** The top-level windows on the display that are mapped now. */
export function visibleWindows() {
  try {
    return new Set(xdotool('search', '--onlyvisible', '--name', '').split('\n').filter(Boolean));
  } catch {
    return new Set();
  }
}

/** Waits for a window that was not there before (the file chooser) and gives its id. */
export async function newWindow(before, timeout = 20000) {
  const deadline = Date.now() + timeout;
  while (Date.now() < deadline) {
    const added = [...visibleWindows()].filter((id) => !before.has(id));
    if (added.length > 0) return added[added.length - 1];
    await new Promise((r) => setTimeout(r, 200));
  }
  throw new Error('no file chooser appeared');
}

/**
 * Chooses in the file chooser as a user would: `keys` types into it (a path, Enter, ...). The chooser does
 * not always give the keyboard to the right place at once, so while the page has not shown `chosenText`
 * and the chooser is still open, it tries again from the location field (ctrl+L), up to three times.
 */
export async function chooseInChooser(driver, chooser, keys, chosenText) {
  for (let attempt = 0; attempt < 3; attempt += 1) {
    xdotool('windowfocus', '--sync', chooser);
    if (attempt > 0) xdotool('key', '--window', chooser, 'ctrl+l');
    await keys();
    const chosen = await waitForText(driver, chosenText, 5000).then(() => true, () => false);
    if (chosen || !visibleWindows().has(chooser)) break;
  }
  await waitForText(driver, chosenText);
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

export async function waitForText(driver, text, timeout = 30000) {
  await driver.wait(
    async () => (await driver.executeScript('return document.body.innerText;')).includes(text),
    timeout,
    `waiting for: ${text}`,
  );
}
