import 'fake-indexeddb/auto';
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  administrativeDemoCase,
  civilDemoCase,
  createCivilDemoCase,
  isDemoCaseId,
  resetDemoCase,
} from '../../src/help/demoCases';
import { deriveCaseState } from '../../src/domain/deriveCaseState';
import { caseRecordSchema, caseEventSchema } from '../../src/domain/schemas';
import { openDirectiveRows } from '../../src/domain/directivePartyMatrix';
import { caseRepository } from '../../src/data/caseRepository';
import { browserDb } from '../../src/data/browserDb';

afterEach(async () => {
  vi.restoreAllMocks();
  await browserDb().cases.clear();
  await browserDb().events.clear();
});

const NOW = new Date('2026-12-17T08:00:00.000Z');

describe('the administrative demo case', () => {
  const demo = administrativeDemoCase(NOW);
  const base = NOW.getTime() - 30 * 86_400_000;

  it('records its fourteen events from day 0, 09:00 after the base instant to day 29, in the order of the history', () => {
    const offsets = demo.events.map((event) => (Date.parse(event.recordedAt) - base) / 60_000);
    const minutes = (d: number, h: number, m: number) => d * 1440 + h * 60 + m;
    expect(offsets).toEqual([
      minutes(0, 9, 0), minutes(0, 9, 30), minutes(1, 12, 0), minutes(4, 11, 0), minutes(6, 10, 0),
      minutes(15, 11, 0), minutes(15, 14, 0), minutes(16, 9, 0), minutes(18, 10, 0), minutes(19, 9, 0),
      minutes(22, 10, 0), minutes(25, 13, 0), minutes(26, 10, 0), minutes(29, 10, 0),
    ]);
    expect(demo.events.map((e) => e.type)).toEqual([
      'PETITION_FILED', 'INTERIM_RELIEF_REQUESTED', 'INTERIM_URGENT_ORDER_GRANTED', 'INTERIM_ORDER_GRANTED',
      'RESPONSE_ORDERED', 'PRELIMINARY_RESPONSE_FILED', 'PRELIMINARY_RESPONSE_FILED', 'PRELIMINARY_RESPONSE_FILED',
      'EXTENSION_REQUESTED', 'EXTENSION_GRANTED', 'HEARING_DIRECTIVE_ISSUED', 'AUTHORITY_DECISION_CHANGED',
      'RELIEF_MARKED_MOOT_CONFIRMED', 'HEARING_DIRECTIVE_ISSUED',
    ]);
    expect(demo.events[9]?.payload?.newDueDate).toBe(new Date(base + 44 * 86_400_000).toISOString().slice(0, 10));
    expect(new Set(demo.events.map((e) => e.id)).size).toBe(14);
  });

  it('passes the record checks of an imported file and replays to the state it is meant to show', () => {
    expect(caseRecordSchema.safeParse(demo.caseRecord).success).toBe(true);
    for (const event of demo.events) expect(caseEventSchema.safeParse(event).success).toBe(true);
    expect(isDemoCaseId(demo.caseRecord.id)).toBe(true);

    const state = deriveCaseState(demo.caseRecord, demo.events);
    const respondent4 = state.respondents.find((r) => r.id === 'demo_r4');
    expect(respondent4).toMatchObject({ status: 'joined_other_respondent', joinedRespondentId: 'demo_r1' });
    expect(state.reliefs.find((r) => r.id === 'demo_rel3')?.status).toBe('moot_user_confirmed');
    expect(state.interimMeasures.filter((m) => m.status === 'active').map((m) => m.type)).toEqual(['interim_order']);
    const rows = openDirectiveRows(state, false, demo.events);
    expect(rows.map((row) => [row.label, row.blockedByLabels])).toEqual([
      ['כתב תשובה', []],
      ['הודעת עותר', ['כתב תשובה']],
      ['השלמה', []],
    ]);
  });
});

describe('the civil demo case', () => {
  it('replays in the order written and sets its stage dates and recess choice', () => {
    const demo = civilDemoCase(NOW);
    const times = demo.events.map((e) => e.recordedAt);
    expect([...times].sort()).toEqual(times);
    expect(new Set(times).size).toBe(times.length);
    expect(caseRecordSchema.safeParse(demo.caseRecord).success).toBe(true);
    const state = deriveCaseState(demo.caseRecord, demo.events);
    expect(state.respondents.map((r) => r.label)).toEqual(['נתבע 1', 'נתבע 2']);
    expect(state.civilTimelineStageOverrides).toMatchObject({
      document_disclosure: { date: '2026-10-15' },
      pretrial_hearing: { date: '2026-12-01' },
      witness_list_defendant: { recessTreatment: 'recess_included' },
    });
  });

  it('created twice gives two cases with their own ids and the same party ids', async () => {
    const first = await createCivilDemoCase();
    const second = await createCivilDemoCase();
    expect(first).not.toBe(second);
    const cases = await caseRepository.listCases();
    expect(cases.map((c) => c.id).sort()).toEqual([first, second].sort());
    for (const id of [first, second]) {
      const record = await caseRepository.getCase(id);
      const events = await caseRepository.getEventsForCase(id);
      expect(events).toHaveLength(4);
      expect(deriveCaseState(record!, events).respondents.map((r) => r.id)).toEqual(['demo_civil_r1', 'demo_civil_r2']);
    }
  });
});

describe('resetting a demo case', () => {
  it('writes a fresh case of the same family, then removes the old one', async () => {
    const old = await createCivilDemoCase();
    const fresh = await resetDemoCase({ id: old, procedureType: 'civil_claim' });
    expect((await caseRepository.listCases()).map((c) => [c.id, c.procedureType])).toEqual([[fresh, 'civil_claim']]);
  });

  it('keeps the old case when writing the new one fails, and both when the deletion fails', async () => {
    const old = await createCivilDemoCase();
    const importSpy = vi.spyOn(caseRepository, 'importCaseBundle').mockRejectedValueOnce(new Error('disk full'));
    await expect(resetDemoCase({ id: old, procedureType: 'administrative_petition' })).rejects.toThrow();
    expect((await caseRepository.listCases()).map((c) => c.id)).toEqual([old]);
    importSpy.mockRestore();

    vi.spyOn(caseRepository, 'deleteCase').mockRejectedValueOnce(new Error('locked'));
    await expect(resetDemoCase({ id: old, procedureType: 'administrative_petition' })).rejects.toThrow();
    const left = await caseRepository.listCases();
    expect(left).toHaveLength(2);
    expect(left.map((c) => c.procedureType).sort()).toEqual(['administrative_petition', 'civil_claim']);
  });
});
