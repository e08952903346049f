// The expected timeline of a civil claim: the seventeen stages of the civil-procedure rules from the
// filing of the claim to the expert opinions, three stages shown for reference only, an estimate of
// the court that will hear the claim, the user's own stages, and the preview of which stage dates a
// change would move. Everything here is recomputed from the case record, its derived state and its
// events; nothing is stored.

import {
  applyLegalDateRule,
  countDaysSkippingRecess,
  defaultRecessTreatment,
  getLegalDateRule,
  legalDateRuleForCase,
  recessInfoForDate,
  rollForwardToCourtDay,
  type LegalDateRule,
  type LegalTriggerEvent,
} from './courtCalendar';
import { dueDateProvenanceText, resolveDirectiveDueDate, resolveDirectiveRuleAnchor } from './caseOverallStatus';
import { formatDate } from './formatDate';
import { isIsoDate } from './localDate';
import type {
  CaseEvent,
  CaseState,
  CivilTimelineOverride,
  DayType,
  RecessTreatment,
  TimelineStage,
} from './types';
import { isolated, joinNames } from './hebrewText';

// ---------------------------------------------------------------------------------------------
// Stages, rules and anchors

/** The stages of the civil timeline, in the order they are shown. */
export const CIVIL_STAGE_IDS = [
  'filing',
  'defense',
  'reply',
  'questionnaires',
  'document_disclosure',
  'document_review',
  'inter_party_conference',
  'pretrial_hearing',
  'motion_list',
  'pretrial_discussion_report',
  'witness_list_plaintiff',
  'witness_list_defendant',
  'witness_affidavits',
  'evidence_hearing',
  'medical_opinion_rebuttal',
  'expert_opinion_non_medical',
  'expert_opinion_rebuttal_non_medical',
] as const;
export type CivilStageId = (typeof CIVIL_STAGE_IDS)[number];

/** The dates a stage may be counted from: the anchors of the legal date rules. */
export type CivilAnchorName = LegalTriggerEvent;

/** The stage whose date stands for each anchor. */
export const ANCHOR_STAGE_BY_TRIGGER: Readonly<Record<CivilAnchorName, CivilStageId>> = {
  filingDate: 'filing',
  // The service of the claim has no stage of its own: it is entered with the case's details.
  claimServedDate: 'filing',
  defenseServedDate: 'defense',
  lastPleadingDate: 'reply',
  documentDisclosureDate: 'document_disclosure',
  preTrialHearingDate: 'pretrial_hearing',
  plaintiffWitnessListDate: 'witness_list_plaintiff',
  evidenceHearingDate: 'evidence_hearing',
};

/** The legal date rule of each stage that has one. */
export const CIVIL_STAGE_RULES: Readonly<Partial<Record<CivilStageId, string>>> = {
  defense: 'civil_defense_statement',
  reply: 'civil_reply_statement',
  questionnaires: 'civil_questionnaires',
  document_disclosure: 'civil_document_disclosure',
  document_review: 'civil_document_review',
  inter_party_conference: 'civil_inter_party_conference',
  pretrial_hearing: 'civil_pretrial_hearing',
  motion_list: 'civil_motion_list',
  pretrial_discussion_report: 'civil_pretrial_discussion_report',
  witness_list_plaintiff: 'civil_witness_list_plaintiff',
  witness_list_defendant: 'civil_witness_list_defendant',
  witness_affidavits: 'civil_witness_affidavits',
  medical_opinion_rebuttal: 'civil_medical_opinion_rebuttal',
  expert_opinion_non_medical: 'civil_expert_opinion_non_medical',
  expert_opinion_rebuttal_non_medical: 'civil_expert_opinion_rebuttal_non_medical',
};

const FILING_LABEL = 'הגשת כתב תביעה';
const EVIDENCE_HEARING_LABEL = 'ישיבת הוכחות';

/** Labels of the two stages that have no rule of their own. */
const FIXED_STAGE_LABELS: Readonly<Partial<Record<CivilStageId, string>>> = {
  filing: FILING_LABEL,
  evidence_hearing: EVIDENCE_HEARING_LABEL,
};

function isCivilStageId(id: string): id is CivilStageId {
  return (CIVIL_STAGE_IDS as readonly string[]).includes(id);
}

/** The name of a stage: its rule's label, the fixed label of the filing or the evidence hearing, else the id. */
export function civilStageLabel(stageId: string): string {
  if (!isCivilStageId(stageId)) return stageId;
  const ruleId = CIVIL_STAGE_RULES[stageId];
  if (ruleId !== undefined) return getLegalDateRule(ruleId).label;
  return FIXED_STAGE_LABELS[stageId] ?? stageId;
}

