// A one-page snapshot of a case's current state, for printing or saving as PDF through the system's
// print dialog, with options to leave party names and dates out; nothing of it is stored. The tools
// above the document are hidden in print.

import { useId, useState } from 'react';
import { useParams } from 'react-router';
import { useCaseState } from '../data/useCaseState';
import { procedureVocabulary } from '../domain/vocabulary';
import { todayLocal } from '../domain/localDate';
import { BackLink } from '../components/BackButton';
import { HelpTopicButton } from '../components/HelpTopicButton';
import { passwordStrength } from '../backup/envelope';
import { CaseExportRefusedError, exportCaseBundle } from '../backup/singleCaseFile';
import { CaseNotFound } from './CaseNotFound';
import { printSnapshot, PRINT_FOOTER } from './print/printSnapshot';
import { minimumCharactersText } from '../domain/countTexts';
import { IsolatedText } from '../components/UserText';
import type { DownloadOutcome } from '../backup/download';
import { BROWSER_CHOOSES_FOLDER_TEXT, notConfirmedSavedText, quotedFileName, savedInDownloadsText } from '../backup/downloadTexts';
import { isDesktop } from '../data/hostRuntime';

const BOX = 'rounded-lg border border-line bg-surface p-5 shadow-sm';

function Centred({ children }: { children: React.ReactNode }) {
  return <div className="flex min-h-screen items-center justify-center p-6 text-ink-soft">{children}</div>;
}

function Check({ checked, onChange, children }: { checked: boolean; onChange: (value: boolean) => void; children: string }) {
  return (
    <label className="flex items-start gap-2 text-sm">
      <input
        type="checkbox"
        checked={checked}
        onChange={(event) => onChange(event.target.checked)}
        className="mt-0.5 size-4 shrink-0 accent-accent"
      />
      <span>{children}</span>
    </label>
  );
}

export const EXPORT_PASSWORD_MIN_LENGTH = 8;
export const EXPORT_TEXTS = {
  tooShort: `יש להזין סיסמה של ${minimumCharactersText(EXPORT_PASSWORD_MIN_LENGTH)}.`,
  mismatch: 'הסיסמה ואימות הסיסמה אינם תואמים. הקלד את אותה סיסמה בשני השדות.',
  keepPassword: 'שמור את הסיסמה במקום בטוח — היא אינה נשמרת בשום מקום.',
  saveFailed: 'שמירת הקובץ המוצפן נכשלה - הקובץ לא נשמר. נסה שוב.',
  failed: 'הייצוא נכשל. נסה שוב.',
} as const;

/**
 * What the export says once the file was offered: where the window saved it (folder and name), that it
 * could not or did not say; in a browser, the name handed to the browser, which chooses the folder.
 */
export function exportDoneMessage(
  result: { fileName: string; download: DownloadOutcome },
  desktop: boolean = isDesktop,
): { text: string; ok: boolean } {
  switch (result.download.kind) {
    case 'saved':
      return { text: `${savedInDownloadsText('הקובץ המוצפן', result.download)}. ${EXPORT_TEXTS.keepPassword}`, ok: true };
    case 'failed':
      return { text: EXPORT_TEXTS.saveFailed, ok: false };
    case 'unknown':
      return desktop
        ? {
            text: notConfirmedSavedText('הקובץ המוצפן', result.fileName),
            ok: false,
          }
        : {
            text: `הקובץ המוצפן ${quotedFileName(result.fileName)} נמסר לדפדפן להורדה. ${BROWSER_CHOOSES_FOLDER_TEXT} ${EXPORT_TEXTS.keepPassword}`,
            ok: true,
          };
  }
}

const STRENGTH_CLASSES = { danger: 'text-danger-dark', success: 'text-success-dark', warn: 'text-warn-dark', neutral: 'text-warn-dark' };
const FIELD = 'mt-1 w-full rounded-md border border-line bg-surface px-3 py-2 text-sm placeholder:text-ink-soft';

/**
 * The encrypted file of this one case. The password is typed twice and the two must match before
 * anything is written: a typo would leave a file nobody can open.
 */
