// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, renderHook, waitFor, cleanup } from '@testing-library/react';
import type { CaseEvent, CaseRecord } from '../../src/domain/types';
import { caseEvent, caseRecord, deferred } from '../fixtures/cases';

const repository = vi.hoisted(() => ({
  getCase: vi.fn<(id: string) => Promise<CaseRecord | undefined>>(),
  getEventsForCase: vi.fn<(id: string) => Promise<CaseEvent[]>>(),
  listCases: vi.fn<() => Promise<CaseRecord[]>>(),
}));
vi.mock('../../src/data/caseRepository', () => ({ caseRepository: repository }));

const documents = vi.hoisted(() => ({
  listDocumentsForCase: vi.fn<(id: string) => Promise<unknown[]>>(),
  getAssociationsForCase: vi.fn<(id: string) => Promise<unknown[]>>(),
}));
vi.mock('../../src/data/documentsApi', () => documents);

const { useCaseStateDesktop } = await import('../../src/data/useCaseState');
const { useCaseDocuments } = await import('../../src/data/useCaseDocuments');
const { notifyDataChanged } = await import('../../src/data/dataChangeBus');
const { CommandTimeoutError } = await import('../../src/data/invokeCommand');

beforeEach(() => {
  vi.resetAllMocks();
});
afterEach(() => cleanup());

describe('useCaseState (desktop)', () => {
  it('reports a missing case as not found, not as loading', async () => {
    repository.getCase.mockResolvedValue(undefined);
    const { result } = renderHook(() => useCaseStateDesktop('nothing'));
    expect(result.current.loading).toBe(true);
    await waitFor(() => expect(result.current.loading).toBe(false));
    expect(result.current.state).toBeUndefined();
    expect(result.current.notFound).toBe(true);
  });

  it('an older, slower load never overwrites a newer one', async () => {
    const record = caseRecord('c1');
    const slow = deferred<CaseEvent[]>();
    repository.getCase.mockResolvedValue(record);
    repository.getEventsForCase.mockReturnValueOnce(slow.promise);
    repository.getEventsForCase.mockResolvedValueOnce([caseEvent('e1', 'c1'), caseEvent('e2', 'c1', { recordedAt: '2026-01-02T00:00:00.000Z' })]);
    const { result } = renderHook(() => useCaseStateDesktop('c1'));
    await waitFor(() => expect(repository.getEventsForCase).toHaveBeenCalledTimes(1));
    act(() => notifyDataChanged());
    await waitFor(() => expect(result.current.events).toHaveLength(2));
    await act(async () => slow.resolve([caseEvent('e1', 'c1')]));
    expect(result.current.events).toHaveLength(2);
    expect(result.current.state?.case.id).toBe('c1');
  });

  it('shows the message of a script error, and a fixed text for the core error object', async () => {
    repository.getCase.mockRejectedValueOnce(new CommandTimeoutError('get_case'));
    const first = renderHook(() => useCaseStateDesktop('c1'));
    await waitFor(() => expect(first.result.current.error).toContain('"get_case"'));
    repository.getCase.mockRejectedValueOnce({ kind: 'DatabaseError', message: 'disk I/O error' });
    const second = renderHook(() => useCaseStateDesktop('c2'));
    await waitFor(() => expect(second.result.current.error).toBe('שגיאה לא צפויה בטעינת ההליך.'));
  });
});

describe('useCaseDocuments', () => {
  it('makes no call when disabled', () => {
    const { result } = renderHook(() => useCaseDocuments('c1', false));
    expect(result.current).toMatchObject({ loading: false, documents: [], associations: [] });
    expect(documents.listDocumentsForCase).not.toHaveBeenCalled();
  });

  it('loads both lists, reloads on the bus and on reload', async () => {
    documents.listDocumentsForCase.mockResolvedValue([{ id: 'd1' }]);
    documents.getAssociationsForCase.mockResolvedValue([]);
    const { result } = renderHook(() => useCaseDocuments('c1'));
    expect(result.current.loading).toBe(true);
    await waitFor(() => expect(result.current.documents).toEqual([{ id: 'd1' }]));
    expect(result.current.loading).toBe(false);
    act(() => notifyDataChanged());
    await waitFor(() => expect(documents.listDocumentsForCase).toHaveBeenCalledTimes(2));
    act(() => result.current.reload());
    await waitFor(() => expect(documents.listDocumentsForCase).toHaveBeenCalledTimes(3));
  });
});
