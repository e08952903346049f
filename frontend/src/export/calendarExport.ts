// Calendar files (iCalendar, .ics) of a case's deadlines: one file with every open directive's date, or
// a file with one directive's date. All-day events only; nothing is sent or stored, each click builds a
// new file from the state on screen.
//
// Stored text can never break the file's structure: carriage returns and every other control character
// are removed from each value before it is written (a line feed in a title or description is written
// as the escape "\n"), and an item whose date is not a real calendar date or whose UID would be empty
// is left out rather than written raw.

import type { CaseEvent, CaseState } from '../domain/types';
import { effectiveDirectiveDueDate } from '../domain/directiveDueDates';
import { actionRequiredRows } from '../domain/actionRequiredRows';
import { isIsoDate, isIsoInstant } from '../domain/localDate';
import { MAX_ID_LENGTH } from '../domain/schemas';
import { offerDownload } from '../backup/download';

export interface CalendarItem {
  uid: string;
  title: string;
  /** YYYY-MM-DD */
  dateIso: string;
  /** An empty text counts as none. */
  description?: string;
  /** An instant (ISO 8601 UTC); when absent, the file's own stamp. */
  stamp?: string;
}

export const CALENDAR_FILE_TYPE = 'text/calendar;charset=utf-8';

const CALENDAR_HEADER = [
  'BEGIN:VCALENDAR',
  'VERSION:2.0',
  'PRODID:-//orvalin//velmora//HE',
  'CALSCALE:GREGORIAN',
  'METHOD:PUBLISH',
] as const;

// Every C0 control character except the line feed, DEL, and the C1 controls.
// eslint-disable-next-line no-control-regex
const CONTROL_CHARACTERS = /[\u0000-\u0009\u000B-\u001F\u007F-\u009F]/g;
// eslint-disable-next-line no-control-regex
const CONTROL_CHARACTERS_AND_LINE_FEED = /[\u0000-\u001F\u007F-\u009F]/g;

/** Backslash, ";", "," and line feed escaped, in that order. Nothing else is changed. */
export function escapeIcsText(text: string): string {
  return text.replace(/\\/g, '\\\\').replace(/;/g, '\\;').replace(/,/g, '\\,').replace(/\n/g, '\\n');
}

/** A title or description as written: control characters removed (line feeds kept for the escape), then escaped. */
function icsText(text: string): string {
  return escapeIcsText(text.replace(CONTROL_CHARACTERS, ''));
}

/** A UID as written: not escaped, so every control character, the line feed too, is removed. */
function icsUid(uid: string): string {
  return uid.replace(CONTROL_CHARACTERS_AND_LINE_FEED, '');
}

function icsStamp(stamp: Date): string {
  // YYYY-MM-DDTHH:MM:SS.sssZ → YYYYMMDDTHHMMSSZ, the fraction of the second cut off.
  return `${stamp.toISOString().slice(0, 19).replace(/[-:]/g, '')}Z`;
}

function validStamp(stamp: Date | string | undefined): Date {
  if (stamp instanceof Date && !Number.isNaN(stamp.getTime())) return stamp;
  if (typeof stamp === 'string' && isIsoInstant(stamp)) return new Date(stamp);
  return new Date();
}

/**
 * The calendar text: the header, one event per usable item in the given order, the closing line; lines
 * joined by CR LF with no break after the last one, long lines not folded. Every event of one file
 * carries the same stamp (the current instant unless given).
 */
export function buildIcsCalendar(items: readonly CalendarItem[], stamp: Date | string = new Date()): string {
  const dtstamp = icsStamp(validStamp(stamp));
  const lines: string[] = [...CALENDAR_HEADER];
  for (const item of items) {
    const uid = icsUid(item.uid);
    if (uid.length === 0 || !isIsoDate(item.dateIso)) continue;
    lines.push('BEGIN:VEVENT', `UID:${uid}`, `DTSTAMP:${dtstamp}`);
    lines.push(`DTSTART;VALUE=DATE:${item.dateIso.replace(/-/g, '')}`);
    lines.push(`SUMMARY:${icsText(item.title)}`);
    if (item.description) lines.push(`DESCRIPTION:${icsText(item.description)}`);
    lines.push('END:VEVENT');
  }
  lines.push('END:VCALENDAR');
  return lines.join('\r\n');
}

// ------------------------------------------------------------------------------------------------
// The items of a case

