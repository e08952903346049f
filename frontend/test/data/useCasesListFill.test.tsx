// @vitest-environment jsdom
// The browser-mode list hook while its rows are derived batch by batch (the first screen on the page,
// the rest by a pool whose batches the test releases one at a time, over a real in-memory IndexedDB):
// the rows of each batch are shown as they come, each equal to the row derived afresh, with how far the
// list is; a write during the fill never leaves a row of the old history on screen; at the end every
// row is shown and kept.

import 'fake-indexeddb/auto';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, renderHook, waitFor } from '@testing-library/react';
import { browserDb } from '../../src/data/browserDb';
import { caseRepository } from '../../src/data/caseRepository';
import { FIRST_SCREEN_ROWS, PAGE_FILL_LIMIT } from '../../src/data/caseListRows';
import { deriveBrowserBatch, type DerivedListRow } from '../../src/data/caseListSources';
import type { DerivationWork } from '../../src/data/derivationPool';
import { derivationStamp } from '../../src/data/derivationStamp';
import { useCasesListBrowser, type CasesListResult } from '../../src/data/useCasesList';
import { caseEvent } from '../fixtures/cases';
import { freshRows, LIST_NOW, orderedCase } from './listWritePaths';

/** Batches asked of the pool, each derived only when the test releases it. */
const held = vi.hoisted(() => [] as { work: DerivationWork; release: () => Promise<void> }[]);

vi.mock('../../src/data/derivationPool', async (original) => ({
  ...(await original<typeof import('../../src/data/derivationPool')>()),
  createDerivationPool: () => ({
    size: 2,
    derive: (work: DerivationWork) =>
      new Promise<DerivedListRow[]>((resolve, reject) => {
        held.push({
          work,
          release: async () => {
            if (work.kind !== 'browser') throw new Error('a browser batch was expected');
            await deriveBrowserBatch(work.db, work.batch).then(resolve, reject);
          },
        });
      }),
    close: () => {},
  }),
}));

const COUNT = PAGE_FILL_LIMIT + 20;

async function seedMany(): Promise<void> {
  for (let n = 0; n < COUNT; n += 1) {
    const id = `case-${String(n).padStart(3, '0')}`;
    const day = String(1 + (n % 28)).padStart(2, '0');
    const { record, events } = orderedCase(id, `2026-07-${day}`, `2026-04-${day}T10:00:00.000Z`);
    await caseRepository.importCaseBundle(record, events);
  }
}

beforeEach(async () => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(LIST_NOW);
  held.length = 0;
  await caseRepository.deleteAllData();
  await seedMany();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

/** Releases the next held batch and waits until its rows are handed over; gives the ids it holds. */
async function releaseNext(): Promise<string[]> {
  await waitFor(() => expect(held.length).toBeGreaterThan(0));
  const next = held.shift()!;
  await act(() => next.release());
  return next.work.kind === 'browser' ? next.work.batch.caseIds : [];
}

describe('useCasesList (browser) while the rows are derived', () => {
  it('shows the first screen at once and each batch as it comes, every row whole, and keeps them all at the end', async () => {
    const fresh = await freshRows(caseRepository);
    const seen: CasesListResult[] = [];
    const { result } = renderHook(() => {
      const list = useCasesListBrowser();
      seen.push(list);
      return list;
    });

    // The first screen is derived on the page, with no batch of the pool released.
    await waitFor(() => expect(result.current.cases).toHaveLength(FIRST_SCREEN_ROWS));
    expect(result.current.progress).toEqual({ ready: FIRST_SCREEN_ROWS, total: COUNT });
    const firstIds = result.current.cases!.map((row) => row.id);
    // The rows shown are exactly the fresh rows of those cases, in the list's order.
    expect(result.current.cases).toEqual(fresh.filter((row) => firstIds.includes(row.id)));

    const next = await releaseNext();
    expect(next.some((caseId) => firstIds.includes(caseId))).toBe(false);
    await waitFor(() => expect(result.current.cases).toHaveLength(FIRST_SCREEN_ROWS + next.length));
    expect(result.current.cases).toEqual(fresh.filter((row) => firstIds.includes(row.id) || next.includes(row.id)));

    while (result.current.progress) await releaseNext();
    expect(result.current.cases).toEqual(fresh);
    // While cases exist the list was never shown empty: it was loading until its first rows were ready.
    expect(seen.some((list) => list.cases?.length === 0)).toBe(false);
    await waitFor(async () => {
      const kept = await browserDb().caseListCache.toArray();
      expect(kept.filter((entry) => entry.stamp === derivationStamp())).toHaveLength(COUNT);
    });
  });

  it('never shows a row of the old history after a write during the fill', async () => {
    const { result } = renderHook(() => useCasesListBrowser());
    await waitFor(() => expect(result.current.cases).toHaveLength(FIRST_SCREEN_ROWS));
    const changed = result.current.cases![0]!.id;

    // A write to a case whose row is already shown: its old row goes, and it comes back only derived
    // from the new history (the next fill derives it on the page with the first screen).
    await act(() =>
      caseRepository.addEvent(caseEvent('late', changed, { type: 'HEARING_SCHEDULED', recordedAt: '2026-06-14T08:00:00.000Z', occurredAt: '2026-07-01' })),
    );
    const afterWrite = await freshRows(caseRepository);
    const changedRow = afterWrite.find((row) => row.id === changed)!;
    expect(changedRow.updatedAt).toBe('2026-06-14T08:00:00.000Z');
    await waitFor(() => expect(result.current.cases?.find((row) => row.id === changed) ?? changedRow).toEqual(changedRow));
    for (const row of result.current.cases ?? []) expect(row).toEqual(afterWrite.find((fresh) => fresh.id === row.id));

    // Batches of the fill stopped by the write may still be held: releasing them shows nothing stale.
    while (held.length > 0 || result.current.progress) {
      await releaseNext();
      for (const row of result.current.cases ?? []) expect(row).toEqual(afterWrite.find((fresh) => fresh.id === row.id));
    }
    await waitFor(() => expect(result.current.cases).toEqual(afterWrite));
  });
});
