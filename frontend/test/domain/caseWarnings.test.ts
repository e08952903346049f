import { describe, expect, it } from 'vitest';
import { buildCaseWarnings, deriveCaseState, reduceCaseEvents } from '../../src/domain/deriveCaseState';
import type { CaseEvent, EventType, Warning } from '../../src/domain/types';
import { caseRecord, deepFreeze, filed, history, type EventInput } from './fixtures/caseHistory';
import { isolated as iso } from '../../src/domain/hebrewText';

const CASE = caseRecord();

function warningsOf(...entries: [EventType, EventInput?][]): Warning[] {
  return deriveCaseState(CASE, deepFreeze(history(...entries))).warnings;
}

function messages(warnings: Warning[]): string[] {
  return warnings.map((w) => w.message);
}

const ORDER_R1: [EventType, EventInput] = ['RESPONSE_ORDERED', { actorIds: ['r1'] }];

describe('warning identifiers', () => {
  it('deriving twice yields the same messages under new identifiers', () => {
    const events = history(filed(), ['STATEMENT_OF_RESPONSE_FILED', { actorIds: ['r1', 'r2'] }]);
    const first = deriveCaseState(CASE, events).warnings;
    const second = deriveCaseState(CASE, events).warnings;
    expect(messages(second)).toEqual(messages(first));
    for (const w of [...first, ...second]) expect(w.id).toMatch(/^warn_\d+$/);
    const firstIds = new Set(first.map((w) => w.id));
    expect(second.some((w) => firstIds.has(w.id))).toBe(false);
    const n = Number(first.at(-1)!.id.slice(5));
    expect(second.map((w) => w.id)).toEqual([`warn_${n + 1}`, `warn_${n + 2}`]);
  });

  it('a consistent history raises nothing', () => {
    expect(
      warningsOf(
        filed(),
        ['RESPONSE_ORDERED', { actorIds: ['r1', 'r2'] }],
        ['STATEMENT_OF_RESPONSE_FILED', { actorIds: ['r1', 'r2'], relatedDirectiveIds: ['e2_directive'] }],
        ['JUDGMENT_ISSUED', { payload: { judgmentOutcome: 'accepted' } }],
        ['CASE_CONCLUDED', {}],
      ),
    ).toEqual([]);
  });
});

describe('1: judgment with reliefs still open', () => {
  it('names the open reliefs and every judgment', () => {
    const w = warningsOf(
      filed({ reliefs: [{ id: 'rel1', label: 'ביטול' }, { id: 'rel2', label: 'פיצוי', initialStatus: 'interim_granted' }, { id: 'rel3', label: 'הוצאות' }] }),
      ['JUDGMENT_ISSUED', { relatedReliefIds: ['rel3'], payload: { judgmentOutcome: 'rejected' } }],
      ['JUDGMENT_ISSUED', {}],
    );
    expect(w).toEqual([
      {
        id: expect.stringMatching(/^warn_/),
        severity: 'needs_review',
        message:
          `ניתן פסק דין, אך שני סעדים עדיין מסומנים כחיים (${iso('ביטול')}, ${iso('פיצוי')}). ייתכן שיש להשלים החלטה לגביהם או לסמן את ההליך כסגור.`,
        relatedEventIds: ['e2', 'e3'],
        relatedEntityIds: ['rel1', 'rel2'],
      },
    ]);
  });

  it.each([
    ['a voided judgment', [['JUDGMENT_ISSUED', { status: 'voided' }]]],
    ['a concluded case', [['JUDGMENT_ISSUED', {}], ['CASE_CONCLUDED', { status: 'active' }], ['INTERIM_ORDER_GRANTED', {}]]],
    ['no open relief', [['JUDGMENT_ISSUED', { payload: { judgmentOutcome: 'partial' } }]]],
  ] as const)('is silent with %s', (_name, entries) => {
    const w = warningsOf(filed(), ...(entries as unknown as [EventType, EventInput][]));
    expect(w.filter((x) => x.message.startsWith('ניתן פסק דין'))).toEqual([]);
  });
});

