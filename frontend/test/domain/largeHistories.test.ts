// Histories at the limits of the records, derived, summarised and listed as the screens do. The
// results are checked here; how long they take is measured by the benchmark beside them.

import { describe, expect, it } from 'vitest';
import { buildAttentionItems, listAwaitingCourt } from '../../src/domain/caseChangeAnalyses';
import { summarizeCase } from '../../src/domain/caseSummary';
import { deriveCaseState } from '../../src/domain/deriveCaseState';
import { openDirectiveRows, partyActionSummary } from '../../src/domain/directivePartyMatrix';
import { eventLog } from '../fixtures/cases';
import { interimOrdersHistory, manyPartiesHistory, overrideFilingsHistory } from '../fixtures/largeHistories';
import { isolated as iso, withoutIsolation } from '../../src/domain/hebrewText';

const NOW = new Date('2026-03-01T10:00:00.000Z');
// Each test builds and reads hundreds of thousands of rows: a bound for a loaded machine, not a speed goal.
const LARGE = 60_000;

describe('a petition against 200 respondents with 2,000 directives owed by all of them', () => {
  const { record, events } = manyPartiesHistory();
  const state = deriveCaseState(record, events);

  it('is summarised for the home list with the nearest date and the next action', () => {
    const summary = summarizeCase(record, events, NOW);
    expect(summary).toMatchObject({
      activeDirectiveCount: 2000,
      nearestDueDate: '2026-01-20',
      nearestDueDateLabel: 'הוראה 1',
      isOverdue: true,
      urgency: 'overdue',
      nextActionLabel: 'הוראה 1',
    });
    expect(summary.nextActionResponsible!.split(', ')).toHaveLength(200);
    expect(summary.nextActionResponsible!.startsWith('משיב 1, משיב 2, ')).toBe(true);
  }, LARGE);

  it('lists every party of every overdue directive, and each party owes all 2,000', () => {
    const items = buildAttentionItems(state, events, NOW);
    // Three decisions (January twice, February) are overdue on 1 March: 600 directives, 200 parties each.
    expect(items).toHaveLength(600 * 200);
    expect(items[0]).toEqual({
      id: 'parties_ev1_directive_0_parties_r0_overdue',
      tone: 'danger',
      text: `${iso('משיב 1')} באיחור של 40 ימים בהגשת "${iso('הוראה 1')}" (המועד היה 20.1.2026).`,
    });
    expect(openDirectiveRows(state, true, events)[1999]!.pendingLabels[199]).toBe('משיב 200');
    const owed = partyActionSummary(state, events, 'parties_r199');
    expect(owed.kind === 'action_required' && owed.items.length).toBe(2000);
  }, LARGE);
});

describe('500 events of decisions and filings confirmed by hand as fulfilling 200 directives each', () => {
  const { record, events } = overrideFilingsHistory();

  it('warns once per filing and directive it names, directive by directive', () => {
    const state = deriveCaseState(record, events);
    const overrides = state.warnings.filter((w) => w.message.includes('השיוך אושר ידנית'));
    const filings = events.filter((e) => e.payload?.fulfillsDirectiveOverride === true);
    expect(overrides).toHaveLength(filings.length * 200);
    expect(overrides.slice(0, 3).map((w) => [w.relatedEntityIds[0], w.relatedEventIds[0]])).toEqual([
      ['overrides_ev1_directive_0', 'overrides_ev2'],
      ['overrides_ev1_directive_0', 'overrides_ev3'],
      ['overrides_ev1_directive_0', 'overrides_ev4'],
    ]);
    expect(state.directives.every((d) => d.status === 'fulfilled' || d.responsibleActorIds.length === 2)).toBe(true);
  }, LARGE);

  it('is summarised and listed', () => {
    const state = deriveCaseState(record, events);
    expect(summarizeCase(record, events, NOW).activeDirectiveCount).toBe(
      state.directives.filter((d) => d.status === 'open' || d.status === 'partially_fulfilled').length,
    );
    expect(buildAttentionItems(state, events, NOW).length).toBeGreaterThanOrEqual(state.warnings.length);
    expect(listAwaitingCourt(state, events)).toHaveLength(3);
  }, LARGE);
});

describe('499 interim orders on the same reliefs', () => {
  it('warns once for every pair, earlier measure first', () => {
    const { record, events } = interimOrdersHistory();
    const warnings = deriveCaseState(record, events).warnings.filter((w) => w.message.startsWith('שני אמצעים'));
    expect(warnings).toHaveLength((499 * 498) / 2);
    expect(warnings[0]!.relatedEventIds).toEqual(['interim_ev1', 'interim_ev2']);
    expect(warnings[498]!.relatedEventIds).toEqual(['interim_ev2', 'interim_ev3']);
    expect(warnings.at(-1)!.relatedEventIds).toEqual(['interim_ev498', 'interim_ev499']);
    expect(warnings[0]!.message).toContain(`${iso('סעד 1')}, ${iso('סעד 2')}, ${iso('סעד 3')}, `);
    expect(warnings[0]!.message).toContain(`, ${iso('סעד 200')} ללא`);
  }, LARGE);

  it('pairs measures on overlapping reliefs in order, naming the shared reliefs in the earlier one’s order', () => {
    const { events, add } = eventLog('mix', Date.parse('2026-01-05T08:00:00.000Z'));
    add('PETITION_FILED', {}, {
      initialSetup: {
        petitioners: [],
        respondents: [],
        reliefs: ['א', 'ב', 'ג'].map((label, i) => ({ id: `rel${i + 1}`, label })),
      },
    });
    for (const reliefs of [['rel1', 'rel2'], ['rel2'], ['rel1', 'rel2', 'rel1'], ['rel3'], ['rel2', 'rel1'], []]) {
      add('INTERIM_ORDER_GRANTED', { relatedReliefIds: reliefs });
    }
    const record = { id: 'mix', alias: 'mix', procedureType: 'civil_claim' as const, createdAt: '2026-01-05T08:00:00.000Z' };
    const pairs = deriveCaseState(record, events).warnings.map((w) => [
      ...w.relatedEventIds.map((id) => id.replace('mix_ev', '')),
      withoutIsolation(w.message).replace(/^.* על (.*) ללא .*$/, '$1'),
    ]);
    expect(pairs).toEqual([
      ['1', '2', 'ב'],
      ['1', '3', 'א, ב'],
      ['1', '5', 'א, ב'],
      ['2', '3', 'ב'],
      ['2', '5', 'ב'],
      ['3', '5', 'א, ב'],
    ]);
  }, LARGE);
});
