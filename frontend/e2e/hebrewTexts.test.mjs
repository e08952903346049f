/* global document */
// The texts as a lawyer reads them, in Debian's Chromium: a civil claim and an administrative petition
// are created through the new-case wizard with Latin and Hebrew names, and the home list, the case pages
// and the printed page (as a PDF read back with pdftotext) are read in order at 1280 and 1000 pixels: the
// procedure's own words for the parties, every name whole in its own direction with its punctuation, and
// axe-core over each page.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  expectNamesDrawnInOrder,
  expectNoAxeViolations,
  heDate,
  localDatePlusDays,
  openHome,
  screenshotPath,
  useBrowserRun,
} from './support.mjs';

const run = useBrowserRun({ withPage: true });
const page = () => run.page;

const CIVIL = {
  alias: 'תביעה נגד חברת אלון (Alon Assets Ltd.)',
  procedure: /תביעה אזרחית/,
  court: 'בית משפט השלום בתל אביב',
  petitioners: ['יוסי כהן', 'Dana Levi'],
  respondents: ['Alon Assets Ltd.', 'עיריית חיפה', 'Beta (2020) Inc.'],
  reliefs: ['פיצוי כספי', 'Injunction (final)'],
  due: localDatePlusDays(10),
};
const PETITION = {
  alias: 'עתירה נגד הוועדה המקומית',
  procedure: /עתירה מנהלית/,
  court: 'בית המשפט לעניינים מנהליים בירושלים',
  petitioners: [],
  respondents: [null, null, null, null],
  reliefs: ['ביטול ההחלטה'],
  due: localDatePlusDays(3),
};
/** Names whose letters and punctuation must stand in their own order wherever they are drawn. */
const LATIN_NAMES = ['Alon Assets Ltd.', 'Beta (2020) Inc.', 'Dana Levi', 'Injunction (final)', '.ics'];
const ISOLATION_MARKS = /[\u200e\u200f\u202a-\u202e\u2066-\u2069]/g;
const plain = (text) => text.replace(ISOLATION_MARKS, '').replace(/\s+/g, ' ').trim();

async function createCase(spec) {
  const p = page();
  await p.goto(`${run.server.url}/new`);
  await p.getByLabel('כינוי להליך (לזיהוי אצלך בלבד, לא חובה)').fill(spec.alias);
  await p.getByRole('radio', { name: spec.procedure }).check();
  await p.getByLabel('ערכאה (לא חובה)').fill(spec.court);
  await p.getByRole('button', { name: 'המשך' }).click();
  const fill = async (side, names, addLabel) => {
    for (const [index, name] of names.entries()) {
      const inputs = p.locator(`input[id^="${side}-"]`);
      if ((await inputs.count()) <= index) await p.getByRole('button', { name: addLabel }).click();
      if (name !== null) await inputs.nth(index).fill(name);
    }
  };
  await fill('petitioner', spec.petitioners, /^\+ הוסף (עותר|תובע)$/);
  await fill('respondent', spec.respondents, /^\+ הוסף (משיב|נתבע)$/);
  for (const [index, relief] of spec.reliefs.entries()) {
    const inputs = p.locator('input[id^="relief-label-"]');
    if ((await inputs.count()) <= index) await p.getByRole('button', { name: '+ הוסף סעד' }).click();
    await inputs.nth(index).fill(relief);
  }
  await p.getByRole('button', { name: 'המשך' }).click();
  await p.getByLabel('מצב דיוני נוכחי').selectOption('response_ordered');
  await p.getByLabel('מועד שנקבע בהחלטה (לא חובה)').fill(spec.due);
  const summary = plain(await p.getByTestId('new-case-summary').textContent());
  await p.getByRole('button', { name: 'צור הליך' }).click();
  await p.waitForURL(/\/case\/case_/);
  await p.getByRole('heading', { level: 1 }).waitFor();
  return { url: p.url(), summary };
}

let civil;
let petition;

test('the new-case wizard sums up each kind of proceeding in its own words', async () => {
  await openHome(page(), run.server.url);
  civil = await createCase(CIVIL);
  assert.equal(civil.summary, 'תביעה אזרחית ובה שני תובעים, שלושה נתבעים ושני סעדים. כבר ניתנה החלטה המורה על כתב הגנה.');
  petition = await createCase(PETITION);
  assert.equal(petition.summary, 'עתירה מנהלית ובה עותר אחד, ארבעה משיבים וסעד אחד. כבר ניתנה החלטה המורה על כתב תשובה.');
});

