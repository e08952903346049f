// The stage the custom-stage dialog writes, where it goes in the stored list, and the list edits of
// the timeline panel.
import { describe, expect, it } from 'vitest';
import {
  STAGE_DAYS_MESSAGE,
  cancelStage,
  dependentStageLabels,
  initialStageForm,
  moveShownStage,
  parseStageDays,
  placeStage,
  removeStage,
  stageFormReady,
  stageFromForm,
  stageMakesCycle,
  withCustomStages,
  withManualDate,
  type StageFormValues,
} from '../../../src/pages/casePage/customStageForm';
import { caseRecordSchema } from '../../../src/domain/schemas';
import type { TimelineStage } from '../../../src/domain/types';
import { caseRecord, deepFreeze } from '../../fixtures/cases';

function stage(id: string, extra: Partial<TimelineStage> = {}): TimelineStage {
  return { id, label: `שלב ${id}`, source: 'manual', dueDateIsBinding: false, ...extra };
}

const A = stage('a', { dueDate: '2026-11-02' });
const B = stage('b', { dependsOnStageId: 'a', days: 7, recessTreatment: 'recess_excluded' });
const C = stage('c', { dependsOnStageId: 'b', days: 3, recessTreatment: 'recess_excluded' });
const stages = deepFreeze([A, B, C]);

function form(extra: Partial<StageFormValues>): StageFormValues {
  return { ...initialStageForm(undefined), label: 'חוות דעת', ...extra };
}

const fixedId = () => 'stage_new';

describe('the stage a form writes', () => {
  it.each<[string, StageFormValues, TimelineStage | undefined, TimelineStage]>([
    [
      'formula on: days and recess, no own date, even one typed before switching',
      form({ dependsOnStageId: 'a', useFormula: true, daysText: '14', recessTreatment: 'recess_included', dueDate: '2026-12-01' }),
      undefined,
      { id: 'stage_new', label: 'חוות דעת', source: 'manual', dueDateIsBinding: false, dependsOnStageId: 'a', days: 14, recessTreatment: 'recess_included' },
    ],
    [
      'formula on with 0 days',
      form({ dependsOnStageId: 'a', useFormula: true, daysText: '0' }),
      undefined,
      { id: 'stage_new', label: 'חוות דעת', source: 'manual', dueDateIsBinding: false, dependsOnStageId: 'a', days: 0, recessTreatment: 'recess_excluded' },
    ],
    [
      'formula off: the date and whether it binds, trimmed texts, parties',
      form({ label: '  דיון  ', description: '  ', dueDate: '2026-12-01', dueDateIsBinding: true, responsibleActorIds: ['p1'] }),
      undefined,
      { id: 'stage_new', label: 'דיון', source: 'manual', dueDateIsBinding: true, dueDate: '2026-12-01', responsibleActorIds: ['p1'] },
    ],
    [
      'a decision date only for a court decision',
      form({ source: 'party_agreement', decisionDate: '2026-09-01' }),
      undefined,
      { id: 'stage_new', label: 'חוות דעת', source: 'party_agreement', dueDateIsBinding: false },
    ],
    [
      'a court decision keeps its date',
      form({ source: 'court_decision', decisionDate: '2026-09-01' }),
      undefined,
      { id: 'stage_new', label: 'חוות דעת', source: 'court_decision', dueDateIsBinding: false, decisionDate: '2026-09-01' },
    ],
    [
      // The switch cannot stay on once the previous stage is cleared: the stage keeps its own date.
      'formula switch left on without a previous stage',
      form({ useFormula: true, daysText: '5', dueDate: '2026-12-01' }),
      undefined,
      { id: 'stage_new', label: 'חוות דעת', source: 'manual', dueDateIsBinding: false, dueDate: '2026-12-01' },
    ],
    [
      'an edit keeps the id, the creating event and the cancelled flag',
      form({ label: 'ב חדש' }),
      stage('b', { createdByEventId: 'ev_9', cancelled: true, days: 7, dependsOnStageId: 'a' }),
      { id: 'b', label: 'ב חדש', source: 'manual', dueDateIsBinding: false, createdByEventId: 'ev_9', cancelled: true },
    ],
  ])('%s', (_name, values, edited, expected) => {
    const result = stageFromForm(values, edited, fixedId);
    expect(result).toEqual({ stage: expected });
    if ('stage' in result) {
      expect(caseRecordSchema.safeParse(caseRecord('c1', undefined, { customTimelineStages: [result.stage] })).success).toBe(true);
    }
  });

  it('an edited stage opens with its own values, the formula on exactly when it has days', () => {
    expect(initialStageForm(B)).toMatchObject({ useFormula: true, daysText: '7', dependsOnStageId: 'a' });
    expect(initialStageForm(A)).toMatchObject({ useFormula: false, dueDate: '2026-11-02' });
    expect(initialStageForm(undefined, { label: 'כתב הגנה', responsibleActorIds: ['r1'], dueDate: '2026-10-01' })).toMatchObject({
      label: 'כתב הגנה',
      responsibleActorIds: ['r1'],
      dueDate: '2026-10-01',
      source: 'manual',
      recessTreatment: 'recess_excluded',
    });
  });
});

