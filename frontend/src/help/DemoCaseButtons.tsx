// The two buttons that create a demo case and open it. The four buttons of the home page share one
// busy flag: while a demo case is being written they are all disabled, so two quick clicks make one case.

import { useRef, useState } from 'react';
import { useNavigate } from 'react-router';
import { createAdministrativeDemoCase, createCivilDemoCase, DEMO_LOAD_FAILED_TEXT } from './demoCases';

export interface DemoCaseLauncher {
  loading: boolean;
  open: (kind: 'civil' | 'administrative') => void;
}

/** `onStart` clears the page's message; `onFailure` shows the failure text. */
export function useDemoCaseLauncher(onStart: () => void, onFailure: (message: string) => void): DemoCaseLauncher {
  const navigate = useNavigate();
  const [loading, setLoading] = useState(false);
  const busy = useRef(false);
  const open = (kind: 'civil' | 'administrative') => {
    if (busy.current) return;
    busy.current = true;
    setLoading(true);
    onStart();
    void (async () => {
      try {
        const caseId = await (kind === 'civil' ? createCivilDemoCase() : createAdministrativeDemoCase());
        // The flag stays set: the page is left.
        void navigate(`/case/${caseId}`);
      } catch {
        busy.current = false;
        setLoading(false);
        onFailure(DEMO_LOAD_FAILED_TEXT);
      }
    })();
  };
  return { loading, open };
}

export function DemoCaseButtons({ launcher, className }: { launcher: DemoCaseLauncher; className: string }) {
  return (
    <>
      {/* Named by their visible text, so speech control finds them by what it sees. */}
      <button
        type="button"
        disabled={launcher.loading}
        onClick={() => launcher.open('civil')}
        className={className}
      >
        תיק אזרחי לדוגמה
      </button>
      <button
        type="button"
        disabled={launcher.loading}
        onClick={() => launcher.open('administrative')}
        className={className}
      >
        תיק מנהלי לדוגמה
      </button>
    </>
  );
}
