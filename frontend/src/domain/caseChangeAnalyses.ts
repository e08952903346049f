// What the case page answers beside the state itself: what to record next, what changed since the
// last visit, what needs attention now, what waits for the court, and what a new event would change.

import { caseEventIndex, caseEventsAsOf } from './caseEventIndex';
import { reduceCaseEvents, submissionCtaLabel, SUBMISSION_EVENT_TYPES } from './deriveCaseState';
import { directiveDueDateLedger } from './directiveDueDateLedger';
import { daysUntilDue, notBeforeText, resolveDirectiveDueDate, resolvedDate } from './directiveDueDates';
import {
  blockingLabels,
  firstUnblockedOpenDirectiveRow,
  isOpenDirective,
  partyDirectiveStates,
  partyStillToAct,
  petitionerOf,
  respondentOf,
  stateLookup,
  type OpenDirectiveRow,
} from './directivePartyMatrix';
import { directiveDateChangeText, movedDateText } from './directiveDateEdit';
import { eventDay } from './eventDate';
import { formatDate } from './formatDate';
import type { CaseEvent, CaseRecord, CaseState, Directive, EventType, Tone } from './types';
import {
  agreeingWithMeasure,
  DIRECTIVE_STATUS_LABELS,
  INTERIM_MEASURE_TYPE_LABELS,
  interimMeasureStatusLabel,
  RELIEF_STATUS_LABELS,
  REQUEST_DECISION_LABELS,
  respondentStatusLabel,
} from './vocabulary';
import { addedWarningsText, daysAheadText, daysText } from './countTexts';
import { isolated } from './hebrewText';

export interface NextActionSuggestion {
  eventType: EventType;
  directiveId: string;
  label: string;
}

export interface AttentionItem {
  id: string;
  tone: Extract<Tone, 'danger' | 'warn'>;
  text: string;
  /** The date in the text was counted over a year whose Sukkot and Passover recesses are not known. */
  yearDataMissing?: boolean;
}

export type AwaitingCourtKind = 'relief_on_merits' | 'interim_relief_request' | 'extension_request';

export interface AwaitingCourtItem {
  id: string;
  kind: AwaitingCourtKind;
  label: string;
  detail?: string;
}

export const NEXT_ACTION_DEFAULT_EVENT_TYPE: EventType = 'SUPPLEMENT_FILED';
export const NEXT_ACTION_DEFAULT_LABEL = 'רשום עדכון';
export const ATTENTION_WINDOW_DAYS = 7;

/** Stand-in for the responsible party of a directive that names none. */
export const UNASSIGNED_PARTY_ID = 'unassigned';
export const UNASSIGNED_PARTY_LABEL = 'הצד האחראי';

/** The items of a list by id, the first of an id counting (as a search from the start would find it). */
function firstById<T extends { id: string }>(items: readonly T[]): Map<string, T> {
  const byId = new Map<string, T>();
  for (const item of items) if (!byId.has(item.id)) byId.set(item.id, item);
  return byId;
}

/** The filing to record next for the first open directive that is not blocked. */
export function suggestNextAction(state: CaseState, events: readonly CaseEvent[]): NextActionSuggestion | undefined {
  const row = firstUnblockedOpenDirectiveRow(state, false, events);
  return row ? suggestionForDirectiveRow(state, row) : undefined;
}

/** The filing that would answer one open directive. */
export function suggestionForDirectiveRow(state: CaseState, row: OpenDirectiveRow): NextActionSuggestion {
  const kind = row.requiredSubmissionType;
  const eventType = (kind !== undefined ? SUBMISSION_EVENT_TYPES[kind] : undefined) ?? NEXT_ACTION_DEFAULT_EVENT_TYPE;
  const label = submissionCtaLabel(kind, state.case.procedureType) ?? NEXT_ACTION_DEFAULT_LABEL;
  return { eventType, directiveId: row.directiveId, label };
}

/** The directive's own date in a state, as the given events set it. */
function ownDueDate(state: CaseState, directiveId: string, events: readonly CaseEvent[]): string | undefined {
  const directive = stateLookup(state).directiveById.get(directiveId);
  return directive ? directiveDueDateLedger(state, directive, events).own.dueDate : undefined;
}

/**
 * What changed between the moment the user last left the case and now, as Hebrew lines; none
 * without a last-viewed instant. A moved date reads "הוארך" only when it moved later.
 */
