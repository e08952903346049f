// @vitest-environment jsdom
// The all-documents page over the documents of several cases, and the loader that gathers them.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import type { CaseSummary } from '../../../src/domain/caseSummary';
import { loadAllDocuments, type DocumentWithCase } from '../../../src/data/useAllDocuments';
import { documentRecord } from '../../fixtures/documents';
import { storedDocumentText } from '../../../src/data/documentText';

const data = vi.hoisted(() => ({ cases: undefined as CaseSummary[] | undefined, documents: undefined as DocumentWithCase[] | undefined }));
// Inside the application window: in a browser the page only says that documents live in the desktop program.
vi.mock('../../../src/data/hostRuntime', async (original) => ({ ...(await original<object>()), isDesktop: true }));
vi.mock('../../../src/data/useCasesList', () => ({ useCasesList: () => ({ cases: data.cases }) }));
vi.mock('../../../src/data/useAllDocuments', async (original) => ({
  ...(await original<object>()),
  useAllDocuments: () => ({ documents: data.documents }),
}));

const { default: AllDocumentsPage } = await import('../../../src/pages/AllDocumentsPage');

afterEach(() => cleanup());

const row = (id: string, alias: string) => ({ id, alias }) as CaseSummary;

function show() {
  render(
    <MemoryRouter>
      <AllDocumentsPage />
    </MemoryRouter>,
  );
}

describe('the all-documents page', () => {
  it('without cases offers a first case and says no documents were stored', () => {
    data.cases = [];
    data.documents = [];
    show();
    expect(screen.getByRole('link', { name: 'יצירת הליך ראשון' }).getAttribute('href')).toBe('/new');
    expect(screen.getByText('עדיין לא נשמרו מסמכי PDF. בחר תיק באזור שמעל והוסף את המסמך הראשון.')).toBeTruthy();
  });

  it.each([
    ['', ['t1', 't2', 't3']],
    // The alias of a case lists all its documents.
    ['עתירת לוי', ['t1', 't2']],
    ['inside', ['t2']],
    // The end of a title and the start of its file name: no field holds both.
    ['one first', []],
  ])('search %j', (search, titles) => {
    data.cases = [row('c1', 'עתירת לוי'), row('c2', 'תביעה אחרת')];
    data.documents = [
      { ...documentRecord('a', { caseId: 'c1', title: 't1 one', originalFilename: 'first.pdf', searchText: storedDocumentText('') }), caseAlias: 'עתירת לוי' },
      { ...documentRecord('b', { caseId: 'c1', title: 't2', searchText: storedDocumentText('words inside') }), caseAlias: 'עתירת לוי' },
      { ...documentRecord('c', { caseId: 'c2', title: 't3', searchText: storedDocumentText('') }), caseAlias: 'תביעה אחרת' },
    ];
    show();
    fireEvent.change(screen.getByLabelText('מילות חיפוש'), { target: { value: search } });
    const shown = screen.queryAllByRole('link').filter((a) => a.getAttribute('href')?.includes('documentId='));
    expect(shown.map((a) => a.textContent?.match(/t\d/)?.[0])).toEqual(titles);
    if (titles.length === 0) expect(screen.getByRole('status').textContent).toBe('לא נמצאו מסמכים התואמים לחיפוש ולסינון.');
    else expect(shown[0]!.getAttribute('href')).toMatch(/^\/case\/c[12]\/documents\?documentId=/);
    // The first case of the list is the one files are added to.
    expect(screen.getByRole('link', { name: '+ בחירת קובצי PDF' }).getAttribute('href')).toBe('/case/c1/documents?upload=1');
  });

  it.each([
    // No text yet, and a text of the first reader (which joined every piece with a space).
    [[undefined, 'ב י ת'], 'שני מסמכים עדיין לא הוכנו לחיפוש בתוכן'],
    [[undefined, storedDocumentText('בית')], 'מסמך אחד עדיין לא הוכן לחיפוש בתוכן'],
  ])('a search that finds nothing says how many documents are not yet prepared (%j)', (texts, line) => {
    data.cases = [row('c1', 'עתירת לוי')];
    data.documents = texts.map((searchText, i) => ({ ...documentRecord(`d${i}`, { caseId: 'c1', title: `t${i}`, searchText }), caseAlias: 'עתירת לוי' }));
    show();
    fireEvent.change(screen.getByLabelText('מילות חיפוש'), { target: { value: 'ערעורית' } });
    expect(screen.getByRole('status').textContent).toBe(`לא נמצאו מסמכים התואמים לחיפוש ולסינון.${line}`);
  });

  it('gathers the documents of every case, newest change first, each with its case alias', async () => {
    const lists: Record<string, ReturnType<typeof documentRecord>[]> = {
      c1: [documentRecord('old', { updatedAt: '2026-01-01T00:00:00.000Z' })],
      c2: [documentRecord('new', { caseId: 'c2', updatedAt: '2026-03-01T00:00:00.000Z' })],
    };
    const all = await loadAllDocuments([row('c1', 'א'), row('c2', 'ב')], async (id) => lists[id]!);
    expect(all.map((d) => [d.id, d.caseAlias])).toEqual([
      ['new', 'ב'],
      ['old', 'א'],
    ]);
    await expect(loadAllDocuments([row('c1', 'א')], async () => Promise.reject({ kind: 'Database', message: 'x' }))).rejects.toBeTruthy();
  });
});
