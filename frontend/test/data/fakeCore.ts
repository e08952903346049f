// A core in memory that answers the case commands and the home list's two commands as the real one
// does, including its revision rule: every write of a case or its events gives the case a new revision
// from one growing counter, a kept list row is given back only under its stamp at the current revision,
// and a row handed in for an older revision is not kept. Arguments and answers pass as JSON text, as
// through the window's bridge.

import type { DocumentRecord } from '../../src/data/documentRecords';
import type { CaseEvent, CaseRecord } from '../../src/domain/types';
import type { BridgeHandler } from './fakeBridge';

interface KeptRow {
  revision: number;
  stamp: string;
  summary: unknown;
}

export interface FakeCore {
  handle: BridgeHandler;
  cases: Map<string, CaseRecord>;
  events: Map<string, CaseEvent>;
  revisions: Map<string, number>;
  kept: Map<string, KeptRow>;
  /** Stored documents' records (no files): listed by case, and deleted with their case. */
  documents: Map<string, DocumentRecord>;
  /** Makes the next call of this command fail with the core's error object. */
  failNext(command: string): void;
}

const copy = <T>(value: T): T => (value === undefined ? value : (JSON.parse(JSON.stringify(value)) as T));

export function fakeCore(): FakeCore {
  const cases = new Map<string, CaseRecord>();
  const events = new Map<string, CaseEvent>();
  const revisions = new Map<string, number>();
  const kept = new Map<string, KeptRow>();
  const documents = new Map<string, DocumentRecord>();
  const failing = new Set<string>();
  let counter = 0;

  const touch = (...caseIds: string[]) => {
    for (const caseId of new Set(caseIds)) {
      revisions.set(caseId, ++counter);
      kept.delete(caseId);
    }
  };
  const eventsOf = (caseId: string) => [...events.values()].filter((e) => e.caseId === caseId);
  const listCases = () =>
    [...cases.values()].sort((a, b) => (a.createdAt === b.createdAt ? (a.id < b.id ? -1 : 1) : a.createdAt < b.createdAt ? 1 : -1));
  const putEvent = (event: CaseEvent) => {
    events.set(event.id, event);
    touch(event.caseId);
  };
  // An event never leaves its case: a write that would move one is refused, nothing written.
  const invalid = (member: string) => Promise.reject({ kind: 'Validation', message: `שדה חסר או לא תקין: ${member}` });
  const heldElsewhere = (event: CaseEvent) => {
    const previous = events.get(event.id);
    return previous !== undefined && previous.caseId !== event.caseId;
  };
  const clear = () => {
    cases.clear();
    events.clear();
    revisions.clear();
    kept.clear();
  };
  const conflict = () => Promise.reject({ kind: 'Database', message: 'המזהה כבר קיים' });

  const commands: Record<string, (args: Record<string, unknown>) => unknown> = {
    list_cases: () => listCases(),
    get_case: ({ caseId }) => cases.get(caseId as string) ?? null,
    get_events_for_case: ({ caseId }) => eventsOf(caseId as string),
    create_case({ caseRecord, firstEvent }) {
      const record = caseRecord as CaseRecord;
      const event = firstEvent as CaseEvent;
      if (cases.has(record.id) || events.has(event.id)) return conflict();
      cases.set(record.id, record);
      events.set(event.id, event);
      touch(record.id, event.caseId);
      return null;
    },
    update_case({ caseRecord }) {
      const record = caseRecord as CaseRecord;
      cases.set(record.id, record);
      touch(record.id);
      return null;
    },
    add_event({ event }) {
      if (events.has((event as CaseEvent).id)) return conflict();
      putEvent(event as CaseEvent);
      return null;
    },
    update_event({ event }) {
      if (heldElsewhere(event as CaseEvent)) return invalid('id');
      putEvent(event as CaseEvent);
      return null;
    },
    void_event({ eventId }) {
      const found = events.get(eventId as string);
      if (found) putEvent({ ...found, status: 'voided' });
      return null;
    },
    delete_event({ eventId }) {
      const found = events.get(eventId as string);
      if (found) {
        events.delete(found.id);
        touch(found.caseId);
      }
      return null;
    },
    delete_case({ caseId }) {
      for (const event of eventsOf(caseId as string)) events.delete(event.id);
      for (const document of [...documents.values()]) if (document.caseId === caseId) documents.delete(document.id);
      cases.delete(caseId as string);
      revisions.delete(caseId as string);
      kept.delete(caseId as string);
      return null;
    },
    delete_all_data() {
      clear();
      documents.clear();
      return null;
    },
    import_case_bundle({ caseRecord, events: incoming }) {
      const record = caseRecord as CaseRecord;
      const list = incoming as CaseEvent[];
      if (list.some((event) => event.caseId !== record.id)) return invalid('caseId');
      if (list.some(heldElsewhere)) return invalid('id');
      cases.set(record.id, record);
      touch(record.id);
      for (const event of incoming as CaseEvent[]) putEvent(event);
      return null;
    },
    replace_all_data({ cases: incomingCases, events: incomingEvents }) {
      clear();
      for (const record of incomingCases as CaseRecord[]) {
        cases.set(record.id, record);
        touch(record.id);
      }
      for (const event of incomingEvents as CaseEvent[]) putEvent(event);
      return null;
    },
    get_max_total_backup_document_bytes: () => 52_428_800,
    get_max_document_size_bytes: () => 52_428_800,
    list_documents_for_case: ({ caseId }) => [...documents.values()].filter((document) => document.caseId === caseId),
    get_associations_for_case: () => [],
    get_case_list_rows({ stamp }) {
      return listCases().map(({ id }) => {
        const revision = revisions.get(id) ?? 0;
        const row = kept.get(id);
        return row && row.stamp === stamp && row.revision === revision ? { id, revision, summary: row.summary } : { id, revision };
      });
    },
    get_record_cases({ eventIds }) {
      const held = [...new Set(eventIds as string[])].flatMap((id) => {
        const event = events.get(id);
        return event ? [{ id, caseId: event.caseId }] : [];
      });
      // This core holds no documents.
      return { eventCount: events.size, events: held, documentCount: 0, documents: [] };
    },
    get_case_list_sources({ caseIds }) {
      const sources = (caseIds as string[])
        .filter((id) => cases.has(id))
        .map((id) => ({ caseRecord: cases.get(id), revision: revisions.get(id) ?? 0, events: eventsOf(id) }));
      // The real core answers with the bytes of the JSON text.
      return new TextEncoder().encode(JSON.stringify(sources)).buffer;
    },
    put_case_list_summaries({ summaries }) {
      let stored = 0;
      for (const { caseId, revision, stamp, summary } of summaries as { caseId: string; revision: number; stamp: string; summary: unknown }[]) {
        if (!cases.has(caseId) || revision === 0 || revisions.get(caseId) !== revision) continue;
        kept.set(caseId, { revision, stamp, summary });
        stored += 1;
      }
      return stored;
    },
  };
  commands.replace_all_data_full = commands.replace_all_data!;

  return {
    cases,
    events,
    revisions,
    kept,
    documents,
    failNext: (command) => failing.add(command),
    async handle(command, args) {
      if (failing.delete(command)) throw { kind: 'Database', message: 'תקלה במסד הנתונים' };
      const run = commands[command];
      if (!run) throw `Command ${command} not found`;
      const answer = await run(copy(args ?? {}));
      // Bytes go back as they are (an ArrayBuffer of another realm under jsdom fails `instanceof`).
      return Object.prototype.toString.call(answer) === '[object ArrayBuffer]' ? answer : copy(answer);
    },
  };
}
