import { describe, expect, it } from 'vitest';
import {
  associationTargetLabel,
  associationTargetResolver,
  distinctTags,
  documentErrorText,
  documentMatchReason,
  filterDocuments,
  normalizedSearch,
  sortDocuments,
  splitTags,
  tagsProblem,
  titleFromFileName,
  type DocumentFilters,
} from '../../../src/pages/documents/documentQueries';
import { DocumentSearchIndex } from '../../../src/pages/documents/documentSearch';
import { CommandTimeoutError } from '../../../src/data/invokeCommand';
import type { DocumentAssociation } from '../../../src/data/documentRecords';
import { deriveCaseState } from '../../../src/domain/deriveCaseState';
import { editFormOf } from '../../../src/pages/documents/EditDocumentDialog';
import { caseEvent, caseRecord, caseState } from '../../fixtures/cases';
import { documentRecord } from '../../fixtures/documents';

const ALIAS = 'לוי נגד המדינה';
const docs = [
  documentRecord('d1', {
    title: 'החלטה על הארכת מועד',
    originalFilename: 'extension.pdf',
    description: 'בקשה שהתקבלה',
    tags: ['דחוף'],
    searchText: 'בית המשפט מורה למשיבים להגיש תגובה',
  }),
  documentRecord('d2', { title: 'Protocol', originalFilename: 'hearing-05.PDF', docType: 'protocol', tags: ['דיון', 'דחוף'] }),
  documentRecord('d3', { title: 'Notice', originalFilename: 'notice.pdf', docType: 'notice', searchText: 'זימון לדיון' }),
];
const links = [
  { id: 'a1', documentId: 'd1', kind: 'relief', targetId: 'r1' },
  { id: 'a2', documentId: 'd3', kind: 'event', targetId: 'e1' },
];
const none: DocumentFilters = { search: '', type: 'all', tag: 'all' };

describe('which documents a search and the filters keep', () => {
  it.each([
    ['no search, no filter: all', none, ['d1', 'd2', 'd3']],
    ['a word of the title', { ...none, search: 'הארכת' }, ['d1']],
    ['letter case and spaces around the search do not matter', { ...none, search: '  PROTOCOL ' }, ['d2']],
    ['a word only inside the extracted text', { ...none, search: 'למשיבים' }, ['d1']],
    ['a tag', { ...none, search: 'דיון' }, ['d2', 'd3']],
    ['the case alias lists every document of the case', { ...none, search: 'לוי' }, ['d1', 'd2', 'd3']],
    ['the end of a title and the start of its file name never match', { ...none, search: 'מועד extension' }, []],
    ['the end of the file name and the description never match', { ...none, search: '.pdf בקשה' }, []],
    ['two tags joined never match', { ...none, search: 'דיון דחוף' }, []],
    ['type filter', { ...none, type: 'notice' }, ['d3']],
    ['tag filter', { ...none, tag: 'דחוף' }, ['d1', 'd2']],
    ['association filter', { ...none, association: { kind: 'event', targetId: 'e1' } }, ['d3']],
    ['association of the wrong kind with the same target', { ...none, association: { kind: 'directive', targetId: 'e1' } }, []],
    ['all filters at once', { search: 'החלטה', type: 'decision', tag: 'דחוף', association: { kind: 'relief', targetId: 'r1' } }, ['d1']],
  ])('%s', (_name, filters, expected) => {
    expect(filterDocuments(docs, links, ALIAS, filters).map((d) => d.id)).toEqual(expected);
    // The same through the pages' prepared search, before and after the texts are cut into words.
    const index = new DocumentSearchIndex();
    expect(filterDocuments(docs, links, ALIAS, filters, index).map((d) => d.id)).toEqual(expected);
    index.prepareNow(docs.map((document) => ({ document, alias: ALIAS })));
    expect(filterDocuments(docs, links, ALIAS, filters, index).map((d) => d.id)).toEqual(expected);
  });
});

