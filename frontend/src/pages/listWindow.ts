// Which rows of a long list are in the document: those in and near the window's view, plus the rows
// that must stay (the one holding the keyboard focus, with its neighbours, and the one with an open
// menu). The rows left out are stood in for by space: a margin above each kept row as tall as the rows
// skipped before it, and a padding under the list as tall as the rows after the last kept one. Heights
// are the rows' measured heights, or an estimate for rows never laid out.

import { useCallback, useLayoutEffect, useMemo, useState, type RefObject } from 'react';
import { flushSync } from 'react-dom';

/** How far beyond the view rows are kept, in pixels, above and below. */
export const OVERSCAN_PX = 800;
/** A row never laid out counts as this tall until one is measured. */
export const ESTIMATED_ROW_PX = 72;

export interface WindowPlan {
  /** The indices of the rows in the document, ascending. */
  indices: number[];
  /** For each of them, the height of the rows left out right before it. */
  gapsBefore: number[];
  /** The height of the rows left out after the last kept row. */
  gapAfter: number;
  /** The height of all rows. */
  total: number;
}

/** The first index whose bottom edge is below `y` (offsets[i] is the top of row i; offsets[n] the end). */
function firstEndingBelow(offsets: Float64Array, y: number): number {
  let low = 0;
  let high = offsets.length - 1; // the number of rows
  while (low < high) {
    const mid = (low + high) >> 1;
    if (offsets[mid + 1]! > y) high = mid;
    else low = mid + 1;
  }
  return low;
}

/**
 * The rows to keep for a view from `viewTop` to `viewBottom` (pixels from the list's top edge, taken
 * beyond the view by `overscan` both ways), with the `pinned` indices kept wherever they are.
 */
export function planWindow(
  heights: readonly number[],
  viewTop: number,
  viewBottom: number,
  pinned: readonly number[] = [],
  overscan = OVERSCAN_PX,
): WindowPlan {
  const count = heights.length;
  const offsets = new Float64Array(count + 1);
  for (let i = 0; i < count; i += 1) offsets[i + 1] = offsets[i]! + heights[i]!;
  const total = offsets[count]!;
  if (count === 0) return { indices: [], gapsBefore: [], gapAfter: 0, total };
  // A view below the end (the list grew shorter) keeps the last row.
  const first = Math.min(count - 1, firstEndingBelow(offsets, Math.max(0, viewTop - overscan)));
  const bottom = viewBottom + overscan;
  let last = Math.min(count - 1, firstEndingBelow(offsets, bottom));
  // A row that starts right at the bottom edge is not in view.
  if (last > first && offsets[last]! >= bottom) last -= 1;
  last = Math.max(first, last);
  const kept = new Set<number>();
  for (let i = first; i <= last; i += 1) kept.add(i);
  for (const index of pinned) if (index >= 0 && index < count) kept.add(index);
  const indices = [...kept].sort((a, b) => a - b);
  const gapsBefore: number[] = [];
  let end = 0;
  for (const index of indices) {
    gapsBefore.push(offsets[index]! - end);
    end = offsets[index + 1]!;
  }
  return { indices, gapsBefore, gapAfter: total - end, total };
}

interface View {
  top: number;
  bottom: number;
}

/** The view is taken in steps of this many pixels (well under the overscan): a scroll within a step renders nothing. */
const VIEW_STEP_PX = 200;

function viewOf(list: HTMLElement | null): View {
  const height = window.innerHeight || 800;
  const top = list ? -list.getBoundingClientRect().top : 0;
  return {
    top: Math.floor(top / VIEW_STEP_PX) * VIEW_STEP_PX,
    bottom: Math.ceil((top + height) / VIEW_STEP_PX) * VIEW_STEP_PX,
  };
}

const sameView = (a: View, b: View) => Math.abs(a.top - b.top) < 1 && Math.abs(a.bottom - b.bottom) < 1;

export interface ListWindow {
  plan: WindowPlan;
  /** True while the page is being printed: every row is in the document. */
  printing: boolean;
  /** Reports that the keyboard focus went into the row with this key (or left the list: undefined). */
  setFocusedKey: (key: string | undefined) => void;
  /** Takes the view again at once (after the page was scrolled from code, before the frame is painted). */
  refreshView: () => void;
}

/**
 * Keeps the plan of a list that scrolls with the page. `keys` are the rows' keys in order; `listRef` is
 * the list element, whose children carry `data-window-key`; the `pinnedKeys` (an open menu's row, the
 * row under the pointer) are always kept. The rows' heights are measured after every render and when
 * the window changes size.
 */
