// The event catalogue: how each event type is named in the vocabulary of the case's procedure, under
// which category and sub-group the add-event wizard offers it, which fields the wizard shows and
// requires for it (its capabilities), and in which kinds of proceeding it is offered at all.

import type { EventType, ProcedureType } from './types';
import { procedureVocabulary } from './vocabulary';

/** The categories of the add-event wizard and of the history filter, in the order they are shown. */
export const EVENT_CATEGORIES = [
  'court_decision',
  'party_filing',
  'authority_change',
  'party_change',
  'hearing',
  'conclusion',
] as const;
export type EventCategory = (typeof EVENT_CATEGORIES)[number];

/**
 * What happened on the day an event asks for, which names its field: a party filed a document
 * (`filed`) or a request (`requested`), or withdrew a relief (`withdrawn`); the court gave a decision or
 * an order (`given`) or held a hearing (`held`); the authority changed its decision (`changed`); a party
 * was added (`added`), or removed or exempted (`removed`); cases were consolidated (`consolidated`); the
 * proceeding was closed (`closed`).
 */
export const EVENT_DAY_KINDS = [
  'filed',
  'requested',
  'withdrawn',
  'given',
  'held',
  'changed',
  'added',
  'removed',
  'consolidated',
  'closed',
] as const;
export type EventDayKind = (typeof EVENT_DAY_KINDS)[number];

/** Who may be chosen as the acting party: the respondents, or the petitioners followed by the respondents. */
export type ActorRole = 'respondents' | 'either';

/** The fields the add-event wizard shows and requires for an event type; an absent flag is off. */
export interface EventTypeCapabilities {
  /** A party chooser; at least one party must be chosen. */
  actorRole?: ActorRole;
  /** Several parties may be chosen; without it exactly one. */
  actorMultiple?: boolean;
  /** A relief chooser; at least one relief must be chosen. */
  needsRelief?: boolean;
  /** `false` hides the free note; every other type shows it. */
  needsNote?: boolean;
  /** An optional due date with its source. */
  needsNewDueDate?: boolean;
  /** An optional chooser of the open, unblocked directives the filing or decision relates to. */
  needsDirectiveTarget?: boolean;
  /** An optional respondent whose position the filer joins. */
  supportsJoinedRespondent?: boolean;
  /** Whether to count the filing for a chosen directive of another kind. */
  needsFulfillsDirectiveOverride?: boolean;
  /** An optional reference to the filed document in the user's office system. */
  needsFileReference?: boolean;
  /** An optional date of the hearing it sets (a day ahead, as a rule); it is not the day the event happened. */
  needsOccurredAt?: boolean;
  /**
   * An optional day on which it happened, never later than today, stored as the event's `occurredAt`;
   * without one it is dated by the day it was recorded. The lists date and order it by that day. The
   * filing of a statement of defence is the one such day that a count starts from (the service of the
   * defence); every other count keeps its own anchor.
   */
  needsDay?: EventDayKind;
  /** The directives of the decision; at least one, each with a text and a responsible party. */
  needsNewDirective?: boolean;
  /** An optional chooser of active interim measures that this one replaces. */
  needsSupersedesInterim?: boolean;
  /** The pending interim request being decided; required. */
  needsPendingRequest?: boolean;
  /** The decision on that request; required. */
  needsRequestDecision?: boolean;
  /** The outcome; required. */
  needsJudgmentOutcome?: boolean;
  /** An "urgent" tick box. */
  supportsUrgentFlag?: boolean;
  /** Offered only in a petition to the High Court of Justice. */
  hcjOnly?: boolean;
  /** Offered in every procedure except a petition to the High Court of Justice. */
  adminOnly?: boolean;
}

/** A sub-group of a large category: the wizard offers its label first, then its types. */
export interface EventTypeSubgroup {
  label: string;
  types: readonly EventType[];
}

