// How long deriving a case state takes: one long case of 500 events, and a case list of 2,000
// cases of 50 events each (the home page derives every case once per load).

import { registerBenchmarks } from './registerBenchmarks';
import { deriveCaseState } from '../src/domain/deriveCaseState';
import type { CaseEvent, CaseRecord } from '../src/domain/types';
import { eventLog } from '../test/fixtures/cases';
import { withCorrections } from './longCase.mjs';

const BASE = Date.parse('2026-01-05T08:00:00.000Z');

/** A plausible history: a filing with parties and reliefs, then rounds of orders, filings and decisions. */
function buildCase(caseId: string, eventCount: number): { record: CaseRecord; events: CaseEvent[] } {
  const record: CaseRecord = {
    id: caseId,
    alias: `תיק ${caseId}`,
    procedureType: 'administrative_petition',
    createdAt: new Date(BASE).toISOString(),
  };
  const respondents = ['r1', 'r2', 'r3', 'r4'].map((r) => `${caseId}_${r}`);
  const reliefs = ['rel0', 'rel1', 'rel2', 'rel3', 'rel4', 'rel5'].map((r) => `${caseId}_${r}`);
  const { events, add } = eventLog(caseId, BASE, (n) => (n % 37 === 36 ? 'voided' : 'active'));
  add('PETITION_FILED', {}, {
    initialSetup: {
      petitioners: [{ id: `${caseId}_p0`, label: 'העותר' }],
      respondents: respondents.map((id, i) => ({ id, label: `משיב ${i + 1}` })),
      reliefs: reliefs.map((id, i) => ({ id, label: `סעד ${i + 1}` })),
      interimReliefRequested: true,
    },
  });
  let round = 0;
  while (events.length < eventCount) {
    const who = respondents[round % respondents.length]!;
    const relief = reliefs[round % reliefs.length]!;
    const order = add('RESPONSE_ORDERED', { actorIds: [who, respondents[(round + 1) % respondents.length]!] }, { newDueDate: '2026-03-01', newDueDateSource: 'explicit' });
    const directive = `${order}_directive`;
    const steps: (() => void)[] = [
      () => add('EXTENSION_GRANTED', { relatedDirectiveIds: [directive], actorIds: [who] }, { newDueDate: '2026-04-01', changeReason: 'extension_decision' }),
      () => add('PRELIMINARY_RESPONSE_FILED', { actorIds: [who], relatedDirectiveIds: [directive] }),
      () => add('STATEMENT_OF_RESPONSE_FILED', { actorIds: [who], relatedDirectiveIds: [directive] }),
      () => add('INTERIM_RELIEF_REQUESTED', { targetIds: [who], relatedReliefIds: [relief] }, { requestedAsUrgent: true }),
      () => add('INTERIM_URGENT_ORDER_GRANTED', { targetIds: [who], relatedReliefIds: [relief], dependsOnEventIds: [`${caseId}_ev${events.length - 1}`] }),
      () => add('HEARING_DIRECTIVE_ISSUED', {}, {
        newDirectives: [
          { label: 'השלמה', requiredProductType: 'השלמה', responsibleActorIds: [`${caseId}_p0`], requiredSubmissionType: 'supplement' },
          { label: 'עדכון', requiredProductType: 'הודעה', responsibleActorIds: [who], requiredSubmissionType: 'update_notice' },
        ],
      }),
      () => add('UPDATE_NOTICE_FILED', { actorIds: [who], relatedDirectiveIds: [`${caseId}_ev${events.length - 1}_directive_1`], relatedReliefIds: [relief] }),
      () => add('HEARING_HELD', { occurredAt: '2026-05-05' }),
      () => add('RELIEF_MARKED_MOOT_CONFIRMED', { relatedReliefIds: [relief] }),
      () => add('CIVIL_TIMELINE_STAGE_DATE_SET', {}, { civilTimelineStageId: `stage_${round % 5}`, civilTimelineNewDate: '2026-06-01' }),
    ];
    for (const step of steps) if (events.length < eventCount) step();
    round += 1;
  }
  // The repository hands events over in storage order, not replay order.
  events.reverse();
  return { record, events };
}

const longCase = buildCase('long', 500);

/** The same long case after the user corrected every tenth event, and every fiftieth twice. */
const correctedCase = { record: longCase.record, events: withCorrections(longCase.events, Date.parse('2027-01-01T08:00:00.000Z')) };
const caseList = Array.from({ length: 2000 }, (_, i) => buildCase(`case${i}`, 50));

const runs: [string, () => void][] = [
  [
    'one case of 500 events',
    () => {
      deriveCaseState(longCase.record, longCase.events);
    },
  ],
  [
    'the same case with every tenth event corrected',
    () => {
      deriveCaseState(correctedCase.record, correctedCase.events);
    },
  ],
  [
    '2,000 cases of 50 events',
    () => {
      for (const { record, events } of caseList) deriveCaseState(record, events);
    },
  ],
];

registerBenchmarks('deriveCaseState', runs);