export function diffSinceLastVisit(
  caseRecord: CaseRecord,
  events: readonly CaseEvent[],
  lastViewedAt: string | undefined,
): string[] {
  if (!lastViewedAt) return [];
  // The history as the user left it: what was recorded by then, an event corrected since as it stood.
  const eventsThen = caseEventsAsOf(caseRecord.id, events, lastViewedAt);
  const then = reduceCaseEvents(caseRecord, eventsThen);
  const now = reduceCaseEvents(caseRecord, events);
  const lines: string[] = [];
  const respondentsThen = firstById(then.respondents);
  const directivesThen = firstById(then.directives);
  const reliefsThen = firstById(then.reliefs);
  const measuresThen = firstById(then.interimMeasures);

  for (const respondent of now.respondents) {
    const before = respondentsThen.get(respondent.id);
    if (before && before.status !== respondent.status) {
      lines.push(`${isolated(respondent.label)}: ${respondentStatusLabel(respondent.status, caseRecord.procedureType)}`);
    }
  }

  for (const directive of now.directives) {
    const before = directivesThen.get(directive.id);
    if (!before) {
      lines.push(`הוראה חדשה נפתחה: "${isolated(directive.label)}"`);
      continue;
    }
    if (before.status === directive.status) {
      const dateThen = ownDueDate(then, directive.id, eventsThen);
      const dateNow = ownDueDate(now, directive.id, events);
      if (dateNow && dateNow !== dateThen) {
        const movedLater = dateThen !== undefined && dateNow > dateThen;
        lines.push(movedLater ? `המועד להשלמת "${isolated(directive.label)}" הוארך` : `המועד להשלמת "${isolated(directive.label)}" עודכן`);
      }
    } else if (directive.status === 'fulfilled') {
      lines.push(`ההוראה "${isolated(directive.label)}" קוימה`);
    } else if (directive.status === 'cancelled') {
      lines.push(`ההוראה "${isolated(directive.label)}" בוטלה`);
    }
  }

  for (const relief of now.reliefs) {
    const before = reliefsThen.get(relief.id);
    if (before && before.status !== relief.status) {
      lines.push(`סעד "${isolated(relief.label)}" סומן כ"${RELIEF_STATUS_LABELS[relief.status]}"`);
    }
  }

  for (const measure of now.interimMeasures) {
    const before = measuresThen.get(measure.id);
    const typeLabel = INTERIM_MEASURE_TYPE_LABELS[measure.type];
    if (!before) {
      if (measure.type !== 'request_pending' && measure.status === 'active') {
        lines.push(`"${typeLabel}" ${agreeingWithMeasure(measure.type, 'ניתן', 'ניתנה')}`);
      }
    } else if (measure.status === 'superseded' && before.status !== 'superseded') {
      lines.push(`"${typeLabel}" ${agreeingWithMeasure(measure.type, 'בוטל', 'בוטלה')}`);
    }
  }

  if (!then.isConcluded && now.isConcluded) lines.push('ההליך הסתיים');
  return lines;
}

/**
 * The consistency warnings, then for each open directive that is not blocked and that some party
 * still owes: a date that cannot be computed, and each such party's overdue or imminent date. A
 * concluded case has no date items.
 */
export function buildAttentionItems(
  state: CaseState,
  events: readonly CaseEvent[],
  now: Date = new Date(),
): AttentionItem[] {
  const items: AttentionItem[] = state.warnings.map((warning) => ({
    id: warning.id,
    tone: warning.severity === 'needs_review' ? 'danger' : 'warn',
    text: warning.message,
  }));
  if (state.isConcluded) return items;

  const { directiveById } = stateLookup(state);
  // Many parties share a date and a name: each date is counted from today and printed once, each
  // name looked up once.
  const daysTo = new Map<string, number | undefined>();
  const daysUntil = (date: string) => {
    if (!daysTo.has(date)) daysTo.set(date, daysUntilDue(date, now));
    return daysTo.get(date);
  };
  const printed = new Map<string, string>();
  const print = (date: string) => {
    let text = printed.get(date);
    if (text === undefined) {
      text = formatDate(date);
      printed.set(date, text);
    }
    return text;
  };
  const names = new Map<string, string>();
  const nameOf = (actorId: string) => {
    let name = names.get(actorId);
    if (name === undefined) {
      name = respondentOf(state, actorId)?.label ?? petitionerOf(state, actorId)?.label ?? actorId;
      names.set(actorId, name);
    }
    return name;
  };
  // The open directives in the state's order (as openDirectiveRows lists them) that nothing blocks.
  for (const open of state.directives) {
    if (!isOpenDirective(open) || blockingLabels(directiveById, open).length > 0) continue;
    const directive = directiveById.get(open.id);
    if (!directive) continue;

    const parties = partyDirectiveStates(state, directive, events);
    const concerned: { id: string; label: string; personalDueDate?: string }[] =
      parties.length === 0
        ? [{ id: UNASSIGNED_PARTY_ID, label: UNASSIGNED_PARTY_LABEL }]
        : parties
            .filter((party) => partyStillToAct(party.state))
            .map((party) => ({
              id: party.actorId,
              label: nameOf(party.actorId),
              ...(party.personalDueDate !== undefined ? { personalDueDate: party.personalDueDate } : {}),
            }));
    // Nobody still owes this directive: nothing to remind of.
    if (concerned.length === 0) continue;

    const resolved = resolveDirectiveDueDate(state, directive, events);
    // A date known only as the earliest it can fall on is said as such, and nothing is late or due by it.
    if (resolved.kind === 'unknown' || resolved.kind === 'earliest') {
      const earliest = resolved.kind === 'earliest' ? ` (${notBeforeText(resolved.notBefore)})` : '';
      items.push({
        id: `${directive.id}_unknown_date`,
        tone: 'warn',
        text: `לא ניתן לחשב מועד יעד ל"${isolated(directive.label)}" - חסר ${resolved.missingInfo}${earliest}.`,
      });
    }
    const fallback = resolvedDate(resolved);

    for (const party of concerned) {
      const date = party.personalDueDate ?? fallback;
      if (date === undefined) continue;
      const yearDataMissing =
        party.personalDueDate === undefined && resolved.kind === 'computed' && resolved.yearDataMissing;
      const days = daysUntil(date);
      if (days === undefined) continue;
      let item: AttentionItem | undefined;
      if (days < 0) {
        item = {
          id: `${directive.id}_${party.id}_overdue`,
          tone: 'danger',
          text: `${isolated(party.label)} באיחור של ${daysText(-days)} בהגשת "${isolated(directive.label)}" (המועד היה ${print(date)}).`,
        };
      } else if (days <= ATTENTION_WINDOW_DAYS) {
        item = {
          id: `${directive.id}_${party.id}_due_soon`,
          tone: 'warn',
          text: `על ${isolated(party.label)} להגיש "${isolated(directive.label)}" ${daysAheadText(days)} (${print(date)}).`,
        };
      }
      if (!item) continue;
      if (yearDataMissing) item.yearDataMissing = true;
      items.push(item);
    }
  }
  return items;
}