describe('a search finds a text whatever invisible characters either holds', () => {
  const held = [
    documentRecord('zw', { title: 'הח\u200Bלטה מיום 17.9.2026', originalFilename: 'x.pdf' }),
    documentRecord('lro', { title: '\u202Dהחלטה מיום 17.9.2026', originalFilename: 'y.pdf' }),
    documentRecord('text', { title: 'מסמך', originalFilename: 'z.pdf', searchText: 'פרוטו\uFEFFקול הדיון' }),
    documentRecord('name', { title: 'מסמך', originalFilename: 'scan\u200D-17.pdf', tags: ['דח\u2060וף'] }),
    documentRecord('other', { title: 'החלטה אחרת', originalFilename: 'w.pdf' }),
  ];
  it.each([
    ['the title typed plainly', 'החלטה מיום', ['zw', 'lro']],
    ['the query holding a zero-width space', 'החלטה\u200B מיום', ['zw', 'lro']],
    ['the query holding marks and an isolate', '\u200Fהחל\u2066טה מיום\u200E', ['zw', 'lro']],
    ['a word of the extracted text', 'פרוטוקול', ['text']],
    ['the file name', 'SCAN-17', ['name']],
    ['a tag', 'דחוף', ['name']],
    ['a query of invisible characters alone keeps everything', '\u200B\u202E', ['zw', 'lro', 'text', 'name', 'other']],
  ])('%s', (_name, search, expected) => {
    const filters = { ...none, search };
    expect(filterDocuments(held, [], ALIAS, filters).map((d) => d.id)).toEqual(expected);
    const index = new DocumentSearchIndex();
    expect(filterDocuments(held, [], ALIAS, filters, index).map((d) => d.id)).toEqual(expected);
    index.prepareNow(held.map((document) => ({ document, alias: ALIAS })));
    expect(filterDocuments(held, [], ALIAS, filters, index).map((d) => d.id)).toEqual(expected);
  });

  it('says where it found the title', () => {
    expect(documentMatchReason(held[1]!, normalizedSearch('החלטה\u200B מיום'))).toBe('התאמה בכותרת');
  });
});

describe('why a document matched', () => {
  const d = documentRecord('x', {
    title: 'החלטה',
    originalFilename: 'scan-17.pdf',
    tags: ['ערעור'],
    description: 'הערות המזכירות',
    searchText: 'החלטה בעניין ערעור, scan, הערות',
  });
  it.each([
    ['החלטה', 'התאמה בכותרת'],
    ['scan', 'התאמה בשם הקובץ'],
    ['ערעור', 'התאמה בתגית'],
    ['המזכירות', 'התאמה בתיאור'],
    ['בעניין', 'התאמה בתוכן ה-PDF'],
    ['SCAN-17', 'התאמה בשם הקובץ'],
    ['לא קיים', undefined],
    ['', undefined],
  ])('%s → %s', (search, reason) => {
    expect(documentMatchReason(d, normalizedSearch(search))).toBe(reason);
    const index = new DocumentSearchIndex();
    index.prepareNow([{ document: d, alias: ALIAS }]);
    expect(documentMatchReason(d, normalizedSearch(search), index, ALIAS)).toBe(reason);
  });
});

describe('order of the listed documents', () => {
  const list = [
    documentRecord('old-dated', { title: 'ב', docType: 'request', documentDate: '2025-03-01', createdAt: '2026-05-01T00:00:00.000Z' }),
    documentRecord('new-undated', { title: 'א', docType: 'ruling', createdAt: '2026-04-01T00:00:00.000Z' }),
    documentRecord('newest-dated', { title: 'ג', docType: 'decision', documentDate: '2026-06-01' }),
    documentRecord('latin', { title: 'Zeta', docType: 'other', createdAt: '2024-01-01T00:00:00.000Z' }),
  ];
  it.each([
    // The document's own date counts before the time it was stored.
    ['newest', ['newest-dated', 'new-undated', 'old-dated', 'latin']],
    // The Hebrew locale puts Hebrew letters before Latin ones.
    ['title', ['new-undated', 'old-dated', 'newest-dated', 'latin']],
    // By the Hebrew label: אחר, בקשה, החלטה, פסק דין.
    ['type', ['latin', 'old-dated', 'newest-dated', 'new-undated']],
  ] as const)('%s', (sort, expected) => {
    const before = list.map((d) => d.id);
    expect(sortDocuments(list, sort).map((d) => d.id)).toEqual(expected);
    expect(list.map((d) => d.id)).toEqual(before);
  });
});

