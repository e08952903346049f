// "גיבוי מלא ושחזור": an encrypted backup of everything, and a restore from a full backup or a
// single-case file with a preview, by merge or by replacement.

import { useEffect, useId, useState, type ReactNode, type Ref } from 'react';
import { passwordStrength } from '../../backup/envelope';
import {
  BackupTooLargeError,
  BackupUnrestorableError,
  backupDocumentsSize,
  exportFullBackup,
  formatMegabytes,
  type FullBackupExport,
  type LeftOutDocument,
} from '../../backup/fullBackup';
import {
  emptyMergeResult,
  hasConflicts,
  mergeRestore,
  MergeStoppedError,
  previewRestore,
  replaceRestore,
  restoreErrorText,
  type ConflictPolicy,
  type MergeResult,
  type MergeStopPlace,
  type RestoreMode,
  type RestorePreview,
} from '../../backup/restore';
import { isAppError, isDesktop } from '../../data/hostRuntime';
import { BROWSER_CHOOSES_FOLDER_TEXT, notConfirmedSavedText, quotedFileName, savedInDownloadsText } from '../../backup/downloadTexts';
import { isolated, withMessageRunsIsolated, withoutIsolation } from '../../domain/hebrewText';
import { pickByCount } from '../../domain/formatNumber';
import { CommandTimeoutError } from '../../data/invokeCommand';
import { IsolatedText } from '../UserText';
import { backupOverLimitText } from '../../backup/backupLimitTexts';
import { ConfirmWordField } from './DeleteAllData';
import { FileDayProblems } from './FileDayProblems';
import { JsonFileButton } from './JsonFileButton';
import { SectionHeading } from './SectionHeading';
import { useSettingsBusy } from './settingsBusy';
import {
  backupContentsText,
  caseNamesText,
  leftOutDocumentsText,
  minimumCharactersText,
  mergeHeldByAnotherCaseText,
  mergeLeftHeldByAnotherCaseText,
  repairableDocumentsText,
  repairedDocumentsText,
  replaceDeletesCountText,
  restoreTallyText,
  unrepairedDocumentsText,
  writtenBeforeFailureText,
} from '../../domain/countTexts';

export const REPLACE_CONFIRM_WORD = 'החלפה';
export const EXPORT_PASSWORD_MIN_LENGTH = 8;

type RestoreUiState =
  | { kind: 'idle' }
  | { kind: 'loading-preview' }
  | { kind: 'error'; message: string; unrepaired?: readonly LeftOutDocument[] }
  | { kind: 'preview'; preview: RestorePreview; mode: RestoreMode }
  | { kind: 'restoring' }
  | { kind: 'done'; message: string; unrepaired?: readonly LeftOutDocument[] };

type Line = { text: string; tone: 'danger' | 'success' | 'neutral' };

/** An export's outcome, with the documents the backup was made without. */
type ExportMessage = Line & { leftOut?: readonly LeftOutDocument[] };

const TONE_CLASSES = { danger: 'text-danger-dark', success: 'text-success-dark', warn: 'text-warn-dark', neutral: 'text-ink' };

/** A local date in Hebrew numeric form; a text that is no instant is shown as it stands. */
export function localDateText(instant: string): string {
  const date = new Date(instant);
  return Number.isNaN(date.getTime()) ? instant : date.toLocaleDateString('he-IL');
}

function failureText(failure: unknown, fallback: string): string {
  return failure instanceof BackupTooLargeError || failure instanceof BackupUnrestorableError ? failure.message : fallback;
}

/** The export's outcome line and, when a file was made, the documents it was made without. */
function exportMessageOf(result: FullBackupExport): ExportMessage {
  const line = exportOutcomeLine(result);
  return result.download.kind === 'failed' ? line : { ...line, leftOut: result.leftOut };
}

/** One document whose file the core would not hand out: its title, its case and the core's reason. */
export function leftOutDocumentLine(document: LeftOutDocument): string {
  return `"${isolated(document.title)}" בהליך "${isolated(document.caseAlias)}": ${document.reason}`;
}

/**
 * Documents whose file the core would not hand out (those a backup was made without, those a merge could
 * not repair), each named, under the sentence that counts them.
 */
