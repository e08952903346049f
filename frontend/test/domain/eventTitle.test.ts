import { describe, expect, it } from 'vitest';
import { deriveCaseState } from '../../src/domain/deriveCaseState';
import { eventTitle } from '../../src/domain/eventTitle';
import type { CaseEvent, CaseState, Directive } from '../../src/domain/types';
import { caseEvent, caseRecord, caseState } from '../fixtures/cases';
import { isolated as iso } from '../../src/domain/hebrewText';

function directive(id: string, extra: Partial<Directive>): Directive {
  return {
    id,
    caseId: 'c1',
    label: `הוראה ${id}`,
    requiredProductType: 'submission',
    responsibleActorIds: [],
    fulfilledByActorIds: [],
    status: 'open',
    dependsOnDirectiveIds: [],
    dependsOnEventIds: [],
    createdByEventId: 'ev_dir',
    ...extra,
  };
}

const state: CaseState = caseState(caseRecord('c1', undefined, { procedureType: 'administrative_petition' }), {
  petitioners: [{ id: 'p1', caseId: 'c1', label: 'העותרת' }],
  respondents: [
    { id: 'r1', caseId: 'c1', label: 'הוועדה המקומית', status: 'required_to_respond' },
    { id: 'r2', caseId: 'c1', label: 'היזם', status: 'required_to_respond' },
  ],
  reliefs: [
    { id: 'rel1', caseId: 'c1', label: 'ביטול ההיתר', status: 'moot_user_confirmed', createdByEventId: 'e0', lastChangedByEventId: 'e0' },
    { id: 'rel2', caseId: 'c1', label: 'צו עשה', status: 'live', createdByEventId: 'e0', lastChangedByEventId: 'e0' },
  ],
  directives: [
    directive('d1', { label: 'תגובה מקדמית', responsibleActorIds: ['r1', 'r2'], dueDate: '2026-03-05' }),
    directive('d_other', { label: 'לא שלנו', createdByEventId: 'ev_other' }),
    directive('d2', { label: 'הודעת עדכון', responsibleActorIds: ['p1', 'ghost'] }),
    directive('d3', { label: 'סיכומים' }),
  ],
});

const ev = (type: CaseEvent['type'], extra: Partial<CaseEvent> = {}) => caseEvent('ev_x', 'c1', { type, ...extra });