/** Where an event stands in the lists: its day, then its place in the replay. */
interface ListPlace {
  day: string;
  position: number;
}

function comesAfter(a: ListPlace, b: ListPlace): boolean {
  return a.day !== b.day ? a.day > b.day : a.position > b.position;
}

/** What waits for the court: live reliefs, pending interim requests, unanswered extension requests. */
export function listAwaitingCourt(state: CaseState, events: readonly CaseEvent[]): AwaitingCourtItem[] {
  const items: AwaitingCourtItem[] = [];
  for (const relief of state.reliefs) {
    if (relief.status === 'live') {
      items.push({ id: relief.id, kind: 'relief_on_merits', label: relief.label, detail: 'טרם הוכרע' });
    }
  }
  for (const measure of state.interimMeasures) {
    if (measure.type !== 'request_pending' || measure.status !== 'active') continue;
    const details: string[] = [];
    if (measure.requestedAsUrgent) details.push('התבקש כדחוף');
    if (measure.requestResolution === 'partially_granted') details.push('הוכרעה חלקית — חלק מהבקשה עדיין פתוח');
    const item: AwaitingCourtItem = { id: measure.id, kind: 'interim_relief_request', label: 'בקשה לסעד זמני' };
    if (details.length > 0) item.detail = details.join(' · ');
    items.push(item);
  }
  // A request is answered by a grant on one of its directives that came after it: given on a later day
  // than the request was filed, or on the same day and recorded after it (the lists' order), so a
  // request recorded after the grant that answered it is answered still. The latest grant on each
  // directive is all that needs comparing. A corrected request or grant keeps its place and its day.
  const index = caseEventIndex(state.case.id, events);
  const latestGrant = new Map<string, ListPlace>();
  index.replay.forEach((grant, position) => {
    if (grant.type !== 'EXTENSION_GRANTED') return;
    const place = { day: eventDay(grant), position };
    for (const id of grant.relatedDirectiveIds) {
      const known = latestGrant.get(id);
      if (known === undefined || comesAfter(place, known)) latestGrant.set(id, place);
    }
  });
  for (const [position, request] of index.replay.entries()) {
    if (request.type !== 'EXTENSION_REQUESTED') continue;
    const place = { day: eventDay(request), position };
    const answered = request.relatedDirectiveIds.some((id) => {
      const latest = latestGrant.get(id);
      return latest !== undefined && comesAfter(latest, place);
    });
    if (answered) continue;
    const item: AwaitingCourtItem = { id: request.id, kind: 'extension_request', label: 'בקשת ארכה' };
    const related = new Set(request.relatedDirectiveIds);
    const directive = state.directives.find((d) => related.has(d.id));
    if (directive) item.detail = `בקשר ל"${isolated(directive.label)}"`;
    items.push(item);
  }
  return items;
}

/** The events each state of a comparison was derived from. */
export interface ImpactEvents {
  before: readonly CaseEvent[];
  after: readonly CaseEvent[];
}