/** The short legal source of a rule: its provision up to " לתקנות" (for example "תקנה 9(ב)"). */
export function regulationShortLabel(rule: LegalDateRule): string {
  const source = rule.basis.normativeSource;
  const cut = source.indexOf(' לתקנות');
  return cut === -1 ? source : source.slice(0, cut);
}

/** Texts of the calculation details. */
export const CIVIL_DIRECTION_LABELS: Readonly<Record<'after' | 'before', string>> = {
  after: 'לאחר',
  before: 'לפני',
};
export const CIVIL_DAY_TYPE_LABELS: Readonly<Record<DayType, string>> = {
  calendar: 'ימים קלנדריים',
  business: 'ימי עסקים',
};

// ---------------------------------------------------------------------------------------------
// Timeline items

export interface CivilTimelineAnchors {
  /** The case's filing date; the timeline has no dates without it. */
  filingDate?: string;
  /**
   * The day the claim was served on the defendant, which the defence counts from. Without it the
   * defence, and every stage counted from it, has only the earliest date it can fall on.
   */
  claimServedDate?: string;
  /** The claim is one of medical negligence: the defence is counted over the rule's days for that. */
  medicalNegligence?: boolean;
  /** The actual service of the statement of defence, when it was recorded. */
  defenseServedDate?: string;
  /** The court-set due date of the defence directive (never a private reminder). */
  defenseDirectiveDueDate?: string;
}

export type CivilTimelineOverrides = Readonly<Record<string, CivilTimelineOverride>>;

export interface CivilCalculationDetail {
  anchorDate: string;
  days: number;
  direction: 'after' | 'before';
  recessDaysSkipped: number;
  recessRangesInvolved: string[];
  /** The count stepped over a day of a year whose Sukkot and Passover recesses are not known. */
  yearDataMissing: boolean;
  calendarPolicy: DayType;
  recessPolicyApplied: RecessTreatment;
  legalSource: string;
  finalDate: string;
}

export type CivilReferenceItemId = 'reference_0' | 'reference_1' | 'reference_2';

export interface CivilTimelineItem {
  id: CivilStageId | CivilReferenceItemId;
  label: string;
  regulation: string;
  note: string;
  status: 'verified' | 'reference_only';
  projectedDate?: string;
  /** Where a date that was not computed came from. */
  overrideProvenance?: string;
  anchorRule?: 'computed' | 'court_set';
  computable: boolean;
  anchorStageId?: CivilStageId;
  recessTreatment?: RecessTreatment;
  missingAnchorLabel?: string;
  missingAnchorStageId?: CivilStageId;
  calculationDetail?: CivilCalculationDetail;
  /**
   * The date is only the earliest the stage can fall on: it rests on a count from the filing because
   * the service of the claim was not entered. Screens say so and assert no deadline from it.
   */
  earliestOnly?: boolean;
  /**
   * The date rests on a count that met a year whose recess dates are unknown: this stage's own count,
   * the count of a stage it is anchored on, or the court day it was moved to. Screens warn with it.
   */
  yearDataMissing?: boolean;
}

const REFERENCE_NOTE = 'לא אומת מול נוסח התקנות בפועל - לעיון בלבד, ללא תאריך מחושב';

/** The three stages shown for reference only, in their order (ids reference_0 to reference_2). */
export const CIVIL_REFERENCE_ITEMS: readonly { readonly regulation: string; readonly label: string }[] = [
  { regulation: 'תקנה 37 - חלה רק בבתי משפט נבחרים, לא נבדק נוסחה המלא', label: 'פגישת מהו"ת / גישור' },
  { regulation: 'תקנה 149 (מצוטט ממקור משני - לא אומת)', label: 'הודעת כוונה לפני הגשת בקשה' },
  {
    regulation: 'תקנות 71, 83(ג) (היקף שולי - לא נבדק בסבב זה)',
    label: 'בקשה לראיה אלקטרונית / בקשה להימנעות עד',
  },
];

const DEFENSE_DIRECTIVE_PROVENANCE = 'נקבע בהחלטה (הוראה לכתב הגנה)';
const ACTUAL_SERVICE_DEFENSE_SUFFIX = ' (מבוסס על מועד המצאה בפועל שהוזן במערכת)';
const ACTUAL_SERVICE_PLEADING_SUFFIX = ' (מבוסס על מועד המצאה בפועל של כתב ההגנה, לא הנחת מקסימום 60 יום)';

