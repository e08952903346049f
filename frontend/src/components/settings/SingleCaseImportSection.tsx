// The settings' import box: one case's encrypted file brought in, then its page opened. A full backup
// given here is recognised and the user is sent on to the restore; a case already stored is changed
// only after the user saw what would change and agreed.

import { useEffect, useId, useRef, useState } from 'react';
import { flushSync } from 'react-dom';
import { useNavigate } from 'react-router';
import {
  IMPORT_PASSWORD_MIN_LENGTH,
  importCaseBundleFile,
  type CaseImportChange,
} from '../../backup/singleCaseFile';
import { addedEventsText, minimumCharactersText, replacedEventsText } from '../../domain/countTexts';
import { FileDayProblems } from './FileDayProblems';
import { isolateLatinRuns } from '../DatabaseGate';
import { HelpTopicButton } from '../HelpTopicButton';
import { Modal } from '../Modal';
import { UserText } from '../UserText';
import { JsonFileButton } from './JsonFileButton';
import { SectionHeading } from './SectionHeading';
import { useSettingsBusy } from './settingsBusy';

export interface SingleCaseImportSectionProps {
  onClose: () => void;
  onBusyChange?: (busy: boolean) => void;
  /** Takes the user to the full restore (a full backup was given to this box). */
  onGoToFullRestore?: () => void;
}

type Message = { text: string; tone: 'danger' | 'success' | 'neutral'; fullBackup?: boolean };

const TONES = { danger: 'text-danger-dark', success: 'text-success-dark', neutral: 'text-ink' } as const;

/** The lines of the question asked before a stored case is changed. */
export function importChangeLines(change: CaseImportChange): string[] {
  if (!change.stored) return [];
  const lines: string[] = [];
  if (change.caseDetailsChanged) lines.push('פרטי ההליך יוחלפו בפרטים שבקובץ.');
  lines.push(replacedEventsText(change.replacedEvents), addedEventsText(change.addedEvents));
  return lines;
}

function ImportChangeDialog({ change, onAnswer }: { change: CaseImportChange; onAnswer: (replace: boolean) => void }) {
  const titleId = useId();
  const bodyId = useId();
  const cancelRef = useRef<HTMLButtonElement>(null);
  // The safe answer has the focus, so that Enter does not change a stored case by chance.
  useEffect(() => cancelRef.current?.focus(), []);
  return (
    <Modal onClose={() => onAnswer(false)} labelledBy={titleId} describedBy={bodyId} maxWidth="30rem">
      <div className="space-y-3 p-5 text-sm">
        <h2 id={titleId} className="text-lg font-bold">
          {change.stored ? 'ההליך כבר שמור במחשב זה' : 'יש לבדוק את התאריכים שבקובץ'}
        </h2>
        <div id={bodyId} className="space-y-2">
          {change.stored && (
            <>
              <p>
                ההליך "<UserText>{change.storedAlias}</UserText>" כבר שמור במחשב זה
                {change.fileAlias !== change.storedAlias && (
                  <>
                    {' '}
                    (בקובץ: "<UserText>{change.fileAlias}</UserText>")
                  </>
                )}
                . ייבוא הקובץ ישנה אותו:
              </p>
              <ul className="list-disc space-y-1 ps-5">
                {importChangeLines(change).map((line) => (
                  <li key={line}>{line}</li>
                ))}
              </ul>
              <p className="text-ink-soft">
                אירועים השמורים במחשב זה ואינם בקובץ יישארו כפי שהם. קובץ ישן עלול להחזיר אירועים שבוטלו או תוקנו מאז.
              </p>
            </>
          )}
          {change.dayProblems.length > 0 && <FileDayProblems problems={change.dayProblems} />}
        </div>
        <div className="flex flex-wrap gap-2 pt-1">
          <button
            type="button"
            onClick={() => onAnswer(true)}
            className="rounded-md bg-accent px-4 py-2 font-semibold text-white hover:bg-accent-dark"
          >
            {change.stored ? 'ייבוא ועדכון ההליך' : 'ייבוא ההליך'}
          </button>
          <button
            ref={cancelRef}
            type="button"
            onClick={() => onAnswer(false)}
            className="rounded-md border border-line bg-surface px-4 py-2 hover:bg-surface-sunken"
          >
            ביטול
          </button>
        </div>
      </div>
    </Modal>
  );
}

