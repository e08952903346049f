// A list row is kept in two parts: what follows from the case and its events (kept between loads, read
// back through a check of its shape) and what counts from today (added when the rows are painted).
// Derived on one day, kept as JSON and painted on another, a row must equal the row derived whole on
// the day of painting.

import fc from 'fast-check';
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  paintCaseSummary,
  readStoredCaseSummary,
  storedCaseSummary,
  summarizeCase,
  type StoredCaseSummary,
} from '../../src/domain/caseSummary';
import type { CaseEvent, CaseRecord } from '../../src/domain/types';
import { generatedHistory } from '../fixtures/generatedHistories';
import { interimOrdersHistory, manyPartiesHistory } from '../fixtures/largeHistories';
import { administrativeDemoCase, civilDemoCase } from '../../src/help/demoCases';

const RUNS = { seed: 20261217, numRuns: 150 };
const PROPERTY_TIMEOUT = 60_000;
// The largest histories are summarised once for keeping and once more for each of the days below (each
// summary of them takes seconds on a busy machine): more than the default limit.
const LARGE_HISTORY_TIMEOUT = 240_000;

// Days around the dates the histories use, the turn of a year, and both daylight-saving changes.
const DAYS = [
  '2024-02-29T21:59:00.000Z',
  '2026-01-01T10:00:00.000Z',
  '2026-03-27T00:30:00.000Z',
  '2026-06-15T09:00:00.000Z',
  '2026-06-15T21:30:00.000Z',
  '2026-10-25T22:30:00.000Z',
  '2026-12-31T22:30:00.000Z',
  '2027-04-10T12:00:00.000Z',
].map((text) => new Date(text));

afterEach(() => {
  vi.useRealTimers();
});

/** Derived while the clock says `derivedOn`, kept as JSON and read back. */
function keptOn(record: CaseRecord, events: readonly CaseEvent[], derivedOn: Date) {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(derivedOn);
  const stored = storedCaseSummary(record, events);
  const kept = readStoredCaseSummary(JSON.parse(JSON.stringify(stored)), record.id);
  vi.useRealTimers();
  return { stored, kept };
}

/** The kept row painted for `paintedOn`, beside the row derived whole while the clock says `paintedOn`. */
function paintedAndWhole(record: CaseRecord, events: readonly CaseEvent[], kept: StoredCaseSummary | undefined, paintedOn: Date) {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(paintedOn);
  const whole = summarizeCase(record, events, paintedOn);
  vi.useRealTimers();
  return { painted: kept && paintCaseSummary(kept, paintedOn), whole };
}

describe('the kept part of a list row and the part painted for today', () => {
  it('derived on one day and painted on another equal the row derived whole on that other day', () => {
    fc.assert(
      fc.property(generatedHistory, fc.constantFrom(...DAYS), fc.constantFrom(...DAYS), ({ record, events }, derivedOn, paintedOn) => {
        const { stored, kept } = keptOn(record, events, derivedOn);
        const { painted, whole } = paintedAndWhole(record, events, kept, paintedOn);
        expect(kept).toStrictEqual(stored);
        expect(painted).toStrictEqual(whole);
      }),
      RUNS,
    );
  }, PROPERTY_TIMEOUT);

  const FIXTURES = [
    ['the administrative demo case', administrativeDemoCase(new Date('2026-06-01T09:00:00.000Z'))],
    ['the civil demo case', civilDemoCase(new Date('2026-06-01T09:00:00.000Z'))],
    ['200 respondents with 2,000 directives', (({ record, events }) => ({ caseRecord: record, events }))(manyPartiesHistory())],
    ['interim orders', (({ record, events }) => ({ caseRecord: record, events }))(interimOrdersHistory())],
  ] as const;

  it.each(FIXTURES)('%s: kept a year before, painted today, equals the row derived today', (_name, { caseRecord, events }) => {
    // What is kept does not depend on the day of painting: derived once, a year before.
    const { stored, kept } = keptOn(caseRecord, events, new Date('2025-06-01T09:00:00.000Z'));
    expect(kept).toStrictEqual(stored);
    for (const paintedOn of DAYS) {
      const { painted, whole } = paintedAndWhole(caseRecord, events, kept, paintedOn);
      expect(painted).toStrictEqual(whole);
    }
  }, LARGE_HISTORY_TIMEOUT);

  it('keeps nothing that counts from today', () => {
    const { caseRecord, events } = administrativeDemoCase(new Date('2026-06-01T09:00:00.000Z'));
    const stored = storedCaseSummary(caseRecord, events);
    expect(stored.nearestDueDate).toBeDefined();
    expect(Object.keys(stored)).not.toEqual(expect.arrayContaining(['daysUntilDue']));
    for (const member of ['daysUntilDue', 'isOverdue', 'urgency']) expect(stored).not.toHaveProperty(member);
  });
});

describe('reading a kept row back', () => {
  const { caseRecord, events } = administrativeDemoCase(new Date('2026-06-01T09:00:00.000Z'));
  const good: StoredCaseSummary = storedCaseSummary(caseRecord, events);
  const id = caseRecord.id;
  const DAMAGED: [string, unknown][] = [
    ['nothing', undefined],
    ['null', null],
    ['a list', [good]],
    ['a text', JSON.stringify(good)],
    ['the row of another case', { ...good, id: 'other' }],
    ['a required member missing', (({ stageLabel: _s, ...rest }) => rest)(good)],
    ['a required member left undefined', { ...good, alias: undefined }],
    ['an unknown member', { ...good, extra: 1 }],
    ['a member counted from today', { ...good, urgency: 'overdue' }],
    ['a count that is text', { ...good, liveReliefCount: '2' }],
    ['a count below zero', { ...good, activeDirectiveCount: -1 }],
    ['a count with a fraction', { ...good, activeDirectiveCount: 1.5 }],
    ['a status no rule gives', { ...good, overallStatus: 'paused' }],
    ['a flag that is text', { ...good, isConcluded: 'false' }],
    ['a missing-year mark that is false', { ...good, nearestDueDateYearDataMissing: false }],
    ['a court that is null', { ...good, courtGeneral: null }],
  ];

  it.each(DAMAGED)('treats %s as missing', (_name, value) => {
    expect(readStoredCaseSummary(value, id)).toBeUndefined();
  });

  it('gives back a sound row whole, and a copy', () => {
    const stored = JSON.parse(JSON.stringify(good)) as unknown;
    const read = readStoredCaseSummary(stored, id);
    expect(read).toStrictEqual(good);
    expect(read).not.toBe(stored);
  });
});
