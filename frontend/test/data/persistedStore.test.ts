// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { create } from 'zustand';
import { persist } from 'zustand/middleware';
import { persistedStoreOptions } from '../../src/data/persistedStore';

interface Settings {
  pinHash: string | null;
  unlocked: boolean;
  setPin: (pinHash: string) => void;
}

describe('persisted settings stores', () => {
  it('write the whole store as {state, version 0} under one key, leaving out fields kept in memory', () => {
    localStorage.clear();
    const useSettings = create<Settings>()(
      persist(
        (set) => ({ pinHash: null, unlocked: false, setPin: (pinHash) => set({ pinHash, unlocked: true }) }),
        persistedStoreOptions<Settings, Pick<Settings, 'pinHash'>>('velmora-test-settings', (s) => ({ pinHash: s.pinHash })),
      ),
    );
    useSettings.getState().setPin('abc');
    expect(JSON.parse(localStorage.getItem('velmora-test-settings')!)).toEqual({ state: { pinHash: 'abc' }, version: 0 });
  });
});
