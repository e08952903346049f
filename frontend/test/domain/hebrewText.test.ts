import { describe, expect, it } from 'vitest';
import {
  foldedForSearch,
  isolated,
  isolatedPath,
  joinHebrewList,
  latinRuns,
  withLatinRunsIsolated,
  withMessageRunsIsolated,
  withoutDirectionControls,
  withoutIsolation,
  withPrefix,
} from '../../src/domain/hebrewText';

// The marks written out, so a case shows where each isolation starts and ends.
const shown = (text: string) =>
  text.replace(/\u2066/g, '[LTR ').replace(/\u2068/g, '[').replace(/\u2069/g, ']');

describe('the Latin runs inside a Hebrew name are isolated left to right', () => {
  it.each([
    ['חברת אלון (Alon Assets Ltd.)', 'חברת אלון ([LTR Alon Assets Ltd.])'],
    ['Beta (2020) Inc. בע"מ', '[LTR Beta (2020) Inc.] בע"מ'],
    ['ההחלטה מיום 5.3 (Update 2.) נוספה', 'ההחלטה מיום 5.3 ([LTR Update 2.]) נוספה'],
    ['נגד Acme, ו-Beta', 'נגד [LTR Acme], ו-[LTR Beta]'],
    ['(Smith v. Jones)', '(Smith v. Jones)'],
    ['Alon Assets Ltd.', 'Alon Assets Ltd.'],
    ['משיב 1', 'משיב 1'],
    ['', ''],
  ])('%s', (text, expected) => {
    expect(shown(withLatinRunsIsolated(text))).toBe(expected);
    expect(withoutIsolation(withLatinRunsIsolated(text))).toBe(text);
  });

  it('a system message keeps a path whole and leaves the sentence its full stop', () => {
    const text = 'הקובץ /home/user/orvalin.db לא נפתח: permission denied.';
    expect(latinRuns(text, 'message').map(([start, end]) => text.slice(start, end))).toEqual([
      '/home/user/orvalin.db',
      'permission denied',
    ]);
  });
});

describe('a user text inside a sentence', () => {
  it.each([
    ['Alon Assets Ltd.', '[Alon Assets Ltd.]'],
    ['חברת אלון (Alon Assets Ltd.)', '[חברת אלון ([LTR Alon Assets Ltd.])]'],
    ['', ''],
  ])('%s is isolated whole', (text, expected) => {
    expect(shown(isolated(text))).toBe(expected);
  });

  it.each([
    ['ל', 'כתב תשובה', 'לכתב תשובה'],
    ['מ', isolated('משיב 1'), `מ${isolated('משיב 1')}`],
    ['מ', isolated('Alon Assets Ltd.'), `מ-${isolated('Alon Assets Ltd.')}`],
    ['ו', '12 מסמכים', 'ו-12 מסמכים'],
    ['ל', '"כתב תשובה"', 'ל"כתב תשובה"'],
  ])('the prefix %s before %s', (prefix, text, expected) => {
    expect(withPrefix(prefix, text)).toBe(expected);
  });

  it.each([
    [[], ''],
    [['משרד הפנים'], '[משרד הפנים]'],
    [['משרד הפנים', 'עיריית חיפה'], '[משרד הפנים] ו[עיריית חיפה]'],
    [['א', 'ב', 'ג'], '[א], [ב] ו[ג]'],
    [['משיב 1', 'Alon Assets Ltd.'], '[משיב 1] ו-[Alon Assets Ltd.]'],
  ])('the list %j', (items, expected) => {
    expect(shown(joinHebrewList(items))).toBe(expected);
  });
});

describe('a message of the program or the core', () => {
  it.each([
    // A package's name and a product's name, each in its own direction.
    [
      'להתקין אחד אם אין (בדביאן: החבילה gnome-keyring). למשל GNOME Keyring או KWallet',
      'להתקין אחד אם אין (בדביאן: החבילה [LTR gnome-keyring]). למשל [LTR GNOME Keyring] או [LTR KWallet]',
    ],
    // What the core isolated already (a path with Hebrew folders) is left whole, not split at its Hebrew letters.
    ['נתיב הקובץ שנבחר אינו תקין: \u2066not a local file: sftp://שרת/תיק/\u2069', 'נתיב הקובץ שנבחר אינו תקין: [LTR not a local file: sftp://שרת/תיק/]'],
    // A title isolated by the page keeps its isolation; the Latin run after it gets its own.
    ['המסמך "\u2068<img src=x>&amp;\u2069" נמחק: disk full', 'המסמך "[<img src=x>&amp;]" נמחק: [LTR disk full]'],
    ['', ''],
  ])('%s', (text, expected) => {
    expect(shown(withMessageRunsIsolated(text))).toBe(expected);
    expect(withoutIsolation(withMessageRunsIsolated(text))).toBe(withoutIsolation(text));
  });

  it('a path stands left to right whatever its first letter, with the slash at its end', () => {
    expect(shown(isolatedPath('/home/דנה/הורדות/'))).toBe('[LTR /home/דנה/הורדות/]');
    expect(isolatedPath('')).toBe('');
  });
});

describe("a user's text is shown without its own direction controls", () => {
  const TITLE = 'החלטה מיום 17.9.2026';
  // Each control that reorders a text or breaks out of the isolation around it, with its name.
  const CONTROLS: [string, string][] = [
    ['LRE', '\u202A'],
    ['RLE', '\u202B'],
    ['PDF', '\u202C'],
    ['LRO', '\u202D'],
    ['RLO', '\u202E'],
    ['LRI', '\u2066'],
    ['RLI', '\u2067'],
    ['FSI', '\u2068'],
    ['PDI', '\u2069'],
  ];

  it.each(CONTROLS)('%s before, inside and after the title is dropped wherever the title is shown', (_name, control) => {
    const given = `${control}${TITLE.slice(0, 6)}${control}${TITLE.slice(6)}${control}`;
    expect(withoutDirectionControls(given)).toBe(TITLE);
    expect(withLatinRunsIsolated(given)).toBe(TITLE);
    expect(shown(isolated(given))).toBe(`[${TITLE}]`);
    expect(shown(isolatedPath(`/home/user/${given}.pdf`))).toBe(`[LTR /home/user/${TITLE}.pdf]`);
    // Inside a Hebrew name, a Latin run keeps its own isolation and loses the control.
    expect(shown(isolated(`חברת ${control}Alon Ltd.`))).toBe('[חברת [LTR Alon Ltd.]]');
  });

  it('keeps the direction marks and the joiners, which reorder nothing, and a text of controls alone is empty', () => {
    const marked = 'A\u200Eב\u200Fג\u200Dד\u200B';
    expect(withoutDirectionControls(marked)).toBe(marked);
    expect(isolated('\u202D\u2069')).toBe('');
  });
});

describe('a search passes over invisible characters', () => {
  it.each([
    ['zero-width space', 'הח\u200Bלטה', 'החלטה'],
    ['zero-width non-joiner and joiner', 'הח\u200Cל\u200Dטה', 'החלטה'],
    ['direction marks', '\u200Fהחלטה\u200E', 'החלטה'],
    ['word joiner and byte-order mark', '\uFEFFהחל\u2060טה', 'החלטה'],
    ['an override and an isolate', '\u202Dהחלטה\u2066 17.9\u2069', 'החלטה 17.9'],
    ['Latin letter case', 'Protocol\u200B 5', 'protocol 5'],
  ])('%s', (_name, text, folded) => {
    expect(foldedForSearch(text)).toBe(folded);
  });
});
