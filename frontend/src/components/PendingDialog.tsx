// Stands in for a dialog whose screen is not part of the program yet.

import { useId } from 'react';
import { Modal } from './Modal';

export function PendingDialog({ title, onClose }: { title: string; onClose: () => void }) {
  const headingId = useId();
  return (
    <Modal onClose={onClose} labelledBy={headingId}>
      <div className="p-5">
        <h2 id={headingId} className="text-lg font-bold">
          {title}
        </h2>
        <p className="mt-2 text-sm text-ink-soft">החלק הזה עדיין לא זמין בגרסה זו.</p>
        <div className="mt-4 flex justify-end">
          <button
            type="button"
            onClick={onClose}
            className="rounded-md border border-line px-3 py-1.5 text-sm hover:bg-surface-sunken"
          >
            סגור
          </button>
        </div>
      </div>
    </Modal>
  );
}
