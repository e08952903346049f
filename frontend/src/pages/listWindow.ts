// Which rows of a long list are in the document: those in and near the window's view, plus the rows
// that must stay (the one holding the keyboard focus, with its neighbours, and the one with an open
// menu). The rows left out are stood in for by space: a margin above each kept row as tall as the rows
// skipped before it, and a padding under the list as tall as the rows after the last kept one. Heights
// are the rows' measured heights, or an estimate for rows never laid out.

import { useCallback, useEffect, useLayoutEffect, useMemo, useState, type RefObject } from 'react';
import { flushSync } from 'react-dom';

/**
 * How far beyond the view rows are kept, in pixels, above and below: more than a frame of a fast flick
 * (the rows are drawn in the frame that scrolls to them), and no more, for each row in the document
 * costs every frame of a scroll its share of paint.
 */
export const OVERSCAN_PX = 400;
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

/** Where the rows of a list stand: `top(i)` is the top edge of row i and `top(count)` the list's end. */
export interface RowGeometry {
  readonly count: number;
  top(index: number): number;
}

/** The first index whose bottom edge is below `y`. */
function firstEndingBelow(rows: RowGeometry, y: number): number {
  let low = 0;
  let high = rows.count;
  while (low < high) {
    const mid = (low + high) >> 1;
    if (rows.top(mid + 1) > y) high = mid;
    else low = mid + 1;
  }
  return low;
}

/** The top of every row and, last, the end of the list (offsets[i] is the top of row i; offsets[n] the end). */
function rowOffsets(heights: readonly number[]): Float64Array {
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
  const offsets = rowOffsets(heights);
  return planFromGeometry({ count: heights.length, top: (index) => offsets[index]! }, viewTop, viewBottom, pinned, overscan);
}

/** `planWindow` over where the rows stand: a view that moves plans without adding up every row again. */
export function planFromGeometry(
  rows: RowGeometry,
  viewTop: number,
  viewBottom: number,
  pinned: readonly number[] = [],
  overscan = OVERSCAN_PX,
): WindowPlan {
  const count = rows.count;
  const total = rows.top(count);
  if (count === 0) return { indices: [], gapsBefore: [], gapAfter: 0, total };
  // A view below the end (the list grew shorter) keeps the last row.
  const first = Math.min(count - 1, firstEndingBelow(rows, Math.max(0, viewTop - overscan)));
  const bottom = viewBottom + overscan;
  let last = Math.min(count - 1, firstEndingBelow(rows, bottom));
  // A row that starts right at the bottom edge is not in view.
  if (last > first && rows.top(last) >= bottom) last -= 1;
  last = Math.max(first, last);
  const kept = new Set<number>();
  for (let i = first; i <= last; i += 1) kept.add(i);
  for (const index of pinned) if (index >= 0 && index < count) kept.add(index);
  const indices = [...kept].sort((a, b) => a - b);
  const gapsBefore: number[] = [];
  let end = 0;
  for (const index of indices) {
    gapsBefore.push(rows.top(index) - end);
    end = rows.top(index + 1);
  }
  return { indices, gapsBefore, gapAfter: total - end, total };
}

/**
 * The measured heights of the rows by key, changed in place (a list of thousands of rows is not copied
 * at every measurement), with their running sum for the estimate of rows never laid out.
 */
export class RowHeights {
  private readonly byKey = new Map<string, number>();
  private sum = 0;
  private placement: RowPlacement | undefined;
  /** Counts the heights set, so that a placement can tell whether it missed one. */
  changes = 0;

  /** Keeps `placement` up to date with every height set from now on (and with any set since it was built). */
  follow(placement: RowPlacement): void {
    this.placement = placement;
    if (placement.readAt !== this.changes) placement.readAgain();
  }

  get(key: string): number | undefined {
    return this.byKey.get(key);
  }

  /** Records a height; true when it changed by more than half a pixel. */
  set(key: string, height: number): boolean {
    const known = this.byKey.get(key);
    if (known !== undefined && Math.abs(known - height) <= 0.5) return false;
    this.sum += height - (known ?? 0);
    this.byKey.set(key, height);
    this.changes += 1;
    this.placement?.update(key);
    return true;
  }

  clear(): void {
    this.byKey.clear();
    this.sum = 0;
    this.changes += 1;
  }

  /** The height of a row never laid out: the measured rows' mean in whole pixels, else ESTIMATED_ROW_PX. */
  estimate(): number {
    // Whole pixels: a row measured a fraction apart from the others leaves the rows never laid out in place.
    return this.byKey.size > 0 ? Math.round(this.sum / this.byKey.size) : ESTIMATED_ROW_PX;
  }
}

/**
 * Where the rows of one list stand, from the heights measured so far and the estimate for the rest,
 * brought up to date one measurement at a time: a row measured while the list is flicked costs a few
 * steps, not a sum over thousands of rows. Two Fenwick trees by place hold the measured rows' heights
 * and their count, so the top of row i is the measured height above it plus the estimate for each
 * row above it never measured.
 */
