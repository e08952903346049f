// Hebrew labels of every enumeration, and the vocabulary that adapts texts to the kind of proceeding.

import type {
  ChangeReason,
  DirectiveStatus,
  DueDateSource,
  EventStatus,
  EventType,
  InterimMeasureStatus,
  InterimMeasureType,
  JudgmentOutcome,
  PartyKind,
  ProcedureType,
  RecessTreatment,
  ReliefStatus,
  RequestDecision,
  RespondentStatus,
  StageSource,
  SubmissionType,
  Tone,
  WarningSeverity,
} from './types';

// ---------------------------------------------------------------------------------------------
// Procedure vocabulary

export interface PetitionerVocabulary {
  /** "העותר" / "התובע": the single petitioner of a case. */
  definiteSingular: string;
  /** The numbered default name of the petitioner at a zero-based index ("עותר 2" for index 1). */
  plural: (index: number) => string;
  nounPlural: string;
  nounSingular: string;
}

export interface RespondentVocabulary {
  /** The numbered default name of the respondent at a zero-based index ("משיב 1" for index 0). */
  plural: (index: number) => string;
  nounPlural: string;
  nounSingular: string;
}

export interface ProcedureVocabulary {
  procedureType: ProcedureType;
  displayLabel: string;
  /** The proceeding's noun is feminine ("עתירה", "תביעה"; "ערעור" is not): the verbs of its outcome agree with it. */
  feminine: boolean;
  petitioner: PetitionerVocabulary;
  respondent: RespondentVocabulary;
  respondentSectionTitle: string;
  /** The example under the name of a party being added. */
  newPartyLabelExample: string;
  filingEventLabel: string;
  responseDirectiveLabel: string;
  responseOrderedEventLabel: string;
  responseFiledEventLabel: string;
  responseFiledStatusLabel: string;
  responseFiledCtaLabel: string;
  /** Event types not offered in this kind of proceeding. */
  excludedEventTypes: readonly EventType[];
}

const PETITION_BASE: Omit<ProcedureVocabulary, 'procedureType' | 'displayLabel'> = {
  feminine: true,
  petitioner: {
    definiteSingular: 'העותר',
    plural: (index) => `עותר ${index + 1}`,
    nounPlural: 'עותרים',
    nounSingular: 'עותר',
  },
  respondent: {
    plural: (index) => `משיב ${index + 1}`,
    nounPlural: 'משיבים',
    nounSingular: 'משיב',
  },
  respondentSectionTitle: 'המשיבים',
  newPartyLabelExample: 'לדוגמה: משיב 5',
  filingEventLabel: 'הגשת העתירה',
  responseDirectiveLabel: 'כתב תשובה',
  responseOrderedEventLabel: 'הוראה לכתב תשובה',
  responseFiledEventLabel: 'כתב תשובה / תצהיר תשובה הוגש',
  responseFiledStatusLabel: 'הוגש כתב תשובה',
  responseFiledCtaLabel: 'רשום שהוגש כתב תשובה',
  excludedEventTypes: [],
};

export const PROCEDURE_TYPES: Readonly<Record<ProcedureType, ProcedureVocabulary>> = {
  administrative_petition: {
    ...PETITION_BASE,
    procedureType: 'administrative_petition',
    displayLabel: 'עתירה מנהלית',
  },
  hcj_petition: {
    ...PETITION_BASE,
    procedureType: 'hcj_petition',
    displayLabel: 'עתירה לבג"ץ',
    responseDirectiveLabel: 'תגובה',
  },
  administrative_appeal: {
    ...PETITION_BASE,
    procedureType: 'administrative_appeal',
    displayLabel: 'ערעור מנהלי',
    feminine: false,
  },
  civil_claim: {
    procedureType: 'civil_claim',
    displayLabel: 'תביעה אזרחית',
    feminine: true,
    petitioner: {
      definiteSingular: 'התובע',
      plural: (index) => `תובע ${index + 1}`,
      nounPlural: 'תובעים',
      nounSingular: 'תובע',
    },
    respondent: {
      plural: (index) => `נתבע ${index + 1}`,
      nounPlural: 'נתבעים',
      nounSingular: 'נתבע',
    },
    respondentSectionTitle: 'הנתבעים',
    newPartyLabelExample: 'לדוגמה: נתבע 3',
    filingEventLabel: 'הגשת כתב התביעה',
    responseDirectiveLabel: 'כתב הגנה',
    responseOrderedEventLabel: 'הוראה לכתב הגנה',
    responseFiledEventLabel: 'כתב הגנה הוגש',
    responseFiledStatusLabel: 'הוגש כתב הגנה',
    responseFiledCtaLabel: 'רשום שהוגש כתב הגנה',
    excludedEventTypes: ['PRELIMINARY_RESPONSE_FILED'],
  },
};

