// The core's answer to which stored case holds each of some event or document ids, with how many are
// stored in all (`get_record_cases`): what an import or a restore judges a file's ids by, without
// reading every stored case.

import { invokeCommand } from './invokeCommand';

/** One of the ids asked about, found stored under `caseId`. */
export interface HeldRecord {
  id: string;
  caseId: string;
}

interface CoreRecordCases {
  eventCount: number;
  events: HeldRecord[];
  documentCount: number;
  documents: HeldRecord[];
}

/** Ids the core takes in one request. */
export const RECORD_CASES_BATCH = 20_000;

/**
 * The stored cases of event or document ids, asked a batch after another, with the number of stored
 * records of that kind (at least one request is made, for the count).
 */
export async function getRecordCases(
  kind: 'events' | 'documents',
  ids: readonly string[],
  batchSize: number = RECORD_CASES_BATCH,
): Promise<{ held: HeldRecord[]; count: number }> {
  const held: HeldRecord[] = [];
  let count = 0;
  let start = 0;
  do {
    const batch = ids.slice(start, start + batchSize);
    start += batchSize;
    const answer = await invokeCommand<CoreRecordCases>('get_record_cases', {
      eventIds: kind === 'events' ? batch : [],
      documentIds: kind === 'documents' ? batch : [],
    });
    held.push(...answer[kind]);
    count = kind === 'events' ? answer.eventCount : answer.documentCount;
  } while (start < ids.length);
  return { held, count };
}
