// The stored records of a case (the case record and the events of its history), the records nested
// in them, every enumeration they use, and the case state derived from them.

// ---------------------------------------------------------------------------------------------
// Enumerations of the stored records

export const EVENT_STATUSES = ['active', 'corrected', 'voided'] as const;
export type EventStatus = (typeof EVENT_STATUSES)[number];

export const EVENT_TYPES = [
  'PETITION_FILED',
  'INTERIM_RELIEF_REQUESTED',
  'INTERIM_RELIEF_REQUEST_DECIDED',
  'RESPONSE_ORDERED',
  'DECISION_WITHOUT_RESPONSE',
  'PRELIMINARY_RESPONSE_FILED',
  'STATEMENT_OF_RESPONSE_FILED',
  'INTERIM_RESPONSE_FILED',
  'EXTENSION_REQUESTED',
  'EXTENSION_GRANTED',
  'SUPPLEMENT_FILED',
  'UPDATE_NOTICE_FILED',
  'HEARING_SCHEDULED',
  'HEARING_HELD',
  'HEARING_DIRECTIVE_ISSUED',
  'ORDER_NISI_GRANTED',
  'RESPONSE_TO_ORDER_NISI_REQUIRED',
  'INTERIM_URGENT_ORDER_GRANTED',
  'INTERIM_ORDER_GRANTED',
  'PARTY_UNDERTAKING_RECORDED',
  'INTERIM_MEASURE_SUPERSEDED',
  'AUTHORITY_DECISION_CHANGED',
  'RELIEF_MARKED_MOOT_CONFIRMED',
  'RELIEF_WITHDRAWN',
  'PARTY_ADDED',
  'PARTY_REMOVED',
  'CASES_CONSOLIDATED',
  'JUDGMENT_ISSUED',
  'CASE_CONCLUDED',
  'CIVIL_TIMELINE_STAGE_DATE_SET',
  'CIVIL_TIMELINE_RECESS_TREATMENT_SET',
] as const;
export type EventType = (typeof EVENT_TYPES)[number];

/** The four kinds of proceeding (the vocabulary of each is PROCEDURE_TYPES in vocabulary.ts). */
export const PROCEDURE_TYPE_VALUES = [
  'administrative_petition',
  'hcj_petition',
  'administrative_appeal',
  'civil_claim',
] as const;
export type ProcedureType = (typeof PROCEDURE_TYPE_VALUES)[number];

export const SUBMISSION_TYPES = [
  'preliminary_response',
  'statement_of_response',
  'interim_relief_response',
  'supplement',
  'update_notice',
  'joined_position',
] as const;
export type SubmissionType = (typeof SUBMISSION_TYPES)[number];

export const DUE_DATE_SOURCES = ['explicit', 'internal'] as const;
export type DueDateSource = (typeof DUE_DATE_SOURCES)[number];

export const CHANGE_REASONS = [
  'court_decision',
  'extension_decision',
  'party_agreement',
  'base_date_change',
  'manual_correction',
  'other',
] as const;
export type ChangeReason = (typeof CHANGE_REASONS)[number];

export const JUDGMENT_OUTCOMES = ['accepted', 'rejected', 'partial', 'remanded_to_authority'] as const;
export type JudgmentOutcome = (typeof JUDGMENT_OUTCOMES)[number];

export const REQUEST_DECISIONS = ['granted', 'partially_granted', 'denied', 'withdrawn'] as const;
export type RequestDecision = (typeof REQUEST_DECISIONS)[number];

export const PARTY_KINDS = ['public_authority', 'private', 'state'] as const;
export type PartyKind = (typeof PARTY_KINDS)[number];

export const RECESS_TREATMENTS = ['recess_excluded', 'recess_included'] as const;
export type RecessTreatment = (typeof RECESS_TREATMENTS)[number];

export const STAGE_SOURCES = ['regulation', 'court_decision', 'party_agreement', 'internal', 'manual'] as const;
export type StageSource = (typeof STAGE_SOURCES)[number];

export const PARTY_ROLES = ['petitioner', 'respondent'] as const;
export type PartyRole = (typeof PARTY_ROLES)[number];

