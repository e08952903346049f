import { describe, expect, it } from 'vitest';
import {
  EVENT_CATEGORIES,
  EVENT_CATEGORY_HINTS,
  EVENT_CATEGORY_LABELS,
  EVENT_TYPES_BY_CATEGORY,
  EVENT_TYPE_CAPABILITIES,
  EVENT_TYPE_LABELS,
  EVENT_TYPE_SUBGROUPS,
  eventCategoryOf,
  eventHistoryCategoryOf,
  eventTypeLabel,
  isEventTypeAvailable,
  type EventDayKind,
} from '../../src/domain/eventCatalog';
import { submissionKindOfType } from '../../src/domain/deriveCaseState';
import { EVENT_TYPES, PROCEDURE_TYPE_VALUES, type EventType, type ProcedureType } from '../../src/domain/types';

const OUTSIDE_CATALOGUE: EventType[] = [
  'PETITION_FILED',
  'CIVIL_TIMELINE_STAGE_DATE_SET',
  'CIVIL_TIMELINE_RECESS_TREATMENT_SET',
];

function offered(label: string, procedureType: ProcedureType): EventType[] {
  const group = Object.values(EVENT_TYPE_SUBGROUPS)
    .flat()
    .find((g) => g.label === label);
  if (!group) throw new Error(`no sub-group ${label}`);
  return group.types.filter((t) => isEventTypeAvailable(t, procedureType));
}