describe('2: concluded case with an interim measure in force', () => {
  it('reports an order granted after the case was closed', () => {
    const w = warningsOf(
      filed({ interimReliefRequested: true }),
      ['CASE_CONCLUDED', {}],
      ['INTERIM_ORDER_GRANTED', { relatedReliefIds: ['x'] }],
      ['INTERIM_RELIEF_REQUESTED', {}],
    );
    expect(w).toEqual([
      {
        id: expect.any(String),
        severity: 'needs_review',
        message: 'ההליך סומן כסגור, אך קיים אמצעי זמני המסומן עדיין כפעיל. בדוק אם יש לעדכן את סטטוס האמצעי הזמני.',
        relatedEventIds: [],
        relatedEntityIds: ['e3_measure', 'e4_interim_request'],
      },
    ]);
  });

  it('is silent when closing expired every measure', () => {
    expect(warningsOf(filed({ interimReliefRequested: true }), ['INTERIM_ORDER_GRANTED', {}], ['CASE_CONCLUDED', {}])).toEqual([]);
  });
});

describe('3: response filed before an order required it', () => {
  const message = (name: string) =>
    `נרשם מענה של ${iso(name)} לפני שנרשם אירוע שדרש אותו. אפשרי (למשל הגשה יזומה), אך מומלץ לוודא שזה מכוון.`;

  it('reports a preliminary response recorded before the order, with the respondent\'s name', () => {
    const w = warningsOf(filed(), ['PRELIMINARY_RESPONSE_FILED', { actorIds: ['r1'] }], ORDER_R1);
    expect(w.filter((x) => x.severity === 'attention')).toEqual([
      { id: expect.any(String), severity: 'attention', message: message('משרד הפנים'), relatedEventIds: ['e2'], relatedEntityIds: ['r1'] },
    ]);
  });

  it.each([
    ['after the order to respond', [ORDER_R1, ['PRELIMINARY_RESPONSE_FILED', { actorIds: ['r1'] }]], []],
    ['after an order to answer an order nisi', [['RESPONSE_TO_ORDER_NISI_REQUIRED', { actorIds: ['r1'] }], ['SUPPLEMENT_FILED', { actorIds: ['r1'] }]], []],
    ['after an order to someone else', [['RESPONSE_ORDERED', { actorIds: ['r2'] }], ['STATEMENT_OF_RESPONSE_FILED', { actorIds: ['r1'] }]], ['משרד הפנים']],
    ['after a hearing directive only', [['HEARING_DIRECTIVE_ISSUED', { actorIds: ['r1'], payload: { newDirective: { label: 'א', requiredProductType: 'א', responsibleActorIds: ['r1'] } } }], ['INTERIM_RESPONSE_FILED', { actorIds: ['r1'] }]], ['משרד הפנים']],
    ['after a voided order', [['RESPONSE_ORDERED', { actorIds: ['r1'], status: 'voided' }], ['STATEMENT_OF_RESPONSE_FILED', { actorIds: ['r1'] }]], ['משרד הפנים']],
    ['by a respondent beside a party that is no respondent: the respondent alone', [['STATEMENT_OF_RESPONSE_FILED', { actorIds: ['p1', 'r2'] }]], ['עיריית חיפה']],
    ['by the petitioner answering a directive laid on it', [['HEARING_DIRECTIVE_ISSUED', { payload: { newDirective: { label: 'הודעת עדכון', requiredProductType: 'הודעה', responsibleActorIds: ['p1'] } } }], ['SUPPLEMENT_FILED', { actorIds: ['p1'], relatedDirectiveIds: ['e2_directive'] }]], []],
    ['of an update notice', [['UPDATE_NOTICE_FILED', { actorIds: ['r1'] }]], []],
  ] as const)('%s', (_name, entries, names) => {
    const w = warningsOf(filed(), ...(entries as unknown as [EventType, EventInput][]));
    expect(messages(w.filter((x) => x.severity === 'attention'))).toEqual(names.map(message));
  });

  it('compares places in the replay, not the dates of the events', () => {
    const w = warningsOf(
      filed(),
      ['STATEMENT_OF_RESPONSE_FILED', { actorIds: ['r1'], occurredAt: '2026-05-01', recordedAt: '2026-02-01T00:00:00.000Z' }],
      ['RESPONSE_ORDERED', { actorIds: ['r1'], occurredAt: '2026-04-01', recordedAt: '2026-01-10T00:00:00.000Z' }],
    );
    expect(w.filter((x) => x.severity === 'attention')).toEqual([]);
  });
});