describe('the details forms', () => {
  it.each([
    ['decision.pdf', 'decision'],
    ['DECISION.PDF', 'DECISION'],
    ['scan.pdf.Pdf', 'scan.pdf'],
    ['notes.txt', 'notes.txt'],
    ['a'.repeat(250) + '.pdf', 'a'.repeat(200)],
    // A name's direction controls would draw the title backwards: the title is made without them.
    ['\u202Dהחלטה מיום 17.9.2026.pdf', 'החלטה מיום 17.9.2026'],
    ['\u202Eהחלטה מיום 17.9.2026\u202C.PDF', 'החלטה מיום 17.9.2026'],
    ['\u2067scan\u2069.pdf', 'scan'],
    ['\u202E.pdf', '.pdf'],
  ])('a title from the file name %j', (name, title) => {
    expect(titleFromFileName(name)).toBe(title);
  });

  it('splits tags at commas and drops empty ones', () => {
    expect(splitTags(' דחוף,, לתשומת לב ,')).toEqual(['דחוף', 'לתשומת לב']);
    expect(splitTags('דחוף,לתשומת לב')).toEqual(splitTags('דחוף, לתשומת לב'));
  });

  it.each([
    ['דחוף, לתשומת לב', undefined],
    [Array.from({ length: 50 }, (_, i) => `t${i}`).join(','), undefined],
    [Array.from({ length: 51 }, (_, i) => `t${i}`).join(','), 'אפשר לשמור עד 50 תגיות; הוזנו 51.'],
    ['x'.repeat(60), undefined],
    ['קצר, ' + 'x'.repeat(61), expect.stringContaining('עד 60 תווים')],
  ])('tags %#', (text, problem) => {
    expect(tagsProblem(text)).toEqual(problem);
  });

  it('lists every distinct tag by code units', () => {
    expect(distinctTags(docs)).toEqual(['דחוף', 'דיון']);
  });
});

describe('failure texts', () => {
  it.each([
    [{ kind: 'Validation', message: 'הקובץ גדול מ-50 מגה-בייט' }, 'הקובץ גדול מ-50 מגה-בייט'],
    [{ kind: 'NotFound', message: 'המסמך לא נמצא' }, 'המסמך לא נמצא'],
    [{ kind: 'DecryptionFailed', message: 'פענוח נכשל' }, 'פענוח נכשל'],
    [{ kind: 'Database', message: 'SQL error near x' }, 'נפל'],
    [new Error('boom'), 'נפל'],
    ['plain text from the shell', 'נפל'],
  ])('%#', (failure, text) => {
    expect(documentErrorText(failure, 'נפל')).toBe(text);
  });

  it('shows the timeout text', () => {
    const timeout = new CommandTimeoutError('delete_document');
    expect(documentErrorText(timeout, 'נפל')).toBe(timeout.message);
  });
});

