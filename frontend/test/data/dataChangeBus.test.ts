import { describe, expect, it, vi } from 'vitest';
import { notifyDataChanged, onDataChanged } from '../../src/data/dataChangeBus';

describe('data change bus', () => {
  it('calls each listener once per notification, in the order added, until it unsubscribes', () => {
    const order: string[] = [];
    const first = vi.fn(() => order.push('first'));
    const second = vi.fn(() => order.push('second'));
    const offFirst = onDataChanged(first);
    const offFirstAgain = onDataChanged(first);
    const offSecond = onDataChanged(second);
    notifyDataChanged();
    expect(order).toEqual(['first', 'second']);
    offFirst();
    offFirstAgain();
    notifyDataChanged();
    expect(first).toHaveBeenCalledTimes(1);
    expect(second).toHaveBeenCalledTimes(2);
    offSecond();
    offSecond();
    notifyDataChanged();
    expect(second).toHaveBeenCalledTimes(2);
  });

  it('with no listeners does nothing', () => {
    expect(() => notifyDataChanged()).not.toThrow();
  });
});
