/* global window, console, document, TextEncoder */
// The built front end in desktop mode, in Debian's Chromium, with a fake core behind the window's bridge
// (injected before any page script, as the window does): the start-up gate, the documents entry of the
// side bar, and cases created, listed and deleted through the commands.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { expectNoAxeViolations, screenshotPath, useBrowserRun } from './support.mjs';

const run = useBrowserRun();

/** Runs in the page: a small in-memory core answering the case commands the way the real one does. */
function fakeCore(options) {
  const cases = new Map();
  const events = new Map();
  const log = [];
  let revision = 1;
  window.__ORVALIN_COMMAND_LOG__ = log;
  window.__ORVALIN_DESKTOP__ = true;
  const handlers = {
    check_db_ready: () => {
      if (options.failGate) throw { kind: 'DecryptionFailed', message: 'לא ניתן לפענח את מסד הנתונים.' };
      return null;
    },
    get_document_recovery_warnings: () => options.warnings,
    list_cases: () => [...cases.values()].sort((a, b) => (a.createdAt < b.createdAt ? 1 : -1)),
    get_case: ({ caseId }) => cases.get(caseId) ?? null,
    get_events_for_case: ({ caseId }) => [...events.values()].filter((e) => e.caseId === caseId),
    list_documents_for_case: () => [],
    // The home list: no row kept, so the page reads every case's sources and derives its row. Every
    // write gives every case a new revision.
    get_case_list_rows: () => [...cases.values()].map(({ id }) => ({ id, revision })),
    get_case_list_sources: ({ caseIds }) => {
      const sources = caseIds
        .filter((id) => cases.has(id))
        .map((id) => ({ caseRecord: cases.get(id), revision, events: [...events.values()].filter((e) => e.caseId === id) }));
      return new TextEncoder().encode(JSON.stringify(sources)).buffer;
    },
    put_case_list_summaries: ({ summaries }) => summaries.length,
    create_case: ({ caseRecord, firstEvent }) => {
      if (cases.has(caseRecord.id) || events.has(firstEvent.id)) throw { kind: 'DatabaseError', message: 'UNIQUE constraint failed' };
      cases.set(caseRecord.id, caseRecord);
      events.set(firstEvent.id, firstEvent);
      return null;
    },
    add_event: ({ event }) => {
      if (options.failAddEvent) throw { kind: 'DatabaseError', message: 'disk I/O error' };
      events.set(event.id, event);
      return null;
    },
    delete_case: ({ caseId }) => {
      cases.delete(caseId);
      for (const [id, e] of events) if (e.caseId === caseId) events.delete(id);
      return null;
    },
  };
  window.__ORVALIN_BRIDGE__ = {
    invoke(command, args) {
      log.push({ command, args: JSON.parse(JSON.stringify(args ?? {})) });
      if (!/^(get|list|check|pick|put_case_list)_/.test(command)) revision += 1;
      const handler = handlers[command];
      if (!handler) return Promise.reject(`Command ${command} not found`);
      try {
        const value = handler(args ?? {});
        return Promise.resolve(value instanceof ArrayBuffer ? value : JSON.parse(JSON.stringify(value)));
      } catch (failure) {
        return Promise.reject(failure);
      }
    },
  };
}

async function desktopPage(options) {
  const page = await run.browser.context.newPage();
  page.on('pageerror', (error) => console.error('page error:', error));
  await page.addInitScript(fakeCore, { warnings: [], failGate: false, failAddEvent: false, ...options });
  return page;
}

const commands = (page) => page.evaluate(() => window.__ORVALIN_COMMAND_LOG__.map((c) => c.command));

test('a core that cannot open its database holds the application back with its message', async () => {
  const page = await desktopPage({ failGate: true });
  await page.goto(`${run.server.url}/`);
  await page.getByRole('heading', { name: 'לא ניתן לפתוח את מסד הנתונים המקומי' }).waitFor();
  await page.getByText('לא ניתן לפענח את מסד הנתונים.').waitFor();
  assert.equal(await page.getByRole('navigation', { name: 'ניווט ראשי' }).count(), 0);
  assert.deepEqual(await commands(page), ['check_db_ready']);
  await page.screenshot({ path: screenshotPath('desktop-gate-failed') });
  await page.close();
});

