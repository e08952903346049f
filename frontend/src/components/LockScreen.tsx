// The view lock: covers the whole window until the PIN is entered. It hides the interface only; the
// data are not encrypted by it. A forgotten PIN has one way out, the one the settings promise: delete
// all data together with the PIN, after the user typed the confirmation word.

import { useEffect, useId, useRef, useState, type FormEvent } from 'react';
import { verifyPin } from '../backup/pin';
import { useUiSettingsStore } from '../backup/uiSettingsStore';
import { isDesktop } from '../data/hostRuntime';
import { DeleteAllDataForm } from './settings/DeleteAllData';

export function LockScreen() {
  const pinHash = useUiSettingsStore((s) => s.pinHash);
  const pinSalt = useUiSettingsStore((s) => s.pinSalt);
  const unlock = useUiSettingsStore((s) => s.unlock);
  const clearPin = useUiSettingsStore((s) => s.clearPin);
  const [pin, setPin] = useState('');
  const [wrong, setWrong] = useState(false);
  const [checking, setChecking] = useState(false);
  const [forgotOpen, setForgotOpen] = useState(false);
  const inputRef = useRef<HTMLInputElement>(null);
  const headingId = useId();
  const pinId = useId();
  const errorId = useId();

  useEffect(() => {
    inputRef.current?.focus();
  }, []);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (pinHash === null || pinSalt === null || pin === '' || checking) return;
    setChecking(true);
    let right = false;
    try {
      right = await verifyPin(pin, pinHash, pinSalt);
    } catch {
      right = false;
    }
    setChecking(false);
    if (right) {
      unlock();
    } else {
      setWrong(true);
      setPin('');
      inputRef.current?.focus();
    }
  };

  return (
    <div
      dir="rtl"
      lang="he"
      className="fixed inset-0 z-[2000] flex items-center justify-center overflow-y-auto bg-ink p-6 text-white"
    >
      <main className="w-full max-w-sm">
        <form aria-labelledby={headingId} onSubmit={(event) => void submit(event)} className="space-y-4">
          <h1 id={headingId} className="text-center text-2xl font-bold">
            Orvalin נעול
          </h1>
          <label htmlFor={pinId} className="sr-only">
            PIN
          </label>
          <input
            id={pinId}
            ref={inputRef}
            type="password"
            inputMode="numeric"
            autoComplete="off"
            placeholder="הזן PIN"
            value={pin}
            aria-invalid={wrong}
            aria-describedby={wrong ? errorId : undefined}
            onChange={(event) => {
              setPin(event.target.value);
              setWrong(false);
            }}
            className="w-full rounded-md border border-white/40 bg-white px-3 py-2 text-center text-lg tracking-widest text-ink placeholder:text-ink-soft focus:outline-3 focus:outline-offset-2 focus:outline-white"
          />
          <p id={errorId} role="alert" className="min-h-6 text-center font-semibold text-[#ffb4ab]">
            {wrong ? 'PIN שגוי' : ''}
          </p>
          <button
            type="submit"
            disabled={checking || pin === ''}
            className="w-full rounded-md bg-white px-4 py-2 font-semibold text-ink hover:bg-surface-sunken focus-visible:outline-3 focus-visible:outline-offset-2 focus-visible:outline-white disabled:cursor-not-allowed disabled:bg-[#c9ced3]"
          >
            {checking ? 'בודק…' : 'פתח נעילה'}
          </button>
        </form>

        <div className="mt-10 border-t border-white/30 pt-4 text-sm">
          <button
            type="button"
            aria-expanded={forgotOpen}
            onClick={() => setForgotOpen((open) => !open)}
            className="underline underline-offset-2 focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-white"
          >
            שכחתי את ה-PIN
          </button>
          {forgotOpen && (
            <div className="mt-3 space-y-2">
              <p>
                אין שחזור ל-PIN. הדרך היחידה להיכנס היא למחוק את כל הנתונים ואת ה-PIN יחד ולהתחיל מחדש.{' '}
                {isDesktop
                  ? 'כל ההליכים, האירועים והמסמכים במכשיר זה יימחקו לצמיתות.'
                  : 'כל ההליכים והאירועים במכשיר זה יימחקו לצמיתות.'}
              </p>
              <DeleteAllDataForm tone="light" buttonText="מחק את כל הנתונים ואת ה-PIN" onDeleted={clearPin} />
            </div>
          )}
        </div>
      </main>
    </div>
  );
}
