import { describe, expect, it } from 'vitest';
import { eventDateText, eventDay, eventsNewestFirst, scheduledHearingDate } from '../../src/domain/eventDate';
import type { CaseEvent, EventType } from '../../src/domain/types';
import { caseEvent } from '../fixtures/cases';

describe('eventDay', () => {
  it.each([
    ['the date the user gave wins over the moment of recording', '2026-05-20', '2026-06-02T09:00:00.000Z', '2026-05-20'],
    ['without one, the local day of the recording', undefined, '2026-06-02T09:00:00.000Z', '2026-06-02'],
    ['recorded at 00:30 in Israel: that day, not the UTC day before', undefined, '2026-03-15T22:30:00.000Z', '2026-03-16'],
    ['a given date that is no calendar date falls back to the recording', '2026-02-30', '2026-03-01T10:00:00.000Z', '2026-03-01'],
    ['nothing usable: no day', undefined, 'yesterday', ''],
  ])('%s', (_title, occurredAt, recordedAt, expected) => {
    expect(eventDay({ occurredAt, recordedAt })).toBe(expected);
  });
});

describe('the date an event is shown with', () => {
  it.each<[string, EventType, string | undefined, string, string, string | undefined]>([
    ['a filing: the day it was filed', 'STATEMENT_OF_RESPONSE_FILED', '2026-05-20', '2026-06-02T09:00:00.000Z', '20.5.2026', undefined],
    ['a petition filed in June and recorded in December', 'PETITION_FILED', '2026-06-15', '2026-12-17T08:00:00.000Z', '15.6.2026', undefined],
    ['a hearing held: the day it was held', 'HEARING_HELD', '2026-03-10', '2026-03-12T08:00:00.000Z', '10.3.2026', undefined],
    ['a hearing scheduled: its date as the hearing\'s, its day the day it was set', 'HEARING_SCHEDULED', '2027-01-20', '2026-12-17T08:00:00.000Z', 'דיון ב-20.1.2027', '2027-01-20'],
    ['a hearing scheduled with no real date: the day it was set', 'HEARING_SCHEDULED', '2027-02-30', '2026-12-17T08:00:00.000Z', '17.12.2026', undefined],
    ['an order recorded at 01:00 in Israel: that day', 'RESPONSE_ORDERED', undefined, '2026-03-15T23:00:00.000Z', '16.3.2026', undefined],
  ])('%s', (_title, type, occurredAt, recordedAt, shown, hearing) => {
    const event = { type, occurredAt, recordedAt };
    expect(eventDateText(event)).toBe(shown);
    expect(scheduledHearingDate(event)).toBe(hearing);
    if (type === 'HEARING_SCHEDULED') expect(eventDay(event)).toBe('2026-12-17');
  });
});

describe('events newest first', () => {
  const at = (id: string, recordedAt: string, extra: Partial<CaseEvent> = {}) =>
    caseEvent(id, 'c1', { type: 'HEARING_HELD', recordedAt, occurredAt: '2026-12-14', ...extra });

  it('on one day, by the moment recorded; a correction at the moment of what it corrects, just above it', () => {
    const events = [
      at('first', '2026-12-15T08:00:00.000Z', { status: 'corrected' }),
      at('second', '2026-12-16T08:00:00.000Z'),
      at('fix', '2026-12-22T08:00:00.000Z', { supersedesEventIds: ['first'] }),
      at('next_day', '2026-12-15T09:00:00.000Z', { occurredAt: '2026-12-15' }),
    ];
    expect(eventsNewestFirst(events).map((e) => e.id)).toEqual(['next_day', 'second', 'fix', 'first']);
    // Without its correction in force the stored moments alone order the day.
    const voided = events.map((e) => (e.id === 'fix' ? { ...e, status: 'voided' as const } : e));
    expect(eventsNewestFirst(voided).map((e) => e.id)).toEqual(['next_day', 'fix', 'second', 'first']);
  });
});
