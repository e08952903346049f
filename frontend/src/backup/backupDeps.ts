// What the backup and the restore read and write: the case repository and, inside the application
// window, the document operations (browser mode has no documents). Tests hand in their own.

import { caseRepository } from '../data/caseRepository';
import type { CaseRepository } from '../data/caseRepositoryTypes';
import * as documentsApi from '../data/documentsApi';
import { isDesktop } from '../data/hostRuntime';

export type DocumentOperations = Pick<
  typeof documentsApi,
  | 'listDocumentsForCase'
  | 'getAssociationsForCase'
  | 'getDocumentFileBytes'
  | 'getMaxTotalBackupDocumentBytes'
  | 'createDocumentFromBytes'
  | 'deleteDocument'
  | 'updateDocumentMetadata'
  | 'replaceAllDataFull'
>;

export interface BackupDeps {
  cases: CaseRepository;
  /** Present in desktop mode only. */
  documents: DocumentOperations | null;
}

export function defaultBackupDeps(): BackupDeps {
  return { cases: caseRepository, documents: isDesktop ? documentsApi : null };
}
