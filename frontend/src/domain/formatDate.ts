// Calendar dates as the screens print them (the he-IL numeric form, 16.9.2026) and the days from
// today to a date. A date is read from the first ten characters of the text, so an instant prints
// as its date part; text that does not start with a real calendar date (2026-02-31, 31/12/2026, the
// empty text) is no date: it is printed unchanged and has no distance from today.

import { civilOfDayNumber, dayNumberOfIsoDate } from './calendarDays';
import { todayLocal } from './localDate';

export { countPhrase, pickByCount } from './formatNumber';

const DATE_PREFIX = /^[0-9]{4}-[0-9]{2}-[0-9]{2}/;

/** The day number of the date a text starts with, or null when it starts with no real date. */
function readDate(text: string): number | null {
  if (typeof text !== 'string' || !DATE_PREFIX.test(text)) return null;
  return dayNumberOfIsoDate(text.slice(0, 10));
}

/** The date as day.month.year without leading zeros; the text unchanged when it holds no date. */
export function formatDate(text: string): string {
  if (typeof text !== 'string') return '';
  const dayNumber = readDate(text);
  if (dayNumber === null) return text;
  const { year, month, day } = civilOfDayNumber(dayNumber);
  return `${day}.${month}.${year}`;
}

/**
 * Whole days from today's local calendar date to the date (negative for past dates), counted in
 * calendar days so a daylight-saving change never shifts it; null when the text holds no date.
 */
export function daysFromToday(text: string, now: Date = new Date()): number | null {
  const target = readDate(text);
  const today = dayNumberOfIsoDate(todayLocal(now));
  if (target === null || today === null) return null;
  return target - today;
}
