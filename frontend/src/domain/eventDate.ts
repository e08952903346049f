// The day an event happened, as every screen and every count shows and uses it: the date the user gave
// (`occurredAt`) when there is one, else the user's local calendar day of the moment it was recorded.

import { isIsoDate, localDateOfInstant } from './localDate';
import type { CaseEvent } from './types';

/**
 * The event's day (YYYY-MM-DD): its `occurredAt` when that is a real calendar date, else the local
 * day of its `recordedAt`; the empty text when neither gives a real date.
 */
export function eventDay(event: Pick<CaseEvent, 'occurredAt' | 'recordedAt'>): string {
  if (isIsoDate(event.occurredAt)) return event.occurredAt;
  const recorded = typeof event.recordedAt === 'string' ? localDateOfInstant(event.recordedAt) : '';
  return isIsoDate(recorded) ? recorded : '';
}
