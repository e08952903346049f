// @vitest-environment jsdom
// The counts of documents per relief or directive: counted by kind, loaded again after a change, kept
// when a later load fails, and none at all in a browser.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, renderHook, waitFor } from '@testing-library/react';
import type { DocumentAssociation } from '../../src/data/documentRecords';

const api = vi.hoisted(() => ({ getAssociationsForCase: vi.fn<(caseId: string) => Promise<DocumentAssociation[]>>() }));
vi.mock('../../src/data/documentsApi', () => api);

const { useAssociationCounts } = await import('../../src/data/useAssociationCounts');
const { notifyDataChanged } = await import('../../src/data/dataChangeBus');

afterEach(() => {
  cleanup();
  api.getAssociationsForCase.mockReset();
});

const link = (id: string, kind: string, targetId: string): DocumentAssociation => ({ id, documentId: `doc_${id}`, kind, targetId });

describe('useAssociationCounts', () => {
  it('counts the associations of one kind by target, and loads again after every change', async () => {
    api.getAssociationsForCase.mockResolvedValueOnce([
      link('a', 'relief', 'rel1'),
      link('b', 'relief', 'rel1'),
      link('c', 'directive', 'rel1'),
      link('d', 'relief', 'rel2'),
    ]);
    const { result } = renderHook(() => useAssociationCounts('case1', 'relief', true));
    await waitFor(() => expect([...result.current]).toEqual([['rel1', 2], ['rel2', 1]]));
    expect(api.getAssociationsForCase).toHaveBeenCalledWith('case1');

    api.getAssociationsForCase.mockResolvedValueOnce([link('a', 'relief', 'rel1')]);
    act(() => notifyDataChanged());
    await waitFor(() => expect([...result.current]).toEqual([['rel1', 1]]));

    // A failed load keeps the counts it had and shows nothing of the failure.
    api.getAssociationsForCase.mockRejectedValueOnce({ kind: 'DatabaseError', message: 'locked' });
    act(() => notifyDataChanged());
    await waitFor(() => expect(api.getAssociationsForCase).toHaveBeenCalledTimes(3));
    expect([...result.current]).toEqual([['rel1', 1]]);
  });

  it('ignores a load that lands after a newer one', async () => {
    let finishFirst: (value: DocumentAssociation[]) => void = () => {};
    api.getAssociationsForCase
      .mockReturnValueOnce(new Promise((resolve) => (finishFirst = resolve)))
      .mockResolvedValueOnce([link('new', 'directive', 'd2')]);
    const { result } = renderHook(() => useAssociationCounts('case1', 'directive', true));
    act(() => notifyDataChanged());
    await waitFor(() => expect([...result.current]).toEqual([['d2', 1]]));
    await act(async () => finishFirst([link('old', 'directive', 'd1')]));
    expect([...result.current]).toEqual([['d2', 1]]);
  });

  it('asks nothing in a browser', () => {
    const { result } = renderHook(() => useAssociationCounts('case1', 'relief', false));
    expect(result.current.size).toBe(0);
    expect(api.getAssociationsForCase).not.toHaveBeenCalled();
  });
});
