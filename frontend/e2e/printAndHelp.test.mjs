/* global console, document */
// The built front end in browser mode, in Debian's Chromium: calendar files downloaded from the case
// page and read back, the print page printed to PDF by Chromium and read back with pdftotext (with and
// without each option), the single-case export with its password typed twice, the tutorial at the first
// start and from the help panel, and the two demo cases with their strip and reset. axe-core on each.

import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { tmpdir } from 'node:os';
import { Buffer } from 'node:buffer';
import AxeBuilder from '@axe-core/playwright';
import { downloadedFile, launchBrowser, readCalendar, readUntil, screenshotPath, storeInBrowserDb, useBrowserRun } from './support.mjs';
import { noLinks } from '../test/fixtures/eventLinks.mjs';

let page;
const scratch = mkdtempSync(join(tmpdir(), 'orvalin-print-'));

const run = useBrowserRun({
  withPage: true,
  setUp(started) {
    page = started.page;
  },
});

after(() => {
  rmSync(scratch, { recursive: true, force: true });
});

async function expectNoAxeViolations(target, name) {
  const result = await new AxeBuilder({ page: target }).analyze();
  const summary = result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(' | ')}`);
  assert.deepEqual(summary, [], `${name}: ${summary.join('\n')}`);
}

function event(id, caseId, type, minute, extra = {}) {
  return {
    id,
    caseId,
    type,
    recordedAt: new Date(Date.UTC(2026, 5, 1, 8, minute)).toISOString(),
    ...noLinks(),
    status: 'active',
    ...extra,
  };
}

const filed = (caseId, respondents) =>
  event(`${caseId}_filed`, caseId, 'PETITION_FILED', 0, {
    payload: {
      initialSetup: {
        petitioners: [{ id: 'p1', label: 'רונית כהן' }],
        respondents: respondents.map(([id, label]) => ({ id, label })),
        reliefs: [{ id: 'rel1', label: 'ביטול ההחלטה' }],
      },
    },
  });

/**
 * A civil claim filed and served on 2026-06-01 with two open directives: the statement of defence ordered with no
 * date (computed: 2026-09-16), and a hearing directive due 2026-07-10 of which the two defendants got
 * different personal dates (2026-07-20 and 2026-07-05).
 */
function calendarSeed() {
  const caseId = 'case_calendar';
  return {
    caseRecord: { id: caseId, alias: 'לוי נ׳ חברת הבנייה, בע"מ', procedureType: 'civil_claim', createdAt: '2026-06-01T08:00:00.000Z', filingDate: '2026-06-01', claimServedDate: '2026-06-01' },
    events: [
      filed(caseId, [['r1', 'חברת הבנייה'], ['r2', 'הקבלן']]),
      event('order', caseId, 'RESPONSE_ORDERED', 1, { actorIds: ['r1', 'r2'] }),
      event('hearing', caseId, 'HEARING_DIRECTIVE_ISSUED', 2, {
        actorIds: ['r1', 'r2'],
        payload: { newDirective: { label: 'תצהירי גילוי', requiredProductType: 'תצהיר', responsibleActorIds: ['r1', 'r2'], dueDate: '2026-07-10' } },
      }),
      event('ext1', caseId, 'EXTENSION_GRANTED', 3, { actorIds: ['r1'], relatedDirectiveIds: ['hearing_directive'], payload: { newDueDate: '2026-07-20' } }),
      event('ext2', caseId, 'EXTENSION_GRANTED', 4, { actorIds: ['r2'], relatedDirectiveIds: ['hearing_directive'], payload: { newDueDate: '2026-07-05' } }),
    ],
  };
}

/** A petition against two authorities: an order to respond due 2026-07-10, the second joined the first. */
function printSeed() {
  const caseId = 'case_print';
  return {
    caseRecord: { id: caseId, alias: 'עתירת כהן נגד משרד הפנים', procedureType: 'administrative_petition', createdAt: '2026-06-01T08:00:00.000Z' },
    events: [
      filed(caseId, [['r1', 'משרד הפנים'], ['r2', 'עיריית חיפה']]),
      event('order', caseId, 'RESPONSE_ORDERED', 1, { actorIds: ['r1', 'r2'], payload: { newDueDate: '2026-07-10', newDueDateSource: 'explicit' } }),
      event('joined', caseId, 'PRELIMINARY_RESPONSE_FILED', 2, { actorIds: ['r2'], relatedDirectiveIds: ['order_directive'], payload: { joinedRespondentId: 'r1' } }),
    ],
  };
}

const download = (click) => downloadedFile(page, click);

/** A user-typed name as the calendar file writes it: isolated in its own direction. */
const iso = (text) => `\u2068${text}\u2069`;

test('both calendar files come down from the case page with one entry per date and the same UIDs', async () => {
  await page.goto(`${run.server.url}/`);
  await page.getByRole('heading', { name: 'אין הליכים פעילים' }).waitFor();
  await storeInBrowserDb(page, [calendarSeed()]);
  await page.goto(`${run.server.url}/case/case_calendar`);
  await page.getByRole('heading', { name: 'הוספת מועדי התיק ליומן' }).waitFor();
  assert.equal(await page.getByText('קובץ אחד ובו שלושה מועדים פעילים. מועדים שחושבו אוטומטית מסומנים בו כצפי לבדיקה.').count(), 1);

  const alias = iso('לוי נ׳ חברת הבנייה, בע"מ');
  const hearingEntries = [
    {
      uid: 'directive-hearing_directive+r2@orvalin',
      summary: `מועד: ${iso('תצהירי גילוי')} (${iso('הקבלן')}) — ${alias}`,
      date: '2026-07-05',
      description: `תיק: ${alias}\nממתין ל: ${iso('הקבלן')}`,
    },
    {
      uid: 'directive-hearing_directive+r1@orvalin',
      summary: `מועד: ${iso('תצהירי גילוי')} (${iso('חברת הבנייה')}) — ${alias}`,
      date: '2026-07-20',
      description: `תיק: ${alias}\nממתין ל: ${iso('חברת הבנייה')}`,
    },
  ];
  const all = await download(() => page.getByRole('button', { name: 'הוספת כל המועדים ליומן' }).click());
  assert.equal(all.name, 'orvalin-case_calendar-deadlines.ics');
  // Every line ends with CR LF, the last too, and none is longer than 75 octets: the long ones are folded.
  assert.ok(all.text.endsWith('\r\n'));
  const written = all.text.slice(0, -2).split('\r\n');
  assert.ok(written.some((line) => line.startsWith(' ')));
  for (const line of written) assert.ok(Buffer.byteLength(line, 'utf8') <= 75, line);
  assert.deepEqual(readCalendar(all.text), [
    // Each defendant's personal date, neither dropped.
    ...hearingEntries,
    {
      uid: 'directive-order_directive@orvalin',
      summary: `צפי אוטומטי לבדיקה: ${iso('כתב הגנה')} — ${alias}`,
      date: '2026-09-16',
      description: `תיק: ${alias}\nמועד זה חושב אוטומטית והוא צפי בלבד. יש לאמת אותו מול ההחלטה והדין לפני הסתמכות.\nממתין ל: ${iso('חברת הבנייה')}, ${iso('הקבלן')}`,
    },
  ]);
  await page.getByText('קובץ היומן הורד למחשב, ובו שלושה מועדים.').waitFor();

  // One directive alone: the same entries under the same UIDs, so importing both files adds nothing twice.
  const single = await download(() => page.getByRole('button', { name: 'הוסף ליומן שלך (קובץ .ics)' }).click());
  assert.equal(single.name, 'orvalin-directive-hearing_directive.ics');
  assert.deepEqual(readCalendar(single.text), hearingEntries);
  const computed = await download(() => page.getByRole('button', { name: 'הוסף צפי מחושב ליומן שלך (קובץ .ics)' }).click());
  assert.deepEqual(readCalendar(computed.text), readCalendar(all.text).slice(2));
  await page.screenshot({ path: screenshotPath('calendar-case-page'), fullPage: true });
});

/** The page as Chromium prints it, as text. */
async function printedText(name) {
  const path = join(scratch, `${name}.pdf`);
  writeFileSync(path, await page.pdf({ format: 'A4' }));
  return execFileSync('pdftotext', ['-enc', 'UTF-8', path, '-'], { encoding: 'utf8' });
}

// pdftotext keeps the logical order of each line's letters and digits, but wraps its direction runs in
// embedding marks and moves the neutral characters between runs (a colon, a dash or a full stop next to
// a number comes out on its other side): compare letters and digits only.
const squeeze = (text) => text.replace(/[^\p{L}\p{N}]/gu, '');
const printedHas = (printed, line) => squeeze(printed).includes(squeeze(line));

test('the print page prints the snapshot alone, dated by the local day, with names and dates left out on request', async () => {
  // 23:30 UTC on 5 March is already 6 March in Israel.
  await page.clock.setFixedTime(new Date('2026-03-05T23:30:00.000Z'));
  await page.goto(`${run.server.url}/`);
  await page.getByRole('heading', { name: /אין הליכים פעילים|ההליכים שלי/ }).waitFor();
  await storeInBrowserDb(page, [printSeed()]);
  await page.goto(`${run.server.url}/case/case_print/print`);
  await page.getByRole('heading', { name: 'הדפסה וייצוא' }).waitFor();
  await page.screenshot({ path: screenshotPath('print-page'), fullPage: true });
  await expectNoAxeViolations(page, 'print page');

  const plain = await printedText('print-plain');
  for (const line of [
    'עתירת כהן נגד משרד הפנים',
    'הופק: 6.3.2026',
    'משרד הפנים — כתב תשובה — טרם הוגש',
    'עיריית חיפה — הצטרף לעמדת צד אחר — אין פעולה נדרשת ממנו (משרד הפנים)',
    'ביטול ההחלטה — טרם הוכרע',
    '(עד 10.7.2026)',
    'מסמך זה לסיוע מקצועי בלבד ואינו ייעוץ משפטי.',
  ]) {
    assert.ok(printedHas(plain, line), `printed without options: ${line}\n${plain}`);
  }
  for (const tool of ['הדפסה וייצוא', 'צילום מצב להדפסה', 'גיבוי מוצפן', 'חזרה להליך']) {
    assert.ok(!printedHas(plain, tool), `the tools are not printed: ${tool}`);
  }

  await page.getByLabel(/השמט כינויי צדדים מהמסמך/).check();
  const noNames = await printedText('print-no-names');
  for (const line of ['משיב 1 — כתב תשובה — טרם הוגש', '(משיב 1)', 'ביטול ההחלטה — טרם הוכרע', '(עד 10.7.2026)']) {
    assert.ok(printedHas(noNames, line), `printed without names: ${line}\n${noNames}`);
  }
  for (const name of ['עתירת כהן', 'משרד הפנים', 'עיריית חיפה', 'רונית כהן']) {
    assert.ok(!printedHas(noNames, name), `no name printed: ${name}`);
  }

  await page.getByLabel(/השמט כינויי צדדים מהמסמך/).uncheck();
  await page.getByLabel('השמט תאריכים מהמסמך').check();
  const noDates = await printedText('print-no-dates');
  assert.ok(printedHas(noDates, 'משרד הפנים — כתב תשובה — טרם הוגש'));
  for (const date of ['הופק: 6.3.2026', '6.3.2026', '10.7.2026']) assert.ok(!printedHas(noDates, date), `no date printed: ${date}`);
  await page.screenshot({ path: screenshotPath('print-page-no-dates'), fullPage: true });
  await page.getByLabel('השמט תאריכים מהמסמך').uncheck();
});

test('the single-case export asks for the password twice and writes only when both match', async () => {
  await page.goto(`${run.server.url}/case/case_print/print`);
  const password = page.locator('#export-password');
  const confirmation = page.getByLabel('אימות הסיסמה');
  const exportButton = page.getByRole('button', { name: 'ייצא קובץ מוצפן' });
  let downloads = 0;
  page.on('download', () => (downloads += 1));

  await password.fill('1234567');
  await confirmation.fill('1234567');
  await exportButton.click();
  await page.getByText('יש להזין סיסמה של שמונה תווים לפחות.').waitFor();

  await password.fill('correct horse 8');
  await confirmation.fill('correct horse 9');
  await exportButton.click();
  await page.getByText('הסיסמה ואימות הסיסמה אינם תואמים. הקלד את אותה סיסמה בשני השדות.').waitFor();
  assert.equal(downloads, 0);

  await confirmation.fill('correct horse 8');
  const file = await download(() => exportButton.click());
  assert.equal(file.name, 'orvalin-case_print.json');
  assert.equal(JSON.parse(file.text).format, 'velmora-encrypted-v1');
  // In a browser the browser chooses the folder: the line names the file handed to it and says so.
  const done = page.getByRole('status').filter({ hasText: 'נמסר לדפדפן להורדה' });
  assert.equal(
    await done.textContent(),
    'הקובץ המוצפן "orvalin-case_print.json" נמסר לדפדפן להורדה. הדפדפן שומר אותו בתיקיית ההורדות שלו, או שואל היכן לשמור. שמור את הסיסמה במקום בטוח — היא אינה נשמרת בשום מקום.',
  );
  assert.equal(await password.inputValue(), 'correct horse 8');
});

test('a print page for a case that does not exist says so and leads home', async () => {
  await page.goto(`${run.server.url}/case/no_such_case/print`);
  await page.getByRole('heading', { name: 'ההליך לא נמצא' }).waitFor();
  await page.getByRole('link', { name: 'לרשימת ההליכים' }).click();
  await page.waitForURL(`${run.server.url}/`);
});

test('the tutorial opens at the first start, walks five steps, stays closed, and opens again from help', async () => {
  const fresh = await launchBrowser({ width: 1280, height: 800 }, { firstStart: true });
  try {
    const p = await fresh.context.newPage();
    p.on('pageerror', (error) => console.error('page error:', error));
    await p.goto(`${run.server.url}/`);
    const dialog = p.getByRole('dialog');
    await dialog.waitFor();
    await expectNoAxeViolations(p, 'tutorial');
    const titles = ['מה המערכת עושה', 'סקירת מצב ההליך', 'תיעוד התפתחות', 'מועדים, פגרות ותלויות', 'נתונים, גיבוי ומגבלות'];
    for (const [index, title] of titles.entries()) {
      await p.getByText(`שלב ${index + 1} מתוך 5`).waitFor();
      await dialog.getByRole('heading', { name: title }).waitFor();
      if (index === 3) assert.equal(await dialog.getByText('אחרי עריכת מועד כתב ההגנה').isVisible(), true);
      await p.screenshot({ path: screenshotPath(`tutorial-step-${index + 1}`) });
      if (index < 4) await dialog.getByRole('button', { name: 'הבא' }).click();
    }
    assert.match(await dialog.textContent(), /גרסת הדפדפן אינה שומרת קובצי PDF/);
    await dialog.getByRole('button', { name: 'סיום ההדרכה' }).click();
    await dialog.waitFor({ state: 'detached' });

    await p.reload();
    await p.getByRole('heading', { name: 'אין הליכים פעילים' }).waitFor();
    assert.equal(await p.getByRole('dialog').count(), 0);

    // From help: the topic's step, with the keyboard only.
    await p.getByRole('navigation', { name: 'ניווט ראשי' }).getByRole('button', { name: 'עזרה' }).click();
    const help = p.getByRole('dialog', { name: 'עזרה' });
    await help.waitFor();
    await expectNoAxeViolations(p, 'help panel');
    await p.screenshot({ path: screenshotPath('help-panel') });
    await p.getByLabel('חיפוש בעזרה').fill('תזכורת פנימית');
    await help.getByText('משמעות מקורות המועד').click();
    await help.getByRole('button', { name: 'הצג בהדרכה' }).focus();
    await p.keyboard.press('Enter');
    await p.getByText('שלב 4 מתוך 5').waitFor();
    await p.keyboard.press('ArrowLeft');
    await p.getByText('שלב 5 מתוך 5').waitFor();
    await p.keyboard.press('Escape');
    await p.getByRole('dialog').waitFor({ state: 'detached' });
    await p.reload();
    await p.getByRole('heading', { name: 'אין הליכים פעילים' }).waitFor();
    assert.equal(await p.getByRole('dialog').count(), 0);

    // "הפעלת ההדרכה מחדש" starts over at the first step.
    await p.getByRole('navigation', { name: 'ניווט ראשי' }).getByRole('button', { name: 'עזרה' }).click();
    await p.getByLabel('חיפוש בעזרה').fill('אין כזה נושא בכלל');
    await p.getByText('אין תוצאות תואמות.').waitFor();
    await p.getByRole('button', { name: 'הפעלת ההדרכה מחדש' }).click();
    await p.getByText('שלב 1 מתוך 5').waitFor();
  } finally {
    await fresh.close();
  }
});

test('both demo cases open from the home page with their strip, and a demo reset replaces one', async () => {
  await page.goto(`${run.server.url}/`);
  await page.evaluate(() => document.fonts.ready);
  await page.screenshot({ path: screenshotPath('demo-home'), fullPage: true });
  const strip = page.getByText('זהו תיק לדוגמה. פעולות שתבצע בו לא ישפיעו על הליכים שיצרת.');

  await page.getByRole('button', { name: 'תיק אזרחי לדוגמה' }).first().click();
  await page.waitForURL(/\/case\/demo_case_/);
  await strip.waitFor();
  await page.getByRole('heading', { name: 'תיק אזרחי לדוגמה', level: 1 }).waitFor();
  await page.getByRole('link', { name: 'כל ההליכים' }).click();

  await page.getByRole('button', { name: 'תיק מנהלי לדוגמה' }).first().click();
  await page.waitForURL(/\/case\/demo_case_/);
  const administrativeUrl = page.url();
  await strip.waitFor();
  await page.getByRole('heading', { name: 'תיק לדוגמה — עתירה מנהלית', level: 1 }).waitFor();
  await page.screenshot({ path: screenshotPath('demo-administrative'), fullPage: true });

  await page.getByRole('button', { name: 'פעולות נוספות' }).click();
  await page.getByRole('menuitem', { name: 'אפס תיק לדוגמה' }).click();
  await page.waitForURL((url) => url.href !== administrativeUrl && /\/case\/demo_case_/.test(url.href));
  await strip.waitFor();
  await page.getByRole('heading', { name: 'תיק לדוגמה — עתירה מנהלית', level: 1 }).waitFor();

  await page.getByRole('link', { name: 'כל ההליכים' }).click();
  // The list paints its rows as they are derived: read again until both demo cases are there.
  const aliases = await readUntil(
    page,
    () => page.locator('ul[aria-label="רשימת ההליכים"] > li').locator('div.truncate.font-bold').allTextContents(),
    (texts) => texts.filter((alias) => alias.includes('לדוגמה')).length >= 2,
    'both demo cases in the list',
  );
  assert.deepEqual(
    aliases.filter((alias) => alias.includes('לדוגמה')).sort(),
    ['תיק אזרחי לדוגמה', 'תיק לדוגמה — עתירה מנהלית'],
  );
  await page.goto(administrativeUrl);
  await page.getByRole('heading', { name: 'ההליך לא נמצא' }).waitFor();
});