/** The catalogue label of every event type (the screens name types through eventTypeLabel). */
export const EVENT_TYPE_LABELS: Readonly<Record<EventType, string>> = {
  PETITION_FILED: 'הגשת העתירה',
  INTERIM_RELIEF_REQUESTED: 'בקשה לסעד זמני הוגשה',
  INTERIM_RELIEF_REQUEST_DECIDED: 'הכרעה בבקשה לסעד זמני',
  RESPONSE_ORDERED: 'הוראה לכתב תשובה',
  DECISION_WITHOUT_RESPONSE: 'החלטה ללא צורך בתגובה',
  PRELIMINARY_RESPONSE_FILED: 'תגובה מקדמית הוגשה',
  STATEMENT_OF_RESPONSE_FILED: 'כתב תשובה / תצהיר תשובה הוגש',
  INTERIM_RESPONSE_FILED: 'תגובה לבקשת סעד זמני הוגשה',
  EXTENSION_REQUESTED: 'בקשת ארכה הוגשה',
  EXTENSION_GRANTED: 'ארכה ניתנה',
  SUPPLEMENT_FILED: 'השלמה הוגשה',
  UPDATE_NOTICE_FILED: 'הודעת עדכון הוגשה',
  HEARING_SCHEDULED: 'נקבע דיון',
  HEARING_HELD: 'התקיים דיון',
  HEARING_DIRECTIVE_ISSUED: 'הוראה חדשה',
  ORDER_NISI_GRANTED: 'צו על תנאי ניתן',
  RESPONSE_TO_ORDER_NISI_REQUIRED: 'נדרש תצהיר תשובה לצו על תנאי',
  INTERIM_URGENT_ORDER_GRANTED: 'צו ארעי ניתן',
  INTERIM_ORDER_GRANTED: 'צו ביניים ניתן',
  PARTY_UNDERTAKING_RECORDED: 'התחייבות צד נרשמה',
  INTERIM_MEASURE_SUPERSEDED: 'צו/התחייבות בוטלו או הוחלפו',
  AUTHORITY_DECISION_CHANGED: 'הרשות שינתה החלטה',
  RELIEF_MARKED_MOOT_CONFIRMED: 'סעד סומן כהתייתר',
  RELIEF_WITHDRAWN: 'סעד נמשך',
  PARTY_ADDED: 'צד נוסף',
  PARTY_REMOVED: 'צד נמחק / קיבל פטור',
  CASES_CONSOLIDATED: 'הליכים אוחדו',
  JUDGMENT_ISSUED: 'פסק דין ניתן',
  CASE_CONCLUDED: 'ההליך נסגר',
  CIVIL_TIMELINE_STAGE_DATE_SET: 'מועד שלב בלוח הזמנים האזרחי נערך',
  CIVIL_TIMELINE_RECESS_TREATMENT_SET: 'יחס לפגרה בלוח הזמנים האזרחי נערך',
};

/** The category buttons and filter chips. */
export const EVENT_CATEGORY_LABELS: Readonly<Record<EventCategory, string>> = {
  court_decision: 'בית המשפט נתן החלטה',
  party_filing: 'צד הגיש מסמך',
  authority_change: 'חל שינוי אצל הרשות',
  party_change: 'חל שינוי בצדדים',
  hearing: 'התקיים דיון',
  conclusion: 'ההליך הסתיים',
};

/** The line under each category button of the add-event wizard. */
export const EVENT_CATEGORY_HINTS: Readonly<Record<EventCategory, string>> = {
  court_decision: 'הוראה לתגובה, צו זמני, פסק דין ועוד',
  party_filing: 'תגובה, בקשה, השלמה או הודעת עדכון',
  authority_change: 'שינוי עמדת הרשות, סעד שהתייתר',
  party_change: 'צד נוסף, הוסר, או הליכים אוחדו',
  hearing: 'קביעה או קיום דיון',
  conclusion: 'פסק דין המסיים את ההליך',
};

/**
 * The types of each category, in the order offered. `JUDGMENT_ISSUED` stands in two categories; the
 * filing of the case and the two civil timeline types stand in none: the add-event wizard never
 * offers them.
 */
export const EVENT_TYPES_BY_CATEGORY: Readonly<Record<EventCategory, readonly EventType[]>> = {
  court_decision: [
    'RESPONSE_ORDERED',
    'RESPONSE_TO_ORDER_NISI_REQUIRED',
    'DECISION_WITHOUT_RESPONSE',
    'ORDER_NISI_GRANTED',
    'INTERIM_ORDER_GRANTED',
    'INTERIM_URGENT_ORDER_GRANTED',
    'PARTY_UNDERTAKING_RECORDED',
    'INTERIM_MEASURE_SUPERSEDED',
    'HEARING_DIRECTIVE_ISSUED',
    'EXTENSION_GRANTED',
    'INTERIM_RELIEF_REQUEST_DECIDED',
    'JUDGMENT_ISSUED',
  ],
  party_filing: [
    'PRELIMINARY_RESPONSE_FILED',
    'STATEMENT_OF_RESPONSE_FILED',
    'INTERIM_RESPONSE_FILED',
    'SUPPLEMENT_FILED',
    'UPDATE_NOTICE_FILED',
    'INTERIM_RELIEF_REQUESTED',
    'EXTENSION_REQUESTED',
    'RELIEF_WITHDRAWN',
  ],
  authority_change: ['AUTHORITY_DECISION_CHANGED', 'RELIEF_MARKED_MOOT_CONFIRMED'],
  party_change: ['PARTY_ADDED', 'PARTY_REMOVED', 'CASES_CONSOLIDATED'],
  hearing: ['HEARING_SCHEDULED', 'HEARING_HELD'],
  conclusion: ['JUDGMENT_ISSUED', 'CASE_CONCLUDED'],
};

