/* global window, document, HTMLAnchorElement, NodeFilter, Buffer, setTimeout, CustomEvent, console */
// File names, paths, package names and document titles inside the program's Hebrew sentences, in
// Debian's Chromium at 1280 and 1000 pixels, in desktop mode with a fake core and a fake window that
// reports each download's folder and name: a title that looks like markup ("<img src=x>&amp;") is shown
// as text and in its own order in the documents list, the delete question and the toast; the saved
// backup's and the exported case's lines name the folder and the file, each in its own order; and the
// start-up gate keeps "gnome-keyring" and a path whole at whatever width the line ends. Screenshots go to
// test-artifacts/e2e/names-*.png.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { expectNoAxeViolations, screenshotPath, useBrowserRun } from './support.mjs';
import { fakeDocumentCore } from './fakeDocumentCore.mjs';
import { textPdf } from '../test/fixtures/textPdf.mjs';
import { noLinks } from '../test/fixtures/eventLinks.mjs';

const run = useBrowserRun();

const CASE_ID = 'case_names';
const TITLE = '<img src=x>&amp;';
const FOLDER = '/home/dana/Downloads';
const WIDTHS = [1280, 1000];
const PDF = [...textPdf([['Decision', 'the court decided']])];

/** Runs in the page before its scripts: the window's report of every download, with its folder. */
function fakeWindowDownloads(folder) {
  const click = HTMLAnchorElement.prototype.click;
  HTMLAnchorElement.prototype.click = function () {
    click.call(this);
    if (this.download) {
      const detail = { ok: true, filename: this.download, folder };
      setTimeout(() => window.dispatchEvent(new CustomEvent('orvalin-download', { detail })), 0);
    }
  };
}

async function desktopPage() {
  const page = await run.browser.context.newPage();
  page.on('pageerror', (error) => console.error('page error:', error));
  const createdAt = new Date(Date.now() - 86_400_000).toISOString();
  await page.addInitScript(fakeDocumentCore, {
    caseRecord: { id: CASE_ID, alias: 'עתירה נגד הוועדה', procedureType: 'administrative_petition', createdAt },
    events: [
      {
        id: `${CASE_ID}_filed`, caseId: CASE_ID, type: 'PETITION_FILED', recordedAt: createdAt, status: 'active', ...noLinks(),
        payload: { initialSetup: { petitioners: [{ id: 'p1', label: 'העותרת' }], respondents: [{ id: 'r1', label: 'הוועדה' }], reliefs: [] } },
      },
    ],
    documents: [
      {
        id: 'doc_markup', caseId: CASE_ID, originalFilename: 'a\u202efdp.sh', title: TITLE, docType: 'decision', tags: [],
        mimeType: 'application/pdf', sizeBytes: PDF.length, checksumSha256: '0'.repeat(64), createdAt, updatedAt: createdAt,
      },
    ],
    pdf: PDF,
    picked: [],
  });
  await page.addInitScript(fakeWindowDownloads, FOLDER);
  await page.route('**/__document/**', (route) => route.fulfill({ status: 200, contentType: 'application/pdf', body: Buffer.from(PDF) }));
  return page;
}

/**
 * Runs in the page: where the characters of `token` stand inside the first element that `selector`
 * finds whose text (isolation marks aside) holds it: on one line or not, and left to right or not. With
 * `narrowest`, the element is also narrowed step by step from its width down to that many pixels, and
 * `brokenAt` lists the widths at which the token is not on one line in its own order.
 */
function tokenLayout([selector, token, narrowest]) {
  const marks = /[\u200e\u200f\u202a-\u202e\u2066-\u2069]/;
  const measure = () => {
    for (const root of document.querySelectorAll(selector)) {
      const at = [];
      let clean = '';
      const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        for (let i = 0; i < node.data.length; i += 1) {
          if (marks.test(node.data[i])) continue;
          at.push([node, i]);
          clean += node.data[i];
        }
      }
      const start = clean.indexOf(token);
      if (start < 0) continue;
      const rects = [...token].map((_, k) => {
        const [node, offset] = at[start + k];
        const range = document.createRange();
        range.setStart(node, offset);
        range.setEnd(node, offset + 1);
        return range.getClientRects()[0];
      });
      const drawn = rects.filter((r) => r && r.width > 0);
      return {
        root,
        found: true,
        oneLine: drawn.every((r) => Math.abs(r.top - drawn[0].top) <= 2),
        inOrder: drawn.every((r, k) => k === 0 || Math.abs(r.top - drawn[k - 1].top) > 2 || r.left >= drawn[k - 1].left - 0.5),
      };
    }
    return { found: false };
  };
  const { root, ...first } = measure();
  if (narrowest === undefined || !root) return first;
  const brokenAt = [];
  for (let width = Math.ceil(root.getBoundingClientRect().width); width >= narrowest; width -= 3) {
    root.style.width = `${width}px`;
    root.style.maxWidth = `${width}px`;
    const found = measure();
    if (!found.found || !found.oneLine || !found.inOrder) brokenAt.push(width);
  }
  root.style.width = '';
  root.style.maxWidth = '';
  return { ...first, brokenAt };
}

