// What the single-case import and the restore must know of the stored events before they judge a file:
// the records and events of the file's own cases as stored, to compare with the file's; the stored case
// of each of the file's event ids that is already stored (an event never leaves its case, so one that
// another case holds is never written); and how many stored events the file does not hold under their
// own case (what a replacement deletes, counted when asked). Nothing of the other cases is read but
// that count: reading every stored case's events took the window some 4 s at 2,000 cases and 18 s at
// 10,000, one request per case through its single command queue (in batches of cases, still 3 s and
// 6 s: the time went to carrying and parsing every event's text).
//
// Inside the window the core answers which case holds each of the file's event ids, with the count
// (`get_record_cases`), and the file's cases are read in batches (`get_case_list_sources`); in a
// browser one read transaction of IndexedDB looks the ids up, reads the cases and counts the store.

import type { CoreListSource } from '../data/caseListSources';
import { isDesktop } from '../data/hostRuntime';
import { invokeCommand } from '../data/invokeCommand';
import { getRecordCases, RECORD_CASES_BATCH, type HeldRecord } from '../data/recordCases';
import type { CaseEvent, CaseRecord } from '../domain/types';

/** The records of a file as the reader needs them. */
export interface FileEvents {
  /** The file's cases. */
  caseIds: ReadonlySet<string>;
  /** Each event of the file with its case, by the event's id (a file holds each id once). */
  eventCase: ReadonlyMap<string, string>;
  /** Whether `notInFile` is wanted (counting a browser's store takes a while at 10,000 cases). */
  countNotInFile: boolean;
}

/** What is stored, as far as the file's judgement needs it. */
export interface StoredEventsOfFile {
  /** The file's cases that are stored, as stored. */
  caseRecords: Map<string, CaseRecord>;
  /** The stored events of each of those cases, in full. */
  eventsByCase: Map<string, CaseEvent[]>;
  /** The stored case of each of the file's event ids that is stored. */
  caseOfEvent: Map<string, string>;
  /** How many stored events the file does not hold under their own case, when asked. */
  notInFile?: number;
}

/** Reads what is stored of a file's cases and events. */
export type StoredEventReader = (file: FileEvents) => Promise<StoredEventsOfFile>;

/** The file's cases and events in the form the reader takes. */
export function fileEventsOf(
  caseIds: Iterable<string>,
  events: readonly { id: string; caseId: string }[],
  { countNotInFile = false }: { countNotInFile?: boolean } = {},
): FileEvents {
  return { caseIds: new Set(caseIds), eventCase: new Map(events.map((event) => [event.id, event.caseId])), countNotInFile };
}

/**
 * The owners of the file's stored ids, and what a replacement deletes: every stored record but those
 * the file holds under the case they are stored under. Both readers count through here.
 */
export function heldByCases(
  fileCase: ReadonlyMap<string, string>,
  held: Iterable<HeldRecord>,
  storedCount: number,
): { caseOf: Map<string, string>; notInFile: number } {
  const caseOf = new Map<string, string>();
  let heldInFile = 0;
  for (const { id, caseId } of held) {
    caseOf.set(id, caseId);
    if (fileCase.get(id) === caseId) heldInFile += 1;
  }
  return { caseOf, notInFile: storedCount - heldInFile };
}

/**
 * Cases per `get_case_list_sources` request when the file's cases are read: 100 cases of 50 events are
 * some 1.5 MB of text, read and let go one batch after another (the core takes up to 5,000 ids).
 */
export const CORE_READ_BATCH = 100;

/**
 * Inside the window: the owners and the count in one request (for up to 20,000 ids), the file's cases
 * in batches. `batches` sizes the requests (tests make them small).
 */
export async function readStoredEventsFromCore(
  file: FileEvents,
  batches: { cases: number; ids: number } = { cases: CORE_READ_BATCH, ids: RECORD_CASES_BATCH },
): Promise<StoredEventsOfFile> {
  const { held, count } = await getRecordCases('events', [...file.eventCase.keys()], batches.ids);
  const { caseOf, notInFile } = heldByCases(file.eventCase, held, count);
  const stored: StoredEventsOfFile = { caseRecords: new Map(), eventsByCase: new Map(), caseOfEvent: caseOf };
  // The core counts with every answer.
  if (file.countNotInFile) stored.notInFile = notInFile;
  const caseIds = [...file.caseIds];
  for (let start = 0; start < caseIds.length; start += batches.cases) {
    const answer = await invokeCommand<ArrayBuffer>('get_case_list_sources', { caseIds: caseIds.slice(start, start + batches.cases) });
    // A case that is not stored is not in the answer.
    for (const source of JSON.parse(new TextDecoder().decode(answer)) as CoreListSource[]) {
      stored.caseRecords.set(source.caseRecord.id, source.caseRecord);
      stored.eventsByCase.set(source.caseRecord.id, source.events);
    }
  }
  return stored;
}

/** The reader of this mode: the core's inside the window, IndexedDB's in a browser. */
export const readStoredEvents: StoredEventReader = async (file) => {
  if (isDesktop) return readStoredEventsFromCore(file);
  const [{ browserDb }, { readStoredEventsFromBrowser }] = await Promise.all([
    import('../data/browserDb'),
    import('./storedEventsBrowser'),
  ]);
  return readStoredEventsFromBrowser(browserDb(), file);
};
