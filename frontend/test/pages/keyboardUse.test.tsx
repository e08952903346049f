// @vitest-environment jsdom
// Keyboard use of the home list's delete confirmation and of the new-case wizard's steps; the home row's day.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import type { CaseListRow, CaseSummary } from '../../src/domain/caseSummary';
import { summarizeCase } from '../../src/domain/caseSummary';
import type { CaseContents, CaseContentsCount } from '../../src/data/caseDeletion';
import { caseEvent, caseRecord } from '../fixtures/cases';

const list = vi.hoisted(() => ({ rows: [] as CaseListRow[] }));
vi.mock('../../src/data/useCasesList', () => ({ useCasesList: () => ({ cases: list.rows }) }));
// What a deletion takes with it: counted by the test, one event per case unless it says otherwise.
const deletion = vi.hoisted(() => ({
  counts: new Map<string, CaseContentsCount>(),
  deleteCaseAsCounted: vi.fn<(caseId: string, shown: CaseContents) => Promise<void>>(),
}));
vi.mock('../../src/data/caseDeletion', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../src/data/caseDeletion')>()),
  useCaseContents: (caseId: string) => deletion.counts.get(caseId) ?? { kind: 'counted', contents: { events: 1 } },
  deleteCaseAsCounted: deletion.deleteCaseAsCounted,
}));

const { default: HomePage } = await import('../../src/pages/HomePage');
const { default: NewCasePage } = await import('../../src/pages/NewCasePage');

afterEach(() => {
  cleanup();
  deletion.counts.clear();
  deletion.deleteCaseAsCounted.mockReset();
});

function row(id: string): CaseSummary {
  return summarizeCase(caseRecord(id), [caseEvent(`ev_${id}`, id)]);
}

describe('home list delete confirmation', () => {
  it('moves focus to the safe answer, reads the question with both answers, and gives focus back on cancel', () => {
    list.rows = [row('case_a'), row('case_b')];
    render(
      <MemoryRouter>
        <HomePage />
      </MemoryRouter>,
    );
    const menuButton = screen.getAllByRole('button', { name: 'פעולות נוספות' })[0]!;
    fireEvent.click(menuButton);
    const item = screen.getByRole('menuitem', { name: 'מחק הליך' });
    item.focus();
    fireEvent.click(item);
    const cancel = screen.getByRole('menuitem', { name: 'ביטול' });
    const confirm = screen.getByRole('menuitem', { name: 'כן, מחק' });
    expect(document.activeElement).toBe(cancel);
    for (const answer of [cancel, confirm]) {
      const described = document.getElementById(answer.getAttribute('aria-describedby') ?? '');
      // The question names the case it deletes, and what goes with it.
      expect(described?.textContent).toBe('למחוק לצמיתות?הליך case_aכולל אירוע אחד.');
    }
    fireEvent.click(cancel);
    expect(screen.queryByRole('menu')).toBeNull();
    expect(document.activeElement).toBe(menuButton);
  });
});

describe('home list row menu', () => {
  const renderHome = () =>
    render(
      <MemoryRouter>
        <HomePage />
      </MemoryRouter>,
    );

  it('one menu at a time; Escape and a press outside close it, Escape giving the keyboard back to "⋯"', () => {
    list.rows = [row('case_a'), row('case_b')];
    renderHome();
    const [first, second] = screen.getAllByRole('button', { name: 'פעולות נוספות' });
    fireEvent.click(first!);
    expect(screen.getAllByRole('menu')).toHaveLength(1);
    fireEvent.pointerDown(second!);
    fireEvent.click(second!);
    expect(screen.getAllByRole('menu')).toHaveLength(1);
    expect(first!.getAttribute('aria-expanded')).toBe('false');
    expect(second!.getAttribute('aria-expanded')).toBe('true');

    const item = screen.getByRole('menuitem', { name: 'מחק הליך' });
    item.focus();
    fireEvent.keyDown(item, { key: 'Escape' });
    expect(screen.queryByRole('menu')).toBeNull();
    expect(document.activeElement).toBe(second);

    fireEvent.click(second!);
    fireEvent.click(screen.getByRole('menuitem', { name: 'מחק הליך' }));
    fireEvent.pointerDown(screen.getByRole('searchbox', { name: 'חיפוש הליכים' }));
    expect(screen.queryByRole('menu')).toBeNull();
    // Opened again, it starts from its item, not from a question left behind.
    fireEvent.click(second!);
    expect(screen.getByRole('menuitem', { name: 'מחק הליך' })).toBeTruthy();
  });

  it('after a deletion the keyboard goes to the row now in its place, and to the page heading when none is left', async () => {
    const rects = vi.spyOn(HTMLElement.prototype, 'getClientRects').mockReturnValue([{}] as unknown as DOMRectList);
    list.rows = [row('case_a'), row('case_b')];
    deletion.deleteCaseAsCounted.mockImplementation(async (caseId) => {
      list.rows = list.rows.filter((entry) => entry.id !== caseId);
    });
    renderHome();
    const deleteRow = (alias: string) => {
      const item = screen.getByRole('link', { name: alias }).closest('li')!;
      fireEvent.click(item.querySelector('button[aria-haspopup="menu"]')!);
      fireEvent.click(screen.getByRole('menuitem', { name: 'מחק הליך' }));
      fireEvent.click(screen.getByRole('menuitem', { name: 'כן, מחק' }));
    };
    deleteRow('הליך case_a');
    await waitFor(() => expect(document.activeElement).toBe(screen.getByRole('link', { name: 'הליך case_b' })));
    deleteRow('הליך case_b');
    // jsdom lays nothing out, so which of the page's h1 is shown is left to the browser suite.
    await waitFor(() => expect(document.activeElement?.tagName).toBe('H1'));
    rects.mockRestore();
  });
});

