// The overall status of a case, from its derived state.

import { openDirectiveRows } from './directivePartyMatrix';
import type { CaseState } from './types';

export const OVERALL_STATUSES = ['concluded', 'awaiting_party', 'awaiting_court', 'in_progress'] as const;
export type OverallStatus = (typeof OVERALL_STATUSES)[number];

export const OVERALL_STATUS_LABELS: Readonly<Record<OverallStatus, string>> = {
  concluded: 'הסתיים',
  awaiting_party: 'ממתין לצד',
  awaiting_court: 'ממתין לבית המשפט',
  in_progress: 'בטיפול',
};

/**
 * Concluded; else waiting for a party when some open directive is not blocked; else waiting for the
 * court when an interim request is pending or a relief is live with no open directive at all; else in
 * progress (so a case whose open directives are all blocked is in progress).
 */
export function caseOverallStatus(state: CaseState): OverallStatus {
  if (state.isConcluded) return 'concluded';
  const rows = openDirectiveRows(state);
  if (rows.some((row) => row.blockedByLabels.length === 0)) return 'awaiting_party';
  const requestPending = state.interimMeasures.some((m) => m.type === 'request_pending' && m.status === 'active');
  const liveRelief = state.reliefs.some((r) => r.status === 'live');
  if (requestPending || (liveRelief && rows.length === 0)) return 'awaiting_court';
  return 'in_progress';
}