export class RowPlacement implements RowGeometry {
  readonly count: number;
  private readonly heightTree: Float64Array;
  private readonly countTree: Int32Array;
  private readonly measured: Float64Array;
  private readonly indexByKey = new Map<string, number>();
  /** The `changes` of the heights when they were last read whole. */
  readAt: number;

  constructor(
    keys: readonly string[],
    private readonly heights: RowHeights,
  ) {
    const count = keys.length;
    this.count = count;
    this.measured = new Float64Array(count);
    this.heightTree = new Float64Array(count + 1);
    this.countTree = new Int32Array(count + 1);
    this.readAt = heights.changes;
    keys.forEach((key, index) => {
      this.indexByKey.set(key, index);
      const height = heights.get(key);
      if (height === undefined) return;
      this.measured[index] = height;
      this.heightTree[index + 1] = height;
      this.countTree[index + 1] = 1;
    });
    // Each node adds itself to its parent once: the trees built in one pass.
    for (let node = 1; node <= count; node += 1) {
      const parent = node + (node & -node);
      if (parent > count) continue;
      this.heightTree[parent]! += this.heightTree[node]!;
      this.countTree[parent]! += this.countTree[node]!;
    }
  }

  /** Takes every row's height again from the measured heights. */
  readAgain(): void {
    for (const key of this.indexByKey.keys()) this.update(key);
    this.readAt = this.heights.changes;
  }

  indexOf(key: string): number {
    return this.indexByKey.get(key) ?? -1;
  }

  top(index: number): number {
    const estimate = this.heights.estimate();
    let height = 0;
    let measured = 0;
    for (let node = Math.min(index, this.count); node > 0; node -= node & -node) {
      height += this.heightTree[node]!;
      measured += this.countTree[node]!;
    }
    return height + (Math.min(index, this.count) - measured) * estimate;
  }

  /** Takes the height of the row with this key from the measured heights (after they were set). */
  update(key: string): void {
    const index = this.indexByKey.get(key);
    const height = this.heights.get(key);
    if (index === undefined || height === undefined) return;
    const before = this.measured[index]!;
    const newlyMeasured = before === 0 ? 1 : 0;
    this.measured[index] = height;
    for (let node = index + 1; node <= this.count; node += node & -node) {
      this.heightTree[node]! += height - before;
      this.countTree[node]! += newlyMeasured;
    }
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
  // Counts the measurements that moved a row (the placement changes in place) and the widths the rows
  // were laid out at (each starts the placement anew).
  const [heightsVersion, setHeightsVersion] = useState(0);
  const [widthVersion, setWidthVersion] = useState(0);
  const [view, setView] = useState<View>(() => viewOf(null));
  const [focusedKey, setFocusedKey] = useState<string | undefined>();
  const [printing, setPrinting] = useState(false);
  // The pinned keys as one value, so that a new array of the same keys plans nothing anew.
  const pinnedText = JSON.stringify(pinnedKeys.filter((key) => key !== undefined));
  const pinnedList = useMemo(() => JSON.parse(pinnedText) as string[], [pinnedText]);

  // Built again only when the rows or the width change; a measurement updates it in place.
  const placement = useMemo(
    () => new RowPlacement(keys, heights),
    // `widthVersion` counts the times `heights` was cleared.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [keys, heights, widthVersion],
  );
  useLayoutEffect(() => heights.follow(placement), [heights, placement]);

  const plan = useMemo(
    () => {
      const pinned: number[] = [];
      const focused = focusedKey === undefined ? -1 : placement.indexOf(focusedKey);
      // The focused row and its neighbours, so that Tab and Shift+Tab find the next row in the document.
      if (focused >= 0) pinned.push(focused - 1, focused, focused + 1);
      for (const key of pinnedList) pinned.push(placement.indexOf(key));
      return planFromGeometry(placement, view.top, view.bottom, pinned);
    },
    // `heightsVersion` counts the changes of `placement`, which changes in place.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [placement, heightsVersion, view, focusedKey, pinnedList],
  );

  // The rows in the document are measured when they come in and whenever their size changes (an open
  // menu, a new width, a late font), from the sizes the browser reports after its own layout: reading
  // them here would force a layout of the page in every frame of a scroll. The view is not taken here:
  // only a scroll or a new window size moves it, so that rows measured taller or shorter than their
  // estimate cannot move the view, bring other rows in, and so on without end. One observer serves the
  // list's life; each render starts observing the rows that came in and stops for those that left. A
  // row measured as tall as it was placed moves nothing and draws nothing again.
  const [observer] = useState(() =>
    typeof ResizeObserver === 'undefined'
      ? undefined
      : new ResizeObserver((entries) => {
          const estimate = heights.estimate();
          let moved = false;
          for (const entry of entries) {
            const key = (entry.target as HTMLElement).dataset.windowKey;
            const height = entry.borderBoxSize?.[0]?.blockSize ?? entry.target.getBoundingClientRect().height;
            if (key === undefined || !(height > 0)) continue;
            const placed = heights.get(key) ?? estimate;
            if (!heights.set(key, height)) continue;
            if (Math.abs(placed - height) > 0.5) moved = true;
          }
          if (moved || heights.estimate() !== estimate) setHeightsVersion((version) => version + 1);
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
        setWidthVersion((version) => version + 1);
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