function NamedDocuments({ documents, heading }: { documents: readonly LeftOutDocument[]; heading: (count: number) => string }) {
  if (documents.length === 0) return null;
  return (
    <div className="mt-1 text-warn-dark">
      <p className="font-semibold">{heading(documents.length)}</p>
      <ul className="list-disc ps-5">
        {documents.map((document, index) => (
          <li key={index}>
            <LineText text={leftOutDocumentLine(document)} />
          </li>
        ))}
      </ul>
    </div>
  );
}

/** The outcome line of an export: where the file went only when the window said it was saved. */
export function exportOutcomeLine(result: FullBackupExport, desktop: boolean = isDesktop): Line {
  const counts = `${backupContentsText(result.caseCount, result.eventCount, result.documentCount)}, בתאריך ${localDateText(result.exportedAt)}`;
  switch (result.download.kind) {
    case 'saved':
      return { text: `${savedInDownloadsText('הגיבוי', result.download)} — ${counts}.`, tone: 'success' };
    case 'failed':
      return { text: 'שמירת קובץ הגיבוי נכשלה - הגיבוי לא נשמר. נסה שוב.', tone: 'danger' };
    case 'unknown':
      return desktop
        ? {
            text: notConfirmedSavedText('קובץ הגיבוי', result.fileName),
            tone: 'danger',
          }
        : {
            text: `קובץ הגיבוי ${quotedFileName(result.fileName)} נמסר לדפדפן להורדה — ${counts}. ${BROWSER_CHOOSES_FOLDER_TEXT}`,
            tone: 'success',
          };
  }
}

/** A line with the names and paths in it isolated in their own direction and kept whole at the end of a line. */
function LineText({ text }: { text: string }) {
  return <IsolatedText text={text} keepWordsWhole />;
}

export function mergeDoneText(r: MergeResult): string {
  const tallies = [
    restoreTallyText('הליכים', [
      ['חדשים', r.casesAdded],
      ['עודכנו', r.casesUpdated],
      ['ללא שינוי', r.casesSkippedIdentical + r.casesSkippedKept],
    ]),
    restoreTallyText('אירועים', [
      ['חדשים', r.eventsAdded],
      ['עודכנו', r.eventsUpdated],
      ['ללא שינוי', r.eventsSkippedIdentical + r.eventsSkippedKept],
    ]),
  ];
  const documentCounters = [
    r.documentsAdded,
    r.documentsUpdated,
    r.documentsSkippedIdentical,
    r.documentsSkippedKept,
    r.documentsSkippedDuplicate,
    r.documentsRepaired,
  ];
  if (documentCounters.some((n) => n > 0)) {
    const documents: [string, number][] = [
      ['חדשים', r.documentsAdded],
      ['עודכנו', r.documentsUpdated],
      ['ללא שינוי', r.documentsSkippedIdentical + r.documentsSkippedKept],
    ];
    if (r.documentsSkippedDuplicate > 0) documents.push(['דולגו (כפילות תוכן)', r.documentsSkippedDuplicate]);
    tallies.push(restoreTallyText('מסמכים', documents));
  }
  const repaired = r.documentsRepaired > 0 ? ` ${repairedDocumentsText(r.documentsRepaired)}` : '';
  const done = `המיזוג הושלם. ${tallies.join('. ')}.${repaired}`;
  if (r.eventsHeldByAnotherCase + r.documentsHeldByAnotherCase === 0) return done;
  return `${done} ${mergeLeftHeldByAnotherCaseText(r.eventsHeldByAnotherCase, r.documentsHeldByAnotherCase)}`;
}

/**
 * The core's reason for a failure (its message), or the program's own when a command took too long, as
 * a sentence of its own.
 */
function failureReason(failure: unknown): string | undefined {
  const message = isAppError(failure) ? withMessageRunsIsolated(failure.message) : failure instanceof CommandTimeoutError ? failure.message : '';
  const trimmed = message.trim();
  if (trimmed === '') return undefined;
  return /[.!?]$/.test(withoutIsolation(trimmed)) ? trimmed : `${trimmed}.`;
}