function CaseExportBox({ caseId }: { caseId: string | undefined }) {
  const [password, setPassword] = useState('');
  const [confirmation, setConfirmation] = useState('');
  const [message, setMessage] = useState<{ text: string; ok: boolean }>();
  const [exporting, setExporting] = useState(false);
  const strength = password === '' ? undefined : passwordStrength(password);

  const runExport = async () => {
    if (!caseId || password.length < EXPORT_PASSWORD_MIN_LENGTH) {
      setMessage({ text: EXPORT_TEXTS.tooShort, ok: false });
      return;
    }
    if (confirmation !== password) {
      setMessage({ text: EXPORT_TEXTS.mismatch, ok: false });
      return;
    }
    setExporting(true);
    setMessage(undefined);
    try {
      setMessage(exportDoneMessage(await exportCaseBundle(caseId, password)));
    } catch (failure) {
      setMessage({ text: failure instanceof CaseExportRefusedError ? failure.message : EXPORT_TEXTS.failed, ok: false });
    } finally {
      setExporting(false);
    }
  };

  return (
    <section aria-labelledby="export-box-title" className={BOX}>
      <div className="flex flex-wrap items-baseline justify-between gap-2">
        <h2 id="export-box-title" className="text-lg font-bold">
          גיבוי מוצפן (קובץ JSON)
        </h2>
        <HelpTopicButton topic="backupRestore" />
      </div>
      <p className="mt-1 text-sm text-ink-soft">
        קובץ מלא עם כל האירועים, מוצפן בסיסמה שתבחר — לצורך שחזור מלא בעתיד, לא הצגה. שמור את הסיסמה במקום בטוח; ללא הסיסמה לא ניתן לשחזר את הקובץ, ואיננו שומרים אותה בשום מקום.
      </p>
      <form
        className="mt-4 space-y-3"
        onSubmit={(event) => {
          event.preventDefault();
          void runExport();
        }}
      >
        <div>
          <label htmlFor="export-password" className="text-sm font-medium">
            {`סיסמת הגיבוי (${minimumCharactersText(EXPORT_PASSWORD_MIN_LENGTH)})`}
          </label>
          <input
            id="export-password"
            type="password"
            autoComplete="new-password"
            value={password}
            onChange={(event) => setPassword(event.target.value)}
            placeholder={`בחר סיסמה (${minimumCharactersText(EXPORT_PASSWORD_MIN_LENGTH)})`}
            className={FIELD}
          />
          {strength && (
            <p className={`mt-1 text-sm ${STRENGTH_CLASSES[strength.tone]}`}>
              חוזק סיסמה: <span className="font-semibold">{strength.label}</span>
            </p>
          )}
        </div>
        <div>
          <label htmlFor="export-password-confirm" className="text-sm font-medium">
            אימות הסיסמה
          </label>
          <input
            id="export-password-confirm"
            type="password"
            autoComplete="new-password"
            value={confirmation}
            onChange={(event) => setConfirmation(event.target.value)}
            placeholder="הקלד שוב את אותה סיסמה"
            className={FIELD}
          />
        </div>
        <button
          type="submit"
          disabled={exporting}
          className="rounded-md bg-accent px-4 py-2 text-sm font-medium text-white hover:bg-accent-dark disabled:opacity-60"
        >
          {exporting ? 'מייצא…' : 'ייצא קובץ מוצפן'}
        </button>
        <p role="status" className={`min-h-5 text-sm ${message ? (message.ok ? 'text-success-dark' : 'text-danger-dark') : ''}`}>
          {message && <IsolatedText text={message.text} keepWordsWhole />}
        </p>
      </form>
    </section>
  );
}

function DocumentSection({ title, lines }: { title: string; lines: string[] }) {
  if (lines.length === 0) return null;
  return (
    <section className="mt-6 break-inside-avoid">
      <h3 className="border-b border-line pb-1 text-base font-bold">{title}</h3>
      <ul className="mt-2 space-y-1 text-sm leading-relaxed">
        {lines.map((line, index) => (
          <li key={index}>
            <IsolatedText text={line} />
          </li>
        ))}
      </ul>
    </section>
  );
}