const MISSING_FILING = 'תאריך הגשת כתב התביעה';
const MISSING_DEFENSE_SERVICE = 'מועד המצאת כתב ההגנה';
const MISSING_LAST_PLEADING = 'מועד "כתב טענות אחרון"';
const MISSING_DISCLOSURE = 'מועד גילוי המסמכים';
const MISSING_PRETRIAL = 'תאריך ישיבת קדם-המשפט';
const MISSING_PLAINTIFF_WITNESSES = 'מועד רשימת עדי התובע';
const MISSING_EVIDENCE_HEARING = 'תאריך ישיבת ההוכחות';

/** A date the timeline can count from: a real calendar date, never free text. */
function usableDate(value: string | undefined): string | undefined {
  return isIsoDate(value) ? value : undefined;
}

/** The recess data of the year a date falls in are missing (outside the summer recess). */
function dateInYearWithoutData(date: string): boolean {
  return !recessInfoForDate(date).sukkotPassoverDataAvailable;
}

function treatmentFor(rule: LegalDateRule, override: CivilTimelineOverride | undefined): RecessTreatment {
  return override?.recessTreatment ?? defaultRecessTreatment(rule);
}

function overrideProvenanceOf(override: CivilTimelineOverride): string {
  return dueDateProvenanceText(override.changeReason ?? 'manual_correction', override.decisionDate);
}

interface AnchorValue {
  date: string;
  yearDataMissing: boolean;
  /** The date is only the earliest the anchor can fall on. */
  earliestOnly?: boolean;
}

type AnchorDates = Partial<Record<CivilAnchorName, AnchorValue>>;

function anchorOfItem(item: CivilTimelineItem): AnchorValue | undefined {
  if (item.projectedDate === undefined) return undefined;
  return {
    date: item.projectedDate,
    yearDataMissing: item.yearDataMissing === true,
    ...(item.earliestOnly ? { earliestOnly: true } : {}),
  };
}

function ruleStage(
  stageId: CivilStageId,
  missingAnchorLabel: string,
  anchors: AnchorDates,
  overrides: CivilTimelineOverrides,
  caseKind: { medicalNegligence?: boolean } = {},
): CivilTimelineItem {
  const rule = legalDateRuleForCase(getLegalDateRule(CIVIL_STAGE_RULES[stageId] ?? stageId), caseKind);
  const anchorName = rule.triggerEvent;
  const anchorStageId = ANCHOR_STAGE_BY_TRIGGER[anchorName];
  const override = Object.hasOwn(overrides, stageId) ? overrides[stageId] : undefined;
  const treatment = treatmentFor(rule, override);
  const base = {
    id: stageId,
    label: rule.label,
    regulation: regulationShortLabel(rule),
    note: rule.basis.explanation,
    status: 'verified' as const,
    anchorRule: 'computed' as const,
    anchorStageId,
  };

  const overrideDate = usableDate(override?.date);
  if (override && overrideDate !== undefined) {
    return {
      ...base,
      projectedDate: overrideDate,
      computable: true,
      recessTreatment: treatment,
      overrideProvenance: overrideProvenanceOf(override),
    };
  }

  // An anchor not yet known that cannot come before another date: counted from that date, the stage
  // gets the earliest date it can fall on.
  const lowerBound = rule.earliestFrom !== undefined ? anchors[rule.earliestFrom] : undefined;
  const anchor = anchors[anchorName] ?? (lowerBound && { ...lowerBound, earliestOnly: true });
  if (anchor === undefined) {
    return { ...base, computable: false, missingAnchorLabel, missingAnchorStageId: anchorStageId };
  }

  const count = applyLegalDateRule(rule, anchor.date, treatment);
  if (!isIsoDate(count.date)) return { ...base, computable: false }; // beyond the years a date can be written in
  const yearDataMissing = count.yearDataMissing || anchor.yearDataMissing || dateInYearWithoutData(count.date);
  return {
    ...base,
    projectedDate: count.date,
    computable: true,
    recessTreatment: treatment,
    calculationDetail: {
      anchorDate: anchor.date,
      days: rule.days,
      direction: rule.direction,
      recessDaysSkipped: count.recessDaysSkipped,
      recessRangesInvolved: [...count.recessRangesInvolved],
      yearDataMissing: count.yearDataMissing,
      calendarPolicy: rule.dayType,
      recessPolicyApplied: treatment,
      legalSource: regulationShortLabel(rule),
      finalDate: count.date,
    },
    ...(yearDataMissing ? { yearDataMissing: true } : {}),
    ...(anchor.earliestOnly ? { earliestOnly: true } : {}),
  };
}

