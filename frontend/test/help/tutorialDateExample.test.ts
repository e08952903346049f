import { describe, expect, it } from 'vitest';
import { tutorialDateExample } from '../../src/help/tutorialDateExample';
import {
  addCalendarDays,
  applyLegalDateRule,
  getLegalDateRule,
  isCourtHoliday,
  recessInfoForDate,
} from '../../src/domain/courtCalendar';
import { dayNumberOfIsoDate, weekdayOfDayNumber, FRIDAY, SATURDAY } from '../../src/domain/calendarDays';

const dates = (rows: { date: string }[]) => rows.map((row) => row.date);

describe('the tutorial\'s date example', () => {
  it.each([
    // Filed 1.6.2026: the defence counted over the summer recess, the reply 14 days later falls in the
    // Sukkot recess and is counted on to 11.10; the edited defence and its reply lie before the recess.
    ['2026-06-01', ['2026-09-16', '2026-10-11', '2026-11-10'], ['2026-07-01', '2026-07-15', '2026-11-10']],
    // Filed on a Friday: the claim counts from the Sunday after; the hearing, 30 days after the reply,
    // would fall on a Saturday and is set for the Sunday.
    ['2026-12-18', ['2027-02-18', '2027-03-04', '2027-04-04'], ['2027-01-19', '2027-02-02', '2027-04-04']],
  ])('for a claim filed %s gives the dates the program counts', (today, before, after) => {
    const example = tutorialDateExample(today)!;
    expect(dates(example.before)).toEqual(before);
    expect(dates(example.after)).toEqual(after);
    expect(example.before.map((row) => row.source)).toEqual(['מחושב', 'מחושב, תלוי בכתב ההגנה', 'נקבע בהחלטה']);
    expect(example.after.map((row) => row.source)).toEqual(['עודכן ידנית', 'עודכן אוטומטית', 'נקבע בהחלטה']);
  });

  it('on every day of four years shows only days the court sits, in an order that tells the story', () => {
    const reply = getLegalDateRule('civil_reply_statement');
    for (let today = '2026-01-01'; today <= '2029-12-31'; today = addCalendarDays(today, 1)) {
      const example = tutorialDateExample(today)!;
      const [defence, counted, hearing] = dates(example.before);
      const [edited, recounted, hearingAfter] = dates(example.after);
      for (const date of [defence!, counted!, hearing!, edited!, recounted!]) {
        const weekday = weekdayOfDayNumber(dayNumberOfIsoDate(date)!);
        const sits = !recessInfoForDate(date).inRecess && !isCourtHoliday(date) && weekday !== FRIDAY && weekday !== SATURDAY;
        expect(sits, `${today}: ${date}`).toBe(true);
      }
      // Each reply is the rule's count from its defence; the edit brings the defence forward and leaves
      // the court's hearing, which comes after both replies, where it was.
      expect(counted).toBe(applyLegalDateRule(reply, defence!).date);
      expect(recounted).toBe(applyLegalDateRule(reply, edited!).date);
      expect(edited! > today && edited! < defence!, today).toBe(true);
      expect(hearingAfter).toBe(hearing);
      expect(hearing! > counted!, today).toBe(true);
    }
  });
});
