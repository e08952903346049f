// @vitest-environment jsdom
// The home list's deletion question names what goes with the case, and can be confirmed only on a true
// count; a case the list cannot show stands as a placeholder that can be deleted and not opened.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import type { CaseListRow } from '../../src/domain/caseSummary';
import { summarizeCase } from '../../src/domain/caseSummary';
import type { CaseContents, CaseContentsCount } from '../../src/data/caseDeletion';
import { caseEvent, caseRecord } from '../fixtures/cases';

const list = vi.hoisted(() => ({ rows: [] as CaseListRow[] }));
vi.mock('../../src/data/useCasesList', () => ({ useCasesList: () => ({ cases: list.rows }) }));
const deletion = vi.hoisted(() => ({
  count: { kind: 'counting' } as CaseContentsCount,
  deleteCaseAsCounted: vi.fn<(caseId: string, shown: CaseContents) => Promise<void>>(),
}));
vi.mock('../../src/data/caseDeletion', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../src/data/caseDeletion')>()),
  useCaseContents: () => deletion.count,
  deleteCaseAsCounted: deletion.deleteCaseAsCounted,
}));

const { CaseContentsChangedError } = await import('../../src/data/caseDeletion');
const { default: HomePage, UNREADABLE_ROW_TEXT } = await import('../../src/pages/HomePage');
const { COUNT_FAILED_TEXT, COUNTING_CONTENTS_TEXT, CONTENTS_CHANGED_TEXT } = await import('../../src/components/CaseDeleteQuestion');

afterEach(() => {
  cleanup();
  deletion.deleteCaseAsCounted.mockReset();
});

function row(id: string) {
  return summarizeCase(caseRecord(id), [caseEvent(`ev_${id}`, id)]);
}

function renderHome() {
  return render(
    <MemoryRouter>
      <HomePage />
    </MemoryRouter>,
  );
}

/** Opens the row's menu and chooses "מחק הליך"; gives the row. */
function askToDelete(item: HTMLElement): HTMLElement {
  fireEvent.click(within(item).getByRole('button', { name: 'פעולות נוספות' }));
  fireEvent.click(within(item).getByRole('menuitem', { name: 'מחק הליך' }));
  return item;
}

const itemOf = (caseId: string) => document.querySelector<HTMLElement>(`li[data-case-id="${caseId}"]`)!;

describe('the deletion question', () => {
  it.each<[string, CaseContentsCount, string, boolean]>([
    ['while the count runs', { kind: 'counting' }, COUNTING_CONTENTS_TEXT, false],
    ['when the count failed', { kind: 'failed' }, COUNT_FAILED_TEXT, false],
    ['inside the window', { kind: 'counted', contents: { events: 12, documents: 3 } }, 'כולל שלושה מסמכים ו-12 אירועים.', true],
    ['in a browser', { kind: 'counted', contents: { events: 1 } }, 'כולל אירוע אחד.', true],
    ['of an empty case inside the window', { kind: 'counted', contents: { events: 0, documents: 0 } }, 'אין בו אירועים או מסמכים.', true],
  ])('%s says so, and can be confirmed only on a count', (_name, count, text, confirmable) => {
    deletion.count = count;
    list.rows = [row('case_a')];
    renderHome();
    askToDelete(itemOf('case_a'));
    const cancel = screen.getByRole('menuitem', { name: 'ביטול' });
    // The question, read with each answer, names what goes with the case.
    expect(document.getElementById(cancel.getAttribute('aria-describedby')!)?.textContent).toBe(`למחוק לצמיתות?הליך case_a${text}`);
    const confirm = screen.queryByRole('menuitem', { name: 'כן, מחק' }) as HTMLButtonElement | null;
    if (count.kind === 'failed') {
      expect(confirm).toBeNull();
      expect(screen.getByRole('menuitem', { name: 'בדוק שוב' })).toBeTruthy();
    } else {
      expect(confirm!.disabled).toBe(!confirmable);
      fireEvent.click(confirm!);
      if (confirmable) expect(deletion.deleteCaseAsCounted).toHaveBeenCalledWith('case_a', count.kind === 'counted' ? count.contents : undefined);
      else expect(deletion.deleteCaseAsCounted).not.toHaveBeenCalled();
    }
  });

  it('a case that changed since it was counted is not deleted: the question stays, says why, and asks again', async () => {
    deletion.count = { kind: 'counted', contents: { events: 2 } };
    deletion.deleteCaseAsCounted.mockRejectedValueOnce(new CaseContentsChangedError({ events: 3 }));
    list.rows = [row('case_a')];
    renderHome();
    askToDelete(itemOf('case_a'));
    fireEvent.click(screen.getByRole('menuitem', { name: 'כן, מחק' }));
    await screen.findByText(CONTENTS_CHANGED_TEXT);
    // No failure of the deletion is claimed: nothing went wrong, the case changed.
    expect(screen.queryByRole('alert')).toBeNull();
    await waitFor(() => expect((screen.getByRole('menuitem', { name: 'כן, מחק' }) as HTMLButtonElement).disabled).toBe(false));
    // Asked again, the question starts without the note.
    fireEvent.click(screen.getByRole('menuitem', { name: 'ביטול' }));
    askToDelete(itemOf('case_a'));
    expect(screen.queryByText(CONTENTS_CHANGED_TEXT)).toBeNull();
  });
});

describe('a case the list cannot show', () => {
  it('stands first as a placeholder with its name and id, opens nothing, and can be deleted', () => {
    deletion.count = { kind: 'counted', contents: { events: 4, documents: 1 } };
    list.rows = [row('case_a'), { id: 'case_bad', unreadable: true }, row('case_b')];
    renderHome();
    const items = [...document.querySelectorAll<HTMLElement>('ul[aria-label="רשימת ההליכים"] > li')];
    expect(items.map((item) => item.dataset.caseId)).toEqual(['case_bad', 'case_a', 'case_b']);
    const placeholder = items[0]!;
    expect(placeholder.textContent).toContain('הליך ללא שם');
    expect(placeholder.textContent).toContain(UNREADABLE_ROW_TEXT);
    expect(placeholder.textContent).toContain('case_bad');
    expect(placeholder.querySelector('a')).toBeNull();
    askToDelete(placeholder);
    expect(within(within(placeholder).getByRole('menu')).getByText('כולל מסמך אחד וארבעה אירועים.')).toBeTruthy();
    fireEvent.click(within(placeholder).getByRole('menuitem', { name: 'כן, מחק' }));
    expect(deletion.deleteCaseAsCounted).toHaveBeenCalledWith('case_bad', { events: 4, documents: 1 });
  });

  it('is left out by a status filter and shown again under "הכל"', () => {
    list.rows = [row('case_a'), { id: 'case_bad', unreadable: true, alias: 'עתירה' }];
    renderHome();
    fireEvent.click(screen.getByRole('button', { name: 'פעיל' }));
    expect(itemOf('case_bad')).toBeNull();
    expect(itemOf('case_a')).not.toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'הכל' }));
    expect(itemOf('case_bad').textContent).toContain('עתירה');
  });
});
