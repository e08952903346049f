// "הגדרות ונתונים": import of a single-case file, full backup and restore, the view lock and deleting all
// data. While a backup, a restore, an import or a deletion runs, the dialog stays open so that its
// outcome is always seen, and no other of these operations can start.

import { useCallback, useId, useRef, useState } from 'react';
import { Modal } from '../Modal';
import { DangerZoneSection } from './DangerZoneSection';
import { FullBackupSection } from './FullBackupSection';
import { SettingsBusyContext } from './settingsBusy';
import { SingleCaseImportSection } from './SingleCaseImportSection';
import { ViewLockSection } from './ViewLockSection';

export function SettingsDialog({ onClose }: { onClose: () => void }) {
  const titleId = useId();
  const busyCount = useRef(0);
  const [busy, setBusy] = useState(false);
  const onBusyChange = useCallback((running: boolean) => {
    busyCount.current = Math.max(0, busyCount.current + (running ? 1 : -1));
    setBusy(busyCount.current > 0);
  }, []);
  const close = useCallback(() => {
    if (busyCount.current === 0) onClose();
  }, [onClose]);
  const restorePasswordRef = useRef<HTMLInputElement>(null);
  const goToFullRestore = useCallback(() => {
    const field = restorePasswordRef.current;
    field?.scrollIntoView({ block: 'center' });
    field?.focus();
  }, []);

  return (
    <Modal onClose={close} labelledBy={titleId} maxWidth="36rem">
      <div aria-busy={busy}>
        <div className="sticky top-0 z-10 flex items-center justify-between border-b border-line bg-surface px-5 py-3">
          <h2 id={titleId} className="text-lg font-bold">
            הגדרות ונתונים
          </h2>
          <button
            type="button"
            aria-label="סגור"
            title={busy ? 'יש להמתין לסיום הפעולה' : undefined}
            disabled={busy}
            onClick={close}
            className="rounded-md px-2 py-1 text-lg leading-none text-ink hover:bg-surface-sunken disabled:cursor-not-allowed disabled:text-ink-soft"
          >
            ✕
          </button>
        </div>
        <SettingsBusyContext.Provider value={busy}>
          <SingleCaseImportSection onClose={close} onBusyChange={onBusyChange} onGoToFullRestore={goToFullRestore} />
          <FullBackupSection onBusyChange={onBusyChange} restorePasswordRef={restorePasswordRef} />
          <ViewLockSection />
          <DangerZoneSection onBusyChange={onBusyChange} />
        </SettingsBusyContext.Provider>
      </div>
    </Modal>
  );
}
