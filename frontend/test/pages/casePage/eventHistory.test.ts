// The event history's order, category filter, pages and day groups.
import { describe, expect, it } from 'vitest';
import { HISTORY_PAGE_SIZE, eventDocuments, eventDocumentsPath, groupByDay, historyEvents, historyPage, type HistoryFilter } from '../../../src/pages/casePage/eventHistory';
import type { CaseEvent, EventType } from '../../../src/domain/types';
import { eventAsDated, eventDateText } from '../../../src/domain/eventDate';
import { formatDate } from '../../../src/domain/formatDate';
import { caseEvent, eventLog } from '../../fixtures/cases';

// Eleven events an hour apart, newest last; one voided, one corrected.
const TYPES: EventType[] = [
  'PETITION_FILED',
  'RESPONSE_ORDERED',
  'STATEMENT_OF_RESPONSE_FILED',
  'CIVIL_TIMELINE_STAGE_DATE_SET',
  'HEARING_SCHEDULED',
  'JUDGMENT_ISSUED',
  'EXTENSION_GRANTED',
  'CIVIL_TIMELINE_RECESS_TREATMENT_SET',
  'CASE_CONCLUDED',
  'HEARING_HELD',
  'SUPPLEMENT_FILED',
];
const log = eventLog('c1', Date.UTC(2026, 0, 1, 0), (n) => (n === 2 ? 'voided' : n === 4 ? 'corrected' : 'active'));
for (const type of TYPES) log.add(type);
const eleven = log.events;

describe('the list', () => {
  it('shows every status, newest first', () => {
    const ids = historyEvents(eleven, 'all').map((e) => e.id);
    expect(ids).toEqual([...eleven].reverse().map((e) => e.id));
    expect(historyEvents(eleven, 'all').map((e) => e.status)).toContain('voided');
  });

  it('keeps the order of events recorded at the same instant', () => {
    const same = [caseEvent('x', 'c1'), caseEvent('y', 'c1'), caseEvent('z', 'c1', { recordedAt: '2026-01-02T00:00:00.000Z' })];
    expect(historyEvents(same, 'all').map((e) => e.id)).toEqual(['z', 'x', 'y']);
  });

  it.each<[HistoryFilter, EventType[]]>([
    ['conclusion', ['CASE_CONCLUDED', 'JUDGMENT_ISSUED']],
    ['court_decision', ['EXTENSION_GRANTED', 'RESPONSE_ORDERED']],
    ['hearing', ['HEARING_HELD', 'HEARING_SCHEDULED']],
    ['party_filing', ['SUPPLEMENT_FILED', 'STATEMENT_OF_RESPONSE_FILED']],
    ['party_change', []],
  ])('under %s', (filter, types) => {
    expect(historyEvents(eleven, filter).map((e) => e.type)).toEqual(types);
  });

  it('shows the filing and the timeline\'s own events only under "all"', () => {
    const onlyAll: EventType[] = ['PETITION_FILED', 'CIVIL_TIMELINE_STAGE_DATE_SET', 'CIVIL_TIMELINE_RECESS_TREATMENT_SET'];
    for (const filter of ['court_decision', 'party_filing', 'authority_change', 'party_change', 'hearing', 'conclusion'] as const) {
      expect(historyEvents(eleven, filter).some((e) => onlyAll.includes(e.type))).toBe(false);
    }
    expect(historyEvents(eleven, 'all').filter((e) => onlyAll.includes(e.type))).toHaveLength(3);
  });
});

describe('pages', () => {
  it('eleven events: eight, then three more', () => {
    const first = historyPage(historyEvents(eleven, 'all'), HISTORY_PAGE_SIZE);
    expect(first.rows).toHaveLength(8);
    expect(first.remaining).toBe(3);
    const second = historyPage(historyEvents(eleven, 'all'), HISTORY_PAGE_SIZE * 2);
    expect(second.rows).toHaveLength(11);
    expect(second.remaining).toBe(0);
  });
});

