// What the case list and the case page add on top of deriving the state: the list row of every case
// (nearest effective due date over the open directives, with each party's date replayed from the
// events) and the attention items of one case, measured beside the derivation itself.

import { bench, describe } from 'vitest';
import { buildAttentionItems } from '../src/domain/caseChangeAnalyses';
import { summarizeCase } from '../src/domain/caseSummary';
import { deriveCaseState } from '../src/domain/deriveCaseState';
import type { CaseEvent, CaseRecord } from '../src/domain/types';
import { eventLog } from '../test/fixtures/cases';

const BASE = Date.parse('2026-01-05T08:00:00.000Z');

/** Rounds of orders to two respondents, partial extensions and filings; about a third stay open. */
function buildCase(caseId: string, eventCount: number): { record: CaseRecord; events: CaseEvent[] } {
  const record: CaseRecord = { id: caseId, alias: caseId, procedureType: 'civil_claim', createdAt: new Date(BASE).toISOString(), filingDate: '2026-01-04' };
  const respondents = ['r1', 'r2', 'r3'].map((r) => `${caseId}_${r}`);
  const { events, add } = eventLog(caseId, BASE);
  add('PETITION_FILED', {}, {
    initialSetup: {
      petitioners: [{ id: `${caseId}_p0`, label: 'התובע' }],
      respondents: respondents.map((id, i) => ({ id, label: `נתבע ${i + 1}` })),
      reliefs: [{ id: `${caseId}_rel0`, label: 'סעד 1' }],
    },
  });
  let round = 0;
  while (events.length < eventCount) {
    const a = respondents[round % 3]!;
    const b = respondents[(round + 1) % 3]!;
    const due = round % 2 === 0 ? { newDueDate: `2026-0${(round % 8) + 2}-15`, newDueDateSource: 'explicit' as const } : {};
    const directive = `${add('RESPONSE_ORDERED', { actorIds: [a, b] }, due)}_directive`;
    const steps: (() => void)[] = [
      () => add('EXTENSION_GRANTED', { relatedDirectiveIds: [directive], actorIds: [a] }, { newDueDate: '2026-11-01' }),
      () => add('PRELIMINARY_RESPONSE_FILED', { actorIds: [b], relatedDirectiveIds: [directive] }),
      () => round % 3 === 0 && add('STATEMENT_OF_RESPONSE_FILED', { actorIds: [a, b], relatedDirectiveIds: [directive] }),
      () => add('HEARING_HELD', { occurredAt: '2026-05-05' }),
    ];
    for (const step of steps) if (events.length < eventCount) step();
    round += 1;
  }
  events.reverse();
  return { record, events };
}

const longCase = buildCase('long', 500);
const caseList = Array.from({ length: 2000 }, (_, i) => buildCase(`case${i}`, 50));
const longState = deriveCaseState(longCase.record, longCase.events);

describe('one case of 500 events', () => {
  bench('deriveCaseState', () => {
    deriveCaseState(longCase.record, longCase.events);
  });
  bench('summarizeCase', () => {
    summarizeCase(longCase.record, longCase.events);
  });
  bench('buildAttentionItems (state given)', () => {
    buildAttentionItems(longState, longCase.events);
  });
});

describe('2,000 cases of 50 events', () => {
  bench('deriveCaseState of each', () => {
    for (const { record, events } of caseList) deriveCaseState(record, events);
  });
  bench('summarizeCase of each', () => {
    for (const { record, events } of caseList) summarizeCase(record, events);
  });
});
