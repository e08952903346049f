// The days read from a file that a typed day would not pass: an event's own day (a court's "ניתן ביום" or
// "התקיים ביום", a filing's date, a hearing's) judged by the add-event form's own rule for its type. The
// single-case import's question and the restore's preview name each such event with its case; the
// records are written as the file holds them, and the user corrects the day on the case's page.

import { eventTypeLabel } from '../domain/eventCatalog';
import { formatDate } from '../domain/formatDate';
import { isolated } from '../domain/hebrewText';
import { todayLocal } from '../domain/localDate';
import type { CaseEvent, CaseRecord } from '../domain/types';
import { eventDayProblem } from '../pages/casePage/addEventForm';

/** One event of a file whose day a typed one would not pass, as a line that names it and its case. */
export interface FileDayProblem {
  caseId: string;
  eventId: string;
  /** 'ההליך "…", האירוע "פסק דין ניתן": ניתן ביום 5.3.2030. <the form's rule>' */
  text: string;
}

/** The file's events whose day breaks its form's rule, in the order of the file's cases and events. */
export function fileDayProblems(
  cases: readonly CaseRecord[],
  events: readonly CaseEvent[],
  today: string = todayLocal(),
): FileDayProblem[] {
  const caseById = new Map(cases.map((caseRecord) => [caseRecord.id, caseRecord]));
  const problems: FileDayProblem[] = [];
  for (const event of events) {
    const found = eventDayProblem(event, today);
    const caseRecord = caseById.get(event.caseId);
    if (!found || !caseRecord) continue;
    const label = eventTypeLabel(event.type, caseRecord.procedureType);
    problems.push({
      caseId: caseRecord.id,
      eventId: event.id,
      text: `ההליך "${isolated(caseRecord.alias || caseRecord.id)}", האירוע "${label}": ${found.fieldLabel} ${formatDate(event.occurredAt!)}. ${found.problem}`,
    });
  }
  const caseOrder = new Map(cases.map((caseRecord, index) => [caseRecord.id, index]));
  return problems.sort((a, b) => caseOrder.get(a.caseId)! - caseOrder.get(b.caseId)!);
}