/**
 * Whether merging the same file again may get further: not when the core refused a record as it is,
 * since the same file stops at the same place.
 */
function mergingAgainMayHelp(failure: unknown): boolean {
  return !(isAppError(failure) && failure.kind === 'Validation');
}

/**
 * A merge that stopped: what was written, which cases were merged whole, the one it stopped at and
 * those not merged, with the core's reason; a new try is offered only when it may get further.
 */
export function mergeStoppedText(partial: MergeResult, failure?: unknown, place?: MergeStopPlace): string {
  const written =
    partial.casesAdded + partial.casesUpdated + partial.eventsAdded + partial.eventsUpdated + partial.documentsAdded + partial.documentsUpdated + partial.documentsRepaired;
  const reason = failureReason(failure);
  const because = reason === undefined ? '' : ` הסיבה: ${reason}`;
  const again = mergingAgainMayHelp(failure);
  if (written === 0) {
    return `המיזוג נכשל. שום נתון לא נשמר - הנתונים הקיימים נשארו ללא שינוי.${because}${again ? ' ניתן לנסות שוב.' : ''}`;
  }
  const at = place?.stoppedAt === undefined ? '' : `, בהליך "${isolated(place.stoppedAt)}"`;
  const cases = [
    place && place.merged.length > 0
      ? `${pickByCount(place.merged.length, 'ההליך שמוזג במלואו', 'ההליכים שמוזגו במלואם')}: ${caseNamesText(place.merged)}.`
      : '',
    place && place.notMerged.length > 0
      ? `${pickByCount(place.notMerged.length, 'ההליך שלא מוזג', 'ההליכים שלא מוזגו')}: ${caseNamesText(place.notMerged)}.`
      : '',
  ].filter((line) => line !== '');
  return [
    `המיזוג נעצר באמצע${at}. ${writtenBefore(partial)}`,
    ...cases,
    ...(reason === undefined ? [] : [`הסיבה: ${reason}`]),
    'שום נתון קיים לא נמחק.',
    ...(again ? ['ניתן לבחור את הקובץ שוב ולמזג שוב - מה שכבר נשמר יימצא זהה.'] : []),
  ].join(' ');
}

function writtenBefore(partial: MergeResult): string {
  return writtenBeforeFailureText(
    partial.casesAdded + partial.casesUpdated,
    partial.eventsAdded + partial.eventsUpdated,
    partial.documentsAdded + partial.documentsUpdated + partial.documentsRepaired,
  );
}

function PasswordField({
  id,
  label,
  placeholder = label,
  value,
  onChange,
  inputRef,
}: {
  id: string;
  label: string;
  placeholder?: string;
  value: string;
  onChange: (v: string) => void;
  inputRef?: Ref<HTMLInputElement>;
}) {
  return (
    <>
      <label htmlFor={id} className="sr-only">
        {label}
      </label>
      <input
        ref={inputRef}
        id={id}
        type="password"
        autoComplete="new-password"
        placeholder={placeholder}
        value={value}
        onChange={(event) => onChange(event.target.value)}
        className="w-full rounded-md border border-line bg-surface px-3 py-2 text-sm"
      />
    </>
  );
}

function Radio({ name, checked, onChange, children }: { name: string; checked: boolean; onChange: () => void; children: ReactNode }) {
  return (
    <label className="flex items-center gap-2">
      <input type="radio" name={name} checked={checked} onChange={onChange} />
      {children}
    </label>
  );
}

