// The text of one PDF page rebuilt from where its pieces of text stand, the way a reader sees it.
//
// A PDF holds no words or lines, only pieces of text placed on the page. Some programs place whole
// lines; others (cairo and Pango, as every GTK program prints) place Hebrew letters one by one, right to
// left. So the pieces are put back together by their positions and widths:
// - the page is cut into blocks at its widest empty strips (a gutter between two columns, the space
//   between paragraphs), then into lines by their baselines; a right-to-left page reads its columns
//   from the right;
// - in a line, two pieces closer than a fraction of the letter size belong to one word, and a wider gap
//   is a word break;
// - a line is read in its own direction: the visual order of its pieces is turned back into the order
//   of writing (Hebrew from the right, numbers and Latin words inside it from the left), as the
//   Unicode bidirectional algorithm would have laid them out.
// Blocks written at a right angle (a stamp along the margin, a landscape table) are read the same way
// in their own frame, after the page's main text.

/** What the layout needs of a pdf.js text item. */
export interface PdfTextItem {
  str?: unknown;
  transform?: unknown;
  width?: unknown;
  height?: unknown;
}

type Kind = 'R' | 'L' | 'EN' | 'N' | 'M';

interface Piece {
  text: string;
  /** Left and right edge, and baseline, in the frame of the piece's orientation. */
  x0: number;
  x1: number;
  y: number;
  size: number;
  kind: Kind;
  /** Letters of each direction, for the direction of the line and the page. */
  rtl: number;
  ltr: number;
}

/** A gap at least this many letter sizes wide between two pieces of a line is a word break. */
export const WORD_GAP = 0.15;
/** An empty strip at least this many letter sizes wide, running down a whole block, parts two columns. */
const COLUMN_GAP = 1.0;
/** The part of a letter's size above and below its baseline that counts for lines: kept small so that
 * tightly set lines still have a gap between them, and a raised footnote mark stays on its line. */
const CORE_ABOVE = 0.6;
const CORE_BELOW = 0.1;

const RTL_LETTER = /[\u0590-\u08FF\uFB1D-\uFDFF\uFE70-\uFEFF]/u;
const ANY_LETTER = /\p{L}/u;
const DIGIT = /\p{Nd}/u;
/** Separators that a number keeps inside itself: 12.3.2024, 1,000, 1234-05-24, 10:30, 3/4. */
const NUMBER_JOINER = /^[.,:/\-+\u00A0\u2212]$/u;
const SPACE_AT_END = /\s$/u;
const SPACE_AT_START = /^\s/u;

function classify(text: string): Pick<Piece, 'kind' | 'rtl' | 'ltr'> {
  let rtl = 0;
  let ltr = 0;
  let digits = 0;
  for (const char of text) {
    if (RTL_LETTER.test(char)) rtl += 1;
    else if (ANY_LETTER.test(char)) ltr += 1;
    else if (DIGIT.test(char)) digits += 1;
  }
  const kind: Kind = rtl > 0 && ltr > 0 ? 'M' : rtl > 0 ? 'R' : ltr > 0 ? 'L' : digits > 0 ? 'EN' : 'N';
  return { kind, rtl, ltr };
}

function finite(value: unknown): number | undefined {
  return typeof value === 'number' && Number.isFinite(value) ? value : undefined;
}

