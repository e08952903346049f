import { describe, expect, it } from 'vitest';
import {
  earliestPendingPersonalDueDate,
  firstActiveMeasureView,
  hasActiveInterimMeasure,
  interimMeasureViews,
  openDirectiveRows,
  partyActionSummary,
  partyDirectiveStates,
  partyDisplayLabel,
  partyPendingItems,
  partySummaryLabel,
  personalDueDatesDiffer,
  type PartyOnDirective,
} from '../../src/domain/directivePartyMatrix';
import { deepFreeze, directiveOf, History, makeCase } from './fixtures/directiveCase';
import { isolated as iso } from '../../src/domain/hebrewText';

const petition = makeCase('administrative_petition');

describe('partyDisplayLabel', () => {
  it.each([
    ['r2', false, 'administrative_petition', 'עיריית חיפה'],
    ['r2', true, 'administrative_petition', 'משיב 2'],
    ['r1', true, 'civil_claim', 'נתבע 1'],
    ['p1', true, 'administrative_petition', 'העותר'],
    ['p1', true, 'civil_claim', 'התובע'],
    ['p1', false, 'civil_claim', 'העותרת'],
    ['ghost', true, 'civil_claim', 'ghost'],
  ] as const)('%s generic=%s in %s', (id, generic, procedure, expected) => {
    const h = new History();
    h.filed();
    expect(partyDisplayLabel(h.state(makeCase(procedure)), id, generic)).toBe(expected);
  });
});

describe('openDirectiveRows', () => {
  it('lists pending, mismatching and joined parties and the blockers of each open directive', () => {
    const h = new History();
    h.filed();
    const first = h.responseOrdered('first', ['r1', 'r2'], { newDueDate: '2026-07-01' });
    h.add('PRELIMINARY_RESPONSE_FILED', { actorIds: ['r1'], relatedDirectiveIds: [first] });
    h.add('STATEMENT_OF_RESPONSE_FILED', {
      actorIds: ['r2'],
      relatedDirectiveIds: [first],
      payload: { joinedRespondentId: 'r1' },
    });
    const second = h.responseOrdered('second', ['p1'], {}, { relatedDirectiveIds: [first] });
    const state = deepFreeze(h.state(petition));
    const events = deepFreeze(h.events);

    const rows = openDirectiveRows(state, false, events);
    expect(rows.map((r) => r.directiveId)).toEqual([first, second]);
    expect(rows[0]).toMatchObject({
      label: 'כתב תשובה',
      status: 'open',
      requiredSubmissionType: 'statement_of_response',
      pendingResponsiblePartyIds: ['r1', 'r2'],
      pendingLabels: ['משרד הפנים', 'עיריית חיפה'],
      nonMatchingSubmissionPartyIds: ['r1'],
      joinedOnlyPartyIds: ['r2'],
      joinedOnlyLabels: ['עיריית חיפה'],
      blockedByLabels: [],
      dueDate: '2026-07-01',
    });
    expect(rows[1]).toMatchObject({ blockedByLabels: ['כתב תשובה'], responsibleLabels: ['העותרת'] });
    expect(rows[1]).not.toHaveProperty('dueDate');

    // Without events nobody is found mismatching; everything else is the same.
    expect(openDirectiveRows(state)[0]!.nonMatchingSubmissionPartyIds).toEqual([]);
    expect(openDirectiveRows(state, true)[0]!.pendingLabels).toEqual(['משיב 1', 'משיב 2']);
  });

  it('a cancelled prerequisite still blocks; an unknown one does not', () => {
    const h = new History();
    h.filed();
    const first = h.responseOrdered('first', ['r1']);
    h.responseOrdered('second', ['r2'], {}, { relatedDirectiveIds: [first, 'nothing_directive'] });
    h.add('INTERIM_MEASURE_SUPERSEDED', { supersedesEventIds: ['first'] });
    const rows = openDirectiveRows(h.state(petition), false, h.events);
    expect(rows).toHaveLength(1);
    expect(rows[0]!.blockedByLabels).toEqual(['כתב תשובה']);
  });

  it('shows the directive date the court set for all, not one party’s extension', () => {
    const h = new History();
    h.filed();
    const id = h.responseOrdered('order', ['r1', 'r2'], { newDueDate: '2026-07-01' });
    h.extension(id, ['r2'], { newDueDate: '2026-08-01' });
    expect(openDirectiveRows(h.state(petition), false, h.events)[0]!.dueDate).toBe('2026-07-01');
  });
});

