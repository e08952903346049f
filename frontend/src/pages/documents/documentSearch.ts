// The documents search kept fast over large extracted texts (a thousand documents of 100 KB each).
//
// Each document's fields are folded for the search (lower case, no zero-width characters) once, after
// the documents load and in short slices between keystrokes. The extracted text is also cut at white
// space into words, and each distinct word goes into one dictionary shared by the documents. A search
// text with no white space can only be found inside one word, so a keystroke looks for it in the
// dictionary once and then asks each document whether it holds one of the words found, instead of
// reading 100 MB of text again. A search text with white space keeps to the documents holding a word for
// each of its parts and is then looked for in their whole text. When a search text contains the
// previous one, the documents that did not match the previous one are skipped. The results are those
// of matching field by field, as without this.

import type { DocumentRecord } from '../../data/documentRecords';
import { documentText } from '../../data/documentText';
import { foldedForSearch } from '../../domain/hebrewText';

/** One document and the name of its case, as the search sees them. */
export interface SearchItem<T extends DocumentRecord = DocumentRecord> {
  document: T;
  alias: string;
}

/** The folded fields of one document; `words` is set once its text has been cut into words. */
interface Entry {
  source: DocumentRecord;
  alias: string;
  title: string;
  filename: string;
  caseAlias: string;
  description: string;
  tags: string[];
  text: string;
  words?: Uint32Array;
}

const WHITE_SPACE = /\s+/;
const CHUNK = 64 * 1024;
const SLICE_MS = 8;

function sameSource(entry: Entry, document: DocumentRecord, alias: string): boolean {
  const was = entry.source;
  return (
    entry.alias === alias &&
    was.title === document.title &&
    was.originalFilename === document.originalFilename &&
    (was.description ?? '') === (document.description ?? '') &&
    (was.searchText ?? '') === (document.searchText ?? '') &&
    was.tags.length === document.tags.length &&
    was.tags.every((tag, i) => tag === document.tags[i])
  );
}

/** The words of one search text found in the dictionary, grown as the dictionary grows. */
interface WordHits {
  part: string;
  marks: Uint8Array;
  hits: number[];
  checked: number;
}

export class DocumentSearchIndex {
  private entries = new Map<string, Entry>();
  private words: string[] = [];
  private wordIds = new Map<string, number>();
  private hitCache: WordHits[] = [];
  private last?: { query: string; misses: WeakMap<DocumentRecord, string> };
  private warming?: { stopped: boolean };

  /**
   * Prepares the given documents in slices of a few milliseconds each (between keystrokes, when the
   * page is idle) and forgets the documents no longer given. Resolves when all are ready; stop() leaves
   * the rest for a later call (a document not yet prepared is still searched, only more slowly).
   */
  warm(items: readonly SearchItem[], sliceMs = SLICE_MS): { done: Promise<void>; stop: () => void } {
    if (this.warming) this.warming.stopped = true;
    const run = { stopped: false };
    this.warming = run;
    const wanted = new Set(items.map((item) => item.document.id));
    for (const id of [...this.entries.keys()]) if (!wanted.has(id)) this.entries.delete(id);
    const work = this.preparing(items);
    const done = new Promise<void>((resolve) => {
      const step = () => {
        if (run.stopped) return resolve();
        const until = performance.now() + sliceMs;
        do {
          if (work.next().done) {
            if (this.warming === run) this.warming = undefined;
            return resolve();
          }
        } while (performance.now() < until);
        later(step);
      };
      later(step);
    });
    return {
      done,
      stop: () => {
        run.stopped = true;
      },
    };
  }

  /** Prepares every given document at once (for callers that search a few small documents). */
  prepareNow(items: readonly SearchItem[]): void {
    for (const step of this.preparing(items)) void step;
  }

  private *preparing(items: readonly SearchItem[]): Generator<void> {
    // First every document's folded fields (a keystroke meanwhile reads them whole), then the words.
    const entries: Entry[] = [];
    for (const { document, alias } of items) {
      entries.push(this.entry(document, alias));
      yield;
    }
    for (const entry of entries) {
      if (entry.words) continue;
      const ids = new Set<number>();
      const text = entry.text;
      let start = 0;
      while (start < text.length) {
        let end = Math.min(text.length, start + CHUNK);
        // A chunk ends at white space, so that no word is cut in two.
        while (end < text.length && !WHITE_SPACE.test(text[end]!)) end += 1;
        for (const word of text.slice(start, end).split(WHITE_SPACE)) {
          if (word === '') continue;
          let id = this.wordIds.get(word);
          if (id === undefined) {
            id = this.words.length;
            this.words.push(word);
            this.wordIds.set(word, id);
          }
          ids.add(id);
        }
        start = end;
        yield;
      }
      // The document may have been replaced meanwhile: its new fields are prepared on their own turn.
      if (this.entries.get(entry.source.id) === entry) entry.words = Uint32Array.from(ids);
    }
  }