/** The page's text: its blocks in reading order, each line of them on a line of its own. */
export function pageText(items: readonly PdfTextItem[]): string {
  // Pieces by orientation (a quarter turn each), each in a frame where its text runs left to right.
  const frames = new Map<number, Piece[]>();
  for (const item of items) {
    if (typeof item.str !== 'string' || item.str.trim() === '') continue;
    const transform = Array.isArray(item.transform) ? item.transform.map(finite) : [];
    const [a, b, c, d, e, f] = transform;
    if (a === undefined || b === undefined || c === undefined || d === undefined || e === undefined || f === undefined) {
      continue;
    }
    const quarter = ((Math.round(Math.atan2(b, a) / (Math.PI / 2)) % 4) + 4) % 4;
    const cos = [1, 0, -1, 0][quarter]!;
    const sin = [0, 1, 0, -1][quarter]!;
    const size = finite(item.height) || Math.hypot(c, d) || Math.hypot(a, b) || 1;
    const x0 = e * cos + f * sin;
    const y = -e * sin + f * cos;
    const measured = finite(item.width) ?? 0;
    // A font without widths gives 0: estimate, so that the letters of a word do not look apart.
    const width = measured > 0 ? measured : item.str.length * size * 0.5;
    const piece: Piece = { text: item.str, x0, x1: x0 + width, y, size, ...classify(item.str) };
    const list = frames.get(quarter);
    if (list) list.push(piece);
    else frames.set(quarter, [piece]);
  }
  // The orientation holding most of the text first.
  const ordered = [...frames.values()].sort((p, q) => q.length - p.length);
  const lines: string[] = [];
  for (const pieces of ordered) {
    let rtl = 0;
    let ltr = 0;
    for (const piece of pieces) {
      rtl += piece.rtl;
      ltr += piece.ltr;
    }
    const rtlPage = rtl > ltr;
    const size = medianSize(pieces);
    for (const block of blocks(pieces, rtlPage, size)) {
      for (const line of splitLines(block)) lines.push(lineText(line, rtlPage));
    }
  }
  return lines.filter((line) => line !== '').join('\n');
}

function medianSize(pieces: readonly Piece[]): number {
  const sizes = pieces.map((p) => p.size).sort((p, q) => p - q);
  return sizes[Math.floor(sizes.length / 2)] ?? 1;
}

const top = (p: Piece) => p.y + CORE_ABOVE * p.size;
const bottom = (p: Piece) => p.y - CORE_BELOW * p.size;

/**
 * The page cut into blocks, in reading order. A block is cut at the empty strips that run across it:
 * down its whole height between columns (only where it holds more than one line), else across its
 * whole width at its widest gaps between lines. What cannot be cut is one block.
 */
function blocks(pieces: Piece[], rtlPage: boolean, size: number): Piece[][] {
  const out: Piece[][] = [];
  const pending: Piece[][] = [pieces];
  while (pending.length > 0) {
    const region = pending.pop()!;
    const parts = cutDown(region, rtlPage, size) ?? cutAcross(region, size);
    if (!parts) {
      out.push(region);
      continue;
    }
    // Taken from the end: push in reverse so that the first part is read first.
    for (let i = parts.length - 1; i >= 0; i -= 1) pending.push(parts[i]!);
  }
  return out;
}

/** Columns: empty strips at least COLUMN_GAP letters wide from the block's top to its bottom. */
function cutDown(region: Piece[], rtlPage: boolean, size: number): Piece[][] | undefined {
  if (region.length < 2 || !spansLines(region)) return undefined;
  const byLeft = [...region].sort((p, q) => p.x0 - q.x0);
  const parts: Piece[][] = [];
  let current: Piece[] = [];
  let right = -Infinity;
  for (const piece of byLeft) {
    if (current.length > 0 && piece.x0 - right >= COLUMN_GAP * size) {
      parts.push(current);
      current = [];
    }
    current.push(piece);
    right = Math.max(right, piece.x1);
  }
  parts.push(current);
  if (parts.length < 2) return undefined;
  return rtlPage ? parts.reverse() : parts;
}

/** Whether the pieces stand on more than one line (no single baseline band holds them all). */
function spansLines(region: readonly Piece[]): boolean {
  let lowestTop = Infinity;
  let highestBottom = -Infinity;
  for (const piece of region) {
    lowestTop = Math.min(lowestTop, top(piece));
    highestBottom = Math.max(highestBottom, bottom(piece));
  }
  return highestBottom > lowestTop;
}

