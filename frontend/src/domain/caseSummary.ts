// The list row of a case on the home page: its status, nearest due date, urgency and next action.

import { deriveCaseState } from './deriveCaseState';
import { daysUntilDue } from './directiveDueDates';
import { hasActiveInterimMeasure, isOpenDirective } from './directivePartyMatrix';
import { actionRequiredRows, focusRow } from './actionRequiredRows';
import { caseOverallStatus, OVERALL_STATUSES, OVERALL_STATUS_LABELS, type OverallStatus } from './overallStatus';
import type { CaseEvent, CaseRecord } from './types';
import { procedureVocabulary } from './vocabulary';

export const URGENCIES = ['concluded', 'none', 'overdue', 'today', 'soon', 'upcoming'] as const;
export type Urgency = (typeof URGENCIES)[number];

/** Days ahead up to which a due date is "soon", and up to which it is "upcoming". */
export const URGENCY_SOON_DAYS = 3;
export const URGENCY_UPCOMING_DAYS = 14;

export interface CaseSummary {
  id: string;
  alias: string;
  /** The procedure's display label ("תביעה אזרחית"), not its identifier. */
  procedureType: string;
  courtGeneral?: string;
  stageLabel: string;
  overallStatus: OverallStatus;
  isConcluded: boolean;
  liveReliefCount: number;
  activeDirectiveCount: number;
  hasActiveInterim: boolean;
  nearestDueDate?: string;
  nearestDueDateLabel?: string;
  /** The nearest date was counted over a year whose Sukkot and Passover recesses are not known. */
  nearestDueDateYearDataMissing?: boolean;
  isOverdue: boolean;
  daysUntilDue?: number;
  urgency: Urgency;
  updatedAt: string;
  nextActionLabel?: string;
  nextActionResponsible?: string;
}

export function computeUrgency(daysUntil: number | undefined, isConcluded: boolean): Urgency {
  if (isConcluded) return 'concluded';
  if (daysUntil === undefined) return 'none';
  if (daysUntil < 0) return 'overdue';
  if (daysUntil === 0) return 'today';
  if (daysUntil <= URGENCY_SOON_DAYS) return 'soon';
  if (daysUntil <= URGENCY_UPCOMING_DAYS) return 'upcoming';
  return 'none';
}

/**
 * A case the list cannot show: its record or its history could not be made into a row (a record
 * without a name, a value of the wrong type, an unknown kind of proceeding, a history the derivation
 * cannot replay). It stands in the list as a plain placeholder, so that one damaged record never hides
 * the others; only what could be read of it is carried.
 */
export interface UnreadableCaseRow {
  id: string;
  unreadable: true;
  /** The record's name, when it is a text that is not blank. */
  alias?: string;
}

/** One entry of the home list: the row of a case, or the placeholder of a case that cannot be shown. */
export type CaseListRow = CaseSummary | UnreadableCaseRow;

export function isUnreadableRow(row: CaseListRow | StoredListRow): row is UnreadableCaseRow {
  return 'unreadable' in row && row.unreadable === true;
}

/** The name of a case as a list shows it: a placeholder's own text when its name cannot be read. */
export const UNREADABLE_CASE_NAME = 'הליך ללא שם';

export function caseRowName(row: CaseListRow | StoredListRow): string {
  return row.alias ?? UNREADABLE_CASE_NAME;
}

/** The placeholder of the case `caseId`, with the name of its record when that can be read. */
export function unreadableCaseRow(caseId: string, caseRecord: unknown): UnreadableCaseRow {
  const row: UnreadableCaseRow = { id: caseId, unreadable: true };
  const alias = typeof caseRecord === 'object' && caseRecord !== null ? (caseRecord as { alias?: unknown }).alias : undefined;
  if (typeof alias === 'string' && alias.trim() !== '') row.alias = alias;
  return row;
}

/** The fields of a list row that no longer hold once the day changes: counted from today at paint time. */
export type TodayDependentSummaryField = 'isOverdue' | 'daysUntilDue' | 'urgency';

/**
 * The part of a case's list row that follows from its record and events alone, never from today: it may
 * be kept between loads, and `paintCaseSummary` adds the rest.
 */
export type StoredCaseSummary = Omit<CaseSummary, TodayDependentSummaryField>;

/** A list entry before it is painted for today. */
export type StoredListRow = StoredCaseSummary | UnreadableCaseRow;

/** The list row of one case; `events` are the case's events as loaded, of any status. */
export function summarizeCase(caseRecord: CaseRecord, events: readonly CaseEvent[], now: Date = new Date()): CaseSummary {
  return paintCaseSummary(storedCaseSummary(caseRecord, events), now);
}

/** The row's fields that count from today: days to the nearest due date, overdue, and urgency. */
export function paintCaseSummary(stored: StoredCaseSummary, now: Date = new Date()): CaseSummary {
  const days = stored.nearestDueDate !== undefined ? daysUntilDue(stored.nearestDueDate, now) : undefined;
  const summary: CaseSummary = {
    ...stored,
    isOverdue: days !== undefined && days < 0,
    urgency: computeUrgency(days, stored.isConcluded),
  };
  if (days !== undefined) summary.daysUntilDue = days;
  return summary;
}

