// The court calendar: the recesses of the courts, their holidays and the weekend, counting days from
// an anchor date while recess days do not count, moving a date to the next day on which the court
// sits, and the civil-procedure date rules applied to an anchor date.
//
// Every function here is pure. Text that is not a real calendar date (2026-02-31, 31/12/2026, the
// empty text) never throws and never rolls over to another day: it comes back unchanged, and a
// count that would leave the years 0001 to 9999 answers the empty text (no date).

import {
  FRIDAY,
  SATURDAY,
  civilOfDayNumber,
  dayNumberOf,
  dayNumberOfIsoDate,
  isWritableDayNumber,
  isoDateOfDayNumber,
  weekdayOfDayNumber,
} from './calendarDays';
import type { ProcedureType, RecessTreatment, SubmissionType } from './types';

// ---------------------------------------------------------------------------------------------
// Recess calendar

export const SUMMER_RECESS_LABEL = 'פגרת קיץ';
export const SUKKOT_RECESS_LABEL = 'פגרת סוכות';
export const PASSOVER_RECESS_LABEL = 'פגרת פסח';
export type RecessLabel = typeof SUMMER_RECESS_LABEL | typeof SUKKOT_RECESS_LABEL | typeof PASSOVER_RECESS_LABEL;

/** The Sukkot and Passover recesses of one calendar year; each range includes its first and last day. */
export interface CourtRecessYear {
  sukkotStart: string;
  sukkotEnd: string;
  passoverStart: string;
  passoverEnd: string;
}

/** The recess dates the courts have published, kept exactly as published. */
const PUBLISHED_RECESS_YEARS: Readonly<Record<number, CourtRecessYear>> = {
  2024: { sukkotStart: '2024-10-16', sukkotEnd: '2024-10-24', passoverStart: '2024-04-22', passoverEnd: '2024-04-29' },
  2025: { sukkotStart: '2025-10-06', sukkotEnd: '2025-10-14', passoverStart: '2025-04-12', passoverEnd: '2025-04-19' },
  2026: { sukkotStart: '2026-09-25', sukkotEnd: '2026-10-03', passoverStart: '2026-04-01', passoverEnd: '2026-04-08' },
  2027: { sukkotStart: '2027-10-15', sukkotEnd: '2027-10-23', passoverStart: '2027-04-21', passoverEnd: '2027-04-28' },
  2028: { sukkotStart: '2028-10-04', sukkotEnd: '2028-10-12', passoverStart: '2028-04-10', passoverEnd: '2028-04-17' },
  2029: { sukkotStart: '2029-09-23', sukkotEnd: '2029-10-01', passoverStart: '2029-03-30', passoverEnd: '2029-04-06' },
  2030: { sukkotStart: '2030-10-11', sukkotEnd: '2030-10-19', passoverStart: '2030-04-17', passoverEnd: '2030-04-24' },
  2031: { sukkotStart: '2031-10-01', sukkotEnd: '2031-10-09', passoverStart: '2031-04-07', passoverEnd: '2031-04-14' },
  2032: { sukkotStart: '2032-09-19', sukkotEnd: '2032-09-27', passoverStart: '2032-03-26', passoverEnd: '2032-04-02' },
};

/** The years whose Sukkot and Passover recesses are computed from the Hebrew calendar. */
export const HEBREW_CALENDAR_FIRST_YEAR = 2000;
export const HEBREW_CALENDAR_LAST_YEAR = 2100;

/** Days from 14 Nisan to 1 Tishrei of the following Hebrew year: Nisan to Elul always last 177 days. */
const NISAN_14_TO_NEXT_TISHREI_1 = 164;

/** The Hebrew year that begins in the autumn of a Gregorian year. */
const HEBREW_YEAR_OFFSET = 3761;

/** Day number of 1 Tishrei of the Hebrew year 1 (7 October 3761 BCE in the Julian calendar). */
const HEBREW_EPOCH_DAY_NUMBER = -1373427 - 719163;

/**
 * Days from the Hebrew epoch to the new year of a Hebrew year before the length correction: the day
 * of the molad of Tishrei moved by six hours (a molad at or after noon puts the new year a day
 * later), then moved off a Sunday, a Wednesday or a Friday. Parts are 1/1080 of an hour; a lunar
 * month is 29 days, 12 hours and 793 parts.
 */
function hebrewElapsedDays(hebrewYear: number): number {
  const monthsElapsed = Math.floor((235 * hebrewYear - 234) / 19);
  const partsElapsed = 12084 + 13753 * monthsElapsed;
  const days = 29 * monthsElapsed + Math.floor(partsElapsed / 25920);
  return (3 * (days + 1)) % 7 < 3 ? days + 1 : days;
}

