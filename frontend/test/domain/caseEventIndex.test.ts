import { describe, expect, it } from 'vitest';
import { caseEventIndex, eventsRelatedToDirective } from '../../src/domain/caseEventIndex';
import { History } from './fixtures/directiveCase';

describe('caseEventIndex', () => {
  it('keeps the active events of the case in replay order and by directive in the given order', () => {
    const h = new History();
    h.add('HEARING_HELD', { id: 'late', recordedAt: '2026-05-03T08:00:00.000Z', relatedDirectiveIds: ['d1'] });
    h.add('HEARING_HELD', { id: 'early', recordedAt: '2026-05-02T08:00:00.000Z', relatedDirectiveIds: ['d1', 'd1'] });
    h.add('HEARING_HELD', { id: 'voided', status: 'voided', relatedDirectiveIds: ['d1'] });
    h.events.push({ ...h.events[0]!, id: 'other_case', caseId: 'case2' });
    const index = caseEventIndex('case1', h.events);
    expect(index.replay.map((e) => e.id)).toEqual(['early', 'late']);
    expect(index.active.map((e) => e.id)).toEqual(['late', 'early']);
    expect(eventsRelatedToDirective(index, 'd1').map((e) => e.id)).toEqual(['late', 'early']);
    expect(eventsRelatedToDirective(index, 'nothing')).toEqual([]);
    expect(caseEventIndex('case2', h.events).active.map((e) => e.id)).toEqual(['other_case']);
  });

  it('indexes a list again once it has changed', () => {
    const h = new History();
    h.add('HEARING_HELD', { id: 'a' });
    expect(caseEventIndex('case1', h.events).active).toHaveLength(1);
    h.add('HEARING_HELD', { id: 'b' });
    expect(caseEventIndex('case1', h.events).active.map((e) => e.id)).toEqual(['a', 'b']);
    h.events[1] = { ...h.events[1]!, id: 'c' };
    expect(caseEventIndex('case1', h.events).active.map((e) => e.id)).toEqual(['a', 'c']);
  });
});
