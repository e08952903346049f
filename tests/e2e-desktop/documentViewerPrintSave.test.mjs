// The viewer's own "שמירה" and "הדפסה" in the real window: save puts the stored bytes into the Downloads
// folder under the document's file name made safe (never over a file: a name that disguises its
// extension with a direction override, or hides controls and zero-width characters, is saved without
// them and as a ".pdf") and the viewer says in which folder and under which name;
// print opens the system's print dialog, and the file printer receives the stored bytes themselves.
// A PDF that acts when it is opened (its own JavaScript, a print on opening) changes nothing.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { By } from 'selenium-webdriver';
import { intoViewer, makeActivePdf, makePdf, pressInViewer, printToFile, storeDocument } from './documents.mjs';
import {
  DOCUMENTS,
  LOADED_MACHINE_TIMEOUT,
  ORIGIN,
  createPetition,
  invokeInPage,
  keepScreenshot,
  markTutorialSeen,
  newProfile,
  newTitledWindows,
  newWindow,
  startProgram,
  visibleWindows,
  waitForPage,
  waitForText,
  xdotool,
} from './harness.mjs';

const CASE_ID = 'case_viewer_print_save';
const FILENAME = 'החלטה בבקשה לצו ביניים.pdf';
// Shows as "ahs.pdf" where it is drawn; holds a C1 control, a zero-width space and a joiner besides.
const HOSTILE_FILENAME = 'a\u202efdp.sh\u0085\u200b\u200d';
const CLEANED_FILENAME = 'afdp.sh.pdf';

