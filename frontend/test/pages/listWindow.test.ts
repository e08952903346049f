import { describe, expect, it } from 'vitest';
import { planFromGeometry, planWindow, RowHeights, RowPlacement } from '../../src/pages/listWindow';

/** The list as laid out from a plan: every kept row where it would stand with all rows in place. */
function layout(heights: number[], plan: ReturnType<typeof planWindow>) {
  let y = 0;
  const tops: number[] = [];
  plan.indices.forEach((index, at) => {
    y += plan.gapsBefore[at]!;
    tops.push(y);
    y += heights[index]!;
  });
  return { tops, end: y + plan.gapAfter };
}

const offsetOf = (heights: number[], index: number) => heights.slice(0, index).reduce((a, b) => a + b, 0);

describe('planWindow', () => {
  const even = Array.from({ length: 10_000 }, () => 50);
  const uneven = Array.from({ length: 500 }, (_, i) => (i % 7 === 0 ? 120 : 48));

  it.each([
    { name: 'top of a long list', heights: even, top: 0, bottom: 800, pinned: [], overscan: 100, first: 0, last: 17 },
    { name: 'middle of a long list', heights: even, top: 250_000, bottom: 250_800, pinned: [], overscan: 0, first: 5000, last: 5015 },
    { name: 'end of a long list', heights: even, top: 499_500, bottom: 500_300, pinned: [], overscan: 0, first: 9990, last: 9999 },
    { name: 'rows of unequal height', heights: uneven, top: 1000, bottom: 1500, pinned: [], overscan: 0, first: 16, last: 25 },
    { name: 'view scrolled past the end', heights: even.slice(0, 20), top: 5000, bottom: 5800, pinned: [], overscan: 0, first: 19, last: 19 },
  ])('$name: the rows in view and no others, each standing where it belongs', ({ heights, top, bottom, pinned, overscan, first, last }) => {
    const plan = planWindow(heights, top, bottom, pinned, overscan);
    expect(plan.indices[0]).toBe(first);
    expect(plan.indices.at(-1)).toBe(last);
    expect(plan.indices).toEqual(Array.from({ length: last - first + 1 }, (_, i) => first + i));
    const { tops, end } = layout(heights, plan);
    expect(tops).toEqual(plan.indices.map((index) => offsetOf(heights, index)));
    expect(end).toBe(heights.reduce((a, b) => a + b, 0));
  });

  it('keeps pinned rows far from the view in place, with the space between them kept', () => {
    const plan = planWindow(uneven, 0, 300, [3, 250, 251, 499, -1, 900], 0);
    expect(plan.indices).toEqual([0, 1, 2, 3, 4, 250, 251, 499]);
    const { tops, end } = layout(uneven, plan);
    expect(tops).toEqual(plan.indices.map((index) => offsetOf(uneven, index)));
    expect(end).toBe(plan.total);
    expect(plan.gapAfter).toBe(0);
  });

  it('an empty list keeps nothing', () => {
    expect(planWindow([], 0, 800)).toEqual({ indices: [], gapsBefore: [], gapAfter: 0, total: 0 });
  });
});

describe('RowPlacement', () => {
  /** The tops as a plain sum: each row's measured height, or the measured rows' mean for the rest. */
  function expectedTops(keys: string[], heights: RowHeights) {
    const estimate = heights.estimate();
    const tops = [0];
    for (const key of keys) tops.push(tops.at(-1)! + (heights.get(key) ?? estimate));
    return tops;
  }
  const tops = (placement: RowPlacement) => Array.from({ length: placement.count + 1 }, (_, index) => placement.top(index));
  const keys = Array.from({ length: 37 }, (_, index) => `case-${index}`);

  it('places every row as the plain sum does, as rows are measured, measured again and measured before it was built', () => {
    const heights = new RowHeights();
    heights.set('case-5', 130); // measured before the placement was built
    heights.set('case-99', 40); // a row of another list (a search since cleared) counts for the estimate only
    const placement = new RowPlacement(keys, heights);
    heights.follow(placement);
    expect(tops(placement)).toEqual(expectedTops(keys, heights));
    // In the order a flick measures them, then some again at another height, one of them by a fraction.
    for (const [key, height] of [
      ['case-0', 69],
      ['case-36', 88],
      ['case-17', 61],
      ['case-5', 72],
      ['case-0', 93],
      ['case-17', 61.25],
      ['case-20', 0.5],
    ] as const) {
      heights.set(key, height);
      expect(tops(placement)).toEqual(expectedTops(keys, heights));
    }
  });

  it('a placement built while heights were still being set takes them up when it is followed', () => {
    const heights = new RowHeights();
    const placement = new RowPlacement(keys, heights);
    heights.set('case-3', 200); // before the page followed the new placement
    heights.set('case-30', 20);
    heights.follow(placement);
    expect(tops(placement)).toEqual(expectedTops(keys, heights));
  });

  it('plans the same window as the plain sum of the heights', () => {
    const heights = new RowHeights();
    const placement = new RowPlacement(keys, heights);
    heights.follow(placement);
    keys.forEach((key, index) => index % 3 === 0 && heights.set(key, 40 + index));
    const plain = expectedTops(keys, heights);
    const sized = keys.map((_, index) => plain[index + 1]! - plain[index]!);
    expect(planFromGeometry(placement, 600, 900, [30], 100)).toEqual(planWindow(sized, 600, 900, [30], 100));
  });
});