/**
 * The vocabulary of a kind of proceeding. A value outside the four (a damaged record) gets the
 * petition vocabulary rather than failing the screen that asked.
 */
export function procedureVocabulary(procedureType: ProcedureType): ProcedureVocabulary {
  return Object.hasOwn(PROCEDURE_TYPES, procedureType)
    ? PROCEDURE_TYPES[procedureType]
    : PROCEDURE_TYPES.administrative_petition;
}

// ---------------------------------------------------------------------------------------------
// Labels of the stored records' enumerations

/** Badges of an event's status; an active event shows none (empty text). */
export const EVENT_STATUS_LABELS: Readonly<Record<EventStatus, string>> = {
  active: '',
  corrected: 'תוקן',
  voided: 'בוטל',
};

export const PROCEDURE_TYPE_LABELS: Readonly<Record<ProcedureType, string>> = {
  administrative_petition: PROCEDURE_TYPES.administrative_petition.displayLabel,
  hcj_petition: PROCEDURE_TYPES.hcj_petition.displayLabel,
  administrative_appeal: PROCEDURE_TYPES.administrative_appeal.displayLabel,
  civil_claim: PROCEDURE_TYPES.civil_claim.displayLabel,
};

export const SUBMISSION_TYPE_LABELS: Readonly<Record<SubmissionType, string>> = {
  preliminary_response: 'תגובה מקדמית',
  statement_of_response: 'כתב תשובה / תצהיר תשובה',
  interim_relief_response: 'תגובה לבקשת סעד זמני',
  supplement: 'השלמה',
  update_notice: 'הודעת עדכון',
  joined_position: 'הצטרפות לעמדת צד אחר',
};

/** How the date fields offer each source of a due date. */
export const DUE_DATE_SOURCE_LABELS: Readonly<Record<DueDateSource, string>> = {
  explicit: 'נקבע בהחלטה',
  internal: 'תזכורת פנימית שלי',
};

export const CHANGE_REASON_LABELS: Readonly<Record<ChangeReason, string>> = {
  court_decision: 'החלטת בית המשפט',
  extension_decision: 'החלטה על הארכת מועד',
  party_agreement: 'הסכמת הצדדים',
  base_date_change: 'שינוי בתאריך הבסיס',
  manual_correction: 'תיקון ידני',
  other: 'סיבה אחרת',
};

/** The change reasons that come with the date of a court decision. */
export const CHANGE_REASONS_WITH_DECISION_DATE: readonly ChangeReason[] = ['court_decision', 'extension_decision'];

/** The outcomes as said of an appeal ("הערעור התקבל"); read them through judgmentOutcomeLabel. */
export const JUDGMENT_OUTCOME_LABELS: Readonly<Record<JudgmentOutcome, string>> = {
  accepted: 'התקבל',
  rejected: 'נדחה',
  partial: 'התקבל חלקית',
  remanded_to_authority: 'הוחזר לרשות עם הוראות',
};

/**
 * The outcomes as said of a petition or a claim ("העתירה התקבלה"). A remand is said of the matter
 * ("העניין הוחזר"), whatever the proceeding.
 */
const JUDGMENT_OUTCOME_FEMININE_LABELS: Readonly<Record<JudgmentOutcome, string>> = {
  accepted: 'התקבלה',
  rejected: 'נדחתה',
  partial: 'התקבלה חלקית',
  remanded_to_authority: JUDGMENT_OUTCOME_LABELS.remanded_to_authority,
};

/** An outcome in the gender of the case's proceeding. */
export function judgmentOutcomeLabel(outcome: JudgmentOutcome, procedureType: ProcedureType): string {
  const labels = procedureVocabulary(procedureType).feminine ? JUDGMENT_OUTCOME_FEMININE_LABELS : JUDGMENT_OUTCOME_LABELS;
  return labels[outcome] ?? outcome;
}

export const REQUEST_DECISION_LABELS: Readonly<Record<RequestDecision, string>> = {
  granted: 'התקבלה',
  partially_granted: 'התקבלה חלקית',
  denied: 'נדחתה',
  withdrawn: 'נמשכה',
};

export const PARTY_KIND_LABELS: Readonly<Record<PartyKind, string>> = {
  public_authority: 'רשות ציבורית',
  private: 'גורם פרטי',
  state: 'המדינה',
};

export const RECESS_TREATMENT_LABELS: Readonly<Record<RecessTreatment, string>> = {
  recess_excluded: 'ללא מניין ימי הפגרה',
  recess_included: 'ימי הפגרה באים במניין',
};

export const STAGE_SOURCE_LABELS: Readonly<Record<StageSource, string>> = {
  regulation: 'תקנות',
  court_decision: 'החלטת בית המשפט',
  party_agreement: 'הסכמת הצדדים',
  internal: 'שלב עבודה פנימי',
  manual: 'הוספה ידנית',
};