describe('days', () => {
  // Each case: events as stored, and the history's day headings with the rows under each (id: date shown).
  it.each<[string, CaseEvent[], [string, string[]][]]>([
    [
      'an event recorded at 00:30 in Israel stands under that day, as its row says, not under the UTC day before',
      [
        caseEvent('late', 'c1', { recordedAt: '2026-03-15T22:30:00.000Z' }),
        caseEvent('noon', 'c1', { recordedAt: '2026-03-15T10:00:00.000Z' }),
      ],
      [
        ['2026-03-16', ['late: 16.3.2026']],
        ['2026-03-15', ['noon: 15.3.2026']],
      ],
    ],
    [
      'a filing recorded today with the day it was filed stands under that day, among the events of that day',
      [
        caseEvent('order', 'c1', { type: 'RESPONSE_ORDERED', recordedAt: '2026-05-10T09:00:00.000Z' }),
        caseEvent('reply', 'c1', { type: 'STATEMENT_OF_RESPONSE_FILED', occurredAt: '2026-05-20', recordedAt: '2026-06-02T09:00:00.000Z' }),
        caseEvent('other', 'c1', { type: 'HEARING_HELD', occurredAt: '2026-05-20', recordedAt: '2026-05-20T12:00:00.000Z' }),
        caseEvent('today', 'c1', { type: 'UPDATE_NOTICE_FILED', recordedAt: '2026-06-02T10:00:00.000Z' }),
      ],
      [
        ['2026-06-02', ['today: 2.6.2026']],
        // On one day, the one recorded last first.
        ['2026-05-20', ['reply: 20.5.2026', 'other: 20.5.2026']],
        ['2026-05-10', ['order: 10.5.2026']],
      ],
    ],
    [
      'a hearing scheduled for a later day stands under the day it was scheduled and shows the hearing date as such',
      [
        caseEvent('petition', 'c1', { type: 'PETITION_FILED', occurredAt: '2026-06-15', recordedAt: '2026-12-17T08:00:00.000Z' }),
        caseEvent('hearing', 'c1', { type: 'HEARING_SCHEDULED', occurredAt: '2027-01-20', recordedAt: '2026-12-17T08:05:00.000Z' }),
      ],
      [
        ['2026-12-17', ['hearing: דיון ב-20.1.2027']],
        ['2026-06-15', ['petition: 15.6.2026']],
      ],
    ],
    [
      'a correction stands on the day of the order it corrects, above it; the corrected order keeps its own',
      [
        caseEvent('order', 'c1', { type: 'RESPONSE_ORDERED', status: 'corrected', recordedAt: '2026-05-10T09:00:00.000Z' }),
        caseEvent('filed', 'c1', { type: 'UPDATE_NOTICE_FILED', recordedAt: '2026-05-20T09:00:00.000Z' }),
        caseEvent('fix', 'c1', { type: 'RESPONSE_ORDERED', supersedesEventIds: ['order'], recordedAt: '2026-06-02T09:00:00.000Z' }),
      ],
      [
        ['2026-05-20', ['filed: 20.5.2026']],
        ['2026-05-10', ['fix: 10.5.2026', 'order: 10.5.2026']],
      ],
    ],
    [
      'a correction that gives a day of its own stands on it',
      [
        caseEvent('order', 'c1', { type: 'RESPONSE_ORDERED', status: 'corrected', recordedAt: '2026-05-10T09:00:00.000Z' }),
        caseEvent('fix', 'c1', { type: 'RESPONSE_ORDERED', occurredAt: '2026-05-12', supersedesEventIds: ['order'], recordedAt: '2026-06-02T09:00:00.000Z' }),
      ],
      [
        ['2026-05-12', ['fix: 12.5.2026']],
        ['2026-05-10', ['order: 10.5.2026']],
      ],
    ],
    [
      'a given date that is no calendar date falls back to the day it was recorded',
      [caseEvent('bad', 'c1', { type: 'HEARING_HELD', occurredAt: '2026-02-30', recordedAt: '2026-03-01T10:00:00.000Z' })],
      [['2026-03-01', ['bad: 1.3.2026']]],
    ],
  ])('%s', (_name, events, expected) => {
    const days = groupByDay(historyEvents(events, 'all'), events);
    const shown = (event: CaseEvent) => eventDateText(eventAsDated(event, events));
    expect(days.map((day) => [day.day, day.events.map((event) => `${event.id}: ${shown(event)}`)])).toEqual(expected);
    // Every row shows its heading's day, a scheduled hearing its hearing date.
    for (const day of days) {
      for (const event of day.events) {
        if (event.type !== 'HEARING_SCHEDULED') expect(shown(event)).toBe(formatDate(day.day));
      }
    }
  });

  it('gives each day one heading, whatever order the events were recorded in', () => {
    const events = Array.from({ length: 40 }, (_, n) =>
      caseEvent(`e${n}`, 'c1', {
        type: 'HEARING_HELD',
        // Recorded in one order, happened in another.
        occurredAt: `2026-0${1 + ((n * 7) % 9)}-1${n % 10}`,
        recordedAt: new Date(Date.UTC(2026, 9, 1, 0, n)).toISOString(),
      }),
    );
    const days = groupByDay(historyEvents(events, 'all')).map((day) => day.day);
    expect(new Set(days).size).toBe(days.length);
    expect(days).toEqual([...days].sort().reverse());
    expect(groupByDay([])).toEqual([]);
  });
});

describe('the documents of an event', () => {
  it('are those associated with the event itself, in the documents\' order, each linking to its filtered list', () => {
    const documents = [{ id: 'd1' }, { id: 'd2' }, { id: 'd3' }];
    const associations = [
      { documentId: 'd3', kind: 'event', targetId: 'ev 1' },
      { documentId: 'd1', kind: 'event', targetId: 'ev 1' },
      { documentId: 'd2', kind: 'directive', targetId: 'ev 1' },
      { documentId: 'd2', kind: 'event', targetId: 'ev_2' },
    ];
    expect(eventDocuments(documents, associations, 'ev 1').map((d) => d.id)).toEqual(['d1', 'd3']);
    expect(eventDocuments(documents, associations, 'none')).toEqual([]);
    // Ids reach the address encoded, so an id can never change the path or add a parameter.
    expect(eventDocumentsPath('case/1', 'ev 1&kind=x')).toBe('/case/case%2F1/documents?kind=event&targetId=ev+1%26kind%3Dx');
  });
});
