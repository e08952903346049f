import type { CaseEvent, CaseRecord } from '../domain/types';

/** The 13 operations through which the screens read and write cases and events. */
export interface CaseRepository {
  listCases(): Promise<CaseRecord[]>;
  getCase(caseId: string): Promise<CaseRecord | undefined>;
  createCase(caseRecord: CaseRecord, firstEvent: CaseEvent): Promise<void>;
  updateCase(caseRecord: CaseRecord): Promise<void>;
  getEventsForCase(caseId: string): Promise<CaseEvent[]>;
  addEvent(event: CaseEvent): Promise<void>;
  updateEvent(event: CaseEvent): Promise<void>;
  voidEvent(eventId: string): Promise<void>;
  deleteEvent(eventId: string): Promise<void>;
  deleteCase(caseId: string): Promise<void>;
  deleteAllData(): Promise<void>;
  importCaseBundle(caseRecord: CaseRecord, events: CaseEvent[]): Promise<void>;
  replaceAllData(cases: CaseRecord[], events: CaseEvent[]): Promise<void>;
}