function courtSetStage(
  stageId: CivilStageId,
  texts: { label: string; regulation: string; note: string },
  overrides: CivilTimelineOverrides,
): CivilTimelineItem {
  const override = Object.hasOwn(overrides, stageId) ? overrides[stageId] : undefined;
  const overrideDate = usableDate(override?.date);
  const base = { id: stageId, ...texts, status: 'verified' as const, anchorRule: 'court_set' as const };
  if (override && overrideDate !== undefined) {
    return { ...base, projectedDate: overrideDate, computable: true, overrideProvenance: overrideProvenanceOf(override) };
  }
  return { ...base, computable: false };
}

function courtSetRuleStage(stageId: CivilStageId, overrides: CivilTimelineOverrides): CivilTimelineItem {
  const rule = getLegalDateRule(CIVIL_STAGE_RULES[stageId] ?? stageId);
  return courtSetStage(
    stageId,
    { label: rule.label, regulation: regulationShortLabel(rule), note: rule.basis.explanation },
    overrides,
  );
}

function hasOverrideDate(overrides: CivilTimelineOverrides, stageId: CivilStageId): boolean {
  return Object.hasOwn(overrides, stageId) && usableDate(overrides[stageId]?.date) !== undefined;
}

function referenceItems(): CivilTimelineItem[] {
  return CIVIL_REFERENCE_ITEMS.map((item, index) => ({
    id: `reference_${index}` as CivilReferenceItemId,
    label: item.label,
    regulation: item.regulation,
    note: REFERENCE_NOTE,
    status: 'reference_only',
    computable: false,
  }));
}

/**
 * The expected timeline: the 17 stages in their order, then the 3 reference items. Each stage reads
 * its anchor from the stages built before it, so a date set on a stage (by the court, the user or a
 * rule) moves every later stage anchored on it, and a stage without a date leaves its dependants
 * without an anchor.
 */
