// The start-up gate: inside the application window it asks the core whether the local database opened,
// and holds the application back until it knows. In a browser it lets the application through at once.

import { useEffect, useState, type ReactNode } from 'react';
import { invoke, isAppError, isDesktop } from '../data/hostRuntime';

export type GateState =
  | { kind: 'checking' }
  | { kind: 'failed'; message: string }
  | { kind: 'ready'; quarantineCount: number };

export const GATE_FALLBACK_MESSAGE = 'שגיאה לא צפויה בפתיחת מסד הנתונים המקומי.';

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
          setState({ kind: 'failed', message: isAppError(failure) ? failure.message : GATE_FALLBACK_MESSAGE });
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
          <p className="whitespace-pre-wrap text-ink">{state.message}</p>
          <p className="text-sm text-ink-soft">
            אין ליצור הליך חדש או לנסות "לתקן" את הבעיה לבד - פעולה נוספת עלולה לסכן מידע קיים. פנה לתמיכה טכנית
            עם ההודעה המדויקת שלמעלה.
          </p>
        </div>
      </div>
    );
  }
  return (
    <>
      {state.quarantineCount > 0 && (
        <div role="alert" dir="rtl" lang="he" className="bg-warn-soft px-4 py-2 text-center text-sm text-warn-dark">
          שים לב: {state.quarantineCount} מסמכים דורשים בדיקה ידנית - זוהה מצב לא-חד-משמעי בכספת המקומית (ייתכן
          בעקבות סגירה לא תקינה של האפליקציה). המסמכים לא נמחקו ולא שונו. פנה לתמיכה טכנית.
        </div>
      )}
      {children}
    </>
  );
}
