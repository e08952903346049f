// Deleting every case, event and (in the application window) document, after the user typed the
// confirmation word. Used by the settings dialog's danger zone and by the lock screen's remedy for a
// forgotten PIN.

import { useId, useState } from 'react';
import { caseRepository } from '../../data/caseRepository';
import { isDesktop } from '../../data/hostRuntime';
import { useSettingsBusy } from './settingsBusy';

export const DELETE_CONFIRM_WORD = 'מחיקה';
export const DELETE_FAILED_TEXT = 'המחיקה נכשלה. הנתונים לא נמחקו - נסה שוב.';

export function deleteAllDataLine(desktop: boolean = isDesktop): string {
  return desktop
    ? 'פעולה זו תמחק את כל ההליכים, האירועים והמסמכים במכשיר זה, לצמיתות ומיידית.'
    : 'פעולה זו תמחק את כל ההליכים והאירועים במכשיר זה, לצמיתות ומיידית.';
}

export interface ConfirmWordFieldProps {
  word: string;
  value: string;
  onChange: (value: string) => void;
  tone?: 'danger' | 'light';
}

/** The label `הקלד/י "<word>" כדי לאשר` and its text field. */
export function ConfirmWordField({ word, value, onChange, tone = 'danger' }: ConfirmWordFieldProps) {
  const id = useId();
  return (
    <div className="mt-3">
      <label htmlFor={id} className={`block text-sm font-medium ${tone === 'light' ? 'text-white' : 'text-danger-dark'}`}>
        {`הקלד/י "${word}" כדי לאשר`}
      </label>
      <input
        id={id}
        type="text"
        autoComplete="off"
        value={value}
        onChange={(event) => onChange(event.target.value)}
        className="mt-1 w-full rounded-md border border-line bg-surface px-3 py-2 text-sm text-ink"
      />
    </div>
  );
}

export interface DeleteAllDataFormProps {
  /** Runs after the data were deleted (the lock screen also clears the PIN there). */
  onDeleted?: () => void | Promise<void>;
  buttonText: string;
  tone?: 'danger' | 'light';
  onBusyChange?: (busy: boolean) => void;
}

export function DeleteAllDataForm({ onDeleted, buttonText, tone = 'danger', onBusyChange }: DeleteAllDataFormProps) {
  const [word, setWord] = useState('');
  const [busy, setBusy] = useState(false);
  const otherRunning = useSettingsBusy();
  const [message, setMessage] = useState<{ text: string; failed: boolean } | null>(null);

  const run = async () => {
    if (busy || otherRunning) return;
    if (word !== DELETE_CONFIRM_WORD) {
      setMessage({ text: `יש להקליד את המילה "${DELETE_CONFIRM_WORD}" בדיוק כדי לאשר.`, failed: true });
      return;
    }
    setBusy(true);
    onBusyChange?.(true);
    setMessage(null);
    try {
      await caseRepository.deleteAllData();
      setWord('');
      setMessage({ text: 'כל הנתונים נמחקו.', failed: false });
      await onDeleted?.();
    } catch {
      setMessage({ text: DELETE_FAILED_TEXT, failed: true });
    } finally {
      setBusy(false);
      onBusyChange?.(false);
    }
  };

  const messageColour =
    tone === 'light' ? 'text-white' : message?.failed ? 'text-danger-dark' : 'text-success-dark';
  return (
    <div>
      <ConfirmWordField word={DELETE_CONFIRM_WORD} value={word} onChange={setWord} tone={tone} />
      <button
        type="button"
        disabled={busy || otherRunning || word !== DELETE_CONFIRM_WORD}
        onClick={() => void run()}
        className="mt-3 rounded-md bg-danger px-4 py-2 text-sm font-semibold text-white hover:bg-danger-dark disabled:cursor-not-allowed disabled:opacity-60"
      >
        {busy ? 'מוחק…' : buttonText}
      </button>
      <p role="status" className={`mt-2 min-h-5 text-sm ${messageColour}`}>
        {message?.text}
      </p>
    </div>
  );
}