export function buildCivilTimeline(
  anchors: CivilTimelineAnchors,
  overrides: CivilTimelineOverrides = {},
): CivilTimelineItem[] {
  const dates: AnchorDates = {};
  const items: CivilTimelineItem[] = [];
  const actualService = usableDate(anchors.defenseServedDate);
  const directiveDueDate = usableDate(anchors.defenseDirectiveDueDate);

  // 1. Filing of the claim.
  const filingDate = usableDate(anchors.filingDate);
  items.push({
    id: 'filing',
    label: FILING_LABEL,
    regulation: 'תקנה 6',
    note: 'נקודת העוגן להליך',
    status: 'verified',
    computable: filingDate !== undefined,
    ...(filingDate !== undefined ? { projectedDate: filingDate } : {}),
  });
  if (filingDate !== undefined) dates.filingDate = { date: filingDate, yearDataMissing: false };
  const claimServed = usableDate(anchors.claimServedDate);
  if (claimServed !== undefined) dates.claimServedDate = { date: claimServed, yearDataMissing: false };

  // 2. Statement of defence, counted from the service of the claim (or, until it is entered, the earliest
  // date counted from the filing); a court-set date of the defence directive takes the place of the count.
  let defense = ruleStage('defense', MISSING_FILING, dates, overrides, anchors);
  const defenseOverridden = hasOverrideDate(overrides, 'defense');
  if (
    !defenseOverridden &&
    directiveDueDate !== undefined &&
    (directiveDueDate !== defense.projectedDate || defense.earliestOnly === true)
  ) {
    const {
      calculationDetail: _detail,
      missingAnchorLabel: _label,
      missingAnchorStageId: _stage,
      yearDataMissing: _missing,
      earliestOnly: _earliest,
      ...rest
    } = defense;
    defense = {
      ...rest,
      projectedDate: directiveDueDate,
      computable: true,
      recessTreatment: treatmentFor(getLegalDateRule('civil_defense_statement'), overrides.defense),
      overrideProvenance: DEFENSE_DIRECTIVE_PROVENANCE,
    };
  }
  // 3. Service of the defence: the actual date wins over the stage's date, even over a user's override.
  if (actualService !== undefined) {
    dates.defenseServedDate = { date: actualService, yearDataMissing: false };
    if (!defenseOverridden) defense = { ...defense, note: defense.note + ACTUAL_SERVICE_DEFENSE_SUFFIX };
  } else {
    const served = anchorOfItem(defense);
    if (served) dates.defenseServedDate = served;
  }
  items.push(defense);

  // 4. Reply, the last pleading.
  const reply = ruleStage('reply', MISSING_DEFENSE_SERVICE, dates, overrides);
  const lastPleading = anchorOfItem(reply);
  if (lastPleading) dates.lastPleadingDate = lastPleading;

  // 5.-7. Questionnaires, document disclosure and review, the conference between the parties.
  const questionnaires = ruleStage('questionnaires', MISSING_LAST_PLEADING, dates, overrides);
  const disclosure = ruleStage('document_disclosure', MISSING_LAST_PLEADING, dates, overrides);
  const disclosed = anchorOfItem(disclosure);
  if (disclosed) dates.documentDisclosureDate = disclosed;
  const review = ruleStage('document_review', MISSING_DISCLOSURE, dates, overrides);
  const conference = ruleStage('inter_party_conference', MISSING_LAST_PLEADING, dates, overrides);

  // 8. Stages counted from the actual service say so, unless the user set their date.
  const pleadingStages = [reply, questionnaires, disclosure, conference].map((item) =>
    actualService !== undefined && !hasOverrideDate(overrides, item.id as CivilStageId)
      ? { ...item, note: item.note + ACTUAL_SERVICE_PLEADING_SUFFIX }
      : item,
  );
  const [replyItem, questionnairesItem, disclosureItem, conferenceItem] = pleadingStages as [
    CivilTimelineItem,
    CivilTimelineItem,
    CivilTimelineItem,
    CivilTimelineItem,
  ];
  items.push(replyItem, questionnairesItem, disclosureItem, review, conferenceItem);

  // 9. The first pre-trial hearing, set by the court.
  const pretrial = courtSetRuleStage('pretrial_hearing', overrides);
  const pretrialDate = anchorOfItem(pretrial);
  if (pretrialDate) dates.preTrialHearingDate = pretrialDate;
  items.push(pretrial);

  // 10.-11. Filings due before the hearing, and the defendant's witnesses after the plaintiff's.
  items.push(ruleStage('motion_list', MISSING_PRETRIAL, dates, overrides));
  items.push(ruleStage('pretrial_discussion_report', MISSING_PRETRIAL, dates, overrides));
  const plaintiffWitnesses = ruleStage('witness_list_plaintiff', MISSING_PRETRIAL, dates, overrides);
  const plaintiffListed = anchorOfItem(plaintiffWitnesses);
  if (plaintiffListed) dates.plaintiffWitnessListDate = plaintiffListed;
  items.push(plaintiffWitnesses);
  items.push(ruleStage('witness_list_defendant', MISSING_PLAINTIFF_WITNESSES, dates, overrides));

  // 12. Affidavits and the evidence hearing, both set by the court.
  items.push(courtSetRuleStage('witness_affidavits', overrides));
  const evidence = courtSetStage(
    'evidence_hearing',
    {
      label: EVIDENCE_HEARING_LABEL,
      regulation: 'אין תקנה',
      note: 'נקבעת על ידי בית המשפט לאחר קדם-המשפט המסכם - אין תקנה המסדירה את מועדה.',
    },
    overrides,
  );
  const evidenceDate = anchorOfItem(evidence);
  if (evidenceDate) dates.evidenceHearingDate = evidenceDate;
  items.push(evidence);

  // 13. Expert opinions.
  items.push(ruleStage('medical_opinion_rebuttal', MISSING_DEFENSE_SERVICE, dates, overrides));
  items.push(ruleStage('expert_opinion_non_medical', MISSING_EVIDENCE_HEARING, dates, overrides));
  items.push(ruleStage('expert_opinion_rebuttal_non_medical', MISSING_EVIDENCE_HEARING, dates, overrides));

  return [...items, ...referenceItems()];
}

// ---------------------------------------------------------------------------------------------
// Anchors from the case

/**
 * The anchors of the timeline taken from the case and its events: the filing date, the day the claim
 * was served, the day the statement of defence was actually served, and the court-set date of the defence directive. The
 * service date and the directive's date are read exactly as the directive due dates read them, so
 * the timeline and the directive lists always agree.
 */
