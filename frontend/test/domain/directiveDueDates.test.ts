import { describe, expect, it } from 'vitest';
import {
  computedDirectiveDueDate,
  daysUntilDue,
  directiveDueDateProvenance,
  dueDateProvenanceText,
  effectiveDirectiveDueDate,
  effectiveDirectiveDueDateInfo,
  isDueDateOverdue,
  resolveDirectiveDueDate,
  resolveDirectiveRuleAnchor,
  resolvedDate,
} from '../../src/domain/directiveDueDates';
import type { CaseRecord, EventPayload } from '../../src/domain/types';
import { partyDirectiveStates } from '../../src/domain/directivePartyMatrix';
import { deepFreeze, directiveOf, History, makeCase } from './fixtures/directiveCase';

describe('resolveDirectiveDueDate', () => {
  /** A civil claim with an order to file a defence that has no date of its own. */
  function civilDefence(record: Partial<CaseRecord>, payload: EventPayload = {}) {
    const h = new History();
    h.filed();
    const id = h.responseOrdered('order', ['r1'], payload);
    const state = h.state(makeCase('civil_claim', record));
    return { state, directive: directiveOf(state, id), events: deepFreeze(h.events) };
  }

  it.each<[string, Partial<CaseRecord>, Record<string, unknown>]>([
    [
      'counts 60 days from the service of the claim',
      { filingDate: '2026-10-01', claimServedDate: '2026-10-08' },
      { kind: 'computed', date: '2026-12-07', anchorDate: '2026-10-08', yearDataMissing: false },
    ],
    [
      // 2 and 3 October are the end of the Sukkot recess: the count starts on the 4th.
      'without the service gives only the earliest date, counted from the filing',
      { filingDate: '2026-10-01' },
      {
        kind: 'earliest',
        notBefore: '2026-12-02',
        anchorDate: '2026-10-01',
        yearDataMissing: false,
        missingInfo: 'מועד המצאת כתב התביעה',
      },
    ],
    [
      // 29.7 to 5.9 and the Sukkot recess are not counted; Friday 13.11 moves to Sunday.
      'a service during the summer recess counts from its end',
      { filingDate: '2026-07-20', claimServedDate: '2026-07-28' },
      { kind: 'computed', date: '2026-11-15', anchorDate: '2026-07-28' },
    ],
    [
      // 120 days after 8.10.2026, no recess on the way: Sunday 7.2.2027.
      'counts 120 days from the service in a claim of medical negligence',
      { filingDate: '2026-10-01', claimServedDate: '2026-10-08', medicalNegligence: true },
      { kind: 'computed', date: '2027-02-07', anchorDate: '2026-10-08', rule: expect.objectContaining({ days: 120 }) },
    ],
    [
      'gives the earliest of the 120 days of medical negligence from the filing',
      { filingDate: '2026-10-01', medicalNegligence: true },
      { kind: 'earliest', notBefore: '2027-01-31', anchorDate: '2026-10-01' },
    ],
    [
      'without the service or the filing nothing can be counted',
      {},
      { kind: 'unknown', missingInfo: 'מועד המצאת כתב התביעה' },
    ],
    [
      'a service date that is no calendar date counts as not entered',
      { filingDate: '2026-10-01', claimServedDate: '2026-02-30' },
      { kind: 'earliest', notBefore: '2026-12-02' },
    ],
  ])('the statement of defence %s', (_name, record, expected) => {
    const { state, directive, events } = civilDefence(record);
    const resolved = resolveDirectiveDueDate(state, directive, events);
    expect(resolved).toMatchObject(expected);
    expect('rule' in resolved && resolved.rule.id).toBe('civil_defense_statement');
  });

  it('asserts no date from the earliest one: no effective date, no computed date, no date of its own', () => {
    const { state, directive, events } = civilDefence({ filingDate: '2026-10-01' });
    const resolved = resolveDirectiveDueDate(state, directive, events);
    expect(resolvedDate(resolved)).toBeUndefined();
    expect(effectiveDirectiveDueDateInfo(state, directive, events)).toBeUndefined();
    expect(computedDirectiveDueDate(state, directive, events)).toBeUndefined();
  });

  it('a date set by the court takes the place of the count, with or without the service', () => {
    for (const record of [{ filingDate: '2026-10-01' }, { filingDate: '2026-10-01', claimServedDate: '2026-10-08' }]) {
      const { state, directive, events } = civilDefence(record, { newDueDate: '2026-11-20', newDueDateSource: 'explicit' });
      expect(resolveDirectiveDueDate(state, directive, events)).toEqual({ kind: 'explicit', date: '2026-11-20' });
    }
  });

  it('keeps an internal reminder as its own kind while the rule date stays available', () => {
    const { state, directive, events } = civilDefence(
      { filingDate: '2026-06-01', claimServedDate: '2026-06-01' },
      { newDueDate: '2026-08-01', newDueDateSource: 'internal' },
    );
    expect(resolveDirectiveDueDate(state, directive, events)).toEqual({ kind: 'internal', date: '2026-08-01' });
    expect(computedDirectiveDueDate(state, directive, events)).toMatchObject({
      date: '2026-09-16',
      anchorDate: '2026-06-01',
    });
  });

  it.each([
    ['court-set', { newDueDate: '2026-07-10', newDueDateSource: 'explicit' as const }, { kind: 'explicit', date: '2026-07-10' }],
    ['without a source', { newDueDate: '2026-07-10' }, { kind: 'explicit', date: '2026-07-10' }],
    ['without any date in a petition', {}, { kind: 'none' }],
  ])('a petition directive %s', (_name, payload, expected) => {
    const h = new History();
    h.filed();
    const id = h.responseOrdered('order', ['r1'], payload);
    // A service date stored on a petition counts for nothing.
    const state = h.state(makeCase('administrative_petition', { claimServedDate: '2026-06-01' }));
    expect(resolveDirectiveDueDate(state, directiveOf(state, id), h.events)).toEqual(expected);
  });

  it.each([
    ['a count that crosses a year without recess data', '2199-12-15', undefined, true],
    // The count ends on Friday 31 December 2100 and is moved to Sunday 2 January 2101.
    ['a date moved into a year without recess data', '2100-11-01', '2101-01-02', true],
    ['a count within the known years', '2026-06-01', '2026-09-16', false],
  ])('carries the missing-year flag of %s', (_name, servedDate, date, flagged) => {
    const { state, directive, events } = civilDefence({ filingDate: servedDate, claimServedDate: servedDate });
    const resolved = resolveDirectiveDueDate(state, directive, events);
    expect(resolved).toMatchObject({ kind: 'computed', yearDataMissing: flagged, ...(date ? { date } : {}) });
    expect(effectiveDirectiveDueDateInfo(state, directive, events)).toMatchObject({ yearDataMissing: flagged });
    expect(computedDirectiveDueDate(state, directive, events)).toMatchObject({ yearDataMissing: flagged });
    // The earliest date of the same count carries the flag as well.
    const unserved = civilDefence({ filingDate: servedDate });
    expect(resolveDirectiveDueDate(unserved.state, unserved.directive, unserved.events)).toMatchObject({
      kind: 'earliest',
      yearDataMissing: flagged,
    });
  });
});

