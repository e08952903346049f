// How the texts a user typed (parties, aliases, reliefs, directives, stages, document titles) stand
// inside the program's Hebrew sentences. Each is isolated in the direction of its own first letter, so a
// Latin name that ends in a period or a bracket, or one beside a number or a comma, keeps its own order
// and does not pull the sentence's punctuation across it; this holds on the screen, in print and in
// the calendar files alike. A Hebrew prefix letter joins a Latin name or a number by a hyphen.

const LEFT_TO_RIGHT_ISOLATE = '\u2066';
const FIRST_STRONG_ISOLATE = '\u2068';
const POP_DIRECTIONAL_ISOLATE = '\u2069';
const HEBREW_LETTER = /[\u0590-\u05FF]/;

/**
 * Where a Latin run starts: a Latin letter, or in a system's message also a path sign or the dot of a
 * file's extension. A run goes on up to the next Hebrew letter, line break or closing bracket it did not
 * open, and gives back the spaces and punctuation at its end, which belong to the sentence around it; in
 * a name, a period right after a Latin letter or right before the bracket that closes the run stays with
 * it ("Ltd.", "(Update 2.)").
 */
export type LatinRunKind = 'name' | 'message';

const RUN_START: Readonly<Record<LatinRunKind, RegExp>> = {
  name: /[A-Za-z]/g,
  // In a message a run may also start with the dot of a file's extension (".json").
  message: /(?:(?<=^|[\s(])\.(?=[A-Za-z]))?[A-Za-z/\\~]/g,
};
const RUN_END = /[A-Za-z0-9/\\_~'")]/;

function latinRunEnd(text: string, start: number, kind: LatinRunKind): number {
  let end = start;
  let open = 0;
  while (end < text.length && !HEBREW_LETTER.test(text[end]!) && text[end] !== '\n') {
    if (text[end] === '(') open += 1;
    if (text[end] === ')') {
      if (open === 0) break;
      open -= 1;
    }
    end += 1;
  }
  while (end > start && !RUN_END.test(text[end - 1]!)) {
    if (kind === 'name' && text[end - 1] === '.' && (/[A-Za-z]/.test(text[end - 2] ?? '') || text[end] === ')')) break;
    end -= 1;
  }
  return end;
}

/** The Latin runs of a text, as [start, end) positions, in order. */
export function latinRuns(text: string, kind: LatinRunKind): [number, number][] {
  const runs: [number, number][] = [];
  const start = new RegExp(RUN_START[kind].source, 'g');
  for (let found = start.exec(text); found; found = start.exec(text)) {
    const end = latinRunEnd(text, found.index, kind);
    runs.push([found.index, end]);
    start.lastIndex = Math.max(end, found.index + 1);
  }
  return runs;
}

// The direction embeddings and overrides (LRE, RLE, PDF, LRO, RLO) and isolates (LRI, RLI, FSI, PDI).
const DIRECTION_CONTROLS = /[\u202A-\u202E\u2066-\u2069]/g;

/**
 * A text that a user or a file gave (a title, an alias, a party's name, a file's name), as it is shown:
 * without direction controls. An override before "החלטה מיום 17.9.2026" draws it backwards, and an isolate
 * of its own breaks out of the isolation the program puts around it; the text is stored as it came, and
 * only what is shown drops them.
 */
export function withoutDirectionControls(text: string): string {
  return text.replace(DIRECTION_CONTROLS, '');
}

// What a search passes over, in the search text and in the texts searched alike: zero-width spaces and
// joiners, the direction marks, the word joiner, the byte-order mark and every direction control.
const INVISIBLE_IN_SEARCH = /[\u200B-\u200F\u2060\uFEFF\u202A-\u202E\u2066-\u2069]/g;

/**
 * A text as a search compares it: without the invisible characters that a title copied from a file or a
 * web page may hold between its letters, and in lower case.
 */
export function foldedForSearch(text: string): string {
  return text.replace(INVISIBLE_IN_SEARCH, '').toLowerCase();
}

/**
 * A user-typed text with each Latin run inside Hebrew isolated left to right, so that "חברת אלון (Alon
 * Assets Ltd.)" keeps the period inside its bracket. A text without Hebrew letters is left as it is: it
 * is one run, and the isolation around the whole text gives it its direction. Direction controls of the
 * text's own are dropped (withoutDirectionControls).
 */
export function withLatinRunsIsolated(given: string): string {
  const text = withoutDirectionControls(given);
  if (!HEBREW_LETTER.test(text)) return text;
  let out = '';
  let at = 0;
  for (const [start, end] of latinRuns(text, 'name')) {
    out += `${text.slice(at, start)}${LEFT_TO_RIGHT_ISOLATE}${text.slice(start, end)}${POP_DIRECTIONAL_ISOLATE}`;
    at = end;
  }
  return out + text.slice(at);
}

/** A user-typed text, isolated from the sentence around it; the empty text stays empty. */
export function isolated(text: string): string {
  const shown = withLatinRunsIsolated(text);
  return shown === '' ? '' : `${FIRST_STRONG_ISOLATE}${shown}${POP_DIRECTIONAL_ISOLATE}`;
}

/**
 * A path (a folder or a file on disk), isolated left to right whatever its first letter: its folders
 * stand in their order and a slash at its end stays with it. The empty text stays empty.
 */
export function isolatedPath(path: string): string {
  const shown = withoutDirectionControls(path);
  return shown === '' ? '' : `${LEFT_TO_RIGHT_ISOLATE}${shown}${POP_DIRECTIONAL_ISOLATE}`;
}

const ISOLATE_OPENERS = /[\u2066-\u2068]/;

/**
 * A message of the program or the core, with each Latin run that is not already inside an isolate (a
 * system's error text, a package's name such as gnome-keyring, a product's name) isolated left to right,
 * so that it reads in its own order inside the Hebrew sentence. What is isolated already stays as it is.
 */
export function withMessageRunsIsolated(text: string): string {
  let out = '';
  let plain = '';
  let depth = 0;
  const flush = () => {
    let at = 0;
    for (const [start, end] of latinRuns(plain, 'message')) {
      out += `${plain.slice(at, start)}${LEFT_TO_RIGHT_ISOLATE}${plain.slice(start, end)}${POP_DIRECTIONAL_ISOLATE}`;
      at = end;
    }
    out += plain.slice(at);
    plain = '';
  };
  for (const char of text) {
    if (ISOLATE_OPENERS.test(char)) {
      if (depth === 0) flush();
      depth += 1;
      out += char;
    } else if (char === POP_DIRECTIONAL_ISOLATE && depth > 0) {
      depth -= 1;
      out += char;
    } else if (depth > 0) {
      out += char;
    } else {
      plain += char;
    }
  }
  flush();
  return out;
}

/** The text without the isolation marks of `isolated`, as a person reads or types it. */
export function withoutIsolation(text: string): string {
  return text.replace(/[\u2066-\u2069]/g, '');
}

const HEBREW_OR_QUOTE = /^[\u0590-\u05FF"'״׳]/;

/**
 * A Hebrew prefix letter ("ל", "מ", "ו", "ב", "ה", "ש"…) before a text: written directly before a Hebrew
 * word or a quotation, and joined by a hyphen to anything else ("ל-Alon Assets Ltd.", "ו-12 מסמכים").
 */
export function withPrefix(prefix: string, text: string): string {
  const first = withoutIsolation(text).trimStart();
  return first === '' || HEBREW_OR_QUOTE.test(first) ? `${prefix}${text}` : `${prefix}-${text}`;
}

const ARTICLE = 'ה';

/**
 * A prefix letter that takes the place of a Hebrew article ("ל", "ב", "כ") before a name the user
 * typed, the name isolated. Whether a name's first "ה" is an article ("הוועדה") or its own letter
 * ("הדסה") cannot be told, and the name is never changed: a name that starts with "ה" stands in
 * quotation marks after the prefix (ל"הוועדה המקומית"), as a name is quoted when a prefix meets it.
 * Any other name takes the prefix as `withPrefix` writes it ("למשיב 1", "ל-Alon Assets Ltd.").
 */
export function withPrefixBeforeName(prefix: string, name: string): string {
  if (name.trimStart().startsWith(ARTICLE)) return `${prefix}"${isolated(name)}"`;
  return withPrefix(prefix, isolated(name));
}

/** Phrases as a Hebrew list: "א", "א וב", "א, ב וג", with "ו" before the last as `withPrefix` writes it. */
export function joinHebrewPhrases(phrases: readonly string[]): string {
  if (phrases.length <= 1) return phrases[0] ?? '';
  return `${phrases.slice(0, -1).join(', ')} ${withPrefix('ו', phrases[phrases.length - 1]!)}`;
}

/** Names as a Hebrew list, each isolated: "א", "א וב", "א, ב וג". */
export function joinHebrewList(items: readonly string[]): string {
  return joinHebrewPhrases(items.map(isolated));
}

/** Names as a Hebrew list, each after the prefix (see withPrefixBeforeName): "למשיב 1 ול"המדינה"". */
export function joinHebrewListAfterPrefix(prefix: string, items: readonly string[]): string {
  return joinHebrewPhrases(items.map((item) => withPrefixBeforeName(prefix, item)));
}

/** Names separated by commas, each isolated. */
export function joinNames(items: readonly string[], separator = ', '): string {
  return items.map(isolated).join(separator);
}
