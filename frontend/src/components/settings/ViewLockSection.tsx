// The settings' view-lock section: set a PIN of at least six digits, or remove the one that is set.

import { useId, useState } from 'react';
import { hashPin, isAcceptablePin, PIN_MIN_DIGITS } from '../../backup/pin';
import { useUiSettingsStore } from '../../backup/uiSettingsStore';
import { HelpTopicButton } from '../HelpTopicButton';
import { SectionHeading } from './SectionHeading';
import { minimumDigitsText } from '../../domain/countTexts';

export function ViewLockSection() {
  const pinHash = useUiSettingsStore((s) => s.pinHash);
  const setPin = useUiSettingsStore((s) => s.setPin);
  const clearPin = useUiSettingsStore((s) => s.clearPin);
  const [field, setField] = useState('');
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState<{ text: string; failed: boolean } | null>(null);
  const pinId = useId();
  const placeholder = `PIN חדש (${minimumDigitsText(PIN_MIN_DIGITS)})`;

  const enable = async () => {
    if (!isAcceptablePin(field)) {
      setMessage({ text: `PIN חייב להכיל ${minimumDigitsText(PIN_MIN_DIGITS)}.`, failed: true });
      return;
    }
    setBusy(true);
    try {
      const { hash, salt } = await hashPin(field);
      setPin(hash, salt);
      setField('');
      setMessage({ text: 'נעילת PIN הופעלה.', failed: false });
    } catch {
      setMessage({ text: 'שגיאה בהפעלת הנעילה. נסה שוב.', failed: true });
    } finally {
      setBusy(false);
    }
  };

  return (
    <section aria-labelledby={`${pinId}-heading`} className="border-t border-line px-5 py-4">
      <SectionHeading id={`${pinId}-heading`} title="נעילת תצוגה">
        <HelpTopicButton topic="viewLock" />
      </SectionHeading>
      <div className="mt-2 rounded-md border border-line bg-surface-sunken p-3 text-sm">
        <p className="font-semibold">נעילת תצוגה מקומית</p>
        <p className="mt-1 text-ink-soft">
          הנעילה מונעת צפייה רגילה דרך הממשק בלבד. היא אינה מצפינה את נתוני הדפדפן ואינה תחליף להגנת המכשיר.
        </p>
      </div>
      {pinHash !== null ? (
        <div className="mt-3 flex items-center gap-3 text-sm">
          <span className="font-semibold text-success-dark">נעילת PIN פעילה</span>
          <button
            type="button"
            onClick={() => {
              clearPin();
              setMessage(null);
            }}
            className="rounded-md border border-line px-3 py-1.5 hover:bg-surface-sunken"
          >
            בטל נעילה
          </button>
        </div>
      ) : (
        <form
          className="mt-3 flex flex-wrap items-center gap-2"
          onSubmit={(event) => {
            event.preventDefault();
            void enable();
          }}
        >
          <label htmlFor={pinId} className="sr-only">
            {placeholder}
          </label>
          <input
            id={pinId}
            type="password"
            inputMode="numeric"
            autoComplete="new-password"
            placeholder={placeholder}
            value={field}
            onChange={(event) => setField(event.target.value)}
            className="min-w-0 flex-1 rounded-md border border-line px-3 py-2 text-sm"
          />
          <button
            type="submit"
            disabled={busy}
            className="rounded-md bg-accent px-4 py-2 text-sm font-semibold text-white hover:bg-accent-dark disabled:opacity-60"
          >
            הפעל נעילה
          </button>
        </form>
      )}
      <p role="status" className={`mt-2 min-h-5 text-sm ${message?.failed ? 'text-danger-dark' : 'text-success-dark'}`}>
        {message?.text}
      </p>
      <p className="text-xs text-ink-soft">
        נדרש מחדש בכל טעינת דף (לא רק בפתיחת דפדפן חדש). אין שחזור מרחוק — אם תשכח את ה-PIN, ניתן רק למחוק את כל
        הנתונים ולהתחיל מחדש.
      </p>
    </section>
  );
}