describe("the viewer's print and save in the real window", () => {
  const profile = newProfile();
  // The file printer writes into the Documents folder, which the profile names.
  const documentsFolder = path.join(profile.home, 'Documents');
  const downloads = path.join(profile.home, 'Downloads');
  const stored = makePdf('Decision');
  const scripted = makeActivePdf({
    openAction: "<< /S /JavaScript /JS (this.pageNum = 2; this.print\\(\\); app.alert\\('opened'\\);) >>",
    javaScript: 'this.pageNum = 2; this.print();',
  });
  let program;

  before(async () => {
    mkdirSync(documentsFolder, { recursive: true });
    writeFileSync(path.join(profile.env.XDG_CONFIG_HOME, 'user-dirs.dirs'), `XDG_DOCUMENTS_DIR="${documentsFolder}"\n`);
    program = await startProgram(profile);
    const { driver } = program;
    await waitForPage(driver);
    await markTutorialSeen(driver);
    await createPetition(driver, { caseId: CASE_ID, alias: 'עתירה נגד הוועדה' });
    const documents = [
      { id: 'doc_decision', bytes: stored, title: 'החלטה בבקשה לצו ביניים', filename: FILENAME },
      { id: 'doc_hostile', bytes: stored, title: 'a\u202efdp.sh', filename: HOSTILE_FILENAME },
      { id: 'doc_scripted', title: 'מסמך עם תסריט', bytes: scripted },
      { id: 'doc_autoprint', title: 'מסמך שמבקש הדפסה', bytes: makeActivePdf({ openAction: '<< /S /Named /N /Print >>', javaScript: 'this.pageNum = 2;' }) },
    ];
    for (const document of documents) {
      const record = await storeDocument(driver, { caseId: CASE_ID, ...document });
      assert.equal(record.error, undefined, JSON.stringify(record.error));
    }
  });

  after(async () => {
    await program?.stop();
    profile.remove();
  });

  // Opens the document in the case's viewer and moves the driver into the engine's viewer frame once it
  // shows the document's pages; `reports` then collects what the window tells the page.
  async function openInViewer(id) {
    const { driver } = program;
    await driver.switchTo().defaultContent();
    await driver.get(`${ORIGIN}/case/${CASE_ID}/documents?documentId=${id}`);
    await waitForPage(driver);
    await driver.executeScript(`window.__reports = [];
      for (const name of ['orvalin-download', 'orvalin-print']) window.addEventListener(name, (e) => window.__reports.push([name, e.detail]));`);
    await intoViewer(program.driver);
  }

  const reports = async () => {
    await program.driver.switchTo().defaultContent();
    return program.driver.executeScript('return window.__reports;');
  };

  const press = (label) => pressInViewer(program.driver, label);

  test('save writes the stored bytes under the file name, twice without overwriting, and says where', async () => {
    const { driver } = program;
    await openInViewer('doc_decision');
    // The tools menu offers no "open a file": the viewer shows the stored document only.
    await driver.findElement(By.id('secondaryToolbarToggle')).click();
    await driver.wait(() => driver.findElement(By.id('documentProperties')).isDisplayed(), LOADED_MACHINE_TIMEOUT);
    assert.equal(await driver.findElement(By.id('secondaryOpenFile')).isDisplayed(), false);
    await driver.findElement(By.id('secondaryToolbarToggle')).click();
    await press('שמירה');
    await driver.switchTo().defaultContent();
    await waitForText(driver, `המסמך נשמר בתיקיית ההורדות (${downloads}) בשם "${FILENAME}".`);
    assert.ok(readFileSync(path.join(downloads, FILENAME)).equals(stored), 'the saved file holds the stored bytes');
    await keepScreenshot(driver, 'viewer-saved');

    await openInViewer('doc_decision');
    await press('שמירה');
    await driver.switchTo().defaultContent();
    const second = 'החלטה בבקשה לצו ביניים (1).pdf';
    await waitForText(driver, `המסמך נשמר בתיקיית ההורדות (${downloads}) בשם "${second}".`);
    assert.ok(readFileSync(path.join(downloads, second)).equals(stored));
    assert.ok(readFileSync(path.join(downloads, FILENAME)).equals(stored), 'the first file is untouched');
    assert.deepEqual(await reports(), [['orvalin-download', { ok: true, filename: second, folder: downloads }]]);
  });

  test('a stored file name that disguises its extension is saved without its hidden characters, as a PDF', async () => {
    const { driver } = program;
    await openInViewer('doc_hostile');
    await press('שמירה');
    await driver.switchTo().defaultContent();
    await waitForText(driver, `המסמך נשמר בתיקיית ההורדות (${downloads}) בשם "${CLEANED_FILENAME}".`);
    assert.deepEqual(await reports(), [['orvalin-download', { ok: true, filename: CLEANED_FILENAME, folder: downloads }]]);
    assert.ok(readFileSync(path.join(downloads, CLEANED_FILENAME)).equals(stored), 'the saved file holds the stored bytes');
    // No file of the folder carries a control, a direction mark or a zero-width character in its name.
    const hidden = /[\u0000-\u001f\u007f-\u009f\u200b-\u200f\u202a-\u202e\u2066-\u2069\ufeff]/;
    assert.deepEqual(readdirSync(downloads).filter((name) => hidden.test(name)), []);
    // The viewer's title shows the stored title in its own order: the override is not drawn.
    assert.equal(await driver.executeScript(`return document.querySelector("[role='dialog'] h2 bdi").textContent;`), 'afdp.sh');
    await keepScreenshot(driver, 'viewer-saved-hostile-name');
  });

  // The file the viewer's save wrote, once the page reports it.
  async function saved() {
    const { driver } = program;
    await press('שמירה');
    await driver.switchTo().defaultContent();
    await waitForText(driver, `המסמך נשמר בתיקיית ההורדות (${downloads}) בשם`);
    const [[name, report]] = await reports();
    assert.equal(name, 'orvalin-download');
    return readFileSync(path.join(downloads, report.filename));
  }

  test('a request of the viewer for another document leaves save on the document the page shows', async () => {
    const { driver } = program;
    const other = `${DOCUMENTS}/doc_scripted`;
    for (const [how, request] of [
      ['fetches it', "fetch(address, { mode: 'no-cors', cache: 'no-store' }).then(() => done('answered'), (e) => done(String(e)));"],
      // The frame has left its first, empty document (of the viewer's origin) once the window answered.
      ['frames it', `const frame = document.createElement('iframe');
        frame.src = address;
        document.body.appendChild(frame);
        const answered = () => { try { return frame.contentWindow.location.href !== 'about:blank'; } catch { return true; } };
        const wait = () => (answered() ? done('loaded') : requestAnimationFrame(wait));
        wait();`],
    ]) {
      await openInViewer('doc_decision');
      // The window has answered the viewer's request when it settles.
      const outcome = await driver.executeAsyncScript(`const [address, done] = arguments; ${request}`, other);
      assert.ok(['answered', 'loaded'].includes(outcome), `the viewer ${how}: ${outcome}`);
      assert.ok((await saved()).equals(stored), `after the viewer ${how}, save wrote another document`);
    }
    // The page's own turn to the other document is followed.
    await openInViewer('doc_scripted');
    assert.ok((await saved()).equals(scripted), 'save did not follow the page to the next document');
  });

  test('print opens the system print dialog, and the file printer receives the stored bytes', async () => {
    const { driver } = program;
    await openInViewer('doc_decision');
    const output = path.join(documentsFolder, 'output.pdf');
    const before_ = visibleWindows();
    await press('הדפסה');
    const dialog = await newWindow(before_);
    await keepScreenshot(driver, 'viewer-print-dialog');
    await printToFile(driver, dialog, output);
    await driver.switchTo().defaultContent();
    await waitForText(driver, 'המסמך נשלח להדפסה.');
    assert.ok(readFileSync(output).equals(stored), 'the printer received the stored bytes');
    assert.deepEqual(await reports(), [['orvalin-print', { ok: true }]]);
  });

  test('a print dialog closed without printing sends nothing and says nothing', async () => {
    const { driver } = program;
    await openInViewer('doc_decision');
    const before_ = visibleWindows();
    // The viewer's Ctrl+P takes the same way as its button.
    await driver.findElement(By.css('body')).sendKeys(`\uE009p`);
    await newWindow(before_);
    // Escape, again to whichever new window is still open (the dialog may replace a window it mapped
    // first), until none is left.
    await driver.wait(
      () => {
        const open = newTitledWindows(before_);
        for (const window of open) {
          try {
            xdotool('windowfocus', '--sync', window);
            xdotool('key', '--window', window, 'Escape');
          } catch {
            // gone meanwhile
          }
        }
        return open.length === 0;
      },
      LOADED_MACHINE_TIMEOUT,
      'the print dialog did not close',
    );
    // A save afterwards is reported; nothing was reported before it.
    await intoViewer(program.driver);
    await press('שמירה');
    await driver.switchTo().defaultContent();
    await waitForText(driver, `המסמך נשמר בתיקיית ההורדות (${downloads}) בשם`);
    assert.deepEqual((await reports()).map(([name]) => name), ['orvalin-download']);
  });

  for (const [id, what] of [
    ['doc_scripted', 'its own JavaScript on opening'],
    ['doc_autoprint', 'a print on opening'],
  ]) {
    test(`a PDF with ${what} changes nothing in the viewer`, async () => {
      const { driver } = program;
      await driver.switchTo().defaultContent();
      const cases = await invokeInPage(driver, 'list_cases', {});
      const before_ = visibleWindows();
      await openInViewer(id);
      const viewer = await driver.executeAsyncScript(`const done = arguments[0];
        const app = window.PDFViewerApplication;
        app.pdfDocument.getJSActions().then((actions) => done({
          carriesScript: actions !== null, page: app.page, pages: app.pagesCount,
          scripting: app.pdfViewer.enableScripting, evalFonts: window.PDFViewerApplicationOptions.get('isEvalSupported'),
        }));`);
      // The document does carry script, and the viewer runs none of it.
      assert.deepEqual(viewer, { carriesScript: true, page: 1, pages: 3, scripting: false, evalFonts: false });
      // Whatever the document asked for on opening would have reached the window before this save.
      await press('שמירה');
      await driver.switchTo().defaultContent();
      await waitForText(driver, `המסמך נשמר בתיקיית ההורדות (${downloads}) בשם`);
      assert.deepEqual((await reports()).map(([name]) => name), ['orvalin-download']);
      assert.deepEqual([...visibleWindows()].filter((w) => !before_.has(w)), [], 'no print dialog opened');
      assert.equal(await driver.getCurrentUrl(), `${ORIGIN}/case/${CASE_ID}/documents?documentId=${id}`);
      assert.deepEqual(await invokeInPage(driver, 'list_cases', {}), cases);
      await intoViewer(program.driver);
      assert.equal(await driver.executeScript('return window.PDFViewerApplication.page;'), 1);
      await driver.switchTo().defaultContent();
    });
  }
});