/** The delay that keeps every Hebrew year between 353 and 385 days long. */
function hebrewYearLengthCorrection(hebrewYear: number): number {
  const previous = hebrewElapsedDays(hebrewYear - 1);
  const current = hebrewElapsedDays(hebrewYear);
  const next = hebrewElapsedDays(hebrewYear + 1);
  if (next - current === 356) return 2;
  if (current - previous === 382) return 1;
  return 0;
}

/** Day number of 1 Tishrei, the Hebrew new year, of a Hebrew year. */
export function hebrewNewYearDayNumber(hebrewYear: number): number {
  return HEBREW_EPOCH_DAY_NUMBER + hebrewElapsedDays(hebrewYear) + hebrewYearLengthCorrection(hebrewYear);
}

/**
 * The Sukkot recess (14 to 22 Tishrei) and the Passover recess (14 to 21 Nisan) of a Gregorian year,
 * by the arithmetic of the fixed Hebrew calendar. The engine's own Hebrew calendar is not used:
 * older ICU data, as in the WebKitGTK engine of the desktop window, places some years a day late.
 */
export function recessYearFromHebrewCalendar(year: number): CourtRecessYear | null {
  if (!Number.isInteger(year) || year < 1 || year > 9999) return null;
  const tishrei1 = hebrewNewYearDayNumber(year + HEBREW_YEAR_OFFSET);
  const passoverStart = tishrei1 - NISAN_14_TO_NEXT_TISHREI_1;
  return {
    sukkotStart: isoDateOfDayNumber(tishrei1 + 13),
    sukkotEnd: isoDateOfDayNumber(tishrei1 + 21),
    passoverStart: isoDateOfDayNumber(passoverStart),
    passoverEnd: isoDateOfDayNumber(passoverStart + 7),
  };
}

function buildRecessCalendar(): Readonly<Partial<Record<number, Readonly<CourtRecessYear>>>> {
  const table: Partial<Record<number, Readonly<CourtRecessYear>>> = {};
  for (let year = HEBREW_CALENDAR_FIRST_YEAR; year <= HEBREW_CALENDAR_LAST_YEAR; year++) {
    const row = recessYearFromHebrewCalendar(year);
    if (row !== null) table[year] = Object.freeze(row);
  }
  for (const [year, row] of Object.entries(PUBLISHED_RECESS_YEARS)) {
    table[Number(year)] = Object.freeze({ ...row });
  }
  return Object.freeze(table);
}

/**
 * The Sukkot and Passover recesses per calendar year: the published years as published, the other
 * years from 2000 to 2100 from the Hebrew calendar. A year without a row has no Sukkot or Passover
 * recess and no court holidays; the summer recess applies to every year.
 */
export const COURT_RECESS_CALENDAR = buildRecessCalendar();

/** The summer recess: 21 July to 5 September of every year, both days included. */
export const SUMMER_RECESS_START = { month: 7, day: 21 } as const;
export const SUMMER_RECESS_END = { month: 9, day: 5 } as const;

interface YearCalendar {
  firstDay: number;
  lastDay: number;
  summerStart: number;
  summerEnd: number;
  sukkot: readonly [number, number] | null;
  passover: readonly [number, number] | null;
  holidays: ReadonlySet<number>;
  holidayList: readonly number[];
}

const yearCalendars = new Map<number, YearCalendar>();

function rowDay(text: string): number {
  const dayNumber = dayNumberOfIsoDate(text);
  if (dayNumber === null) throw new Error(`recess calendar holds a date that is not a date: ${text}`);
  return dayNumber;
}

function yearCalendar(year: number): YearCalendar {
  const known = yearCalendars.get(year);
  if (known) return known;
  const row = COURT_RECESS_CALENDAR[year];
  let sukkot: readonly [number, number] | null = null;
  let passover: readonly [number, number] | null = null;
  let holidayList: number[] = [];
  if (row) {
    const sukkotStart = rowDay(row.sukkotStart);
    const sukkotEnd = rowDay(row.sukkotEnd);
    const passoverStart = rowDay(row.passoverStart);
    const passoverEnd = rowDay(row.passoverEnd);
    sukkot = [sukkotStart, sukkotEnd];
    passover = [passoverStart, passoverEnd];
    // The two days of the New Year, the Day of Atonement, the first and the last day of Sukkot,
    // the first and the seventh day of Passover, and Shavuot.
    holidayList = [
      sukkotStart - 13,
      sukkotStart - 12,
      sukkotStart - 4,
      sukkotStart + 1,
      sukkotEnd,
      passoverStart + 1,
      passoverEnd,
      passoverStart + 51,
    ];
  }
  const calendar: YearCalendar = {
    firstDay: dayNumberOf(year, 1, 1),
    lastDay: dayNumberOf(year, 12, 31),
    summerStart: dayNumberOf(year, SUMMER_RECESS_START.month, SUMMER_RECESS_START.day),
    summerEnd: dayNumberOf(year, SUMMER_RECESS_END.month, SUMMER_RECESS_END.day),
    sukkot,
    passover,
    holidays: new Set(holidayList),
    holidayList,
  };
  yearCalendars.set(year, calendar);
  return calendar;
}