export function FullBackupSection({
  onBusyChange,
  restorePasswordRef,
}: {
  onBusyChange?: (busy: boolean) => void;
  /** The restore's password field, where the user is sent when a full backup was given to the single-case import. */
  restorePasswordRef?: Ref<HTMLInputElement>;
}) {
  const id = useId();
  const [exportPassword, setExportPassword] = useState('');
  const [exportConfirm, setExportConfirm] = useState('');
  const [exportBusy, setExportBusy] = useState(false);
  const [exportMessage, setExportMessage] = useState<ExportMessage | null>(null);
  const [sizeInfo, setSizeInfo] = useState<{ totalBytes: number; maxBytes: number } | undefined>();
  const [restorePassword, setRestorePassword] = useState('');
  const [policy, setPolicy] = useState<ConflictPolicy>('keep-existing');
  const [typedWord, setTypedWord] = useState('');
  const [safetyDone, setSafetyDone] = useState(false);
  const [safetyBusy, setSafetyBusy] = useState(false);
  const [state, setState] = useState<RestoreUiState>({ kind: 'idle' });

  useEffect(() => {
    let cancelled = false;
    backupDocumentsSize().then(
      (info) => !cancelled && setSizeInfo(info),
      () => undefined,
    );
    return () => {
      cancelled = true;
    };
  }, []);

  const restoreBusy = state.kind === 'loading-preview' || state.kind === 'restoring';
  const anyBusy = exportBusy || safetyBusy || restoreBusy;
  // Busy here or in another section of the dialog: nothing else may start meanwhile.
  const dialogBusy = useSettingsBusy() || anyBusy;
  useEffect(() => {
    if (!anyBusy) return;
    onBusyChange?.(true);
    return () => onBusyChange?.(false);
  }, [anyBusy, onBusyChange]);

  const overLimit = sizeInfo !== undefined && sizeInfo.totalBytes > sizeInfo.maxBytes;

  /** The export password rules, checked before anything is written; the text to show, or null. */
  const passwordProblem = (safety: boolean): string | null => {
    if (exportPassword.length < EXPORT_PASSWORD_MIN_LENGTH) {
      return safety
        ? `להפקת גיבוי בטיחות יש להזין קודם סיסמת ייצוא (${minimumCharactersText(EXPORT_PASSWORD_MIN_LENGTH)}) בשדה למעלה.`
        : `הסיסמה חייבת להכיל ${minimumCharactersText(EXPORT_PASSWORD_MIN_LENGTH)}.`;
    }
    if (exportConfirm !== exportPassword) return 'הסיסמה ואימות הסיסמה אינם תואמים.';
    return null;
  };

  const runExport = async () => {
    if (dialogBusy) return;
    const problem = passwordProblem(false);
    if (problem) {
      setExportMessage({ text: problem, tone: 'danger' });
      return;
    }
    setExportBusy(true);
    setExportMessage(null);
    try {
      const result = await exportFullBackup(exportPassword);
      const line = exportMessageOf(result);
      setExportMessage(line);
      if (line.tone === 'success') {
        setExportPassword('');
        setExportConfirm('');
      }
    } catch (failure) {
      setExportMessage({ text: failureText(failure, 'שגיאה ביצירת הגיבוי. נסה שוב.'), tone: 'danger' });
    } finally {
      setExportBusy(false);
    }
  };

  const runSafetyBackup = async () => {
    if (dialogBusy) return;
    const problem = passwordProblem(true);
    if (problem) {
      setExportMessage({ text: problem, tone: 'danger' });
      return;
    }
    setSafetyBusy(true);
    try {
      const result = await exportFullBackup(exportPassword);
      if (result.download.kind === 'failed' || (isDesktop && result.download.kind === 'unknown')) {
        setState({ kind: 'error', message: 'גיבוי הבטיחות נכשל - ההחלפה לא בוצעה.' });
      } else {
        setSafetyDone(true);
        setExportMessage(exportMessageOf(result));
      }
    } catch (failure) {
      setState({ kind: 'error', message: failureText(failure, 'גיבוי הבטיחות נכשל - ההחלפה לא בוצעה.') });
    } finally {
      setSafetyBusy(false);
    }
  };

  const onFile = async (file: File) => {
    if (restorePassword === '') {
      setState({ kind: 'error', message: 'יש להזין את סיסמת קובץ הגיבוי לפני הבחירה.' });
      return;
    }
    setState({ kind: 'loading-preview' });
    try {
      const result = await previewRestore(file, restorePassword);
      if (!result.ok) {
        setState({ kind: 'error', message: restoreErrorText(result.error) });
        return;
      }
      setSafetyDone(false);
      setTypedWord('');
      setPolicy('keep-existing');
      setState({ kind: 'preview', preview: result.preview, mode: 'merge' });
    } catch {
      setState({ kind: 'error', message: 'שגיאה לא צפויה בקריאת קובץ הגיבוי.' });
    }
  };

  const runRestore = async () => {
    if (state.kind !== 'preview' || dialogBusy) return;
    const { preview, mode } = state;
    if (mode === 'replace' && typedWord !== REPLACE_CONFIRM_WORD) {
      setState({ kind: 'error', message: `יש להקליד את המילה "${REPLACE_CONFIRM_WORD}" בדיוק כדי לאשר החלפה מלאה.` });
      return;
    }
    setState({ kind: 'restoring' });
    if (mode === 'replace') {
      try {
        const done = await replaceRestore(preview.parsed);
        setState({
          kind: 'done',
          message: `ההחלפה הושלמה: ${backupContentsText(done.caseCount, done.eventCount, done.documentCount)}.`,
        });
        setRestorePassword('');
      } catch {
        setState({ kind: 'error', message: 'השחזור נכשל. שום נתון לא נשמר - הנתונים הקיימים נשארו ללא שינוי.' });
      }
      return;
    }
    try {
      const result = await mergeRestore(preview, hasConflicts(preview) ? policy : 'keep-existing');
      setState({ kind: 'done', message: mergeDoneText(result), unrepaired: result.unrepairedDocuments });
      setRestorePassword('');
    } catch (failure) {
      setState({
        kind: 'error',
        message:
          failure instanceof MergeStoppedError
            ? mergeStoppedText(failure.partial, failure.failure, failure.place)
            : mergeStoppedText(emptyMergeResult()),
        unrepaired: failure instanceof MergeStoppedError ? failure.partial.unrepairedDocuments : undefined,
      });
    }
  };

  const strength = exportPassword === '' ? null : passwordStrength(exportPassword);

  return (
    <section aria-labelledby={`${id}-heading`} className="border-t border-line px-5 py-4">
      <SectionHeading id={`${id}-heading`} title="גיבוי מלא ושחזור" />
      <div className="mt-2 space-y-4 rounded-md border border-line p-3 text-sm">
        <p className="text-ink">
          כל הנתונים נשמרים מקומית בלבד על מחשב זה. קובץ הגיבוי מוצפן — ללא הסיסמה שתבחר/י לא ניתן לשחזר ממנו, והמערכת
          אינה שומרת ואינה יכולה לשחזר את סיסמת הגיבוי בעצמה. מומלץ ליצור גיבוי מעת לעת: אובדן המחשב, תקלה, או הסרת
          האפליקציה ללא גיבוי עלולים לגרום לאובדן מידע לצמיתות.
        </p>

        <form
          className="space-y-2"
          aria-labelledby={`${id}-export`}
          onSubmit={(event) => {
            event.preventDefault();
            void runExport();
          }}
        >
          <h4 id={`${id}-export`} className="font-semibold">
            יצירת גיבוי מלא מוצפן
          </h4>
          {sizeInfo && (
            <p className={overLimit ? 'font-semibold text-danger-dark' : 'text-ink-soft'}>
              {overLimit
                ? backupOverLimitText(sizeInfo.totalBytes, sizeInfo.maxBytes)
                : `גיבוי זה כולל מסמכים בנפח ${formatMegabytes(sizeInfo.totalBytes)} מתוך ${formatMegabytes(sizeInfo.maxBytes)} המותרים. לגיבויים גדולים יותר יידרש בעתיד פורמט גיבוי מוזרם.`}
            </p>
          )}
          <PasswordField id={`${id}-pw`} label="סיסמה לגיבוי" value={exportPassword} onChange={setExportPassword} />
          <PasswordField id={`${id}-pw2`} label="אימות סיסמה" value={exportConfirm} onChange={setExportConfirm} />
          {strength && (
            <p className={TONE_CLASSES[strength.tone]}>
              חוזק סיסמה: <span className="font-semibold">{strength.label}</span>
            </p>
          )}
          <button
            type="submit"
            disabled={dialogBusy || overLimit}
            className="rounded-md bg-accent px-4 py-2 font-semibold text-white hover:bg-accent-dark disabled:cursor-not-allowed disabled:opacity-60"
          >
            {exportBusy ? 'יוצר גיבוי…' : 'יצירת גיבוי מלא מוצפן'}
          </button>
          <div role="status" className="min-h-5">
            {exportMessage && (
              <p className={TONE_CLASSES[exportMessage.tone]}>
                <LineText text={exportMessage.text} />
              </p>
            )}
            {exportMessage?.leftOut && <NamedDocuments documents={exportMessage.leftOut} heading={leftOutDocumentsText} />}
          </div>
        </form>

        <div className="space-y-2 border-t border-line pt-3">
          <h4 className="font-semibold">שחזור מגיבוי מלא (או מקובץ של הליך בודד)</h4>
          <PasswordField
            inputRef={restorePasswordRef}
            id={`${id}-restore-pw`}
            label="סיסמת קובץ הגיבוי לשחזור"
            placeholder="סיסמת קובץ הגיבוי"
            value={restorePassword}
            onChange={setRestorePassword}
          />
          <JsonFileButton
            label="בחירת קובץ גיבוי"
            disabled={dialogBusy}
            testId="full-restore-file"
            onFile={(file) => void onFile(file)}
          />
          <div role="status" aria-live="polite">
            {state.kind === 'loading-preview' && <p className="text-ink">בודק את קובץ הגיבוי…</p>}
            {state.kind === 'restoring' && <p className="text-ink">משחזר…</p>}
            {state.kind === 'error' && (
              <p className="font-semibold text-danger-dark">
                <LineText text={state.message} />
              </p>
            )}
            {state.kind === 'done' && (
              <p className="font-semibold text-success-dark">
                <LineText text={state.message} />
              </p>
            )}
            {(state.kind === 'done' || state.kind === 'error') && state.unrepaired && (
              <NamedDocuments documents={state.unrepaired} heading={unrepairedDocumentsText} />
            )}
          </div>
          {state.kind === 'preview' && (
            <PreviewBox
              preview={state.preview}
              mode={state.mode}
              onMode={(mode) => setState({ ...state, mode })}
              policy={policy}
              onPolicy={setPolicy}
              typedWord={typedWord}
              onTypedWord={setTypedWord}
              safetyDone={safetyDone}
              safetyBusy={safetyBusy}
              dialogBusy={dialogBusy}
              onSafetyBackup={() => void runSafetyBackup()}
              onRestore={() => void runRestore()}
              onCancel={() => setState({ kind: 'idle' })}
            />
          )}
        </div>
      </div>
    </section>
  );
}

