// Changes to stored records that touch only their own field. Each change reads the record as it is
// stored now, changes that one field and writes the record back; the changes run one at a time, so
// two quick changes (two manual dates, a reorder while a stage is saved) both land instead of the
// second writing back a record read before the first was stored.

import type { CaseEvent, CaseRecord, EventStatus } from '../domain/types';
import type { CaseRepository } from './caseRepositoryTypes';
import { caseRepository } from './caseRepository';

export type CaseRecordChange = (current: CaseRecord) => CaseRecord;

/** Thrown when the record is no longer stored: nothing is written. */
export class RecordMissingError extends Error {
  constructor() {
    super('הרשומה לא נמצאה.');
    this.name = 'RecordMissingError';
  }
}

type Repository = Pick<CaseRepository, 'getCase' | 'updateCase' | 'getEventsForCase' | 'updateEvent'>;

export function makeStoredWriter(repository: Repository) {
  let queue: Promise<unknown> = Promise.resolve();
  const serialise = <T>(work: () => Promise<T>): Promise<T> => {
    const run = queue.then(work);
    // A failed change fails its own caller only; the next change still runs.
    queue = run.catch(() => undefined);
    return run;
  };

  return {
    /** Applies one change to the stored case, after every change started before it. */
    changeCase(caseId: string, change: CaseRecordChange): Promise<CaseRecord> {
      return serialise(async () => {
        const current = await repository.getCase(caseId);
        if (!current) throw new RecordMissingError();
        const next = change(current);
        await repository.updateCase(next);
        return next;
      });
    },

    /**
     * Sets one event's status as stored now (a voided event made active again); every other field of
     * the event stays as stored. The core has no command to undo a void, but its event update writes
     * the whole event by id, so the stored event with the status changed is written back with it.
     */
    setEventStatus(caseId: string, eventId: string, status: EventStatus): Promise<CaseEvent> {
      return serialise(async () => {
        const events = await repository.getEventsForCase(caseId);
        const current = events.find((event) => event.id === eventId);
        if (!current) throw new RecordMissingError();
        const next = { ...current, status };
        await repository.updateEvent(next);
        return next;
      });
    },
  };
}

export const storedWriter = makeStoredWriter(caseRepository);