test('desktop mode: banner, documents entry, and a case created, listed and deleted through the commands', async () => {
  const page = await desktopPage({ warnings: [{ documentId: 'a', caseId: 'c' }, { documentId: 'b', caseId: 'c' }] });
  await page.goto(`${run.server.url}/`);
  await page.getByRole('heading', { name: 'אין הליכים פעילים' }).waitFor();
  await page.getByText('שים לב: שני מסמכים דורשים בדיקה ידנית', { exact: false }).waitFor();
  await page.getByRole('navigation', { name: 'ניווט ראשי' }).getByRole('link', { name: 'מסמכים' }).waitFor();

  await page.getByRole('link', { name: 'פתיחת הליך' }).click();
  await page.getByLabel('כינוי להליך (לזיהוי אצלך בלבד, לא חובה)').fill('תיק בחלון');
  await page.getByRole('button', { name: 'המשך' }).click();
  await page.getByRole('button', { name: 'המשך' }).click();
  // A new step takes the focus without moving the page under the banner.
  assert.equal(await page.evaluate(() => window.scrollY), 0);
  await page.getByLabel('מצב דיוני נוכחי').selectOption('response_ordered');
  await page.getByRole('button', { name: 'צור הליך' }).click();
  await page.waitForURL(/\/case\/case_/);
  const log = await page.evaluate(() => window.__ORVALIN_COMMAND_LOG__);
  const create = log.find((c) => c.command === 'create_case');
  assert.deepEqual(Object.keys(create.args).sort(), ['caseRecord', 'firstEvent']);
  const order = log.find((c) => c.command === 'add_event');
  assert.equal(order.args.event.type, 'RESPONSE_ORDERED');
  assert.deepEqual(order.args.event.actorIds, [`${create.args.caseRecord.id}_r0`, `${create.args.caseRecord.id}_r1`]);

  await page.getByRole('link', { name: 'הליכים', exact: true }).click();
  const rows = page.locator('ul[aria-label="רשימת ההליכים"] > li');
  await rows.first().waitFor();
  assert.match(await rows.first().textContent(), /תיק בחלון/);
  await page.screenshot({ path: screenshotPath('desktop-home') });

  await rows.first().getByRole('button', { name: 'פעולות נוספות' }).click();
  await rows.first().getByRole('menuitem', { name: 'מחק הליך' }).click();
  // The question counts what goes with the case through the commands: its two events, and no documents.
  await rows.first().getByRole('menu').getByText('כולל שני אירועים.').waitFor();
  await rows.first().getByRole('menuitem', { name: 'כן, מחק' }).click();
  // The change bus reloads the list after the core confirms the deletion.
  await page.getByRole('heading', { name: 'אין הליכים פעילים' }).waitFor();
  assert.ok((await commands(page)).includes('delete_case'));
  await page.close();
});

test('desktop mode: when the response order fails after the case was written, the case is removed again', async () => {
  const page = await desktopPage({ failAddEvent: true });
  await page.goto(`${run.server.url}/new`);
  await page.getByRole('button', { name: 'המשך' }).click();
  await page.getByRole('button', { name: 'המשך' }).click();
  await page.getByLabel('מצב דיוני נוכחי').selectOption('response_ordered');
  await page.getByRole('button', { name: 'צור הליך' }).click();
  await page.getByText('יצירת ההליך נכשלה. נסה שוב - אם ההליך נוצר בכל זאת, תוכל למצוא אותו ברשימת ההליכים.').waitFor();
  // The keyboard stays on the save button for a retry.
  assert.equal(await page.evaluate(() => document.activeElement?.textContent), 'צור הליך');
  assert.deepEqual((await commands(page)).filter((c) => c !== 'check_db_ready' && c !== 'get_document_recovery_warnings'), [
    'create_case',
    'add_event',
    'delete_case',
  ]);
  await page.getByRole('link', { name: 'הליכים', exact: true }).click();
  await page.getByRole('heading', { name: 'אין הליכים פעילים' }).waitFor();
  await page.close();
});

