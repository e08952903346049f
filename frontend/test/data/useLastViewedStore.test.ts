// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { diffSinceLastVisit } from '../../src/domain/caseChangeAnalyses';
import { History, makeCase } from '../domain/fixtures/directiveCase';
import { isolated as iso } from '../../src/domain/hebrewText';

const KEY = 'velmora-last-viewed';

async function freshStore() {
  vi.resetModules();
  return (await import('../../src/data/useLastViewedStore')).useLastViewedStore;
}

describe('useLastViewedStore', () => {
  beforeEach(() => {
    localStorage.clear();
    vi.useFakeTimers();
    vi.setSystemTime(new Date('2026-05-01T08:00:00.000Z'));
  });
  afterEach(() => vi.useRealTimers());

  it('stores the instant each case was left, keeping the others, in the shared persisted form', async () => {
    const store = await freshStore();
    expect(store.getState().getLastViewedAt('case1')).toBeUndefined();
    store.getState().markViewed('case1');
    vi.setSystemTime(new Date('2026-05-03T09:30:00.000Z'));
    store.getState().markViewed('case2');
    expect(JSON.parse(localStorage.getItem(KEY)!)).toEqual({
      state: { lastViewedAt: { case1: '2026-05-01T08:00:00.000Z', case2: '2026-05-03T09:30:00.000Z' } },
      version: 0,
    });
    expect(store.getState().getLastViewedAt('case2')).toBe('2026-05-03T09:30:00.000Z');
    expect(store.getState().getLastViewedAt('toString')).toBeUndefined();
  });

  it('reads what an earlier page load stored', async () => {
    localStorage.setItem(KEY, JSON.stringify({ state: { lastViewedAt: { case1: '2026-04-01T10:00:00.000Z' } }, version: 0 }));
    const store = await freshStore();
    expect(store.getState().getLastViewedAt('case1')).toBe('2026-04-01T10:00:00.000Z');
  });

  it('first visit shows nothing; an event recorded after leaving shows at the next visit', async () => {
    const store = await freshStore();
    const caseRecord = makeCase('administrative_petition');
    const h = new History();
    h.filed();
    expect(diffSinceLastVisit(caseRecord, h.events, store.getState().getLastViewedAt('case1'))).toEqual([]);
    vi.setSystemTime(new Date('2026-05-02T08:00:00.000Z'));
    store.getState().markViewed('case1');
    h.responseOrdered('order', ['r1'], {}, { recordedAt: '2026-05-02T09:00:00.000Z' });
    const reloaded = await freshStore();
    expect(diffSinceLastVisit(caseRecord, h.events, reloaded.getState().getLastViewedAt('case1'))).toEqual([
      `${iso('משרד הפנים')}: נדרש להגיב`,
      `הוראה חדשה נפתחה: "${iso('כתב תשובה')}"`,
    ]);
  });
});