const COMPUTED_ALL_TITLE = 'צפי אוטומטי לבדיקה';
const INTERNAL_ALL_TITLE = 'תזכורת פנימית';
const ACTIVE_ALL_TITLE = 'מועד פעיל';
const COMPUTED_ALL_NOTE = 'מועד זה חושב אוטומטית והוא צפי בלבד. יש לאמת אותו מול ההחלטה והדין לפני הסתמכות.';
const COMPUTED_SINGLE_NOTE =
  'צפי שחושב אוטומטית לפי הכלל המשפטי המוצג בOrvalin. זהו מועד צפוי בלבד, טרם נקבע בהחלטת בית משפט ויש לאמתו לפני הסתמכות.';

/** A directive id the records allow (1 to 200 characters); any other is never put into a calendar. */
function usableDirectiveId(id: string): boolean {
  return id.length > 0 && id.length <= MAX_ID_LENGTH;
}

function pendingLine(pendingLabels: readonly string[]): string | undefined {
  return pendingLabels.length > 0 ? `ממתין ל: ${pendingLabels.join(', ')}` : undefined;
}

/**
 * One item per open directive that has an effective due date, blocked ones included, in the panel's
 * order. Titles mark computed dates and internal reminders; the UID carries the "@orvalin" suffix, so
 * the same directive exported alone stays a separate calendar event.
 */
export function buildAllDeadlinesItems(state: CaseState, events: readonly CaseEvent[]): CalendarItem[] {
  const items: CalendarItem[] = [];
  for (const { row, directive, resolved } of actionRequiredRows(state, events)) {
    if (!usableDirectiveId(directive.id)) continue;
    const kind = resolved.kind;
    const date = effectiveDirectiveDueDate(state, directive, events);
    if (date === undefined || !isIsoDate(date)) continue;
    const kindLabel = kind === 'computed' ? COMPUTED_ALL_TITLE : kind === 'internal' ? INTERNAL_ALL_TITLE : ACTIVE_ALL_TITLE;
    const lines = [`תיק: ${state.case.alias}`];
    if (kind === 'computed') lines.push(COMPUTED_ALL_NOTE);
    const pending = pendingLine(row.pendingLabels);
    if (pending) lines.push(pending);
    items.push({
      uid: `directive-${directive.id}@orvalin`,
      title: `${kindLabel}: ${row.label} — ${state.case.alias}`,
      dateIso: date,
      description: lines.join('\n'),
    });
  }
  return items;
}

/**
 * The item of one directive's own file: the directive's own date (or its computed date when it has
 * none), not a party's personal date. No item for an id or a date the records do not allow.
 */
export function buildDeadlineItem(
  directiveId: string,
  label: string,
  date: string,
  pendingLabels: readonly string[],
  computed: boolean,
): CalendarItem | undefined {
  if (!usableDirectiveId(directiveId) || !isIsoDate(date)) return undefined;
  const lines: string[] = [];
  if (computed) lines.push(COMPUTED_SINGLE_NOTE);
  const pending = pendingLine(pendingLabels);
  if (pending) lines.push(pending);
  const item: CalendarItem = {
    uid: `directive-${directiveId}`,
    title: computed ? `צפי מחושב אוטומטית: ${label}` : `מועד: ${label}`,
    dateIso: date,
  };
  if (lines.length > 0) item.description = lines.join('\n');
  return item;
}

// ------------------------------------------------------------------------------------------------
// Downloads

/**
 * A part of a file name made from stored data (a case or directive id): every character other than
 * Latin letters, digits, "-" and "_" becomes "_", so that no id can add a folder, an extension or a
 * character a file system refuses.
 */
function safeFileNamePart(text: string): string {
  const safe = text.replace(/[^A-Za-z0-9_-]/g, '_');
  return safe.length > 0 ? safe : '_';
}

export function allDeadlinesFileName(caseId: string): string {
  return `orvalin-${safeFileNamePart(caseId)}-deadlines.ics`;
}

export function deadlineFileName(item: CalendarItem): string {
  return `orvalin-${safeFileNamePart(icsUid(item.uid))}.ics`;
}

export function downloadCalendarFile(text: string, fileName: string): void {
  offerDownload(text, fileName, CALENDAR_FILE_TYPE);
}

export function downloadAllDeadlinesCalendar(items: readonly CalendarItem[], caseId: string): void {
  downloadCalendarFile(buildIcsCalendar(items), allDeadlinesFileName(caseId));
}

export function downloadDeadlineCalendar(item: CalendarItem): void {
  downloadCalendarFile(buildIcsCalendar([item], item.stamp ?? new Date()), deadlineFileName(item));
}
