import { describe, expect, it } from 'vitest';
import {
  isolated,
  joinHebrewList,
  latinRuns,
  withLatinRunsIsolated,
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