/**
 * The parties still to act on a directive whose own deadline moves, each from the date it owed to its
 * new one: "המועד של <party> עבור "<directive>" יידחה מ-<date> ל-<date>".
 */
function personalDueDateLines(
  before: CaseState,
  previous: Directive,
  after: CaseState,
  directive: Directive,
  events: ImpactEvents,
): string[] {
  const directiveDateBefore = resolvedDate(resolveDirectiveDueDate(before, previous, events.before));
  const datesBefore = new Map(
    partyDirectiveStates(before, previous, events.before).map((party) => [party.actorId, party.personalDueDate]),
  );
  const lines: string[] = [];
  for (const party of partyDirectiveStates(after, directive, events.after)) {
    if (!partyStillToAct(party.state) || party.personalDueDate === undefined) continue;
    const personalBefore = datesBefore.get(party.actorId);
    if (party.personalDueDate === personalBefore) continue;
    const owedBefore = personalBefore ?? directiveDateBefore;
    if (party.personalDueDate === owedBefore) continue;
    lines.push(
      movedDateText(`המועד של ${isolated(party.label)} עבור "${isolated(directive.label)}"`, owedBefore, party.personalDueDate),
    );
  }
  return lines;
}

/**
 * What saving an event would change: `after` is the state with the event appended. Given the events
 * of both states, a moved deadline is told party by party (whose deadline, and to which day), for the
 * parties still to act; without them, or when no such party's deadline moves, as the directive's.
 */
export function describeEventImpact(before: CaseState, after: CaseState, events?: ImpactEvents): string[] {
  const lines: string[] = [];
  const procedureType = after.case.procedureType;
  const respondentsBefore = firstById(before.respondents);
  const directivesBefore = firstById(before.directives);
  const reliefsBefore = firstById(before.reliefs);
  const measuresBefore = firstById(before.interimMeasures);

  for (const respondent of after.respondents) {
    const previous = respondentsBefore.get(respondent.id);
    if (previous && previous.status !== respondent.status) {
      lines.push(`המצב של ${isolated(respondent.label)} ישתנה ל"${respondentStatusLabel(respondent.status, procedureType)}"`);
    }
  }

  for (const directive of after.directives) {
    const previous = directivesBefore.get(directive.id);
    if (!previous) {
      lines.push(`הוראת "${isolated(directive.label)}" תיפתח`);
    } else if (previous.status === directive.status) {
      const personal = events ? personalDueDateLines(before, previous, after, directive, events) : [];
      if (personal.length > 0) {
        lines.push(...personal);
      } else if (directive.dueDate && directive.dueDate !== previous.dueDate) {
        // From the date it had, its own or the one the rules gave it, as the due-date dialog says it.
        const from = events ? resolvedDate(resolveDirectiveDueDate(before, previous, events.before)) : previous.dueDate;
        lines.push(directiveDateChangeText(directive.label, { ...(from !== undefined ? { from } : {}), to: directive.dueDate }));
      }
    } else if (directive.status === 'fulfilled') {
      lines.push(`הוראת "${isolated(directive.label)}" תיסגר (קוימה)`);
    } else if (directive.status === 'cancelled') {
      lines.push(`הוראת "${isolated(directive.label)}" תבוטל`);
    } else {
      lines.push(`הוראת "${isolated(directive.label)}" תעבור ל"${DIRECTIVE_STATUS_LABELS[directive.status]}"`);
    }
  }

  for (const relief of after.reliefs) {
    const previous = reliefsBefore.get(relief.id);
    if (previous && previous.status !== relief.status) {
      lines.push(`הסעד "${isolated(relief.label)}" יעבור ל"${RELIEF_STATUS_LABELS[relief.status]}"`);
    }
  }

  for (const measure of after.interimMeasures) {
    const previous = measuresBefore.get(measure.id);
    if (!previous) {
      if (measure.type !== 'request_pending' && measure.status === 'active') {
        lines.push(`"${INTERIM_MEASURE_TYPE_LABELS[measure.type]}" ${agreeingWithMeasure(measure.type, 'ייכנס', 'תיכנס')} לתוקף`);
      }
    } else if (previous.status !== measure.status) {
      if (measure.type === 'request_pending') {
        const outcome =
          measure.requestResolution !== undefined
            ? REQUEST_DECISION_LABELS[measure.requestResolution]
            : interimMeasureStatusLabel(measure.status, measure.type);
        lines.push(`הבקשה לסעד זמני ${outcome}`);
      } else if (measure.status === 'superseded') {
        lines.push('האמצעי הזמני הקיים יוחלף');
      }
    }
  }

  if (!before.isConcluded && after.isConcluded) lines.push('ההליך יסומן כסגור');
  const added = after.warnings.length - before.warnings.length;
  if (added > 0) lines.push(addedWarningsText(added));
  return lines;
}
