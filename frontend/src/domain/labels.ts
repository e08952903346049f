// The headline and one-line summary of a case, and the labels of the derived statuses.

import { actionRequiredRows } from './actionRequiredRows';
import { pendingReliefsText, reviewItemsText } from './countTexts';
import { interimMeasureViews } from './directivePartyMatrix';
import { isolated, joinHebrewList, withoutIsolation, withPrefix } from './hebrewText';
import type { CaseEvent, CaseState } from './types';
import { agreeingWithMeasure, judgmentOutcomeLabel } from './vocabulary';

export { joinHebrewList } from './hebrewText';
export { OVERALL_STATUS_LABELS } from './overallStatus';
export {
  DIRECTIVE_STATUS_LABELS,
  DIRECTIVE_STATUS_TONES,
  INTERIM_MEASURE_STATUS_LABELS,
  interimMeasureStatusLabel,
  JUDGMENT_OUTCOME_LABELS,
  judgmentOutcomeLabel,
  RELIEF_STATUS_LABELS,
  RESPONDENT_STATUS_LABELS,
  respondentStatusLabel,
} from './vocabulary';

export interface CaseHeadline {
  title: string;
  subtitle: string;
}

/**
 * The headline puts forward the directive the case page does (fewest blockers, then the earliest date
 * still owed, with the events' extensions), so a printed summary never names a distant directive while
 * another is overdue.
 */
export function caseHeadline(state: CaseState, genericLabels = false, events: readonly CaseEvent[] = []): CaseHeadline {
  if (state.isConcluded) {
    const tail = 'ראו את פירוט הסעדים וההוראות למצב הסופי.';
    const outcome = state.concludedOutcome;
    return {
      title: 'ההליך הסתיים',
      subtitle: outcome ? `תוצאה: ${judgmentOutcomeLabel(outcome, state.case.procedureType)}. ${tail}` : tail,
    };
  }

  const rows = actionRequiredRows(state, events, genericLabels).map((entry) => entry.row);
  const unblocked = rows.filter((row) => row.blockedByLabels.length === 0);
  const blocked = rows.filter((row) => row.blockedByLabels.length > 0);
  const activeMeasure = interimMeasureViews(state, genericLabels).find((view) => view.status === 'active');
  const liveReliefs = state.reliefs.filter((r) => r.status === 'live');
  const requestPending = state.interimMeasures.some((m) => m.type === 'request_pending' && m.status === 'active');
  const reviewCount = state.warnings.filter((w) => w.severity === 'needs_review').length;

  const first = unblocked[0];
  let title: string;
  if (first) {
    title =
      first.pendingLabels.length > 0
        ? `ממתינים ${withPrefix('ל', isolated(first.label))} ${withPrefix('מ', joinHebrewList(first.pendingLabels))}`
        : `ממתינים להשלמת ${isolated(first.label)}`;
  } else if (blocked[0]) {
    title = `כל ההוראות הפתוחות חסומות — הבאה בתור: ${isolated(blocked[0].label)}`;
  } else if (requestPending) {
    title = 'ממתינים להכרעת בית המשפט בבקשה לסעד זמני';
  } else if (liveReliefs.length > 0) {
    title = 'אין הוראה הממתינה כרגע';
  } else {
    title = 'טרם הוזנו אירועים משמעותיים בהליך זה';
  }

  const sentences: string[] = [];
  if (first) {
    const follower = blocked.find((row) => row.blockedByLabels.includes(first.label));
    if (follower) {
      const responsible =
        follower.responsibleLabels.length > 0 ? joinHebrewList(follower.responsibleLabels) : 'הצד הרלוונטי';
      sentences.push(`לאחר הגשת ${isolated(first.label)}, יהיה על ${responsible} להגיש ${isolated(follower.label)}.`);
    }
  }
  if (liveReliefs.length > 0) {
    sentences.push(pendingReliefsText(liveReliefs.length));
  }
  if (activeMeasure) {
    sentences.push(`${activeMeasure.typeLabel} ${agreeingWithMeasure(activeMeasure.type, 'נותר', 'נותרה')} בתוקף.`);
  }
  if (reviewCount > 0) {
    sentences.push(reviewItemsText(reviewCount));
  }
  return { title, subtitle: sentences.length > 0 ? sentences.join(' ') : 'אין פרטים נוספים כרגע.' };
}

/** The headline as one line: the title, a full stop, a space and the subtitle. */
export function caseSummaryLine(state: CaseState, genericLabels = false, events: readonly CaseEvent[] = []): string {
  const { title, subtitle } = caseHeadline(state, genericLabels, events);
  // A title that ends with a name's own period ("Ltd.") takes no second one.
  return `${title}${withoutIsolation(title).endsWith('.') ? '' : '.'} ${subtitle}`;
}
