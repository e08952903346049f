import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  buildAttentionItems,
  describeEventImpact,
  diffSinceLastVisit,
  listAwaitingCourt,
  suggestNextAction,
} from '../../src/domain/caseChangeAnalyses';
import { deriveCaseState } from '../../src/domain/deriveCaseState';
import type { CaseEvent } from '../../src/domain/types';
import { deepFreeze, History, makeCase } from './fixtures/directiveCase';
import { isolated as iso } from '../../src/domain/hebrewText';

const petition = makeCase('administrative_petition');

describe('suggestNextAction', () => {
  it('nothing open, or only blocked directives: no suggestion', () => {
    const h = new History();
    h.filed();
    expect(suggestNextAction(h.state(petition), h.events)).toBeUndefined();
    const first = h.responseOrdered('first', ['r1']);
    h.responseOrdered('second', ['r2'], {}, { relatedDirectiveIds: [first] });
    h.add('INTERIM_MEASURE_SUPERSEDED', { supersedesEventIds: ['first'] });
    expect(suggestNextAction(h.state(petition), h.events)).toBeUndefined();
  });

  it.each([
    ['a civil defence directive', 'civil_claim', undefined, 'STATEMENT_OF_RESPONSE_FILED', 'רשום שהוגש כתב הגנה'],
    ['a petition response directive', 'administrative_petition', undefined, 'STATEMENT_OF_RESPONSE_FILED', 'רשום שהוגש כתב תשובה'],
    ['a directive requiring a joined position', 'administrative_petition', 'joined_position', 'SUPPLEMENT_FILED', 'רשום עדכון'],
    ['a directive requiring nothing in particular', 'administrative_petition', null, 'SUPPLEMENT_FILED', 'רשום עדכון'],
    ['a directive requiring an update notice', 'administrative_petition', 'update_notice', 'UPDATE_NOTICE_FILED', 'רשום שהוגשה הודעה'],
    ['a directive requiring a preliminary response', 'hcj_petition', 'preliminary_response', 'PRELIMINARY_RESPONSE_FILED', 'רשום שהוגשה תגובה מקדמית'],
  ] as const)('%s', (_name, procedure, kind, eventType, label) => {
    const h = new History();
    h.filed();
    if (kind === undefined) {
      h.responseOrdered('order', ['r1']);
    } else {
      h.add('HEARING_DIRECTIVE_ISSUED', {
        id: 'order',
        payload: {
          newDirective: {
            label: 'הוראה 1',
            requiredProductType: 'מסמך',
            responsibleActorIds: ['r1'],
            ...(kind ? { requiredSubmissionType: kind } : {}),
          },
        },
      });
    }
    expect(suggestNextAction(h.state(makeCase(procedure)), h.events)).toEqual({
      eventType,
      directiveId: 'order_directive',
      label,
    });
  });
});