const layout = (page, selector, token) => page.evaluate(tokenLayout, [selector, token]);
/** The widths down to `narrowest` pixels at which the token does not stand whole and in order. */
const sweep = async (page, selector, token, narrowest) => (await page.evaluate(tokenLayout, [selector, token, narrowest])).brokenAt;

test('a title that looks like markup is shown as text and in its own order, at 1280 and 1000 pixels', async () => {
  const page = await desktopPage();
  for (const width of WIDTHS) {
    await page.setViewportSize({ width, height: 800 });
    await page.goto(`${run.server.url}/case/${CASE_ID}/documents`);
    const row = page.getByRole('listitem').filter({ hasText: TITLE });
    await row.waitFor();
    assert.equal(await page.locator('img[src="x"]').count(), 0, 'the title is never read as markup');
    assert.deepEqual(await layout(page, 'main li h2', TITLE), { found: true, oneLine: true, inOrder: true }, `the row's title at ${width}`);

    // The viewer's heading.
    await row.getByRole('button', { name: TITLE, exact: true }).click();
    const viewer = page.getByRole('dialog');
    await viewer.waitFor();
    assert.deepEqual(await layout(page, '[role="dialog"] h2', TITLE), { found: true, oneLine: true, inOrder: true }, `the viewer's title at ${width}`);
    await page.keyboard.press('Escape');
    await viewer.waitFor({ state: 'detached' });

    // The delete question.
    await row.getByRole('button', { name: `פעולות: ${TITLE}` }).click();
    await page.getByRole('menuitem', { name: 'מחיקה' }).click();
    const question = row.getByRole('group', { name: `מחיקת ${TITLE}` });
    await question.waitFor();
    assert.equal((await question.locator('span.font-semibold').textContent()), `למחוק לצמיתות את "${TITLE}"?`);
    assert.deepEqual(await layout(page, 'main li [role="group"] span', TITLE), { found: true, oneLine: true, inOrder: true }, `the question at ${width}`);
    await page.screenshot({ path: screenshotPath(`names-delete-question-${width}`) });
    await expectNoAxeViolations(page, `the delete question at ${width}`);
    if (width === WIDTHS[WIDTHS.length - 1]) {
      // The toast after the deletion.
      await question.getByRole('button', { name: 'כן, מחק' }).click();
      const toast = page.getByRole('status').filter({ hasText: 'נמחק.' });
      await toast.waitFor();
      assert.equal(await toast.locator('span').first().textContent(), `המסמך "${TITLE}" נמחק.`);
      assert.deepEqual(await layout(page, '[role="status"] span', TITLE), { found: true, oneLine: true, inOrder: true }, 'the toast');
      await page.screenshot({ path: screenshotPath(`names-deleted-toast-${width}`) });
    } else {
      await question.getByRole('button', { name: 'ביטול' }).click();
    }
  }
  await page.close();
});