function yearCalendarOfDay(dayNumber: number, current?: YearCalendar): YearCalendar {
  if (current && dayNumber >= current.firstDay && dayNumber <= current.lastDay) return current;
  return yearCalendar(civilOfDayNumber(dayNumber).year);
}

interface DayRecess {
  label: RecessLabel | null;
  /** The last day of the recess range the day lies in. */
  rangeEnd: number;
  dataAvailable: boolean;
}

function recessOfDay(dayNumber: number, calendar: YearCalendar): DayRecess {
  if (dayNumber >= calendar.summerStart && dayNumber <= calendar.summerEnd) {
    return { label: SUMMER_RECESS_LABEL, rangeEnd: calendar.summerEnd, dataAvailable: true };
  }
  if (calendar.sukkot === null || calendar.passover === null) {
    return { label: null, rangeEnd: dayNumber, dataAvailable: false };
  }
  if (dayNumber >= calendar.sukkot[0] && dayNumber <= calendar.sukkot[1]) {
    return { label: SUKKOT_RECESS_LABEL, rangeEnd: calendar.sukkot[1], dataAvailable: true };
  }
  if (dayNumber >= calendar.passover[0] && dayNumber <= calendar.passover[1]) {
    return { label: PASSOVER_RECESS_LABEL, rangeEnd: calendar.passover[1], dataAvailable: true };
  }
  return { label: null, rangeEnd: dayNumber, dataAvailable: true };
}

// ---------------------------------------------------------------------------------------------
// Dates, recesses and holidays

/**
 * The calendar date n days after a date (n may be negative or 0). Text that is not a real date comes
 * back unchanged; a result outside the years 0001 to 9999 is the empty text.
 */
export function addCalendarDays(date: string, n: number): string {
  const start = dayNumberOfIsoDate(date);
  const days = wholeDays(n);
  if (start === null || days === null) return date;
  const result = start + days;
  return isWritableDayNumber(result) ? isoDateOfDayNumber(result) : '';
}

/** A count of days as a whole number (toward zero); null for NaN and the infinities. */
function wholeDays(n: number): number | null {
  if (typeof n !== 'number' || !Number.isFinite(n)) return null;
  return Math.trunc(n) + 0;
}

export interface RecessInfo {
  inRecess: boolean;
  /** Only when in a recess. */
  rangeLabel?: RecessLabel;
  /** Only when in a recess: the last day of that recess range. */
  rangeEnd?: string;
  /** False when the date's year has no Sukkot and Passover dates and the date is not in the summer recess. */
  sukkotPassoverDataAvailable: boolean;
}

/** Whether a date lies in a court recess, which one, and until when. Text that is no date is in no recess. */
export function recessInfoForDate(date: string): RecessInfo {
  const dayNumber = dayNumberOfIsoDate(date);
  if (dayNumber === null) return { inRecess: false, sukkotPassoverDataAvailable: false };
  const recess = recessOfDay(dayNumber, yearCalendarOfDay(dayNumber));
  if (recess.label === null) return { inRecess: false, sukkotPassoverDataAvailable: recess.dataAvailable };
  return {
    inRecess: true,
    rangeLabel: recess.label,
    rangeEnd: isoDateOfDayNumber(recess.rangeEnd),
    sukkotPassoverDataAvailable: true,
  };
}

/**
 * The eight court holidays of a year, in this order: the two days of the New Year, the Day of
 * Atonement, the first and the last day of Sukkot, the first and the seventh day of Passover, and
 * Shavuot. None for a year without a row.
 */
export function courtHolidaysForYear(year: number): string[] {
  if (!Number.isInteger(year) || year < 1 || year > 9999) return [];
  return yearCalendar(year)
    .holidayList.filter(isWritableDayNumber)
    .map(isoDateOfDayNumber);
}

/** Whether a date is one of the court holidays of its own year. */
export function isCourtHoliday(date: string): boolean {
  const dayNumber = dayNumberOfIsoDate(date);
  if (dayNumber === null) return false;
  return yearCalendarOfDay(dayNumber).holidays.has(dayNumber);
}

// ---------------------------------------------------------------------------------------------
// Counting days