describe('resolveDirectiveRuleAnchor', () => {
  function defenceFiled(fields: { occurredAt?: string; recordedAt: string }) {
    const h = new History();
    h.filed();
    const id = h.responseOrdered('order', ['r1']);
    h.statement(id, ['r1'], { id: 'defence', ...fields });
    return { h, state: h.state(makeCase('civil_claim', { filingDate: '2026-06-01' })) };
  }

  it('takes the service of the defence from the occurrence date of the closing filing', () => {
    const { h, state } = defenceFiled({ occurredAt: '2026-07-02', recordedAt: '2026-07-05T10:00:00.000Z' });
    expect(resolveDirectiveRuleAnchor(state, h.events, 'defenseServedDate')).toBe('2026-07-02');
  });

  it('takes the local calendar date of the recording instant when no occurrence date was given', () => {
    // 22:30 UTC on 5 October is 01:30 on 6 October in Israel.
    const { h, state } = defenceFiled({ recordedAt: '2026-10-05T22:30:00.000Z' });
    expect(resolveDirectiveRuleAnchor(state, h.events, 'defenseServedDate')).toBe('2026-10-06');
  });

  it('has no service date while the defence directive is open or its closing event is missing', () => {
    const h = new History();
    h.filed();
    h.responseOrdered('order', ['r1']);
    const state = h.state(makeCase('civil_claim', { filingDate: '2026-06-01' }));
    expect(resolveDirectiveRuleAnchor(state, h.events, 'defenseServedDate')).toBeUndefined();
    const closed = defenceFiled({ recordedAt: '2026-07-05T10:00:00.000Z' });
    const withoutClosing = closed.h.events.filter((e) => e.id !== 'defence');
    expect(resolveDirectiveRuleAnchor(closed.state, withoutClosing, 'defenseServedDate')).toBeUndefined();
    expect(resolveDirectiveRuleAnchor(closed.state, closed.h.events, 'filingDate')).toBe('2026-06-01');
    expect(resolveDirectiveRuleAnchor(closed.state, closed.h.events, 'claimServedDate')).toBeUndefined();
    expect(resolveDirectiveRuleAnchor(closed.state, closed.h.events, 'evidenceHearingDate')).toBeUndefined();
  });
});