describe('eventTitle', () => {
  const cases: [string, CaseEvent, string | undefined][] = [
    [
      'a hearing directive lists each directive it created, in state order, with whom and until when',
      ev('HEARING_DIRECTIVE_ISSUED', { id: 'ev_dir' }),
      `בית המשפט הורה ל"${iso('הוועדה המקומית')}" ול"${iso('היזם')}" להגיש ${iso('תגובה מקדמית')} עד 5.3.2026; ` +
        `בית המשפט הורה ל"${iso('העותרת')}" ול-${iso('ghost')} להגיש ${iso('הודעת עדכון')}; בית המשפט הורה להגיש ${iso('סיכומים')}`,
    ],
    ['a hearing directive that created no directive has no title', ev('HEARING_DIRECTIVE_ISSUED', { id: 'ev_none' }), undefined],
    [
      'an extension with its new date and actors',
      ev('EXTENSION_GRANTED', { actorIds: ['r2'], payload: { newDueDate: '2026-04-01' } }),
      `ארכה ניתנה עבור ${iso('היזם')} עד 1.4.2026`,
    ],
    [
      'a return to the computed date says so, and is no extension',
      ev('EXTENSION_GRANTED', { actorIds: ['r2'], payload: { revertToComputed: true } }),
      `המועד של ${iso('היזם')} הוחזר לחישוב לפי התקנות`,
    ],
    ['an extension recorded without its new date', ev('EXTENSION_GRANTED', { actorIds: ['r2'], payload: { changeReason: 'extension_decision' } }), undefined],
    ['an extension without actors', ev('EXTENSION_GRANTED', { payload: { newDueDate: '2026-04-01' } }), undefined],
    [
      'moot reliefs, an unknown one by its id',
      ev('RELIEF_MARKED_MOOT_CONFIRMED', { relatedReliefIds: ['rel1', 'rel_gone'] }),
      `הסעדים ${iso('"ביטול ההיתר"')} ו${iso('"rel_gone"')} התייתרו`,
    ],
    ['moot without reliefs', ev('RELIEF_MARKED_MOOT_CONFIRMED'), undefined],
    [
      'a civil stage returned to its computed date',
      ev('CIVIL_TIMELINE_STAGE_DATE_SET', { payload: { civilTimelineStageId: 'evidence_hearing', revertToComputed: true } }),
      'מועד "ישיבת הוכחות" חושב מחדש לפי התקנות',
    ],
    [
      'a civil stage set by a court decision names the decision',
      ev('CIVIL_TIMELINE_STAGE_DATE_SET', {
        payload: {
          civilTimelineStageId: 'filing',
          civilTimelineNewDate: '2026-05-10',
          changeReason: 'court_decision',
          decisionDate: '2026-05-01',
        },
      }),
      'מועד "הגשת כתב תביעה" נערך ל-10.5.2026 (נקבע בהחלטה מיום 1.5.2026)',
    ],
    [
      'a civil stage set by agreement has no provenance',
      ev('CIVIL_TIMELINE_STAGE_DATE_SET', {
        payload: { civilTimelineStageId: 'custom_x', civilTimelineNewDate: '2026-05-10', changeReason: 'party_agreement' },
      }),
      'מועד "custom_x" נערך ל-10.5.2026',
    ],
    [
      'a civil stage event with neither a new date nor a revert',
      ev('CIVIL_TIMELINE_STAGE_DATE_SET', { payload: { civilTimelineStageId: 'filing' } }),
      undefined,
    ],
    ['a civil stage event without a stage', ev('CIVIL_TIMELINE_STAGE_DATE_SET', { payload: { civilTimelineNewDate: '2026-05-10' } }), undefined],
    [
      'a recess treatment with a reason',
      ev('CIVIL_TIMELINE_RECESS_TREATMENT_SET', {
        payload: { civilTimelineStageId: 'evidence_hearing', civilTimelineRecessTreatment: 'recess_included', civilTimelineRecessReason: 'החלטה' },
      }),
      `יחס הפגרה עבור "ישיבת הוכחות": ימי הפגרה באים במניין (${iso('החלטה')})`,
    ],
    [
      'a recess treatment without a reason',
      ev('CIVIL_TIMELINE_RECESS_TREATMENT_SET', {
        payload: { civilTimelineStageId: 'filing', civilTimelineRecessTreatment: 'recess_excluded', civilTimelineRecessReason: '  ' },
      }),
      'יחס הפגרה עבור "הגשת כתב תביעה": ללא מניין ימי הפגרה',
    ],
    ['a recess event without a treatment', ev('CIVIL_TIMELINE_RECESS_TREATMENT_SET', { payload: { civilTimelineStageId: 'filing' } }), undefined],
    ['any other kind', ev('SUPPLEMENT_FILED', { actorIds: ['r1'], payload: { newDueDate: '2026-04-01' } }), undefined],
  ];

  it.each(cases)('%s', (_name, event, expected) => {
    expect(eventTitle(state, event)).toBe(expected);
  });
});

describe('the directive sentence, by the names of the parties ordered', () => {
  const ordered = (labels: string[]) => {
    const parties = labels.map((label, index) => ({ id: `r${index}`, caseId: 'c1', label, status: 'required_to_respond' as const }));
    const withParties: CaseState = {
      ...state,
      respondents: parties,
      directives: [directive('d1', { label: 'כתב תשובה', responsibleActorIds: parties.map((p) => p.id) })],
    };
    return eventTitle(withParties, ev('HEARING_DIRECTIVE_ISSUED', { id: 'ev_dir' }));
  };

  it.each([
    ['a Hebrew name takes "ל" directly', ['משיב 1'], `ל${iso('משיב 1')}`],
    ['a name that starts with an article is quoted, never glued to it', ['המדינה'], `ל"${iso('המדינה')}"`],
    ['a name whose own first letter is "ה" is kept whole as well', ['הדסה'], `ל"${iso('הדסה')}"`],
    ['a Latin name takes "ל-"', ['Alon Assets Ltd.'], `ל-${iso('Alon Assets Ltd.')}`],
    ['a name with a Latin run inside it', ['חברת אלון (Alon Ltd.)'], `ל${iso('חברת אלון (Alon Ltd.)')}`],
    [
      'several names, "ו" before the last',
      ['משרד הפנים', 'עיריית חיפה', 'Alon Ltd.'],
      `ל${iso('משרד הפנים')}, ל${iso('עיריית חיפה')} ול-${iso('Alon Ltd.')}`,
    ],
    ['two names, the second with an article', ['משיב 1', 'הוועדה'], `ל${iso('משיב 1')} ול"${iso('הוועדה')}"`],
  ])('%s', (_name, labels, parties) => {
    expect(ordered(labels)).toBe(`בית המשפט הורה ${parties} להגיש ${iso('כתב תשובה')}`);
  });
});

