// The documents of every case in one list, with a search over their details and text, a case filter and
// a type filter, and a short way to add files to a chosen case. Each document opens in its case's centre.

import { useDeferredValue, useEffect, useId, useMemo, useState } from 'react';
import { Link } from 'react-router';
import { HelpTopicButton } from '../components/HelpTopicButton';
import { isDesktop } from '../data/hostRuntime';
import { useAllDocuments } from '../data/useAllDocuments';
import { useCasesList } from '../data/useCasesList';
import { caseRowName, isUnreadableRow } from '../domain/caseSummary';
import { DOCUMENT_TYPES, DOCUMENT_TYPE_LABELS } from '../domain/documentTypes';
import { FIELD_CLASSES, INLINE_SELECT_CLASSES, PRIMARY_BUTTON_CLASSES } from './casePage/dialogParts';
import { documentTypeLabel, normalizedSearch } from './documents/documentQueries';
import { needsText } from '../data/documentText';
import { usePrepareDocumentsWithoutText } from '../data/documentTextPreparation';
import { DocumentSearchIndex } from './documents/documentSearch';
import { notPreparedDocumentsText, shownDocumentsText } from '../domain/countTexts';
import { DocumentsNeedDesktop } from './documents/DocumentsNeedDesktop';
import { IsolatedText, UserText } from '../components/UserText';
import { isolated, withoutDirectionControls } from '../domain/hebrewText';

export default function AllDocumentsPage() {
  return isDesktop ? <DocumentsOfAllCases /> : <DocumentsNeedDesktop title="מסמכים" back={{ to: '/', label: 'חזרה להליכים' }} />;
}