  /** The document's folded fields, made now when they were not ready. */
  private entry(document: DocumentRecord, alias: string): Entry {
    const known = this.entries.get(document.id);
    if (known && ((known.source === document && known.alias === alias) || sameSource(known, document, alias))) {
      known.source = document;
      return known;
    }
    const entry: Entry = {
      source: document,
      alias,
      title: foldedForSearch(document.title),
      filename: foldedForSearch(document.originalFilename),
      caseAlias: foldedForSearch(alias),
      description: foldedForSearch(document.description ?? ''),
      tags: document.tags.map(foldedForSearch),
      text: foldedForSearch(documentText(document)),
    };
    this.entries.set(document.id, entry);
    return entry;
  }

  /** The dictionary's words that contain one part of a search text (no white space in it). */
  private wordHits(part: string): WordHits {
    let found = this.hitCache.find((h) => h.part === part);
    if (!found) {
      // The words holding a shorter part are the only ones that can hold this one.
      const narrower = this.hitCache.find((h) => part.includes(h.part));
      found = { part, marks: new Uint8Array(0), hits: [], checked: 0 };
      if (narrower) {
        for (const id of narrower.hits) if (this.words[id]!.includes(part)) found.hits.push(id);
        found.checked = narrower.checked;
      }
      this.hitCache.unshift(found);
      this.hitCache.length = Math.min(this.hitCache.length, 8);
    }
    for (; found.checked < this.words.length; found.checked += 1) {
      if (this.words[found.checked]!.includes(part)) found.hits.push(found.checked);
    }
    if (found.marks.length < this.words.length) {
      found.marks = new Uint8Array(this.words.length);
      for (const id of found.hits) found.marks[id] = 1;
    }
    return found;
  }

  private textHas(entry: Entry, query: string, parts: WordHits[]): boolean {
    if (entry.text === '') return false;
    if (!entry.words) return entry.text.includes(query);
    const words = entry.words;
    for (const part of parts) {
      const marks = part.marks;
      let held = false;
      for (let i = 0; i < words.length; i += 1) {
        if (marks[words[i]!] === 1) {
          held = true;
          break;
        }
      }
      if (!held) return false;
    }
    // One part: found inside a word. Several: each is in some word, now the text as a whole.
    return parts.length === 1 || entry.text.includes(query);
  }

  private parts(query: string): WordHits[] {
    return query.split(WHITE_SPACE).map((part) => this.wordHits(part));
  }

  /**
   * A test of documents against one (normalized) search text. Documents that did not match a search
   * text contained in this one are not read again.
   */
  matcher(query: string): (document: DocumentRecord, alias: string) => boolean {
    if (query === '') return () => true;
    const previous = this.last && query.includes(this.last.query) ? this.last.misses : undefined;
    const misses = new WeakMap<DocumentRecord, string>();
    this.last = { query, misses };
    let parts: WordHits[] | undefined;
    return (document, alias) => {
      if (previous?.get(document) === alias) {
        misses.set(document, alias);
        return false;
      }
      const entry = this.entry(document, alias);
      const found =
        entry.title.includes(query) ||
        entry.filename.includes(query) ||
        entry.caseAlias.includes(query) ||
        entry.description.includes(query) ||
        entry.tags.some((tag) => tag.includes(query)) ||
        this.textHas(entry, query, (parts ??= this.parts(query)));
      if (!found) misses.set(document, alias);
      return found;
    };
  }

  /** Which field a (normalized) search text was found in, for a document the search kept. */
  reason(document: DocumentRecord, alias: string, query: string): string | undefined {
    if (query === '') return undefined;
    const entry = this.entry(document, alias);
    if (entry.title.includes(query)) return 'התאמה בכותרת';
    if (entry.filename.includes(query)) return 'התאמה בשם הקובץ';
    if (entry.tags.some((tag) => tag.includes(query))) return 'התאמה בתגית';
    if (entry.description.includes(query)) return 'התאמה בתיאור';
    if (this.textHas(entry, query, this.parts(query))) return 'התאמה בתוכן ה-PDF';
    return undefined;
  }
}

function later(step: () => void): void {
  const idle = (globalThis as { requestIdleCallback?: (callback: () => void, options?: { timeout: number }) => number })
    .requestIdleCallback;
  if (idle) idle(step, { timeout: 50 });
  else setTimeout(step, 0);
}
