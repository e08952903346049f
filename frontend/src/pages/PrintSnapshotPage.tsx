// A one-page snapshot of a case's current state, for printing or saving as PDF through the system's
// print dialog, with options to leave party names and dates out; nothing of it is stored. The tools
// above the document are hidden in print.

import { useId, useState } from 'react';
import { useParams } from 'react-router';
import { useCaseState } from '../data/useCaseState';
import { procedureVocabulary } from '../domain/vocabulary';
import { todayLocal } from '../domain/localDate';
import { BackLink } from '../components/BackButton';
import { CaseNotFound } from './ScreenPlaceholder';
import { printSnapshot, PRINT_FOOTER } from './print/printSnapshot';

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

function DocumentSection({ title, lines }: { title: string; lines: string[] }) {
  if (lines.length === 0) return null;
  return (
    <section className="mt-6 break-inside-avoid">
      <h3 className="border-b border-line pb-1 text-base font-bold">{title}</h3>
      <ul className="mt-2 space-y-1 text-sm leading-relaxed">
        {lines.map((line, index) => (
          <li key={index}>{line}</li>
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
      </main>

      <article
        aria-labelledby={documentHeadingId}
        className="mx-auto mt-8 w-[210mm] max-w-full bg-surface px-[2rem] py-[2rem] shadow-sm print:mt-0 print:w-auto print:max-w-none print:p-0 print:shadow-none"
      >
        <h2 id={documentHeadingId} className="text-2xl font-bold">
          {snapshot.heading}
        </h2>
        {snapshot.producedLine && <p className="mt-1 text-sm text-ink-soft">{snapshot.producedLine}</p>}
        <p className="mt-4 text-sm leading-relaxed">{snapshot.summary}</p>
        <DocumentSection title="הסעדים" lines={snapshot.reliefLines} />
        <DocumentSection title={snapshot.respondentSectionTitle} lines={snapshot.respondentLines} />
        <DocumentSection title="מה בית המשפט ממתין לקבל" lines={snapshot.directiveLines} />
        <p className="mt-8 border-t border-line pt-3 text-xs text-ink-soft">{PRINT_FOOTER}</p>
      </article>
    </div>
  );
}