describe('4: cancelled directive already fulfilled', () => {
  it('reports a directive cancelled after a filing fulfilled it', () => {
    const w = warningsOf(
      filed(),
      ORDER_R1,
      ['STATEMENT_OF_RESPONSE_FILED', { actorIds: ['r1'], relatedDirectiveIds: ['e2_directive'] }],
      ['RESPONSE_ORDERED', { actorIds: ['r1'], supersedesEventIds: ['e2'] }],
      ['STATEMENT_OF_RESPONSE_FILED', { actorIds: ['r1'], relatedDirectiveIds: ['e4_directive'] }],
    );
    expect(w).toEqual([
      {
        id: expect.any(String),
        severity: 'needs_review',
        message: `ההוראה "${iso('כתב תשובה')}" מסומנת כבוטלה, אך יש רישום שצדדים כבר מילאו אותה. נדרש בירור.`,
        relatedEventIds: [],
        relatedEntityIds: ['e2_directive'],
      },
    ]);
  });

  it('reports a filing that arrives after the cancellation', () => {
    const w = warningsOf(filed(), ORDER_R1, ['HEARING_HELD', { supersedesEventIds: ['e2'] }], [
      'STATEMENT_OF_RESPONSE_FILED',
      { actorIds: ['r1'], relatedDirectiveIds: ['e2_directive'] },
    ]);
    expect(w.map((x) => x.relatedEntityIds)).toEqual([['e2_directive']]);
  });

  it('is silent for a cancelled directive nobody filed for', () => {
    expect(warningsOf(filed(), ORDER_R1, ['HEARING_HELD', { supersedesEventIds: ['e2'] }])).toEqual([]);
  });
});

describe('5: directive depending on a voided event', () => {
  it('reports each voided dependency, looked up among all events given', () => {
    const other: CaseEvent = { ...history(['HEARING_HELD'])[0]!, id: 'x9', caseId: 'other-case', status: 'voided' };
    const events = [
      ...history(
        filed(),
        ['INTERIM_RELIEF_REQUESTED', { status: 'voided' }],
        ['HEARING_HELD', { status: 'corrected' }],
        ['RESPONSE_ORDERED', { actorIds: ['p1'], dependsOnEventIds: ['e2', 'e3', 'x9', 'missing'] }],
      ),
      other,
    ];
    const w = deriveCaseState(CASE, events).warnings;
    expect(w).toEqual(
      ['e2', 'x9'].map((eventId) => ({
        id: expect.any(String),
        severity: 'needs_review',
        message: `ההוראה "${iso('כתב תשובה')}" תלויה באירוע שבוטל. נדרש בירור לגבי תוקף התלות.`,
        relatedEventIds: [eventId],
        relatedEntityIds: ['e4_directive'],
      })),
    );
  });
});