// ---------------------------------------------------------------------------------------------
// Labels of the derived state's enumerations

/**
 * Respondent statuses with the texts of a petition. Two depend on the kind of proceeding: read them
 * through respondentStatusLabel.
 */
export const RESPONDENT_STATUS_LABELS: Readonly<Record<RespondentStatus, string>> = {
  not_yet_required: 'טרם נדרש להגיב',
  required_to_respond: 'נדרש להגיב',
  partial_response_filed: 'הוגשה תגובה חלקית',
  preliminary_response_filed: 'הוגשה תגובה מקדמית',
  statement_of_response_filed: PETITION_BASE.responseFiledStatusLabel,
  joined_other_respondent: `הצטרף לעמדת ${PETITION_BASE.respondent.nounSingular} אחר`,
  exempted_or_removed: 'ניתן פטור / נמחק',
};

/** A respondent's status in the words of the case's kind of proceeding. */
export function respondentStatusLabel(status: RespondentStatus, procedureType: ProcedureType): string {
  const vocabulary = procedureVocabulary(procedureType);
  if (status === 'statement_of_response_filed') return vocabulary.responseFiledStatusLabel;
  if (status === 'joined_other_respondent') return `הצטרף לעמדת ${vocabulary.respondent.nounSingular} אחר`;
  return RESPONDENT_STATUS_LABELS[status];
}

export const RELIEF_STATUS_LABELS: Readonly<Record<ReliefStatus, string>> = {
  live: 'טרם הוכרע',
  interim_granted: 'ניתן זמנית',
  granted: 'התקבל',
  denied: 'נדחה',
  partially_resolved: 'הוכרע חלקית',
  moot_user_confirmed: 'התייתר',
  withdrawn: 'נמחק',
  dismissed_with_case: 'בוטל',
};

/** Said of the directive ("ההוראה"), a feminine noun. */
export const DIRECTIVE_STATUS_LABELS: Readonly<Record<DirectiveStatus, string>> = {
  open: 'פתוחה',
  partially_fulfilled: 'קוימה חלקית',
  fulfilled: 'קוימה',
  cancelled: 'בוטלה',
};

export const DIRECTIVE_STATUS_TONES: Readonly<Record<DirectiveStatus, Tone>> = {
  open: 'warn',
  partially_fulfilled: 'warn',
  fulfilled: 'success',
  cancelled: 'neutral',
};

export const INTERIM_MEASURE_TYPE_LABELS: Readonly<Record<InterimMeasureType, string>> = {
  request_pending: 'בקשה לסעד זמני',
  urgent_interim_order: 'צו ארעי',
  interim_order: 'צו ביניים',
  party_undertaking: 'התחייבות צד (במקום צו)',
  order_nisi: 'צו על תנאי',
};

/** The measures whose Hebrew name is feminine ("בקשה", "התחייבות"): a verb about them agrees with it. */
const FEMININE_MEASURE_TYPES: ReadonlySet<InterimMeasureType> = new Set(['request_pending', 'party_undertaking']);

/** A verb or adjective about a measure in the gender of its name: ("נותר", "נותרה"). */
export function agreeingWithMeasure(type: InterimMeasureType, masculine: string, feminine: string): string {
  return FEMININE_MEASURE_TYPES.has(type) ? feminine : masculine;
}

/** The statuses as said of an order ("צו"); read them through interimMeasureStatusLabel. */
export const INTERIM_MEASURE_STATUS_LABELS: Readonly<Record<InterimMeasureStatus, string>> = {
  active: 'פעיל',
  resolved: 'הוכרע',
  superseded: 'הוחלף',
  expired_with_case: 'פקע עם סיום ההליך',
};

/** The statuses as said of a request or an undertaking ("בקשה", "התחייבות"). */
const INTERIM_MEASURE_STATUS_FEMININE_LABELS: Readonly<Record<InterimMeasureStatus, string>> = {
  active: 'פעילה',
  resolved: 'הוכרעה',
  superseded: 'הוחלפה',
  expired_with_case: 'פקעה עם סיום ההליך',
};

/** A measure's status in the gender of its name: "הבקשה לסעד זמני פקעה", "צו הביניים פקע". */
export function interimMeasureStatusLabel(status: InterimMeasureStatus, type: InterimMeasureType): string {
  return agreeingWithMeasure(type, INTERIM_MEASURE_STATUS_LABELS[status], INTERIM_MEASURE_STATUS_FEMININE_LABELS[status]);
}

/** needs_review is shown as danger, attention as warn. */
export const WARNING_SEVERITY_TONES: Readonly<Record<WarningSeverity, Tone>> = {
  needs_review: 'danger',
  attention: 'warn',
};
