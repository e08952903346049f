// The start-up gate: inside the application window it asks the core whether the local database opened,
// and holds the application back until it knows. In a browser it lets the application through at once.

import { useEffect, useState, type ReactNode } from 'react';
import { invoke, isAppError, isDesktop } from '../data/hostRuntime';
import { quarantineBannerText } from '../domain/countTexts';

export type GateState =
  | { kind: 'checking' }
  | { kind: 'failed'; message: string; errorKind?: string }
  | { kind: 'ready'; quarantineCount: number };

export const GATE_FALLBACK_MESSAGE = 'שגיאה לא צפויה בפתיחת מסד הנתונים המקומי.';

// When the credential store could not be reached, nothing on the disk was touched: the user can make the
// store available and start again.
export const KEY_STORE_ADVICE =
  'כשמאגר הסודות של המערכת זמין ופתוח, סגור את התוכנה והפעל אותה מחדש - הנתונים השמורים לא שונו. אם ההודעה חוזרת, פנה לתמיכה טכנית עם ההודעה המדויקת שלמעלה.';

// A run of Latin text (a path, a store's name, a system's own description of a failure): it starts with a
// Latin letter or a path sign and goes on up to the next Hebrew letter, line break or closing bracket that
// it did not open, without the spaces and punctuation that end it, which belong to the sentence around it.
const LATIN_START = /[A-Za-z/\\~]/g;
const RUN_END = /[A-Za-z0-9/\\_~'")]/;

function latinRunEnd(text: string, start: number): number {
  let end = start;
  let open = 0;
  while (end < text.length && !/[\u0590-\u05FF\n]/.test(text[end]!)) {
    if (text[end] === '(') open += 1;
    if (text[end] === ')') {
      if (open === 0) break;
      open -= 1;
    }
    end += 1;
  }
  while (end > start && !RUN_END.test(text[end - 1]!)) end -= 1;
  return end;
}

/** The message with each Latin run isolated, so that it reads left to right inside the Hebrew sentence. */
export function isolateLatinRuns(text: string): ReactNode[] {
  const parts: ReactNode[] = [];
  let at = 0;
  LATIN_START.lastIndex = 0;
  for (let found = LATIN_START.exec(text); found; found = LATIN_START.exec(text)) {
    const start = found.index;
    const end = latinRunEnd(text, start);
    if (start > at) parts.push(text.slice(at, start));
    parts.push(
      <bdi key={start} dir="ltr">
        {text.slice(start, end)}
      </bdi>,
    );
    at = end;
    LATIN_START.lastIndex = end;
  }
  if (at < text.length) parts.push(text.slice(at));
  return parts;
}

export function FullScreenLoading() {
  return (
    <div dir="rtl" lang="he" className="flex min-h-screen items-center justify-center text-ink-soft">
      טוען…
    </div>
  );
}

export function DatabaseGate({ children, desktop = isDesktop }: { children: ReactNode; desktop?: boolean }) {
  const [state, setState] = useState<GateState>(() =>
    desktop ? { kind: 'checking' } : { kind: 'ready', quarantineCount: 0 },
  );

  useEffect(() => {
    if (!desktop) return;
    let cancelled = false;
    void (async () => {
      try {
        await invoke('check_db_ready');
      } catch (failure) {
        if (!cancelled) {
          setState(
            isAppError(failure)
              ? { kind: 'failed', message: failure.message, errorKind: failure.kind }
              : { kind: 'failed', message: GATE_FALLBACK_MESSAGE },
          );
        }
        return;
      }
      let quarantineCount = 0;
      try {
        const warnings = await invoke('get_document_recovery_warnings');
        quarantineCount = Array.isArray(warnings) ? warnings.length : 0;
      } catch {
        quarantineCount = 0;
      }
      if (!cancelled) setState({ kind: 'ready', quarantineCount });
    })();
    return () => {
      cancelled = true;
    };
  }, [desktop]);

  if (state.kind === 'checking') return <FullScreenLoading />;
  if (state.kind === 'failed') {
    return (
      <div dir="rtl" lang="he" className="flex min-h-screen items-center justify-center bg-danger-soft p-6">
        <div role="alert" className="max-w-xl space-y-3">
          <h1 className="text-xl font-bold text-danger-dark">לא ניתן לפתוח את מסד הנתונים המקומי</h1>
          <p className="whitespace-pre-wrap text-ink">{isolateLatinRuns(state.message)}</p>
          {state.errorKind === 'KeyStoreError' ? (
            <p className="text-sm text-ink-soft">{KEY_STORE_ADVICE}</p>
          ) : (
            <p className="text-sm text-ink-soft">
              אין ליצור הליך חדש או לנסות "לתקן" את הבעיה לבד - פעולה נוספת עלולה לסכן מידע קיים. פנה לתמיכה טכנית
              עם ההודעה המדויקת שלמעלה.
            </p>
          )}
        </div>
      </div>
    );
  }
  return (
    <>
      {state.quarantineCount > 0 && (
        <div role="alert" dir="rtl" lang="he" className="bg-warn-soft px-4 py-2 text-center text-sm text-warn-dark">
          {quarantineBannerText(state.quarantineCount)}
        </div>
      )}
      {children}
    </>
  );
}
