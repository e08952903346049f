// The day an event happened, as every screen and every count shows and uses it: the date the user gave
// (`occurredAt`) when there is one, else the user's local calendar day of the moment it was recorded.
// A scheduled hearing is the one event whose `occurredAt` is not the day it happened but the day of the
// hearing: it happened on the day it was recorded, and it is shown with its hearing date as such. A
// correction stands on the day of the event it corrects, unless it gives a day of its own.

import { caseEventIndex } from './caseEventIndex';
import { formatDate } from './formatDate';
import { isIsoDate, localDateOfInstant } from './localDate';
import type { CaseEvent } from './types';

type DatedEvent = Pick<CaseEvent, 'occurredAt' | 'recordedAt'> & { type?: CaseEvent['type'] };

function recordedDay(event: Pick<CaseEvent, 'recordedAt'>): string {
  const recorded = typeof event.recordedAt === 'string' ? localDateOfInstant(event.recordedAt) : '';
  return isIsoDate(recorded) ? recorded : '';
}

/**
 * The event's day (YYYY-MM-DD): its `occurredAt` when that is a real calendar date (never for a
 * scheduled hearing, whose `occurredAt` is the hearing's date), else the local day of its
 * `recordedAt`; the empty text when neither gives a real date.
 */
export function eventDay(event: DatedEvent): string {
  if (event.type !== 'HEARING_SCHEDULED' && isIsoDate(event.occurredAt)) return event.occurredAt;
  return recordedDay(event);
}

/** The date of the hearing a scheduled-hearing event set, when it gives a real one. */
export function scheduledHearingDate(event: DatedEvent): string | undefined {
  return event.type === 'HEARING_SCHEDULED' && isIsoDate(event.occurredAt) ? event.occurredAt : undefined;
}

/**
 * The date an event is shown with: "דיון ב-20.1.2027" for a scheduled hearing, else its day
 * (16.3.2026); the empty text when it has none.
 */
export function eventDateText(event: DatedEvent): string {
  const hearing = scheduledHearingDate(event);
  if (hearing !== undefined) return `דיון ב-${formatDate(hearing)}`;
  return formatDate(eventDay(event));
}

/**
 * An event as the lists date it: an active one as it replays (a correction in the place of the event
 * it corrects, on that event's day unless it gives its own), any other as it was stored.
 */
export function eventAsDated(event: CaseEvent, events: readonly CaseEvent[]): CaseEvent {
  if (event.status !== 'active') return event;
  return caseEventIndex(event.caseId, events).eventById(event.id) ?? event;
}

/**
 * Events in the order of the lists, newest first: by day (of each as the lists date it, within all the
 * case's events), and on one day by the moment each was recorded (text order; equal moments keep their
 * order), so a list grouped by day has each day once. An active correction stands at the moment of the
 * event it corrects, as it replays (just above it), so that of two changes of one day the lists put
 * first the one that takes effect last. Events with no day come last. The list given is not changed.
 */
export function eventsNewestFirst<T extends CaseEvent>(events: readonly T[], all: readonly CaseEvent[] = events): T[] {
  const later = (a: string, b: string) => (a < b ? 1 : a > b ? -1 : 0);
  return events
    .map((event) => {
      const dated = eventAsDated(event, all);
      return { event, day: eventDay(dated), moment: dated.recordedAt };
    })
    .sort((a, b) => {
      if (a.day !== b.day) return a.day < b.day ? 1 : -1;
      return later(a.moment, b.moment) || later(a.event.recordedAt, b.event.recordedAt);
    })
    .map(({ event }) => event);
}