/** Bands: the block cut at its widest empty strips across, from the top down. */
function cutAcross(region: Piece[], size: number): Piece[][] | undefined {
  if (region.length < 2) return undefined;
  const byTop = [...region].sort((p, q) => top(q) - top(p));
  const gaps: { at: number; width: number }[] = [];
  let low = Infinity;
  for (let i = 0; i < byTop.length; i += 1) {
    const piece = byTop[i]!;
    if (i > 0 && top(piece) < low) gaps.push({ at: i, width: low - top(piece) });
    low = Math.min(low, bottom(piece));
  }
  if (gaps.length === 0) return undefined;
  // Every gap about as wide as the widest: all the lines of evenly set text part at once.
  const widest = Math.max(...gaps.map((g) => g.width));
  const cuts = gaps.filter((g) => g.width >= widest - 0.1 * size).map((g) => g.at);
  const parts: Piece[][] = [];
  let from = 0;
  for (const at of cuts) {
    parts.push(byTop.slice(from, at));
    from = at;
  }
  parts.push(byTop.slice(from));
  return parts;
}

/** The lines of a block by their baselines, from the top down (a raised mark stays on its line). */
function splitLines(block: Piece[]): Piece[][] {
  const byBaseline = [...block].sort((p, q) => q.y - p.y);
  const lines: { y: number; size: number; pieces: Piece[] }[] = [];
  for (const piece of byBaseline) {
    const line = lines[lines.length - 1];
    if (line && line.y - piece.y < 0.5 * Math.max(line.size, piece.size)) {
      line.pieces.push(piece);
      line.size = Math.max(line.size, piece.size);
    } else {
      lines.push({ y: piece.y, size: piece.size, pieces: [piece] });
    }
  }
  return lines.map((line) => line.pieces);
}

/** The distance between two pieces along the line; 0 when they touch or overlap. */
function gapBetween(p: Piece, q: Piece): number {
  return Math.max(0, Math.max(p.x0, q.x0) - Math.min(p.x1, q.x1));
}

/**
 * One line's text in the order it was written. The pieces are taken from left to right, each given a
 * level as the bidirectional algorithm would (the line's own direction, numbers and words of the other
 * direction one level up), and the visual order is turned back by reversing the runs of each level,
 * the highest first. A gap of WORD_GAP letters or more between two pieces that follow each other in
 * that order is a space.
 */
function lineText(line: Piece[], rtlPage: boolean): string {
  const visual = dropOverprint([...line].sort((p, q) => p.x0 - q.x0 || q.y - p.y));
  let rtl = 0;
  let ltr = 0;
  for (const piece of visual) {
    rtl += piece.rtl;
    ltr += piece.ltr;
  }
  // A line of Latin words alone is left to right, unless a right-to-left page's sentence ends on it: its
  // full stop then stands at its left (".Civil Appeal 4567/23").
  const endsRtlSentence = rtlPage && rtl === 0 && LEADING_MARKS.test(visual[0]?.text ?? '');
  const rtlLine = rtl > 0 && ltr > 0 ? rtlPage : rtl > 0 || endsRtlSentence ? true : ltr > 0 ? false : rtlPage;
  const pieces = rtlLine ? visual.flatMap(splitLeadingMarks) : visual;
  const levels = lineLevels(pieces, rtlLine);
  const logical = reorder(pieces, levels);
  let text = '';
  for (let i = 0; i < logical.length; i += 1) {
    const piece = logical[i]!;
    if (i > 0) {
      const before = logical[i - 1]!;
      const spaced = SPACE_AT_END.test(before.text) || SPACE_AT_START.test(piece.text);
      if (!spaced && gapBetween(before, piece) >= WORD_GAP * Math.max(before.size, piece.size)) text += ' ';
    }
    text += piece.text;
  }
  return text.replace(/\s+/gu, ' ').trim();
}

const LEADING_MARKS = /^[.,;:!?]+(?=[\p{L}\p{Nd}])/u;

/**
 * In a right-to-left line, the full stop or comma that ends a sentence after a number or a Latin word
 * stands at its left, and pdf.js often hands it over glued to that word (".11.4.2024", ",Smith"). It is
 * taken apart again so that it falls after the word, where it was written.
 */
function splitLeadingMarks(piece: Piece): Piece[] {
  if (piece.kind !== 'EN' && piece.kind !== 'L') return [piece];
  const marks = LEADING_MARKS.exec(piece.text)?.[0];
  if (!marks) return [piece];
  const rest = piece.text.slice(marks.length);
  const width = Math.min(piece.x1 - piece.x0, marks.length * 0.3 * piece.size);
  return [
    { ...piece, text: marks, x1: piece.x0 + width, kind: 'N', rtl: 0, ltr: 0 },
    { ...piece, text: rest, x0: piece.x0 + width, ...classify(rest) },
  ];
}

