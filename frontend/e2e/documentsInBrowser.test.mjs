// The documents pages in browser mode, in Debian's Chromium: PDF files are kept by the desktop program
// only, so both pages say so at once, offer no file picker and no error, and lead back.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { expectNoAxeViolations, openHome, screenshotPath, storeInBrowserDb, useBrowserRun } from './support.mjs';
import { noLinks } from '../test/fixtures/eventLinks.mjs';

const run = useBrowserRun({ withPage: true });

const NOTICE = 'מסמכי PDF נשמרים בתוכנה המותקנת במחשב בלבד, ושם גם מוסיפים ומציגים אותם. בדפדפן נשמרים ההליכים והאירועים, בלי מסמכים.';

test('both documents pages say that PDF files are kept by the desktop program, and lead back', async () => {
  const { page } = run;
  await openHome(page, run.server.url);
  await storeInBrowserDb(page, [
    {
      caseRecord: { id: 'c_docs', alias: 'עתירה בעניין מסמכים', procedureType: 'civil_claim', createdAt: '2026-02-01T09:00:00.000Z' },
      events: [{ id: 'd1', caseId: 'c_docs', type: 'PETITION_FILED', recordedAt: '2026-02-01T09:00:00.000Z', status: 'active', ...noLinks() }],
    },
  ]);

  for (const [path, title, back, backPath] of [
    ['/documents', 'מסמכים', 'חזרה להליכים', '/'],
    ['/case/c_docs/documents?upload=1', 'מסמכי ההליך', 'חזרה להליך', '/case/c_docs'],
  ]) {
    await page.goto(`${run.server.url}${path}`);
    await page.getByRole('heading', { name: title, level: 1 }).waitFor();
    await page.getByText(NOTICE).waitFor();
    assert.equal(await page.locator('input[type="file"]').count(), 0, `${path}: no file picker`);
    assert.equal(await page.getByRole('link', { name: /בחירת קובצי PDF/ }).count(), 0, `${path}: no link to a picker`);
    assert.equal(await page.getByText('שגיאה בטעינת המסמכים').count(), 0, `${path}: no error`);
    assert.equal(await page.getByRole('alert').count(), 0, `${path}: nothing alarming`);
    await page.screenshot({ path: screenshotPath(`documents-in-browser${path.startsWith('/case') ? '-case' : ''}`) });
    await expectNoAxeViolations(page, path);
    await page.getByRole('link', { name: back }).click();
    await page.waitForURL(`${run.server.url}${backPath}`);
  }
});
