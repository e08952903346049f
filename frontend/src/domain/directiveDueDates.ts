// Which due date a court directive has and of what kind, the date that counts when the responsible
// parties have different personal dates, where a changed date came from, and the one convention for
// the days until a due date and for an overdue date.

import {
  applyLegalDateRule,
  findLegalDateRuleForDirective,
  legalDateRuleForCase,
  recessInfoForDate,
  type LegalDateRule,
} from './courtCalendar';
import { caseEventIndex, type CaseEventIndex } from './caseEventIndex';
import { directiveDueDateLedger } from './directiveDueDateLedger';
import { partyDirectiveStates, partyStillToAct } from './directivePartyMatrix';
import { daysFromToday, formatDate } from './formatDate';
import { eventDay } from './eventDate';
import { isIsoDate } from './localDate';
import type { CaseEvent, CaseState, ChangeReason, Directive } from './types';

export const DUE_DATE_KINDS = ['explicit', 'internal', 'computed', 'earliest', 'unknown', 'none'] as const;
export type DueDateKind = (typeof DUE_DATE_KINDS)[number];

/**
 * The due date of a directive. A computed date carries `yearDataMissing` when the count stepped over
 * a year whose Sukkot and Passover recesses are not known, so every screen that shows it can warn.
 */
export type ResolvedDueDate =
  | { kind: 'explicit' | 'internal'; date: string; changeReason?: ChangeReason; decisionDate?: string }
  | { kind: 'computed'; date: string; rule: LegalDateRule; anchorDate: string; yearDataMissing: boolean }
  /**
   * The rule's anchor is not known yet, but a date it cannot come before is (the statement of defence
   * counts from the service of the claim, which comes no earlier than its filing): `notBefore` is the
   * earliest day the directive can fall due, counted from `anchorDate`. It is no due date: nothing is
   * late, due soon, put in a calendar or ordered by it.
   */
  | {
      kind: 'earliest';
      notBefore: string;
      rule: LegalDateRule;
      anchorDate: string;
      yearDataMissing: boolean;
      missingInfo: string;
    }
  | { kind: 'unknown'; rule: LegalDateRule; missingInfo: string }
  | { kind: 'none' };

export interface ComputedDirectiveDueDate {
  date: string;
  rule: LegalDateRule;
  anchorDate: string;
  yearDataMissing: boolean;
}

/** The date that counts for a directive as a whole, with the year-data flag of a computed date. */
export interface EffectiveDueDate {
  date: string;
  yearDataMissing: boolean;
}

/** Names of the dates a rule may lack. */
export const MISSING_ANCHOR_LABELS: Readonly<Record<string, string>> = {
  filingDate: 'תאריך הגשת כתב התביעה',
  claimServedDate: 'מועד המצאת כתב התביעה',
  defenseServedDate: 'מועד המצאת כתב ההגנה',
};
export const MISSING_ANCHOR_FALLBACK_LABEL = 'נתון חסר';

export function missingAnchorLabel(anchorName: string): string {
  return MISSING_ANCHOR_LABELS[anchorName] ?? MISSING_ANCHOR_FALLBACK_LABEL;
}

/** The earliest day a date counted from a date not yet entered can fall on: "לא לפני 2.12.2026". */
export function notBeforeText(date: string): string {
  return `לא לפני ${formatDate(date)}`;
}

/** Said beside such a date: what it will be counted from once entered. */
export const CLAIM_SERVICE_NOT_ENTERED_TEXT = 'המועד נספר מיום המצאת כתב התביעה, שטרם הוזן';

/** The reasons for a change that ask for the date of the court's decision. */
export const DECISION_DATE_REASONS: readonly ChangeReason[] = ['court_decision', 'extension_decision'];

/**
 * The date a rule counts from. The service of the defence is the day the statement of defence was
 * filed: the occurrence date of the filing that completed the defence directive (or, with no such
 * directive, the filing by which every defendant had filed one), or else the user's local calendar
 * date of the moment it was recorded.
 */
