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
import { openDirectiveRows, partyDirectiveStates } from '../../src/domain/directivePartyMatrix';
import { buildAttentionItems, listAwaitingCourt } from '../../src/domain/caseChangeAnalyses';
import type { CaseEvent } from '../../src/domain/types';
import { buildAllDeadlinesItems } from '../../src/export/calendarExport';
import {
  baseEventsFor,
  buildCandidateEvent,
  correctionForm,
  previewLines,
  wizardContext,
  type EventForm,
} from '../../src/pages/casePage/addEventForm';
import { caseRepository } from '../../src/data/caseRepository';
import { browserDb } from '../../src/data/browserDb';
import { isolated as iso } from '../../src/domain/hebrewText';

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

describe('the administrative demo case corrected through the add-event dialog', () => {
  const demo = administrativeDemoCase(NOW);
  const byType = (type: CaseEvent['type']) => demo.events.find((e) => e.type === type)!;

  /** What the dialog previews and stores when the user corrects one event with `change` to its form. */
  function corrected(event: CaseEvent, change: (form: EventForm) => EventForm) {
    const state = deriveCaseState(demo.caseRecord, demo.events);
    const ctx = wizardContext(state, demo.events, event);
    const form = change(correctionForm(ctx.editingEvent!, ctx.baseState));
    const candidate = buildCandidateEvent(ctx, event.type, form, { id: 'ev_correction', recordedAt: NOW.toISOString() });
    const preview = previewLines(ctx, baseEventsFor(demo.events, event), candidate);
    const events = [...demo.events.map((e) => (e.id === event.id ? { ...e, status: 'corrected' as const } : e)), candidate];
    return { preview, events };
  }

  /** Everything the case page shows of where the case stands. */
  function standing(events: readonly CaseEvent[]) {
    const state = deriveCaseState(demo.caseRecord, events);
    return {
      respondents: state.respondents,
      reliefs: state.reliefs.map((r) => [r.id, r.status]),
      directives: state.directives.map((d) => [d.id, d.status, d.fulfilledByActorIds, d.dueDate]),
      measures: state.interimMeasures.map((m) => [m.id, m.type, m.status, m.requestResolution]),
      parties: state.directives.map((d) => partyDirectiveStates(state, d, events).map((p) => [p.actorId, p.state, p.personalDueDate])),
      rows: openDirectiveRows(state, false, events),
      attention: buildAttentionItems(state, events, NOW).map((item) => item.text),
      awaiting: listAwaitingCourt(state, events),
      calendar: buildAllDeadlinesItems(state, events),
    };
  }

  it.each([
    ['its response order', 'RESPONSE_ORDERED'],
    ['its urgent interim order', 'INTERIM_URGENT_ORDER_GRANTED'],
  ] as const)('a note added to %s changes nothing else and previews nothing', (_name, type) => {
    const { preview, events } = corrected(byType(type), (form) => ({ ...form, note: 'תוקן: נוסח ההחלטה' }));
    expect(preview).toEqual([]);
    expect(standing(events)).toEqual(standing(demo.events));
  });

  it('a date given to its response order changes that date alone', () => {
    const due = new Date(NOW.getTime() + 20 * 86_400_000).toISOString().slice(0, 10);
    const order = byType('RESPONSE_ORDERED');
    const { preview, events } = corrected(order, (form) => ({ ...form, newDueDate: { value: due, invalid: false } }));
    // Only the date changes, for the respondents that owe the order's own date; respondent 2 keeps its extension.
    const shown = due.split('-').map(Number).reverse().join('.');
    expect(preview).toEqual([
      `המועד של ${iso('משיב 1')} עבור "${iso('כתב תשובה')}" ייקבע ל-${shown}`,
      `המועד של ${iso('משיב 3')} עבור "${iso('כתב תשובה')}" ייקבע ל-${shown}`,
    ]);
    const before = standing(demo.events);
    const after = standing(events);
    expect(after.directives).toEqual(before.directives.map((d) => (d[0] === `${order.id}_directive` ? [d[0], d[1], d[2], due] : d)));
    expect(after.respondents).toEqual(before.respondents);
    expect(after.measures).toEqual(before.measures);
    // Respondent 2 keeps the extension it was given; the others stand as they stood.
    expect(after.parties).toEqual(
      before.parties.map((parties, i) => (i === 0 ? parties.map((p) => (p[2] === undefined ? [p[0], p[1], due] : p)) : parties)),
    );
    // Respondent 2's calendar entry keeps its UID and date; the date now given adds the entry of those owing it.
    const entries = (items: typeof before.calendar) => items.map((item) => [item.uid, item.dateIso]);
    expect(entries(after.calendar)).toEqual([...entries(before.calendar), [`directive-${order.id}_directive@orvalin`, due]]);
  });
});
