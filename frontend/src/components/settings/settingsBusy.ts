import { createContext, useContext } from 'react';

/**
 * Whether an operation of the settings dialog is running (a backup, a restore, an import or a deletion).
 * While one runs no other may start: a backup taken while a restore or a deletion changes the store
 * would miss what was removed under it and still be reported as saved.
 */
export const SettingsBusyContext = createContext(false);

export function useSettingsBusy(): boolean {
  return useContext(SettingsBusyContext);
}
