// The event history's order, category filter, pages and day groups.
import { describe, expect, it } from 'vitest';
import { HISTORY_PAGE_SIZE, eventDocuments, eventDocumentsPath, groupByDay, historyEvents, historyPage, type HistoryFilter } from '../../../src/pages/casePage/eventHistory';
import type { EventType } from '../../../src/domain/types';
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
  it('consecutive events of one date form one group; a date met again starts a new one', () => {
    const events = [
      caseEvent('a', 'c1', { recordedAt: '2026-03-02T23:59:00.000Z' }),
      caseEvent('b', 'c1', { recordedAt: '2026-03-02T08:00:00.000Z' }),
      caseEvent('c', 'c1', { recordedAt: '2026-03-01T12:00:00.000Z' }),
      caseEvent('d', 'c1', { recordedAt: '2026-03-02T07:00:00.000Z' }),
    ];
    expect(groupByDay(events).map((g) => [g.day, g.events.map((e) => e.id)])).toEqual([
      ['2026-03-02', ['a', 'b']],
      ['2026-03-01', ['c']],
      ['2026-03-02', ['d']],
    ]);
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
