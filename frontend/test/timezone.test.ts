import { describe, expect, it } from 'vitest';

describe('test environment', () => {
  it('counts local days in Israel', () => {
    // 2026-06-30T22:30Z is 01:30 on 1 July in Israel (summer time, UTC+3).
    const d = new Date('2026-06-30T22:30:00.000Z');
    expect(d.getDate()).toBe(1);
    expect(d.getMonth()).toBe(6);
  });
});