/**
 * The two large categories are offered in two steps, first a sub-group, then its types; the others
 * show their list directly. The sub-groups of a category hold exactly the types of its list.
 */
export const EVENT_TYPE_SUBGROUPS: Readonly<Partial<Record<EventCategory, readonly EventTypeSubgroup[]>>> = {
  court_decision: [
    {
      label: 'בנושא תגובות',
      types: [
        'RESPONSE_ORDERED',
        'RESPONSE_TO_ORDER_NISI_REQUIRED',
        'EXTENSION_GRANTED',
        'DECISION_WITHOUT_RESPONSE',
      ],
    },
    {
      label: 'בנושא סעד זמני',
      types: [
        'ORDER_NISI_GRANTED',
        'INTERIM_URGENT_ORDER_GRANTED',
        'INTERIM_ORDER_GRANTED',
        'PARTY_UNDERTAKING_RECORDED',
        'INTERIM_MEASURE_SUPERSEDED',
        'INTERIM_RELIEF_REQUEST_DECIDED',
      ],
    },
    { label: 'הוראה אחרת', types: ['HEARING_DIRECTIVE_ISSUED'] },
    { label: 'סיום ההליך', types: ['JUDGMENT_ISSUED'] },
  ],
  party_filing: [
    {
      label: 'תגובות',
      types: [
        'PRELIMINARY_RESPONSE_FILED',
        'STATEMENT_OF_RESPONSE_FILED',
        'INTERIM_RESPONSE_FILED',
      ],
    },
    { label: 'בקשות', types: ['INTERIM_RELIEF_REQUESTED', 'EXTENSION_REQUESTED'] },
    { label: 'עדכונים', types: ['SUPPLEMENT_FILED', 'UPDATE_NOTICE_FILED'] },
    { label: 'סעדים', types: ['RELIEF_WITHDRAWN'] },
  ],
};

/**
 * The capabilities of every type. An urgent interim order has no `needsSupersedesInterim`: existing
 * measures are replaced by an interim order or an undertaking, never by an urgent order.
 *
 * Every type that records something that happened outside the program on a day of its own asks for
 * that day. Three do not: the filing of the case (its day is the case's filing date, asked when the case
 * is made), a scheduled hearing (its one date is the hearing's), and a relief marked moot, which records
 * the user's own confirmation; nor do the civil timeline's own records of dates the user set.
 */