describe('6: every responsible respondent responded, directive still open', () => {
  const message = (noun: string, label: string) =>
    `כל ה${noun} האחראים על "${iso(label)}" מסומנים כמי שהגישו מענה, אך ההוראה עצמה עדיין פתוחה. ייתכן שאירועי ההגשה לא קושרו להוראה זו.`;

  it('reports responses that were not linked to the directive', () => {
    const w = warningsOf(
      filed(),
      ['RESPONSE_ORDERED', { actorIds: ['r1', 'r2', 'p1'] }],
      ['STATEMENT_OF_RESPONSE_FILED', { actorIds: ['r1'], relatedDirectiveIds: ['e2_directive'] }],
      ['PRELIMINARY_RESPONSE_FILED', { actorIds: ['r2'] }],
    );
    expect(w).toEqual([
      { id: expect.any(String), severity: 'needs_review', message: message('משיבים', 'כתב תשובה'), relatedEventIds: [], relatedEntityIds: ['e2_directive'] },
    ]);
  });

  it('speaks of defendants in a civil claim', () => {
    const w = deriveCaseState(
      caseRecord('civil_claim'),
      history(filed(), ['RESPONSE_ORDERED', { actorIds: ['r1'] }], ['STATEMENT_OF_RESPONSE_FILED', { actorIds: ['r1'] }]),
    ).warnings;
    expect(messages(w)).toEqual([message('נתבעים', 'כתב הגנה')]);
  });

  // A directive of a decision that asks for something other than a response, given to respondents
  // after they answered an earlier order: their responses cannot be its answer.
  const documentsOrder = (responsibleActorIds: string[]): [EventType, EventInput] => [
    'HEARING_DIRECTIVE_ISSUED',
    { payload: { newDirective: { label: 'השלמת מסמכים', requiredProductType: 'השלמת מסמכים', responsibleActorIds } } },
  ];
  const answered: [EventType, EventInput][] = [
    ['RESPONSE_ORDERED', { actorIds: ['r1', 'r2'] }],
    ['STATEMENT_OF_RESPONSE_FILED', { actorIds: ['r1'], relatedDirectiveIds: ['e2_directive'] }],
    ['STATEMENT_OF_RESPONSE_FILED', { actorIds: ['r2'], relatedDirectiveIds: ['e2_directive'] }],
  ];

  it.each([
    ['given before the responses, which were not linked to it', [documentsOrder(['r1']), ['STATEMENT_OF_RESPONSE_FILED', { actorIds: ['r1'] }]], 'e2_directive'],
    ['given between a response and a later one not linked to it', [...answered.slice(0, 2), documentsOrder(['r1']), ['PRELIMINARY_RESPONSE_FILED', { actorIds: ['r1'] }]], 'e4_directive'],
    ['asking for a response, given after an unlinked response', [['STATEMENT_OF_RESPONSE_FILED', { actorIds: ['r2'] }], ['RESPONSE_ORDERED', { actorIds: ['r2'] }]], 'e3_directive'],
  ] as const)('reports a directive %s', (_name, entries, directiveId) => {
    const w = warningsOf(filed(), ...(entries as unknown as [EventType, EventInput][]));
    expect(w.filter((x) => x.message.startsWith('כל ה')).map((x) => x.relatedEntityIds)).toEqual([[directiveId]]);
  });

  it.each([
    ['one respondent joined another\'s position', [['RESPONSE_ORDERED', { actorIds: ['r1', 'r2'] }], ['STATEMENT_OF_RESPONSE_FILED', { actorIds: ['r1'] }], ['STATEMENT_OF_RESPONSE_FILED', { actorIds: ['r2'], payload: { joinedRespondentId: 'r1' } }]]],
    ['only petitioners are responsible', [['HEARING_DIRECTIVE_ISSUED', { payload: { newDirective: { label: 'א', requiredProductType: 'א', responsibleActorIds: ['p1', 'ghost'] } } }]]],
    ['the directive is fulfilled', [ORDER_R1, ['STATEMENT_OF_RESPONSE_FILED', { actorIds: ['r1'], relatedDirectiveIds: ['e2_directive'] }]]],
    ['a directive of another kind is given after the responses', [...answered, documentsOrder(['r1', 'r2'])]],
    [
      'the order answered is corrected after the directive was given',
      [['RESPONSE_ORDERED', { actorIds: ['r1', 'r2'], status: 'corrected' }], ...answered.slice(1), documentsOrder(['r1']), ['RESPONSE_ORDERED', { actorIds: ['r1', 'r2'], supersedesEventIds: ['e2'] }]],
    ],
  ] as const)('is silent when %s', (_name, entries) => {
    const w = warningsOf(filed(), ...(entries as unknown as [EventType, EventInput][]));
    expect(w.filter((x) => x.message.startsWith('כל ה'))).toEqual([]);
  });
});

describe('7: relief marked moot without a backing event', () => {
  const message = (name: string) =>
    `הסעד "${iso(name)}" סומן כמתייתר ללא אירוע מקושר של שינוי החלטת הרשות, משיכה או הודעה. אפשרי, אך מומלץ לוודא שזה מכוון.`;

  it('reports each unbacked relief of each moot event', () => {
    const w = warningsOf(
      filed(),
      ['RELIEF_MARKED_MOOT_CONFIRMED', { relatedReliefIds: ['rel1', 'rel2', 'gone'] }],
      ['AUTHORITY_DECISION_CHANGED', { relatedReliefIds: ['rel2'] }],
    );
    expect(w).toEqual([
      { id: expect.any(String), severity: 'attention', message: message("סעד א'"), relatedEventIds: ['e2'], relatedEntityIds: ['rel1'] },
      { id: expect.any(String), severity: 'attention', message: message('gone'), relatedEventIds: ['e2'], relatedEntityIds: ['gone'] },
    ]);
  });

  it.each(['UPDATE_NOTICE_FILED', 'RELIEF_WITHDRAWN', 'AUTHORITY_DECISION_CHANGED'] as const)(
    'a later %s on the same relief silences it',
    (type) => {
      expect(warningsOf(filed(), ['RELIEF_MARKED_MOOT_CONFIRMED', { relatedReliefIds: ['rel1'] }], [type, { relatedReliefIds: ['rel1'] }])).toEqual([]);
    },
  );

  it('a voided backing event does not count', () => {
    const w = warningsOf(filed(), ['AUTHORITY_DECISION_CHANGED', { relatedReliefIds: ['rel1'], status: 'voided' }], [
      'RELIEF_MARKED_MOOT_CONFIRMED',
      { relatedReliefIds: ['rel1'] },
    ]);
    expect(messages(w)).toEqual([message("סעד א'")]);
  });
});

