// @vitest-environment jsdom
// The window's list hook over a core in memory: rows newest change first from one index command, a reload on
// every stored change, the previous rows kept beside the error of a failed reload, and a failed keeping
// of derived rows never shown. While many rows are derived (the core's answers held until the test lets
// them go), the first batch is shown at once and every later row once it is derived, each equal to the
// row derived afresh; a write during the fill never leaves a row of the old history on screen.

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, renderHook, waitFor } from '@testing-library/react';
import { desktopCaseRepository } from '../../src/data/caseRepositoryDesktop';
import type { CaseRepository } from '../../src/data/caseRepositoryTypes';
import { WINDOW_BATCH } from '../../src/data/caseListRows';
import { useCasesListDesktop, type CasesListResult } from '../../src/data/useCasesList';
import { caseEvent, caseRecord } from '../fixtures/cases';
import { installFakeBridge, removeFakeBridge, type BridgeCall } from './fakeBridge';
import { fakeCore, type FakeCore } from './fakeCore';
import { freshRows, LIST_NOW, orderedCase, seed } from './listWritePaths';

let core: FakeCore;
let calls: BridgeCall[];
/** When set, the core's answers to `get_case_list_sources` (read when asked) wait here until let go. */
let holding: { caseIds: string[]; release: () => void }[] | undefined;

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(LIST_NOW);
  core = fakeCore();
  holding = undefined;
  calls = installFakeBridge((command, args) => {
    const answer = core.handle(command, args);
    if (command !== 'get_case_list_sources' || holding === undefined) return answer;
    const held = holding;
    return new Promise((resolve) => held.push({ caseIds: args.caseIds as string[], release: () => resolve(answer) }));
  });
});
afterEach(() => {
  cleanup();
  removeFakeBridge();
  vi.useRealTimers();
});

