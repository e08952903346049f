// What the backup and the restore read and write: the case repository and, inside the application
// window, the document operations (browser mode has no documents). Tests hand in their own.

import { caseRepository } from '../data/caseRepository';
import type { CaseRepository } from '../data/caseRepositoryTypes';
import * as documentsApi from '../data/documentsApi';
import { isDesktop } from '../data/hostRuntime';
import { readStoredEvents, type StoredEventReader } from './storedEvents';

export type DocumentOperations = Pick<
  typeof documentsApi,
  | 'listDocumentsForCase'
  | 'getDocumentCases'
  | 'getAssociationsForCase'
  | 'getDocumentFileBytes'
  | 'getMaxTotalBackupDocumentBytes'
  | 'createDocumentFromBytes'
  | 'replaceDocumentFromBytes'
  | 'checkDocumentFiles'
  | 'replaceAllDataFull'
>;

export interface BackupDeps {
  cases: CaseRepository;
  /** Reads what the restore judges a file's cases and events against (`readStoredEvents`: this mode's store). */
  storedEvents: StoredEventReader;
  /** Present in desktop mode only. */
  documents: DocumentOperations | null;
  /** Starts preparing the stored documents' texts for the content search, in the background. */
  prepareDocumentTexts?: () => void;
}

export function defaultBackupDeps(): BackupDeps {
  return {
    cases: caseRepository,
    storedEvents: readStoredEvents,
    documents: isDesktop ? documentsApi : null,
    ...(isDesktop ? { prepareDocumentTexts: prepareEveryStoredDocument } : {}),
  };
}

/** A restore brings documents without their text (or with a text of an older reader): all are prepared. */
function prepareEveryStoredDocument(): void {
  void import('../data/documentTextPreparation').then((preparation) => preparation.prepareEveryDocument()).catch(() => {});
}

/** How many reads of the store may be in flight at once: the window answers them one after another,
 * but keeping several requests queued hides each one's round trip. */
export const READ_CONCURRENCY = 16;

/** `fn` over every item with at most `limit` calls at once; the results keep the items' order. */
export async function mapConcurrently<T, R>(
  items: readonly T[],
  fn: (item: T) => Promise<R>,
  limit: number = READ_CONCURRENCY,
): Promise<R[]> {
  const results = new Array<R>(items.length);
  let next = 0;
  const worker = async () => {
    while (next < items.length) {
      const index = next++;
      results[index] = await fn(items[index]!);
    }
  };
  await Promise.all(Array.from({ length: Math.min(limit, items.length) }, worker));
  return results;
}
