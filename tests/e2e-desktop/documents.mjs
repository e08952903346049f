import { existsSync } from 'node:fs';
import { By } from 'selenium-webdriver';
import { LOADED_MACHINE_TIMEOUT, keepScreenshot, screenshot, visibleWindows, xdotool } from './harness.mjs';

// Small documents made on the spot for the real-window tests: a valid one-page PDF with a red box (easy
// to find on a screenshot), and ways to store one through the page's bridge and to see whether a region
// of the window shows red.

// A one-page PDF with a large red rectangle and the given text, with a correct cross-reference table.
// `extra` is put as is between the objects and the cross-reference table (a polyglot's payload).
export function makePdf(text, extra = '') {
  const content = `1 0 0 rg 20 20 360 160 re f 0 0 0 rg BT /F1 28 Tf 40 90 Td (${text}) Tj ET`;
  const objects = [
    '<< /Type /Catalog /Pages 2 0 R >>',
    '<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
    '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>',
    `<< /Length ${content.length} >>\nstream\n${content}\nendstream`,
    '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>',
  ];
  let out = '%PDF-1.4\n';
  const offsets = [];
  objects.forEach((object, i) => {
    offsets.push(out.length);
    out += `${i + 1} 0 obj\n${object}\nendobj\n`;
  });
  out += extra;
  const xref = out.length;
  out += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  out += offsets.map((offset) => `${String(offset).padStart(10, '0')} 00000 n \n`).join('');
  out += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(out, 'latin1');
}

// A PDF of three pages that acts when it is opened: `openAction` is the catalog's /OpenAction (a
// JavaScript action, a named action...), and `javaScript` is run by a document-level script as well.
export function makeActivePdf({ openAction, javaScript }) {
  const content = '1 0 0 rg 20 20 360 160 re f 0 0 0 rg BT /F1 28 Tf 40 90 Td (Active) Tj ET';
  const objects = [
    `<< /Type /Catalog /Pages 2 0 R /OpenAction ${openAction} /Names << /JavaScript << /Names [(orvalin) 6 0 R] >> >> >>`,
    '<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>',
    ...[1, 2, 3].map(() => '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /Contents 7 0 R /Resources << /Font << /F1 8 0 R >> >> >>'),
    `<< /S /JavaScript /JS (${javaScript}) >>`,
    `<< /Length ${content.length} >>\nstream\n${content}\nendstream`,
    '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>',
  ];
  let out = '%PDF-1.7\n';
  const offsets = [];
  objects.forEach((object, i) => {
    offsets.push(out.length);
    out += `${i + 1} 0 obj\n${object}\nendobj\n`;
  });
  const xref = out.length;
  out += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  out += offsets.map((offset) => `${String(offset).padStart(10, '0')} 00000 n \n`).join('');
  out += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(out, 'latin1');
}

// Stores the bytes as a document of the case through the page's own bridge; answers the record or
// { error }.
export async function storeDocument(driver, { id, caseId, bytes, title = 'מסמך בדיקה', filename = `${id}.pdf` }) {
  return driver.executeAsyncScript(
    `const [input, bytes, done] = arguments;
     window.__ORVALIN_BRIDGE__.invoke('create_document_from_bytes', { input, fileBytes: bytes }).then(done, (error) => done({ error }));`,
    {
      id,
      caseId,
      originalFilename: filename,
      title,
      docType: 'other',
      tags: [],
      createdAt: '2026-03-03T08:00:00.000Z',
      associations: [],
    },
    Array.from(bytes),
  );
}

// How many clearly red pixels a screenshot of the window shows inside a rectangle of the page (CSS
// pixels). The screenshot is decoded by the engine itself, on a canvas of the page.
export async function redPixelsIn(driver, rect) {
  const png = await screenshot(driver);
  return driver.executeAsyncScript(
    `const [png, rect, done] = arguments;
     const image = new Image();
     image.onload = () => {
       const scale = image.width / window.innerWidth;
       const canvas = document.createElement('canvas');
       canvas.width = image.width;
       canvas.height = image.height;
       const context = canvas.getContext('2d');
       context.drawImage(image, 0, 0);
       const data = context.getImageData(Math.round(rect.x * scale), Math.round(rect.y * scale),
         Math.max(1, Math.round(rect.width * scale)), Math.max(1, Math.round(rect.height * scale))).data;
       let red = 0;
       for (let i = 0; i < data.length; i += 4) if (data[i] > 200 && data[i + 1] < 80 && data[i + 2] < 80) red++;
       done(red);
     };
     image.onerror = () => done(-1);
     image.src = 'data:image/png;base64,' + png;`,
    png,
    rect,
  );
}

// Moves the driver from the page into the engine's viewer frame of the open viewer, once it shows the
// document's pages. The frames are built while the document loads: until then a step may miss. When they
// never show it, what the page showed instead is kept beside the failure.
export async function intoViewer(driver) {
  await driver
    .wait(
      async () => {
        try {
          await driver.switchTo().defaultContent();
          await driver.switchTo().frame(await driver.findElement(By.css("[role='dialog'] iframe")));
          await driver.switchTo().frame(0);
          return await driver.executeScript(
            "return !!window.PDFViewerApplication?.pdfDocument && document.querySelectorAll('.page canvas, .page img').length > 0;",
          );
        } catch {
          return false;
        }
      },
      LOADED_MACHINE_TIMEOUT,
      'the viewer does not show the document',
    )
    .catch(async (e) => {
      await driver.switchTo().defaultContent();
      await keepScreenshot(driver, 'viewer-not-shown');
      console.log(
        'the page instead:',
        await driver.executeScript(
          "return { url: location.href, dialogs: document.querySelectorAll('[role=dialog]').length, frames: [...document.querySelectorAll('iframe')].map((f) => f.src), text: document.body.innerText.slice(0, 300) };",
        ),
      );
      throw e;
    });
}

// Presses one of the viewer's own toolbar buttons, found by its Hebrew label, once the driver is in the
// viewer's frame (intoViewer); fails when it is not shown.
export async function pressInViewer(driver, label) {
  const button = await driver.findElement(By.xpath(`//div[@id='toolbarViewerRight']//button[normalize-space()='${label}']`));
  if (!(await button.isDisplayed())) throw new Error(`the viewer does not show "${label}"`);
  await button.click();
}

// Prints with the file printer of the print dialog, which writes `output` (the profile's Documents folder
// names where). The dialog lists the printers, the file printer the only one here; it is chosen by the
// keyboard, again while the dialog is still open and nothing was printed (its list may fill late), up to
// the limit of a loaded machine.
export async function printToFile(driver, dialog, output) {
  const deadline = Date.now() + LOADED_MACHINE_TIMEOUT;
  while (Date.now() < deadline && !existsSync(output) && visibleWindows().has(dialog)) {
    try {
      xdotool('windowfocus', '--sync', dialog);
      xdotool('key', '--window', dialog, 'Down');
      xdotool('key', '--window', dialog, 'Return');
    } catch (error) {
      // Closed meanwhile: the keys of an earlier try were taken late.
      if (visibleWindows().has(dialog)) throw error;
    }
    await driver.wait(() => existsSync(output) || !visibleWindows().has(dialog), 5000).catch(() => {});
  }
}