test("the saved backup's line and the exported case's line name the folder and the file, each whole and in order", async () => {
  const page = await desktopPage();
  for (const width of WIDTHS) {
    await page.setViewportSize({ width, height: 800 });
    // The full backup, from the settings dialog.
    await page.goto(`${run.server.url}/`);
    await page.getByRole('heading', { name: 'ההליכים שלי' }).waitFor();
    const settings = page.getByRole('button', { name: 'הגדרות' }).first();
    await settings.click();
    const dialog = page.getByRole('dialog');
    await dialog.getByLabel('סיסמה לגיבוי').fill('long-password');
    await dialog.getByLabel('אימות סיסמה').fill('long-password');
    await dialog.getByRole('button', { name: 'יצירת גיבוי מלא מוצפן' }).click();
    const saved = dialog.getByRole('status').filter({ hasText: 'הגיבוי נשמר בתיקיית ההורדות' });
    await saved.waitFor();
    const text = await saved.textContent();
    const fileName = /בשם "([^"]+)"/.exec(text)?.[1];
    assert.match(text, new RegExp(`^הגיבוי נשמר בתיקיית ההורדות \\(${FOLDER.replace(/\//g, '\\/')}\\) בשם "orvalin-backup-\\d{4}-\\d\\d-\\d\\d\\.json" — `));
    for (const token of [FOLDER, fileName]) {
      assert.deepEqual(await layout(page, '[role="dialog"] [role="status"]', token), { found: true, oneLine: true, inOrder: true }, `${token} at ${width}`);
      // Whatever width the line ends at, neither is broken at a slash or a hyphen nor reordered.
      assert.deepEqual(await sweep(page, '[role="dialog"] [role="status"]', token, 260), [], `${token} narrowed`);
    }
    await page.screenshot({ path: screenshotPath(`names-backup-saved-${width}`) });
    await expectNoAxeViolations(page, `the saved backup's line at ${width}`);
    await page.keyboard.press('Escape');

    // One case's encrypted file, from its print and export page.
    await page.goto(`${run.server.url}/case/${CASE_ID}/print`);
    await page.getByLabel(/^סיסמת הגיבוי/).fill('long-password');
    await page.getByLabel('אימות הסיסמה').fill('long-password');
    await page.getByRole('button', { name: 'ייצא קובץ מוצפן' }).click();
    const exported = page.getByRole('status').filter({ hasText: 'הקובץ המוצפן נשמר' });
    await exported.waitFor();
    assert.equal(
      await exported.textContent(),
      `הקובץ המוצפן נשמר בתיקיית ההורדות (${FOLDER}) בשם "orvalin-${CASE_ID}.json". שמור את הסיסמה במקום בטוח — היא אינה נשמרת בשום מקום.`,
    );
    for (const token of [FOLDER, `orvalin-${CASE_ID}.json`]) {
      assert.deepEqual(await layout(page, 'section [role="status"]', token), { found: true, oneLine: true, inOrder: true }, `${token} at ${width}`);
      assert.deepEqual(await sweep(page, 'section [role="status"]', token, 260), [], `${token} narrowed`);
    }
    await page.screenshot({ path: screenshotPath(`names-case-exported-${width}`) });
    await expectNoAxeViolations(page, `the exported case's line at ${width}`);
  }
  await page.close();
});

/** Runs in the page: a core whose set-up waits on a first use's new keyring, or fails with the key store's message. */
function gateCore(mode) {
  window.__ORVALIN_DESKTOP__ = true;
  const advice =
    'מה אפשר לעשות: לשחרר את נעילת מחזיק המפתחות של שולחן העבודה (למשל GNOME Keyring או KWallet), או להתקין אחד אם אין (בדביאן: החבילה \u2066gnome-keyring\u2069).';
  const handlers = {
    get_setup_progress: () => 'waiting_for_new_keyring',
    check_db_ready: () =>
      mode === 'waiting'
        ? new Promise(() => {})
        : Promise.reject({
            kind: 'KeyStoreError',
            message: `שגיאה בגישה למאגר הסודות של המערכת (Secret Service): Couldn't access platform secure storage: Could not connect: No such file or directory\n${advice}`,
          }),
  };
  window.__ORVALIN_BRIDGE__ = {
    invoke(command) {
      const handler = handlers[command];
      return handler ? Promise.resolve().then(handler) : Promise.reject(`Command ${command} not found`);
    },
  };
}

test('the start-up gate: a first use says a new password is chosen; "gnome-keyring" is never broken at its hyphen', async () => {
  for (const width of WIDTHS) {
    const waiting = await run.browser.context.newPage();
    await waiting.setViewportSize({ width, height: 800 });
    await waiting.addInitScript(gateCore, 'waiting');
    await waiting.goto(`${run.server.url}/`);
    const heading = waiting.getByRole('heading', { name: 'ממתין לבחירת סיסמה למחזיק מפתחות חדש' });
    await heading.waitFor();
    const status = await waiting.getByRole('status').textContent();
    assert.match(status, /יש לבחור בו סיסמה חדשה, להקליד אותה פעמיים ולאשר/);
    assert.doesNotMatch(status, /יש להזין את סיסמת מחזיק המפתחות/);
    assert.deepEqual(await layout(waiting, '[role="status"] p', 'Secret Service'), { found: true, oneLine: true, inOrder: true });
    await waiting.screenshot({ path: screenshotPath(`names-gate-new-keyring-${width}`) });
    await expectNoAxeViolations(waiting, `the gate on a first use at ${width}`);
    await waiting.close();

    const failed = await run.browser.context.newPage();
    await failed.setViewportSize({ width, height: 800 });
    await failed.addInitScript(gateCore, 'failed');
    await failed.goto(`${run.server.url}/`);
    await failed.getByRole('heading', { name: 'לא ניתן לפתוח את מסד הנתונים המקומי' }).waitFor();
    assert.deepEqual(await layout(failed, 'p.whitespace-pre-wrap', 'gnome-keyring'), { found: true, oneLine: true, inOrder: true });
    assert.deepEqual(await sweep(failed, 'p.whitespace-pre-wrap', 'gnome-keyring', 200), [], 'gnome-keyring narrowed');
    await failed.screenshot({ path: screenshotPath(`names-gate-key-store-${width}`) });
    await expectNoAxeViolations(failed, `the gate's key store message at ${width}`);
    await failed.close();
  }
});
