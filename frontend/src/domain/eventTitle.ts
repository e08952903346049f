// The descriptive title of an event where its type's label says too little: what a hearing directive
// ordered and of whom, whom an extension was given to and until when (or whose date a change recorded
// the same way brought forward, set or returned to the rules), which reliefs became moot, and how a
// civil timeline stage was changed. Events of any other kind have no such title. A prefix letter never
// meets a name's own article: "הורה למשיב 1", but "הורה ל"הוועדה"", never "הורה להוועדה".

import { caseEventIndex } from './caseEventIndex';
import { civilStageLabel } from './civilTimeline';
import { directiveDueDateLedger, type PartyDateChangeKind } from './directiveDueDateLedger';
import { dueDateProvenanceText, DECISION_DATE_REASONS } from './directiveDueDates';
import { partyDisplayLabel, stateLookup } from './directivePartyMatrix';
import { formatDate } from './formatDate';
import type { CaseEvent, CaseState } from './types';
import { RECESS_TREATMENT_LABELS } from './vocabulary';
import { isolated, joinHebrewList, joinHebrewListAfterPrefix, joinNames } from './hebrewText';

const LIST_SEPARATOR = ', ';

function responsibleLabels(state: CaseState, ids: readonly string[]): string[] {
  return ids.map((id) => partyDisplayLabel(state, id, false));
}

function partyLabels(state: CaseState, ids: readonly string[]): string {
  return joinNames(responsibleLabels(state, ids), LIST_SEPARATOR);
}

function directivesTitle(state: CaseState, event: CaseEvent): string | undefined {
  const parts = state.directives
    .filter((directive) => directive.createdByEventId === event.id)
    .map((directive) => {
      const ordered =
        directive.responsibleActorIds.length > 0
          ? `בית המשפט הורה ${joinHebrewListAfterPrefix('ל', responsibleLabels(state, directive.responsibleActorIds))} להגיש ${isolated(directive.label)}`
          : `בית המשפט הורה להגיש ${isolated(directive.label)}`;
      return directive.dueDate ? `${ordered} עד ${formatDate(directive.dueDate)}` : ordered;
    });
  return parts.length > 0 ? parts.join('; ') : undefined;
}

function civilStageDateTitle(event: CaseEvent, stage: string): string | undefined {
  const payload = event.payload ?? {};
  if (payload.revertToComputed) return `מועד "${stage}" חושב מחדש לפי התקנות`;
  if (!payload.civilTimelineNewDate) return undefined;
  const changed = `מועד "${stage}" נערך ל-${formatDate(payload.civilTimelineNewDate)}`;
  const reason = payload.changeReason;
  if (reason !== undefined && DECISION_DATE_REASONS.includes(reason)) {
    return `${changed} (${dueDateProvenanceText(reason, payload.decisionDate)})`;
  }
  return changed;
}

/**
 * How the event moved each party it names, as the replay of its directives' dates applied it (in the
 * order the court gave the changes): later, earlier, or set where the party had no date. Nothing for an
 * event no longer in force.
 */
function dateChangeKinds(state: CaseState, event: CaseEvent, events: readonly CaseEvent[]): Map<string, PartyDateChangeKind> {
  const kinds = new Map<string, PartyDateChangeKind>();
  if (event.status !== 'active') return kinds;
  const { directiveById } = stateLookup(state);
  for (const directiveId of event.relatedDirectiveIds) {
    const directive = directiveById.get(directiveId);
    const step = directive && directiveDueDateLedger(state, directive, events).steps.get(event.id);
    for (const move of step ?? []) {
      if (move.kind !== undefined && !kinds.has(move.actorId)) kinds.set(move.actorId, move.kind);
    }
  }
  return kinds;
}

