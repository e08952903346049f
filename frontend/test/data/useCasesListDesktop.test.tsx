// @vitest-environment jsdom
// The window's list hook over a core in memory: rows newest change first from one index command, a reload on
// every stored change, the previous rows kept beside the error of a failed reload, and a failed keeping
// of derived rows never shown.

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, renderHook, waitFor } from '@testing-library/react';
import { desktopCaseRepository } from '../../src/data/caseRepositoryDesktop';
import type { CaseRepository } from '../../src/data/caseRepositoryTypes';
import { useCasesListDesktop } from '../../src/data/useCasesList';
import { caseEvent, caseRecord } from '../fixtures/cases';
import { installFakeBridge, removeFakeBridge, type BridgeCall } from './fakeBridge';
import { fakeCore, type FakeCore } from './fakeCore';
import { freshRows, LIST_NOW, seed } from './listWritePaths';

let core: FakeCore;
let calls: BridgeCall[];

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(LIST_NOW);
  core = fakeCore();
  calls = installFakeBridge((command, args) => core.handle(command, args));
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
});
