// The events the date dialogs record: a new due date for a court directive, a new date for a stage of
// the civil timeline, the return of either to the date the rules give, and a stage's recess choice.

import { newCaseEvent, nowIso } from '../../domain/factories';
import { DECISION_DATE_REASONS } from '../../domain/directiveDueDates';
import type { CaseEvent, ChangeReason, Directive, EventPayload, EventType, RecessTreatment } from '../../domain/types';

/** What the user chose in a date dialog; dates are '' until set. */
export interface DateChoice {
  newDate: string;
  reason: ChangeReason | '';
  decisionDate: string;
}

export function needsDecisionDate(reason: ChangeReason | ''): boolean {
  return reason !== '' && DECISION_DATE_REASONS.includes(reason);
}

/** A date and a reason are chosen, and the decision date too where the reason calls for one. */
export function dateChoiceReady(choice: DateChoice): choice is DateChoice & { reason: ChangeReason } {
  if (choice.newDate === '' || choice.reason === '') return false;
  return !needsDecisionDate(choice.reason) || choice.decisionDate !== '';
}

function dateChangePayload(choice: DateChoice & { reason: ChangeReason }): Pick<EventPayload, 'changeReason' | 'decisionDate'> {
  const payload: Pick<EventPayload, 'changeReason' | 'decisionDate'> = { changeReason: choice.reason };
  // A decision date is kept only for the reasons that name a decision: one typed before switching to
  // another reason is not recorded.
  if (needsDecisionDate(choice.reason)) payload.decisionDate = choice.decisionDate;
  return payload;
}

function newEvent(caseId: string, type: EventType, payload: EventPayload, parties: readonly string[] = [], directiveIds: readonly string[] = []): CaseEvent {
  const event = newCaseEvent(caseId, type, nowIso(), {
    actorIds: [...parties],
    targetIds: [...parties],
    relatedDirectiveIds: [...directiveIds],
    payload,
  });
  // A date set by a court decision is the court's act of the decision's day: the history and "ציר הזמן"
  // list it on that day, as they list an order recorded with "ניתן ביום". No date counts from it.
  if (payload.decisionDate !== undefined) event.occurredAt = payload.decisionDate;
  return event;
}

/**
 * A new due date for a directive, set by the given reason, for the given parties (by default every
 * responsible party); the dialog names only those whose date the change is to move.
 */
export function directiveDateEvent(
  caseId: string,
  directive: Directive,
  choice: DateChoice & { reason: ChangeReason },
  parties: readonly string[] = directive.responsibleActorIds,
): CaseEvent {
  return newEvent(
    caseId,
    'EXTENSION_GRANTED',
    { newDueDate: choice.newDate, newDueDateSource: 'explicit', ...dateChangePayload(choice) },
    parties,
    [directive.id],
  );
}

/** The directive's due date goes back to the one the rules give, for the given parties. */
export function directiveRevertEvent(
  caseId: string,
  directive: Directive,
  parties: readonly string[] = directive.responsibleActorIds,
): CaseEvent {
  return newEvent(caseId, 'EXTENSION_GRANTED', { revertToComputed: true }, parties, [directive.id]);
}

/** A new date for one stage of the civil timeline. */
export function civilStageDateEvent(caseId: string, stageId: string, choice: DateChoice & { reason: ChangeReason }): CaseEvent {
  return newEvent(caseId, 'CIVIL_TIMELINE_STAGE_DATE_SET', {
    civilTimelineStageId: stageId,
    civilTimelineNewDate: choice.newDate,
    ...dateChangePayload(choice),
  });
}

/** The stage's date goes back to the rules (or, for a court-set stage, is removed). */
export function civilStageRevertEvent(caseId: string, stageId: string): CaseEvent {
  return newEvent(caseId, 'CIVIL_TIMELINE_STAGE_DATE_SET', { civilTimelineStageId: stageId, revertToComputed: true });
}

/** How the recess counts for one stage of this case, with the user's reason; nothing without a reason. */
export function civilRecessEvent(caseId: string, stageId: string, treatment: RecessTreatment, reason: string): CaseEvent | undefined {
  const trimmed = reason.trim();
  if (trimmed === '') return undefined;
  return newEvent(caseId, 'CIVIL_TIMELINE_RECESS_TREATMENT_SET', {
    civilTimelineStageId: stageId,
    civilTimelineRecessTreatment: treatment,
    civilTimelineRecessReason: trimmed,
  });
}
