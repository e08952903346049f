import { describe, expect, it } from 'vitest';
import {
  isolated,
  isolatedPath,
  joinHebrewList,
  latinRuns,
  withLatinRunsIsolated,
  withMessageRunsIsolated,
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