export const DAY_TYPES = ['calendar', 'business'] as const;
export type DayType = (typeof DAY_TYPES)[number];

// ---------------------------------------------------------------------------------------------
// Enumerations of the derived case state

export const RESPONDENT_STATUSES = [
  'not_yet_required',
  'required_to_respond',
  'partial_response_filed',
  'preliminary_response_filed',
  'statement_of_response_filed',
  'joined_other_respondent',
  'exempted_or_removed',
] as const;
export type RespondentStatus = (typeof RESPONDENT_STATUSES)[number];

export const RELIEF_STATUSES = [
  'live',
  'interim_granted',
  'granted',
  'denied',
  'partially_resolved',
  'moot_user_confirmed',
  'withdrawn',
  'dismissed_with_case',
] as const;
export type ReliefStatus = (typeof RELIEF_STATUSES)[number];

/** The statuses a relief of a new case may start in. */
export const INITIAL_RELIEF_STATUSES = [
  'live',
  'interim_granted',
  'denied',
  'granted',
  'moot_user_confirmed',
] as const satisfies readonly ReliefStatus[];
export type InitialReliefStatus = (typeof INITIAL_RELIEF_STATUSES)[number];

export const DIRECTIVE_STATUSES = ['open', 'partially_fulfilled', 'fulfilled', 'cancelled'] as const;
export type DirectiveStatus = (typeof DIRECTIVE_STATUSES)[number];

export const INTERIM_MEASURE_TYPES = [
  'request_pending',
  'urgent_interim_order',
  'interim_order',
  'party_undertaking',
  'order_nisi',
] as const;
export type InterimMeasureType = (typeof INTERIM_MEASURE_TYPES)[number];

export const INTERIM_MEASURE_STATUSES = ['active', 'resolved', 'superseded', 'expired_with_case'] as const;
export type InterimMeasureStatus = (typeof INTERIM_MEASURE_STATUSES)[number];

export const WARNING_SEVERITIES = ['needs_review', 'attention'] as const;
export type WarningSeverity = (typeof WARNING_SEVERITIES)[number];

/** Colour tones of badges and attention items. */
export type Tone = 'neutral' | 'success' | 'warn' | 'danger';

// ---------------------------------------------------------------------------------------------
// Stored records

/** A stage the user added to the civil timeline. */
export interface TimelineStage {
  id: string;
  label: string;
  description?: string;
  responsibleActorIds?: string[];
  source: StageSource;
  decisionDate?: string;
  dueDate?: string;
  dueDateIsBinding: boolean;
  dependsOnStageId?: string;
  createdByEventId?: string;
  cancelled?: boolean;
  days?: number;
  dayType?: DayType;
  recessTreatment?: RecessTreatment;
}

/** Item ids of the reference-only items of the civil timeline that the user may date. */
export const CIVIL_MANUAL_DATE_KEYS = ['reference_0', 'reference_1', 'reference_2'] as const;
export type CivilManualDateKey = (typeof CIVIL_MANUAL_DATE_KEYS)[number];

export interface CaseRecord {
  id: string;
  alias: string;
  procedureType: ProcedureType;
  courtGeneral?: string;
  createdAt: string;
  filingDate?: string;
  /**
   * The day the statement of claim was served on the defendant (a civil claim): the statement of defence
   * is counted from it. Until it is entered the defence's date is known only as the earliest it can be.
   */
  claimServedDate?: string;
  /** A civil claim of medical negligence: its statement of defence is due 120 days after service, not 60. */
  medicalNegligence?: boolean;
  nextHearingDate?: string;
  claimAmount?: number;
  civilTimelineManualDates?: Partial<Record<CivilManualDateKey, string>>;
  customTimelineStages?: TimelineStage[];
}

export interface InitialSetupPetitioner {
  id: string;
  label: string;
}

export interface InitialSetupRespondent {
  id: string;
  label: string;
  partyKind?: PartyKind;
}

export interface InitialSetupRelief {
  id: string;
  label: string;
  description?: string;
  alsoInterimRelief?: boolean;
  targetActorIds?: string[];
  initialStatus?: InitialReliefStatus;
}