/** Runs in the page: a core whose set-up waits on the keyring until the test settles it. */
function waitingCore() {
  const log = [];
  window.__ORVALIN_COMMAND_LOG__ = log;
  window.__ORVALIN_DESKTOP__ = true;
  window.__SETUP__ = { progress: 'waiting_for_user', pending: [] };
  const handlers = {
    get_setup_progress: () => window.__SETUP__.progress,
    check_db_ready: () => new Promise((resolve, reject) => window.__SETUP__.pending.push({ resolve, reject })),
    retry_setup: () => {
      window.__SETUP__.progress = 'running';
      return null;
    },
    get_document_recovery_warnings: () => [],
    get_case_list_rows: () => [],
    list_cases: () => [],
  };
  window.__ORVALIN_BRIDGE__ = {
    invoke(command) {
      log.push({ command });
      const handler = handlers[command];
      if (!handler) return Promise.reject(`Command ${command} not found`);
      return Promise.resolve(handler());
    },
  };
}

test('the start-up gate while the keyring waits, after a cancelled prompt, and "נסה שוב" by keyboard', async () => {
  const page = await run.browser.context.newPage();
  page.on('pageerror', (error) => console.error('page error:', error));
  await page.addInitScript(waitingCore);
  await page.goto(`${run.server.url}/`);
  const waiting = page.getByRole('status').filter({ has: page.getByRole('heading', { name: 'ממתין לשחרור הנעילה של מחזיק המפתחות' }) });
  await waiting.waitFor();
  assert.deepEqual(await waiting.locator('bdi[dir="ltr"]').allTextContents(), ['Secret Service']);
  await page.screenshot({ path: screenshotPath('desktop-gate-keyring-waiting') });
  await expectNoAxeViolations(page, 'the gate while the keyring waits');

  await page.evaluate(() =>
    window.__SETUP__.pending.shift().reject({
      kind: 'KeyStoreError',
      message:
        "שגיאה בקריאת מפתח ההצפנה ממאגר הסודות של המערכת (Secret Service): Couldn't access platform secure storage: a keyring is locked and was not unlocked",
    }),
  );
  await page.getByRole('heading', { name: 'לא ניתן לפתוח את מסד הנתונים המקומי' }).waitFor();
  const retry = page.getByRole('button', { name: 'נסה שוב' });
  assert.equal(await retry.evaluate((b) => b === document.activeElement), true, 'the way on has the keyboard');
  await page.screenshot({ path: screenshotPath('desktop-gate-keyring-cancelled') });
  await expectNoAxeViolations(page, 'the gate after a cancelled prompt');

  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.__SETUP__.pending.length === 1);
  assert.deepEqual(
    (await commands(page)).filter((c) => c !== 'get_setup_progress'),
    ['check_db_ready', 'retry_setup', 'check_db_ready'],
  );
  await page.evaluate(() => window.__SETUP__.pending.shift().resolve(null));
  await page.getByRole('navigation', { name: 'ניווט ראשי' }).waitFor();
  await page.close();
});

test('the start-up gate when another window holds the same data: where to go, checked by axe, and "נסה שוב" by keyboard', async () => {
  const page = await run.browser.context.newPage();
  page.on('pageerror', (error) => console.error('page error:', error));
  await page.addInitScript(waitingCore);
  await page.goto(`${run.server.url}/`);
  await page.waitForFunction(() => window.__SETUP__.pending.length === 1);
  await page.evaluate(() =>
    window.__SETUP__.pending.shift().reject({
      kind: 'ProfileInUse',
      message: 'התוכנה כבר פתוחה בחלון אחר על אותם נתונים. כדי ששני חלונות לא יכתבו בהם בבת אחת, חלון זה לא פתח את הנתונים ולא שינה בהם דבר.',
    }),
  );
  const alert = page.getByRole('alert');
  await alert.getByRole('heading', { name: 'לא ניתן לפתוח את מסד הנתונים המקומי' }).waitFor();
  assert.match(await alert.textContent(), /עבור לחלון הפתוח של התוכנה/);
  assert.doesNotMatch(await alert.textContent(), /פנה לתמיכה טכנית/);
  const retry = page.getByRole('button', { name: 'נסה שוב' });
  await page.waitForFunction(() => document.activeElement?.textContent === 'נסה שוב');
  await page.screenshot({ path: screenshotPath('desktop-gate-profile-in-use') });
  await expectNoAxeViolations(page, 'the gate when another window holds the data');

  // The other window has closed: Enter tries again, and the application comes up.
  await retry.press('Enter');
  await page.waitForFunction(() => window.__SETUP__.pending.length === 1);
  await page.evaluate(() => window.__SETUP__.pending.shift().resolve(null));
  await page.getByRole('navigation', { name: 'ניווט ראשי' }).waitFor();
  await page.close();
});
