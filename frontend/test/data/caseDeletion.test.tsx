// @vitest-environment jsdom
// What deleting a case takes with it, counted by the rule the deletion itself follows, in both modes: a
// browser's IndexedDB (events of every status; no documents) and the window's core (events and documents).
// A deletion goes ahead only while the case holds what its question named, and the count a question shows
// follows every change while it is open.

import 'fake-indexeddb/auto';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, renderHook, waitFor } from '@testing-library/react';
import { browserDb } from '../../src/data/browserDb';
import { makeBrowserCaseRepository } from '../../src/data/caseRepositoryBrowser';
import { desktopCaseRepository } from '../../src/data/caseRepositoryDesktop';
import {
  CaseContentsChangedError,
  countCaseContents,
  deleteCaseAsCounted,
  useCaseContentsBrowser,
  useCaseContentsDesktop,
} from '../../src/data/caseDeletion';
import { onDataChanged } from '../../src/data/dataChangeBus';
import { caseEvent, caseRecord } from '../fixtures/cases';
import { documentRecord } from '../fixtures/documents';
import { installFakeBridge, removeFakeBridge } from './fakeBridge';
import { fakeCore, type FakeCore } from './fakeCore';

// Inside the window the deletion reads the events through the repository the screens use: the window's.
vi.mock('../../src/data/caseRepository', async () => ({
  caseRepository: (await import('../../src/data/caseRepositoryDesktop')).desktopCaseRepository,
}));

/** A case with an active, a corrected and a voided event: a deletion removes all three. */
function history(caseId: string) {
  return [
    caseEvent(`${caseId}-1`, caseId),
    caseEvent(`${caseId}-2`, caseId, { status: 'corrected' }),
    caseEvent(`${caseId}-3`, caseId, { status: 'voided' }),
  ];
}

afterEach(() => cleanup());

describe('in a browser', () => {
  const repo = makeBrowserCaseRepository();

  beforeEach(async () => {
    await repo.deleteAllData();
    await repo.importCaseBundle(caseRecord('a'), history('a'));
    await repo.importCaseBundle(caseRecord('b'), history('b').slice(0, 2));
  });

  it('counts every event of the case, whatever its status, and nothing of another case', async () => {
    expect(await countCaseContents('a', false)).toEqual({ events: 3 });
    expect(await countCaseContents('b', false)).toEqual({ events: 2 });
  });

  it('deletes the case with the events it was counted with, and leaves the other case whole', async () => {
    await deleteCaseAsCounted('a', { events: 3 }, false);
    expect(await repo.getCase('a')).toBeUndefined();
    expect(await repo.getEventsForCase('a')).toEqual([]);
    expect(await repo.getEventsForCase('b')).toHaveLength(2);
  });

  it.each([
    ['an event added since the count', () => repo.addEvent(caseEvent('a-4', 'a')), 4],
    ['an event deleted since the count', () => repo.deleteEvent('a-3'), 2],
  ])('refuses after %s, deleting nothing and saying what the case holds now', async (_name, change, now) => {
    await change();
    const refused = await deleteCaseAsCounted('a', { events: 3 }, false).catch((failure: unknown) => failure);
    expect(refused).toBeInstanceOf(CaseContentsChangedError);
    expect((refused as CaseContentsChangedError).contents).toEqual({ events: now });
    expect(await repo.getCase('a')).toBeDefined();
    expect(await repo.getEventsForCase('a')).toHaveLength(now);
  });

  it('the question\'s count follows a change made while it is open (in this tab or another)', async () => {
    const { result } = renderHook(() => useCaseContentsBrowser('a', 0));
    await waitFor(() => expect(result.current).toEqual({ kind: 'counted', contents: { events: 3 } }));
    await act(() => browserDb().events.add(caseEvent('a-4', 'a')));
    await waitFor(() => expect(result.current).toEqual({ kind: 'counted', contents: { events: 4 } }));
  });
});

describe('inside the window', () => {
  let core: FakeCore;

  beforeEach(async () => {
    core = fakeCore();
    installFakeBridge((command, args) => core.handle(command, args));
    await desktopCaseRepository.importCaseBundle(caseRecord('a'), history('a'));
    await desktopCaseRepository.importCaseBundle(caseRecord('b'), history('b'));
    for (const id of ['doc-a1', 'doc-a2']) core.documents.set(id, documentRecord(id, { caseId: 'a' }));
    core.documents.set('doc-b1', documentRecord('doc-b1', { caseId: 'b' }));
  });
  afterEach(() => removeFakeBridge());

  it('counts the case\'s events of every status and its documents', async () => {
    expect(await countCaseContents('a', true)).toEqual({ events: 3, documents: 2 });
  });

  it('deletes the case with its events and documents when they are what the question named', async () => {
    await deleteCaseAsCounted('a', { events: 3, documents: 2 }, true);
    expect(core.cases.has('a')).toBe(false);
    expect([...core.documents.keys()]).toEqual(['doc-b1']);
    expect([...core.events.values()].filter((event) => event.caseId === 'a')).toEqual([]);
  });

  it('refuses when a document came since the count, deletes nothing, and has every loader read again', async () => {
    core.documents.set('doc-a3', documentRecord('doc-a3', { caseId: 'a' }));
    const heard = vi.fn();
    const stop = onDataChanged(heard);
    const refused = await deleteCaseAsCounted('a', { events: 3, documents: 2 }, true).catch((failure: unknown) => failure);
    stop();
    expect((refused as CaseContentsChangedError).contents).toEqual({ events: 3, documents: 3 });
    expect(core.cases.has('a')).toBe(true);
    expect(core.documents.size).toBe(4);
    expect(heard).toHaveBeenCalled();
  });

  it('the question never shows a count that a change may have made wrong: it counts again, and says when it cannot', async () => {
    const { result } = renderHook(() => useCaseContentsDesktop('a', 0));
    await waitFor(() => expect(result.current).toEqual({ kind: 'counted', contents: { events: 3, documents: 2 } }));
    // A write fires the bus: the count starts again (and the question cannot be confirmed meanwhile).
    let answer: (() => void) | undefined;
    const pending = new Promise<void>((resolve) => (answer = resolve));
    const handle = core.handle;
    installFakeBridge(async (command, args) => {
      if (command === 'list_documents_for_case') await pending;
      return handle(command, args);
    });
    await act(() => desktopCaseRepository.addEvent(caseEvent('a-4', 'a')));
    expect(result.current).toEqual({ kind: 'counting' });
    answer!();
    await waitFor(() => expect(result.current).toEqual({ kind: 'counted', contents: { events: 4, documents: 2 } }));
    // A count that fails says so rather than showing none.
    core.failNext('get_events_for_case');
    const { result: failed } = renderHook(() => useCaseContentsDesktop('a', 1));
    await waitFor(() => expect(failed.current).toEqual({ kind: 'failed' }));
  });
});