describe('catalogue tables', () => {
  it('labels every event type and gives it capabilities, and nothing else', () => {
    expect(Object.keys(EVENT_TYPE_LABELS).sort()).toEqual([...EVENT_TYPES].sort());
    expect(Object.keys(EVENT_TYPE_CAPABILITIES).sort()).toEqual([...EVENT_TYPES].sort());
    for (const type of EVENT_TYPES) expect(EVENT_TYPE_LABELS[type].trim()).not.toBe('');
  });

  it('labels and explains every category, in the order shown', () => {
    expect(EVENT_CATEGORIES).toEqual([
      'court_decision',
      'party_filing',
      'authority_change',
      'party_change',
      'hearing',
      'conclusion',
    ]);
    for (const category of EVENT_CATEGORIES) {
      expect(EVENT_CATEGORY_LABELS[category]).toBeTruthy();
      expect(EVENT_CATEGORY_HINTS[category]).toBeTruthy();
    }
    expect(EVENT_CATEGORY_LABELS.court_decision).toBe('בית המשפט נתן החלטה');
    expect(EVENT_CATEGORY_HINTS.party_change).toBe('צד נוסף, הוסר, או הליכים אוחדו');
  });

  it('places every type in a category but the filing and the civil timeline types', () => {
    const listed = new Set(Object.values(EVENT_TYPES_BY_CATEGORY).flat());
    for (const type of EVENT_TYPES) expect(listed.has(type), type).toBe(!OUTSIDE_CATALOGUE.includes(type));
    const twice = EVENT_TYPES.filter(
      (type) => EVENT_CATEGORIES.filter((c) => EVENT_TYPES_BY_CATEGORY[c].includes(type)).length > 1,
    );
    expect(twice).toEqual(['JUDGMENT_ISSUED']);
  });

  it('gives each large category sub-groups that hold exactly its types, each once', () => {
    for (const category of EVENT_CATEGORIES) {
      const groups = EVENT_TYPE_SUBGROUPS[category];
      if (category !== 'court_decision' && category !== 'party_filing') {
        expect(groups, category).toBeUndefined();
        continue;
      }
      const grouped = (groups ?? []).flatMap((g) => g.types);
      expect(new Set(grouped).size).toBe(grouped.length);
      expect([...grouped].sort()).toEqual([...EVENT_TYPES_BY_CATEGORY[category]].sort());
    }
    expect(EVENT_TYPE_SUBGROUPS.court_decision?.map((g) => g.label)).toEqual([
      'בנושא תגובות',
      'בנושא סעד זמני',
      'הוראה אחרת',
      'סיום ההליך',
    ]);
    expect(EVENT_TYPE_SUBGROUPS.party_filing?.map((g) => g.label)).toEqual(['תגובות', 'בקשות', 'עדכונים', 'סעדים']);
  });

  it('keeps the capabilities consistent', () => {
    for (const type of EVENT_TYPES) {
      const c = EVENT_TYPE_CAPABILITIES[type];
      expect(c.hcjOnly && c.adminOnly, type).toBeFalsy();
      if (c.actorMultiple) expect(c.actorRole, type).toBeDefined();
      if (c.needsRequestDecision) expect(c.needsPendingRequest, type).toBe(true);
      if (c.needsNote !== undefined) expect(type).toBe('PARTY_ADDED');
      // A hearing set has its one date, the hearing's: never a day it happened too (both are `occurredAt`).
      expect(c.needsOccurredAt === true, type).toBe(type === 'HEARING_SCHEDULED');
      expect(c.needsOccurredAt && c.needsDay, type).toBeFalsy();
    }
    expect(EVENT_TYPE_CAPABILITIES.PARTY_ADDED).toEqual({ needsNote: false, needsDay: 'added' });
    expect(EVENT_TYPE_CAPABILITIES.INTERIM_ORDER_GRANTED.needsSupersedesInterim).toBe(true);
    expect(EVENT_TYPE_CAPABILITIES.PARTY_UNDERTAKING_RECORDED.needsSupersedesInterim).toBe(true);
    expect(EVENT_TYPE_CAPABILITIES.INTERIM_URGENT_ORDER_GRANTED.needsSupersedesInterim).toBeUndefined();
    expect(EVENT_TYPE_CAPABILITIES.PARTY_REMOVED).toEqual({ actorRole: 'respondents', needsDay: 'removed' });
    expect(EVENT_TYPE_CAPABILITIES.INTERIM_RESPONSE_FILED).toEqual({
      actorRole: 'either',
      actorMultiple: true,
      needsDirectiveTarget: true,
      needsRelief: true,
      needsFulfillsDirectiveOverride: true,
      needsFileReference: true,
      needsDay: 'filed',
    });
    for (const type of OUTSIDE_CATALOGUE) expect(EVENT_TYPE_CAPABILITIES[type], type).toEqual({});
  });

  it('asks every event that happened on a day of its own for that day, named by what happened on it', () => {
    // Every party filing is asked the day it was filed, and everything the court gives the day it was
    // given; the rest by the table. Not asked: the filing of the case (the case's filing date is its
    // day), a hearing set (its date is the hearing's), a relief marked moot (the user's confirmation)
    // and the civil timeline's own records.
    const OTHERS: Partial<Record<EventType, EventDayKind>> = {
      INTERIM_RELIEF_REQUESTED: 'requested',
      EXTENSION_REQUESTED: 'requested',
      RELIEF_WITHDRAWN: 'withdrawn',
      HEARING_HELD: 'held',
      AUTHORITY_DECISION_CHANGED: 'changed',
      PARTY_ADDED: 'added',
      PARTY_REMOVED: 'removed',
      CASES_CONSOLIDATED: 'consolidated',
      CASE_CONCLUDED: 'closed',
    };
    const NONE: EventType[] = [...OUTSIDE_CATALOGUE, 'HEARING_SCHEDULED', 'RELIEF_MARKED_MOOT_CONFIRMED'];
    for (const type of EVENT_TYPES) {
      const expected =
        submissionKindOfType(type) !== undefined
          ? 'filed'
          : EVENT_TYPES_BY_CATEGORY.court_decision.includes(type)
            ? 'given'
            : OTHERS[type];
      expect(EVENT_TYPE_CAPABILITIES[type].needsDay, type).toBe(expected);
      expect(expected === undefined, type).toBe(NONE.includes(type));
    }
  });
});

