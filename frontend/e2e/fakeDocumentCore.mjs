/* global window, crypto, TextEncoder */
// An in-memory core behind the window's bridge for the browser runs in desktop mode: one case, its
// events and its documents, with the failures a test scripts (counted down: the first n calls fail).
// Installed with page.addInitScript(fakeDocumentCore, options); it runs in the page, so it must stay
// self-contained. window.__CORE__ holds the maps, the commands called (`log`) and the ones it did not
// know (`unknown`); `holdFiles()` keeps every answer with a document's bytes until `releaseFiles()`.

/**
 * @param {{ caseRecord: object, events: object[], documents?: object[], pdf: number[],
 *           picked: { path: string, filename: string, sizeBytes?: number }[],
 *           failures?: { pick?: number, createAfterStoring?: number },
 *           unreadable?: Record<string, { kind: string, message: string }> }} options
 *   `unreadable`: documents whose file the core refuses to hand out, with the core's error.
 */
export function fakeDocumentCore({ caseRecord, events: firstEvents, documents: firstDocuments = [], pdf, picked, failures: scripted = {}, unreadable = {} }) {
  const cases = new Map([[caseRecord.id, caseRecord]]);
  const events = new Map(firstEvents.map((e) => [e.id, e]));
  const documents = new Map(firstDocuments.map((d) => [d.id, d]));
  const associations = new Map();
  // The bytes of documents stored from bytes (a restore); the others read as `pdf`.
  const files = new Map();
  const failures = { pick: 0, createAfterStoring: 0, ...scripted };
  const log = [];
  let revision = 1;
  const unknown = [];
  let held = null;
  const holdFiles = () => {
    let release;
    const gate = new Promise((resolve) => (release = resolve));
    held = { gate, release };
  };
  const releaseFiles = () => {
    held?.release();
    held = null;
  };
  window.__CORE__ = { cases, events, documents, associations, log, unknown, holdFiles, releaseFiles };
  window.__ORVALIN_DESKTOP__ = true;
  // The window serves documents on an origin of its own; here the test routes this address of the page's.
  window.__ORVALIN_DOCUMENTS__ = `${window.location.origin}/__document`;
  // A picked file is as large as `pdf` unless the test says how large it is.
  const pickedFiles = () => picked.map((file) => ({ sizeBytes: pdf.length, ...file }));
  const handlers = {
    check_db_ready: () => null,
    get_document_recovery_warnings: () => [],
    get_max_document_size_bytes: () => 52_428_800,
    list_cases: () => [...cases.values()],
    get_case: ({ caseId }) => cases.get(caseId) ?? null,
    get_events_for_case: ({ caseId }) => [...events.values()].filter((e) => e.caseId === caseId),
    // The home list: no row kept, so the page reads every case's sources and derives its row. Every
    // write gives every case a new revision.
    get_case_list_rows: () => [...cases.values()].map(({ id }) => ({ id, revision })),
    get_case_list_sources: ({ caseIds }) => {
      const sources = caseIds
        .filter((id) => cases.has(id))
        .map((id) => ({ caseRecord: cases.get(id), revision, events: [...events.values()].filter((e) => e.caseId === id) }));
      return new TextEncoder().encode(JSON.stringify(sources)).buffer;
    },
    get_record_cases: ({ eventIds, documentIds }) => {
      const held = (ids, records) => [...new Set(ids)].filter((id) => records.has(id)).map((id) => ({ id, caseId: records.get(id).caseId }));
      return { eventCount: events.size, events: held(eventIds, events), documentCount: documents.size, documents: held(documentIds, documents) };
    },
    put_case_list_summaries: ({ summaries }) => summaries.length,
    add_event: ({ event }) => {
      if (events.has(event.id)) throw { kind: 'DatabaseError', message: 'UNIQUE constraint failed: events.id' };
      events.set(event.id, event);
      return null;
    },
    // As the core does: an event never leaves its case.
    update_event: ({ event }) => {
      if (events.get(event.id) && events.get(event.id).caseId !== event.caseId) throw { kind: 'Validation', message: 'שדה חסר או לא תקין: id' };
      events.set(event.id, event);
      return null;
    },
    delete_event: ({ eventId }) => (events.delete(eventId), null),
    pick_pdf_file: () => {
      if (failures.pick-- > 0) throw { kind: 'Io', message: 'the dialog could not be shown' };
      return pickedFiles()[0];
    },
    pick_pdf_files: () => {
      if (failures.pick-- > 0) throw { kind: 'Io', message: 'the dialog could not be shown' };
      return pickedFiles();
    },
    create_document: ({ input, filePath }) => {
      if (documents.has(input.id)) throw { kind: 'Validation', message: 'exists' };
      const { associations: items, ...fields } = input;
      // As large as the file picked at that path said.
      const sizeBytes = pickedFiles().find((file) => file.path === filePath)?.sizeBytes ?? pdf.length;
      documents.set(input.id, { ...fields, mimeType: 'application/pdf', sizeBytes, checksumSha256: 'x', updatedAt: input.createdAt });
      associations.set(input.id, items.map((a) => ({ ...a, documentId: input.id })));
      // Stored, but the answer is lost on the way back (as after a timeout).
      if (failures.createAfterStoring-- > 0) throw { kind: 'Io', message: 'the answer was lost' };
      return documents.get(input.id);
    },
    // As the core does: the size and the checksum from the bytes, the edit time the creation time.
    create_document_from_bytes: async ({ input, fileBytes }) => {
      if (documents.has(input.id)) throw { kind: 'Validation', message: 'exists' };
      const { associations: items, ...fields } = input;
      const bytes = new Uint8Array(fileBytes);
      const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
      const checksumSha256 = [...digest].map((b) => b.toString(16).padStart(2, '0')).join('');
      files.set(input.id, bytes);
      documents.set(input.id, { ...fields, mimeType: 'application/pdf', sizeBytes: bytes.length, checksumSha256, updatedAt: input.createdAt });
      associations.set(input.id, items.map((a) => ({ ...a, documentId: input.id })));
      return documents.get(input.id);
    },
    // As the core does: the stored document of the same case takes the new version whole, in one step.
    replace_document_from_bytes: async ({ input, fileBytes }) => {
      const stored = documents.get(input.id);
      if (!stored) throw { kind: 'NotFound', message: 'המסמך לא נמצא.' };
      if (stored.caseId !== input.caseId) throw { kind: 'Validation', message: 'שדה חסר או לא תקין: caseId' };
      documents.delete(input.id);
      delete unreadable[input.id];
      return handlers.create_document_from_bytes({ input, fileBytes });
    },
    // The documents whose file the core refuses to hand out are the damaged ones.
    check_document_files: ({ documentIds }) =>
      [...new Set(documentIds)].filter((id) => documents.has(id) && unreadable[id]).map((id) => ({ documentId: id, ...unreadable[id] })),
    get_document: ({ documentId }) => documents.get(documentId) ?? null,
    get_associations_for_document: ({ documentId }) => associations.get(documentId) ?? [],
    get_max_total_backup_document_bytes: () => 52_428_800,
    import_case_bundle: ({ caseRecord: record, events: items }) => {
      if (items.some((event) => event.caseId !== record.id)) throw { kind: 'Validation', message: 'שדה חסר או לא תקין: caseId' };
      if (items.some((event) => events.get(event.id) && events.get(event.id).caseId !== record.id)) {
        throw { kind: 'Validation', message: 'שדה חסר או לא תקין: id' };
      }
      cases.set(record.id, record);
      for (const event of items) events.set(event.id, event);
      return null;
    },
    get_document_file_bytes: async ({ documentId }) => {
      if (held) await held.gate;
      if (!documents.has(documentId)) throw { kind: 'NotFound', message: 'המסמך לא נמצא.' };
      if (unreadable[documentId]) throw unreadable[documentId];
      return (files.get(documentId) ?? new Uint8Array(pdf)).slice().buffer;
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
      if (!/^(get|list|check|pick|put_case_list)_/.test(command)) revision += 1;
      const handler = handlers[command];
      if (!handler) {
        unknown.push(command);
        return Promise.reject(`Command ${command} not found`);
      }
      return (async () => {
        const value = await handler(args ?? {});
        return value instanceof ArrayBuffer ? value : JSON.parse(JSON.stringify(value ?? null));
      })();
    },
  };
}