describe('the number of days', () => {
  it.each<[string, number | 'error' | 'blank']>([
    ['7', 7],
    ['0', 0],
    ['-0', 0],
    ['-30', -30],
    ['3650', 3650],
    ['-3650', -3650],
    ['  12 ', 12],
    ['', 'blank'],
    ['3651', 'error'],
    ['-3651', 'error'],
    ['1.5', 'error'],
    ['1e3', 'error'],
    ['abc', 'error'],
    ['99999999999999999999', 'error'],
  ])('%j', (text, expected) => {
    const parsed = parseStageDays(text);
    if (expected === 'blank') expect(parsed).toBeUndefined();
    else if (expected === 'error') expect(parsed).toEqual({ error: STAGE_DAYS_MESSAGE });
    else expect(parsed).toEqual({ days: expected });
  });

  it('a count outside the stored range is refused, never saved', () => {
    const values = form({ dependsOnStageId: 'a', useFormula: true, daysText: '40000' });
    expect(stageFormReady(values)).toBe(true);
    expect(stageFromForm(values, undefined, fixedId)).toEqual({ error: STAGE_DAYS_MESSAGE });
  });

  it.each<[string, Partial<StageFormValues>, boolean]>([
    ['a name alone', {}, true],
    ['a blank name', { label: '   ' }, false],
    ['formula on without days', { dependsOnStageId: 'a', useFormula: true, daysText: ' ' }, false],
    ['formula on with days', { dependsOnStageId: 'a', useFormula: true, daysText: '3' }, true],
  ])('ready to save: %s', (_name, extra, ready) => {
    expect(stageFormReady(form(extra))).toBe(ready);
  });
});

describe('the stored list', () => {
  it('editing the second of three keeps it second; a new stage goes last', () => {
    const edited = { ...B, label: 'שונה' };
    expect(placeStage(stages, edited).map((s) => s.label)).toEqual(['שלב a', 'שונה', 'שלב c']);
    expect(placeStage(stages, stage('d')).map((s) => s.id)).toEqual(['a', 'b', 'c', 'd']);
  });

  it('cancelling keeps the stage in place, marked; removing drops only it', () => {
    expect(cancelStage(stages, 'b')).toEqual([A, { ...B, cancelled: true }, C]);
    expect(removeStage(stages, 'b')).toEqual([A, C]);
  });

  it('the stages counted from a stage are named before it is removed, cancelled ones included', () => {
    const list = [A, B, { ...stage('d', { dependsOnStageId: 'a', cancelled: true }) }, C];
    expect(dependentStageLabels(list, 'a')).toEqual(['שלב b', 'שלב d']);
    expect(dependentStageLabels(list, 'c')).toEqual([]);
  });

  it.each<[string, TimelineStage, boolean]>([
    ['A counted from C, which is counted from A through B', { ...A, dependsOnStageId: 'c' }, true],
    ['A counted from itself', { ...A, dependsOnStageId: 'a' }, true],
    ['a new stage counted from C', stage('d', { dependsOnStageId: 'c', days: 1 }), false],
    ['C moved to count from A', { ...C, dependsOnStageId: 'a' }, false],
  ])('loop check: %s', (_name, candidate, loop) => {
    expect(stageMakesCycle(stages, candidate)).toBe(loop);
  });
});

describe('moving a shown stage', () => {
  const x = stage('x', { cancelled: true });
  const list = deepFreeze([A, B, x, C]);
  it.each<[string, 'up' | 'down', string[]]>([
    ['b', 'down', ['a', 'c', 'x', 'b']],
    ['c', 'up', ['a', 'c', 'x', 'b']],
    ['a', 'up', ['a', 'b', 'x', 'c']],
    ['c', 'down', ['a', 'b', 'x', 'c']],
    ['x', 'up', ['a', 'b', 'x', 'c']],
  ])('%s %s', (id, direction, order) => {
    expect(moveShownStage(list, id, direction).map((s) => s.id)).toEqual(order);
  });
});

describe('manual dates of the reference items', () => {
  it('sets one key and clears it, keeping the others and every other field', () => {
    const record = deepFreeze(caseRecord('c1', undefined, { filingDate: '2026-06-01', civilTimelineManualDates: { reference_2: '2026-12-01' } }));
    const set = withManualDate(record, 'reference_0', '2026-10-05');
    expect(set).toEqual({ ...record, civilTimelineManualDates: { reference_2: '2026-12-01', reference_0: '2026-10-05' } });
    expect(withManualDate(set, 'reference_0', '').civilTimelineManualDates).toEqual({ reference_2: '2026-12-01' });
  });

  it('replacing the stage list leaves every other field as stored', () => {
    const record = caseRecord('c1', undefined, { civilTimelineManualDates: { reference_1: '2026-12-01' } });
    expect(withCustomStages(record, [A])).toEqual({ ...record, customTimelineStages: [A] });
  });
});
