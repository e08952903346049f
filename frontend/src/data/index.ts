// The data layer's entry: the command wrapper, the change bus, the documents API and the case repository.

export { invokeCommand, COMMAND_TIMEOUT_MS, CommandTimeoutError } from './invokeCommand';
export { onDataChanged, notifyDataChanged, dataChangeBus } from './dataChangeBus';
export * as documentsApi from './documentsApi';
export { caseRepository } from './caseRepository';
export type { CaseRepository } from './caseRepository';
export type * from './documentRecords';