function DocumentsOfAllCases() {
  const ids = useId();
  // The case list once every row is ready: a list still filling in would leave out documents.
  const { cases: rows, progress, error: casesError } = useCasesList();
  const cases = progress ? undefined : rows;
  const { documents, error: documentsError } = useAllDocuments(cases);
  // A case the list cannot show cannot have its documents centre opened: files are added to the others.
  const uploadTargets = useMemo(() => (cases ?? []).filter((row) => !isUnreadableRow(row)), [cases]);
  const [search, setSearch] = useState('');
  const [caseFilter, setCaseFilter] = useState('all');
  const [typeFilter, setTypeFilter] = useState('all');
  const [chosenCase, setChosenCase] = useState<string>();
  const targetCase = chosenCase ?? uploadTargets[0]?.id;

  // The texts are prepared for the search right after they load, between keystrokes.
  const [searchIndex] = useState(() => new DocumentSearchIndex());
  useEffect(
    () => searchIndex.warm((documents ?? []).map((document) => ({ document, alias: document.caseAlias }))).stop,
    [searchIndex, documents],
  );
  const listedSearch = useDeferredValue(search);
  const listed = useMemo(() => {
    const matches = searchIndex.matcher(normalizedSearch(listedSearch));
    return (documents ?? []).filter(
      (d) =>
        (caseFilter === 'all' || d.caseId === caseFilter) &&
        (typeFilter === 'all' || d.docType === typeFilter) &&
        matches(d, d.caseAlias),
    );
  }, [documents, listedSearch, caseFilter, typeFilter, searchIndex]);

  const error = casesError ?? documentsError;
  // Documents without the text of this program's reader: the search may not find their words yet.
  usePrepareDocumentsWithoutText(documents);
  const notPrepared = useMemo(() => (documents ?? []).filter(needsText).length, [documents]);
  const notPreparedLine = notPrepared > 0 && <p className="text-sm font-medium text-warn-dark">{notPreparedDocumentsText(notPrepared)}</p>;

  return (
    <main className="mx-auto max-w-5xl space-y-4 p-4 sm:p-6">
      <header className="space-y-1">
        <div className="flex flex-wrap items-baseline gap-3">
          <h1 className="text-2xl font-bold">מסמכים</h1>
          <HelpTopicButton topic="documentsSearch" />
        </div>
        <p className="text-ink-soft">כל קובצי ה‑PDF מכל ההליכים, במקום אחד.</p>
        <Link to="/" className="inline-block rounded-sm text-sm font-medium text-accent underline-offset-2 hover:underline lg:hidden">
          חזרה להליכים
        </Link>
      </header>

      {error && (
        <div role="alert" className="rounded-lg border border-danger bg-danger-soft p-4 text-sm text-danger-dark">
          {error}
        </div>
      )}

      <section aria-labelledby={`${ids}-add`} className="space-y-3 rounded-lg border border-line bg-surface p-4">
        <h2 id={`${ids}-add`} className="text-lg font-semibold">
          הוספת קובצי PDF
        </h2>
        <div className="flex flex-wrap items-end gap-3">
          <div className="space-y-1">
            <label htmlFor={`${ids}-target`} className="block text-sm font-semibold">
              לאיזה תיק שייכים הקבצים?
            </label>
            <select id={`${ids}-target`} value={targetCase ?? ''} onChange={(e) => setChosenCase(e.target.value)} className={`${INLINE_SELECT_CLASSES} min-w-[14rem]`}>
              {uploadTargets.map((row) => (
                <option key={row.id} value={row.id} dir="auto">
                  {withoutDirectionControls(caseRowName(row))}
                </option>
              ))}
            </select>
          </div>
          {targetCase ? (
            <Link to={`/case/${encodeURIComponent(targetCase)}/documents?upload=1`} className={PRIMARY_BUTTON_CLASSES}>
              + בחירת קובצי PDF
            </Link>
          ) : (
            <Link to="/new" className={PRIMARY_BUTTON_CLASSES}>
              יצירת הליך ראשון
            </Link>
          )}
        </div>
      </section>

      <section aria-labelledby={`${ids}-search-title`} className="space-y-3 rounded-lg border border-line bg-surface p-4">
        <h2 id={`${ids}-search-title`} className="text-lg font-semibold">
          חיפוש במסמכים
        </h2>
        <p className="text-sm text-ink-soft">החיפוש כולל שם, כותרת, תיק, תגיות ומילים שחולצו מתוך ה‑PDF.</p>
        <div className="flex flex-wrap items-end gap-3">
          <div className="min-w-[16rem] flex-1 space-y-1">
            <label htmlFor={`${ids}-search`} className="block text-sm font-semibold">
              מילות חיפוש
            </label>
            <input
              id={`${ids}-search`}
              type="search"
              placeholder="למשל: החלטה, שם קובץ או תוכן המסמך"
              value={search}
              onChange={(e) => setSearch(e.target.value)}
              className={FIELD_CLASSES}
            />
          </div>
          <div className="space-y-1">
            <label htmlFor={`${ids}-case`} className="block text-sm font-semibold">
              תיק
            </label>
            <select id={`${ids}-case`} value={caseFilter} onChange={(e) => setCaseFilter(e.target.value)} className={INLINE_SELECT_CLASSES}>
              <option value="all">כל התיקים</option>
              {(cases ?? []).map((row) => (
                <option key={row.id} value={row.id} dir="auto">
                  {withoutDirectionControls(caseRowName(row))}
                </option>
              ))}
            </select>
          </div>
          <div className="space-y-1">
            <label htmlFor={`${ids}-type`} className="block text-sm font-semibold">
              סוג מסמך
            </label>
            <select id={`${ids}-type`} value={typeFilter} onChange={(e) => setTypeFilter(e.target.value)} className={INLINE_SELECT_CLASSES}>
              <option value="all">כל הסוגים</option>
              {DOCUMENT_TYPES.map((type) => (
                <option key={type} value={type}>
                  {DOCUMENT_TYPE_LABELS[type]}
                </option>
              ))}
            </select>
          </div>
        </div>
      </section>

      <section aria-label="תוצאות" className="space-y-3">
        {documents === undefined ? (
          <p className="text-ink-soft">טוען מסמכים…</p>
        ) : documents.length === 0 ? (
          <p className="rounded-lg border border-line bg-surface p-6 text-center">
            עדיין לא נשמרו מסמכי PDF. בחר תיק באזור שמעל והוסף את המסמך הראשון.
          </p>
        ) : listed.length === 0 ? (
          <div role="status" className="space-y-2">
            <p className="rounded-lg border border-line bg-surface p-6 text-center">לא נמצאו מסמכים התואמים לחיפוש ולסינון.</p>
            {notPreparedLine}
          </div>
        ) : (
          <>
            <div aria-live="polite" className="space-y-1">
              <p className="text-sm font-semibold">{shownDocumentsText(listed.length)}</p>
              {notPreparedLine}
            </div>
            <ul className="space-y-2">
              {listed.map((d) => (
                <li key={d.id}>
                  <Link
                    to={`/case/${encodeURIComponent(d.caseId)}/documents?documentId=${encodeURIComponent(d.id)}`}
                    className="flex flex-wrap items-center justify-between gap-3 rounded-lg border border-line bg-surface p-4 hover:border-accent hover:bg-accent-soft"
                  >
                    <span className="min-w-0 space-y-1">
                      <UserText className="block font-semibold">{d.title}</UserText>
                      <span className="block break-all text-sm text-ink-soft">
                        <IsolatedText text={`${isolated(d.caseAlias)} · ${documentTypeLabel(d.docType)} · ${isolated(d.originalFilename)}`} />
                      </span>
                    </span>
                    <span className="text-sm font-medium text-accent-dark">פתיחת PDF</span>
                  </Link>
                </li>
              ))}
            </ul>
          </>
        )}
      </section>
    </main>
  );
}
