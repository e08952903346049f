import type { RestorePreview } from '../../src/backup/restore';
import { caseRecord } from '../fixtures/cases';

/** A preview of a one-case file against a store that holds two other cases with five events. */
export const restorePreviewFixture: RestorePreview = {
  parsed: {
    cases: [caseRecord('c1')],
    events: [],
    documents: [],
    documentAssociations: [],
    documentFiles: [],
    sourceFormat: 'single-case',
    formatVersion: 1,
    schemaVersion: 1,
    exportedAt: '2026-03-01T08:00:00.000Z',
    documentBytes: new Map(),
  },
  newCaseCount: 1,
  identicalCaseCount: 0,
  conflictingCaseCount: 0,
  newEventCount: 0,
  identicalEventCount: 0,
  conflictingEventCount: 0,
  newDocumentCount: 0,
  identicalDocumentCount: 0,
  conflictingDocumentCount: 0,
  heldByAnotherCase: { events: 0, documents: 0 },
  replaceDeletes: { cases: 2, events: 5, documents: 0 },
  dayProblems: [],
  repairableDocumentCount: 0,
};
