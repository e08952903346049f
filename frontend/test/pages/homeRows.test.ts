import { describe, expect, it } from 'vitest';
import type { CaseSummary } from '../../src/domain/caseSummary';
import { passesFilter, searchRows, sortRows, visibleRows, type CaseFilter } from '../../src/pages/homeRows';

function row(id: string, extra: Partial<CaseSummary> = {}): CaseSummary {
  return {
    id,
    alias: id,
    procedureType: 'תביעה אזרחית',
    stageLabel: 'בטיפול',
    overallStatus: 'in_progress',
    isConcluded: false,
    liveReliefCount: 0,
    activeDirectiveCount: 0,
    hasActiveInterim: false,
    isOverdue: false,
    urgency: 'none',
    updatedAt: '2026-05-01T10:00:00.000Z',
    ...extra,
  };
}

const TODAY = '2026-05-03T10:00:00.000Z';
const rows = [
  row('late-date', { nearestDueDate: '2027-01-01', updatedAt: '2026-01-01T00:00:00.000Z' }),
  row('no-date-today', { updatedAt: TODAY }),
  row('concluded', { isConcluded: true, overallStatus: 'concluded', urgency: 'concluded', nearestDueDate: '2026-01-01', isOverdue: true, updatedAt: '2026-05-04T00:00:00.000Z' }),
  row('early-date-old', { nearestDueDate: '2026-05-05', updatedAt: '2026-02-01T00:00:00.000Z' }),
  row('early-date-new', { nearestDueDate: '2026-05-05', updatedAt: '2026-03-01T00:00:00.000Z' }),
  row('no-date-old', { updatedAt: '2026-04-01T00:00:00.000Z' }),
];

describe('home rows', () => {
  it('dueDate: open before concluded, dated before undated, date ascending, then latest change first', () => {
    expect(sortRows(rows, 'dueDate').map((r) => r.id)).toEqual([
      'early-date-new',
      'early-date-old',
      'late-date',
      'no-date-today',
      'no-date-old',
      'concluded',
    ]);
  });

  it('status: open first, then latest change; updated: latest change first', () => {
    expect(sortRows(rows, 'status').map((r) => r.id)).toEqual([
      'no-date-today',
      'no-date-old',
      'early-date-new',
      'early-date-old',
      'late-date',
      'concluded',
    ]);
    expect(sortRows(rows, 'updated').map((r) => r.id)[0]).toBe('concluded');
  });

  it('search matches alias and court, ignores surrounding spaces and Latin letter case', () => {
    const list = [row('a', { alias: 'תביעה ACME', courtGeneral: 'שלום תל אביב' }), row('b', { alias: 'עתירה' })];
    expect(searchRows(list, '  acme ').map((r) => r.id)).toEqual(['a']);
    expect(searchRows(list, 'תל אביב').map((r) => r.id)).toEqual(['a']);
    expect(searchRows(list, '   ').map((r) => r.id)).toEqual(['a', 'b']);
    expect(searchRows(list, 'ACME שלום').map((r) => r.id)).toEqual(['a']);
  });

  it.each([
    ['a zero-width space in the name', 'עתי\u200Bרה נגד העירייה', 'עתירה נגד'],
    ['an override before the name', '\u202Dעתירה נגד העירייה', 'עתירה נגד'],
    ['marks in the search', 'עתירה נגד העירייה', '\u200Fעתירה\u2060 נגד\uFEFF'],
    ['an isolate inside the court', 'עתירה', 'מחוזי\u2066 חיפה'],
  ])('search passes over invisible characters: %s', (_name, alias, search) => {
    const list = [row('found', { alias, courtGeneral: 'מחוזי חי\u200Cפה' }), row('other', { alias: 'תביעה' })];
    expect(searchRows(list, search).map((r) => r.id)).toEqual(['found']);
  });

  it.each<[CaseFilter, string[]]>([
    ['all', ['active', 'party', 'court', 'overdue', 'concluded-overdue']],
    ['in_progress', ['active']],
    ['awaiting', ['party', 'court', 'overdue']],
    ['overdue', ['overdue']],
    ['concluded', ['concluded-overdue']],
  ])('filter %s keeps %j', (filter, expected) => {
    const list = [
      row('active'),
      row('party', { overallStatus: 'awaiting_party' }),
      row('court', { overallStatus: 'awaiting_court' }),
      row('overdue', { overallStatus: 'awaiting_party', isOverdue: true, urgency: 'overdue' }),
      row('concluded-overdue', { overallStatus: 'concluded', isConcluded: true, isOverdue: true, urgency: 'concluded' }),
    ];
    expect(list.filter((r) => passesFilter(r, filter)).map((r) => r.id)).toEqual(expected);
  });

  it('a placeholder of a case that cannot be shown comes first in every order, is found by its name, and is listed under "הכל" only', () => {
    const placeholder = { id: 'damaged', unreadable: true as const, alias: 'עתירה פגומה' };
    const nameless = { id: 'nameless', unreadable: true as const };
    const list = [...rows, placeholder, nameless];
    for (const mode of ['dueDate', 'status', 'updated'] as const) {
      expect(sortRows(list, mode).slice(0, 2).map((r) => r.id)).toEqual(['damaged', 'nameless']);
      expect(sortRows(list, mode).slice(2)).toEqual(sortRows(rows, mode));
    }
    expect(searchRows(list, 'פגומה').map((r) => r.id)).toEqual(['damaged']);
    expect(searchRows(list, '  ').map((r) => r.id)).toContain('nameless');
    expect(visibleRows(list, 'dueDate', '', 'all').map((r) => r.id).slice(0, 2)).toEqual(['damaged', 'nameless']);
    for (const filter of ['in_progress', 'awaiting', 'overdue', 'concluded'] as const) {
      expect(visibleRows(list, 'dueDate', '', filter).some((r) => 'unreadable' in r)).toBe(false);
    }
  });

  it('never changes the loaded list', () => {
    const frozen = Object.freeze([...rows]);
    visibleRows(frozen, 'dueDate', 'x', 'all');
    expect(frozen.map((r) => r.id)[0]).toBe('late-date');
  });
});