describe('8: directive fulfilled by a filing of another kind through the override', () => {
  const message = `ההוראה "${iso('כתב תשובה')}" סומנה כקוימה על ידי מסמך מסוג שונה מהנדרש (השיוך אושר ידנית). מומלץ לוודא שזה מכוון.`;

  it('reports a supplement confirmed by hand for a statement of response', () => {
    const w = warningsOf(filed(), ORDER_R1, [
      'SUPPLEMENT_FILED',
      { actorIds: ['r1'], relatedDirectiveIds: ['e2_directive'], payload: { fulfillsDirectiveOverride: true } },
    ]);
    expect(w).toEqual([
      { id: expect.any(String), severity: 'needs_review', message, relatedEventIds: ['e3'], relatedEntityIds: ['e2_directive'] },
    ]);
  });

  it.each([
    ['the same filing without the override', { actorIds: ['r1'], relatedDirectiveIds: ['e2_directive'] }, 'SUPPLEMENT_FILED'],
    ['a matching filing with the override', { actorIds: ['r1'], relatedDirectiveIds: ['e2_directive'], payload: { fulfillsDirectiveOverride: true } }, 'STATEMENT_OF_RESPONSE_FILED'],
    ['an override naming another directive', { actorIds: ['r1'], relatedDirectiveIds: ['x'], payload: { fulfillsDirectiveOverride: true } }, 'SUPPLEMENT_FILED'],
  ] as const)('is silent for %s', (_name, input, type) => {
    const w = warningsOf(filed(), ORDER_R1, [type, input as unknown as EventInput]);
    expect(w.filter((x) => x.message === message)).toEqual([]);
  });

  it('reports a joined position confirmed by hand', () => {
    const w = warningsOf(filed(), ORDER_R1, [
      'STATEMENT_OF_RESPONSE_FILED',
      { actorIds: ['r1'], relatedDirectiveIds: ['e2_directive'], payload: { fulfillsDirectiveOverride: true, joinedRespondentId: 'r2' } },
    ]);
    expect(messages(w)).toContain(message);
  });
});

describe('9: two active interim measures on one relief', () => {
  const message = (labels: string) =>
    `שני אמצעים זמניים פעילים חלים במקביל על ${labels} ללא קשר החלפה ביניהם. נדרש בירור.`;

  it('an order nisi and an interim order on one relief raise it', () => {
    const w = warningsOf(
      filed(),
      ['ORDER_NISI_GRANTED', { relatedReliefIds: ['rel2', 'rel1'] }],
      ['INTERIM_ORDER_GRANTED', { relatedReliefIds: ['rel1', 'rel2'] }],
    );
    expect(w).toEqual([
      {
        id: expect.any(String),
        severity: 'needs_review',
        message: message(`${iso("סעד ב'")}, ${iso("סעד א'")}`),
        relatedEventIds: ['e2', 'e3'],
        relatedEntityIds: ['e2_order_nisi', 'e3_measure'],
      },
    ]);
  });

  it('an interim order that supersedes the urgent order raises nothing', () => {
    expect(
      warningsOf(filed(), ['INTERIM_URGENT_ORDER_GRANTED', { relatedReliefIds: ['rel1'] }], [
        'INTERIM_ORDER_GRANTED',
        { relatedReliefIds: ['rel1'], supersedesEventIds: ['e2'] },
      ]),
    ).toEqual([]);
  });

  it('three measures on one relief give one warning per pair', () => {
    const w = warningsOf(
      filed(),
      ['INTERIM_URGENT_ORDER_GRANTED', { relatedReliefIds: ['rel1'] }],
      ['PARTY_UNDERTAKING_RECORDED', { relatedReliefIds: ['rel1'] }],
      ['ORDER_NISI_GRANTED', { relatedReliefIds: ['rel1'] }],
    );
    expect(w.map((x) => x.relatedEntityIds)).toEqual([
      ['e2_measure', 'e3_measure'],
      ['e2_measure', 'e4_order_nisi'],
      ['e3_measure', 'e4_order_nisi'],
    ]);
  });

  it('falls back to "the same relief" when no shared relief has a label', () => {
    const w = warningsOf(
      filed({ reliefs: [{ id: 'rel1', label: '' }] }),
      ['INTERIM_ORDER_GRANTED', { relatedReliefIds: ['rel1', 'ghost'] }],
      ['ORDER_NISI_GRANTED', { relatedReliefIds: ['ghost', 'rel1'] }],
    );
    expect(messages(w)).toEqual([message('אותו סעד')]);
  });

  it('ignores pending requests', () => {
    expect(
      warningsOf(filed(), ['INTERIM_RELIEF_REQUESTED', { relatedReliefIds: ['rel1'] }], ['ORDER_NISI_GRANTED', { relatedReliefIds: ['rel1'] }]),
    ).toEqual([]);
  });
});

