// Which rows of a long list are in the document: those in and near the window's view, plus the rows
// that must stay (the one holding the keyboard focus, with its neighbours, and the one with an open
// menu). The rows left out are stood in for by space: a margin above each kept row as tall as the rows
// skipped before it, and a padding under the list as tall as the rows after the last kept one. Heights
// are the rows' measured heights, or an estimate for rows never laid out.

import { useCallback, useEffect, useLayoutEffect, useMemo, useState, type RefObject } from 'react';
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

/** The top of every row and, last, the end of the list (offsets[i] is the top of row i; offsets[n] the end). */
export function rowOffsets(heights: readonly number[]): Float64Array {
  const offsets = new Float64Array(heights.length + 1);
  for (let i = 0; i < heights.length; i += 1) offsets[i + 1] = offsets[i]! + heights[i]!;
  return offsets;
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
  return planFromOffsets(rowOffsets(heights), viewTop, viewBottom, pinned, overscan);
}

/** `planWindow` over the rows' offsets (`rowOffsets`): a view that moves plans without adding up every row again. */
export function planFromOffsets(
  offsets: Float64Array,
  viewTop: number,
  viewBottom: number,
  pinned: readonly number[] = [],
  overscan = OVERSCAN_PX,
): WindowPlan {
  const count = offsets.length - 1;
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

/**
 * The measured heights of the rows by key, changed in place (a list of thousands of rows is not copied
 * at every measurement), with their running sum for the estimate of rows never laid out.
 */
class RowHeights {
  private readonly byKey = new Map<string, number>();
  private sum = 0;

  get(key: string): number | undefined {
    return this.byKey.get(key);
  }

  /** Records a height; true when it changed by more than half a pixel. */
  set(key: string, height: number): boolean {
    const known = this.byKey.get(key);
    if (known !== undefined && Math.abs(known - height) <= 0.5) return false;
    this.sum += height - (known ?? 0);
    this.byKey.set(key, height);
    return true;
  }

  clear(): void {
    this.byKey.clear();
    this.sum = 0;
  }

  /** The height of a row never laid out: the measured rows' mean in whole pixels, else ESTIMATED_ROW_PX. */
  estimate(): number {
    // Whole pixels: a row measured a fraction apart from the others leaves the rows never laid out in place.
    return this.byKey.size > 0 ? Math.round(this.sum / this.byKey.size) : ESTIMATED_ROW_PX;
  }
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
  const [heights] = useState(() => new RowHeights());
  // Counts the changes of `heights`, which changes in place.
  const [heightsVersion, setHeightsVersion] = useState(0);
  const [view, setView] = useState<View>(() => viewOf(null));
  const [focusedKey, setFocusedKey] = useState<string | undefined>();
  const [printing, setPrinting] = useState(false);
  // The pinned keys as one value, so that a new array of the same keys plans nothing anew.
  const pinnedText = JSON.stringify(pinnedKeys.filter((key) => key !== undefined));
  const pinnedList = useMemo(() => JSON.parse(pinnedText) as string[], [pinnedText]);

  // Added up again only when the rows or their heights change, not when the view moves.
  const offsets = useMemo(
    () => {
      const estimate = heights.estimate();
      return rowOffsets(keys.map((key) => heights.get(key) ?? estimate));
    },
    // `heightsVersion` counts the changes of `heights`.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [keys, heights, heightsVersion],
  );

  const plan = useMemo(() => {
    const pinned: number[] = [];
    const focused = focusedKey === undefined ? -1 : keys.indexOf(focusedKey);
    // The focused row and its neighbours, so that Tab and Shift+Tab find the next row in the document.
    if (focused >= 0) pinned.push(focused - 1, focused, focused + 1);
    for (const key of pinnedList) pinned.push(keys.indexOf(key));
    return planFromOffsets(offsets, view.top, view.bottom, pinned);
  }, [keys, offsets, view, focusedKey, pinnedList]);

  // The rows in the document are measured when they come in and whenever their size changes (an open
  // menu, a new width, a late font), from the sizes the browser reports after its own layout: reading
  // them here would force a layout of the page in every frame of a scroll. The view is not taken here:
  // only a scroll or a new window size moves it, so that rows measured taller or shorter than their
  // estimate cannot move the view, bring other rows in, and so on without end. One observer serves the
  // list's life; each render starts observing the rows that came in and stops for those that left.
  const [observer] = useState(() =>
    typeof ResizeObserver === 'undefined'
      ? undefined
      : new ResizeObserver((entries) => {
          let changed = false;
          for (const entry of entries) {
            const key = (entry.target as HTMLElement).dataset.windowKey;
            const height = entry.borderBoxSize?.[0]?.blockSize ?? entry.target.getBoundingClientRect().height;
            if (key !== undefined && height > 0 && heights.set(key, height)) changed = true;
          }
          if (changed) setHeightsVersion((version) => version + 1);
        }),
  );
  const [observed] = useState(() => new Set<Element>());
  useLayoutEffect(() => {
    const list = listRef.current;
    if (!list || !observer) return;
    const present = new Set<Element>(list.children);
    for (const element of observed) {
      if (present.has(element)) continue;
      observer.unobserve(element);
      observed.delete(element);
    }
    for (const element of present) {
      if (observed.has(element)) continue;
      observer.observe(element);
      observed.add(element);
    }
  }, [listRef, plan, observer, observed]);
  useEffect(
    () => () => {
      observer?.disconnect();
      observed.clear();
    },
    [observer, observed],
  );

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
        heights.clear();
        setHeightsVersion((version) => version + 1);
        // Measured again: a row whose height stayed the same would report nothing by itself.
        for (const element of observed) {
          observer?.unobserve(element);
          observer?.observe(element);
        }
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
  }, [listRef, heights, observer, observed]);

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