export function resolveDirectiveRuleAnchor(
  state: CaseState,
  events: readonly CaseEvent[],
  anchorName: string,
): string | undefined {
  // A date that is no real calendar date cannot be counted from: it counts as missing.
  const realDate = (text: string | undefined) => (isIsoDate(text) ? text : undefined);
  if (anchorName === 'filingDate') return realDate(state.case.filingDate);
  if (anchorName === 'claimServedDate') return realDate(state.case.claimServedDate);
  if (anchorName === 'defenseServedDate') {
    const index = caseEventIndex(state.case.id, events);
    const defence = state.directives.find((d) => d.requiredSubmissionType === 'statement_of_response');
    if (!defence) return realDate(defenceFiledWithoutOrder(state, index));
    if (!defence.closedByEventId) return undefined;
    // The filing as it replays: a corrected filing keeps the first filing's day unless it gives its own.
    const closing = index.eventById(defence.closedByEventId);
    if (!closing) return undefined;
    return realDate(eventDay(closing));
  }
  return undefined;
}

/**
 * The day of the defence when no order to file it was recorded (the rules set its time, not a
 * decision): the day of the filing by which every defendant still in the case had filed a statement of
 * defence, as the defence directive would have closed. The filings as they replay, corrections in
 * their place.
 */
function defenceFiledWithoutOrder(state: CaseState, index: CaseEventIndex): string | undefined {
  const owing = new Set(
    state.respondents
      .filter((r) => r.status !== 'exempted_or_removed' && r.status !== 'joined_other_respondent')
      .map((r) => r.id),
  );
  if (owing.size === 0) return undefined;
  for (const event of index.replay) {
    if (event.type !== 'STATEMENT_OF_RESPONSE_FILED') continue;
    // Events stored by older versions may lack the list.
    for (const id of Array.isArray(event.actorIds) ? event.actorIds : []) owing.delete(index.entityIdOf(id));
    if (owing.size === 0) return eventDay(event);
  }
  return undefined;
}

/** The rule tied to a directive, as it applies to the directive's case. */
function ruleOfDirective(state: CaseState, directive: Directive): LegalDateRule | undefined {
  const rule = findLegalDateRuleForDirective(state.case.procedureType, directive.requiredSubmissionType);
  return rule && legalDateRuleForCase(rule, state.case);
}

/** The date the rules give a directive, whether or not it has a date of its own. */
export function computedDirectiveDueDate(
  state: CaseState,
  directive: Directive,
  events: readonly CaseEvent[],
): ComputedDirectiveDueDate | undefined {
  const rule = ruleOfDirective(state, directive);
  if (!rule) return undefined;
  const anchorDate = resolveDirectiveRuleAnchor(state, events, rule.triggerEvent);
  if (!anchorDate) return undefined;
  return { ...countRule(rule, anchorDate), rule, anchorDate };
}

function countRule(rule: LegalDateRule, anchorDate: string): { date: string; yearDataMissing: boolean } {
  const result = applyLegalDateRule(rule, anchorDate);
  // A date moved past the turn of the year into a year without recess data is flagged as well, as
  // the civil timeline flags the same date.
  const yearDataMissing = result.yearDataMissing || !recessInfoForDate(result.date).sukkotPassoverDataAvailable;
  return { date: result.date, yearDataMissing };
}

