// The list row of a case on the home page: its status, nearest due date, urgency and next action.

import { deriveCaseState } from './deriveCaseState';
import { daysUntilDue, effectiveDirectiveDueDateInfo } from './directiveDueDates';
import { hasActiveInterimMeasure, isOpenDirective } from './directivePartyMatrix';
import { actionRequiredRows, focusRow } from './actionRequiredRows';
import { caseOverallStatus, OVERALL_STATUS_LABELS, type OverallStatus } from './overallStatus';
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

/** The list row of one case; `events` are the case's events as loaded, of any status. */
export function summarizeCase(caseRecord: CaseRecord, events: readonly CaseEvent[], now: Date = new Date()): CaseSummary {
  const state = deriveCaseState(caseRecord, [...events]);

  let updatedAt = caseRecord.createdAt;
  let latest: string | undefined;
  for (const event of events) {
    if (event.caseId !== caseRecord.id || event.status !== 'active') continue;
    if (latest === undefined || event.recordedAt > latest) latest = event.recordedAt;
  }
  if (latest !== undefined) updatedAt = latest;

  let nearest: { date: string; label: string; yearDataMissing: boolean } | undefined;
  for (const directive of state.directives) {
    if (!isOpenDirective(directive)) continue;
    const due = effectiveDirectiveDueDateInfo(state, directive, events);
    if (!due) continue;
    if (nearest === undefined || due.date < nearest.date) {
      nearest = { date: due.date, label: directive.label, yearDataMissing: due.yearDataMissing };
    }
  }

  const overallStatus = caseOverallStatus(state);
  const days = nearest ? daysUntilDue(nearest.date, now) : undefined;
  const summary: CaseSummary = {
    id: caseRecord.id,
    alias: caseRecord.alias,
    procedureType: procedureVocabulary(caseRecord.procedureType).displayLabel,
    stageLabel: OVERALL_STATUS_LABELS[overallStatus],
    overallStatus,
    isConcluded: state.isConcluded,
    liveReliefCount: state.reliefs.filter((r) => r.status === 'live').length,
    activeDirectiveCount: state.directives.filter(isOpenDirective).length,
    hasActiveInterim: hasActiveInterimMeasure(state),
    isOverdue: days !== undefined && days < 0,
    urgency: computeUrgency(days, state.isConcluded),
    updatedAt,
  };
  if (caseRecord.courtGeneral !== undefined) summary.courtGeneral = caseRecord.courtGeneral;
  if (nearest) {
    summary.nearestDueDate = nearest.date;
    summary.nearestDueDateLabel = nearest.label;
    if (nearest.yearDataMissing) summary.nearestDueDateYearDataMissing = true;
    if (days !== undefined) summary.daysUntilDue = days;
  }
  // The same directive the case page puts forward (fewest blockers, then the soonest date), so the row
  // never names a distant directive beside the date of another that is due sooner or overdue.
  const next = focusRow(actionRequiredRows(state, events))?.row;
  if (next) {
    summary.nextActionLabel = next.label;
    summary.nextActionResponsible = next.pendingLabels.join(', ');
  }
  return summary;
}
