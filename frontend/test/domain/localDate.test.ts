import { describe, expect, it } from 'vitest';
import { isIsoDate, isIsoInstant, localDateOfInstant, todayLocal } from '../../src/domain/localDate';

describe('isIsoDate', () => {
  it.each([
    ['2026-01-31', true],
    ['2026-02-28', true],
    ['2028-02-29', true],
    ['2000-02-29', true],
    ['2026-12-31', true],
    ['2026-02-29', false],
    ['1900-02-29', false],
    ['2026-02-30', false],
    ['2026-04-31', false],
    ['2026-13-01', false],
    ['2026-00-10', false],
    ['2026-01-00', false],
    ['0000-01-01', false],
    ['2026-1-01', false],
    ['26-01-01', false],
    ['2026-01-01T00:00:00.000Z', false],
    [' 2026-01-01', false],
    ['2026/01/01', false],
    ['', false],
  ])('%s → %s', (text, ok) => {
    expect(isIsoDate(text)).toBe(ok);
  });

  it('refuses values that are not text', () => {
    expect(isIsoDate(20260101)).toBe(false);
    expect(isIsoDate(null)).toBe(false);
  });
});

describe('isIsoInstant', () => {
  it.each([
    ['2026-03-01T10:20:30.123Z', true],
    ['2026-03-01T10:20:30Z', true],
    ['2026-03-01T23:59:59.999Z', true],
    ['2026-03-01T24:00:00.000Z', false],
    ['2026-03-01T10:60:00.000Z', false],
    ['2026-03-01T10:20:60.000Z', false],
    ['2026-02-30T10:20:30.000Z', false],
    ['2026-03-01T10:20:30.000+02:00', false],
    ['2026-03-01T10:20:30.000', false],
    ['2026-03-01', false],
    ['yesterday', false],
    ['', false],
  ])('%s → %s', (text, ok) => {
    expect(isIsoInstant(text)).toBe(ok);
  });
});

describe('localDateOfInstant', () => {
  it.each([
    // Winter, UTC+2: 22:30Z is already the next day in Israel.
    ['2026-01-14T22:30:00.000Z', '2026-01-15'],
    ['2026-01-14T21:59:59.999Z', '2026-01-14'],
    // Summer, UTC+3.
    ['2026-06-30T21:30:00.000Z', '2026-07-01'],
    ['2026-06-30T20:59:00.000Z', '2026-06-30'],
    ['2026-12-31T22:00:00.000Z', '2027-01-01'],
    // The last local day of year 9999, and instants whose local day would have five digits.
    ['9999-12-31T21:59:59.999Z', '9999-12-31'],
    ['9999-12-31T22:00:00.000Z', ''],
    ['9999-12-31T23:59:59Z', ''],
    ['0001-01-01T00:00:00Z', '0001-01-01'],
  ])('%s → "%s"', (instant, day) => {
    expect(localDateOfInstant(instant)).toBe(day);
  });

  it('falls back to the first ten characters of text that is no instant', () => {
    expect(localDateOfInstant('2026-05-05 something')).toBe('2026-05-05');
  });
});

describe('todayLocal', () => {
  it('is the local calendar date of the given moment', () => {
    expect(todayLocal(new Date('2026-03-26T22:10:00.000Z'))).toBe('2026-03-27');
    expect(todayLocal(new Date('2026-03-26T12:00:00.000Z'))).toBe('2026-03-26');
  });
});
