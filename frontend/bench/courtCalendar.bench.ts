// The court calendar under the due dates and the civil timeline: applying every date rule to an
// anchor, one long count across the recesses, the recess table of 2000-2100 computed at start-up,
// and an absurd count that must stay bounded rather than hang the page.

import { bench, describe } from 'vitest';
import {
  HEBREW_CALENDAR_FIRST_YEAR,
  HEBREW_CALENDAR_LAST_YEAR,
  LEGAL_DATE_RULES,
  applyLegalDateRule,
  countDaysSkippingRecess,
  recessYearFromHebrewCalendar,
} from '../src/domain/courtCalendar';

describe('court calendar', () => {
  bench('apply the 15 civil date rules to one anchor', () => {
    for (const rule of LEGAL_DATE_RULES) applyLegalDateRule(rule, '2026-06-01');
  });
  bench('count 365 days over a year of recesses', () => {
    countDaysSkippingRecess('2026-01-01', 365, 'recess_excluded');
  });
  bench('compute the recess rows of 2000-2100', () => {
    for (let year = HEBREW_CALENDAR_FIRST_YEAR; year <= HEBREW_CALENDAR_LAST_YEAR; year++) {
      recessYearFromHebrewCalendar(year);
    }
  });
  bench('count 1,000,000 days (past the year 4000)', () => {
    countDaysSkippingRecess('2026-01-01', 1_000_000, 'recess_excluded');
  });
});
