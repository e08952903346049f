// The start-up gate: inside the application window it asks the core whether the local database opened,
// and holds the application back until it knows. While the core's set-up waits for the user to unlock
// the system's keyring, or on a first use to choose the password of a new one, it says which; when the
// key store could not be reached, or another window of the program holds the same data, it offers to try
// again. In a browser it lets the application through at once.

import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { invoke, isAppError, isDesktop } from '../data/hostRuntime';
import { quarantineBannerText } from '../domain/countTexts';
import { withMessageRunsIsolated } from '../domain/hebrewText';
import { IsolatedText } from './UserText';

/** What the core's set-up waits for the user to do in the keyring's own window. */
export type KeyringWait = 'none' | 'unlock' | 'new-keyring';

export type GateState =
  | { kind: 'checking'; waitingFor: KeyringWait }
  | { kind: 'failed'; message: string; errorKind?: string }
  | { kind: 'ready'; quarantineCount: number };

export const GATE_FALLBACK_MESSAGE = 'שגיאה לא צפויה בפתיחת מסד הנתונים המקומי.';

// When the credential store could not be reached, nothing on the disk was touched: the user can make the
// store available and try again.
export const KEY_STORE_ADVICE =
  'כשמאגר הסודות של המערכת זמין ופתוח, לחץ "נסה שוב" - הנתונים השמורים לא שונו. אם ההודעה חוזרת, פנה לתמיכה טכנית עם ההודעה המדויקת שלמעלה.';

// When another window of the program holds the same data, this one opened nothing: the user goes to that
// window, or tries again once it has closed.
export const PROFILE_IN_USE_ADVICE =
  'עבור לחלון הפתוח של התוכנה והמשך לעבוד בו, וסגור חלון זה. אם אינך רואה חלון כזה, ייתכן שהתוכנה עדיין נסגרת: המתן רגע ולחץ "נסה שוב".';

export const KEYRING_WAIT_HEADING = 'ממתין לשחרור הנעילה של מחזיק המפתחות';
export const KEYRING_WAIT_TEXT =
  'מפתח ההצפנה של הנתונים שמור במחזיק המפתחות של המערכת (Secret Service), והוא ממתין לאישורך: יש להזין את סיסמת מחזיק המפתחות (בדרך כלל סיסמת הכניסה למחשב) בחלון שנפתח לשם כך. התוכנה תמשיך מעצמה מיד לאחר מכן. אם החלון אינו נראה, ייתכן שהוא מוסתר מאחורי חלון זה.';

// A first use: the keyring asks the user to make a new keyring and choose its password, not to type one
// they have.
export const NEW_KEYRING_HEADING = 'ממתין לבחירת סיסמה למחזיק מפתחות חדש';
export const NEW_KEYRING_TEXT =
  'מפתח ההצפנה של הנתונים יישמר במחזיק המפתחות של המערכת (Secret Service). במחשב זה עדיין אין מחזיק מפתחות, ולכן נפתח חלון ליצירת מחזיק מפתחות חדש: יש לבחור בו סיסמה חדשה, להקליד אותה פעמיים ולאשר. שמור את הסיסמה במקום בטוח: היא תידרש כדי לפתוח את מחזיק המפתחות בפעמים הבאות, ובלעדיה לא ניתן לגשת לנתונים. התוכנה תמשיך מעצמה מיד לאחר מכן. אם החלון אינו נראה, ייתכן שהוא מוסתר מאחורי חלון זה.';

/** What the set-up's progress says the gate waits for. */
export function keyringWaitOf(progress: unknown): KeyringWait {
  return progress === 'waiting_for_user' ? 'unlock' : progress === 'waiting_for_new_keyring' ? 'new-keyring' : 'none';
}

/** How long the core's set-up may take before the gate asks what it is doing (and then between questions). */
export const SETUP_PROGRESS_POLL_MS = 400;

/**
 * A message of the program or the core with each Latin run isolated, so that it reads left to right
 * inside the Hebrew sentence; what the core isolated already (a path, a name) keeps its own isolation, and
 * a short word such as gnome-keyring or a path is not broken at the end of a line.
 */
export function isolateLatinRuns(text: string): ReactNode {
  return <IsolatedText text={withMessageRunsIsolated(text)} keepWordsWhole />;
}

export function FullScreenLoading() {
  return (
    <div dir="rtl" lang="he" className="flex min-h-screen items-center justify-center text-ink-soft">
      טוען…
    </div>
  );
}

