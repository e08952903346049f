// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, renderHook } from '@testing-library/react';
import { hasUnsavedForm, useAskBeforeLeaving } from '../../src/components/useAskBeforeLeaving';

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('useAskBeforeLeaving inside the application window', () => {
  it('says a form is half filled exactly while one is, through every form that opens and closes', () => {
    const first = renderHook(({ dirty }) => useAskBeforeLeaving(dirty, true), { initialProps: { dirty: false } });
    const second = renderHook(({ dirty }) => useAskBeforeLeaving(dirty, true), { initialProps: { dirty: true } });
    expect(hasUnsavedForm()).toBe(true);
    first.rerender({ dirty: true });
    second.rerender({ dirty: false });
    expect(hasUnsavedForm()).toBe(true);
    // A dialog closed with its text still typed (cancelled) leaves nothing behind.
    first.unmount();
    expect(hasUnsavedForm()).toBe(false);
    second.rerender({ dirty: true });
    second.rerender({ dirty: false });
    expect(hasUnsavedForm()).toBe(false);
  });

  it('leaves the page\'s own leave prompt off, and a browser gets it instead', () => {
    const listen = vi.spyOn(window, 'addEventListener');
    const desktop = renderHook(() => useAskBeforeLeaving(true, true));
    expect(listen.mock.calls.filter(([type]) => type === 'beforeunload')).toEqual([]);
    desktop.unmount();

    renderHook(() => useAskBeforeLeaving(true, false));
    expect(hasUnsavedForm()).toBe(false);
    const event = new Event('beforeunload', { cancelable: true });
    window.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
  });
});