/**
 * "ארכה ניתנה עבור <parties> עד <date>" for the parties it extended; "הוקדם המועד עבור <parties>
 * ל-<date>" and "נקבע מועד עבור <parties>: <date>" for those whose date a change of the due-date
 * dialog (which records its changes as extensions, with their reason) brought forward or set where
 * there was none; "המועד של <parties> נערך ל-<date>" for such a change no longer in force, whose
 * direction the case no longer tells; "המועד של <parties> הוחזר לחישוב לפי התקנות" for a return to the
 * rules' date.
 */
function dateChangeTitle(state: CaseState, event: CaseEvent, events: readonly CaseEvent[]): string | undefined {
  const payload = event.payload ?? {};
  const actors = Array.isArray(event.actorIds) ? event.actorIds : [];
  if (actors.length === 0) return undefined;
  if (payload.revertToComputed === true) return `המועד של ${partyLabels(state, actors)} הוחזר לחישוב לפי התקנות`;
  if (!payload.newDueDate) return undefined;
  const date = formatDate(payload.newDueDate);
  const kinds = dateChangeKinds(state, event, events);
  const edited = payload.changeReason !== undefined;
  const kindOf = (id: string) => kinds.get(id) ?? (edited ? 'edited' : 'extended');
  const of = (kind: PartyDateChangeKind | 'edited') => actors.filter((id) => kindOf(id) === kind);
  const parts: string[] = [];
  const extended = of('extended');
  if (extended.length > 0) parts.push(`ארכה ניתנה עבור ${partyLabels(state, extended)} עד ${date}`);
  const earlier = of('brought_forward');
  if (earlier.length > 0) parts.push(`הוקדם המועד עבור ${partyLabels(state, earlier)} ל-${date}`);
  const set = of('set');
  if (set.length > 0) parts.push(`נקבע מועד עבור ${partyLabels(state, set)}: ${date}`);
  const changed = of('edited');
  if (changed.length > 0) parts.push(`המועד של ${partyLabels(state, changed)} נערך ל-${date}`);
  return parts.join('; ');
}

/**
 * The event's descriptive title in this state, or undefined when its type's label is all there is to
 * say. An active correction speaks of what it replays as (the directives it keeps under the corrected
 * event's id); an event no longer in force has no directives of its own to list.
 */
export function eventTitle(state: CaseState, stored: CaseEvent, events: readonly CaseEvent[] = []): string | undefined {
  const event = stored.status === 'active' ? (caseEventIndex(state.case.id, events).eventById(stored.id) ?? stored) : stored;
  const payload = event.payload ?? {};
  switch (event.type) {
    case 'HEARING_DIRECTIVE_ISSUED':
      return event.status === 'active' ? directivesTitle(state, event) : undefined;
    case 'EXTENSION_GRANTED':
      return dateChangeTitle(state, event, events);
    case 'RELIEF_MARKED_MOOT_CONFIRMED': {
      if (event.relatedReliefIds.length === 0) return undefined;
      const labels = event.relatedReliefIds.map((id) => state.reliefs.find((r) => r.id === id)?.label ?? id);
      const quoted = labels.map((label) => `"${label}"`);
      return labels.length === 1 ? `הסעד ${isolated(quoted[0]!)} התייתר` : `הסעדים ${joinHebrewList(quoted)} התייתרו`;
    }
    case 'CIVIL_TIMELINE_STAGE_DATE_SET':
      if (!payload.civilTimelineStageId) return undefined;
      return civilStageDateTitle(event, civilStageLabel(payload.civilTimelineStageId));
    case 'CIVIL_TIMELINE_RECESS_TREATMENT_SET': {
      const treatment = payload.civilTimelineRecessTreatment;
      if (!payload.civilTimelineStageId || !treatment) return undefined;
      const stage = civilStageLabel(payload.civilTimelineStageId);
      const title = `יחס הפגרה עבור "${stage}": ${RECESS_TREATMENT_LABELS[treatment] ?? treatment}`;
      const reason = payload.civilTimelineRecessReason?.trim();
      return reason ? `${title} (${isolated(reason)})` : title;
    }
    default:
      return undefined;
  }
}