describe('isEventTypeAvailable', () => {
  // Procedures in which a type is offered; every type not listed is offered in all four.
  const RESTRICTED: Partial<Record<EventType, ProcedureType[]>> = {
    ORDER_NISI_GRANTED: ['hcj_petition'],
    RESPONSE_TO_ORDER_NISI_REQUIRED: ['hcj_petition'],
    RESPONSE_ORDERED: ['administrative_petition', 'administrative_appeal', 'civil_claim'],
    PRELIMINARY_RESPONSE_FILED: ['administrative_petition', 'administrative_appeal'],
  };

  it.each(PROCEDURE_TYPE_VALUES)('follows the availability matrix in %s', (procedureType) => {
    for (const type of EVENT_TYPES) {
      const expected = RESTRICTED[type]?.includes(procedureType) ?? true;
      expect(isEventTypeAvailable(type, procedureType), type).toBe(expected);
    }
  });

  it('offers the right responses in a petition to the High Court', () => {
    expect(offered('בנושא תגובות', 'hcj_petition')).toEqual([
      'RESPONSE_TO_ORDER_NISI_REQUIRED',
      'EXTENSION_GRANTED',
      'DECISION_WITHOUT_RESPONSE',
    ]);
    expect(offered('בנושא תגובות', 'administrative_petition')).toEqual([
      'RESPONSE_ORDERED',
      'EXTENSION_GRANTED',
      'DECISION_WITHOUT_RESPONSE',
    ]);
  });

  it.each([
    ['administrative_petition', ['PRELIMINARY_RESPONSE_FILED', 'STATEMENT_OF_RESPONSE_FILED', 'INTERIM_RESPONSE_FILED']],
    ['administrative_appeal', ['PRELIMINARY_RESPONSE_FILED', 'STATEMENT_OF_RESPONSE_FILED', 'INTERIM_RESPONSE_FILED']],
    ['hcj_petition', ['STATEMENT_OF_RESPONSE_FILED', 'INTERIM_RESPONSE_FILED']],
    ['civil_claim', ['STATEMENT_OF_RESPONSE_FILED', 'INTERIM_RESPONSE_FILED']],
  ] as const)('offers these filings in %s', (procedureType, expected) => {
    expect(offered('תגובות', procedureType)).toEqual(expected);
  });

  it.each(['administrative_petition', 'administrative_appeal', 'civil_claim'] as const)(
    'offers five interim decisions, without the order nisi, in %s',
    (procedureType) => {
      expect(offered('בנושא סעד זמני', procedureType)).toEqual([
        'INTERIM_URGENT_ORDER_GRANTED',
        'INTERIM_ORDER_GRANTED',
        'PARTY_UNDERTAKING_RECORDED',
        'INTERIM_MEASURE_SUPERSEDED',
        'INTERIM_RELIEF_REQUEST_DECIDED',
      ]);
    },
  );
});

describe('eventTypeLabel', () => {
  it.each([
    ['STATEMENT_OF_RESPONSE_FILED', 'civil_claim', 'כתב הגנה הוגש'],
    ['RESPONSE_ORDERED', 'civil_claim', 'הוראה לכתב הגנה'],
    ['PETITION_FILED', 'civil_claim', 'הגשת כתב התביעה'],
    ['STATEMENT_OF_RESPONSE_FILED', 'administrative_petition', 'כתב תשובה / תצהיר תשובה הוגש'],
    ['RESPONSE_ORDERED', 'hcj_petition', 'הוראה לכתב תשובה'],
    ['PETITION_FILED', 'administrative_appeal', 'הגשת העתירה'],
    ['PARTY_REMOVED', 'civil_claim', 'צד נמחק / קיבל פטור'],
    ['INTERIM_MEASURE_SUPERSEDED', 'hcj_petition', 'צו/התחייבות בוטלו או הוחלפו'],
  ] as const)('%s in %s is %s', (type, procedureType, expected) => {
    expect(eventTypeLabel(type, procedureType)).toBe(expected);
  });

  it('uses the catalogue label for every type without words of its procedure', () => {
    const ownWords: EventType[] = ['PETITION_FILED', 'RESPONSE_ORDERED', 'STATEMENT_OF_RESPONSE_FILED'];
    for (const procedureType of PROCEDURE_TYPE_VALUES) {
      for (const type of EVENT_TYPES.filter((t) => !ownWords.includes(t))) {
        expect(eventTypeLabel(type, procedureType)).toBe(EVENT_TYPE_LABELS[type]);
      }
    }
  });
});

describe('category of a type', () => {
  it.each([
    ['INTERIM_MEASURE_SUPERSEDED', 'court_decision', 'court_decision'],
    ['JUDGMENT_ISSUED', 'court_decision', 'conclusion'],
    ['CASE_CONCLUDED', 'conclusion', 'conclusion'],
    ['RELIEF_WITHDRAWN', 'party_filing', 'party_filing'],
    ['HEARING_HELD', 'hearing', 'hearing'],
    ['PETITION_FILED', undefined, undefined],
    ['CIVIL_TIMELINE_STAGE_DATE_SET', undefined, undefined],
    ['CIVIL_TIMELINE_RECESS_TREATMENT_SET', undefined, undefined],
  ] as const)('%s: wizard %s, history %s', (type, wizard, history) => {
    expect(eventCategoryOf(type)).toBe(wizard);
    expect(eventHistoryCategoryOf(type)).toBe(history);
  });
});