export function civilTimelineAnchors(state: CaseState, events: readonly CaseEvent[]): CivilTimelineAnchors {
  const anchors: CivilTimelineAnchors = {};
  if (state.case.filingDate) anchors.filingDate = state.case.filingDate;
  if (state.case.claimServedDate) anchors.claimServedDate = state.case.claimServedDate;
  if (state.case.medicalNegligence === true) anchors.medicalNegligence = true;
  // A defence filed with no order recorded to file it dates the service as well.
  const served = resolveDirectiveRuleAnchor(state, events, 'defenseServedDate');
  if (served) anchors.defenseServedDate = served;
  const directive = state.directives.find((d) => d.requiredSubmissionType === 'statement_of_response');
  if (directive === undefined) return anchors;
  const resolved = resolveDirectiveDueDate(state, directive, events);
  if (resolved.kind === 'explicit') anchors.defenseDirectiveDueDate = resolved.date;
  return anchors;
}

// ---------------------------------------------------------------------------------------------
// Venue estimate

export const SMALL_CLAIMS_MAX_AMOUNT = 35_000;
export const MAGISTRATE_MAX_AMOUNT = 2_500_000;

export type CivilVenueTrack = 'small_claims_likely' | 'magistrate' | 'district';

export interface VenueEstimate {
  track: CivilVenueTrack;
  venueLabel: string;
  note: string;
  timelineApplies: boolean;
}

/** The court likely to hear a claim of this amount in shekels (both limits inclusive). */
export function estimateCivilVenue(amount: number): VenueEstimate {
  if (amount <= SMALL_CLAIMS_MAX_AMOUNT) {
    return {
      track: 'small_claims_likely',
      venueLabel: 'ייתכן בית משפט לתביעות קטנות',
      note: 'בסכום זה ההליך עשוי להתנהל כתביעה קטנה, לפי חוק שיפוט בתביעות קטנות - כללים שונים לחלוטין מתקנות סדר הדין האזרחי (בין היתר: בדרך כלל ללא ייצוג עו"ד). תקרת הסכום המדויקת מתעדכנת מעת לעת ולא אומתה. לוח הזמנים המוצג כאן אינו רלוונטי למסלול זה.',
      timelineApplies: false,
    };
  }
  if (amount <= MAGISTRATE_MAX_AMOUNT) {
    return {
      track: 'magistrate',
      venueLabel: 'בית משפט השלום',
      note: 'עד 2,500,000 ש"ח - סעיף 51(א)(2) לחוק בתי המשפט [נוסח משולב], תשמ"ד-1984',
      timelineApplies: true,
    };
  }
  return {
    track: 'district',
    venueLabel: 'בית משפט מחוזי',
    note: 'מעל 2,500,000 ש"ח - סעיף 40(1) לחוק בתי המשפט [נוסח משולב], תשמ"ד-1984',
    timelineApplies: true,
  };
}

// ---------------------------------------------------------------------------------------------
// The user's own stages

export interface CustomStageView {
  stage: TimelineStage;
  responsibleLabel?: string;
  dependsOnLabel?: string;
  unlocksLabels: string[];
  addedByDecisionNote?: string;
  effectiveDueDate?: string;
  /** The stage is counted from another stage, and that stage has no date. */
  missingAnchor: boolean;
  /** The date rests on a count that met a year whose recess dates are unknown. */
  yearDataMissing?: boolean;
}

/**
 * The longest count of days a stage may carry (about a hundred years either way). A longer count
 * cannot be a real deadline and would keep the page busy stepping day by day, so it gets no date.
 */
export const MAX_CUSTOM_STAGE_DAYS = 36_600;

interface StageDate {
  date?: string;
  yearDataMissing: boolean;
}

const NO_DATE: StageDate = { yearDataMissing: false };

function hasDays(stage: TimelineStage): stage is TimelineStage & { days: number } {
  return typeof stage.days === 'number' && Number.isFinite(stage.days);
}

/** One stage counted from its anchor's date. */
function countStage(stage: TimelineStage & { days: number }, anchor: StageDate): StageDate {
  if (anchor.date === undefined) return NO_DATE;
  const days = Math.trunc(stage.days);
  if (Math.abs(days) > MAX_CUSTOM_STAGE_DAYS) return NO_DATE;
  const treatment = stage.recessTreatment ?? 'recess_excluded';
  const count = countDaysSkippingRecess(anchor.date, days, treatment);
  // A count backwards names the last day to act before the anchor, like the "before" rules: it
  // stays where it fell. A count forwards ends on the next day the court sits.
  const date = days < 0 ? count.date : rollForwardToCourtDay(count.date, treatment);
  if (!isIsoDate(date)) return NO_DATE; // beyond the years a date can be written in
  return {
    date,
    yearDataMissing: count.yearDataMissing || anchor.yearDataMissing || dateInYearWithoutData(date),
  };
}

