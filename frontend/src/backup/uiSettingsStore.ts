// The view lock's settings: the PIN hash and its salt, kept in local storage, and whether the PIN was
// entered since this page loaded (memory only). A stored setting that no PIN could ever match (a
// damaged or half-written entry) is cleared when the page loads, so it can never lock the user out.

import { create } from 'zustand';
import { persist } from 'zustand/middleware';
import { PERSISTED_STORE_KEYS, persistedStoreOptions } from '../data/persistedStore';
import { isUsablePinSetting } from './pin';

export interface UiSettingsState {
  pinHash: string | null;
  pinSalt: string | null;
  hasUnlockedThisSession: boolean;
  setPin: (hash: string, salt: string) => void;
  clearPin: () => void;
  unlock: () => void;
}

type Persisted = Pick<UiSettingsState, 'pinHash' | 'pinSalt'>;

export const useUiSettingsStore = create<UiSettingsState>()(
  persist(
    (set) => ({
      pinHash: null,
      pinSalt: null,
      hasUnlockedThisSession: false,
      setPin: (pinHash, pinSalt) => set({ pinHash, pinSalt, hasUnlockedThisSession: true }),
      clearPin: () => set({ pinHash: null, pinSalt: null, hasUnlockedThisSession: true }),
      unlock: () => set({ hasUnlockedThisSession: true }),
    }),
    {
      ...persistedStoreOptions<UiSettingsState, Persisted>(PERSISTED_STORE_KEYS.uiSettings, (state) => ({
        pinHash: state.pinHash,
        pinSalt: state.pinSalt,
      })),
      merge: (persisted, current) => {
        const stored = (typeof persisted === 'object' && persisted !== null ? persisted : {}) as Partial<Persisted>;
        if (stored.pinHash == null && stored.pinSalt == null) return current;
        if (isUsablePinSetting(stored.pinHash, stored.pinSalt)) {
          return { ...current, pinHash: stored.pinHash, pinSalt: stored.pinSalt as string };
        }
        // A damaged entry: forget it (the next write replaces the stored text).
        queueMicrotask(() => useUiSettingsStore.setState({ pinHash: null, pinSalt: null }));
        return current;
      },
    },
  ),
);

/** The view is locked exactly when a usable PIN is set and it has not been entered since the page loaded. */
export function isViewLocked(state: Pick<UiSettingsState, 'pinHash' | 'pinSalt' | 'hasUnlockedThisSession'>): boolean {
  return !state.hasUnlockedThisSession && isUsablePinSetting(state.pinHash, state.pinSalt);
}
