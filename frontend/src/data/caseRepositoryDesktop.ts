// The case repository inside the application window: one core command per operation; every change that
// the core confirms fires the data change bus before the operation resolves.

import type { CaseEvent, CaseRecord } from '../domain/types';
import { invokeCommand } from './invokeCommand';
import { notifyDataChanged } from './dataChangeBus';
import type { CaseRepository } from './caseRepositoryTypes';

export { COMMAND_TIMEOUT_MS } from './invokeCommand';

async function change(command: string, args?: Record<string, unknown>): Promise<void> {
  await invokeCommand(command, args);
  notifyDataChanged();
}

export const desktopCaseRepository: CaseRepository = {
  listCases: () => invokeCommand<CaseRecord[]>('list_cases'),
  async getCase(caseId) {
    const found = await invokeCommand<CaseRecord | null>('get_case', { caseId });
    return found ?? undefined;
  },
  createCase: (caseRecord, firstEvent) => change('create_case', { caseRecord, firstEvent }),
  updateCase: (caseRecord) => change('update_case', { caseRecord }),
  getEventsForCase: (caseId) => invokeCommand<CaseEvent[]>('get_events_for_case', { caseId }),
  addEvent: (event) => change('add_event', { event }),
  updateEvent: (event) => change('update_event', { event }),
  voidEvent: (eventId) => change('void_event', { eventId }),
  deleteEvent: (eventId) => change('delete_event', { eventId }),
  deleteCase: (caseId) => change('delete_case', { caseId }),
  deleteAllData: () => change('delete_all_data'),
  importCaseBundle: (caseRecord, events) => change('import_case_bundle', { caseRecord, events }),
  replaceAllData: (cases, events) => change('replace_all_data', { cases, events }),
};
