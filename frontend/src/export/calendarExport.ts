// Calendar files (iCalendar, .ics) of a case's deadlines: one file with every open directive's dates, or
// a file with one directive's dates. All-day events only, one per date a directive is still owed on,
// each with a UID that stays the same across files and exports; nothing is sent or stored, each click
// builds a new file from the state on screen.
//
// Stored text can never break the file's structure: carriage returns and every other control character
// are removed from each value before it is written (a line feed in a title or description is written
// as the escape "\n"), and an item whose date is not a real calendar date or whose UID would be empty
// is left out rather than written raw.

import type { CaseEvent, CaseState, Directive } from '../domain/types';
import { directiveDateGroups, owedOnPersonalDates } from '../domain/directiveDateGroups';
import { actionRequiredRows } from '../domain/actionRequiredRows';
import { isIsoDate, isIsoInstant } from '../domain/localDate';
import { MAX_ID_LENGTH } from '../domain/schemas';
import { offerDownload } from '../backup/download';
import { isolated, joinNames } from '../domain/hebrewText';

export interface CalendarItem {
  uid: string;
  title: string;
  /** YYYY-MM-DD */
  dateIso: string;
  /** An empty text counts as none. */
  description?: string;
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

/** The longest a line of the file may be, in UTF-8 octets, its line break not counted. */
export const MAX_ICS_LINE_OCTETS = 75;

function utf8Octets(codePoint: number): number {
  // A lone surrogate is written as U+FFFD, three octets, like any other character up to U+FFFF.
  return codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
}

/**
 * One content line folded as calendar programs expect: after at most 75 octets a line break and one
 * space, which the reader removes again, continue it on the next line (the space counts in that line's
 * 75). A break never falls inside a character, so the octets of a Hebrew letter or an emoji stay on
 * one line.
 */
export function foldIcsLine(line: string): string {
  const parts: string[] = [];
  let part = '';
  let octets = 0;
  let room = MAX_ICS_LINE_OCTETS;
  for (const character of line) {
    const size = utf8Octets(character.codePointAt(0)!);
    if (octets + size > room) {
      parts.push(part);
      part = '';
      octets = 0;
      room = MAX_ICS_LINE_OCTETS - 1;
    }
    part += character;
    octets += size;
  }
  parts.push(part);
  return parts.join('\r\n ');
}

/**
 * The calendar text: the header, one event per usable item in the given order, the closing line; each
 * line folded to 75 octets and ended by CR LF, the last one too. Every event of one file carries the
 * same stamp (the current instant unless given).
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
  return lines.map((line) => `${foldIcsLine(line)}\r\n`).join('');
}

// ------------------------------------------------------------------------------------------------
// The items of a case

const KIND_TITLES = {
  computed: 'צפי אוטומטי לבדיקה',
  internal: 'תזכורת פנימית',
  explicit: 'מועד',
} as const;
const COMPUTED_NOTE = 'מועד זה חושב אוטומטית והוא צפי בלבד. יש לאמת אותו מול ההחלטה והדין לפני הסתמכות.';

/** A directive id the records allow (1 to 200 characters); any other is never put into a calendar. */
function usableDirectiveId(id: string): boolean {
  return id.length > 0 && id.length <= MAX_ID_LENGTH;
}

/**
 * The UID of one date of a directive, derived from stable ids only, so the entry is the same in the
 * single-deadline file and in the all-deadlines file and from one export to the next (a calendar
 * program then updates it instead of adding it again): the directive's id for its own date, and the
 * directive's id with the ids of the parties of a personal date.
 */
export function deadlineUid(directiveId: string, personalPartyIds: readonly string[]): string {
  const parties = personalPartyIds.map((id) => `+${id}`).join('');
  return `directive-${directiveId}${parties}@orvalin`;
}

/**
 * The calendar entries of one directive: one per date it is still owed on (its own date, and each
 * personal date an extension gave some of its parties). Every title names the case; when the
 * directive's parties have different dates, each entry names the parties of its date.
 */
export function buildDirectiveItems(state: CaseState, directive: Directive, events: readonly CaseEvent[]): CalendarItem[] {
  if (!usableDirectiveId(directive.id)) return [];
  const groups = directiveDateGroups(state, directive, events).filter((group) => isIsoDate(group.date));
  const split = owedOnPersonalDates(groups);
  const alias = isolated(state.case.alias);
  return groups.map((group) => {
    const kind = group.kind === 'computed' || group.kind === 'internal' ? group.kind : 'explicit';
    const parties = joinNames(group.pendingLabels);
    const named = split && parties.length > 0 ? ` (${parties})` : '';
    const lines = [`תיק: ${alias}`];
    if (kind === 'computed') lines.push(COMPUTED_NOTE);
    if (parties.length > 0) lines.push(`ממתין ל: ${parties}`);
    return {
      uid: deadlineUid(directive.id, group.personalPartyIds),
      title: `${KIND_TITLES[kind]}: ${isolated(directive.label)}${named} — ${alias}`,
      dateIso: group.date,
      description: lines.join('\n'),
    };
  });
}

/**
 * Every open directive's entries, blocked ones included, in the panel's order: the same entries, with
 * the same UIDs, as each directive's own file.
 */
export function buildAllDeadlinesItems(state: CaseState, events: readonly CaseEvent[]): CalendarItem[] {
  return actionRequiredRows(state, events).flatMap(({ directive }) => buildDirectiveItems(state, directive, events));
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

export function deadlineFileName(directiveId: string): string {
  return `orvalin-directive-${safeFileNamePart(directiveId)}.ics`;
}

export function downloadCalendarFile(text: string, fileName: string): void {
  offerDownload(text, fileName, CALENDAR_FILE_TYPE);
}

export function downloadAllDeadlinesCalendar(items: readonly CalendarItem[], caseId: string): void {
  downloadCalendarFile(buildIcsCalendar(items), allDeadlinesFileName(caseId));
}

/** One directive's file: its entries (one per date still owed), with the UIDs of the all-deadlines file. */
export function downloadDeadlineCalendar(items: readonly CalendarItem[], directiveId: string): void {
  downloadCalendarFile(buildIcsCalendar(items), deadlineFileName(directiveId));
}
