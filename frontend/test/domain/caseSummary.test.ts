import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { computeUrgency, summarizeCase } from '../../src/domain/caseSummary';
import { caseOverallStatus } from '../../src/domain/overallStatus';
import { deepFreeze, History, makeCase } from './fixtures/directiveCase';

// Noon in Israel on Wednesday 1 July 2026.
const NOW = new Date('2026-07-01T09:00:00.000Z');

describe('computeUrgency', () => {
  it.each([
    [-30, 'overdue'],
    [-1, 'overdue'],
    [0, 'today'],
    [1, 'soon'],
    [3, 'soon'],
    [4, 'upcoming'],
    [14, 'upcoming'],
    [15, 'none'],
    [undefined, 'none'],
  ] as const)('%s days → %s', (days, expected) => {
    expect(computeUrgency(days, false)).toBe(expected);
    expect(computeUrgency(days, true)).toBe('concluded');
  });
});

describe('caseOverallStatus', () => {
  const petition = makeCase('administrative_petition');

  it.each([
    ['only the filing, reliefs live', (_h: History) => undefined, 'awaiting_court'],
    ['an open directive', (h: History) => h.responseOrdered('order', ['r1']), 'awaiting_party'],
    [
      'the only open directive is blocked by a cancelled one',
      (h: History) => {
        const first = h.responseOrdered('first', ['r1']);
        h.responseOrdered('second', ['r2'], {}, { relatedDirectiveIds: [first] });
        h.add('INTERIM_MEASURE_SUPERSEDED', { supersedesEventIds: ['first'] });
      },
      'in_progress',
    ],
    [
      'blocked directives but an interim request pending',
      (h: History) => {
        h.add('INTERIM_RELIEF_REQUESTED', { relatedReliefIds: ['rel1'] });
        const first = h.responseOrdered('first', ['r1']);
        h.responseOrdered('second', ['r2'], {}, { relatedDirectiveIds: [first] });
        h.add('INTERIM_MEASURE_SUPERSEDED', { supersedesEventIds: ['first'] });
      },
      'awaiting_court',
    ],
    [
      'all reliefs decided, nothing open',
      (h: History) => h.add('JUDGMENT_ISSUED', { payload: { judgmentOutcome: 'accepted' } }),
      'in_progress',
    ],
    ['concluded with a directive open', (h: History) => {
      h.responseOrdered('order', ['r1']);
      h.add('CASE_CONCLUDED', {});
    }, 'concluded'],
  ])('%s', (_name, act, expected) => {
    const h = new History();
    h.filed();
    act(h);
    expect(caseOverallStatus(h.state(petition))).toBe(expected);
  });
});