/** The part of the list row that does not depend on today; `events` are the case's events as loaded. */
export function storedCaseSummary(caseRecord: CaseRecord, events: readonly CaseEvent[]): StoredCaseSummary {
  const state = deriveCaseState(caseRecord, [...events]);

  let updatedAt = caseRecord.createdAt;
  let latest: string | undefined;
  for (const event of events) {
    if (event.caseId !== caseRecord.id || event.status !== 'active') continue;
    if (latest === undefined || event.recordedAt > latest) latest = event.recordedAt;
  }
  if (latest !== undefined) updatedAt = latest;

  // The case page's rows, each dated by the earliest date still owed on its directive: the nearest of
  // them (the first in the state's order among equal dates) and the row the page puts forward.
  const rows = actionRequiredRows(state, events);
  const rowOf = new Map(rows.map((entry) => [entry.directive.id, entry]));
  let nearest: { date: string; label: string; yearDataMissing: boolean } | undefined;
  for (const directive of state.directives) {
    const due = isOpenDirective(directive) ? rowOf.get(directive.id) : undefined;
    if (due?.date === undefined) continue;
    if (nearest === undefined || due.date < nearest.date) {
      nearest = { date: due.date, label: directive.label, yearDataMissing: due.yearDataMissing };
    }
  }

  const overallStatus = caseOverallStatus(state);
  const summary: StoredCaseSummary = {
    id: caseRecord.id,
    alias: caseRecord.alias,
    procedureType: procedureVocabulary(caseRecord.procedureType).displayLabel,
    stageLabel: OVERALL_STATUS_LABELS[overallStatus],
    overallStatus,
    isConcluded: state.isConcluded,
    liveReliefCount: state.reliefs.filter((r) => r.status === 'live').length,
    activeDirectiveCount: state.directives.filter(isOpenDirective).length,
    hasActiveInterim: hasActiveInterimMeasure(state),
    updatedAt,
  };
  if (caseRecord.courtGeneral !== undefined) summary.courtGeneral = caseRecord.courtGeneral;
  if (nearest) {
    summary.nearestDueDate = nearest.date;
    summary.nearestDueDateLabel = nearest.label;
    if (nearest.yearDataMissing) summary.nearestDueDateYearDataMissing = true;
  }
  // The same directive the case page puts forward (fewest blockers, then the soonest date), so the row
  // never names a distant directive beside the date of another that is due sooner or overdue.
  const next = focusRow(rows)?.row;
  if (next) {
    summary.nextActionLabel = next.label;
    summary.nextActionResponsible = next.pendingLabels.join(', ');
  }
  return summary;
}

type MemberCheck = (value: unknown) => boolean;

const isText: MemberCheck = (value) => typeof value === 'string';
const isFlag: MemberCheck = (value) => typeof value === 'boolean';
const isCount: MemberCheck = (value) => Number.isSafeInteger(value) && (value as number) >= 0;
const isStatus: MemberCheck = (value) => (OVERALL_STATUSES as readonly unknown[]).includes(value);

/** Every member a kept summary may hold, whether it must be there, and what it must hold. */
const STORED_MEMBERS: Readonly<Record<keyof StoredCaseSummary, { required: boolean; check: MemberCheck }>> = {
  id: { required: true, check: isText },
  alias: { required: true, check: isText },
  procedureType: { required: true, check: isText },
  courtGeneral: { required: false, check: isText },
  stageLabel: { required: true, check: isText },
  overallStatus: { required: true, check: isStatus },
  isConcluded: { required: true, check: isFlag },
  liveReliefCount: { required: true, check: isCount },
  activeDirectiveCount: { required: true, check: isCount },
  hasActiveInterim: { required: true, check: isFlag },
  nearestDueDate: { required: false, check: isText },
  nearestDueDateLabel: { required: false, check: isText },
  nearestDueDateYearDataMissing: { required: false, check: (value) => value === true },
  updatedAt: { required: true, check: isText },
  nextActionLabel: { required: false, check: isText },
  nextActionResponsible: { required: false, check: isText },
};

/**
 * A kept summary of the case `caseId` as read back from a store, when it has exactly the shape that
 * `storedCaseSummary` writes (no member missing, extra, undefined or of another type, and the case's
 * own id); anything else is damaged and gives undefined, so the row is derived again instead.
 */
export function readStoredCaseSummary(value: unknown, caseId: string): StoredCaseSummary | undefined {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return undefined;
  const record = value as Record<string, unknown>;
  for (const key of Object.keys(record)) {
    const member = STORED_MEMBERS[key as keyof StoredCaseSummary];
    if (!Object.hasOwn(STORED_MEMBERS, key) || !member.check(record[key])) return undefined;
  }
  for (const [key, member] of Object.entries(STORED_MEMBERS)) {
    if (member.required && !Object.hasOwn(record, key)) return undefined;
  }
  if (record.id !== caseId) return undefined;
  return { ...record } as unknown as StoredCaseSummary;
}