export interface DayCountResult {
  /** The resulting date; the empty text when the count leaves the years 0001 to 9999. */
  date: string;
  /** Recess days stepped over without being counted. */
  recessDaysSkipped: number;
  /** The recess ranges met, each once, in the order first met. */
  recessRangesInvolved: RecessLabel[];
  /** A day stepped over lay in a year without Sukkot and Passover dates (outside the summer recess). */
  yearDataMissing: boolean;
}

function plainResult(date: string): DayCountResult {
  return { date, recessDaysSkipped: 0, recessRangesInvolved: [], yearDataMissing: false };
}

/**
 * Counts days from an anchor date (negative days count backwards). With `recess_excluded` the
 * recess days are stepped over without being counted, so a count of one day or more never ends on a
 * recess day; weekends and holidays count like any other day. With `recess_included` it is a plain
 * calendar count. The anchor itself is never counted.
 */
export function countDaysSkippingRecess(
  anchor: string,
  days: number,
  treatment: RecessTreatment,
): DayCountResult {
  const start = dayNumberOfIsoDate(anchor);
  const whole = wholeDays(days);
  if (start === null || whole === null) return plainResult(anchor);
  if (treatment === 'recess_included') return plainResult(addCalendarDays(anchor, whole));

  const step = whole >= 0 ? 1 : -1;
  const target = Math.abs(whole);
  let current = start;
  let counted = 0;
  let recessDaysSkipped = 0;
  let yearDataMissing = false;
  const recessRangesInvolved: RecessLabel[] = [];
  let calendar: YearCalendar | undefined;
  while (counted < target) {
    current += step;
    if (!isWritableDayNumber(current)) return plainResult('');
    calendar = yearCalendarOfDay(current, calendar);
    const recess = recessOfDay(current, calendar);
    if (!recess.dataAvailable) yearDataMissing = true;
    if (recess.label !== null) {
      recessDaysSkipped += 1;
      if (!recessRangesInvolved.includes(recess.label)) recessRangesInvolved.push(recess.label);
    } else {
      counted += 1;
    }
  }
  return { date: isoDateOfDayNumber(current), recessDaysSkipped, recessRangesInvolved, yearDataMissing };
}

/** At most this many moves are made to reach a court day. */
export const ROLL_FORWARD_MAX_STEPS = 30;

/**
 * Moves a date forward to the next day on which the court sits: out of a recess (with
 * `recess_excluded` only), past a Saturday or a court holiday, and past a Friday. After
 * ROLL_FORWARD_MAX_STEPS moves the date reached is returned as it is. Text that is no date comes
 * back unchanged.
 */
export function rollForwardToCourtDay(date: string, treatment: RecessTreatment = 'recess_excluded'): string {
  const start = dayNumberOfIsoDate(date);
  if (start === null) return date;
  let current = start;
  let calendar: YearCalendar | undefined;
  for (let move = 0; move < ROLL_FORWARD_MAX_STEPS; move++) {
    calendar = yearCalendarOfDay(current, calendar);
    let next = current;
    if (treatment === 'recess_excluded') {
      const recess = recessOfDay(current, calendar);
      if (recess.label !== null) next = recess.rangeEnd + 1;
    }
    if (next === current) {
      const weekday = weekdayOfDayNumber(current);
      if (weekday === SATURDAY || calendar.holidays.has(current) || weekday === FRIDAY) next = current + 1;
    }
    if (next === current || !isWritableDayNumber(next)) break;
    current = next;
  }
  return isoDateOfDayNumber(current);
}

// ---------------------------------------------------------------------------------------------
// Civil-procedure date rules

/** The anchor date a rule counts from. */
export type LegalTriggerEvent =
  | 'filingDate'
  | 'claimServedDate'
  | 'defenseServedDate'
  | 'lastPleadingDate'
  | 'documentDisclosureDate'
  | 'preTrialHearingDate'
  | 'plaintiffWitnessListDate'
  | 'evidenceHearingDate';

export type LegalDateRuleId =
  | 'civil_defense_statement'
  | 'civil_reply_statement'
  | 'civil_inter_party_conference'
  | 'civil_questionnaires'
  | 'civil_document_disclosure'
  | 'civil_document_review'
  | 'civil_motion_list'
  | 'civil_pretrial_discussion_report'
  | 'civil_witness_list_plaintiff'
  | 'civil_witness_list_defendant'
  | 'civil_medical_opinion_rebuttal'
  | 'civil_expert_opinion_non_medical'
  | 'civil_expert_opinion_rebuttal_non_medical'
  | 'civil_pretrial_hearing'
  | 'civil_witness_affidavits';

export interface LegalRuleBasis {
  /** The legal provision. */
  normativeSource: string;
  sourceId: string;
  verified: boolean;
  /** When the entry was last reviewed. */
  updatedAt: string;
  /** Shown to the user beside the step. */
  explanation: string;
  exceptions?: string;
}

