// The settings' danger zone: deleting all data after the confirmation word. The view lock and the other
// local settings stay as they are.

import { deleteAllDataLine, DeleteAllDataForm } from './DeleteAllData';

export function DangerZoneSection({ onBusyChange }: { onBusyChange?: (busy: boolean) => void }) {
  return (
    <section className="border-t border-line px-5 py-4">
      <details className="rounded-md border border-danger bg-danger-soft">
        <summary className="cursor-pointer rounded-md px-3 py-2 text-sm font-semibold text-danger-dark">
          אזור מסוכן: מחיקת נתונים
        </summary>
        <div className="px-3 pb-3">
          <h3 className="text-base font-bold text-danger-dark">מחיקת כל הנתונים</h3>
          <p className="mt-1 text-sm text-danger-dark">{deleteAllDataLine()}</p>
          <DeleteAllDataForm buttonText="מחק את כל הנתונים" onBusyChange={onBusyChange} />
        </div>
      </details>
    </section>
  );
}
