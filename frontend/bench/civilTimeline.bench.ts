import { bench, describe } from 'vitest';
import { buildCivilTimeline, civilDateImpact, resolveCustomStageDates } from '../src/domain/civilTimeline';
import type { CaseState, TimelineStage } from '../src/domain/types';
import { caseState } from '../test/fixtures/cases';

// The timeline is rebuilt on every render of the case page and twice on every change of the stage
// dialog's form; the custom stages are resolved with it.

const anchors = { filingDate: '2026-06-01', defenseServedDate: '2026-08-20' };
const overrides = { pretrial_hearing: { date: '2026-12-03' }, evidence_hearing: { date: '2027-06-10' } };

function stateWithStages(count: number): CaseState {
  const stages: TimelineStage[] = [{ id: 's0', label: 'שלב 0', source: 'manual', dueDateIsBinding: true, dueDate: '2026-11-01' }];
  for (let i = 1; i < count; i++) {
    stages.push({ id: `s${i}`, label: `שלב ${i}`, source: 'manual', dueDateIsBinding: false, days: 14, dependsOnStageId: `s${i - 1}` });
  }
  return caseState({ id: 'c', alias: 'c', procedureType: 'civil_claim', createdAt: '2026-01-01T00:00:00.000Z', customTimelineStages: stages });
}

const chain = stateWithStages(200);

describe('civil timeline', () => {
  bench('build the timeline', () => {
    buildCivilTimeline(anchors, overrides);
  });

  bench('preview a stage-date change (two builds and the impact)', () => {
    const before = buildCivilTimeline(anchors, overrides);
    const after = buildCivilTimeline(anchors, { ...overrides, reply: { date: '2026-10-01' } });
    civilDateImpact(before, after, 'reply');
  });

  bench('resolve 200 chained custom stages', () => {
    resolveCustomStageDates(chain);
  });
});