/**
 * The dates of the user's own stages, in their stored order (cancelled ones included). A stage
 * without a count has its own date; a stage with one is counted from the stage it follows. Stages
 * that depend on each other in a loop have no date.
 */
export function resolveCustomStageDates(state: CaseState): CustomStageView[] {
  const stages = state.case.customTimelineStages ?? [];
  const byId = new Map<string, TimelineStage>();
  for (const stage of stages) if (!byId.has(stage.id)) byId.set(stage.id, stage);

  const memo = new Map<string, StageDate>();

  const effectiveDate = (start: TimelineStage): StageDate => {
    // Walk back along the anchors until a known date, a stage with its own date, a missing anchor or
    // a loop; then count forward along the same path. Walking instead of recursing keeps a very long
    // chain from exhausting the stack.
    const path: TimelineStage[] = [];
    const onPath = new Set<string>();
    let base: StageDate = NO_DATE;
    let current: TimelineStage | undefined = start;
    while (current !== undefined) {
      const known = memo.get(current.id);
      if (known !== undefined) {
        base = known;
        break;
      }
      if (onPath.has(current.id)) {
        base = NO_DATE; // a stage met again while its own date is being worked out
        break;
      }
      if (!hasDays(current)) {
        const own: StageDate = { yearDataMissing: false };
        const date = usableDate(current.dueDate);
        if (date !== undefined) own.date = date;
        memo.set(current.id, own);
        base = own;
        break;
      }
      path.push(current);
      onPath.add(current.id);
      current = current.dependsOnStageId !== undefined ? byId.get(current.dependsOnStageId) : undefined;
    }
    for (let i = path.length - 1; i >= 0; i--) {
      const stage = path[i] as TimelineStage & { days: number };
      base = countStage(stage, base);
      memo.set(stage.id, base);
    }
    return memo.get(start.id) ?? base;
  };

  const unlocks = new Map<string, string[]>();
  for (const stage of stages) {
    if (stage.dependsOnStageId === undefined) continue;
    const labels = unlocks.get(stage.dependsOnStageId);
    if (labels) labels.push(stage.label);
    else unlocks.set(stage.dependsOnStageId, [stage.label]);
  }

  const partyLabels = new Map<string, string>();
  for (const respondent of state.respondents) partyLabels.set(respondent.id, respondent.label);
  for (const petitioner of state.petitioners) partyLabels.set(petitioner.id, petitioner.label);

  return stages.map((stage) => {
    const resolved = effectiveDate(stage);
    const view: CustomStageView = {
      stage,
      unlocksLabels: [...(unlocks.get(stage.id) ?? [])],
      missingAnchor: hasDays(stage) && resolved.date === undefined,
    };
    const responsible = stage.responsibleActorIds ?? [];
    if (responsible.length > 0) {
      view.responsibleLabel = joinNames(responsible.map((id) => partyLabels.get(id) ?? id));
    }
    if (stage.dependsOnStageId !== undefined) {
      const previous = byId.get(stage.dependsOnStageId);
      if (previous) view.dependsOnLabel = isolated(previous.label);
    }
    if (stage.source === 'court_decision' && stage.decisionDate) {
      view.addedByDecisionNote = `נוסף לפי החלטה מיום ${formatDate(stage.decisionDate)}`;
    }
    if (resolved.date !== undefined) view.effectiveDueDate = resolved.date;
    if (resolved.yearDataMissing) view.yearDataMissing = true;
    return view;
  });
}

export interface DependencyNode {
  id: string;
  dependsOnDirectiveIds: string[];
}

/** Stages as nodes of a dependency graph: each depends on the stage it follows, if any. */
export function stagesAsDependencyGraph(stages: readonly TimelineStage[]): DependencyNode[] {
  return stages.map((stage) => ({
    id: stage.id,
    dependsOnDirectiveIds: stage.dependsOnStageId !== undefined ? [stage.dependsOnStageId] : [],
  }));
}