/** What a replacement deletes for good, said before it runs. */
export function replaceDeletesText(preview: RestorePreview, desktop: boolean = isDesktop): string {
  const { cases, events, documents } = preview.replaceDeletes;
  return replaceDeletesCountText(cases, events, desktop ? documents : undefined);
}

interface PreviewBoxProps {
  preview: RestorePreview;
  mode: RestoreMode;
  onMode: (mode: RestoreMode) => void;
  policy: ConflictPolicy;
  onPolicy: (policy: ConflictPolicy) => void;
  typedWord: string;
  onTypedWord: (word: string) => void;
  safetyDone: boolean;
  safetyBusy: boolean;
  /** An operation runs in the dialog: the preview's actions wait for it. */
  dialogBusy: boolean;
  onSafetyBackup: () => void;
  onRestore: () => void;
  onCancel: () => void;
}

function PreviewBox(props: PreviewBoxProps) {
  const { preview, mode } = props;
  const id = useId();
  const parsed = preview.parsed;
  const kind = parsed.sourceFormat === 'single-case' ? 'תיק בודד' : 'כל התיקים';
  const tallies = [
    restoreTallyText('הליכים', [
      ['חדשים', preview.newCaseCount],
      ['זהים', preview.identicalCaseCount],
      ['בהתנגשות', preview.conflictingCaseCount],
    ]),
    restoreTallyText('אירועים', [
      ['חדשים', preview.newEventCount],
      ['זהים', preview.identicalEventCount],
      ['בהתנגשות', preview.conflictingEventCount],
    ]),
  ];
  if (parsed.documents.length > 0) {
    tallies.push(
      restoreTallyText('מסמכים', [
        ['חדשים', preview.newDocumentCount],
        ['זהים', preview.identicalDocumentCount],
        ['בהתנגשות', preview.conflictingDocumentCount],
      ]),
    );
  }
  const counts = tallies.join(' · ');
  return (
    <div className="space-y-3 rounded-md border border-line bg-surface-sunken p-3" aria-label="תצוגה מקדימה של השחזור" role="group">
      <p className="font-semibold">{`גיבוי מ-${localDateText(parsed.exportedAt)} · ${kind}`}</p>
      <p>{counts}</p>
      {mode === 'merge' && preview.repairableDocumentCount > 0 && <p>{repairableDocumentsText(preview.repairableDocumentCount)}</p>}
      {parsed.cases.length === 0 && <p className="font-semibold text-warn-dark">שים לב: הגיבוי ריק - אין בו הליכים.</p>}
      {preview.dayProblems.length > 0 && <FileDayProblems problems={preview.dayProblems} />}
      <fieldset className="space-y-1">
        <legend className="sr-only">אופן השחזור</legend>
        <Radio name={`${id}-mode`} checked={mode === 'merge'} onChange={() => props.onMode('merge')}>
          מיזוג (משמר את הקיים, מוסיף חדש)
        </Radio>
        <Radio name={`${id}-mode`} checked={mode === 'replace'} onChange={() => props.onMode('replace')}>
          החלפה מלאה
        </Radio>
      </fieldset>
      {mode === 'merge' && hasConflicts(preview) && (
        <fieldset className="space-y-1 rounded-md border border-warn bg-warn-soft p-3 text-warn-dark">
          <legend className="px-1 font-semibold">
            יש התנגשויות — פריטים עם אותו מזהה אך תוכן שונה מהקיים. יש לבחור איך לטפל בהן:
          </legend>
          {preview.heldByAnotherCase.events + preview.heldByAnotherCase.documents > 0 && (
            <p>{mergeHeldByAnotherCaseText(preview.heldByAnotherCase.events, preview.heldByAnotherCase.documents)}</p>
          )}
          <Radio name={`${id}-policy`} checked={props.policy === 'keep-existing'} onChange={() => props.onPolicy('keep-existing')}>
            השאר את הגרסה הקיימת במחשב זה
          </Radio>
          <Radio name={`${id}-policy`} checked={props.policy === 'use-backup'} onChange={() => props.onPolicy('use-backup')}>
            החלף בגרסה מהגיבוי
          </Radio>
        </fieldset>
      )}
      {mode === 'replace' && (
        <div className="space-y-2 rounded-md border border-danger bg-danger-soft p-3 text-danger-dark">
          <p className="font-semibold">
            אזהרה: כל הנתונים הקיימים במחשב זה יימחקו ויוחלפו בתוכן הגיבוי. פעולה זו אינה הפיכה.
          </p>
          <p className="font-semibold">{replaceDeletesText(preview)}</p>
          <button
            type="button"
            disabled={props.safetyDone || props.dialogBusy}
            onClick={props.onSafetyBackup}
            className="rounded-md border border-danger bg-surface px-3 py-1.5 font-medium text-danger-dark hover:bg-danger-soft disabled:cursor-not-allowed"
          >
            {props.safetyDone ? '✓ גיבוי בטיחות נוצר' : props.safetyBusy ? 'יוצר גיבוי בטיחות…' : 'צור גיבוי בטיחות לפני ההחלפה'}
          </button>
          <ConfirmWordField word={REPLACE_CONFIRM_WORD} value={props.typedWord} onChange={props.onTypedWord} />
        </div>
      )}
      <div className="flex gap-2">
        <button
          type="button"
          disabled={(mode === 'replace' && props.typedWord !== REPLACE_CONFIRM_WORD) || props.dialogBusy}
          onClick={props.onRestore}
          className="rounded-md bg-accent px-4 py-2 font-semibold text-white hover:bg-accent-dark disabled:cursor-not-allowed disabled:opacity-60"
        >
          ביצוע שחזור
        </button>
        <button
          type="button"
          disabled={props.dialogBusy}
          onClick={props.onCancel}
          className="rounded-md border border-line bg-surface px-4 py-2 hover:bg-surface-sunken"
        >
          ביטול
        </button>
      </div>
    </div>
  );
}