describe('order of the checks', () => {
  it('lists the warnings check by check', () => {
    const events = history(
      filed({ interimReliefRequested: false }), // e1
      ['STATEMENT_OF_RESPONSE_FILED', { actorIds: ['r2'] }], // e2: check 3 for r2
      ['INTERIM_RELIEF_REQUESTED', { status: 'voided' }], // e3
      ['RESPONSE_ORDERED', { actorIds: ['r1'], dependsOnEventIds: ['e3'] }], // e4: check 5
      ['STATEMENT_OF_RESPONSE_FILED', { actorIds: ['r1'], relatedDirectiveIds: ['e4_directive'] }], // e5
      ['HEARING_HELD', { supersedesEventIds: ['e4'] }], // e6: check 4
      ['RESPONSE_ORDERED', { actorIds: ['r2'] }], // e7: check 6 (r2 already responded)
      ['SUPPLEMENT_FILED', { actorIds: ['r2'], relatedDirectiveIds: ['x'], payload: { fulfillsDirectiveOverride: true } }], // e8
      ['HEARING_DIRECTIVE_ISSUED', { payload: { newDirective: { label: 'ח', requiredProductType: 'ח', responsibleActorIds: ['p1'], requiredSubmissionType: 'update_notice' } } }], // e9
      ['SUPPLEMENT_FILED', { actorIds: ['p1'], relatedDirectiveIds: ['e9_directive'], payload: { fulfillsDirectiveOverride: true } }], // e10: check 8 (a petitioner's filing is no response: not check 3)
      ['RELIEF_MARKED_MOOT_CONFIRMED', { relatedReliefIds: ['rel2'] }], // e11: check 7
      ['ORDER_NISI_GRANTED', { relatedReliefIds: ['rel1'] }], // e12
      ['INTERIM_ORDER_GRANTED', { relatedReliefIds: ['rel1'] }], // e13: check 9
      ['JUDGMENT_ISSUED', {}], // e14: check 1
    );
    const state = reduceCaseEvents(CASE, events);
    const w = buildCaseWarnings(state, events);
    const starts = (prefix: string) => expect.stringMatching(new RegExp(`^${prefix}`));
    expect(w.map((x) => [x.severity, x.message, x.relatedEventIds, x.relatedEntityIds])).toEqual([
      ['needs_review', starts('ניתן פסק דין,'), ['e14'], ['rel1']],
      ['attention', starts(`נרשם מענה של ${iso('עיריית חיפה')} `), ['e2'], ['r2']],
      ['needs_review', starts(`ההוראה "${iso('כתב תשובה')}" מסומנת כבוטלה`), [], ['e4_directive']],
      ['needs_review', starts(`ההוראה "${iso('כתב תשובה')}" תלויה`), ['e3'], ['e4_directive']],
      ['needs_review', starts('כל המשיבים הא'), [], ['e7_directive']],
      ['attention', starts(`הסעד "${iso("סעד ב'")}" סומן כ`), ['e11'], ['rel2']],
      ['needs_review', starts(`ההוראה "${iso('ח')}" סומנה כקוימה`), ['e10'], ['e9_directive']],
      ['needs_review', starts('שני אמצעים זמ'), ['e12', 'e13'], ['e12_order_nisi', 'e13_measure']],
    ]);
  });
});