describe('diffSinceLastVisit', () => {
  const LEFT_AT = '2026-05-01T08:00:00.000Z';

  function visitedThenChanged() {
    const h = new History();
    h.filed({ interim: true });
    const order = h.responseOrdered('order', ['r1', 'r2'], { newDueDate: '2026-07-01' });
    h.add('INTERIM_URGENT_ORDER_GRANTED', { id: 'urgent', relatedReliefIds: ['rel1'] });
    return { h, order };
  }
  function after(h: History, type: Parameters<History['add']>[0], fields: Parameters<History['add']>[1] = {}) {
    return h.add(type, { recordedAt: '2026-05-02T08:00:00.000Z', ...fields });
  }

  it('first visit: no lines', () => {
    const { h } = visitedThenChanged();
    expect(diffSinceLastVisit(petition, h.events, undefined)).toEqual([]);
  });

  it('nothing recorded since: no lines', () => {
    const { h } = visitedThenChanged();
    expect(diffSinceLastVisit(petition, h.events, LEFT_AT)).toEqual([]);
  });

  it('lists what changed since the user left the case, in order', () => {
    const { h, order } = visitedThenChanged();
    after(h, 'STATEMENT_OF_RESPONSE_FILED', { actorIds: ['r1', 'r2'], relatedDirectiveIds: [order] });
    after(h, 'HEARING_DIRECTIVE_ISSUED', {
      id: 'hearing',
      payload: { newDirective: { label: 'השלמת טיעון', requiredProductType: 'השלמה', responsibleActorIds: ['p1'] } },
    });
    after(h, 'RELIEF_WITHDRAWN', { relatedReliefIds: ['rel2'] });
    after(h, 'INTERIM_ORDER_GRANTED', { id: 'interim', relatedReliefIds: ['rel1'], supersedesEventIds: ['urgent'] });
    const lines = diffSinceLastVisit(petition, deepFreeze(h.events), LEFT_AT);
    expect(lines).toEqual([
      `${iso('משרד הפנים')}: הוגש כתב תשובה`,
      `${iso('עיריית חיפה')}: הוגש כתב תשובה`,
      `ההוראה "${iso('כתב תשובה')}" קוימה`,
      `הוראה חדשה נפתחה: "${iso('השלמת טיעון')}"`,
      `סעד "${iso('סעד 2')}" סומן כ"נמחק"`,
      '"צו ארעי" בוטל',
      '"צו ביניים" ניתן',
    ]);
  });

  it('the conclusion of the case, and an order granted and expired meanwhile is not announced', () => {
    const { h } = visitedThenChanged();
    after(h, 'INTERIM_ORDER_GRANTED', { relatedReliefIds: ['rel2'] });
    after(h, 'CASE_CONCLUDED', { payload: { judgmentOutcome: 'rejected' } });
    expect(diffSinceLastVisit(petition, h.events, LEFT_AT)).toEqual([
      `סעד "${iso('סעד 1')}" סומן כ"נדחה"`,
      `סעד "${iso('סעד 2')}" סומן כ"נדחה"`,
      'ההליך הסתיים',
    ]);
  });

  it.each([
    ['later', '2026-07-20', `המועד להשלמת "${iso('כתב תשובה')}" הוארך`],
    ['earlier', '2026-06-20', `המועד להשלמת "${iso('כתב תשובה')}" עודכן`],
  ])('a date moved %s', (_name, newDueDate, line) => {
    const { h, order } = visitedThenChanged();
    after(h, 'EXTENSION_GRANTED', { relatedDirectiveIds: [order], payload: { newDueDate } });
    expect(diffSinceLastVisit(petition, h.events, LEFT_AT)).toEqual([line]);
  });

  it('a date given where there was none is updated, not extended; a cancelled directive is reported', () => {
    const h = new History();
    h.filed();
    const order = h.responseOrdered('order', ['r1']);
    h.responseOrdered('other', ['r2']);
    after(h, 'EXTENSION_GRANTED', { relatedDirectiveIds: [order], payload: { newDueDate: '2026-07-20' } });
    after(h, 'INTERIM_MEASURE_SUPERSEDED', { supersedesEventIds: ['other'] });
    expect(diffSinceLastVisit(petition, h.events, LEFT_AT)).toEqual([
      `המועד להשלמת "${iso('כתב תשובה')}" עודכן`,
      `ההוראה "${iso('כתב תשובה')}" בוטלה`,
    ]);
  });

  it('an event voided since the visit counts in neither state', () => {
    const { h, order } = visitedThenChanged();
    after(h, 'STATEMENT_OF_RESPONSE_FILED', { actorIds: ['r1'], relatedDirectiveIds: [order], status: 'voided' });
    expect(diffSinceLastVisit(petition, h.events, LEFT_AT)).toEqual([]);
  });
});

