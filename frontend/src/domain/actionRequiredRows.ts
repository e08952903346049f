// The open directives in the order the case page shows them: fewest blockers first, then by date,
// rows without a date last. A row's date is the earliest one still owed on the directive: each party
// still to act owes the directive's own date (else the date the rules give it) unless an extension gave
// it a personal date. The header's focus directive is the first row of this order that nothing blocks,
// and the header shows the same date, so the header and the "דורש פעולה" panel never disagree on what
// comes next or by when.

import { resolveDirectiveDueDate, type ResolvedDueDate } from './directiveDueDates';
import { directiveDateGroups } from './directiveDateGroups';
import { openDirectiveRows, type OpenDirectiveRow } from './directivePartyMatrix';
import { suggestionForDirectiveRow, type NextActionSuggestion } from './caseChangeAnalyses';
import type { CaseEvent, CaseState, Directive } from './types';

export interface ActionRequiredRow {
  row: OpenDirectiveRow;
  directive: Directive;
  resolved: ResolvedDueDate;
  /** The earliest date still owed (see above), by which the rows are ordered; absent when there is none. */
  date?: string;
  /** The date is the one the rules give, not one set for the directive or a party. */
  dateIsComputed: boolean;
  /** The computed date was counted over a year whose Sukkot and Passover recesses are not known. */
  yearDataMissing: boolean;
  /**
   * The parties still to act whose personal date the row's date is, when it is not the directive's own
   * (or computed) date; absent otherwise.
   */
  personalLabels?: string[];
}

function compareRows(a: ActionRequiredRow, b: ActionRequiredRow): number {
  const blockers = a.row.blockedByLabels.length - b.row.blockedByLabels.length;
  if (blockers !== 0) return blockers;
  if (a.date === undefined || b.date === undefined) {
    return a.date === b.date ? 0 : a.date === undefined ? 1 : -1;
  }
  return a.date < b.date ? -1 : a.date > b.date ? 1 : 0;
}

/** The rows in the page's order; `genericLabels` names the parties by their position (the printed snapshot). */
export function actionRequiredRows(state: CaseState, events: readonly CaseEvent[], genericLabels = false): ActionRequiredRow[] {
  const rows: ActionRequiredRow[] = [];
  for (const row of openDirectiveRows(state, genericLabels, events)) {
    const directive = state.directives.find((d) => d.id === row.directiveId);
    if (!directive) continue;
    const resolved = resolveDirectiveDueDate(state, directive, events);
    const earliest = directiveDateGroups(state, directive, events)[0];
    const personal = earliest !== undefined && earliest.personalPartyIds.length > 0;
    const dateIsComputed = !personal && earliest?.kind === 'computed';
    const yearDataMissing = dateIsComputed && resolved.kind === 'computed' && resolved.yearDataMissing;
    const entry: ActionRequiredRow = { row, directive, resolved, dateIsComputed, yearDataMissing };
    if (earliest !== undefined) entry.date = earliest.date;
    if (personal) entry.personalLabels = [...earliest.pendingLabels];
    rows.push(entry);
  }
  // Array.prototype.sort is stable: rows that compare equal keep the state's order.
  return rows.sort(compareRows);
}

/** The directive the header puts forward: the first row that nothing blocks. */
export function focusRow(rows: readonly ActionRequiredRow[]): ActionRequiredRow | undefined {
  return rows.find((entry) => entry.row.blockedByLabels.length === 0);
}

/**
 * The filing to record next: the one that answers the focus directive. The header and the add-event
 * dialog offer the same one, never a distant directive while another is due sooner or overdue.
 */
export function suggestedFiling(state: CaseState, events: readonly CaseEvent[]): NextActionSuggestion | undefined {
  const focus = focusRow(actionRequiredRows(state, events));
  return focus ? suggestionForDirectiveRow(state, focus.row) : undefined;
}