describe('partyDirectiveStates', () => {
  it.each([
    [
      'a preliminary response to a statement directive is the wrong document',
      (h: History, id: string) => h.add('PRELIMINARY_RESPONSE_FILED', { actorIds: ['r1'], relatedDirectiveIds: [id] }),
      { state: 'wrong_document', submittedLabel: 'תגובה מקדמית' },
    ],
    [
      'a preliminary response and then the statement: fulfilled, labelled by the first related filing',
      (h: History, id: string) => {
        h.add('PRELIMINARY_RESPONSE_FILED', { actorIds: ['r1'], relatedDirectiveIds: [id] });
        h.statement(id, ['r1']);
      },
      { state: 'fulfilled', submittedLabel: 'תגובה מקדמית' },
    ],
    [
      'an extension and then the right filing: fulfilled, keeping the extension date',
      (h: History, id: string) => {
        h.extension(id, ['r1'], { newDueDate: '2026-07-20' });
        h.statement(id, ['r1']);
      },
      { state: 'fulfilled', submittedLabel: 'כתב תשובה / תצהיר תשובה', personalDueDate: '2026-07-20' },
    ],
    [
      'an extension alone',
      (h: History, id: string) => h.extension(id, ['r1'], { newDueDate: '2026-07-20' }),
      { state: 'extension_granted', extendedDueDate: '2026-07-20', personalDueDate: '2026-07-20' },
    ],
    [
      'joined another respondent',
      (h: History, id: string) =>
        h.add('STATEMENT_OF_RESPONSE_FILED', { actorIds: ['r1'], relatedDirectiveIds: [id], payload: { joinedRespondentId: 'r2' } }),
      { state: 'joined_other' },
    ],
    [
      'removed from the case',
      (h: History) => h.add('PARTY_REMOVED', { targetIds: ['r1'] }),
      { state: 'no_longer_required' },
    ],
    ['nothing yet', () => undefined, { state: 'not_yet_acted', personalDueDate: '2026-07-01' }],
  ])('%s', (_name, act, expected) => {
    const h = new History();
    h.filed();
    const id = h.responseOrdered('order', ['r1', 'r2'], { newDueDate: '2026-07-01' });
    act(h, id);
    const state = h.state(petition);
    const [r1] = partyDirectiveStates(state, directiveOf(state, id), h.events);
    expect(r1).toMatchObject({ actorId: 'r1', label: 'משרד הפנים', ...expected });
    if (!('extendedDueDate' in expected)) expect(r1).not.toHaveProperty('extendedDueDate');
  });

  it('personal date helpers', () => {
    const party = (state: PartyOnDirective['state'], personalDueDate?: string): PartyOnDirective => ({
      actorId: state,
      label: state,
      state,
      ...(personalDueDate ? { personalDueDate } : {}),
    });
    expect(personalDueDatesDiffer([party('not_yet_acted', '2026-07-01'), party('fulfilled', '2026-07-01')])).toBe(false);
    expect(personalDueDatesDiffer([party('not_yet_acted', '2026-07-01'), party('fulfilled')])).toBe(false);
    expect(personalDueDatesDiffer([party('not_yet_acted', '2026-07-01'), party('fulfilled', '2026-06-01')])).toBe(true);
    expect(
      earliestPendingPersonalDueDate([
        party('fulfilled', '2026-06-01'),
        party('joined_other', '2026-06-02'),
        party('no_longer_required', '2026-06-03'),
        party('extension_granted', '2026-07-09'),
        party('wrong_document', '2026-07-08'),
      ]),
    ).toBe('2026-07-08');
    expect(earliestPendingPersonalDueDate([party('fulfilled', '2026-06-01'), party('not_yet_acted')])).toBeUndefined();
  });
});