describe('buildAttentionItems', () => {
  // 10:00 in Israel on Wednesday 1 July 2026.
  const NOW = new Date('2026-07-01T07:00:00.000Z');

  function itemsFor(dueDate: string, act: (h: History, id: string) => void = () => undefined) {
    const h = new History();
    h.filed();
    const id = h.responseOrdered('order', ['r1'], { newDueDate: dueDate });
    act(h, id);
    return buildAttentionItems(h.state(petition), h.events, NOW);
  }

  it.each([
    ['2026-07-01', { id: 'order_directive_r1_due_soon', tone: 'warn', text: `על ${iso('משרד הפנים')} להגיש "${iso('כתב תשובה')}" היום (1.7.2026).` }],
    ['2026-07-02', { id: 'order_directive_r1_due_soon', tone: 'warn', text: `על ${iso('משרד הפנים')} להגיש "${iso('כתב תשובה')}" בעוד יום אחד (2.7.2026).` }],
    ['2026-07-08', { id: 'order_directive_r1_due_soon', tone: 'warn', text: `על ${iso('משרד הפנים')} להגיש "${iso('כתב תשובה')}" בעוד שבעה ימים (8.7.2026).` }],
    ['2026-06-30', { id: 'order_directive_r1_overdue', tone: 'danger', text: `${iso('משרד הפנים')} באיחור של יום אחד בהגשת "${iso('כתב תשובה')}" (המועד היה 30.6.2026).` }],
    ['2026-06-20', { id: 'order_directive_r1_overdue', tone: 'danger', text: `${iso('משרד הפנים')} באיחור של 11 ימים בהגשת "${iso('כתב תשובה')}" (המועד היה 20.6.2026).` }],
  ])('due %s', (date, item) => {
    expect(itemsFor(date)).toEqual([item]);
  });

  it('nothing for a date more than seven days ahead', () => {
    expect(itemsFor('2026-07-09')).toEqual([]);
  });

  it('each respondent is reminded of its own date', () => {
    const h = new History();
    h.filed();
    const id = h.responseOrdered('order', ['r1', 'r2'], { newDueDate: '2026-06-30' });
    h.extension(id, ['r2'], { newDueDate: '2026-07-03' });
    expect(buildAttentionItems(deepFreeze(h.state(petition)), h.events, NOW).map((i) => i.id)).toEqual([
      'order_directive_r1_overdue',
      'order_directive_r2_due_soon',
    ]);
    h.statement(id, ['r1']);
    expect(buildAttentionItems(h.state(petition), h.events, NOW).map((i) => i.text)).toEqual([
      `על ${iso('עיריית חיפה')} להגיש "${iso('כתב תשובה')}" בעוד שני ימים (3.7.2026).`,
    ]);
  });

  it('nothing for a directive no party still owes, nor for any date of a concluded case', () => {
    expect(
      itemsFor('2026-06-30', (h, id) =>
        h.add('STATEMENT_OF_RESPONSE_FILED', { actorIds: ['r1'], relatedDirectiveIds: [id], payload: { joinedRespondentId: 'r2' } }),
      ),
    ).toEqual([]);
    expect(itemsFor('2026-06-30', (h) => h.add('PARTY_REMOVED', { targetIds: ['r1'] }))).toEqual([]);
    expect(itemsFor('2026-06-30', (h) => h.add('CASE_CONCLUDED', {}))).toEqual([]);
  });

  it('a concluded case still shows the issues that need review, only its dates are dropped', () => {
    const items = itemsFor('2026-06-30', (h) => {
      h.add('CASE_CONCLUDED', {});
      h.add('INTERIM_ORDER_GRANTED', { relatedReliefIds: ['rel1'] });
    });
    expect(items).toEqual([
      {
        id: expect.any(String),
        tone: 'danger',
        text: 'ההליך סומן כסגור, אך קיים אמצעי זמני המסומן עדיין כפעיל. בדוק אם יש לעדכן את סטטוס האמצעי הזמני.',
      },
    ]);
  });

  it('a party given its own date while the directive has none is reminded of that date', () => {
    // A civil defence without a filing or a service date cannot be computed; the court gave one defendant a date.
    const h = new History();
    h.filed();
    const id = h.responseOrdered('order', ['r1', 'r2']);
    h.extension(id, ['r2'], { newDueDate: '2026-07-03' });
    expect(buildAttentionItems(h.state(makeCase('civil_claim')), h.events, NOW)).toEqual([
      { id: 'order_directive_unknown_date', tone: 'warn', text: `לא ניתן לחשב מועד יעד ל"${iso('כתב הגנה')}" - חסר מועד המצאת כתב התביעה.` },
      { id: 'order_directive_r2_due_soon', tone: 'warn', text: `על ${iso('עיריית חיפה')} להגיש "${iso('כתב הגנה')}" בעוד שני ימים (3.7.2026).` },
    ]);
  });

  it('a directive naming nobody reminds "the responsible party"', () => {
    const h = new History();
    h.filed();
    h.add('HEARING_DIRECTIVE_ISSUED', {
      id: 'd',
      payload: { newDirective: { label: 'הודעה', requiredProductType: 'הודעה', responsibleActorIds: [], dueDate: '2026-07-01' } },
    });
    expect(buildAttentionItems(h.state(petition), h.events, NOW)).toEqual([
      { id: 'd_directive_unassigned_due_soon', tone: 'warn', text: `על ${iso('הצד האחראי')} להגיש "${iso('הודעה')}" היום (1.7.2026).` },
    ]);
  });

  it.each<[string, Record<string, string>, string, { id: string; tone: string; text: string }[]]>([
    [
      // The claim: counted from the filing it would have read "16 days late" on 18.12.2026.
      'filed 1.10.2026, not served yet: the earliest date, and no lateness',
      { filingDate: '2026-10-01' },
      '2026-12-18T08:00:00.000Z',
      [
        {
          id: 'order_directive_unknown_date',
          tone: 'warn',
          text: `לא ניתן לחשב מועד יעד ל"${iso('כתב הגנה')}" - חסר מועד המצאת כתב התביעה (לא לפני 2.12.2026).`,
        },
      ],
    ],
    [
      'filed 1.10.2026 and served on the 8th: late from 7.12.2026',
      { filingDate: '2026-10-01', claimServedDate: '2026-10-08' },
      '2026-12-18T08:00:00.000Z',
      [
        {
          id: 'order_directive_r1_overdue',
          tone: 'danger',
          text: `${iso('משרד הפנים')} באיחור של 11 ימים בהגשת "${iso('כתב הגנה')}" (המועד היה 7.12.2026).`,
        },
      ],
    ],
    [
      // Counted from the filing this read "60 days late"; the service a week later makes it 53.
      'served a week after the filing: the lateness counts from the service',
      { filingDate: '2026-11-01', claimServedDate: '2026-11-08' },
      '2027-03-01T08:00:00.000Z',
      [
        {
          id: 'order_directive_r1_overdue',
          tone: 'danger',
          text: `${iso('משרד הפנים')} באיחור של 53 ימים בהגשת "${iso('כתב הגנה')}" (המועד היה 7.1.2027).`,
        },
      ],
    ],
    [
      'not served, the earliest date long past: still no lateness',
      { filingDate: '2026-11-01' },
      '2027-03-01T08:00:00.000Z',
      [
        {
          id: 'order_directive_unknown_date',
          tone: 'warn',
          text: `לא ניתן לחשב מועד יעד ל"${iso('כתב הגנה')}" - חסר מועד המצאת כתב התביעה (לא לפני 31.12.2026).`,
        },
      ],
    ],
  ])('a civil defence %s', (_name, record, now, expected) => {
    const h = new History();
    h.filed();
    h.responseOrdered('order', ['r1']);
    expect(buildAttentionItems(h.state(makeCase('civil_claim', record)), h.events, new Date(now))).toEqual(expected);
  });

  it('a civil defence directive without a filing date cannot be computed', () => {
    const h = new History();
    h.filed();
    h.responseOrdered('order', ['r1']);
    expect(buildAttentionItems(h.state(makeCase('civil_claim')), h.events, NOW)).toEqual([
      { id: 'order_directive_unknown_date', tone: 'warn', text: `לא ניתן לחשב מועד יעד ל"${iso('כתב הגנה')}" - חסר מועד המצאת כתב התביעה.` },
    ]);
  });

  it('warnings come first, with their tone; blocked directives give no date items', () => {
    const h = new History();
    h.filed();
    h.add('PRELIMINARY_RESPONSE_FILED', { actorIds: ['r1'] });
    h.add('JUDGMENT_ISSUED', {});
    const first = h.responseOrdered('first', ['r1'], { newDueDate: '2026-06-01' });
    h.responseOrdered('second', ['r2'], { newDueDate: '2026-06-01' }, { relatedDirectiveIds: [first] });
    h.add('INTERIM_MEASURE_SUPERSEDED', { supersedesEventIds: ['first'] });
    const items = buildAttentionItems(h.state(petition), h.events, NOW);
    expect(items.map((i) => i.tone)).toEqual(['danger', 'warn']);
    expect(items[1]!.text).toContain(`נרשם מענה של ${iso('משרד הפנים')} לפני שנרשם אירוע שדרש אותו. אפשרי (למשל הגשה יזומה), אך מומלץ לוודא שזה מכוון.`);
  });

  it('flags a computed date counted over a year without recess data', () => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date('2200-02-10T10:00:00.000Z'));
    try {
      const h = new History();
      h.filed();
      h.responseOrdered('order', ['r1']);
      const items = buildAttentionItems(h.state(makeCase('civil_claim', { filingDate: '2199-12-15', claimServedDate: '2199-12-15' })), h.events);
      expect(items).toHaveLength(1);
      expect(items[0]).toMatchObject({ id: 'order_directive_r1_due_soon', yearDataMissing: true });
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('listAwaitingCourt', () => {
  it('lists live reliefs, pending requests and unanswered extension requests', () => {
    const h = new History();
    h.filed({ reliefs: 2 });
    h.add('RELIEF_WITHDRAWN', { relatedReliefIds: ['rel2'] });
    h.add('INTERIM_RELIEF_REQUESTED', { id: 'urgent_req', relatedReliefIds: ['rel1'], payload: { requestedAsUrgent: true } });
    h.add('INTERIM_RELIEF_REQUESTED', { id: 'plain_req', targetIds: ['r1', 'r2'], relatedReliefIds: ['rel1'] });
    h.add('PARTY_UNDERTAKING_RECORDED', { actorIds: ['r1'], relatedReliefIds: ['rel1'], dependsOnEventIds: ['plain_req'] });
    const a = h.responseOrdered('a', ['r1']);
    const b = h.responseOrdered('b', ['r2']);
    h.add('HEARING_DIRECTIVE_ISSUED', {
      id: 'later',
      payload: { newDirective: { label: 'השלמה', requiredProductType: 'השלמה', responsibleActorIds: ['r1'] } },
    });
    // Named first by the request, but later in the state: the state's order decides.
    h.add('EXTENSION_REQUESTED', { id: 'ext_a', relatedDirectiveIds: ['gone', 'later_directive', a] });
    h.add('EXTENSION_REQUESTED', { id: 'ext_b', relatedDirectiveIds: [b] });
    h.add('EXTENSION_REQUESTED', { id: 'ext_none' });
    h.extension(b, [], { newDueDate: '2026-09-01' });
    expect(listAwaitingCourt(h.state(petition), h.events)).toEqual([
      { id: 'rel1', kind: 'relief_on_merits', label: 'סעד 1', detail: 'טרם הוכרע' },
      { id: 'urgent_req_interim_request', kind: 'interim_relief_request', label: 'בקשה לסעד זמני', detail: 'התבקש כדחוף' },
      {
        id: 'plain_req_interim_request',
        kind: 'interim_relief_request',
        label: 'בקשה לסעד זמני',
        detail: 'הוכרעה חלקית — חלק מהבקשה עדיין פתוח',
      },
      { id: 'ext_a', kind: 'extension_request', label: 'בקשת ארכה', detail: `בקשר ל"${iso('כתב תשובה')}"` },
      { id: 'ext_none', kind: 'extension_request', label: 'בקשת ארכה' },
    ]);
  });
});

describe('an extension request answered by a grant', () => {
  // Both recorded on 1.5.2026 (the history's clock); a day given moves each to the day it happened.
  it.each<[string, 'request' | 'grant', string | undefined, string | undefined, boolean]>([
    // name, recorded first, request's day, grant's day, answered
    ['recorded in that order, no days', 'request', undefined, undefined, true],
    ['the grant recorded first, no days', 'grant', undefined, undefined, false],
    ['the grant recorded first, the request filed days before it was given', 'grant', '2026-04-10', '2026-04-17', true],
    ['the request recorded first, filed after the grant was given', 'request', '2026-04-20', '2026-04-17', false],
    ['both on one day: the order they were recorded in', 'grant', '2026-04-17', '2026-04-17', false],
    ['both on one day, the request recorded first', 'request', '2026-04-17', '2026-04-17', true],
  ])('%s', (_name, first, requestDay, grantDay, answered) => {
    const h = new History();
    h.filed();
    const order = h.responseOrdered('ev_order', ['r1'], { newDueDate: '2026-06-01' });
    const request = () =>
      h.add('EXTENSION_REQUESTED', { id: 'ext', actorIds: ['r1'], relatedDirectiveIds: [order], occurredAt: requestDay });
    const grant = () =>
      h.add('EXTENSION_GRANTED', {
        actorIds: ['r1'],
        relatedDirectiveIds: [order],
        occurredAt: grantDay,
        payload: { newDueDate: '2026-07-01' },
      });
    if (first === 'request') {
      request();
      grant();
    } else {
      grant();
      request();
    }
    const awaiting = listAwaitingCourt(h.state(petition), h.events).filter((item) => item.kind === 'extension_request');
    expect(awaiting.map((item) => item.id)).toEqual(answered ? [] : ['ext']);
  });
});

describe('describeEventImpact', () => {
  function impact(h: History, candidate: CaseEvent, procedure = petition) {
    const before = deepFreeze(deriveCaseState(procedure, h.events));
    const after = deepFreeze(deriveCaseState(procedure, [...h.events, candidate]));
    return describeEventImpact(before, after);
  }
  function candidate(h: History, type: CaseEvent['type'], fields: Parameters<History['add']>[1] = {}): CaseEvent {
    const event = h.add(type, fields);
    h.events.pop();
    return event;
  }

  it('a statement of response that completes a directive', () => {
    const h = new History();
    h.filed();
    h.responseOrdered('order', ['r1']);
    expect(impact(h, candidate(h, 'STATEMENT_OF_RESPONSE_FILED', { actorIds: ['r1'], relatedDirectiveIds: ['order_directive'] }))).toEqual([
      `המצב של ${iso('משרד הפנים')} ישתנה ל"הוגש כתב תשובה"`,
      `הוראת "${iso('כתב תשובה')}" תיסגר (קוימה)`,
    ]);
  });

  it('a filing before any order creates one new warning', () => {
    const h = new History();
    h.filed();
    expect(impact(h, candidate(h, 'PRELIMINARY_RESPONSE_FILED', { actorIds: ['r1'] }))).toEqual([
      `המצב של ${iso('משרד הפנים')} ישתנה ל"הוגשה תגובה מקדמית"`,
      'ייווצר נושא אחד הדורש בירור',
    ]);
  });

  it('new directives, date changes, partial fulfilment, cancellation and reliefs', () => {
    const h = new History();
    h.filed();
    h.responseOrdered('a', ['r1', 'r2'], { newDueDate: '2026-07-01' });
    h.responseOrdered('b', ['r1']);
    // r2 is already required to respond, so only the directive is new.
    expect(impact(h, candidate(h, 'RESPONSE_ORDERED', { id: 'c', actorIds: ['r2'] }))).toEqual([
      `הוראת "${iso('כתב תשובה')}" תיפתח`,
    ]);
    expect(impact(h, candidate(h, 'EXTENSION_GRANTED', { relatedDirectiveIds: ['a_directive'], payload: { newDueDate: '2026-07-09' } }))).toEqual([
      `המועד של "${iso('כתב תשובה')}" יידחה מ-1.7.2026 ל-9.7.2026`,
    ]);
    expect(impact(h, candidate(h, 'STATEMENT_OF_RESPONSE_FILED', { actorIds: ['r2'], relatedDirectiveIds: ['a_directive'] }))).toEqual([
      `המצב של ${iso('עיריית חיפה')} ישתנה ל"הוגש כתב תשובה"`,
      `הוראת "${iso('כתב תשובה')}" תעבור ל"קוימה חלקית"`,
    ]);
    expect(impact(h, candidate(h, 'INTERIM_MEASURE_SUPERSEDED', { supersedesEventIds: ['b'] }))).toEqual([
      `הוראת "${iso('כתב תשובה')}" תבוטל`,
    ]);
    expect(impact(h, candidate(h, 'RELIEF_MARKED_MOOT_CONFIRMED', { relatedReliefIds: ['rel1'] }))).toEqual([
      `הסעד "${iso('סעד 1')}" יעבור ל"התייתר"`,
      'ייווצר נושא אחד הדורש בירור',
    ]);
  });

  it('interim measures: a new order, a superseded one, and decisions on requests', () => {
    const h = new History();
    h.filed({ interim: true });
    h.add('INTERIM_URGENT_ORDER_GRANTED', { id: 'urgent', relatedReliefIds: ['rel1'] });
    expect(
      impact(h, candidate(h, 'INTERIM_ORDER_GRANTED', { relatedReliefIds: ['rel1'], supersedesEventIds: ['urgent'] })),
    ).toEqual(['האמצעי הזמני הקיים יוחלף', '"צו ביניים" ייכנס לתוקף']);
    expect(
      impact(h, candidate(h, 'PARTY_UNDERTAKING_RECORDED', { actorIds: ['r1'], relatedReliefIds: ['rel1'], supersedesEventIds: ['urgent'] })),
    ).toEqual(['האמצעי הזמני הקיים יוחלף', '"התחייבות צד (במקום צו)" תיכנס לתוקף']);
    expect(
      impact(h, candidate(h, 'INTERIM_RELIEF_REQUEST_DECIDED', { dependsOnEventIds: ['ev_filed'], payload: { requestDecision: 'denied' } })),
    ).toEqual(['הבקשה לסעד זמני נדחתה']);
    expect(impact(h, candidate(h, 'CASE_CONCLUDED', {}))).toEqual([
      `הסעד "${iso('סעד 1')}" יעבור ל"בוטל"`,
      `הסעד "${iso('סעד 2')}" יעבור ל"בוטל"`,
      'הבקשה לסעד זמני פקעה עם סיום ההליך',
      'ההליך יסומן כסגור',
    ]);
  });
});

describe('describeEventImpact, told party by party from the events', () => {
  /** d1: a response ordered from r1 and r2 by 9.8.2026; p1 owes an update notice by 1.9.2026 (d2). */
  function ordered() {
    const h = new History();
    h.filed();
    h.responseOrdered('order', ['r1', 'r2'], { newDueDate: '2026-08-09', newDueDateSource: 'explicit' });
    h.add('HEARING_DIRECTIVE_ISSUED', {
      id: 'dec',
      payload: { newDirective: { label: 'הודעת עדכון', requiredProductType: 'הודעה', responsibleActorIds: ['p1'], dueDate: '2026-09-01' } },
    });
    return h;
  }
  const D1 = 'order_directive';
  const withEvents = (h: History, candidate: CaseEvent) => {
    const after = [...h.events, candidate];
    return describeEventImpact(
      deepFreeze(deriveCaseState(petition, h.events)),
      deepFreeze(deriveCaseState(petition, after)),
      { before: deepFreeze([...h.events]), after: deepFreeze(after) },
    );
  };
  function candidate(h: History, type: CaseEvent['type'], fields: Parameters<History['add']>[1]): CaseEvent {
    const event = h.add(type, fields);
    h.events.pop();
    return event;
  }

  it.each<[string, (h: History) => void, Parameters<History['add']>[1], string[]]>([
    [
      'an extension for one of two respondents names that respondent and its new date',
      () => {},
      { actorIds: ['r2'], relatedDirectiveIds: [D1], payload: { newDueDate: '2026-12-31', newDueDateSource: 'explicit' } },
      [`המועד של ${iso('עיריית חיפה')} עבור "${iso('כתב תשובה')}" יידחה מ-9.8.2026 ל-31.12.2026`],
    ],
    [
      'an extension for both names each',
      () => {},
      { actorIds: ['r1', 'r2'], relatedDirectiveIds: [D1], payload: { newDueDate: '2026-10-01' } },
      [
        `המועד של ${iso('משרד הפנים')} עבור "${iso('כתב תשובה')}" יידחה מ-9.8.2026 ל-1.10.2026`,
        `המועד של ${iso('עיריית חיפה')} עבור "${iso('כתב תשובה')}" יידחה מ-9.8.2026 ל-1.10.2026`,
      ],
    ],
    [
      'after one respondent filed, an extension for both names only the one still to act',
      (h) => h.statement(D1, ['r1']),
      { actorIds: ['r1', 'r2'], relatedDirectiveIds: [D1], payload: { newDueDate: '2026-10-01' } },
      [`המועד של ${iso('עיריית חיפה')} עבור "${iso('כתב תשובה')}" יידחה מ-9.8.2026 ל-1.10.2026`],
    ],
    [
      'a date for the whole directive after one party got its own: that party is moved to it too',
      (h) => {
        h.statement(D1, ['r1']);
        h.extension(D1, ['r2'], { newDueDate: '2026-12-31' });
      },
      { actorIds: [], relatedDirectiveIds: [D1], payload: { newDueDate: '2026-08-20' } },
      [`המועד של ${iso('עיריית חיפה')} עבור "${iso('כתב תשובה')}" יוקדם מ-31.12.2026 ל-20.8.2026`],
    ],
    [
      'a date for a directive no party still has to act on is said of the directive',
      (h) => {
        h.statement(D1, ['r1']);
        h.add('STATEMENT_OF_RESPONSE_FILED', { actorIds: ['r2'], payload: { joinedRespondentId: 'r1' } });
      },
      { actorIds: [], relatedDirectiveIds: [D1], payload: { newDueDate: '2026-08-20' } },
      [`המועד של "${iso('כתב תשובה')}" יידחה מ-9.8.2026 ל-20.8.2026`],
    ],
    [
      'an earlier date for such a directive is said to come forward',
      (h) => {
        h.statement(D1, ['r1']);
        h.add('STATEMENT_OF_RESPONSE_FILED', { actorIds: ['r2'], payload: { joinedRespondentId: 'r1' } });
      },
      { actorIds: [], relatedDirectiveIds: [D1], payload: { newDueDate: '2026-08-01' } },
      [`המועד של "${iso('כתב תשובה')}" יוקדם מ-9.8.2026 ל-1.8.2026`],
    ],
    [
      "the same date again changes nothing",
      (h) => h.extension(D1, ['r2'], { newDueDate: '2026-12-31' }),
      { actorIds: ['r2'], relatedDirectiveIds: [D1], payload: { newDueDate: '2026-12-31' } },
      [],
    ],
    [
      'an extension for no directive changes no date',
      () => {},
      { actorIds: ['r2'], relatedDirectiveIds: [], payload: { newDueDate: '2026-12-31' } },
      [],
    ],
  ])('%s', (_name, before, fields, lines) => {
    const h = ordered();
    before(h);
    expect(withEvents(h, candidate(h, 'EXTENSION_GRANTED', fields))).toEqual(lines);
  });
});

describe('fixed clock', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    // 00:30 in Israel on Sunday 25 October 2026, the night the clocks go back.
    vi.setSystemTime(new Date('2026-10-24T21:30:00.000Z'));
  });
  afterEach(() => vi.useRealTimers());

  it('counts from the local date on the night of the autumn clock change', () => {
    const h = new History();
    h.filed();
    h.responseOrdered('order', ['r1'], { newDueDate: '2026-10-24' });
    expect(buildAttentionItems(h.state(petition), h.events).map((i) => i.text)).toEqual([
      `${iso('משרד הפנים')} באיחור של יום אחד בהגשת "${iso('כתב תשובה')}" (המועד היה 24.10.2026).`,
    ]);
  });
});