describe('summarizeCase', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(NOW);
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  function caseDueIn(dueDate: string, concluded = false) {
    const h = new History();
    h.filed();
    h.responseOrdered('order', ['r1', 'r2'], { newDueDate: dueDate });
    if (concluded) h.add('CASE_CONCLUDED', {});
    return summarizeCase(makeCase('administrative_petition', { courtGeneral: 'מחוזי חיפה' }), deepFreeze(h.events));
  }

  it.each([
    ['2026-06-30', -1, 'overdue', true],
    ['2026-07-01', 0, 'today', false],
    ['2026-07-02', 1, 'soon', false],
    ['2026-07-04', 3, 'soon', false],
    ['2026-07-05', 4, 'upcoming', false],
    ['2026-07-15', 14, 'upcoming', false],
    ['2026-07-16', 15, 'none', false],
  ] as const)('nearest date %s: %s days, %s', (date, days, urgency, overdue) => {
    const row = caseDueIn(date);
    expect(row).toMatchObject({ nearestDueDate: date, daysUntilDue: days, urgency, isOverdue: overdue });
  });

  it('fills the row of an open case', () => {
    const row = caseDueIn('2026-07-04');
    expect(row).toEqual({
      id: 'case1',
      alias: 'תיק בדיקה',
      procedureType: 'עתירה מנהלית',
      courtGeneral: 'מחוזי חיפה',
      stageLabel: 'ממתין לצד',
      overallStatus: 'awaiting_party',
      isConcluded: false,
      liveReliefCount: 2,
      activeDirectiveCount: 1,
      hasActiveInterim: false,
      nearestDueDate: '2026-07-04',
      nearestDueDateLabel: 'כתב תשובה',
      isOverdue: false,
      daysUntilDue: 3,
      urgency: 'soon',
      updatedAt: '2026-05-01T07:02:00.000Z',
      nextActionLabel: 'כתב תשובה',
      nextActionResponsible: 'משרד הפנים, עיריית חיפה',
    });
  });

  it('a concluded case keeps its overdue date but its urgency is concluded', () => {
    const row = caseDueIn('2026-06-01', true);
    expect(row).toMatchObject({ urgency: 'concluded', isOverdue: true, overallStatus: 'concluded', stageLabel: 'הסתיים' });
  });

  it('takes the earliest date still owed when one respondent got an extension', () => {
    const h = new History();
    h.filed();
    h.responseOrdered('order', ['r1', 'r2'], { newDueDate: '2026-07-05' });
    h.extension('order_directive', ['r1'], { newDueDate: '2026-07-30' });
    const caseRecord = makeCase('administrative_petition');
    expect(summarizeCase(caseRecord, h.events)).toMatchObject({ nearestDueDate: '2026-07-05', daysUntilDue: 4 });
    h.statement('order_directive', ['r2']);
    expect(summarizeCase(caseRecord, h.events)).toMatchObject({ nearestDueDate: '2026-07-30', daysUntilDue: 29 });
  });

  it('picks the nearest of several directives, the first winning a tie, and skips fulfilled ones', () => {
    const h = new History();
    h.filed();
    h.responseOrdered('a', ['r1'], { newDueDate: '2026-07-20' });
    h.responseOrdered('b', ['r2'], { newDueDate: '2026-07-10' });
    h.add('HEARING_DIRECTIVE_ISSUED', {
      id: 'c',
      payload: { newDirective: { label: 'השלמה', requiredProductType: 'השלמה', responsibleActorIds: ['p1'], dueDate: '2026-07-10' } },
    });
    h.responseOrdered('d', ['r1'], { newDueDate: '2026-07-02' });
    h.statement('d_directive', ['r1']);
    const row = summarizeCase(makeCase('administrative_petition'), h.events);
    expect(row).toMatchObject({ nearestDueDate: '2026-07-10', nearestDueDateLabel: 'כתב תשובה', activeDirectiveCount: 3 });
  });

  it('a civil claim whose claim was not served has no nearest date, however late the earliest one; a computed date counts', () => {
    const h = new History();
    h.filed();
    h.responseOrdered('order', ['r1']);
    for (const record of [makeCase('civil_claim'), makeCase('civil_claim', { filingDate: '2026-01-04' })]) {
      expect(summarizeCase(record, h.events)).toMatchObject({ urgency: 'none', isOverdue: false });
      expect(summarizeCase(record, h.events)).not.toHaveProperty('nearestDueDate');
      expect(summarizeCase(record, h.events)).not.toHaveProperty('daysUntilDue');
    }
    expect(summarizeCase(makeCase('civil_claim', { filingDate: '2026-06-01', claimServedDate: '2026-06-01' }), h.events)).toMatchObject({
      procedureType: 'תביעה אזרחית',
      nearestDueDate: '2026-09-16',
      daysUntilDue: 77,
      urgency: 'none',
    });
  });

  it('a case without active events was updated when it was created; voided events do not count', () => {
    const h = new History();
    h.add('HEARING_SCHEDULED', { status: 'voided' });
    const row = summarizeCase(makeCase('administrative_petition'), h.events);
    expect(row.updatedAt).toBe('2026-01-01T08:00:00.000Z');
    expect(row).not.toHaveProperty('nextActionLabel');
    expect(row.overallStatus).toBe('in_progress');
  });

  it('the next action is the open directive due soonest, the one whose date the row shows', () => {
    const h = new History();
    h.filed();
    h.responseOrdered('far', ['r1'], { newDueDate: '2026-09-01' });
    h.responseOrdered('overdue', ['r2'], { newDueDate: '2026-06-25' });
    const row = summarizeCase(makeCase('administrative_petition'), deepFreeze(h.events));
    expect(row).toMatchObject({
      nearestDueDate: '2026-06-25',
      isOverdue: true,
      nextActionLabel: 'כתב תשובה',
      nextActionResponsible: 'עיריית חיפה',
    });
  });

  it('the next action skips blocked directives and has empty responsibility when all have filed', () => {
    const h = new History();
    h.filed();
    const first = h.responseOrdered('first', ['r1']);
    h.responseOrdered('second', ['r2'], {}, { relatedDirectiveIds: [first] });
    h.add('INTERIM_MEASURE_SUPERSEDED', { supersedesEventIds: ['first'] });
    h.add('HEARING_DIRECTIVE_ISSUED', {
      id: 'third',
      payload: { newDirective: { label: 'הודעה', requiredProductType: 'הודעה', responsibleActorIds: [] } },
    });
    const row = summarizeCase(makeCase('administrative_petition'), h.events);
    expect(row).toMatchObject({ nextActionLabel: 'הודעה', nextActionResponsible: '' });
  });
});
