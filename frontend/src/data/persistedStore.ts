// The convention of the small settings stores kept in the browser engine's local storage: one key per
// store, read when the page loads, written whole after every change as {"state": {...}, "version": 0}.
// Fields left out by `partialize` live in memory only.

import { createJSONStorage, type PersistOptions } from 'zustand/middleware';

export const PERSISTED_STORE_KEYS = {
  uiSettings: 'velmora-ui-settings',
  tutorial: 'velmora-tutorial',
  lastViewed: 'velmora-last-viewed',
} as const;

export function persistedStoreOptions<S, P = Partial<S>>(
  name: string,
  partialize?: (state: S) => P,
): PersistOptions<S, P> {
  const options: PersistOptions<S, P> = {
    name,
    version: 0,
    storage: createJSONStorage<P>(() => localStorage),
  };
  if (partialize) options.partialize = partialize;
  return options;
}
