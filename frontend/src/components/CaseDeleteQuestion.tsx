// The question before a case is deleted, in the home list's row menu and in the case page's menu: it
// names what goes with the case (its documents inside the window, its events of every status), and can
// be confirmed only once that is counted. While the count runs, or after it failed, it cannot.

import { useEffect, useRef, useState, type ReactNode } from 'react';
import { useCaseContents, type CaseContents } from '../data/caseDeletion';
import { caseDeletionContentsText } from '../domain/countTexts';
import { withLatinRunsIsolated } from '../domain/hebrewText';
import { IsolatedText } from './UserText';

export const COUNTING_CONTENTS_TEXT = 'בודק מה יימחק עם ההליך…';
export const COUNT_FAILED_TEXT = 'לא ניתן היה לבדוק מה יימחק עם ההליך, ולכן הוא לא יימחק כעת.';
/** Said when the deletion failed: the case is still there. */
export const DELETE_FAILED_TEXT = 'מחיקת ההליך נכשלה. ההליך לא נמחק - נסה שוב.';
/** Said in the question when the deletion did not go ahead because the case changed since it was counted. */
export const CONTENTS_CHANGED_TEXT = 'ההליך השתנה מאז שנשאלת, ולכן לא נמחק. בדוק את הפירוט המעודכן ואשר שוב.';

export function CaseDeleteQuestion({
  caseId,
  question,
  name,
  deleting,
  note,
  onConfirm,
  onCancel,
  children: inMenu,
}: {
  caseId: string;
  /** "למחוק לצמיתות?" */
  question: string;
  /** The case's name, under the question, where the question does not stand beside it. */
  name?: string;
  deleting: boolean;
  /** Said under the question (why an earlier answer did not delete). */
  note?: string | undefined;
  onConfirm: (contents: CaseContents) => void;
  onCancel: () => void;
  /** Puts the question into its menu: the live region that reads the count out stands beside the menu. */
  children: (question: ReactNode) => ReactNode;
}) {
  const questionId = `case-delete-question-${caseId}`;
  const [attempt, setAttempt] = useState(0);
  const count = useCaseContents(caseId, attempt);
  const cancelRef = useRef<HTMLButtonElement>(null);
  const confirmRef = useRef<HTMLButtonElement>(null);
  // The chosen item gives way to the question: keyboard focus moves to its safe answer, not to the page top.
  useEffect(() => {
    cancelRef.current?.focus();
  }, []);
  // A deletion that failed gives the keyboard back to its button (disabling it took the focus away).
  const wasDeleting = useRef(deleting);
  useEffect(() => {
    if (wasDeleting.current && !deleting) (confirmRef.current?.disabled ? cancelRef.current : confirmRef.current)?.focus();
    wasDeleting.current = deleting;
  }, [deleting]);
  const contents = count.kind === 'counted' ? count.contents : undefined;
  const countText =
    count.kind === 'counting'
      ? COUNTING_CONTENTS_TEXT
      : count.kind === 'failed'
        ? COUNT_FAILED_TEXT
        : caseDeletionContentsText(count.contents.events, count.contents.documents);
  const body = (
    <div className="space-y-2">
      <div id={questionId}>
        <p className="font-semibold text-danger-dark">{question}</p>
        {name !== undefined && (
          <p dir="auto" className="text-start font-semibold [overflow-wrap:anywhere]">
            <IsolatedText text={withLatinRunsIsolated(name)} />
          </p>
        )}
        {note && <p className="mt-1 font-semibold text-warn-dark">{note}</p>}
        <p className={`mt-1 ${count.kind === 'failed' ? 'text-danger-dark' : 'text-ink'}`}>{countText}</p>
      </div>
      <div className="flex flex-wrap gap-2">
        {count.kind === 'failed' ? (
          <button
            type="button"
            role="menuitem"
            aria-describedby={questionId}
            onClick={() => {
              setAttempt((n) => n + 1);
              // This button gives way to "כן, מחק" once counted: the keyboard waits on the safe answer.
              cancelRef.current?.focus();
            }}
            className="rounded-md border border-line px-2 py-1 hover:bg-surface-sunken"
          >
            בדוק שוב
          </button>
        ) : (
          <button
            ref={confirmRef}
            type="button"
            role="menuitem"
            aria-describedby={questionId}
            disabled={deleting || contents === undefined}
            onClick={() => contents && onConfirm(contents)}
            className="rounded-md bg-danger px-2 py-1 font-medium text-white hover:bg-danger-dark disabled:opacity-60"
          >
            {deleting ? 'מוחק…' : 'כן, מחק'}
          </button>
        )}
        <button
          type="button"
          ref={cancelRef}
          role="menuitem"
          aria-describedby={questionId}
          disabled={deleting}
          onClick={onCancel}
          className="rounded-md border border-line px-2 py-1 hover:bg-surface-sunken disabled:opacity-60"
        >
          ביטול
        </button>
      </div>
    </div>
  );
  return (
    <>
      {inMenu(body)}
      {/* The count read out when it comes, from beside the menu: a menu holds only its items. */}
      <p aria-live="polite" className="sr-only">
        {countText}
      </p>
    </>
  );
}