export const EVENT_TYPE_CAPABILITIES: Readonly<Record<EventType, Readonly<EventTypeCapabilities>>> = {
  PETITION_FILED: {},
  INTERIM_RELIEF_REQUESTED: {
    actorRole: 'respondents',
    actorMultiple: true,
    needsRelief: true,
    supportsUrgentFlag: true,
    needsDay: 'requested',
  },
  INTERIM_RELIEF_REQUEST_DECIDED: { needsPendingRequest: true, needsRequestDecision: true, needsDay: 'given' },
  RESPONSE_ORDERED: {
    actorRole: 'respondents',
    actorMultiple: true,
    adminOnly: true,
    needsNewDueDate: true,
    needsDay: 'given',
  },
  DECISION_WITHOUT_RESPONSE: { needsRelief: true, needsJudgmentOutcome: true, needsDay: 'given' },
  PRELIMINARY_RESPONSE_FILED: {
    actorRole: 'respondents',
    needsDirectiveTarget: true,
    supportsJoinedRespondent: true,
    needsFulfillsDirectiveOverride: true,
    needsFileReference: true,
    adminOnly: true,
    needsDay: 'filed',
  },
  STATEMENT_OF_RESPONSE_FILED: {
    actorRole: 'respondents',
    needsDirectiveTarget: true,
    supportsJoinedRespondent: true,
    needsFulfillsDirectiveOverride: true,
    needsFileReference: true,
    needsDay: 'filed',
  },
  INTERIM_RESPONSE_FILED: {
    actorRole: 'either',
    actorMultiple: true,
    needsDirectiveTarget: true,
    needsRelief: true,
    needsFulfillsDirectiveOverride: true,
    needsFileReference: true,
    needsDay: 'filed',
  },
  EXTENSION_REQUESTED: { actorRole: 'either', needsDirectiveTarget: true, needsDay: 'requested' },
  EXTENSION_GRANTED: {
    actorRole: 'either',
    actorMultiple: true,
    needsDirectiveTarget: true,
    needsNewDueDate: true,
    needsDay: 'given',
  },
  // Either side: a petitioner or plaintiff answers a directive laid on it (an update, a completion) by this filing too.
  SUPPLEMENT_FILED: {
    actorRole: 'either',
    needsDirectiveTarget: true,
    needsFulfillsDirectiveOverride: true,
    needsFileReference: true,
    needsDay: 'filed',
  },
  UPDATE_NOTICE_FILED: { actorRole: 'either', actorMultiple: true, needsFileReference: true, needsDay: 'filed' },
  HEARING_SCHEDULED: { needsOccurredAt: true },
  HEARING_HELD: { needsDay: 'held' },
  HEARING_DIRECTIVE_ISSUED: { needsNewDirective: true, needsDay: 'given' },
  ORDER_NISI_GRANTED: {
    actorRole: 'respondents',
    actorMultiple: true,
    needsRelief: true,
    hcjOnly: true,
    needsDay: 'given',
  },
  RESPONSE_TO_ORDER_NISI_REQUIRED: {
    actorRole: 'respondents',
    actorMultiple: true,
    hcjOnly: true,
    needsNewDueDate: true,
    needsDay: 'given',
  },
  INTERIM_URGENT_ORDER_GRANTED: {
    actorRole: 'respondents',
    actorMultiple: true,
    needsRelief: true,
    needsDay: 'given',
  },
  INTERIM_ORDER_GRANTED: {
    actorRole: 'respondents',
    actorMultiple: true,
    needsRelief: true,
    needsSupersedesInterim: true,
    needsDay: 'given',
  },
  PARTY_UNDERTAKING_RECORDED: {
    actorRole: 'respondents',
    actorMultiple: true,
    needsRelief: true,
    needsSupersedesInterim: true,
    needsDay: 'given',
  },
  INTERIM_MEASURE_SUPERSEDED: { needsSupersedesInterim: true, needsDay: 'given' },
  AUTHORITY_DECISION_CHANGED: { needsRelief: true, needsDay: 'changed' },
  RELIEF_MARKED_MOOT_CONFIRMED: { needsRelief: true },
  RELIEF_WITHDRAWN: { needsRelief: true, needsDay: 'withdrawn' },
  PARTY_ADDED: { needsNote: false, needsDay: 'added' },
  PARTY_REMOVED: { actorRole: 'respondents', needsDay: 'removed' },
  CASES_CONSOLIDATED: { needsDay: 'consolidated' },
  JUDGMENT_ISSUED: { needsRelief: true, needsJudgmentOutcome: true, needsDay: 'given' },
  CASE_CONCLUDED: { needsJudgmentOutcome: true, needsDay: 'closed' },
  CIVIL_TIMELINE_STAGE_DATE_SET: {},
  CIVIL_TIMELINE_RECESS_TREATMENT_SET: {},
};

/**
 * The name of an event type in a case of this procedure: the filing, the response order and the
 * response filing take the procedure's own words; every other type its catalogue label.
 */
export function eventTypeLabel(type: EventType, procedureType: ProcedureType): string {
  const vocabulary = procedureVocabulary(procedureType);
  switch (type) {
    case 'PETITION_FILED':
      return vocabulary.filingEventLabel;
    case 'RESPONSE_ORDERED':
      return vocabulary.responseOrderedEventLabel;
    case 'STATEMENT_OF_RESPONSE_FILED':
      return vocabulary.responseFiledEventLabel;
    default:
      return EVENT_TYPE_LABELS[type];
  }
}

/** Whether the add-event wizard offers an event type in a case of this procedure. */
export function isEventTypeAvailable(type: EventType, procedureType: ProcedureType): boolean {
  const capabilities = EVENT_TYPE_CAPABILITIES[type];
  if (capabilities.hcjOnly && procedureType !== 'hcj_petition') return false;
  if (capabilities.adminOnly && procedureType === 'hcj_petition') return false;
  return !procedureVocabulary(procedureType).excludedEventTypes.includes(type);
}

/**
 * The category under which the add-event wizard places a type: the first category that lists it
 * (`JUDGMENT_ISSUED` under `court_decision`); none for the types outside the catalogue.
 */
export function eventCategoryOf(type: EventType): EventCategory | undefined {
  return EVENT_CATEGORIES.find((category) => EVENT_TYPES_BY_CATEGORY[category].includes(type));
}

/**
 * The category under which the event history's filter shows a type: the last category that lists it
 * (`JUDGMENT_ISSUED` under `conclusion`); none for the types outside the catalogue.
 */
export function eventHistoryCategoryOf(type: EventType): EventCategory | undefined {
  return EVENT_CATEGORIES.findLast((category) => EVENT_TYPES_BY_CATEGORY[category].includes(type));
}
