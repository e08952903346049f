// A half-filled form is not lost without a word: while `dirty`, reloading or leaving the page makes the
// browser ask first (its own leave prompt). The application window leaves this out: closing the window
// always closes it, and nothing there reloads or leaves the page.

import { useEffect } from 'react';
import { isDesktop } from '../data/hostRuntime';

export function useAskBeforeLeaving(dirty: boolean): void {
  useEffect(() => {
    if (!dirty || isDesktop) return undefined;
    const ask = (event: BeforeUnloadEvent) => {
      event.preventDefault();
      // Older engines ask only when a value is returned.
      event.returnValue = '';
    };
    window.addEventListener('beforeunload', ask);
    return () => window.removeEventListener('beforeunload', ask);
  }, [dirty]);
}
