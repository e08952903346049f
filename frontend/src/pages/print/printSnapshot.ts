// The text of the printed case snapshot, computed from the state: the heading, the production date,
// the summary, the reliefs, each respondent's position and what the court is waiting for. With names
// left out, every party is named by its position ("משיב 2", "העותר"); relief labels are kept.

import type { CaseEvent, CaseState } from '../../domain/types';
import { procedureVocabulary, RELIEF_STATUS_LABELS } from '../../domain/vocabulary';
import { defaultRespondentLabel } from '../../domain/factories';
import { caseSummaryLine } from '../../domain/labels';
import { actionRequiredRows } from '../../domain/actionRequiredRows';
import { partyActionSummary, partySummaryLabel } from '../../domain/directivePartyMatrix';
import { formatDate } from '../../domain/formatDate';
import { directiveDateGroups, owedOnPersonalDates } from '../../domain/directiveDateGroups';
import { isolated, joinNames } from '../../domain/hebrewText';

export interface PrintOptions {
  omitNames: boolean;
  omitDates: boolean;
}

export interface PrintSnapshot {
  heading: string;
  /** "הופק: <date>", absent when dates are left out. */
  producedLine?: string;
  summary: string;
  reliefLines: string[];
  respondentSectionTitle: string;
  respondentLines: string[];
  directiveLines: string[];
}

export const NO_OPEN_DIRECTIVES_LINE = 'אין הוראות פתוחות';
export const PRINT_FOOTER = 'מסמך זה לסיוע מקצועי בלבד ואינו ייעוץ משפטי. הופק על ידי "Orvalin".';

/**
 * The snapshot's text. `today` is the user's local calendar date (YYYY-MM-DD): a snapshot made at
 * 01:00 in Israel carries that day, not the UTC day before.
 */
export function printSnapshot(
  state: CaseState,
  events: readonly CaseEvent[],
  options: PrintOptions,
  today: string,
): PrintSnapshot {
  const { omitNames, omitDates } = options;
  const procedureType = state.case.procedureType;
  const respondentName = (index: number) =>
    isolated(omitNames ? defaultRespondentLabel(index, procedureType) : state.respondents[index]!.label);

  const respondentLines = state.respondents.map((respondent, index) => {
    const summary = partyActionSummary(state, events, respondent.id);
    let line = `${respondentName(index)} — ${partySummaryLabel(summary).label}`;
    if (summary.kind === 'joined_no_further_action') {
      const joinedIndex = state.respondents.findIndex((r) => r.id === summary.joinedRespondentId);
      if (joinedIndex >= 0) line += ` (${respondentName(joinedIndex)})`;
    }
    return line;
  });

  // In the case page's order: what is owed soonest (or is overdue) first.
  const rows = actionRequiredRows(state, events, omitNames).map((entry) => entry.row);
  const directiveLines =
    rows.length === 0
      ? [NO_OPEN_DIRECTIVES_LINE]
      : rows.map((row) => {
          // Parties that owe the directive on dates of their own (an extension for some of them) are
          // printed each with its date, never all under the directive's date.
          const directive = omitDates ? undefined : state.directives.find((d) => d.id === row.directiveId);
          const groups = directive ? directiveDateGroups(state, directive, events, omitNames) : [];
          if (owedOnPersonalDates(groups)) {
            const parts = groups.map((group) => {
              const who = group.pendingLabels.length > 0 ? joinNames(group.pendingLabels) : '—';
              return group.kind === 'computed' ? who : `${who} (עד ${formatDate(group.date)})`;
            });
            return `${isolated(row.label)} — ממתין ל: ${parts.join('; ')}`;
          }
          const pending = row.pendingLabels.length > 0 ? joinNames(row.pendingLabels) : '—';
          const due = !omitDates && row.dueDate !== undefined ? ` (עד ${formatDate(row.dueDate)})` : '';
          return `${isolated(row.label)} — ממתין ל: ${pending}${due}`;
        });

  const snapshot: PrintSnapshot = {
    heading: omitNames ? 'הליך' : isolated(state.case.alias),
    summary: caseSummaryLine(state, omitNames, events),
    reliefLines: state.reliefs.map((relief) => `${isolated(relief.label)} — ${RELIEF_STATUS_LABELS[relief.status]}`),
    respondentSectionTitle: `מצב ${procedureVocabulary(procedureType).respondentSectionTitle}`,
    respondentLines,
    directiveLines,
  };
  if (!omitDates) snapshot.producedLine = `הופק: ${formatDate(today)}`;
  return snapshot;
}
