// When the user last left each case's page, kept in the browser engine's local storage so that the
// case page can list what changed since then. Entries are never removed.

import { create } from 'zustand';
import { persist } from 'zustand/middleware';
import { nowIso } from '../domain/factories';
import { PERSISTED_STORE_KEYS, persistedStoreOptions } from './persistedStore';

export interface LastViewedState {
  /** Case id → the UTC instant at which the user last left that case's page. */
  lastViewedAt: Record<string, string>;
  getLastViewedAt: (caseId: string) => string | undefined;
  markViewed: (caseId: string) => void;
}

export const useLastViewedStore = create<LastViewedState>()(
  persist(
    (set, get) => ({
      lastViewedAt: {},
      getLastViewedAt: (caseId) =>
        Object.prototype.hasOwnProperty.call(get().lastViewedAt, caseId) ? get().lastViewedAt[caseId] : undefined,
      markViewed: (caseId) => set((state) => ({ lastViewedAt: { ...state.lastViewedAt, [caseId]: nowIso() } })),
    }),
    persistedStoreOptions<LastViewedState, Pick<LastViewedState, 'lastViewedAt'>>(
      PERSISTED_STORE_KEYS.lastViewed,
      (state) => ({ lastViewedAt: state.lastViewedAt }),
    ),
  ),
);
