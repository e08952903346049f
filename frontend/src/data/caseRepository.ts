// The case repository the screens use. The implementation (the core's commands inside the application
// window, IndexedDB in an ordinary browser) is chosen by the desktop flag and loaded on the first call;
// the same module then serves every later call, and a failed load fails every later call the same way.

import { isDesktop } from './hostRuntime';
import type { CaseRepository } from './caseRepositoryTypes';

export type { CaseRepository } from './caseRepositoryTypes';

let loading: Promise<CaseRepository> | undefined;

function implementation(): Promise<CaseRepository> {
  loading ??= isDesktop
    ? import('./caseRepositoryDesktop').then((m) => m.desktopCaseRepository)
    : import('./caseRepositoryBrowser').then((m) => m.browserCaseRepository);
  return loading;
}

type Operation = keyof CaseRepository;

function forward<K extends Operation>(name: K): CaseRepository[K] {
  const call = async (...args: unknown[]) => {
    const repository = await implementation();
    return (repository[name] as (...a: unknown[]) => Promise<unknown>)(...args);
  };
  return call as unknown as CaseRepository[K];
}

export const caseRepository: CaseRepository = {
  listCases: forward('listCases'),
  getCase: forward('getCase'),
  createCase: forward('createCase'),
  updateCase: forward('updateCase'),
  getEventsForCase: forward('getEventsForCase'),
  addEvent: forward('addEvent'),
  updateEvent: forward('updateEvent'),
  voidEvent: forward('voidEvent'),
  deleteEvent: forward('deleteEvent'),
  deleteCase: forward('deleteCase'),
  deleteAllData: forward('deleteAllData'),
  importCaseBundle: forward('importCaseBundle'),
  replaceAllData: forward('replaceAllData'),
};