/** The parties and reliefs of a new case, carried by its PETITION_FILED event. */
export interface InitialSetup {
  petitioners: InitialSetupPetitioner[];
  respondents: InitialSetupRespondent[];
  reliefs: InitialSetupRelief[];
  interimReliefRequested?: boolean;
}

/** One directive of a court decision as an event carries it. */
export interface DirectiveSpec {
  label: string;
  requiredProductType: string;
  responsibleActorIds: string[];
  dependsOnDirectiveIds?: string[];
  dueDate?: string;
  dueDateSource?: DueDateSource;
  requiredSubmissionType?: SubmissionType;
  /** Only inside newDirectives: the directive is the procedure's response directive. */
  useProcedureResponseKind?: boolean;
}

export interface EventPayload {
  initialSetup?: InitialSetup;
  newDirective?: DirectiveSpec;
  newDirectives?: DirectiveSpec[];
  newDueDate?: string;
  newDueDateSource?: DueDateSource;
  judgmentOutcome?: JudgmentOutcome;
  joinedRespondentId?: string;
  newPartyLabel?: string;
  newPartyRole?: PartyRole;
  requestedAsUrgent?: boolean;
  freeText?: string;
  fulfillsDirectiveOverride?: boolean;
  requestDecision?: RequestDecision;
  changeReason?: ChangeReason;
  decisionDate?: string;
  revertToComputed?: boolean;
  fileReferenceNote?: string;
  civilTimelineStageId?: string;
  civilTimelineNewDate?: string;
  civilTimelineRecessTreatment?: RecessTreatment;
  civilTimelineRecessReason?: string;
}

export interface CaseEvent {
  id: string;
  caseId: string;
  type: EventType;
  occurredAt?: string;
  recordedAt: string;
  actorIds: string[];
  targetIds: string[];
  relatedReliefIds: string[];
  relatedDirectiveIds: string[];
  supersedesEventIds: string[];
  dependsOnEventIds: string[];
  status: EventStatus;
  note?: string;
  payload?: EventPayload;
}

// ---------------------------------------------------------------------------------------------
// Derived case state

export interface Petitioner {
  id: string;
  caseId: string;
  label: string;
}

export interface Respondent {
  id: string;
  caseId: string;
  label: string;
  status: RespondentStatus;
  partyKind?: PartyKind;
  joinedRespondentId?: string;
}

export interface Relief {
  id: string;
  caseId: string;
  label: string;
  status: ReliefStatus;
  createdByEventId: string;
  lastChangedByEventId: string;
  description?: string;
  targetActorIds?: string[];
}

export interface Directive {
  id: string;
  caseId: string;
  label: string;
  requiredProductType: string;
  requiredSubmissionType?: SubmissionType;
  responsibleActorIds: string[];
  fulfilledByActorIds: string[];
  status: DirectiveStatus;
  dependsOnDirectiveIds: string[];
  dependsOnEventIds: string[];
  dueDate?: string;
  dueDateSource?: DueDateSource;
  createdByEventId: string;
  closedByEventId?: string;
  dueDateChangeReason?: ChangeReason;
  dueDateDecisionDate?: string;
}

export interface InterimMeasure {
  id: string;
  caseId: string;
  type: InterimMeasureType;
  status: InterimMeasureStatus;
  appliesToActorIds: string[];
  appliesToReliefIds: string[];
  createdByEventId: string;
  requestedAsUrgent?: boolean;
  requestResolution?: RequestDecision;
  resolvedByEventId?: string;
  supersededByEventId?: string;
}

/** A manual change of one civil timeline stage. */
export interface CivilTimelineOverride {
  date?: string;
  changeReason?: ChangeReason;
  decisionDate?: string;
  recessTreatment?: RecessTreatment;
}

export interface Warning {
  id: string;
  severity: WarningSeverity;
  message: string;
  relatedEventIds: string[];
  relatedEntityIds: string[];
}

export interface CaseState {
  case: CaseRecord;
  petitioners: Petitioner[];
  respondents: Respondent[];
  reliefs: Relief[];
  directives: Directive[];
  interimMeasures: InterimMeasure[];
  warnings: Warning[];
  isConcluded: boolean;
  concludedOutcome?: JudgmentOutcome;
  civilTimelineStageOverrides: Record<string, CivilTimelineOverride>;
}