describe('eventTitle of a corrected decision', () => {
  it('lists the directives on the correction, which keeps the decision’s id, and nothing on the corrected row', () => {
    const spec = (label: string) => ({ label, requiredProductType: label, responsibleActorIds: ['p1'] });
    const record = caseRecord('c1', undefined, { procedureType: 'administrative_petition' });
    const events = [
      caseEvent('ev_filed', 'c1', { payload: { initialSetup: { petitioners: [{ id: 'p1', label: 'העותרת' }], respondents: [], reliefs: [] } } }),
      caseEvent('ev_dec', 'c1', { type: 'HEARING_DIRECTIVE_ISSUED', status: 'corrected', recordedAt: '2026-01-02T10:00:00.000Z', payload: { newDirective: spec('סיכומים') } }),
      caseEvent('ev_fix', 'c1', {
        type: 'HEARING_DIRECTIVE_ISSUED',
        recordedAt: '2026-01-05T10:00:00.000Z',
        supersedesEventIds: ['ev_dec'],
        payload: { newDirectives: [spec('סיכומי העותרת')] },
      }),
    ];
    const derived = deriveCaseState(record, events);
    expect(eventTitle(derived, events[2]!, events)).toBe(`בית המשפט הורה ל"${iso('העותרת')}" להגיש ${iso('סיכומי העותרת')}`);
    expect(eventTitle(derived, events[1]!, events)).toBeUndefined();
  });
});

describe('eventTitle of a change of a directive\'s date, in the case around it', () => {
  // The order to both respondents, with the date given or none.
  const order = (dueDate?: string) =>
    caseEvent('ev_order', 'c1', {
      type: 'RESPONSE_ORDERED',
      recordedAt: '2026-11-02T08:00:00.000Z',
      actorIds: ['r1', 'r2'],
      ...(dueDate ? { payload: { newDueDate: dueDate } } : {}),
    });
  const change = (payload: CaseEvent['payload'], actorIds = ['r1']) =>
    caseEvent('ev_change', 'c1', {
      type: 'EXTENSION_GRANTED',
      recordedAt: '2026-12-20T08:00:00.000Z',
      actorIds,
      targetIds: actorIds,
      relatedDirectiveIds: ['ev_order_directive'],
      payload,
    });
  const rows: [string, CaseEvent, CaseEvent, string][] = [
    [
      'an extension recorded as such over an order recorded without its date is an extension',
      order(),
      change({ newDueDate: '2027-01-20' }),
      `ארכה ניתנה עבור ${iso('הוועדה המקומית')} עד 20.1.2027`,
    ],
    [
      'a date change to a later date, as stored before this version, reads as before',
      order('2027-01-10'),
      change({ newDueDate: '2027-01-20', newDueDateSource: 'explicit', changeReason: 'party_agreement' }),
      `ארכה ניתנה עבור ${iso('הוועדה המקומית')} עד 20.1.2027`,
    ],
    [
      'a date change to an earlier date is told as one',
      order('2027-01-10'),
      change({ newDueDate: '2027-01-05', newDueDateSource: 'explicit', changeReason: 'manual_correction' }),
      `הוקדם המועד עבור ${iso('הוועדה המקומית')} ל-5.1.2027`,
    ],
    [
      'a date change where the order had none is told as one',
      order(),
      change({ newDueDate: '2027-01-05', newDueDateSource: 'explicit', changeReason: 'court_decision', decisionDate: '2026-12-20' }),
      `נקבע מועד עבור ${iso('הוועדה המקומית')}: 5.1.2027`,
    ],
  ];

  it.each(rows)('%s', (_name, ordered, changed, title) => {
    const record = caseRecord('c1', undefined, { procedureType: 'administrative_petition' });
    const filed = caseEvent('ev_filed', 'c1', {
      recordedAt: '2026-10-01T08:00:00.000Z',
      payload: {
        initialSetup: {
          petitioners: [{ id: 'p1', label: 'העותרת' }],
          respondents: [
            { id: 'r1', label: 'הוועדה המקומית' },
            { id: 'r2', label: 'היזם' },
          ],
          reliefs: [],
        },
      },
    });
    const events = [filed, ordered, changed];
    expect(eventTitle(deriveCaseState(record, events), changed, events)).toBe(title);
    // Voided, it has no effect left to tell: an extension recorded as such reads as one, a change of
    // "ערוך מועד" as a date edited.
    const voided = { ...changed, status: 'voided' as const };
    const withVoided = [filed, ordered, voided];
    const shown = changed.payload!.newDueDate!.split('-').map(Number).reverse().join('.');
    expect(eventTitle(deriveCaseState(record, withVoided), voided, withVoided)).toBe(
      changed.payload!.changeReason === undefined
        ? `ארכה ניתנה עבור ${iso('הוועדה המקומית')} עד ${shown}`
        : `המועד של ${iso('הוועדה המקומית')} נערך ל-${shown}`,
    );
  });
});
