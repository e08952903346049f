// The days a file's events carry, judged by the add-event form's own rule for each type: the day an event
// happened after today, and any day outside the years a date field takes, are named with their case.
import { describe, expect, it } from 'vitest';
import { fileDayProblems } from '../../src/backup/fileDates';
import { EVENT_TYPE_CAPABILITIES } from '../../src/domain/eventCatalog';
import { isolated } from '../../src/domain/hebrewText';
import { EVENT_TYPES, type EventType } from '../../src/domain/types';
import { EVENT_DAY_TEXTS } from '../../src/domain/eventDayField';
import { caseEvent, caseRecord } from '../fixtures/cases';

const TODAY = '2026-03-01';
const RANGE = 'התאריך צריך להיות בין 1.1.1900 ל-31.12.2199.';
const CASE = caseRecord('c1', undefined, { alias: 'עתירה נגד הוועדה', procedureType: 'administrative_petition' });

const problemOf = (type: EventType, occurredAt: string | undefined) =>
  fileDayProblems([CASE], [caseEvent('e1', 'c1', { type, ...(occurredAt === undefined ? {} : { occurredAt }) })], TODAY)[0]?.text;

describe('a file\'s event days', () => {
  it.each<[string, EventType, string | undefined, string | undefined]>([
    ['a judgment given tomorrow', 'JUDGMENT_ISSUED', '2026-03-02', `האירוע "פסק דין ניתן": ניתן ביום 2.3.2026. ${EVENT_DAY_TEXTS.given.futureText}`],
    ['a judgment given today', 'JUDGMENT_ISSUED', TODAY, undefined],
    ['a hearing held tomorrow', 'HEARING_HELD', '2026-03-02', `האירוע "התקיים דיון": התקיים ביום 2.3.2026. ${EVENT_DAY_TEXTS.held.futureText}`],
    ['a response filed tomorrow', 'STATEMENT_OF_RESPONSE_FILED', '2026-03-02', `האירוע "כתב תשובה / תצהיר תשובה הוגש": תאריך ההגשה 2.3.2026. ${EVENT_DAY_TEXTS.filed.futureText}`],
    ['a hearing set for next year', 'HEARING_SCHEDULED', '2027-01-20', undefined],
    ['a hearing set for 2300', 'HEARING_SCHEDULED', '2300-01-20', `האירוע "נקבע דיון": התאריך 20.1.2300. ${RANGE}`],
    ['a judgment given in 1899', 'JUDGMENT_ISSUED', '1899-12-31', `האירוע "פסק דין ניתן": ניתן ביום 31.12.1899. ${RANGE}`],
    ['a judgment without a day', 'JUDGMENT_ISSUED', undefined, undefined],
    ['a request for an extension filed tomorrow', 'EXTENSION_REQUESTED', '2026-03-02', `האירוע "בקשת ארכה הוגשה": הוגשה ביום 2.3.2026. ${EVENT_DAY_TEXTS.requested.futureText}`],
    ['the proceeding closed tomorrow', 'CASE_CONCLUDED', '2026-03-02', `האירוע "ההליך נסגר": נסגר ביום 2.3.2026. ${EVENT_DAY_TEXTS.closed.futureText}`],
  ])('%s', (_name, type, occurredAt, problem) => {
    expect(problemOf(type, occurredAt)).toBe(problem === undefined ? undefined : `ההליך "${isolated('עתירה נגד הוועדה')}", ${problem}`);
  });

  it('a day after today is named for every type whose form holds its day to today, and for no other', () => {
    for (const type of EVENT_TYPES) {
      expect([type, problemOf(type, '2026-03-02') !== undefined]).toEqual([type, EVENT_TYPE_CAPABILITIES[type].needsDay !== undefined]);
    }
  });

  it('names the events in the order of the file\'s cases, each with its own case', () => {
    const other = caseRecord('c2', undefined, { alias: 'Alon Assets Ltd.' });
    const events = [
      caseEvent('late2', 'c2', { type: 'HEARING_HELD', occurredAt: '2026-04-01' }),
      caseEvent('late1', 'c1', { type: 'JUDGMENT_ISSUED', occurredAt: '2026-04-01' }),
      caseEvent('fine', 'c1', { type: 'JUDGMENT_ISSUED', occurredAt: '2026-02-01' }),
    ];
    const problems = fileDayProblems([CASE, other], events, TODAY);
    expect(problems.map((p) => [p.caseId, p.eventId])).toEqual([['c1', 'late1'], ['c2', 'late2']]);
    expect(problems[1]!.text.startsWith(`ההליך "${isolated('Alon Assets Ltd.')}", `)).toBe(true);
  });
});
