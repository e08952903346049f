// A page's text rebuilt from where its pieces stand: letters placed one by one (right to left, as cairo
// and Pango print) joined into words, words kept apart, numbers and Latin words inside Hebrew lines in
// the order written, lines and columns in reading order. Real PDFs of several programs are read in the
// browser tests (e2e/extractPdfText.test.mjs); here each rule on its own, with pieces placed by hand.
import { describe, expect, it } from 'vitest';
import { pageText, type PdfTextItem } from '../../src/data/pdfTextLayout';

const SIZE = 12;
const LETTER = SIZE * 0.5;
const SPACE = SIZE * 0.3;

interface LineSpec {
  /** The line's parts in the order written; an `ltr` part is a number or Latin words inside a Hebrew line. */
  parts: { text: string; ltr?: boolean }[];
  y: number;
  /** The right edge of a right-to-left line, the left edge of a left-to-right one. */
  edge?: number;
  rtl?: boolean;
  /** Each letter a piece of its own (cairo), or each word a piece (pdf.js joins what a program drew at once). */
  letters?: boolean;
  /** The distance between letters of a word (negative: overlapping, as kerning does). */
  letterGap?: number;
  size?: number;
}

const item = (str: string, x: number, y: number, width: number, size = SIZE): PdfTextItem => ({
  str,
  transform: [size, 0, 0, size, x, y],
  width,
  height: size,
});

/** The pieces of one line as a program would place them. */
function line({ parts, y, edge, rtl = true, letters = true, letterGap = 0, size = SIZE }: LineSpec): PdfTextItem[] {
  const letter = size * 0.5;
  const space = size * 0.3;
  const items: PdfTextItem[] = [];
  // Each part as a block of words, each word as its letters or as one piece, left to right inside the block.
  const block = (text: string, ltr: boolean) => {
    const words = text.split(' ');
    const widths = words.map((w) => [...w].length * letter + Math.max(0, [...w].length - 1) * letterGap);
    const width = widths.reduce((a, b) => a + b, 0) + space * (words.length - 1);
    const place = (left: number) => {
      // Right-to-left words stand from the right; each word's letters too.
      const order = ltr ? words.map((_, i) => i) : words.map((_, i) => words.length - 1 - i);
      let x = left;
      for (const i of order) {
        const word = [...words[i]!];
        if (!letters) items.push(item(words[i]!, x, y, widths[i]!, size));
        else {
          const glyphs = ltr ? word : [...word].reverse();
          glyphs.forEach((g, k) => items.push(item(g, x + k * (letter + letterGap), y, letter, size)));
        }
        x += widths[i]! + space;
      }
    };
    return { width, place };
  };
  if (rtl) {
    let right = edge ?? 500;
    for (const part of parts) {
      const b = block(part.text, part.ltr ?? false);
      b.place(right - b.width);
      right -= b.width + space;
    }
  } else {
    let left = edge ?? 50;
    for (const part of parts) {
      const b = block(part.text, !(part.ltr === false));
      b.place(left);
      left += b.width + space;
    }
  }
  return items;
}

const he = (text: string) => ({ text });
const ltr = (text: string) => ({ text, ltr: true });

