// The five-step tutorial: shown at the first start and whenever the help panel asks for it. Skipping,
// closing or finishing marks it seen. The arrow keys page through it as the text runs (right to left):
// the right arrow goes back, the left arrow forward.

import { useEffect, useId, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { useNavigate } from 'react-router';
import { Modal } from '../components/Modal';
import { isDesktop } from '../data/hostRuntime';
import { DATES_TUTORIAL_STEP, TUTORIAL_STEP_COUNT, tutorialSteps } from './helpTopics';
import { useTutorialStore, tutorialWanted } from './useTutorialStore';
import { createCivilDemoCase, DEMO_LOAD_FAILED_TEXT } from './demoCases';
import { tutorialDateExample, type TutorialDateRow } from './tutorialDateExample';
import { formatDate } from '../domain/formatDate';
import { todayLocal } from '../domain/localDate';

const LAST_STEP = TUTORIAL_STEP_COUNT - 1;

function startingStep(requested: number | null): number {
  // A damaged stored value opens at the first step.
  return typeof requested === 'number' && Number.isInteger(requested) && requested >= 0 && requested <= LAST_STEP
    ? requested
    : 0;
}

const PRIMARY = 'rounded-md bg-accent px-4 py-2 text-sm font-medium text-white hover:bg-accent-dark disabled:opacity-60';
const SECONDARY = 'rounded-md border border-line bg-surface px-4 py-2 text-sm font-medium hover:bg-surface-sunken disabled:opacity-60';
const QUIET = 'rounded-md px-3 py-2 text-sm text-ink-soft hover:bg-surface-sunken hover:text-ink';

function DateBox({ title, rows, accent }: { title: string; rows: readonly TutorialDateRow[]; accent?: boolean }) {
  return (
    <div className={`flex-1 rounded-md border p-3 ${accent ? 'border-accent bg-accent-soft' : 'border-line bg-surface'}`}>
      <h3 className="text-sm font-bold">{title}</h3>
      <ul className="mt-2 space-y-1.5 text-sm">
        {rows.map(({ label, date, source }, index) => (
          <li
            key={label}
            className={`flex flex-wrap items-baseline gap-x-2 ${index === rows.length - 1 ? 'mt-2 border-t border-line pt-2' : ''}`}
          >
            <span>{label}</span>
            <span dir="ltr" className="font-bold tabular-nums">
              {formatDate(date)}
            </span>
            <span className="text-ink-soft">({source})</span>
          </li>
        ))}
      </ul>
    </div>
  );
}

/** The dates of a claim filed and served today, before and after its defence is edited, as the program counts them. */
function DateExample() {
  const example = useMemo(() => tutorialDateExample(todayLocal()), []);
  if (!example) return null;
  return (
    <div className="mt-4">
      <div className="flex flex-col gap-3 sm:flex-row">
        <DateBox title="לפני" rows={example.before} />
        <DateBox title="אחרי עריכת מועד כתב ההגנה" accent rows={example.after} />
      </div>
      <p className="mt-2 text-xs text-ink-soft">
        מועד שנקבע בהחלטת בית המשפט (ישיבת קדם-המשפט) אינו משתנה כתוצאה מעריכת מועד אחר.
      </p>
    </div>
  );
}

export function TutorialDialog({ desktop = isDesktop }: { desktop?: boolean }) {
  const navigate = useNavigate();
  const markSeen = useTutorialStore((state) => state.markSeen);
  // The step asked for is read once, when the dialog opens.
  const [step, setStep] = useState(() => startingStep(useTutorialStore.getState().requestedStep));
  const [demoLoading, setDemoLoading] = useState(false);
  const [demoFailed, setDemoFailed] = useState(false);
  const headingId = useId();
  const headingRef = useRef<HTMLHeadingElement>(null);
  const steps = tutorialSteps(desktop);
  const current = steps[step]!;

  // A step change that removed the focused button gives the focus to the new step's heading.
  const firstRender = useRef(true);
  useEffect(() => {
    if (firstRender.current) {
      firstRender.current = false;
      return;
    }
    const active = document.activeElement;
    if (!active || active === document.body || !active.isConnected) headingRef.current?.focus();
  }, [step]);

  const previous = () => setStep((n) => Math.max(0, n - 1));
  const next = () => {
    if (step === LAST_STEP) markSeen();
    else setStep(step + 1);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key === 'ArrowRight') {
      event.preventDefault();
      previous();
    } else if (event.key === 'ArrowLeft') {
      event.preventDefault();
      next();
    }
  };

  const openFirstCase = () => {
    markSeen();
    void navigate('/new');
  };

  const practiseOnDemo = async () => {
    if (demoLoading) return;
    setDemoLoading(true);
    setDemoFailed(false);
    try {
      const caseId = await createCivilDemoCase();
      markSeen();
      void navigate(`/case/${caseId}`);
    } catch {
      setDemoFailed(true);
      setDemoLoading(false);
    }
  };

  return (
    <Modal onClose={markSeen} labelledBy={headingId} maxWidth="40rem">
      <div onKeyDown={onKeyDown}>
        <div className="flex items-center justify-between border-b border-line px-5 py-3">
          <p aria-live="polite" className="text-sm font-medium text-ink-soft">
            שלב {step + 1} מתוך {TUTORIAL_STEP_COUNT}
          </p>
          <button
            type="button"
            aria-label="דלג על ההדרכה"
            onClick={markSeen}
            className="flex size-9 items-center justify-center rounded-md text-ink-soft hover:bg-surface-sunken"
          >
            ✕
          </button>
        </div>
        <div className="px-5 py-4">
          <h2 id={headingId} ref={headingRef} tabIndex={-1} className="text-xl font-bold">
            {current.title}
          </h2>
          <p className="mt-2 text-sm leading-relaxed">{current.text}</p>
          {step === DATES_TUTORIAL_STEP && <DateExample />}
        </div>
        <div className="border-t border-line px-5 py-3">
          {step < LAST_STEP ? (
            <div className="flex items-center justify-between gap-2">
              <button type="button" className={QUIET} onClick={markSeen}>
                דלג
              </button>
              <div className="flex gap-2">
                {step > 0 && (
                  <button type="button" className={SECONDARY} onClick={previous}>
                    הקודם
                  </button>
                )}
                <button type="button" className={PRIMARY} onClick={next}>
                  הבא
                </button>
              </div>
            </div>
          ) : (
            <div className="space-y-3">
              {demoFailed && (
                <p role="alert" className="text-sm text-danger-dark">
                  {DEMO_LOAD_FAILED_TEXT}
                </p>
              )}
              <div className="flex flex-wrap gap-2">
                <button type="button" className={SECONDARY} onClick={openFirstCase}>
                  פתיחת הליך ראשון
                </button>
                <button type="button" className={SECONDARY} disabled={demoLoading} onClick={() => void practiseOnDemo()}>
                  {demoLoading ? 'טוען…' : 'תרגול בתיק אזרחי לדוגמה'}
                </button>
                <button type="button" className={PRIMARY} onClick={markSeen}>
                  סיום ההדרכה
                </button>
              </div>
              <div>
                <button type="button" className={QUIET} onClick={markSeen}>
                  דלג
                </button>
              </div>
            </div>
          )}
        </div>
      </div>
    </Modal>
  );
}

/** The tutorial while it is wanted: not yet seen, or asked for at a step. */
export function TutorialGate() {
  const wanted = useTutorialStore(tutorialWanted);
  return wanted ? <TutorialDialog /> : null;
}