for (const width of [1280, 1000]) {
  test(`at ${width} pixels: the home list reads each case in order, its responsible parties right to left`, async () => {
    const p = page();
    await p.setViewportSize({ width, height: 900 });
    await openHome(p, run.server.url);
    const rows = p.getByRole('list', { name: 'רשימת ההליכים' }).getByRole('listitem');
    await rows.nth(1).waitFor();
    const rowTexts = (await rows.evaluateAll((all) => all.map((row) => row.innerText))).map(plain);
    // Sorted by the nearest date: the petition's three days before the claim's ten.
    assert.match(rowTexts[0], /^עתירה נגד הוועדה המקומית בית המשפט לעניינים מנהליים בירושלים .*עתירה מנהלית/);
    assert.match(rowTexts[0], /משיב 1, משיב 2, משיב 3, משיב 4/);
    assert.match(rowTexts[0], new RegExp(heDate(PETITION.due).replaceAll('.', '\\.')));
    assert.match(rowTexts[1], /^תביעה נגד חברת אלון \(Alon Assets Ltd\.\) בית משפט השלום בתל אביב .*תביעה אזרחית/);
    assert.match(rowTexts[1], /כתב הגנה .*Alon Assets Ltd\., עיריית חיפה, Beta \(2020\) Inc\./);

    // The first responsible party stands whole at the right of its cell (over two lines if it must); the
    // list is cut at its end, and the cell's title holds it all.
    for (const index of [0, 1]) {
      const cell = rows.nth(index).locator('span[dir="rtl"][title]');
      const { name, box, title } = await cell.evaluate((element) => {
        const own = element.getBoundingClientRect();
        return {
          name: [...element.querySelector('bdi').getClientRects()].map((r) => ({ left: r.left, right: r.right, top: r.top, bottom: r.bottom })),
          box: { left: own.left, right: own.right, top: own.top, bottom: own.bottom },
          title: element.title,
        };
      });
      const inside = name.every((r) => r.left >= box.left - 0.5 && r.right <= box.right + 0.5 && r.bottom <= box.bottom + 0.5);
      assert.ok(inside, `row ${index}: the first name is cut ${JSON.stringify({ name, box })}`);
      assert.ok(Math.max(...name.map((r) => r.right)) >= box.right - 1, `row ${index}: the first name does not stand at the right ${JSON.stringify({ name, box })}`);
      assert.match(title, index === 0 ? /^משיב 1, משיב 2, משיב 3, משיב 4$/ : /^Alon Assets Ltd\., עיריית חיפה, Beta \(2020\) Inc\.$/);
    }
    await expectNamesDrawnInOrder(p, LATIN_NAMES, `home list at ${width}`);
    await p.screenshot({ path: screenshotPath(`hebrew-texts-home-${width}`), fullPage: true });
    await expectNoAxeViolations(p, `home list at ${width}`);
  });

  test(`at ${width} pixels: the civil claim speaks of plaintiffs and defendants, every name in its own order`, async () => {
    const p = page();
    await p.setViewportSize({ width, height: 900 });
    await p.goto(civil.url);
    await p.getByRole('heading', { level: 1 }).waitFor();
    await p.getByText('פירוט נוסף').click();
    const text = plain(await p.locator('main').innerText());
    assert.doesNotMatch(text, /משיב|עותר|עתירה/, 'a civil claim names no respondent or petitioner');
    assert.match(text, /הנתבעים/);
    assert.match(text, /\(קובץ \.ics\)/);
    await expectNamesDrawnInOrder(p, LATIN_NAMES, `civil case page at ${width}`);
    await p.screenshot({ path: screenshotPath(`hebrew-texts-civil-${width}`), fullPage: true });
    await expectNoAxeViolations(p, `civil case page at ${width}`);
  });

  test(`at ${width} pixels: the petition keeps its respondents in order`, async () => {
    const p = page();
    await p.setViewportSize({ width, height: 900 });
    await p.goto(petition.url);
    await p.getByRole('heading', { level: 1 }).waitFor();
    const text = plain(await p.locator('main').innerText());
    assert.match(text, /משיב 1, משיב 2, משיב 3, משיב 4/);
    await p.screenshot({ path: screenshotPath(`hebrew-texts-petition-${width}`), fullPage: true });
    await expectNoAxeViolations(p, `petition page at ${width}`);
  });
}

