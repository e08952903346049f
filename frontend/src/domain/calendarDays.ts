// Exact calendar arithmetic on ISO dates (YYYY-MM-DD) through day numbers: the number of days since
// 1970-01-01 in the proleptic Gregorian calendar. Nothing here looks at the machine's clock or time
// zone, so a count never shifts by a day around a daylight-saving change.

import { isIsoDate } from './localDate';

/** The first and the last day that can be written as YYYY-MM-DD with a year from 0001 to 9999. */
export const FIRST_DAY_NUMBER = dayNumberOfCivil(1, 1, 1);
export const LAST_DAY_NUMBER = dayNumberOfCivil(9999, 12, 31);

function dayNumberOfCivil(year: number, month: number, day: number): number {
  const y = month <= 2 ? year - 1 : year;
  const era = Math.floor(y / 400);
  const yearOfEra = y - era * 400;
  const dayOfYear = Math.floor((153 * (month + (month > 2 ? -3 : 9)) + 2) / 5) + day - 1;
  const dayOfEra = yearOfEra * 365 + Math.floor(yearOfEra / 4) - Math.floor(yearOfEra / 100) + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

export interface CivilDate {
  year: number;
  month: number;
  day: number;
}

/** The year, month (1-12) and day of a day number. */
export function civilOfDayNumber(dayNumber: number): CivilDate {
  const z = dayNumber + 719468;
  const era = Math.floor(z / 146097);
  const dayOfEra = z - era * 146097;
  const yearOfEra = Math.floor(
    (dayOfEra - Math.floor(dayOfEra / 1460) + Math.floor(dayOfEra / 36524) - Math.floor(dayOfEra / 146096)) / 365,
  );
  const dayOfYear = dayOfEra - (365 * yearOfEra + Math.floor(yearOfEra / 4) - Math.floor(yearOfEra / 100));
  const mp = Math.floor((5 * dayOfYear + 2) / 153);
  const day = dayOfYear - Math.floor((153 * mp + 2) / 5) + 1;
  const month = mp < 10 ? mp + 3 : mp - 9;
  return { year: yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day };
}

/** The day number of a real calendar date written YYYY-MM-DD; null for any other text. */
export function dayNumberOfIsoDate(text: string): number | null {
  if (!isIsoDate(text)) return null;
  return dayNumberOfCivil(Number(text.slice(0, 4)), Number(text.slice(5, 7)), Number(text.slice(8, 10)));
}

/** The day number of a year, month (1-12) and day; the caller passes a real date. */
export function dayNumberOf(year: number, month: number, day: number): number {
  return dayNumberOfCivil(year, month, day);
}

function pad(n: number, width: number): string {
  return String(n).padStart(width, '0');
}

/** YYYY-MM-DD of a day number; the day must lie between FIRST_DAY_NUMBER and LAST_DAY_NUMBER. */
export function isoDateOfDayNumber(dayNumber: number): string {
  const { year, month, day } = civilOfDayNumber(dayNumber);
  return `${pad(year, 4)}-${pad(month, 2)}-${pad(day, 2)}`;
}

/** Whether a day number can be written as an ISO date (years 0001 to 9999). */
export function isWritableDayNumber(dayNumber: number): boolean {
  return Number.isSafeInteger(dayNumber) && dayNumber >= FIRST_DAY_NUMBER && dayNumber <= LAST_DAY_NUMBER;
}

/** Day of the week of a day number: 0 for Sunday to 6 for Saturday (1970-01-01 was a Thursday). */
export function weekdayOfDayNumber(dayNumber: number): number {
  return (((dayNumber + 4) % 7) + 7) % 7;
}

export const FRIDAY = 5;
export const SATURDAY = 6;
