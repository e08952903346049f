// The settings dialog, loaded when it is first opened (it brings the backup code with it).

import { lazy, Suspense } from 'react';

const Dialog = lazy(() => import('./SettingsDialog').then((m) => ({ default: m.SettingsDialog })));

export function SettingsDialog({ onClose }: { onClose: () => void }) {
  return (
    <Suspense fallback={null}>
      <Dialog onClose={onClose} />
    </Suspense>
  );
}