describe('personal due dates and the effective date', () => {
  function twoRespondents() {
    const h = new History();
    h.filed();
    const id = h.responseOrdered('order', ['r1', 'r2'], { newDueDate: '2026-07-01', newDueDateSource: 'explicit' });
    return { h, id };
  }
  const petition = makeCase('administrative_petition');

  function personal(h: History, id: string) {
    const state = h.state(petition);
    const parties = partyDirectiveStates(state, directiveOf(state, id), h.events);
    return Object.fromEntries(parties.map((p) => [p.actorId, [p.state, p.personalDueDate]]));
  }
  function effective(h: History, id: string) {
    const state = h.state(petition);
    return effectiveDirectiveDueDate(state, directiveOf(state, id), h.events);
  }

  it('an extension for one respondent moves only that respondent, never the other', () => {
    const { h, id } = twoRespondents();
    h.extension(id, ['r1'], { newDueDate: '2026-07-15', changeReason: 'extension_decision', decisionDate: '2026-06-20' });
    expect(personal(h, id)).toEqual({
      r1: ['extension_granted', '2026-07-15'],
      r2: ['not_yet_acted', '2026-07-01'],
    });
    const state = h.state(petition);
    const resolved = resolveDirectiveDueDate(state, directiveOf(state, id), h.events);
    expect(resolved).toEqual({ kind: 'explicit', date: '2026-07-01' });
    expect(directiveDueDateProvenance(directiveOf(state, id), resolved)).toBeUndefined();
    // While both still owe it, the earlier date counts.
    expect(effective(h, id)).toBe('2026-07-01');
  });

  it.each([
    ['the respondent without the extension files', 'r2', '2026-07-15'],
    ['the extended respondent files', 'r1', '2026-07-01'],
  ])('after %s the remaining party’s date counts', (_name, filer, expected) => {
    const { h, id } = twoRespondents();
    h.extension(id, ['r1'], { newDueDate: '2026-07-15' });
    h.statement(id, [filer]);
    expect(effective(h, id)).toBe(expected);
  });

  it('two extensions with different dates: the earlier while both owe, the later once the first has filed', () => {
    const { h, id } = twoRespondents();
    h.extension(id, ['r1'], { newDueDate: '2026-07-10' });
    h.extension(id, ['r2'], { newDueDate: '2026-07-20' });
    expect(effective(h, id)).toBe('2026-07-10');
    h.statement(id, ['r1']);
    expect(effective(h, id)).toBe('2026-07-20');
  });

  it.each([
    ['names every responsible party', ['r1', 'r2'], 'extension_granted'],
    ['names nobody', [], 'not_yet_acted'],
    ['names only a party that is not responsible', ['p1'], 'not_yet_acted'],
  ])('an extension that %s moves the directive date for all', (_name, actorIds, partyState) => {
    const { h, id } = twoRespondents();
    h.extension(id, actorIds, { newDueDate: '2026-07-15', changeReason: 'extension_decision', decisionDate: '2026-06-20' });
    expect(personal(h, id)).toEqual({ r1: [partyState, '2026-07-15'], r2: [partyState, '2026-07-15'] });
    const state = h.state(petition);
    const resolved = resolveDirectiveDueDate(state, directiveOf(state, id), h.events);
    expect(resolved).toMatchObject({ kind: 'explicit', date: '2026-07-15' });
    expect(directiveDueDateProvenance(directiveOf(state, id), resolved)).toBe('נקבע בהחלטה מיום 20.6.2026');
    expect(effective(h, id)).toBe('2026-07-15');
  });

  it('a later decision for everyone that shortens the date also binds a party extended before', () => {
    const { h, id } = twoRespondents();
    h.extension(id, ['r1'], { newDueDate: '2026-07-20' });
    h.extension(id, [], { newDueDate: '2026-07-05' });
    expect(personal(h, id)).toEqual({ r1: ['not_yet_acted', '2026-07-05'], r2: ['not_yet_acted', '2026-07-05'] });
  });

  it('a party whose extension is reverted falls back to the directive date', () => {
    const { h, id } = twoRespondents();
    h.extension(id, ['r1'], { newDueDate: '2026-07-15' });
    h.extension(id, ['r1'], { revertToComputed: true });
    expect(personal(h, id)).toEqual({ r1: ['not_yet_acted', '2026-07-01'], r2: ['not_yet_acted', '2026-07-01'] });
  });

  it.each([
    ['names the extended party only', ['r1'], { r1: ['extension_undated', '2026-07-15'], r2: ['not_yet_acted', '2026-07-01'] }],
    ['names every party', ['r1', 'r2'], { r1: ['extension_undated', '2026-07-15'], r2: ['extension_undated', '2026-07-01'] }],
    ['names nobody', [], { r1: ['extension_undated', '2026-07-15'], r2: ['extension_undated', '2026-07-01'] }],
  ])('a later extension recorded without a new date that %s moves no date', (_name, actorIds, expected) => {
    const { h, id } = twoRespondents();
    h.extension(id, ['r1'], { newDueDate: '2026-07-15' });
    h.extension(id, actorIds, { changeReason: 'extension_decision', decisionDate: '2026-06-25' });
    // Every party keeps the date it had, its own extension included; those it names say that an
    // extension was given whose date is not entered yet.
    expect(personal(h, id)).toEqual(expected);
    const state = h.state(petition);
    const resolved = resolveDirectiveDueDate(state, directiveOf(state, id), h.events);
    expect(resolved).toEqual({ kind: 'explicit', date: '2026-07-01' });
    expect(directiveDueDateProvenance(directiveOf(state, id), resolved)).toBeUndefined();
    expect(effective(h, id)).toBe('2026-07-01');
  });

  it('reverting the whole directive clears its date and every personal date', () => {
    const { h, id } = twoRespondents();
    h.extension(id, ['r1'], { newDueDate: '2026-07-15' });
    h.extension(id, [], { revertToComputed: true });
    expect(personal(h, id)).toEqual({ r1: ['not_yet_acted', undefined], r2: ['not_yet_acted', undefined] });
    const state = h.state(petition);
    expect(resolveDirectiveDueDate(state, directiveOf(state, id), h.events)).toEqual({ kind: 'none' });
  });

  it('an extension recorded before the directive existed, or voided, changes nothing', () => {
    const h = new History();
    h.filed();
    h.add('EXTENSION_GRANTED', { actorIds: ['r1'], relatedDirectiveIds: ['order_directive'], payload: { newDueDate: '2026-09-01' } });
    const id = h.responseOrdered('order', ['r1', 'r2'], { newDueDate: '2026-07-01' });
    h.add('EXTENSION_GRANTED', {
      actorIds: ['r2'],
      relatedDirectiveIds: [id],
      status: 'voided',
      payload: { newDueDate: '2026-09-09' },
    });
    expect(personal(h, id)).toEqual({ r1: ['not_yet_acted', '2026-07-01'], r2: ['not_yet_acted', '2026-07-01'] });
  });

  it('a computed date applies to the parties without a date of their own', () => {
    const h = new History();
    h.filed();
    const id = h.responseOrdered('order', ['r1', 'r2']);
    h.extension(id, ['r1'], { newDueDate: '2026-08-02' });
    const civil = makeCase('civil_claim', { filingDate: '2026-06-01', claimServedDate: '2026-06-01' });
    const effectiveNow = () => {
      const state = h.state(civil);
      return effectiveDirectiveDueDateInfo(state, directiveOf(state, id), h.events);
    };
    // The court gave r1 a date before the computed one: that is the date still owed first.
    expect(effectiveNow()).toEqual({ date: '2026-08-02', yearDataMissing: false });
    h.statement(id, ['r1']);
    expect(effectiveNow()).toEqual({ date: '2026-09-16', yearDataMissing: false });
    h.extension(id, ['r2'], { newDueDate: '2026-10-01' });
    expect(effectiveNow()).toEqual({ date: '2026-10-01', yearDataMissing: false });
  });

  it('parties that each got the same date of their own owe that date', () => {
    const { h, id } = twoRespondents();
    h.extension(id, ['r1'], { newDueDate: '2026-06-20' });
    h.extension(id, ['r2'], { newDueDate: '2026-06-20' });
    expect(effective(h, id)).toBe('2026-06-20');
  });

  it('reads the dates of a hearing directive from its own entry of the decision', () => {
    const h = new History();
    h.filed();
    h.add('HEARING_DIRECTIVE_ISSUED', {
      id: 'hearing',
      payload: {
        newDirectives: [
          { label: 'השלמת טיעון', requiredProductType: 'השלמה', responsibleActorIds: ['r1'], dueDate: '2026-07-01' },
          { label: 'הודעת עדכון', requiredProductType: 'הודעה', responsibleActorIds: ['r1', 'r2'], dueDate: '2026-08-01' },
        ],
      },
    });
    h.extension('hearing_directive_1', ['r2'], { newDueDate: '2026-08-20' });
    expect(personal(h, 'hearing_directive_1')).toEqual({
      r1: ['not_yet_acted', '2026-08-01'],
      r2: ['extension_granted', '2026-08-20'],
    });
    expect(personal(h, 'hearing_directive_0')).toEqual({ r1: ['not_yet_acted', '2026-07-01'] });
  });
});

