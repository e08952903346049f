// Calendar dates (YYYY-MM-DD) and instants (ISO 8601 UTC text) as the records hold them.
// "Today" and the day an event was recorded are always the user's local calendar date.

const ISO_DATE = /^(\d{4})-(\d{2})-(\d{2})$/;
const ISO_INSTANT = /^(\d{4}-\d{2}-\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.\d{1,9})?Z$/;

function isLeapYear(year: number): boolean {
  return (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
}

/** Number of days in a month (1-12) of a proleptic Gregorian year. */
export function daysInMonth(year: number, month: number): number {
  if (month === 2) return isLeapYear(year) ? 29 : 28;
  return month === 4 || month === 6 || month === 9 || month === 11 ? 30 : 31;
}

/** A real calendar date written YYYY-MM-DD (2026-02-30 is not one). */
export function isIsoDate(text: unknown): text is string {
  if (typeof text !== 'string') return false;
  const m = ISO_DATE.exec(text);
  if (!m) return false;
  const year = Number(m[1]);
  const month = Number(m[2]);
  const day = Number(m[3]);
  if (year < 1 || month < 1 || month > 12 || day < 1) return false;
  return day <= daysInMonth(year, month);
}

/**
 * A real UTC instant in ISO 8601 form: YYYY-MM-DDTHH:MM:SS, optional fraction, and "Z"
 * (what nowIso writes is YYYY-MM-DDTHH:MM:SS.sssZ).
 */
export function isIsoInstant(text: unknown): text is string {
  if (typeof text !== 'string') return false;
  const m = ISO_INSTANT.exec(text);
  if (!m) return false;
  if (!isIsoDate(m[1])) return false;
  const hours = Number(m[2]);
  const minutes = Number(m[3]);
  const seconds = Number(m[4]);
  return hours <= 23 && minutes <= 59 && seconds <= 59;
}

function pad(n: number, width: number): string {
  return String(n).padStart(width, '0');
}

/** The local calendar date (YYYY-MM-DD) of a Date. */
export function localDateOf(date: Date): string {
  return `${pad(date.getFullYear(), 4)}-${pad(date.getMonth() + 1, 2)}-${pad(date.getDate(), 2)}`;
}

/**
 * The user's local calendar date of a UTC instant: an event recorded at 00:30 in Israel belongs to
 * that day, not to the previous UTC day. Text that is no instant falls back to its first ten characters.
 * An instant whose local day is no calendar date of years 1 to 9999 (9999-12-31T22:00:00Z is already
 * 10000-01-01 in Israel) has no date: the empty text.
 */
export function localDateOfInstant(instant: string): string {
  const time = Date.parse(instant);
  if (!isIsoInstant(instant) || Number.isNaN(time)) return instant.slice(0, 10);
  const day = localDateOf(new Date(time));
  return isIsoDate(day) ? day : '';
}

/** Today's local calendar date. */
export function todayLocal(now: Date = new Date()): string {
  return localDateOf(now);
}