describe('useCasesList (desktop)', () => {
  it('loads rows newest change first and keeps them with the error after a failed reload', async () => {
    await desktopCaseRepository.createCase(caseRecord('old', '2026-01-01T10:00:00.000Z'), caseEvent('e-old', 'old', { recordedAt: '2026-02-01T00:00:00.000Z' }));
    await desktopCaseRepository.createCase(caseRecord('new', '2026-01-05T10:00:00.000Z'), caseEvent('e-new', 'new', { recordedAt: '2026-01-05T10:00:00.000Z' }));
    const { result } = renderHook(() => useCasesListDesktop());
    await waitFor(() => expect(result.current.cases?.map((c) => c.id)).toEqual(['old', 'new']));
    core.failNext('get_case_list_rows');
    await act(() => desktopCaseRepository.addEvent(caseEvent('e-2', 'new', { recordedAt: '2026-03-01T00:00:00.000Z' })));
    await waitFor(() => expect(result.current.error).toBe('שגיאה לא צפויה בטעינת רשימת ההליכים.'));
    expect(result.current.cases?.map((c) => c.id)).toEqual(['old', 'new']);
  });

  it('follows every write, and a failed keeping of the derived rows shows nothing', async () => {
    await seed(desktopCaseRepository);
    core.failNext('put_case_list_summaries');
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const { result } = renderHook(() => useCasesListDesktop());
    const fresh = await freshRows(desktopCaseRepository);
    await waitFor(() => {
      expect(warn).toHaveBeenCalled();
      expect(result.current).toEqual({ cases: fresh });
    });
    warn.mockRestore();

    const before = result.current.cases;
    const start = calls.length;
    await act(() => desktopCaseRepository.voidEvent('case-a-order'));
    // Read straight from the core's store, so that only the hook's own commands are counted.
    const stored = {
      listCases: async () => [...core.cases.values()],
      getEventsForCase: async (caseId: string) => [...core.events.values()].filter((event) => event.caseId === caseId),
    } as unknown as CaseRepository;
    const after = await freshRows(stored);
    expect(after).not.toEqual(before);
    await waitFor(() => expect(result.current.cases).toEqual(after));
    await waitFor(() => expect(core.kept.size).toBe(4));
    // Only the changed case is read again; its row, and the rows whose keeping failed, are kept.
    expect(calls.slice(start).map((call) => [call.command, call.args.caseIds])).toEqual([
      ['void_event', undefined],
      ['get_case_list_rows', undefined],
      ['get_case_list_sources', ['case-a']],
      ['put_case_list_summaries', undefined],
    ]);
  });

  describe('while many rows are derived', () => {
    const COUNT = 2 * WINDOW_BATCH + 5;

    beforeEach(async () => {
      for (let n = 0; n < COUNT; n += 1) {
        const day = String(1 + (n % 28)).padStart(2, '0');
        const { record, events } = orderedCase(`case-${String(n).padStart(3, '0')}`, `2026-07-${day}`, `2026-04-${day}T10:00:00.000Z`);
        await desktopCaseRepository.importCaseBundle(record, events);
      }
      holding = [];
    });

    /** Lets the oldest held answer go; gives the cases it holds. */
    async function releaseNext(): Promise<string[]> {
      await waitFor(() => expect(holding!.length).toBeGreaterThan(0));
      const next = holding!.shift()!;
      await act(async () => next.release());
      return next.caseIds;
    }

    /** The hook, with every result it gave. */
    function renderRecorded() {
      const seen: CasesListResult[] = [];
      const rendered = renderHook(() => {
        const result = useCasesListDesktop();
        seen.push(result);
        return result;
      });
      return { result: rendered.result, seen };
    }

    it('shows the first batch at once and every later row once derived, each whole, and keeps them all', async () => {
      const fresh = await freshRows(desktopCaseRepository);
      const { result, seen } = renderRecorded();
      await waitFor(() => expect(result.current.progress).toEqual({ ready: 0, total: COUNT }));

      const first = await releaseNext();
      expect(first).toHaveLength(WINDOW_BATCH);
      await waitFor(() => expect(result.current.cases).toEqual(fresh.filter((row) => first.includes(row.id))));
      expect(result.current.progress).toEqual({ ready: WINDOW_BATCH, total: COUNT });

      while (holding!.length > 0 || result.current.progress) await releaseNext();
      await waitFor(() => expect(result.current).toEqual({ cases: fresh }));
      await waitFor(() => expect(core.kept.size).toBe(COUNT));
      // Every row ever shown was its fresh row.
      for (const shown of seen) for (const row of shown.cases ?? []) expect(row).toEqual(fresh.find((f) => f.id === row.id));
    });

    it('never shows a row of the old history after a write during the fill', async () => {
      const { result, seen } = renderRecorded();
      await releaseNext();
      // The second batch was read before the write; its answer comes after it.
      await waitFor(() => expect(holding!.length).toBeGreaterThan(0));
      const changed = holding![0]!.caseIds[0]!;
      await act(() =>
        desktopCaseRepository.addEvent(
          caseEvent('late', changed, { type: 'HEARING_SCHEDULED', recordedAt: '2026-06-14T08:00:00.000Z', occurredAt: '2026-07-01' }),
        ),
      );
      const afterWrite = await freshRows(desktopCaseRepository);
      expect(afterWrite.find((row) => row.id === changed)!.updatedAt).toBe('2026-06-14T08:00:00.000Z');
      const shownBefore = seen.length;

      while (holding!.length > 0 || result.current.progress) await releaseNext();
      await waitFor(() => expect(result.current).toEqual({ cases: afterWrite }));
      for (const shown of seen.slice(shownBefore)) {
        for (const row of shown.cases ?? []) expect(row).toEqual(afterWrite.find((f) => f.id === row.id));
      }
      await waitFor(() => expect(core.kept.get(changed)?.summary).toMatchObject({ updatedAt: '2026-06-14T08:00:00.000Z' }));
    });
  });
});
