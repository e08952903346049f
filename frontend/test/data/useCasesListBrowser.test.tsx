// @vitest-environment jsdom
// The browser-mode list hook over a real (in-memory) IndexedDB: it paints, keeps what it derived, and
// follows every write through its live query.

import 'fake-indexeddb/auto';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, renderHook, waitFor } from '@testing-library/react';
import { browserDb } from '../../src/data/browserDb';
import { caseRepository } from '../../src/data/caseRepository';
import { derivationStamp } from '../../src/data/derivationStamp';
import { useCasesListBrowser } from '../../src/data/useCasesList';
import { caseEvent } from '../fixtures/cases';
import { freshRows, LIST_NOW, seed } from './listWritePaths';

beforeEach(async () => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(LIST_NOW);
  await caseRepository.deleteAllData();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('useCasesList (browser)', () => {
  it('paints the rows, keeps them under the build stamp, and follows a later write', async () => {
    await seed(caseRepository);
    const { result } = renderHook(() => useCasesListBrowser());
    const fresh = await freshRows(caseRepository);
    await waitFor(() => expect(result.current.cases).toEqual(fresh));
    await waitFor(async () => {
      const kept = await browserDb().caseListCache.toArray();
      expect(kept.filter((entry) => entry.stamp === derivationStamp())).toHaveLength(fresh.length);
    });

    await caseRepository.addEvent(caseEvent('late', 'case-b', { type: 'HEARING_SCHEDULED', recordedAt: '2026-06-14T08:00:00.000Z', occurredAt: '2026-07-01' }));
    const after = await freshRows(caseRepository);
    expect(after[0]!.id).toBe('case-b');
    await waitFor(() => expect(result.current.cases).toEqual(after));
  });
});
