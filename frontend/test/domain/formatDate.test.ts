import { afterEach, describe, expect, it } from 'vitest';
import { countPhrase, daysFromToday, formatDate } from '../../src/domain/formatDate';
import { todayLocal } from '../../src/domain/localDate';

const ISRAEL = 'Asia/Jerusalem';

afterEach(() => {
  process.env.TZ = ISRAEL;
});

describe('formatDate', () => {
  it.each([
    ['2026-09-16', '16.9.2026'],
    ['2026-03-05', '5.3.2026'],
    ['2026-12-31', '31.12.2026'],
    ['2028-02-29', '29.2.2028'],
    // An instant prints as its date part.
    ['2026-03-05T23:30:00.000Z', '5.3.2026'],
    ['', ''],
    // Text that is no real date comes back as it is, never as another day.
    ['2026-02-31', '2026-02-31'],
    ['2027-02-29', '2027-02-29'],
    ['2026-13-01', '2026-13-01'],
    ['31/12/2026', '31/12/2026'],
    ['05/03/2026', '05/03/2026'],
    ['not a date', 'not a date'],
    ['2026-3-5', '2026-3-5'],
  ])('formatDate(%j) is %j', (text, expected) => {
    expect(formatDate(text)).toBe(expected);
  });

  it.each(['Pacific/Kiritimati', 'Pacific/Pago_Pago', 'America/New_York', 'UTC', ISRAEL])(
    'prints the same day in %s',
    (zone) => {
      process.env.TZ = zone;
      expect(formatDate('2026-03-05')).toBe('5.3.2026');
      expect(formatDate('2026-10-25')).toBe('25.10.2026');
    },
  );
});

describe('daysFromToday', () => {
  // 10:00 in Israel on 2026-06-15.
  const june15 = new Date('2026-06-15T07:00:00.000Z');

  it.each([
    ['2026-06-15', 0],
    ['2026-06-16', 1],
    ['2026-06-14', -1],
    ['2026-07-15', 30],
    ['2025-06-15', -365],
    ['2026-06-16T01:00:00.000Z', 1],
  ])('from 2026-06-15 to %s is %i', (date, expected) => {
    expect(daysFromToday(date, june15)).toBe(expected);
  });

  it.each(['2026-02-31', '31/12/2026', '', 'tomorrow'])('has no distance to %j', (text) => {
    expect(daysFromToday(text, june15)).toBeNull();
  });

  it('takes today as the local date, not the UTC date', () => {
    // 01:30 on 1 July in Israel is still 30 June in UTC.
    const now = new Date('2026-06-30T22:30:00.000Z');
    expect(daysFromToday('2026-07-01', now)).toBe(0);
    expect(daysFromToday('2026-06-30', now)).toBe(-1);
  });

  it.each([
    // Israel moves to summer time on Friday 2026-03-27 and back on Sunday 2026-10-25.
    [ISRAEL, '2026-03-26T22:30:00.000Z', '2026-03-27', 0],
    [ISRAEL, '2026-03-26T20:00:00.000Z', '2026-03-28', 2],
    [ISRAEL, '2026-03-28T12:00:00.000Z', '2026-03-25', -3],
    [ISRAEL, '2026-10-24T21:30:00.000Z', '2026-10-26', 1],
    [ISRAEL, '2026-10-26T10:00:00.000Z', '2026-10-24', -2],
    // New York moves to summer time on Sunday 2026-03-08.
    ['America/New_York', '2026-03-07T23:59:00.000Z', '2026-03-09', 2],
    ['America/New_York', '2026-03-09T04:30:00.000Z', '2026-03-07', -2],
  ])('in %s at %s, %s is %i days away', (zone, instant, date, expected) => {
    process.env.TZ = zone;
    expect(daysFromToday(date, new Date(instant))).toBe(expected);
  });

  it('counts from the real clock by default', () => {
    expect(daysFromToday(todayLocal())).toBe(0);
  });
});

describe('countPhrase from the date module', () => {
  it('is the shared count phrase', () => {
    expect(countPhrase(2, 'ימים', 'יום אחד')).toBe('שני ימים');
  });
});
