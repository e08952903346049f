// Whether the user has seen the tutorial, and the step the help panel asked it to open at. Kept in the
// browser engine's local storage, so the tutorial opens once at the first start and then only on request.

import { create } from 'zustand';
import { persist } from 'zustand/middleware';
import { PERSISTED_STORE_KEYS, persistedStoreOptions } from '../data/persistedStore';

export interface TutorialState {
  hasSeenTutorial: boolean;
  /** The step (from 0) the tutorial should open at, or null. */
  requestedStep: number | null;
  markSeen: () => void;
  reset: () => void;
  openAtStep: (step: number) => void;
}

export const useTutorialStore = create<TutorialState>()(
  persist(
    (set) => ({
      hasSeenTutorial: false,
      requestedStep: null,
      markSeen: () => set({ hasSeenTutorial: true, requestedStep: null }),
      reset: () => set({ hasSeenTutorial: false, requestedStep: null }),
      openAtStep: (step) => set({ hasSeenTutorial: false, requestedStep: step }),
    }),
    persistedStoreOptions<TutorialState, Pick<TutorialState, 'hasSeenTutorial' | 'requestedStep'>>(
      PERSISTED_STORE_KEYS.tutorial,
      (state) => ({ hasSeenTutorial: state.hasSeenTutorial, requestedStep: state.requestedStep }),
    ),
  ),
);

/** The tutorial is shown while it has not been seen or a step has been asked for. */
export function tutorialWanted(state: Pick<TutorialState, 'hasSeenTutorial' | 'requestedStep'>): boolean {
  return !state.hasSeenTutorial || state.requestedStep !== null;
}
