// Histories at the limits of the records: a petition against 200 respondents with ten decisions of
// 200 directives owed by all of them (11 events); 500 events of decisions and filings confirmed by
// hand as fulfilling 200 directives each; 499 interim orders on the same reliefs. Each is derived,
// summarised for the home list and listed for attention as the screens do. Goal: well under a
// second each, so that the home list never stalls on one case.

import { bench, describe } from 'vitest';
import { buildAttentionItems } from '../src/domain/caseChangeAnalyses';
import { summarizeCase } from '../src/domain/caseSummary';
import { deriveCaseState } from '../src/domain/deriveCaseState';
import { interimOrdersHistory, manyPartiesHistory, overrideFilingsHistory, type History } from '../test/fixtures/largeHistories';

const NOW = new Date('2026-03-01T10:00:00.000Z');
const options = { iterations: 5, warmupIterations: 1, time: 0 };

function measure(title: string, { record, events }: History) {
  const state = deriveCaseState(record, events);
  describe(title, () => {
    bench('deriveCaseState', () => {
      deriveCaseState(record, events);
    }, options);
    bench('summarizeCase (derives too)', () => {
      summarizeCase(record, events, NOW);
    }, options);
    bench('buildAttentionItems (state given)', () => {
      buildAttentionItems(state, events, NOW);
    }, options);
  });
}

measure('200 respondents, 2,000 directives owed by all (11 events)', manyPartiesHistory());
measure('500 events of decisions and override filings', overrideFilingsHistory());
measure('499 interim orders on the same reliefs', interimOrdersHistory());