/** Which date a directive has: its own (court-set or a private reminder), a computed one, or none. */
export function resolveDirectiveDueDate(
  state: CaseState,
  directive: Directive,
  events: readonly CaseEvent[],
): ResolvedDueDate {
  const own = directiveDueDateLedger(state, directive, events).own;
  if (own.dueDate) {
    const resolved: ResolvedDueDate = {
      kind: own.dueDateSource === 'internal' ? 'internal' : 'explicit',
      date: own.dueDate,
    };
    if (own.dueDateChangeReason !== undefined) resolved.changeReason = own.dueDateChangeReason;
    if (own.dueDateDecisionDate !== undefined) resolved.decisionDate = own.dueDateDecisionDate;
    return resolved;
  }
  const rule = ruleOfDirective(state, directive);
  if (!rule) return { kind: 'none' };
  const computed = computedDirectiveDueDate(state, directive, events);
  if (computed) return { kind: 'computed', ...computed };
  const missingInfo = missingAnchorLabel(rule.triggerEvent);
  const lowerBound = rule.earliestFrom && resolveDirectiveRuleAnchor(state, events, rule.earliestFrom);
  if (!lowerBound) return { kind: 'unknown', rule, missingInfo };
  const { date, yearDataMissing } = countRule(rule, lowerBound);
  return { kind: 'earliest', notBefore: date, rule, anchorDate: lowerBound, yearDataMissing, missingInfo };
}

/** The date of a resolution, for the kinds that have one. */
export function resolvedDate(resolved: ResolvedDueDate): string | undefined {
  return resolved.kind === 'explicit' || resolved.kind === 'internal' || resolved.kind === 'computed'
    ? resolved.date
    : undefined;
}

/**
 * The date that counts for a directive as a whole: the earliest date among the responsible parties
 * still to act, each at its personal date or, without one, at the directive's resolved date; the
 * resolved date when no party still owes it. While all parties keep the directive's date this is
 * the resolved date; once their dates differ it is the earliest one still owed.
 */
export function effectiveDirectiveDueDateInfo(
  state: CaseState,
  directive: Directive,
  events: readonly CaseEvent[],
): EffectiveDueDate | undefined {
  const resolved = resolveDirectiveDueDate(state, directive, events);
  const date = resolvedDate(resolved);
  const fallback: EffectiveDueDate | undefined =
    date === undefined ? undefined : { date, yearDataMissing: resolved.kind === 'computed' && resolved.yearDataMissing };
  let earliest: EffectiveDueDate | undefined;
  for (const party of partyDirectiveStates(state, directive, events)) {
    if (!partyStillToAct(party.state)) continue;
    const candidate =
      party.personalDueDate !== undefined ? { date: party.personalDueDate, yearDataMissing: false } : fallback;
    if (candidate && (earliest === undefined || candidate.date < earliest.date)) earliest = candidate;
  }
  return earliest ?? fallback;
}

export function effectiveDirectiveDueDate(
  state: CaseState,
  directive: Directive,
  events: readonly CaseEvent[],
): string | undefined {
  return effectiveDirectiveDueDateInfo(state, directive, events)?.date;
}

/** "נקבע בהחלטה מיום <date>" for a court decision with its date, else "עודכן ידנית". */
export function dueDateProvenanceText(reason: ChangeReason | undefined, decisionDate: string | undefined): string {
  if (reason !== undefined && DECISION_DATE_REASONS.includes(reason) && decisionDate) {
    return `נקבע בהחלטה מיום ${formatDate(decisionDate)}`;
  }
  return 'עודכן ידנית';
}

/**
 * Where a changed own date came from; nothing for a date set when the directive was created. The
 * resolution carries the reason and decision date of the directive's own date as the events set them.
 */
export function directiveDueDateProvenance(_directive: Directive, resolved: ResolvedDueDate): string | undefined {
  if (resolved.kind !== 'explicit' && resolved.kind !== 'internal') return undefined;
  if (resolved.changeReason === undefined) return undefined;
  return dueDateProvenanceText(resolved.changeReason, resolved.decisionDate);
}

/**
 * Whole days from today's local calendar date to the date, counted in calendar days so a
 * daylight-saving change never shifts it; negative for past dates, undefined for text that is no date.
 */
export function daysUntilDue(date: string, now: Date = new Date()): number | undefined {
  return daysFromToday(date, now) ?? undefined;
}

/** A due date is overdue once it lies before today's local date; on its own day it is due today. */
export function isDueDateOverdue(date: string, now: Date = new Date()): boolean {
  const days = daysUntilDue(date, now);
  return days !== undefined && days < 0;
}