describe('home list failed deletion', () => {
  it('keeps the question open with the message and gives the keyboard back to "כן, מחק"', async () => {
    list.rows = [row('case_a')];
    deletion.deleteCaseAsCounted.mockRejectedValue({ kind: 'DatabaseError', message: 'disk I/O error' });
    render(
      <MemoryRouter>
        <HomePage />
      </MemoryRouter>,
    );
    fireEvent.click(screen.getByRole('button', { name: 'פעולות נוספות' }));
    fireEvent.click(screen.getByRole('menuitem', { name: 'מחק הליך' }));
    const confirm = screen.getByRole('menuitem', { name: 'כן, מחק' });
    fireEvent.click(confirm);
    await screen.findByText('מחיקת ההליך נכשלה. ההליך לא נמחק - נסה שוב.');
    expect(deletion.deleteCaseAsCounted).toHaveBeenCalledWith('case_a', { events: 1 });
    await waitFor(() => expect(document.activeElement).toBe(confirm));
    expect(screen.getByText('למחוק לצמיתות?')).toBeTruthy();
  });
});

describe('home list row', () => {
  it("shows the last change on the user's own calendar day, not the UTC one", () => {
    // 22:30 UTC on 9 March is 00:30 on 10 March in Israel.
    const instant = '2026-03-09T22:30:00.000Z';
    list.rows = [summarizeCase(caseRecord('case_late', instant), [caseEvent('ev_late', 'case_late', { recordedAt: instant })])];
    render(
      <MemoryRouter>
        <HomePage />
      </MemoryRouter>,
    );
    const item = screen.getByRole('link', { name: 'הליך case_late' }).closest('li')!;
    expect(item.textContent).toContain('10.3.2026');
    expect(item.textContent).not.toContain('9.3.2026');
  });
});

describe('new-case wizard steps', () => {
  it('a new step takes the focus, forward and back, so it never falls to the page body', () => {
    render(
      <MemoryRouter>
        <NewCasePage />
      </MemoryRouter>,
    );
    // Nothing is moved at first: the page opens where the user came from.
    expect(document.activeElement).toBe(document.body);
    const next = screen.getByRole('button', { name: 'המשך' });
    next.focus();
    fireEvent.click(next);
    expect(document.activeElement).toBe(screen.getByRole('region', { name: 'צדדים וסעדים' }));
    fireEvent.click(screen.getByRole('button', { name: 'חזרה' }));
    expect(document.activeElement).toBe(screen.getByRole('region', { name: 'סוג ההליך וכינוי' }));
    fireEvent.click(screen.getByRole('button', { name: 'המשך' }));
    fireEvent.click(screen.getByRole('button', { name: 'המשך' }));
    expect(document.activeElement).toBe(screen.getByRole('region', { name: 'מצב פתיחה וסיכום' }));
    fireEvent.change(screen.getByLabelText('מצב דיוני נוכחי'), { target: { value: 'response_ordered' } });
    const group = screen.getByRole('group', { name: 'מי נדרש להגיב' });
    expect(group.querySelectorAll('button[aria-pressed="true"]')).toHaveLength(2);
  });
});