describe('the text of a page', () => {
  it.each<[string, PdfTextItem[], string]>([
    ['Hebrew letters placed one by one from the right: words whole, apart', line({ parts: [he('בית המשפט המחוזי')], y: 700 }), 'בית המשפט המחוזי'],
    ['letters that overlap a little (kerning) are one word', line({ parts: [he('ערעורית')], y: 700, letterGap: -0.8 }), 'ערעורית'],
    ['letters a little apart are one word', line({ parts: [he('ערעורית')], y: 700, letterGap: 0.1 * SIZE }), 'ערעורית'],
    [
      'a date drawn digit by digit inside a Hebrew line',
      line({ parts: [he('החלטה מיום'), ltr('12.3.2024'), he('בתיק')], y: 700 }),
      'החלטה מיום 12.3.2024 בתיק',
    ],
    [
      'a case number and Latin words inside a Hebrew line, drawn a word at a time',
      line({ parts: [he('ע"א'), ltr('1234-05-24'), he('בעניין'), ltr('Civil Appeal 45'), he('נדחה')], y: 700, letters: false }),
      'ע"א 1234-05-24 בעניין Civil Appeal 45 נדחה',
    ],
    ['two numbers apart inside a Hebrew line keep their order', line({ parts: [he('סעיפים'), ltr('12'), he('עד'), ltr('14')], y: 700 }), 'סעיפים 12 עד 14'],
    ['a Latin line in its own direction', line({ parts: [ltr('Order to respond within 30 days')], y: 700, rtl: false, letters: true }), 'Order to respond within 30 days'],
    [
      'lines from the top down, each on a line of its own',
      [...line({ parts: [he('שורה שנייה')], y: 680 }), ...line({ parts: [he('שורה ראשונה')], y: 700 })],
      'שורה ראשונה\nשורה שנייה',
    ],
    [
      'lines set tight (their spacing equals the letter size) stay apart',
      [...line({ parts: [he('עליונה')], y: 700 }), ...line({ parts: [he('תחתונה')], y: 700 - SIZE })],
      'עליונה\nתחתונה',
    ],
    [
      'a raised footnote mark stays on its line',
      // The mark follows the word: at its left, touching it, raised and smaller.
      [...line({ parts: [he('ראו הערה')], y: 700, edge: 500 }), item('3', 500 - 7 * LETTER - SPACE - 3, 704, 3, 7), ...line({ parts: [he('המשך')], y: 684 })],
      'ראו הערה3\nהמשך',
    ],
    [
      'the spaces pdf.js adds (whitespace pieces, placed by guess) change nothing',
      [...line({ parts: [he('בית משפט')], y: 700 }), item(' ', 480, 700, 6.4), item(' ', 200, 700, 2)],
      'בית משפט',
    ],
    [
      'text printed twice a hair apart (to look bold) is read once',
      [...line({ parts: [he('החלטה')], y: 700, letters: false }), ...line({ parts: [he('החלטה')], y: 700, edge: 500.4, letters: false })],
      'החלטה',
    ],
    [
      'a font without widths: the letters of a word stay together',
      line({ parts: [he('תגובה')], y: 700 }).map((i) => ({ ...i, width: 0 })),
      'תגובה',
    ],
    [
      'a full stop glued to the number that ends a Hebrew sentence falls after it',
      [...line({ parts: [he('יאוחר מיום')], y: 700, edge: 500 }), item('.11.4.2024', 500 - 10 * LETTER - SPACE - 10 * LETTER - SPACE, 700, 10 * LETTER)],
      'יאוחר מיום 11.4.2024.',
    ],
  ])('%s', (_name, items, expected) => {
    expect(pageText(items)).toBe(expected);
  });

  it('reads two columns of a Hebrew page from the right, each whole, under a heading that spans them', () => {
    const items = [
      ...line({ parts: [he('כותרת העמוד המשותפת לשני הטורים')], y: 760, edge: 560 }),
      ...line({ parts: [he('טור ימני שורה ראשונה')], y: 720, edge: 560 }),
      ...line({ parts: [he('טור ימני שורה שנייה')], y: 704, edge: 560 }),
      ...line({ parts: [he('טור שמאלי שורה ראשונה')], y: 720, edge: 280 }),
      ...line({ parts: [he('טור שמאלי שורה שנייה')], y: 704, edge: 280 }),
    ];
    expect(pageText(items)).toBe(
      ['כותרת העמוד המשותפת לשני הטורים', 'טור ימני שורה ראשונה', 'טור ימני שורה שנייה', 'טור שמאלי שורה ראשונה', 'טור שמאלי שורה שנייה'].join('\n'),
    );
  });

  it('reads two columns of a Latin page from the left', () => {
    const items = [
      ...line({ parts: [ltr('right column first line')], y: 720, edge: 320, rtl: false, letters: false }),
      ...line({ parts: [ltr('right column second line')], y: 704, edge: 320, rtl: false, letters: false }),
      ...line({ parts: [ltr('left column first line')], y: 720, edge: 50, rtl: false, letters: false }),
      ...line({ parts: [ltr('left column second line')], y: 704, edge: 50, rtl: false, letters: false }),
    ];
    expect(pageText(items)).toBe('left column first line\nleft column second line\nright column first line\nright column second line');
  });

  it('reads text set at a right angle (a stamp along the margin) after the page, in its own frame', () => {
    const stamp = ['ל', 'ב', 'ק', 'ת', 'ה'].map((g, k) => ({
      str: g,
      // A quarter turn: the line goes up the margin, so its right end (the word's first letter) is highest.
      transform: [0, SIZE, -SIZE, 0, 40, 300 + k * LETTER],
      width: LETTER,
      height: SIZE,
    }));
    expect(pageText([...stamp, ...line({ parts: [he('גוף ההחלטה')], y: 700 })])).toBe('גוף ההחלטה\nהתקבל');
  });

  it('gives no text for a page without text and ignores pieces it cannot place', () => {
    expect(pageText([])).toBe('');
    expect(pageText([{ str: 'x' }, { str: 'y', transform: [1, 0, 0, 1, Number.NaN, 0], width: 1 }, { str: 42 }])).toBe('');
  });
});