export interface LegalDateRule {
  id: LegalDateRuleId;
  procedureType: ProcedureType;
  label: string;
  /** Ties the rule to court directives that require this kind of filing. */
  appliesToSubmissionType?: SubmissionType;
  triggerEvent: LegalTriggerEvent;
  /**
   * A date the anchor can never come before. While the anchor is not known, the count from this date
   * gives the earliest day the step can fall due, and no more than that: no deadline is asserted from it.
   */
  earliestFrom?: LegalTriggerEvent;
  days: number;
  /** The days of the rule in a claim of medical negligence, where they differ. */
  medicalNegligenceDays?: number;
  direction: 'after' | 'before';
  dayType: 'calendar';
  lastDayRule: 'as_is';
  /** `court_set`: the court sets the date; the rule only documents it. */
  anchorRule: 'computed' | 'court_set';
  /** `not_applicable` is applied as `recess_included`. */
  recessTreatmentDefault: RecessTreatment | 'not_applicable';
  basis: LegalRuleBasis;
}

const CIVIL_PROCEDURE_REGULATIONS_2018 = 'civil-procedure-regulations-2018';

const RULES: LegalDateRule[] = [
  {
    id: 'civil_defense_statement',
    procedureType: 'civil_claim',
    label: 'כתב הגנה',
    appliesToSubmissionType: 'statement_of_response',
    // Counted from the service of the claim on the defendant, which cannot come before its filing.
    triggerEvent: 'claimServedDate',
    earliestFrom: 'filingDate',
    days: 60,
    medicalNegligenceDays: 120,
    direction: 'after',
    dayType: 'calendar',
    lastDayRule: 'as_is',
    anchorRule: 'computed',
    recessTreatmentDefault: 'recess_excluded',
    basis: {
      normativeSource: 'תקנה 9(ב) לתקנות סדר הדין האזרחי, התשע"ט-2018',
      sourceId: CIVIL_PROCEDURE_REGULATIONS_2018,
      verified: true,
      updatedAt: '2026-08-04',
      explanation:
        'עד 60 יום ממועד המצאת כתב התביעה לנתבע (בתביעת רשלנות רפואית: 120 יום). בית המשפט רשאי להאריך אם השתכנע שקיימים טעמים המצדיקים זאת. תביעה שכנגד, הודעה לצד שלישי, וטענות מקדמיות מוגשות באותו מועד עצמו - הן חלק מכתב ההגנה או נלוות אליו, לא הליכים בעלי מועד עצמאי (תקנות 13, 21, 22-23, 28).',
      exceptions:
        'בתביעת רשלנות רפואית: 120 יום במקום 60 (תקנה 9(ב) סיפא). בית המשפט רשאי להאריך את המועד מטעמים מיוחדים שיירשמו.',
    },
  },
  {
    id: 'civil_reply_statement',
    procedureType: 'civil_claim',
    label: 'כתב תשובה',
    triggerEvent: 'defenseServedDate',
    days: 14,
    direction: 'after',
    dayType: 'calendar',
    lastDayRule: 'as_is',
    anchorRule: 'computed',
    recessTreatmentDefault: 'recess_excluded',
    basis: {
      normativeSource: 'תקנה 18 לתקנות סדר הדין האזרחי, התשע"ט-2018',
      sourceId: CIVIL_PROCEDURE_REGULATIONS_2018,
      verified: true,
      updatedAt: '2026-08-04',
      explanation:
        'זכות רשות של התובע (לא חובה), עד 14 יום ממועד המצאת כתב ההגנה, עד 3 עמודים',
    },
  },
  {
    id: 'civil_inter_party_conference',
    procedureType: 'civil_claim',
    label: 'דיון מקדמי בין בעלי הדין',
    triggerEvent: 'lastPleadingDate',
    days: 30,
    direction: 'after',
    dayType: 'calendar',
    lastDayRule: 'as_is',
    anchorRule: 'computed',
    recessTreatmentDefault: 'recess_excluded',
    basis: {
      normativeSource: 'תקנה 35(א) לתקנות סדר הדין האזרחי, התשע"ט-2018',
      sourceId: CIVIL_PROCEDURE_REGULATIONS_2018,
      verified: true,
      updatedAt: '2026-08-03',
      explanation:
        'התייעצות בין הצדדים עצמם - לא ישיבה עם בית המשפט - עד 30 יום ממועד המצאת "כתב טענות אחרון". תקנה 1 להגדרות מגדירה "כתב טענות אחרון" כ"כתב תשובה או המועד שחלף להגשתו, לפי המוקדם" - כלומר 30 הימים נספרים מתום 14 הימים להגשת כתב התשובה (ולא ישירות מהמצאת כתב ההגנה), אלא אם ידוע שכתב התשובה הוגש בפועל מוקדם יותר.',
    },
  },
  {
    id: 'civil_questionnaires',
    procedureType: 'civil_claim',
    label: 'שאלונים',
    triggerEvent: 'lastPleadingDate',
    days: 30,
    direction: 'after',
    dayType: 'calendar',
    lastDayRule: 'as_is',
    anchorRule: 'computed',
    recessTreatmentDefault: 'recess_excluded',
    basis: {
      normativeSource: 'תקנה 56(א) לתקנות סדר הדין האזרחי, התשע"ט-2018',
      sourceId: CIVIL_PROCEDURE_REGULATIONS_2018,
      verified: true,
      updatedAt: '2026-08-04',
      explanation:
        'לא יאוחר מ-30 יום ממועד המצאת "כתב טענות אחרון" ניתן לשלוח שאלון לבעל דין אחר (עד 25 שאלות, או 50 בתביעות גדולות/נזקי גוף). התשובה לשאלון תינתן בתצהיר בתוך 30 יום נוספים ממסירתו - אינה שלב נפרד בציר.',
    },
  },
  {
    id: 'civil_document_disclosure',
    procedureType: 'civil_claim',
    label: 'גילוי מסמכים',
    triggerEvent: 'lastPleadingDate',
    days: 30,
    direction: 'after',
    dayType: 'calendar',
    lastDayRule: 'as_is',
    anchorRule: 'computed',
    recessTreatmentDefault: 'recess_excluded',
    basis: {
      normativeSource: 'תקנה 57 לתקנות סדר הדין האזרחי, התשע"ט-2018',
      sourceId: CIVIL_PROCEDURE_REGULATIONS_2018,
      verified: true,
      updatedAt: '2026-08-04',
      explanation:
        'לא יאוחר מ-30 יום ממועד המצאת "כתב טענות אחרון", יחליפו בעלי הדין תצהירי גילוי מסמכים.',
    },
  },
  {
    id: 'civil_document_review',
    procedureType: 'civil_claim',
    label: 'עיון במסמכים',
    triggerEvent: 'documentDisclosureDate',
    days: 30,
    direction: 'after',
    dayType: 'calendar',
    lastDayRule: 'as_is',
    anchorRule: 'computed',
    recessTreatmentDefault: 'recess_excluded',
    basis: {
      normativeSource: 'תקנה 58 לתקנות סדר הדין האזרחי, התשע"ט-2018',
      sourceId: CIVIL_PROCEDURE_REGULATIONS_2018,
      verified: true,
      updatedAt: '2026-08-04',
      explanation:
        'עד 30 יום לאחר שהחליפו בעלי הדין תצהירי גילוי מסמכים (תקנה 57), ישלימו בעלי הדין את הליכי העיון.',
    },
  },
  {
    id: 'civil_motion_list',
    procedureType: 'civil_claim',
    label: 'רשימת בקשות',
    triggerEvent: 'preTrialHearingDate',
    days: 20,
    direction: 'before',
    dayType: 'calendar',
    lastDayRule: 'as_is',
    anchorRule: 'computed',
    recessTreatmentDefault: 'recess_excluded',
    basis: {
      normativeSource: 'תקנה 49(ג) לתקנות סדר הדין האזרחי, התשע"ט-2018',
      sourceId: CIVIL_PROCEDURE_REGULATIONS_2018,
      verified: true,
      updatedAt: '2026-08-04',
      explanation:
        'בעל דין יגיש רשימת בקשות שבהן הוא מבקש שידון בית המשפט, לא יאוחר מ-20 יום לפני ישיבת קדם-המשפט הראשונה.',
    },
  },
  {
    id: 'civil_pretrial_discussion_report',
    procedureType: 'civil_claim',
    label: 'דיווח על הדיון המקדמי',
    triggerEvent: 'preTrialHearingDate',
    days: 20,
    direction: 'before',
    dayType: 'calendar',
    lastDayRule: 'as_is',
    anchorRule: 'computed',
    recessTreatmentDefault: 'recess_excluded',
    basis: {
      normativeSource: 'תקנה 36 לתקנות סדר הדין האזרחי, התשע"ט-2018',
      sourceId: CIVIL_PROCEDURE_REGULATIONS_2018,
      verified: true,
      updatedAt: '2026-08-04',
      explanation:
        'לאחר קיום הדיון המקדמי בין בעלי הדין עצמם (תקנה 35), יגישו בעלי הדין דיווח לבית המשפט על כך, לא יאוחר מ-20 יום לפני ישיבת קדם-המשפט הראשונה - שלב נפרד מהדיון המקדמי עצמו.',
    },
  },
  {
    id: 'civil_witness_list_plaintiff',
    procedureType: 'civil_claim',
    label: 'רשימת עדים - תובע',
    triggerEvent: 'preTrialHearingDate',
    days: 20,
    direction: 'before',
    dayType: 'calendar',
    lastDayRule: 'as_is',
    anchorRule: 'computed',
    recessTreatmentDefault: 'recess_excluded',
    basis: {
      normativeSource: 'תקנה 62 לתקנות סדר הדין האזרחי, התשע"ט-2018',
      sourceId: CIVIL_PROCEDURE_REGULATIONS_2018,
      verified: true,
      updatedAt: '2026-08-04',
      explanation:
        'התובע יגיש את רשימת העדים שבכוונתו להזמין, עד 20 יום לפני ישיבת קדם-המשפט הראשונה.',
    },
  },
  {
    id: 'civil_witness_list_defendant',
    procedureType: 'civil_claim',
    label: 'רשימת עדים - נתבע',
    triggerEvent: 'plaintiffWitnessListDate',
    days: 14,
    direction: 'after',
    dayType: 'calendar',
    lastDayRule: 'as_is',
    anchorRule: 'computed',
    recessTreatmentDefault: 'recess_excluded',
    basis: {
      normativeSource: 'תקנה 62 לתקנות סדר הדין האזרחי, התשע"ט-2018',
      sourceId: CIVIL_PROCEDURE_REGULATIONS_2018,
      verified: true,
      updatedAt: '2026-08-04',
      explanation:
        'הנתבע יגיש את רשימת העדים שבכוונתו להזמין, עד 14 יום לאחר המועד שבו הגיש התובע את רשימתו.',
    },
  },
  {
    id: 'civil_medical_opinion_rebuttal',
    procedureType: 'civil_claim',
    label: 'חוות דעת רפואית נגדית',
    triggerEvent: 'defenseServedDate',
    days: 60,
    direction: 'after',
    dayType: 'calendar',
    lastDayRule: 'as_is',
    anchorRule: 'computed',
    recessTreatmentDefault: 'recess_excluded',
    basis: {
      normativeSource: 'תקנה 87(ג) לתקנות סדר הדין האזרחי, התשע"ט-2018',
      sourceId: CIVIL_PROCEDURE_REGULATIONS_2018,
      verified: true,
      updatedAt: '2026-08-04',
      explanation:
        'רלוונטי רק כשצורפה חוות דעת רפואית לכתב ההגנה (תקנה 87(א)-(ב)). התובע שרוצה לחלוק עליה יגיש חוות דעת נגדית בתוך 60 יום מהיום שהומצאה לו - יום המצאת כתב ההגנה עצמו, שכן חוות הדעת מצורפת אליו.',
      exceptions:
        'חל רק אם צורפה חוות דעת רפואית לכתב ההגנה עצמו; אם לא צורפה - הכלל אינו חל כלל, לא רק שהמועד אינו מחושב.',
    },
  },
  {
    id: 'civil_expert_opinion_non_medical',
    procedureType: 'civil_claim',
    label: 'חוות דעת מומחה (לא-רפואי)',
    triggerEvent: 'evidenceHearingDate',
    days: 90,
    direction: 'before',
    dayType: 'calendar',
    lastDayRule: 'as_is',
    anchorRule: 'computed',
    recessTreatmentDefault: 'recess_excluded',
    basis: {
      normativeSource: 'תקנה 87(ה) לתקנות סדר הדין האזרחי, התשע"ט-2018',
      sourceId: CIVIL_PROCEDURE_REGULATIONS_2018,
      verified: true,
      updatedAt: '2026-08-04',
      explanation:
        'בעל דין שרוצה להוכיח עניין שבמומחיות שאינו רפואי, יגיש חוות דעת מומחה לא יאוחר מ-90 יום לפני מועד שמיעת הראיות.',
    },
  },
  {
    id: 'civil_expert_opinion_rebuttal_non_medical',
    procedureType: 'civil_claim',
    label: 'חוות דעת נגדית (לא-רפואי)',
    triggerEvent: 'evidenceHearingDate',
    days: 30,
    direction: 'before',
    dayType: 'calendar',
    lastDayRule: 'as_is',
    anchorRule: 'computed',
    recessTreatmentDefault: 'recess_excluded',
    basis: {
      normativeSource: 'תקנה 87(ו) לתקנות סדר הדין האזרחי, התשע"ט-2018',
      sourceId: CIVIL_PROCEDURE_REGULATIONS_2018,
      verified: true,
      updatedAt: '2026-08-04',
      explanation:
        'בעל דין שנמסרה לו חוות דעת מומחה כאמור, ורוצה להגיש חוות דעת מטעמו באותו עניין, יגישה לא יאוחר מ-30 יום לפני מועד שמיעת הראיות.',
    },
  },
  {
    id: 'civil_pretrial_hearing',
    procedureType: 'civil_claim',
    label: 'ישיבת קדם-משפט (ראשונה)',
    triggerEvent: 'defenseServedDate',
    days: 0,
    direction: 'after',
    dayType: 'calendar',
    lastDayRule: 'as_is',
    anchorRule: 'court_set',
    recessTreatmentDefault: 'not_applicable',
    basis: {
      normativeSource: 'תקנה 61(א) לתקנות סדר הדין האזרחי, התשע"ט-2018',
      sourceId: CIVIL_PROCEDURE_REGULATIONS_2018,
      verified: true,
      updatedAt: '2026-08-04',
      explanation:
        'התקנה קובעת שהישיבה "תיקבע לאחר שהוגש כתב הגנה וחלף המועד להגשת כתב הטענות האחרון" - ללא מספר ימים קבוע. המועד נקבע בהחלטת בית המשפט; אין נוסחה לחישובו.',
    },
  },
  {
    id: 'civil_witness_affidavits',
    procedureType: 'civil_claim',
    label: 'תצהירי עדות ראשית',
    triggerEvent: 'preTrialHearingDate',
    days: 0,
    direction: 'after',
    dayType: 'calendar',
    lastDayRule: 'as_is',
    anchorRule: 'court_set',
    recessTreatmentDefault: 'not_applicable',
    basis: {
      normativeSource: 'תקנה 67(א1) לתקנות סדר הדין האזרחי, התשע"ט-2018',
      sourceId: CIVIL_PROCEDURE_REGULATIONS_2018,
      verified: true,
      updatedAt: '2026-08-04',
      explanation:
        'התקנה קובעת סנקציה על אי-הגשת תצהיר (מניעת העדת העד) אך אינה קובעת מספר ימים - המועד נקבע בהחלטת בית המשפט כשהוא מורה על הגשת עדות ראשית בכתב.',
    },
  },
];

