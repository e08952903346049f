/* global window */
// An in-memory core behind the window's bridge for the browser runs in desktop mode: one case, its
// events and its documents, with the failures a test scripts (counted down: the first n calls fail).
// Installed with page.addInitScript(fakeDocumentCore, options); it runs in the page, so it must stay
// self-contained. window.__CORE__ holds the maps, the commands called (`log`) and the ones it did not
// know (`unknown`).

/**
 * @param {{ caseRecord: object, events: object[], documents?: object[], pdf: number[],
 *           picked: { path: string, filename: string }[],
 *           failures?: { pick?: number, createAfterStoring?: number } }} options
 */
export function fakeDocumentCore({ caseRecord, events: firstEvents, documents: firstDocuments = [], pdf, picked, failures: scripted = {} }) {
  const cases = new Map([[caseRecord.id, caseRecord]]);
  const events = new Map(firstEvents.map((e) => [e.id, e]));
  const documents = new Map(firstDocuments.map((d) => [d.id, d]));
  const associations = new Map();
  const failures = { pick: 0, createAfterStoring: 0, ...scripted };
  const log = [];
  const unknown = [];
  window.__CORE__ = { events, documents, associations, log, unknown };
  window.__ORVALIN_DESKTOP__ = true;
  const pickedFiles = () => picked.map((file) => ({ ...file, sizeBytes: pdf.length }));
  const handlers = {
    check_db_ready: () => null,
    get_document_recovery_warnings: () => [],
    get_max_document_size_bytes: () => 52_428_800,
    list_cases: () => [...cases.values()],
    get_case: ({ caseId }) => cases.get(caseId) ?? null,
    get_events_for_case: ({ caseId }) => [...events.values()].filter((e) => e.caseId === caseId),
    // The list rows: no row kept, so every case comes with its events and the page derives its row.
    get_case_list_rows: () =>
      [...cases.values()].map((caseRecord) => ({ caseRecord, revision: 1, events: [...events.values()].filter((e) => e.caseId === caseRecord.id) })),
    put_case_list_summaries: ({ summaries }) => summaries.length,
    add_event: ({ event }) => {
      if (events.has(event.id)) throw { kind: 'DatabaseError', message: 'UNIQUE constraint failed: events.id' };
      events.set(event.id, event);
      return null;
    },
    update_event: ({ event }) => (events.set(event.id, event), null),
    delete_event: ({ eventId }) => (events.delete(eventId), null),
    pick_pdf_file: () => {
      if (failures.pick-- > 0) throw { kind: 'Io', message: 'the dialog could not be shown' };
      return pickedFiles()[0];
    },
    pick_pdf_files: () => {
      if (failures.pick-- > 0) throw { kind: 'Io', message: 'the dialog could not be shown' };
      return pickedFiles();
    },
    create_document: ({ input }) => {
      if (documents.has(input.id)) throw { kind: 'Validation', message: 'exists' };
      const { associations: items, ...fields } = input;
      documents.set(input.id, { ...fields, mimeType: 'application/pdf', sizeBytes: pdf.length, checksumSha256: 'x', updatedAt: input.createdAt });
      associations.set(input.id, items.map((a) => ({ ...a, documentId: input.id })));
      // Stored, but the answer is lost on the way back (as after a timeout).
      if (failures.createAfterStoring-- > 0) throw { kind: 'Io', message: 'the answer was lost' };
      return documents.get(input.id);
    },
    get_document_file_bytes: ({ documentId }) => {
      if (!documents.has(documentId)) throw { kind: 'NotFound', message: 'המסמך לא נמצא.' };
      return new Uint8Array(pdf).buffer;
    },
    update_document_metadata: ({ document: record, associations: items }) => {
      documents.set(record.id, record);
      associations.set(record.id, items);
      return null;
    },
    delete_document: ({ documentId }) => {
      documents.delete(documentId);
      associations.delete(documentId);
      return null;
    },
    list_documents_for_case: ({ caseId }) => [...documents.values()].filter((d) => d.caseId === caseId),
    get_associations_for_case: () => [...associations.values()].flat(),
  };
  window.__ORVALIN_BRIDGE__ = {
    invoke(command, args) {
      log.push(command);
      const handler = handlers[command];
      if (!handler) {
        unknown.push(command);
        return Promise.reject(`Command ${command} not found`);
      }
      try {
        const value = handler(args ?? {});
        return Promise.resolve(value instanceof ArrayBuffer ? value : JSON.parse(JSON.stringify(value)));
      } catch (failure) {
        return Promise.reject(failure);
      }
    },
  };
}
