// A half-filled form is not lost without a word. In a browser, while `dirty`, reloading or leaving the
// page makes the browser ask first (its own leave prompt). Inside the application window the page's leave
// prompt stays off (it could hold the window open); there the window asks the page, when the user closes
// it, whether a form is half filled (`hasUnsavedForm`, through the global function the window calls),
// and asks the user in a dialog of its own.

import { useEffect } from 'react';
import { isDesktop } from '../data/hostRuntime';

declare global {
  interface Window {
    __ORVALIN_UNSAVED_FORM__?: () => boolean;
  }
}

// The forms now half filled, one mark each.
const unsavedForms = new Set<symbol>();

/** Whether a form on the page is half filled now. */
export function hasUnsavedForm(): boolean {
  return unsavedForms.size > 0;
}

if (isDesktop && typeof window !== 'undefined') window.__ORVALIN_UNSAVED_FORM__ = hasUnsavedForm;

export function useAskBeforeLeaving(dirty: boolean, desktop: boolean = isDesktop): void {
  useEffect(() => {
    if (!dirty) return undefined;
    if (desktop) {
      const mark = Symbol('unsaved form');
      unsavedForms.add(mark);
      return () => {
        unsavedForms.delete(mark);
      };
    }
    const ask = (event: BeforeUnloadEvent) => {
      event.preventDefault();
      // Older engines ask only when a value is returned.
      event.returnValue = '';
    };
    window.addEventListener('beforeunload', ask);
    return () => window.removeEventListener('beforeunload', ask);
  }, [dirty, desktop]);
}