export function useListWindow(
  keys: readonly string[],
  listRef: RefObject<HTMLElement | null>,
  pinnedKeys: readonly (string | undefined)[] = [],
): ListWindow {
  const [heights, setHeights] = useState<ReadonlyMap<string, number>>(() => new Map());
  const [view, setView] = useState<View>(() => viewOf(null));
  const [focusedKey, setFocusedKey] = useState<string | undefined>();
  const [printing, setPrinting] = useState(false);
  // The pinned keys as one value, so that a new array of the same keys plans nothing anew.
  const pinnedText = JSON.stringify(pinnedKeys.filter((key) => key !== undefined));
  const pinnedList = useMemo(() => JSON.parse(pinnedText) as string[], [pinnedText]);

  const plan = useMemo(() => {
    let sum = 0;
    for (const height of heights.values()) sum += height;
    // Whole pixels: a row measured a fraction apart from the others leaves the rows never laid out in place.
    const estimate = heights.size > 0 ? Math.round(sum / heights.size) : ESTIMATED_ROW_PX;
    const rowHeights = keys.map((key) => heights.get(key) ?? estimate);
    const pinned: number[] = [];
    const focused = focusedKey === undefined ? -1 : keys.indexOf(focusedKey);
    // The focused row and its neighbours, so that Tab and Shift+Tab find the next row in the document.
    if (focused >= 0) pinned.push(focused - 1, focused, focused + 1);
    for (const key of pinnedList) pinned.push(keys.indexOf(key));
    return planWindow(rowHeights, view.top, view.bottom, pinned);
  }, [keys, heights, view, focusedKey, pinnedList]);

  // The rows in the document are measured when they come in and whenever their size changes (an open
  // menu, a new width, a late font), from the sizes the browser reports after its own layout: reading
  // them here would force a layout of the page in every frame of a scroll. The view is not taken here:
  // only a scroll or a new window size moves it, so that rows measured taller or shorter than their
  // estimate cannot move the view, bring other rows in, and so on without end.
  useLayoutEffect(() => {
    const list = listRef.current;
    if (!list || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver((entries) => {
      const found: [string, number][] = [];
      for (const entry of entries) {
        const key = (entry.target as HTMLElement).dataset.windowKey;
        const height = entry.borderBoxSize?.[0]?.blockSize ?? entry.target.getBoundingClientRect().height;
        if (key !== undefined && height > 0) found.push([key, height]);
      }
      setHeights((current) => {
        const changed = found.filter(([key, height]) => Math.abs((current.get(key) ?? -1) - height) > 0.5);
        if (changed.length === 0) return current;
        const next = new Map(current);
        for (const [key, height] of changed) next.set(key, height);
        return next;
      });
    });
    for (const child of list.children) observer.observe(child);
    return () => observer.disconnect();
  }, [listRef, plan]);

  useLayoutEffect(() => {
    let frame = 0;
    const updateView = () => {
      const next = viewOf(listRef.current);
      setView((current) => (sameView(current, next) ? current : next));
    };
    const onScroll = () => {
      if (frame) return;
      // Rendered in the frame that shows the new position, before it is painted.
      frame = requestAnimationFrame(() => {
        frame = 0;
        flushSync(updateView);
      });
    };
    let width = window.innerWidth;
    const onResize = () => {
      // At another width the rows are laid out anew: the heights measured before no longer hold for the
      // rows out of the document (those in it are measured again at once).
      if (window.innerWidth !== width) {
        width = window.innerWidth;
        setHeights(new Map());
      }
      updateView();
    };
    // Where the list stands on the page, once it is laid out.
    updateView();
    // Printing lays out every row, in the document before the print is taken.
    const onBeforePrint = () => flushSync(() => setPrinting(true));
    const onAfterPrint = () => setPrinting(false);
    window.addEventListener('scroll', onScroll, { passive: true });
    window.addEventListener('resize', onResize);
    window.addEventListener('beforeprint', onBeforePrint);
    window.addEventListener('afterprint', onAfterPrint);
    return () => {
      cancelAnimationFrame(frame);
      window.removeEventListener('scroll', onScroll);
      window.removeEventListener('resize', onResize);
      window.removeEventListener('beforeprint', onBeforePrint);
      window.removeEventListener('afterprint', onAfterPrint);
    };
  }, [listRef]);

  const fullPlan = useMemo<WindowPlan>(
    () => ({
      indices: keys.map((_, index) => index),
      gapsBefore: keys.map(() => 0),
      gapAfter: 0,
      total: plan.total,
    }),
    [keys, plan.total],
  );

  const refreshView = useCallback(() => {
    const next = viewOf(listRef.current);
    setView((current) => (sameView(current, next) ? current : next));
  }, [listRef]);

  return { plan: printing ? fullPlan : plan, printing, setFocusedKey, refreshView };
}