/** Text printed twice a hair apart (to make it look bold) is read once. */
function dropOverprint(visual: Piece[]): Piece[] {
  const kept: Piece[] = [];
  for (const piece of visual) {
    const twin = kept.some(
      (k) =>
        k.text === piece.text &&
        Math.abs(k.x0 - piece.x0) < 0.2 * piece.size &&
        Math.abs(k.y - piece.y) < 0.2 * piece.size,
    );
    if (!twin) kept.push(piece);
  }
  return kept;
}

/** The embedding level of each piece of a line taken from left to right (0 or 1 base, at most 2). */
function lineLevels(visual: readonly Piece[], rtlLine: boolean): number[] {
  const kinds = visual.map((p) => p.kind);
  const touching = (i: number, j: number) =>
    gapBetween(visual[i]!, visual[j]!) < WORD_GAP * Math.max(visual[i]!.size, visual[j]!.size);
  // A lone separator between the digits of one number belongs to the number (12.3.2024 drawn in parts).
  for (let i = 1; i + 1 < kinds.length; i += 1) {
    if (
      kinds[i] === 'N' &&
      kinds[i - 1] === 'EN' &&
      kinds[i + 1] === 'EN' &&
      NUMBER_JOINER.test(visual[i]!.text.trim()) &&
      touching(i - 1, i) &&
      touching(i, i + 1)
    ) {
      kinds[i] = 'EN';
    }
  }
  const base = rtlLine ? 1 : 0;
  const lineKind: Kind = rtlLine ? 'R' : 'L';
  // A number beside a Latin word reads with it ("Appeal 123", "section 5"), and so does a number at the
  // edge of a left-to-right line: both are then left to right. The line's ends count as its direction.
  const strongBeside = (i: number, step: number): Kind => {
    for (let j = i + step; j >= 0 && j < kinds.length; j += step) {
      const kind = kinds[j]!;
      if (kind !== 'N' && kind !== 'EN') return kind === 'M' ? lineKind : kind;
    }
    return lineKind;
  };
  for (let i = 0; i < kinds.length; i += 1) {
    if (kinds[i] === 'EN' && (strongBeside(i, -1) === 'L' || strongBeside(i, 1) === 'L')) kinds[i] = 'L';
  }
  // Which way a piece pulls its neutral neighbours: numbers count as right to left here.
  const pull = (kind: Kind | undefined): 'R' | 'L' =>
    kind === undefined || kind === 'M' ? lineKind : kind === 'L' ? 'L' : 'R';
  const levelOf = (kind: Kind): number => {
    if (kind === 'EN') return 2;
    if (kind === 'L') return rtlLine ? 2 : 0;
    if (kind === 'R') return 1;
    return base;
  };
  const levels: number[] = [];
  for (let i = 0; i < kinds.length; i += 1) {
    const kind = kinds[i]!;
    if (kind !== 'N') {
      levels.push(levelOf(kind === 'M' ? lineKind : kind));
      continue;
    }
    const neighbour = (step: number) => {
      for (let j = i + step; j >= 0 && j < kinds.length; j += step) if (kinds[j] !== 'N') return kinds[j];
      return undefined;
    };
    const left = pull(neighbour(-1));
    const right = pull(neighbour(1));
    levels.push(left === right ? levelOf(left) : base);
  }
  return levels;
}

/** The pieces in the order of writing: every run at or above each level reversed, the highest first. */
function reorder<T>(visual: readonly T[], levels: readonly number[]): T[] {
  const order = visual.map((_, i) => i);
  const highest = Math.max(0, ...levels);
  for (let level = highest; level >= 1; level -= 1) {
    let i = 0;
    while (i < order.length) {
      if (levels[order[i]!]! < level) {
        i += 1;
        continue;
      }
      let j = i;
      while (j < order.length && levels[order[j]!]! >= level) j += 1;
      order.splice(i, j - i, ...order.slice(i, j).reverse());
      i = j;
    }
  }
  return order.map((i) => visual[i]!);
}