/** The printed page of a case as a PDF, read back by pdftotext: its lines in reading order, and each line's words as drawn. */
async function printedPdf(caseUrl) {
  const p = page();
  await p.goto(`${caseUrl}/print`);
  await p.getByRole('heading', { name: 'הדפסה וייצוא' }).waitFor();
  await p.emulateMedia({ media: 'print' });
  const pdf = await p.pdf({ format: 'A4' });
  await p.emulateMedia({ media: 'screen' });
  const folder = mkdtempSync(join(tmpdir(), 'orvalin-print-'));
  try {
    const file = join(folder, 'print.pdf');
    writeFileSync(file, pdf);
    const lines = execFileSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8' })
      .split('\n')
      .map(plain)
      .filter((line) => line !== '');
    // Each word with its place on the page, to read a line as it is drawn from left to right.
    const boxes = execFileSync('pdftotext', ['-bbox', file, '-'], { encoding: 'utf8' });
    const words = [...boxes.matchAll(/<word xMin="(-?[\d.]+)" yMin="(-?[\d.]+)"[^>]*>([^<]*)<\/word>/g)].map(([, x, y, word]) => ({
      x: Number(x),
      y: Math.round(Number(y)),
      word: plain(word.replaceAll('&amp;', '&').replaceAll('&quot;', '"')),
    }));
    const drawnLines = new Map();
    for (const w of words) drawnLines.set(w.y, [...(drawnLines.get(w.y) ?? []), w]);
    const drawn = [...drawnLines.values()].map((line) => line.sort((a, b) => a.x - b.x).map((w) => w.word).join(' '));
    return { lines, drawn };
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

/** The Hebrew words of a line, in order. */
const hebrewWords = (line) => line.match(/[\u05d0-\u05ea"׳״']*[\u05d0-\u05ea][\u05d0-\u05ea"׳״']*/g) ?? [];

test('the printed civil claim reads in order, its Latin names whole', async () => {
  const { lines, drawn } = await printedPdf(civil.url);
  const expected = [
    'תביעה נגד חברת אלון',
    'הופק',
    'ממתינים לכתב הגנה מ עיריית חיפה ו שני סעדים עדיין ממתינים להכרעה',
    'הסעדים',
    'פיצוי כספי טרם הוכרע',
    'טרם הוכרע',
    'מצב הנתבעים',
    'כתב הגנה טרם הוגש',
    'עיריית חיפה כתב הגנה טרם הוגש',
    'כתב הגנה טרם הוגש',
    'מה בית המשפט ממתין לקבל',
  ];
  const words = lines.map((line) => hebrewWords(line).join(' ')).filter((line) => line !== '');
  assert.deepEqual(words.slice(0, expected.length), expected);
  for (const name of ['Alon Assets Ltd.', 'Beta (2020) Inc.', 'Injunction (final)']) {
    assert.ok(drawn.some((line) => line.includes(name)), `${name} is not drawn whole in print`);
  }
});

test('the case menus, opened from the keyboard, pass axe with their items and the delete question', async () => {
  const p = page();
  await p.setViewportSize({ width: 1000, height: 900 });
  await p.goto(civil.url);
  await p.getByRole('heading', { level: 1 }).waitFor();
  const focusedText = () => p.evaluate(() => document.activeElement.textContent.trim());
  const header = p.getByRole('button', { name: 'פעולות נוספות' });
  await header.focus();
  await p.keyboard.press('ArrowDown');
  await p.getByRole('menu', { name: 'פעולות נוספות' }).waitFor();
  assert.equal(await focusedText(), 'הדפסה / ייצוא');
  await expectNoAxeViolations(p, 'case header menu');
  await p.keyboard.press('End');
  await p.keyboard.press('Enter');
  assert.equal(await focusedText(), 'ביטול');
  await p.screenshot({ path: screenshotPath('hebrew-texts-header-menu-question-1000') });
  await expectNoAxeViolations(p, 'case header delete question');
  await p.keyboard.press('Escape');
  assert.equal(await header.getAttribute('aria-expanded'), 'false');

  await p.getByText('פירוט נוסף').click();
  const history = p.locator('section').filter({ has: p.getByRole('heading', { name: 'היסטוריית אירועים' }) });
  await history.getByRole('button', { name: /הצג/ }).click();
  const rowMenu = history.getByRole('button', { name: 'פעולות על האירוע' }).first();
  await rowMenu.focus();
  await p.keyboard.press('Enter');
  assert.equal(await focusedText(), 'ערוך');
  await p.keyboard.press('ArrowUp');
  assert.equal(await focusedText(), 'בטל');
  await p.screenshot({ path: screenshotPath('hebrew-texts-history-menu-1000') });
  await expectNoAxeViolations(p, 'history row menu');
  await p.keyboard.press('Escape');
  assert.equal(await p.evaluate(() => document.activeElement.getAttribute('aria-label')), 'פעולות על האירוע');
});