export function SingleCaseImportSection({ onClose, onBusyChange, onGoToFullRestore }: SingleCaseImportSectionProps) {
  const navigate = useNavigate();
  const [password, setPassword] = useState('');
  const [busy, setBusy] = useState(false);
  const dialogBusy = useSettingsBusy();
  const [message, setMessage] = useState<Message | null>(null);
  const [asking, setAsking] = useState<{ change: CaseImportChange; answer: (replace: boolean) => void }>();
  const fileButtonRef = useRef<HTMLButtonElement>(null);
  const id = useId();

  const onFile = async (file: File) => {
    if (password.length < IMPORT_PASSWORD_MIN_LENGTH) {
      setMessage({ text: `יש להזין את הסיסמה של קובץ הגיבוי לפני הבחירה (${minimumCharactersText(IMPORT_PASSWORD_MIN_LENGTH)}).`, tone: 'danger' });
      return;
    }
    setBusy(true);
    onBusyChange?.(true);
    setMessage(null);
    const outcome = await importCaseBundleFile(file, password, {
      confirmChange: (change) =>
        new Promise<boolean>((resolve) =>
          setAsking({
            change,
            answer: (replace) => {
              setAsking(undefined);
              resolve(replace);
            },
          }),
        ),
    });
    // The button was disabled while the file was read and the question asked, which took the focus
    // from it: it is enabled again at once so that it can have the focus back below.
    flushSync(() => {
      setBusy(false);
      onBusyChange?.(false);
    });
    if (outcome.ok) {
      setMessage({ text: 'הייבוא הצליח.', tone: 'success' });
      setPassword('');
      void navigate(`/case/${encodeURIComponent(outcome.caseId)}`);
      onClose();
    } else {
      setMessage({
        text: outcome.error,
        tone: outcome.cancelled ? 'neutral' : 'danger',
        ...(outcome.fullBackup ? { fullBackup: true } : {}),
      });
      fileButtonRef.current?.focus();
    }
  };

  return (
    <section aria-labelledby={`${id}-heading`} className="px-5 py-4">
      <SectionHeading id={`${id}-heading`} title="ייבוא הליך בודד">
        <HelpTopicButton topic="backupRestore" />
      </SectionHeading>
      <div className="mt-2 rounded-md border border-line bg-surface-sunken p-3 text-sm">
        <p className="text-ink-soft">
          מוסיף למחשב זה הליך אחד מקובץ מוצפן שיוצא בעמוד "הדפסה / ייצוא" של ההליך (קובץ JSON בלבד). לשחזור כל הנתונים
          מגיבוי מלא יש להשתמש ב"שחזור מגיבוי מלא" שבהמשך.
        </p>
        <div className="mt-3 flex flex-wrap items-center gap-2">
          <label htmlFor={`${id}-password`} className="sr-only">
            סיסמת קובץ הייבוא (תיק בודד)
          </label>
          <input
            id={`${id}-password`}
            type="password"
            autoComplete="off"
            placeholder="סיסמת קובץ הייבוא"
            value={password}
            onChange={(event) => setPassword(event.target.value)}
            className="min-w-0 flex-1 rounded-md border border-line bg-surface px-3 py-2"
          />
          <JsonFileButton
            label={busy ? 'מייבא…' : 'בחירת קובץ הליך לייבוא'}
            disabled={busy || dialogBusy}
            testId="single-case-import-file"
            buttonRef={fileButtonRef}
            onFile={(file) => void onFile(file)}
          />
        </div>
        <div role="status" className={`mt-2 min-h-5 ${message ? TONES[message.tone] : ''}`}>
          {message && <p>{isolateLatinRuns(message.text)}</p>}
        </div>
        {message?.fullBackup && onGoToFullRestore && (
          <button
            type="button"
            onClick={onGoToFullRestore}
            className="mb-2 rounded-md border border-accent px-3 py-1.5 font-medium text-accent hover:bg-accent-soft"
          >
            מעבר לשחזור מגיבוי מלא
          </button>
        )}
        <p className="text-xs text-ink-soft">
          ייצוא (גיבוי מוצפן) והדפסת צילום מצב זמינים בתוך כל הליך, בעמוד "הדפסה / ייצוא".
        </p>
      </div>
      {asking && <ImportChangeDialog change={asking.change} onAnswer={asking.answer} />}
    </section>
  );
}
