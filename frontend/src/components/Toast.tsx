// A short message strip at the bottom of the window, with an optional Undo.

import { useCallback, useEffect, useState } from 'react';
import { IsolatedText } from './UserText';

export const TOAST_DURATION_MS = 6000;

export interface ToastValue {
  message: string;
  undo?: () => Promise<unknown>;
}

/**
 * A screen's toast: `show` puts up a new one, and a toast's own timer, Undo or close button takes away
 * that toast only. A toast shown meanwhile stays: the earlier one's time may run out in the moment
 * between the later one being shown and being drawn, and its message must not go unseen.
 */
export function useToast() {
  const [toast, setToast] = useState<ToastValue>();
  const show = useCallback((value: ToastValue) => setToast(value), []);
  const dismiss = useCallback((gone: ToastValue) => setToast((current) => (current === gone ? undefined : current)), []);
  return { toast, show, dismiss };
}

const toastKeys = new WeakMap<ToastValue, number>();
let nextToastKey = 0;

/** A new toast value starts afresh: its own timer, and no Undo state left from the previous one. */
export function Toast({ toast, onDismiss }: { toast: ToastValue; onDismiss: (toast: ToastValue) => void }) {
  let key = toastKeys.get(toast);
  if (key === undefined) {
    key = ++nextToastKey;
    toastKeys.set(toast, key);
  }
  return <ToastStrip key={key} toast={toast} onDismiss={onDismiss} />;
}

function ToastStrip({ toast, onDismiss }: { toast: ToastValue; onDismiss: (toast: ToastValue) => void }) {
  const [undoing, setUndoing] = useState(false);
  const [undoFailed, setUndoFailed] = useState(false);

  // The toast never goes while its Undo runs: the user must see whether it worked. After a failed Undo
  // the full time starts again, so that there is time to try once more.
  useEffect(() => {
    if (undoing) return undefined;
    const timer = setTimeout(() => onDismiss(toast), TOAST_DURATION_MS);
    return () => clearTimeout(timer);
    // A new toast value restarts the timer; a new dismiss callback for the same toast does not.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [toast, undoing]);

  const runUndo = async () => {
    if (!toast.undo) return;
    setUndoing(true);
    setUndoFailed(false);
    try {
      await toast.undo();
      onDismiss(toast);
    } catch {
      setUndoFailed(true);
      setUndoing(false);
    }
  };

  return (
    <div className="pointer-events-none fixed inset-x-0 bottom-6 z-[1100] flex justify-center px-4">
      <div
        role="status"
        className="pointer-events-auto flex items-center gap-3 rounded-lg bg-ink px-4 py-2.5 text-sm text-white shadow-lg"
      >
        <span>{undoFailed ? 'הביטול נכשל - נסה שוב.' : <IsolatedText text={toast.message} keepWordsWhole />}</span>
        {toast.undo && (
          <button
            type="button"
            disabled={undoing}
            onClick={() => void runUndo()}
            className="rounded-sm px-2 py-1 font-semibold underline disabled:opacity-70"
          >
            {undoing ? 'מבטל…' : 'בטל פעולה'}
          </button>
        )}
        <button type="button" aria-label="סגור הודעה" onClick={() => onDismiss(toast)} className="rounded-sm px-2 py-1">
          ✕
        </button>
      </div>
    </div>
  );
}