describe('the name of an association target', () => {
  const record = caseRecord('c1');
  const state = caseState(record, {
    directives: [{ id: 'dir1', label: 'הגשת תגובה' } as never],
    reliefs: [{ id: 'r1', label: 'צו מניעה' } as never],
    petitioners: [{ id: 'p1', label: 'העותר' } as never],
    respondents: [{ id: 'q1', label: 'המשיבה' } as never],
  });
  const events = [
    caseEvent('e1', 'c1', { recordedAt: '2026-03-04T09:00:00.000Z' }),
    // 22:30 UTC on 15 March is 16 March in Israel.
    caseEvent('late', 'c1', { type: 'RESPONSE_ORDERED', recordedAt: '2026-03-15T22:30:00.000Z' }),
    caseEvent('filed', 'c1', { type: 'STATEMENT_OF_RESPONSE_FILED', occurredAt: '2026-05-20', recordedAt: '2026-06-02T09:00:00.000Z' }),
    caseEvent('hearing', 'c1', { type: 'HEARING_SCHEDULED', occurredAt: '2027-01-20', recordedAt: '2026-12-17T09:00:00.000Z' }),
  ];
  it.each([
    ['event', 'e1', /· 4\.3\.2026$/],
    ['event', 'late', /· 16\.3\.2026$/],
    ['event', 'filed', /· 20\.5\.2026$/],
    ['event', 'hearing', 'נקבע דיון · דיון ב-20.1.2027'],
    ['event', 'gone', 'אירוע שנמחק'],
    ['directive', 'dir1', 'הגשת תגובה'],
    ['directive', 'gone', 'הוראה שנמחקה'],
    ['relief', 'r1', 'צו מניעה'],
    ['relief', 'gone', 'סעד שנמחק'],
    ['party', 'p1', 'העותר'],
    ['party', 'q1', 'המשיבה'],
    ['party', 'gone', 'צד שנמחק'],
  ])('%s %s', (kind, id, label) => {
    const text = associationTargetLabel(state, events, kind, id);
    if (label instanceof RegExp) expect(text).toMatch(label);
    else expect(text).toBe(label);
  });
});

describe('links to what a correction took over', () => {
  // An order recorded on 4.3 and corrected twice; a document linked to the directive under the id the
  // first correction gave it (as stored by an earlier version), another to the corrected order itself.
  const record = caseRecord('c1', undefined, { procedureType: 'administrative_petition' });
  const events = [
    caseEvent('e_filed', 'c1', {
      recordedAt: '2026-03-01T09:00:00.000Z',
      payload: { initialSetup: { petitioners: [], respondents: [{ id: 'q1', label: 'המשיבה' }], reliefs: [] } },
    }),
    caseEvent('e_order', 'c1', { type: 'RESPONSE_ORDERED', actorIds: ['q1'], recordedAt: '2026-03-04T09:00:00.000Z', status: 'corrected' }),
    caseEvent('e_fix1', 'c1', {
      type: 'RESPONSE_ORDERED',
      actorIds: ['q1'],
      recordedAt: '2026-03-09T09:00:00.000Z',
      supersedesEventIds: ['e_order'],
      status: 'corrected',
    }),
    caseEvent('e_fix2', 'c1', { type: 'HEARING_HELD', recordedAt: '2026-03-12T09:00:00.000Z', supersedesEventIds: ['e_fix1'] }),
  ];
  const state = deriveCaseState(record, events);
  const link = (documentId: string, kind: string, targetId: string) => ({ id: `${documentId}_${kind}`, documentId, kind, targetId }) as DocumentAssociation;
  const links = [link('a', 'directive', 'e_fix1_directive'), link('b', 'event', 'e_order'), link('c', 'event', 'e_fix2')];
  const linked = ['a', 'b', 'c'].map((id) => documentRecord(id));

  it('names them as they stand now', () => {
    // The last correction turned the order into a hearing: the directive stays, cancelled, under the order's id.
    expect(associationTargetLabel(state, events, 'directive', 'e_fix1_directive')).toBe('כתב תשובה');
    expect(associationTargetLabel(state, events, 'event', 'e_order')).toBe('התקיים דיון · 4.3.2026');
  });

  it('filters a target with every link to it', () => {
    const targetOf = associationTargetResolver(state, events);
    const resolved = links.map((l) => ({ ...l, targetId: targetOf(l.kind, l.targetId) }));
    const keep = (kind: string, targetId: string) =>
      filterDocuments(linked, resolved, ALIAS, { search: '', type: 'all', tag: 'all', association: { kind, targetId: targetOf(kind, targetId) } }).map((d) => d.id);
    expect(keep('event', 'e_fix2')).toEqual(['b', 'c']);
    expect(keep('directive', 'e_order_directive')).toEqual(['a']);
  });

  it('opens a document’s details with the link under the directive’s own id', () => {
    const form = editFormOf(linked[0]!, [...links, link('a', 'directive', 'e_order_directive')], associationTargetResolver(state, events));
    expect(form.associations).toEqual([{ kind: 'directive', targetId: 'e_order_directive' }]);
  });
});
