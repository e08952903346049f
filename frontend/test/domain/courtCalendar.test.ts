import { describe, expect, it } from 'vitest';
import {
  COURT_RECESS_CALENDAR,
  HEBREW_CALENDAR_FIRST_YEAR,
  HEBREW_CALENDAR_LAST_YEAR,
  LEGAL_DATE_RULES,
  addCalendarDays,
  applyLegalDateRule,
  countDaysSkippingRecess,
  courtHolidaysForYear,
  findLegalDateRuleForDirective,
  getLegalDateRule,
  isCourtHoliday,
  recessInfoForDate,
  recessYearFromHebrewCalendar,
  rollForwardToCourtDay,
  type CourtRecessYear,
} from '../../src/domain/caseOverallStatus';

const SUMMER = 'פגרת קיץ';
const SUKKOT = 'פגרת סוכות';
const PASSOVER = 'פגרת פסח';

// The recess dates the courts published for 2024 to 2032.
const PUBLISHED: Record<number, CourtRecessYear> = {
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

/** Day of the week, 0 for Sunday, computed independently of the module under test. */
function weekday(date: string): number {
  return new Date(`${date}T12:00:00Z`).getUTCDay();
}

function daysBetween(from: string, to: string): number {
  return Math.round((Date.parse(`${to}T00:00:00Z`) - Date.parse(`${from}T00:00:00Z`)) / 86_400_000);
}

const rule = (id: string) => getLegalDateRule(id);

describe('recess calendar', () => {
  it('holds the published years exactly as published', () => {
    for (const [year, row] of Object.entries(PUBLISHED)) {
      expect(COURT_RECESS_CALENDAR[Number(year)]).toEqual(row);
    }
  });

  it('reproduces every published year from the Hebrew calendar', () => {
    for (const [year, row] of Object.entries(PUBLISHED)) {
      expect(recessYearFromHebrewCalendar(Number(year))).toEqual(row);
    }
  });

  it('agrees with the Hebrew calendar of the platform for every year from 2000 to 2100', () => {
    // This test runtime's ICU data is recent; the desktop engine's older ICU places 2046 a day late,
    // which is why the table is computed by arithmetic rather than by Intl.
    const hebrew = new Intl.DateTimeFormat('en-u-ca-hebrew-nu-latn', {
      timeZone: 'UTC',
      month: 'long',
      day: 'numeric',
    });
    const hebrewDate = (date: string) => {
      const parts = hebrew.formatToParts(new Date(`${date}T12:00:00Z`));
      return `${parts.find((p) => p.type === 'day')?.value} ${parts.find((p) => p.type === 'month')?.value}`;
    };
    for (let year = HEBREW_CALENDAR_FIRST_YEAR; year <= HEBREW_CALENDAR_LAST_YEAR; year++) {
      const row = recessYearFromHebrewCalendar(year);
      expect(row && hebrewDate(row.sukkotStart), String(year)).toBe('14 Tishri');
      expect(row && hebrewDate(row.sukkotEnd), String(year)).toBe('22 Tishri');
      expect(row && hebrewDate(row.passoverStart), String(year)).toBe('14 Nisan');
      expect(row && hebrewDate(row.passoverEnd), String(year)).toBe('21 Nisan');
      expect(COURT_RECESS_CALENDAR[year]).toEqual(row);
    }
  });

  it('computes every year from 2000 to 2100 and no other', () => {
    const years = Object.keys(COURT_RECESS_CALENDAR).map(Number);
    expect(years[0]).toBe(HEBREW_CALENDAR_FIRST_YEAR);
    expect(years.at(-1)).toBe(HEBREW_CALENDAR_LAST_YEAR);
    expect(years).toHaveLength(101);
    expect(COURT_RECESS_CALENDAR[1999]).toBeUndefined();
    expect(COURT_RECESS_CALENDAR[2101]).toBeUndefined();
  });

  it('keeps the fixed shape of the Hebrew year in every computed row', () => {
    for (let year = HEBREW_CALENDAR_FIRST_YEAR; year <= HEBREW_CALENDAR_LAST_YEAR; year++) {
      const row = COURT_RECESS_CALENDAR[year];
      expect(row, String(year)).toBeDefined();
      if (!row) continue;
      for (const date of Object.values(row)) expect(date.slice(0, 4)).toBe(String(year));
      expect(daysBetween(row.sukkotStart, row.sukkotEnd)).toBe(8);
      expect(daysBetween(row.passoverStart, row.passoverEnd)).toBe(7);
      // 15 Nisan to 15 Tishrei is always 177 days.
      expect(daysBetween(row.passoverStart, row.sukkotStart)).toBe(177);
      // The New Year never falls on a Sunday, a Wednesday or a Friday;
      // the first day of Passover never on a Monday, a Wednesday or a Friday.
      expect([0, 3, 5]).not.toContain(weekday(addCalendarDays(row.sukkotStart, -13)));
      expect([1, 3, 5]).not.toContain(weekday(addCalendarDays(row.passoverStart, 1)));
    }
  });

  it.each([
    // year, first day of Passover, the New Year
    [2000, '2000-04-20', '2000-09-30'],
    [2019, '2019-04-20', '2019-09-30'],
    [2023, '2023-04-06', '2023-09-16'],
    [2046, '2046-04-21', '2046-10-01'],
  ])('places the recesses of %i around its holidays', (year, passoverDay1, newYear) => {
    const row = COURT_RECESS_CALENDAR[year];
    expect(row?.passoverStart).toBe(addCalendarDays(passoverDay1, -1));
    expect(row?.sukkotStart).toBe(addCalendarDays(newYear, 13));
  });

  // Whole rows far from the published years, as an independent Hebrew calendar program gives 14 and
  // 22 Tishrei and 14 and 21 Nisan (and as Gauss's formula for Passover confirms).
  it.each([
    [2001, '2001-10-01', '2001-10-09', '2001-04-07', '2001-04-14'],
    [2005, '2005-10-17', '2005-10-25', '2005-04-23', '2005-04-30'],
    [2013, '2013-09-18', '2013-09-26', '2013-03-25', '2013-04-01'],
    [2021, '2021-09-20', '2021-09-28', '2021-03-27', '2021-04-03'],
    [2038, '2038-10-13', '2038-10-21', '2038-04-19', '2038-04-26'],
    [2062, '2062-10-18', '2062-10-26', '2062-04-24', '2062-05-01'],
    [2076, '2076-10-11', '2076-10-19', '2076-04-17', '2076-04-24'],
    [2089, '2089-09-18', '2089-09-26', '2089-03-25', '2089-04-01'],
    [2099, '2099-09-28', '2099-10-06', '2099-04-04', '2099-04-11'],
  ])('knows the recesses of %i', (year, sukkotStart, sukkotEnd, passoverStart, passoverEnd) => {
    expect(COURT_RECESS_CALENDAR[year]).toEqual({ sukkotStart, sukkotEnd, passoverStart, passoverEnd });
  });

  it('derives holidays that fall where the Hebrew calendar puts them in a far year', () => {
    // 2062: the New Year on a Thursday and Friday, Passover on a Tuesday, Shavuot on a Wednesday.
    expect(courtHolidaysForYear(2062)).toEqual([
      '2062-10-05',
      '2062-10-06',
      '2062-10-14',
      '2062-10-19',
      '2062-10-26',
      '2062-04-25',
      '2062-05-01',
      '2062-06-14',
    ]);
  });

  it.each([
    ['2026-07-20', { inRecess: false, sukkotPassoverDataAvailable: true }],
    ['2026-07-21', { inRecess: true, rangeLabel: SUMMER, rangeEnd: '2026-09-05', sukkotPassoverDataAvailable: true }],
    ['2026-09-05', { inRecess: true, rangeLabel: SUMMER, rangeEnd: '2026-09-05', sukkotPassoverDataAvailable: true }],
    ['2026-09-06', { inRecess: false, sukkotPassoverDataAvailable: true }],
    ['2026-09-24', { inRecess: false, sukkotPassoverDataAvailable: true }],
    ['2026-09-25', { inRecess: true, rangeLabel: SUKKOT, rangeEnd: '2026-10-03', sukkotPassoverDataAvailable: true }],
    ['2026-10-03', { inRecess: true, rangeLabel: SUKKOT, rangeEnd: '2026-10-03', sukkotPassoverDataAvailable: true }],
    ['2026-10-04', { inRecess: false, sukkotPassoverDataAvailable: true }],
    ['2026-04-01', { inRecess: true, rangeLabel: PASSOVER, rangeEnd: '2026-04-08', sukkotPassoverDataAvailable: true }],
    ['2026-04-09', { inRecess: false, sukkotPassoverDataAvailable: true }],
    ['2033-10-10', { inRecess: true, rangeLabel: SUKKOT, rangeEnd: '2033-10-15', sukkotPassoverDataAvailable: true }],
    ['2019-04-20', { inRecess: true, rangeLabel: PASSOVER, rangeEnd: '2019-04-26', sukkotPassoverDataAvailable: true }],
    // A year outside the calendar: only the summer recess is known.
    ['2101-04-25', { inRecess: false, sukkotPassoverDataAvailable: false }],
    ['2101-08-01', { inRecess: true, rangeLabel: SUMMER, rangeEnd: '2101-09-05', sukkotPassoverDataAvailable: true }],
    ['1999-07-21', { inRecess: true, rangeLabel: SUMMER, rangeEnd: '1999-09-05', sukkotPassoverDataAvailable: true }],
    ['1999-10-01', { inRecess: false, sukkotPassoverDataAvailable: false }],
  ])('recessInfoForDate(%s)', (date, expected) => {
    expect(recessInfoForDate(date)).toEqual(expected);
  });
});

describe('court holidays', () => {
  it('derives the eight holidays of a year from its recess dates', () => {
    // The New Year (2 days), the Day of Atonement, Sukkot, its last day, Passover, its seventh day, Shavuot.
    expect(courtHolidaysForYear(2026)).toEqual([
      '2026-09-12',
      '2026-09-13',
      '2026-09-21',
      '2026-09-26',
      '2026-10-03',
      '2026-04-02',
      '2026-04-08',
      '2026-05-22',
    ]);
    expect(courtHolidaysForYear(2033)).toEqual([
      '2033-09-24',
      '2033-09-25',
      '2033-10-03',
      '2033-10-08',
      '2033-10-15',
      '2033-04-14',
      '2033-04-20',
      '2033-06-03',
    ]);
  });

  it('knows no holidays in a year outside the calendar', () => {
    expect(courtHolidaysForYear(1999)).toEqual([]);
    expect(courtHolidaysForYear(2101)).toEqual([]);
    expect(courtHolidaysForYear(Number.NaN)).toEqual([]);
  });

  it('hands out a fresh list each time', () => {
    const list = courtHolidaysForYear(2026);
    list.length = 0;
    expect(courtHolidaysForYear(2026)).toHaveLength(8);
  });

  it.each([
    ['2026-09-21', true],
    ['2026-05-22', true],
    ['2026-09-22', false],
    ['2027-09-21', false],
    ['2101-09-21', false],
  ])('isCourtHoliday(%s) is %s', (date, expected) => {
    expect(isCourtHoliday(date)).toBe(expected);
  });
});

describe('countDaysSkippingRecess', () => {
  it.each([
    // anchor, days, expected date, recess days skipped, ranges
    ['2026-06-01', 60, '2026-09-16', 47, [SUMMER]],
    // An anchor inside a recess: the count starts after it.
    ['2026-07-25', 14, '2026-09-19', 42, [SUMMER]],
    // Across Sukkot: the Day of Atonement (2026-09-21) still counts.
    ['2026-09-20', 14, '2026-10-13', 9, [SUKKOT]],
    ['2026-03-20', 14, '2026-04-11', 8, [PASSOVER]],
    // Backwards over the summer.
    ['2026-09-10', -20, '2026-07-05', 47, [SUMMER]],
    // Across two recesses in one count, in the order met.
    ['2026-08-20', 20, '2026-10-04', 25, [SUMMER, SUKKOT]],
    ['2026-10-04', -20, '2026-07-20', 56, [SUKKOT, SUMMER]],
    // Across the turn of a year.
    ['2026-12-20', 30, '2027-01-19', 0, []],
  ] as const)('%s %+d days', (anchor, days, date, skipped, ranges) => {
    expect(countDaysSkippingRecess(anchor, days, 'recess_excluded')).toEqual({
      date,
      recessDaysSkipped: skipped,
      recessRangesInvolved: ranges,
      yearDataMissing: false,
    });
  });

  it('counts plain calendar days when recess days are included', () => {
    expect(countDaysSkippingRecess('2026-06-01', 60, 'recess_included')).toEqual({
      date: '2026-07-31',
      recessDaysSkipped: 0,
      recessRangesInvolved: [],
      yearDataMissing: false,
    });
    expect(countDaysSkippingRecess('2026-03-01', -1, 'recess_included').date).toBe('2026-02-28');
  });

  it.each(['2026-08-01', '2026-09-25', '2101-03-01', '1999-12-31'])(
    'returns the anchor %s unchanged for zero days',
    (anchor) => {
      for (const treatment of ['recess_excluded', 'recess_included'] as const) {
        expect(countDaysSkippingRecess(anchor, 0, treatment)).toEqual({
          date: anchor,
          recessDaysSkipped: 0,
          recessRangesInvolved: [],
          yearDataMissing: false,
        });
      }
    },
  );

  it('reports a year without recess dates that the count stepped over', () => {
    expect(countDaysSkippingRecess('2100-12-15', 30, 'recess_excluded')).toEqual({
      date: '2101-01-14',
      recessDaysSkipped: 0,
      recessRangesInvolved: [],
      yearDataMissing: true,
    });
    expect(countDaysSkippingRecess('2000-01-10', -30, 'recess_excluded').yearDataMissing).toBe(true);
    // The summer recess of such a year is still skipped; the day counted after it is not known to be free.
    expect(countDaysSkippingRecess('2101-07-25', 1, 'recess_excluded')).toEqual({
      date: '2101-09-06',
      recessDaysSkipped: 42,
      recessRangesInvolved: [SUMMER],
      yearDataMissing: true,
    });
  });

  it('counts exactly the non-recess days and never ends in a recess, in either direction', () => {
    for (let anchor = '2026-01-01'; anchor < '2028-01-01'; anchor = addCalendarDays(anchor, 3)) {
      for (const days of [1, 7, 30, 60, -20, -90]) {
        const result = countDaysSkippingRecess(anchor, days, 'recess_excluded');
        expect(recessInfoForDate(result.date).inRecess).toBe(false);
        const step = days > 0 ? 1 : -1;
        let counted = 0;
        let skipped = 0;
        for (let d = anchor; d !== result.date; ) {
          d = addCalendarDays(d, step);
          if (recessInfoForDate(d).inRecess) skipped++;
          else counted++;
        }
        expect(counted).toBe(Math.abs(days));
        expect(skipped).toBe(result.recessDaysSkipped);
      }
    }
  });
});

describe('rollForwardToCourtDay', () => {
  it.each([
    // From the first day of the summer recess to the first Sunday after it.
    ['2026-07-21', 'recess_excluded', '2026-09-06'],
    // A Friday, then a Saturday that is also the last day of Sukkot.
    ['2026-10-02', 'recess_included', '2026-10-04'],
    // Recess days are court days when the recess is included.
    ['2026-07-21', 'recess_included', '2026-07-21'],
    // A Saturday followed by the second day of the New Year.
    ['2026-09-12', 'recess_excluded', '2026-09-14'],
    // A weekday holiday: the Day of Atonement.
    ['2026-09-21', 'recess_included', '2026-09-22'],
    // Shavuot on a Friday, then the Saturday.
    ['2026-05-22', 'recess_excluded', '2026-05-24'],
    // A court day stays.
    ['2026-09-16', 'recess_excluded', '2026-09-16'],
    // In a year outside the calendar only the summer and the weekend are known.
    ['2101-01-14', 'recess_excluded', '2101-01-16'],
  ] as const)('%s with %s gives %s', (date, treatment, expected) => {
    expect(rollForwardToCourtDay(date, treatment)).toBe(expected);
  });

  it('skips the recess by default', () => {
    expect(rollForwardToCourtDay('2026-04-03')).toBe('2026-04-09');
  });
});

describe('applyLegalDateRule', () => {
  it('counts the defence statement over the summer recess', () => {
    expect(applyLegalDateRule(rule('civil_defense_statement'), '2026-06-01')).toEqual({
      date: '2026-09-16',
      recessDaysSkipped: 47,
      recessRangesInvolved: [SUMMER],
      yearDataMissing: false,
    });
  });

  it('rolls a plain calendar count off the weekend, into the summer recess', () => {
    expect(applyLegalDateRule(rule('civil_defense_statement'), '2026-06-01', 'recess_included')).toEqual({
      date: '2026-08-02',
      recessDaysSkipped: 0,
      recessRangesInvolved: [],
      yearDataMissing: false,
    });
  });

  it.each([
    // An anchor inside the summer recess, ending on a Saturday.
    ['civil_reply_statement', '2026-07-25', '2026-09-20', 42],
    // Across Passover, ending on a Saturday.
    ['civil_reply_statement', '2026-03-20', '2026-04-12', 8],
    // Backwards: no roll forward, even on a Saturday.
    ['civil_motion_list', '2026-09-10', '2026-07-05', 47],
    ['civil_motion_list', '2026-09-09', '2026-07-04', 47],
  ])('%s from %s gives %s', (id, anchor, date, skipped) => {
    const result = applyLegalDateRule(rule(id), anchor);
    expect(result.date).toBe(date);
    expect(result.recessDaysSkipped).toBe(skipped);
  });

  it('keeps the count figures when the roll forward leaves a recess', () => {
    // Zero days on a summer Saturday: counted nothing, still rolled out of the recess.
    expect(applyLegalDateRule(rule('civil_pretrial_hearing'), '2026-08-01', 'recess_excluded')).toEqual({
      date: '2026-09-06',
      recessDaysSkipped: 0,
      recessRangesInvolved: [],
      yearDataMissing: false,
    });
    // A court-set rule counts recess days by default, so only the weekend moves it.
    expect(applyLegalDateRule(rule('civil_pretrial_hearing'), '2026-08-01').date).toBe('2026-08-02');
  });

  it('counts into the computed years as into the published ones', () => {
    expect(applyLegalDateRule(rule('civil_inter_party_conference'), '2032-12-15')).toEqual({
      date: '2033-01-16',
      recessDaysSkipped: 0,
      recessRangesInvolved: [],
      yearDataMissing: false,
    });
    // 60 days from 2033-09-10 step over the Sukkot recess of 2033 (2033-10-07 to 2033-10-15).
    expect(applyLegalDateRule(rule('civil_defense_statement'), '2033-09-10')).toEqual({
      date: '2033-11-20',
      recessDaysSkipped: 9,
      recessRangesInvolved: [SUKKOT],
      yearDataMissing: false,
    });
  });

  it('behaves as the published table says for a year outside the calendar', () => {
    // Friday 2101-01-14 moves to Sunday: that year has no known holidays.
    expect(applyLegalDateRule(rule('civil_inter_party_conference'), '2100-12-15')).toEqual({
      date: '2101-01-16',
      recessDaysSkipped: 0,
      recessRangesInvolved: [],
      yearDataMissing: true,
    });
  });
});

describe('text that is not a date', () => {
  const notDates = ['2026-02-31', '31/12/2026', '', '2026-13-01', '2026-1-5', 'not a date', '0000-01-01'];

  it.each(notDates)('%j never throws and never turns into another day', (text) => {
    expect(addCalendarDays(text, 5)).toBe(text);
    expect(countDaysSkippingRecess(text, 5, 'recess_excluded')).toEqual({
      date: text,
      recessDaysSkipped: 0,
      recessRangesInvolved: [],
      yearDataMissing: false,
    });
    expect(countDaysSkippingRecess(text, 5, 'recess_included').date).toBe(text);
    expect(rollForwardToCourtDay(text)).toBe(text);
    expect(recessInfoForDate(text)).toEqual({ inRecess: false, sukkotPassoverDataAvailable: false });
    expect(isCourtHoliday(text)).toBe(false);
    expect(applyLegalDateRule(rule('civil_defense_statement'), text).date).toBe(text);
  });

  it('treats a count that is no number as no count, and drops a fraction', () => {
    for (const days of [Number.NaN, Number.POSITIVE_INFINITY, Number.NEGATIVE_INFINITY]) {
      expect(countDaysSkippingRecess('2026-06-01', days, 'recess_excluded').date).toBe('2026-06-01');
      expect(addCalendarDays('2026-06-01', days)).toBe('2026-06-01');
    }
    expect(addCalendarDays('2026-06-01', 1.9)).toBe('2026-06-02');
    expect(countDaysSkippingRecess('2026-06-01', -1.9, 'recess_excluded').date).toBe('2026-05-31');
  });

  it('answers no date for a count beyond the year 9999', () => {
    expect(addCalendarDays('9999-12-31', 1)).toBe('');
    expect(addCalendarDays('0001-01-01', -1)).toBe('');
    expect(countDaysSkippingRecess('2026-01-01', 1e9, 'recess_excluded').date).toBe('');
    expect(countDaysSkippingRecess('2026-01-01', -1e9, 'recess_included').date).toBe('');
    expect(addCalendarDays('9999-12-30', 1)).toBe('9999-12-31');
  });
});

describe('LEGAL_DATE_RULES', () => {
  it.each([
    // id, anchor, days, direction, anchor rule, default recess treatment
    ['civil_defense_statement', 'claimServedDate', 60, 'after', 'computed', 'recess_excluded'],
    ['civil_reply_statement', 'defenseServedDate', 14, 'after', 'computed', 'recess_excluded'],
    ['civil_inter_party_conference', 'lastPleadingDate', 30, 'after', 'computed', 'recess_excluded'],
    ['civil_questionnaires', 'lastPleadingDate', 30, 'after', 'computed', 'recess_excluded'],
    ['civil_document_disclosure', 'lastPleadingDate', 30, 'after', 'computed', 'recess_excluded'],
    ['civil_document_review', 'documentDisclosureDate', 30, 'after', 'computed', 'recess_excluded'],
    ['civil_motion_list', 'preTrialHearingDate', 20, 'before', 'computed', 'recess_excluded'],
    ['civil_pretrial_discussion_report', 'preTrialHearingDate', 20, 'before', 'computed', 'recess_excluded'],
    ['civil_witness_list_plaintiff', 'preTrialHearingDate', 20, 'before', 'computed', 'recess_excluded'],
    ['civil_witness_list_defendant', 'plaintiffWitnessListDate', 14, 'after', 'computed', 'recess_excluded'],
    ['civil_medical_opinion_rebuttal', 'defenseServedDate', 60, 'after', 'computed', 'recess_excluded'],
    ['civil_expert_opinion_non_medical', 'evidenceHearingDate', 90, 'before', 'computed', 'recess_excluded'],
    ['civil_expert_opinion_rebuttal_non_medical', 'evidenceHearingDate', 30, 'before', 'computed', 'recess_excluded'],
    ['civil_pretrial_hearing', 'defenseServedDate', 0, 'after', 'court_set', 'not_applicable'],
    ['civil_witness_affidavits', 'preTrialHearingDate', 0, 'after', 'court_set', 'not_applicable'],
  ])('%s', (id, triggerEvent, days, direction, anchorRule, recessTreatmentDefault) => {
    const index = LEGAL_DATE_RULES.findIndex((r) => r.id === id);
    expect(LEGAL_DATE_RULES[index]).toMatchObject({ triggerEvent, days, direction, anchorRule, recessTreatmentDefault });
  });

  it('lists the fifteen rules in the order of the civil timeline', () => {
    expect(LEGAL_DATE_RULES.map((r) => r.id)).toEqual([
      'civil_defense_statement',
      'civil_reply_statement',
      'civil_inter_party_conference',
      'civil_questionnaires',
      'civil_document_disclosure',
      'civil_document_review',
      'civil_motion_list',
      'civil_pretrial_discussion_report',
      'civil_witness_list_plaintiff',
      'civil_witness_list_defendant',
      'civil_medical_opinion_rebuttal',
      'civil_expert_opinion_non_medical',
      'civil_expert_opinion_rebuttal_non_medical',
      'civil_pretrial_hearing',
      'civil_witness_affidavits',
    ]);
  });

  it('gives every rule its fields in order, its provision and a reviewed basis', () => {
    for (const r of LEGAL_DATE_RULES) {
      const keys = Object.keys(r).filter(
        (k) => k !== 'appliesToSubmissionType' && k !== 'earliestFrom' && k !== 'medicalNegligenceDays',
      );
      expect(keys).toEqual([
        'id',
        'procedureType',
        'label',
        'triggerEvent',
        'days',
        'direction',
        'dayType',
        'lastDayRule',
        'anchorRule',
        'recessTreatmentDefault',
        'basis',
      ]);
      expect(r).toMatchObject({ procedureType: 'civil_claim', dayType: 'calendar', lastDayRule: 'as_is' });
      expect(r.basis.sourceId).toBe('civil-procedure-regulations-2018');
      expect(r.basis.verified).toBe(true);
      expect(r.basis.normativeSource).toMatch(/^תקנה .* לתקנות סדר הדין האזרחי, התשע"ט-2018$/);
      expect(r.basis.updatedAt).toBe(r.id === 'civil_inter_party_conference' ? '2026-08-03' : '2026-08-04');
      expect(r.basis.explanation.length).toBeGreaterThan(40);
      if (r.anchorRule === 'court_set') expect(r.days).toBe(0);
    }
    // Only the defence counts from a date (the service of the claim) that another (its filing) bounds.
    expect(LEGAL_DATE_RULES.filter((r) => r.earliestFrom !== undefined).map((r) => [r.id, r.earliestFrom])).toEqual([
      ['civil_defense_statement', 'filingDate'],
    ]);
    // And only the defence has other days in a claim of medical negligence.
    expect(LEGAL_DATE_RULES.filter((r) => r.medicalNegligenceDays !== undefined).map((r) => [r.id, r.medicalNegligenceDays])).toEqual([
      ['civil_defense_statement', 120],
    ]);
    expect(LEGAL_DATE_RULES.filter((r) => r.basis.exceptions !== undefined).map((r) => r.id)).toEqual([
      'civil_defense_statement',
      'civil_medical_opinion_rebuttal',
    ]);
  });

  it('keeps the texts as written, quotes and all', () => {
    expect(rule('civil_defense_statement').label).toBe('כתב הגנה');
    expect(rule('civil_defense_statement').basis.normativeSource).toBe('תקנה 9(ב) לתקנות סדר הדין האזרחי, התשע"ט-2018');
    expect(rule('civil_witness_affidavits').basis.normativeSource).toBe(
      'תקנה 67(א1) לתקנות סדר הדין האזרחי, התשע"ט-2018',
    );
    expect(rule('civil_expert_opinion_non_medical').label).toBe('חוות דעת מומחה (לא-רפואי)');
    expect(rule('civil_reply_statement').basis.explanation).toBe(
      'זכות רשות של התובע (לא חובה), עד 14 יום ממועד המצאת כתב ההגנה, עד 3 עמודים',
    );
    expect(rule('civil_document_disclosure').basis.explanation).toBe(
      'לא יאוחר מ-30 יום ממועד המצאת "כתב טענות אחרון", יחליפו בעלי הדין תצהירי גילוי מסמכים.',
    );
    // A name from the code is never shown to the user.
    expect(rule('civil_inter_party_conference').basis.explanation).toMatch(/מוקדם יותר\.$/);
  });

  it.each([
    // id, label, provision, explanation
    [
      'civil_defense_statement',
      'כתב הגנה',
      'תקנה 9(ב) לתקנות סדר הדין האזרחי, התשע"ט-2018',
      'עד 60 יום ממועד המצאת כתב התביעה לנתבע (בתביעת רשלנות רפואית: 120 יום). בית המשפט רשאי להאריך אם השתכנע שקיימים טעמים המצדיקים זאת. תביעה שכנגד, הודעה לצד שלישי, וטענות מקדמיות מוגשות באותו מועד עצמו - הן חלק מכתב ההגנה או נלוות אליו, לא הליכים בעלי מועד עצמאי (תקנות 13, 21, 22-23, 28).',
    ],
    [
      'civil_reply_statement',
      'כתב תשובה',
      'תקנה 18 לתקנות סדר הדין האזרחי, התשע"ט-2018',
      'זכות רשות של התובע (לא חובה), עד 14 יום ממועד המצאת כתב ההגנה, עד 3 עמודים',
    ],
    [
      'civil_inter_party_conference',
      'דיון מקדמי בין בעלי הדין',
      'תקנה 35(א) לתקנות סדר הדין האזרחי, התשע"ט-2018',
      'התייעצות בין הצדדים עצמם - לא ישיבה עם בית המשפט - עד 30 יום ממועד המצאת "כתב טענות אחרון". תקנה 1 להגדרות מגדירה "כתב טענות אחרון" כ"כתב תשובה או המועד שחלף להגשתו, לפי המוקדם" - כלומר 30 הימים נספרים מתום 14 הימים להגשת כתב התשובה (ולא ישירות מהמצאת כתב ההגנה), אלא אם ידוע שכתב התשובה הוגש בפועל מוקדם יותר.',
    ],
    [
      'civil_questionnaires',
      'שאלונים',
      'תקנה 56(א) לתקנות סדר הדין האזרחי, התשע"ט-2018',
      'לא יאוחר מ-30 יום ממועד המצאת "כתב טענות אחרון" ניתן לשלוח שאלון לבעל דין אחר (עד 25 שאלות, או 50 בתביעות גדולות/נזקי גוף). התשובה לשאלון תינתן בתצהיר בתוך 30 יום נוספים ממסירתו - אינה שלב נפרד בציר.',
    ],
    [
      'civil_document_disclosure',
      'גילוי מסמכים',
      'תקנה 57 לתקנות סדר הדין האזרחי, התשע"ט-2018',
      'לא יאוחר מ-30 יום ממועד המצאת "כתב טענות אחרון", יחליפו בעלי הדין תצהירי גילוי מסמכים.',
    ],
    [
      'civil_document_review',
      'עיון במסמכים',
      'תקנה 58 לתקנות סדר הדין האזרחי, התשע"ט-2018',
      'עד 30 יום לאחר שהחליפו בעלי הדין תצהירי גילוי מסמכים (תקנה 57), ישלימו בעלי הדין את הליכי העיון.',
    ],
    [
      'civil_motion_list',
      'רשימת בקשות',
      'תקנה 49(ג) לתקנות סדר הדין האזרחי, התשע"ט-2018',
      'בעל דין יגיש רשימת בקשות שבהן הוא מבקש שידון בית המשפט, לא יאוחר מ-20 יום לפני ישיבת קדם-המשפט הראשונה.',
    ],
    [
      'civil_pretrial_discussion_report',
      'דיווח על הדיון המקדמי',
      'תקנה 36 לתקנות סדר הדין האזרחי, התשע"ט-2018',
      'לאחר קיום הדיון המקדמי בין בעלי הדין עצמם (תקנה 35), יגישו בעלי הדין דיווח לבית המשפט על כך, לא יאוחר מ-20 יום לפני ישיבת קדם-המשפט הראשונה - שלב נפרד מהדיון המקדמי עצמו.',
    ],
    [
      'civil_witness_list_plaintiff',
      'רשימת עדים - תובע',
      'תקנה 62 לתקנות סדר הדין האזרחי, התשע"ט-2018',
      'התובע יגיש את רשימת העדים שבכוונתו להזמין, עד 20 יום לפני ישיבת קדם-המשפט הראשונה.',
    ],
    [
      'civil_witness_list_defendant',
      'רשימת עדים - נתבע',
      'תקנה 62 לתקנות סדר הדין האזרחי, התשע"ט-2018',
      'הנתבע יגיש את רשימת העדים שבכוונתו להזמין, עד 14 יום לאחר המועד שבו הגיש התובע את רשימתו.',
    ],
    [
      'civil_medical_opinion_rebuttal',
      'חוות דעת רפואית נגדית',
      'תקנה 87(ג) לתקנות סדר הדין האזרחי, התשע"ט-2018',
      'רלוונטי רק כשצורפה חוות דעת רפואית לכתב ההגנה (תקנה 87(א)-(ב)). התובע שרוצה לחלוק עליה יגיש חוות דעת נגדית בתוך 60 יום מהיום שהומצאה לו - יום המצאת כתב ההגנה עצמו, שכן חוות הדעת מצורפת אליו.',
    ],
    [
      'civil_expert_opinion_non_medical',
      'חוות דעת מומחה (לא-רפואי)',
      'תקנה 87(ה) לתקנות סדר הדין האזרחי, התשע"ט-2018',
      'בעל דין שרוצה להוכיח עניין שבמומחיות שאינו רפואי, יגיש חוות דעת מומחה לא יאוחר מ-90 יום לפני מועד שמיעת הראיות.',
    ],
    [
      'civil_expert_opinion_rebuttal_non_medical',
      'חוות דעת נגדית (לא-רפואי)',
      'תקנה 87(ו) לתקנות סדר הדין האזרחי, התשע"ט-2018',
      'בעל דין שנמסרה לו חוות דעת מומחה כאמור, ורוצה להגיש חוות דעת מטעמו באותו עניין, יגישה לא יאוחר מ-30 יום לפני מועד שמיעת הראיות.',
    ],
    [
      'civil_pretrial_hearing',
      'ישיבת קדם-משפט (ראשונה)',
      'תקנה 61(א) לתקנות סדר הדין האזרחי, התשע"ט-2018',
      'התקנה קובעת שהישיבה "תיקבע לאחר שהוגש כתב הגנה וחלף המועד להגשת כתב הטענות האחרון" - ללא מספר ימים קבוע. המועד נקבע בהחלטת בית המשפט; אין נוסחה לחישובו.',
    ],
    [
      'civil_witness_affidavits',
      'תצהירי עדות ראשית',
      'תקנה 67(א1) לתקנות סדר הדין האזרחי, התשע"ט-2018',
      'התקנה קובעת סנקציה על אי-הגשת תצהיר (מניעת העדת העד) אך אינה קובעת מספר ימים - המועד נקבע בהחלטת בית המשפט כשהוא מורה על הגשת עדות ראשית בכתב.',
    ],
  ])('%s keeps its label, provision and explanation letter for letter', (id, label, normativeSource, explanation) => {
    const { basis } = rule(id);
    expect(rule(id).label).toBe(label);
    expect(basis.normativeSource).toBe(normativeSource);
    expect(basis.explanation).toBe(explanation);
  });

  it('keeps the two exceptions letter for letter', () => {
    expect(rule('civil_defense_statement').basis.exceptions).toBe(
      'בתביעת רשלנות רפואית: 120 יום במקום 60 (תקנה 9(ב) סיפא). בית המשפט רשאי להאריך את המועד מטעמים מיוחדים שיירשמו.',
    );
    expect(rule('civil_medical_opinion_rebuttal').basis.exceptions).toBe(
      'חל רק אם צורפה חוות דעת רפואית לכתב ההגנה עצמו; אם לא צורפה - הכלל אינו חל כלל, לא רק שהמועד אינו מחושב.',
    );
  });

  it('cannot be changed by a caller', () => {
    expect(Object.isFrozen(LEGAL_DATE_RULES)).toBe(true);
    expect(Object.isFrozen(LEGAL_DATE_RULES[0])).toBe(true);
    expect(Object.isFrozen(LEGAL_DATE_RULES[0]?.basis)).toBe(true);
    expect(Object.isFrozen(COURT_RECESS_CALENDAR)).toBe(true);
    expect(Object.isFrozen(COURT_RECESS_CALENDAR[2026])).toBe(true);
  });

  it('refuses an unknown rule id', () => {
    expect(() => getLegalDateRule('civil_nothing')).toThrow('legal date rule not found: civil_nothing');
  });

  it.each([
    ['civil_claim', 'statement_of_response', 'civil_defense_statement'],
    ['civil_claim', 'preliminary_response', undefined],
    ['civil_claim', undefined, undefined],
    ['administrative_petition', 'statement_of_response', undefined],
    ['hcj_petition', 'statement_of_response', undefined],
  ] as const)('findLegalDateRuleForDirective(%s, %s)', (procedureType, submissionType, expected) => {
    expect(findLegalDateRuleForDirective(procedureType, submissionType)?.id).toBe(expected);
  });
});
