import { describe, expect, it } from 'vitest';
import { planWindow } from '../../src/pages/listWindow';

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