describe('party summaries', () => {
  function scenario() {
    const h = new History();
    h.filed();
    const first = h.responseOrdered('first', ['r1', 'r2']);
    h.add('PRELIMINARY_RESPONSE_FILED', { actorIds: ['r1'], relatedDirectiveIds: [first] });
    h.add('STATEMENT_OF_RESPONSE_FILED', {
      actorIds: ['r2'],
      relatedDirectiveIds: [first],
      payload: { joinedRespondentId: 'r1' },
    });
    h.add('HEARING_DIRECTIVE_ISSUED', {
      id: 'hearing',
      payload: {
        newDirective: { label: 'השלמת טיעון', requiredProductType: 'השלמה', responsibleActorIds: ['p1'] },
      },
    });
    h.add('SUPPLEMENT_FILED', { actorIds: ['p1'], relatedDirectiveIds: ['hearing_directive'] });
    return { state: h.state(petition), events: h.events };
  }

  it('words what each party still owes', () => {
    const { state, events } = scenario();
    const r1 = partyActionSummary(state, events, 'r1');
    expect(r1).toEqual({
      kind: 'action_required',
      items: [{ directiveId: 'first_directive', directiveLabel: 'כתב תשובה', state: 'wrong_document', submittedLabel: 'תגובה מקדמית' }],
    });
    expect(partySummaryLabel(r1)).toEqual({
      label: `${iso('כתב תשובה')} — הוגש "${iso('תגובה מקדמית')}", שאינו מקיים את ההוראה`,
      tone: 'warn',
    });
    expect(partyActionSummary(state, events, 'r2')).toEqual({ kind: 'joined_no_further_action', joinedRespondentId: 'r1' });
    expect(partyActionSummary(state, events, 'p1')).toEqual({ kind: 'fulfilled_all' });
    expect(partyActionSummary(state, events, 'stranger')).toEqual({ kind: 'not_yet_involved' });
  });

  it.each<[string, 'civil_claim' | 'administrative_petition', (h: History) => void, string]>([
    ['a defence filed with no order to file it', 'civil_claim', (h) => void h.add('STATEMENT_OF_RESPONSE_FILED', { actorIds: ['r1'], occurredAt: '2026-05-20' }), 'הוגש כתב הגנה'],
    ['a response filed with no order', 'administrative_petition', (h) => void h.add('STATEMENT_OF_RESPONSE_FILED', { actorIds: ['r1'] }), 'הוגש כתב תשובה'],
    ['a preliminary response filed with no order', 'administrative_petition', (h) => void h.add('PRELIMINARY_RESPONSE_FILED', { actorIds: ['r1'] }), 'הוגשה תגובה מקדמית'],
  ])('names what a party filed when no directive was laid on it: %s', (_name, procedure, steps, label) => {
    const h = new History();
    h.filed();
    steps(h);
    const state = h.state(makeCase(procedure));
    const summary = partyActionSummary(state, h.events, 'r1');
    expect(partySummaryLabel(summary)).toEqual({ label, tone: 'success' });
    // The other respondent, who filed nothing, is as before.
    expect(partyActionSummary(state, h.events, 'r2')).toEqual({ kind: 'not_yet_involved' });
  });

  it.each([
    [{ kind: 'exempted' as const }, 'ניתן פטור / הוסר מההליך', 'neutral'],
    [{ kind: 'not_yet_involved' as const }, 'טרם הוטלה עליו הוראה', 'neutral'],
    [{ kind: 'joined_no_further_action' as const, joinedRespondentId: 'r1' }, 'הצטרף לעמדת צד אחר — אין פעולה נדרשת ממנו', 'success'],
    [{ kind: 'fulfilled_all' as const }, 'קיים את כל ההוראות שהוטלו עליו', 'success'],
    [
      {
        kind: 'action_required' as const,
        items: [
          { directiveId: 'a', directiveLabel: 'כתב תשובה', state: 'not_yet_acted' as const },
          { directiveId: 'b', directiveLabel: 'השלמה', state: 'wrong_document' as const },
          { directiveId: 'c', directiveLabel: 'הודעה', state: 'extension_granted' as const },
        ],
      },
      `${iso('כתב תשובה')} — טרם הוגש · ${iso('השלמה')} — הוגש מסמך שאינו מקיים את ההוראה · ${iso('הודעה')} — קיבל ארכה, טרם הוגש`,
      'warn',
    ],
  ])('label of %j', (summary, label, tone) => {
    expect(partySummaryLabel(summary)).toEqual({ label, tone });
  });

  it('an exempted respondent is exempted even with an open directive', () => {
    const h = new History();
    h.filed();
    h.responseOrdered('order', ['r1']);
    h.add('PARTY_REMOVED', { targetIds: ['r1'] });
    const state = h.state(petition);
    expect(partyActionSummary(state, h.events, 'r1')).toEqual({ kind: 'exempted' });
    expect(partyPendingItems(state, h.events, 'r1')).toEqual([]);
  });
});

describe('interim measure views', () => {
  it('lists active measures first and names what replaced a measure', () => {
    const h = new History();
    h.filed();
    h.add('INTERIM_URGENT_ORDER_GRANTED', { id: 'urgent', targetIds: ['r1'], relatedReliefIds: ['rel1', 'gone'] });
    h.add('INTERIM_ORDER_GRANTED', { id: 'interim', targetIds: ['r1'], relatedReliefIds: ['rel1'], supersedesEventIds: ['urgent'] });
    const state = h.state(petition);
    const views = interimMeasureViews(state, true);
    expect(views.map((v) => [v.id, v.status])).toEqual([
      ['interim_measure', 'active'],
      ['urgent_measure', 'superseded'],
    ]);
    expect(views[1]).toMatchObject({
      typeLabel: 'צו ארעי',
      isRequest: false,
      appliesToLabels: ['משיב 1'],
      appliesToReliefLabels: ['סעד 1'],
      supersededByTypeLabel: 'צו ביניים',
      createdByEventId: 'urgent',
    });
    expect(views[0]).not.toHaveProperty('supersededByTypeLabel');
    expect(firstActiveMeasureView(state)?.id).toBe('interim_measure');
    expect(hasActiveInterimMeasure(state)).toBe(true);
  });

  it('a pending request alone is no active measure', () => {
    const h = new History();
    h.filed({ interim: true });
    const state = h.state(petition);
    expect(hasActiveInterimMeasure(state)).toBe(false);
    expect(firstActiveMeasureView(state)).toBeUndefined();
    expect(interimMeasureViews(state)[0]).toMatchObject({ isRequest: true, status: 'active' });
  });
});