/** Whether following the dependencies from some node of the list comes back to a node on the same path. */
export function hasDependencyCycle(items: readonly DependencyNode[]): boolean {
  const byId = new Map<string, DependencyNode>();
  for (const item of items) if (!byId.has(item.id)) byId.set(item.id, item);
  const onPath = new Set<string>();
  const finished = new Set<string>();

  for (const root of items) {
    if (finished.has(root.id)) continue;
    // An explicit stack of (node, index of the next dependency to follow).
    const stack: { node: DependencyNode; next: number }[] = [{ node: root, next: 0 }];
    onPath.add(root.id);
    while (stack.length > 0) {
      const top = stack[stack.length - 1] as { node: DependencyNode; next: number };
      if (top.next >= top.node.dependsOnDirectiveIds.length) {
        stack.pop();
        onPath.delete(top.node.id);
        finished.add(top.node.id);
        continue;
      }
      const targetId = top.node.dependsOnDirectiveIds[top.next] as string;
      top.next += 1;
      if (onPath.has(targetId)) return true;
      if (finished.has(targetId)) continue;
      const target = byId.get(targetId);
      if (target === undefined) continue; // an id outside the list ends the path
      onPath.add(targetId);
      stack.push({ node: target, next: 0 });
    }
  }
  return false;
}

/** The first stage still in force that bears the given label (trimmed, case aside). */
export function findSimilarStage(stages: readonly TimelineStage[], text: string): TimelineStage | undefined {
  const wanted = text.trim().toLowerCase();
  if (wanted === '') return undefined;
  return stages.find((stage) => !stage.cancelled && stage.label.trim().toLowerCase() === wanted);
}

/** The list without the item when it holds it, else the list with the item appended. */
export function toggleListItem<T>(list: readonly T[], item: T): T[] {
  return list.includes(item) ? list.filter((entry) => entry !== item) : [...list, item];
}

// ---------------------------------------------------------------------------------------------
// Preview of a stage-date change

export interface CivilDateChange {
  stageId: string;
  label: string;
  previousDate?: string;
  newDate: string;
  anchorLabel?: string;
}

export interface CivilLockedStage {
  stageId: string;
  label: string;
  reason: 'decision_set' | 'manual_override';
}

export interface CivilDateImpact {
  changed: CivilDateChange[];
  unaffectedLocked: CivilLockedStage[];
}

const DECISION_PROVENANCE_PREFIX = 'נקבע בהחלטה';

/**
 * Which stage dates a change of one stage would move: the stages whose date differs between the two
 * timelines, and the stages depending on the edited one that keep a date set by the court or the user.
 */
export function civilDateImpact(
  before: readonly CivilTimelineItem[],
  after: readonly CivilTimelineItem[],
  editedStageId: string,
): CivilDateImpact {
  const beforeById = new Map(before.map((item) => [item.id as string, item]));
  const afterById = new Map(after.map((item) => [item.id as string, item]));
  const labelOf = (id: string): string | undefined => (afterById.get(id) ?? beforeById.get(id))?.label;

  const changed: CivilDateChange[] = [];
  for (const item of after) {
    if (item.id === editedStageId) continue;
    const previous = beforeById.get(item.id);
    if (previous === undefined || item.projectedDate === undefined) continue;
    if (item.projectedDate === previous.projectedDate) continue;
    const entry: CivilDateChange = { stageId: item.id, label: item.label, newDate: item.projectedDate };
    if (previous.projectedDate !== undefined) entry.previousDate = previous.projectedDate;
    const anchorId = item.anchorStageId ?? previous.anchorStageId;
    const anchorLabel = anchorId !== undefined ? labelOf(anchorId) : undefined;
    if (anchorLabel !== undefined) entry.anchorLabel = anchorLabel;
    changed.push(entry);
  }

  const changedIds = new Set(changed.map((entry) => entry.stageId));
  const unaffectedLocked: CivilLockedStage[] = [];
  const visited = new Set<string>([editedStageId]);
  const visit = (anchorId: string): void => {
    for (const item of after) {
      if (item.anchorStageId !== anchorId || visited.has(item.id)) continue;
      visited.add(item.id);
      if (!changedIds.has(item.id) && item.overrideProvenance !== undefined) {
        unaffectedLocked.push({
          stageId: item.id,
          label: item.label,
          reason: item.overrideProvenance.startsWith(DECISION_PROVENANCE_PREFIX) ? 'decision_set' : 'manual_override',
        });
      }
      visit(item.id);
    }
  };
  visit(editedStageId);

  return { changed, unaffectedLocked };
}

/** One line of the preview: "<stage>: מ-<old date> ל-<new date>", with the stage it is counted from. */
export function formatStageDateChange(change: CivilDateChange): string {
  const to = formatDate(change.newDate);
  const label = isolated(change.label);
  const text =
    change.previousDate !== undefined
      ? `${label}: מ-${formatDate(change.previousDate)} ל-${to}`
      : `${label}: לא היה מועד, ייקבע ל-${to}`;
  return change.anchorLabel !== undefined ? `${text} (תלוי במועד ${isolated(change.anchorLabel)})` : text;
}
