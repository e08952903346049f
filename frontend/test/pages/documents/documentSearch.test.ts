import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import type { DocumentRecord } from '../../../src/data/documentRecords';
import { filterDocuments, normalizedSearch, type DocumentFilters } from '../../../src/pages/documents/documentQueries';
import { DocumentSearchIndex } from '../../../src/pages/documents/documentSearch';
import { documentRecord } from '../../fixtures/documents';

const ALIAS = 'כהן נגד לוי';
const search = (text: string): DocumentFilters => ({ search: text, type: 'all', tag: 'all' });
const ids = (list: DocumentRecord[]) => list.map((d) => d.id);
const prepared = (documents: DocumentRecord[]) => {
  const index = new DocumentSearchIndex();
  index.prepareNow(documents.map((document) => ({ document, alias: ALIAS })));
  return index;
};

const docs = [
  documentRecord('a', { title: 'כתב תביעה', searchText: 'התובע מבקש פיצוי\nבסך 5000 ש"ח' }),
  documentRecord('b', { title: 'Reply', searchText: 'הנתבע משיב: אין פיצוי' }),
  documentRecord('c', { title: 'Protocol', searchText: 'PAYMENT999 paid\ton time' }),
];

describe('typing into the search, one keystroke after another', () => {
  // Each row types the texts in turn into one prepared search; every answer must be the one the
  // plain field-by-field reading gives.
  it.each([
    ['a word typed letter by letter', ['פ', 'פי', 'פיצ', 'פיצוי'], [['a', 'b'], ['a', 'b'], ['a', 'b'], ['a', 'b']]],
    ['a character deleted brings back what the longer text left out', ['פיצויים', 'פיצוי'], [[], ['a', 'b']]],
    ['a text replaced by another that does not contain it', ['תובע', 'נתבע'], [['a'], ['b']]],
    ['a text replaced by a longer one containing it in its middle', ['ayment', 'payment9'], [['c'], ['c']]],
    ['letter case of a text inside one word', ['payment', 'PAYMENT999'], [['c'], ['c']]],
    // White space is matched as it stands, as the plain reading does: a space never finds a line break.
    ['white space in the text: a line break and a tab', ['פיצוי בסך', 'פיצוי\nבסך', 'paid on', 'paid\ton'], [[], ['a'], [], ['c']]],
    ['two words in the wrong order', ['פיצוי התובע'], [[]]],
    ['a text ending inside one word and starting the next', ['ובע מבק'], [['a']]],
  ])('%s', (_name, typed, expected) => {
    const index = prepared(docs);
    typed.forEach((text, i) => {
      expect(ids(filterDocuments(docs, [], ALIAS, search(text), index)), text).toEqual(expected[i]);
    });
  });

  it('a document added or removed between keystrokes', () => {
    const index = prepared(docs);
    expect(ids(filterDocuments(docs, [], ALIAS, search('פיצ'), index))).toEqual(['a', 'b']);
    const added = documentRecord('d', { title: 'נוסף', searchText: 'דורש פיצוי מלא' });
    const more = [...docs.slice(1), added];
    // d was never read and a was removed: the narrower search still reads d.
    expect(ids(filterDocuments(more, [], ALIAS, search('פיצוי'), index))).toEqual(['b', 'd']);
    index.prepareNow(more.map((document) => ({ document, alias: ALIAS })));
    expect(ids(filterDocuments(more, [], ALIAS, search('פיצוי מלא'), index))).toEqual(['d']);
  });

  it('a document changed between keystrokes under the same id is read again', () => {
    const index = prepared(docs);
    expect(ids(filterDocuments(docs, [], ALIAS, search('ערעור'), index))).toEqual([]);
    const edited = docs.map((d) => (d.id === 'b' ? { ...d, tags: ['ערעור'] } : d));
    expect(ids(filterDocuments(edited, [], ALIAS, search('ערעור'), index))).toEqual(['b']);
    const retexted = docs.map((d) => (d.id === 'c' ? { ...d, searchText: 'ערעורים' } : d));
    index.prepareNow(retexted.map((document) => ({ document, alias: ALIAS })));
    expect(ids(filterDocuments(retexted, [], ALIAS, search('ערעור'), index))).toEqual(['c']);
    expect(ids(filterDocuments(retexted, [], ALIAS, search('payment'), index))).toEqual([]);
  });

  it('a renamed case is found by its new name', () => {
    const index = prepared(docs);
    expect(ids(filterDocuments(docs, [], ALIAS, search('כהן'), index))).toEqual(['a', 'b', 'c']);
    expect(ids(filterDocuments(docs, [], 'פלוני', search('כהן נ'), index))).toEqual([]);
  });

  it('a search typed while the texts are still being prepared', async () => {
    const index = new DocumentSearchIndex();
    const warming = index.warm(docs.map((document) => ({ document, alias: ALIAS })), 0);
    expect(ids(filterDocuments(docs, [], ALIAS, search('פיצוי'), index))).toEqual(['a', 'b']);
    await warming.done;
    expect(ids(filterDocuments(docs, [], ALIAS, search('פיצוי'), index))).toEqual(['a', 'b']);
    expect(ids(filterDocuments(docs, [], ALIAS, search('5000 ש'), index))).toEqual(['a']);
  });
});

describe('the prepared search answers as the plain reading does', () => {
  // Short texts over a few letters, spaces and cases, so that typed texts often match, often not,
  // across words and across fields.
  const letters = fc.constantFrom('a', 'B', 'b', 'א', 'ב', ' ', '\n', '-', 'İ');
  const text = fc.array(letters, { maxLength: 12 }).map((l) => l.join(''));
  const document = fc.record({
    title: text,
    originalFilename: text,
    description: fc.option(text, { nil: null }),
    tags: fc.array(text, { maxLength: 3 }),
    searchText: fc.option(text, { nil: null }),
  });
  it('over random documents and a random run of typed texts', () => {
    fc.assert(
      fc.property(
        fc.array(document, { minLength: 1, maxLength: 6 }),
        fc.array(fc.tuple(text, fc.boolean()), { minLength: 1, maxLength: 8 }),
        fc.boolean(),
        (fields, typed, warmFirst) => {
          let list = fields.map((f, i) => documentRecord(`d${i}`, f));
          const index = new DocumentSearchIndex();
          if (warmFirst) index.prepareNow(list.map((document) => ({ document, alias: ALIAS })));
          for (const [query, dropOne] of typed) {
            if (dropOne && list.length > 1) list = list.slice(1);
            const plain = ids(filterDocuments(list, [], ALIAS, search(query)));
            expect(ids(filterDocuments(list, [], ALIAS, search(query), index))).toEqual(plain);
            // And again after one more character, as the next keystroke.
            const next = `${normalizedSearch(query)}b`;
            expect(ids(filterDocuments(list, [], ALIAS, search(next), index))).toEqual(
              ids(filterDocuments(list, [], ALIAS, search(next))),
            );
          }
        },
      ),
      { numRuns: 400 },
    );
  });
});
