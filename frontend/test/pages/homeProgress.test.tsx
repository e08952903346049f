// @vitest-environment jsdom
// The home page while the list's rows are still being derived: the rows ready so far in a list marked
// busy, and, once the work takes longer than a moment, how far it is ("1,200 מתוך 2,000"), announced
// once, with a progress bar; never the empty state while cases are still coming; nothing of it once
// every row is ready.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, render, screen } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import type { CasesListResult } from '../../src/data/useCasesList';
import { summarizeCase } from '../../src/domain/caseSummary';
import { caseEvent, caseRecord } from '../fixtures/cases';

const list = vi.hoisted(() => ({ result: {} as CasesListResult }));
vi.mock('../../src/data/useCasesList', () => ({ useCasesList: () => list.result }));

const { default: HomePage } = await import('../../src/pages/HomePage');

afterEach(() => cleanup());

const row = (id: string) => summarizeCase(caseRecord(id), [caseEvent(`ev_${id}`, id)]);

const renderHome = () =>
  render(
    <MemoryRouter>
      <HomePage />
    </MemoryRouter>,
  );

describe('the home page while the rows are derived', () => {
  it('shows the rows ready so far in a busy list, and after a moment how far the work is', async () => {
    list.result = { cases: [row('case_a'), row('case_b')], progress: { ready: 1200, total: 2000 } };
    renderHome();
    expect(screen.getByRole('list', { name: 'רשימת ההליכים' }).getAttribute('aria-busy')).toBe('true');
    expect(screen.getAllByRole('listitem').filter((item) => item.dataset.caseId)).toHaveLength(2);
    // Not at once: a list that fills in a moment shows no progress at all.
    expect(screen.queryByRole('status')).toBeNull();
    const status = await screen.findByRole('status', {}, { timeout: 20_000 });
    expect(status.textContent).toBe('מחשב את מצב ההליכים… 1,200 מתוך 2,000');
    const bar = screen.getByRole('progressbar', { name: 'ההליכים שמצבם חושב' });
    expect([bar.getAttribute('aria-valuenow'), bar.getAttribute('aria-valuemax')]).toEqual(['1200', '2000']);
  });

  it('shows how far the work is instead of the empty state while no row is ready yet', async () => {
    list.result = { progress: { ready: 0, total: 10_000 } };
    renderHome();
    expect(screen.getByText('טוען…')).toBeTruthy();
    expect((await screen.findByRole('status', {}, { timeout: 20_000 })).textContent).toBe('מחשב את מצב ההליכים… 0 מתוך 10,000');
    expect(screen.queryByText('אין הליכים פעילים')).toBeNull();
    expect(screen.queryByText('טוען…')).toBeNull();
  });

  it('shows neither progress nor a busy list once every row is ready', () => {
    list.result = { cases: [row('case_a')] };
    renderHome();
    expect(screen.getByRole('list', { name: 'רשימת ההליכים' }).hasAttribute('aria-busy')).toBe(false);
    expect(screen.queryByRole('status')).toBeNull();
  });
});
