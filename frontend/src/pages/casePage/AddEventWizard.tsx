// The dialog through which the user records a development in a case or corrects an event already
// recorded.

import { useId } from 'react';
import type { ToastValue } from '../../components/Toast';
import { Modal } from '../../components/Modal';
import type { CaseEvent, CaseState, EventType } from '../../domain/types';

export interface AddEventWizardProps {
  state: CaseState;
  events: CaseEvent[];
  onClose: () => void;
  onSaved: (toast: ToastValue) => void;
  editingEvent?: CaseEvent;
  initialEventType?: EventType;
  initialRelatedDirectiveIds?: string[];
}

export function AddEventWizard({ onClose, editingEvent }: AddEventWizardProps) {
  const titleId = useId();
  return (
    <Modal onClose={onClose} labelledBy={titleId} maxWidth="720px">
      <div className="flex items-start justify-between gap-3 border-b border-line p-5">
        <h2 id={titleId} className="text-lg font-bold">
          {editingEvent ? 'תיקון אירוע' : 'הוסף התפתחות'}
        </h2>
        <button type="button" aria-label="סגור" onClick={onClose} className="rounded-sm px-2 py-1">
          ✕
        </button>
      </div>
    </Modal>
  );
}