export default function PrintSnapshotPage() {
  const { caseId } = useParams();
  const { loading, state, events, error, notFound } = useCaseState(caseId);
  const [omitNames, setOmitNames] = useState(false);
  const [omitDates, setOmitDates] = useState(false);
  const documentHeadingId = useId();

  if (notFound) return <CaseNotFound />;
  if (error) {
    return (
      <Centred>
        <div role="alert" className="max-w-lg rounded-lg border border-danger bg-danger-soft p-5 text-danger-dark">
          <h1 className="text-lg font-bold">שגיאה בטעינת ההליך</h1>
          <p className="mt-1 text-sm">{error}</p>
          <div className="mt-3">
            <BackLink to="/">לרשימת ההליכים</BackLink>
          </div>
        </div>
      </Centred>
    );
  }
  if (loading || !state) return <Centred>טוען…</Centred>;

  const vocabulary = procedureVocabulary(state.case.procedureType);
  const snapshot = printSnapshot(state, events, { omitNames, omitDates }, todayLocal());

  return (
    <div className="min-h-full pb-10 print:bg-surface print:p-0">
      <main className="print-hidden mx-auto max-w-[42rem] space-y-5 px-4 pt-6">
        <div>
          <BackLink to={`/case/${caseId ?? ''}`}>חזרה להליך</BackLink>
          <h1 className="mt-2 text-2xl font-bold">הדפסה וייצוא</h1>
        </div>

        <section aria-labelledby="print-box-title" className={BOX}>
          <h2 id="print-box-title" className="text-lg font-bold">
            צילום מצב להדפסה
          </h2>
          <p className="mt-1 text-sm text-ink-soft">
            תצוגה בלבד — לא נשמר בשום מקום. מתאים לשיתוף מודפס או PDF חד-פעמי.
          </p>
          <div className="mt-4 space-y-2">
            <Check checked={omitNames} onChange={setOmitNames}>
              {`השמט כינויי צדדים מהמסמך (הצג "${vocabulary.respondent.plural(0)}", "${vocabulary.petitioner.plural(0)}"...)`}
            </Check>
            <Check checked={omitDates} onChange={setOmitDates}>
              השמט תאריכים מהמסמך
            </Check>
          </div>
          <p className="mt-3 text-xs text-ink-soft">אפשרויות אלה משפיעות רק על המסמך המופק, לא על הנתונים השמורים.</p>
          <button
            type="button"
            onClick={() => window.print()}
            className="mt-4 rounded-md bg-accent px-4 py-2 text-sm font-medium text-white hover:bg-accent-dark"
          >
            הדפסה או שמירה כ-PDF
          </button>
        </section>

        <CaseExportBox caseId={caseId} />
      </main>

      {/* A named region, so the document the page prints is reached among the page's landmarks. */}
      <section
        aria-labelledby={documentHeadingId}
        className="mx-auto mt-8 w-[210mm] max-w-full bg-surface px-[2rem] py-[2rem] shadow-sm print:mt-0 print:w-auto print:max-w-none print:p-0 print:shadow-none"
      >
        <h2 id={documentHeadingId} className="text-2xl font-bold">
          <IsolatedText text={snapshot.heading} />
        </h2>
        {snapshot.producedLine && <p className="mt-1 text-sm text-ink-soft">{snapshot.producedLine}</p>}
        <p className="mt-4 text-sm leading-relaxed">
          <IsolatedText text={snapshot.summary} />
        </p>
        <DocumentSection title="הסעדים" lines={snapshot.reliefLines} />
        <DocumentSection title={snapshot.respondentSectionTitle} lines={snapshot.respondentLines} />
        <DocumentSection title="מה בית המשפט ממתין לקבל" lines={snapshot.directiveLines} />
        <p className="mt-8 border-t border-line pt-3 text-xs text-ink-soft">{PRINT_FOOTER}</p>
      </section>
    </div>
  );
}