describe('provenance texts', () => {
  it.each([
    ['extension_decision', '2026-08-03', 'נקבע בהחלטה מיום 3.8.2026'],
    ['court_decision', '2026-12-25', 'נקבע בהחלטה מיום 25.12.2026'],
    ['court_decision', undefined, 'עודכן ידנית'],
    ['party_agreement', '2026-08-03', 'עודכן ידנית'],
    ['manual_correction', undefined, 'עודכן ידנית'],
    [undefined, undefined, 'עודכן ידנית'],
  ] as const)('%s with decision date %s', (reason, decisionDate, expected) => {
    expect(dueDateProvenanceText(reason, decisionDate)).toBe(expected);
  });

  it('a date set when the directive was created has no provenance', () => {
    const h = new History();
    h.filed();
    const id = h.responseOrdered('order', ['r1'], { newDueDate: '2026-07-01' });
    const state = h.state(makeCase('administrative_petition'));
    const directive = directiveOf(state, id);
    expect(directiveDueDateProvenance(directive, resolveDirectiveDueDate(state, directive, h.events))).toBeUndefined();
  });
});

describe('days until a due date', () => {
  // Israel moves to summer time on Friday 27 March 2026 and back on Sunday 25 October 2026.
  it.each([
    ['late evening, same day', '2026-06-30T20:59:00.000Z', '2026-06-30', 0],
    ['late evening, the day before', '2026-06-30T20:59:00.000Z', '2026-06-29', -1],
    ['just after local midnight', '2026-06-30T21:01:00.000Z', '2026-06-30', -1],
    ['just after local midnight, next day', '2026-06-30T21:01:00.000Z', '2026-07-01', 0],
    ['across the spring change', '2026-03-26T22:30:00.000Z', '2026-03-28', 1],
    ['across the spring change, a week', '2026-03-26T22:30:00.000Z', '2026-04-03', 7],
    ['back across the spring change', '2026-03-28T09:00:00.000Z', '2026-03-20', -8],
    ['across the autumn change', '2026-10-24T21:30:00.000Z', '2026-10-26', 1],
    ['across the autumn change, two weeks', '2026-10-20T12:00:00.000Z', '2026-11-03', 14],
    ['back across the autumn change', '2026-10-26T05:00:00.000Z', '2026-10-24', -2],
  ])('%s', (_name, now, date, expected) => {
    expect(daysUntilDue(date, new Date(now))).toBe(expected);
    expect(isDueDateOverdue(date, new Date(now))).toBe(expected < 0);
  });
});