function deepFreezeRule(rule: LegalDateRule): Readonly<LegalDateRule> {
  Object.freeze(rule.basis);
  return Object.freeze(rule);
}

/** The civil-procedure date rules, in the order of the civil timeline. */
export const LEGAL_DATE_RULES: readonly Readonly<LegalDateRule>[] = Object.freeze(RULES.map(deepFreezeRule));

/** The treatment a rule's count uses when the caller does not choose one. */
export function defaultRecessTreatment(rule: LegalDateRule): RecessTreatment {
  return rule.recessTreatmentDefault === 'not_applicable' ? 'recess_included' : rule.recessTreatmentDefault;
}

/**
 * Applies a rule to its anchor date: counts the rule's days (backwards for `before`) and, for an
 * `after` rule, moves the counted date to the next court day under the same treatment. A `before`
 * date stays as counted, even on a Friday, a Saturday or a holiday. The figures are those of the count.
 */
export function applyLegalDateRule(
  rule: LegalDateRule,
  anchor: string,
  treatmentOverride?: RecessTreatment,
): DayCountResult {
  const treatment = treatmentOverride ?? defaultRecessTreatment(rule);
  const signedDays = rule.direction === 'before' ? -rule.days : rule.days;
  const count = countDaysSkippingRecess(anchor, signedDays, treatment);
  if (rule.direction !== 'after') return count;
  return { ...count, date: rollForwardToCourtDay(count.date, treatment) };
}

/** The rule as it applies to a case: with its days of medical negligence in a claim of that kind. */
export function legalDateRuleForCase(
  rule: Readonly<LegalDateRule>,
  caseRecord: { medicalNegligence?: boolean },
): Readonly<LegalDateRule> {
  if (caseRecord.medicalNegligence !== true || rule.medicalNegligenceDays === undefined) return rule;
  return { ...rule, days: rule.medicalNegligenceDays };
}

/** The rule with this id; an id outside the table is a programming error and throws. */
export function getLegalDateRule(id: string): Readonly<LegalDateRule> {
  const rule = LEGAL_DATE_RULES.find((r) => r.id === id);
  if (!rule) throw new Error(`legal date rule not found: ${id}`);
  return rule;
}

/** The first rule of a procedure tied to a kind of filing; nothing without a kind of filing. */
export function findLegalDateRuleForDirective(
  procedureType: ProcedureType,
  submissionType?: SubmissionType | null,
): Readonly<LegalDateRule> | undefined {
  if (!submissionType) return undefined;
  return LEGAL_DATE_RULES.find(
    (r) => r.procedureType === procedureType && r.appliesToSubmissionType === submissionType,
  );
}