function failedState(failure: unknown): GateState {
  return isAppError(failure)
    ? { kind: 'failed', message: failure.message, errorKind: failure.kind }
    : { kind: 'failed', message: GATE_FALLBACK_MESSAGE };
}

const wait = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

export function DatabaseGate({
  children,
  desktop = isDesktop,
  pollMs = SETUP_PROGRESS_POLL_MS,
}: {
  children: ReactNode;
  desktop?: boolean;
  pollMs?: number;
}) {
  const [state, setState] = useState<GateState>(() =>
    desktop ? { kind: 'checking', waitingFor: 'none' } : { kind: 'ready', quarantineCount: 0 },
  );
  // Each attempt asks the core again; a retry starts the next one.
  const [attempt, setAttempt] = useState(0);

  useEffect(() => {
    if (!desktop) return;
    let cancelled = false;
    let answered = false;
    // The set-up normally answers at once; only when it takes longer does the gate ask what it waits for.
    void (async () => {
      for (;;) {
        await wait(pollMs);
        if (cancelled || answered) return;
        let progress: unknown;
        try {
          progress = await invoke('get_setup_progress');
        } catch {
          return;
        }
        if (cancelled || answered || progress === 'done') return;
        const waitingFor = keyringWaitOf(progress);
        setState((current) =>
          current.kind === 'checking' && current.waitingFor !== waitingFor ? { kind: 'checking', waitingFor } : current,
        );
      }
    })();
    void (async () => {
      try {
        await invoke('check_db_ready');
      } catch (failure) {
        answered = true;
        if (!cancelled) setState(failedState(failure));
        return;
      }
      answered = true;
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
  }, [desktop, attempt, pollMs]);

  const retry = useCallback(async () => {
    setState({ kind: 'checking', waitingFor: 'none' });
    try {
      await invoke('retry_setup');
    } catch (failure) {
      setState(failedState(failure));
      return;
    }
    setAttempt((n) => n + 1);
  }, []);

  if (state.kind === 'checking') return state.waitingFor === 'none' ? <FullScreenLoading /> : <KeyringWaitNotice waitingFor={state.waitingFor} />;
  if (state.kind === 'failed') return <GateFailure state={state} onRetry={() => void retry()} />;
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

function KeyringWaitNotice({ waitingFor }: { waitingFor: Exclude<KeyringWait, 'none'> }) {
  const newKeyring = waitingFor === 'new-keyring';
  return (
    <main dir="rtl" lang="he" className="flex min-h-screen items-center justify-center p-6">
      <div role="status" className="max-w-xl space-y-3">
        <h1 className="text-xl font-bold text-ink">{newKeyring ? NEW_KEYRING_HEADING : KEYRING_WAIT_HEADING}</h1>
        <p className="text-ink">{isolateLatinRuns(newKeyring ? NEW_KEYRING_TEXT : KEYRING_WAIT_TEXT)}</p>
      </div>
    </main>
  );
}

function GateFailure({ state, onRetry }: { state: Extract<GateState, { kind: 'failed' }>; onRetry: () => void }) {
  const keyStore = state.errorKind === 'KeyStoreError';
  const inUse = state.errorKind === 'ProfileInUse';
  const retryRef = useRef<HTMLButtonElement>(null);
  // Nothing else on the screen takes the keyboard: the way on has it.
  useEffect(() => retryRef.current?.focus(), []);
  return (
    <main dir="rtl" lang="he" className="flex min-h-screen items-center justify-center bg-danger-soft p-6">
      <div className="max-w-xl space-y-4">
        <div role="alert" className="space-y-3">
          <h1 className="text-xl font-bold text-danger-dark">לא ניתן לפתוח את מסד הנתונים המקומי</h1>
          <p className="whitespace-pre-wrap text-ink">{isolateLatinRuns(state.message)}</p>
          {keyStore || inUse ? (
            <p className="text-sm text-ink-soft">{inUse ? PROFILE_IN_USE_ADVICE : KEY_STORE_ADVICE}</p>
          ) : (
            <p className="text-sm text-ink-soft">
              אין ליצור הליך חדש או לנסות "לתקן" את הבעיה לבד - פעולה נוספת עלולה לסכן מידע קיים. פנה לתמיכה טכנית
              עם ההודעה המדויקת שלמעלה.
            </p>
          )}
        </div>
        {(keyStore || inUse) && (
          <button
            ref={retryRef}
            type="button"
            onClick={onRetry}
            className="rounded-md bg-accent px-4 py-2 font-semibold text-white hover:bg-accent-dark"
          >
            נסה שוב
          </button>
        )}
      </div>
    </main>
  );
}
