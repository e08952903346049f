// @vitest-environment jsdom
// The actions menu of a document row in the document centre: Escape and a press outside close it, and
// opening another row's menu closes the first.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { MemoryRouter, Route, Routes } from 'react-router';
import { caseRecord, caseState } from '../../fixtures/cases';
import { documentRecord } from '../../fixtures/documents';

vi.mock('../../../src/data/hostRuntime', async (original) => ({ ...(await original<object>()), isDesktop: true }));
vi.mock('../../../src/data/useCaseState', () => ({
  useCaseState: () => ({ loading: false, state: caseState(caseRecord('c1')), events: [] }),
}));
vi.mock('../../../src/data/useCaseDocuments', () => ({
  useCaseDocuments: () => ({
    loading: false,
    documents: [documentRecord('a', { title: 'ראשון' }), documentRecord('b', { title: 'שני' })],
    associations: [],
    reload: () => {},
  }),
}));

const { default: DocumentsPage } = await import('../../../src/pages/DocumentsPage');

afterEach(() => cleanup());

function show() {
  render(
    <MemoryRouter initialEntries={['/case/c1/documents']}>
      <Routes>
        <Route path="/case/:caseId/documents" element={<DocumentsPage />} />
      </Routes>
    </MemoryRouter>,
  );
}

const menuButton = (title: string) => screen.getByRole('button', { name: `פעולות: ${title}` });
const openItems = () => screen.queryAllByRole('menuitem', { name: 'עריכה' });

describe('the row actions menu', () => {
  it.each([
    ['Escape on its button', (button: HTMLElement) => fireEvent.keyDown(button, { key: 'Escape' })],
    ['Escape on an item', () => fireEvent.keyDown(openItems()[0]!, { key: 'Escape' })],
  ])('%s closes it and gives the keyboard back to its button', (_, press) => {
    show();
    const button = menuButton('ראשון');
    fireEvent.click(button);
    expect(openItems()).toHaveLength(1);
    press(button);
    expect(openItems()).toHaveLength(0);
    expect(button.getAttribute('aria-expanded')).toBe('false');
    expect(document.activeElement).toBe(button);
  });

  it('a press outside closes it; a press on an item does not close it before the item acts', () => {
    show();
    fireEvent.click(menuButton('ראשון'));
    fireEvent.pointerDown(openItems()[0]!);
    expect(openItems()).toHaveLength(1);
    fireEvent.pointerDown(screen.getByLabelText('מסמכי התיק'));
    expect(openItems()).toHaveLength(0);
  });

  it('one menu is open at a time, also when the second opens with no press outside (keyboard)', () => {
    show();
    fireEvent.click(menuButton('ראשון'));
    fireEvent.click(menuButton('שני'));
    expect(openItems()).toHaveLength(1);
    expect(menuButton('ראשון').getAttribute('aria-expanded')).toBe('false');
    expect(menuButton('שני').getAttribute('aria-expanded')).toBe('true');
  });
});
