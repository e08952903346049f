// The document centre of one case: its stored PDF files with a search, filters and an order; adding
// files, viewing, editing and deleting them; and reading the text of files stored without it.

import { createContext, memo, useCallback, useContext, useDeferredValue, useEffect, useId, useMemo, useRef, useState } from 'react';
import { Link, useParams, useSearchParams } from 'react-router';
import { HelpTopicButton } from '../components/HelpTopicButton';
import { focusPageHeading } from '../components/pageFocus';
import { Toast, useToast } from '../components/Toast';
import { useMenu } from '../components/useMenu';
import type { DocumentAssociation, DocumentRecord } from '../data/documentRecords';
import { isAppError, isDesktop } from '../data/hostRuntime';
import { useCaseDocuments } from '../data/useCaseDocuments';
import { useCaseState } from '../data/useCaseState';
import {
  ASSOCIATION_KIND_LABELS,
  DOCUMENT_TYPES,
  DOCUMENT_TYPE_LABELS,
  isAssociationKind,
} from '../domain/documentTypes';
import { formatDate } from '../domain/formatDate';
import type { CaseEvent, CaseState } from '../domain/types';
import { DANGER_BUTTON_CLASSES, FIELD_CLASSES, INLINE_SELECT_CLASSES, PRIMARY_BUTTON_CLASSES, SECONDARY_BUTTON_CLASSES, SMALL_BUTTON_CLASSES } from './casePage/dialogParts';
import { CaseNotFound } from './CaseNotFound';
import { DocumentViewer } from './documents/DocumentViewer';
import { DocumentsNeedDesktop } from './documents/DocumentsNeedDesktop';
import { EditDocumentDialog } from './documents/EditDocumentDialog';
import { UploadDocumentDialog } from './documents/UploadDocumentDialog';
import {
  associationTargetLabel,
  associationTargetResolver,
  distinctTags,
  documentErrorText,
  documentMatchReason,
  documentTypeLabel,
  filterDocuments,
  normalizedSearch,
  sizeInKb,
  sortDocuments,
  type DocumentSort,
} from './documents/documentQueries';
import { DocumentSearchIndex } from './documents/documentSearch';
import { loadUploadWrites, prepareContentSearch } from './documents/uploadDocuments';
import { caseDocumentsCountText, notPreparedDocumentsText, preparedSearchText } from '../domain/countTexts';
import { needsText } from '../data/documentText';
import { usePrepareDocumentsWithoutText } from '../data/documentTextPreparation';
import { IsolatedText, UserText } from '../components/UserText';
import { isolated, withMessageRunsIsolated, withoutDirectionControls } from '../domain/hebrewText';

// The search as the rows' match reasons read it: a keystroke redraws only the reasons, not every row.
const MatchContext = createContext<{ key: string; index: DocumentSearchIndex; alias: string } | undefined>(undefined);

function MatchReason({ document }: { document: DocumentRecord }) {
  const match = useContext(MatchContext);
  const reason = match ? documentMatchReason(document, match.key, match.index, match.alias) : undefined;
  return reason ? <p className="text-sm font-medium text-accent-dark">{reason}</p> : null;
}

// A long answer is drawn in steps: the first rows at once, more whenever the end of the drawn rows comes
// near the view (by scrolling, or by Tab, which scrolls the focused row into view). A keystroke then
// redraws tens of rows, not a thousand. A new search, filter or order starts again from the first step.
const ROWS_STEP = 60;

function useRowsInSteps(total: number, resetKey: string) {
  const [drawn, setDrawn] = useState({ key: resetKey, count: ROWS_STEP });
  const count = drawn.key === resetKey ? drawn.count : ROWS_STEP;
  const [end, setEnd] = useState<HTMLDivElement | null>(null);
  const observable = typeof IntersectionObserver !== 'undefined';
  useEffect(() => {
    if (!end || !observable || count >= total) return;
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((entry) => entry.isIntersecting)) setDrawn({ key: resetKey, count: count + ROWS_STEP });
      },
      { rootMargin: '600px 0px' },
    );
    observer.observe(end);
    return () => observer.disconnect();
  }, [end, count, total, resetKey, observable]);
  return { count: observable ? Math.min(count, total) : total, setEnd };
}

async function api() {
  return import('../data/documentsApi');
}

const loadBytes = async (documentId: string) => (await api()).getDocumentFileBytes(documentId);

export default function DocumentsPage() {
  const { caseId } = useParams();
  if (!isDesktop) {
    return (
      <DocumentsNeedDesktop
        title="מסמכי ההליך"
        back={caseId ? { to: `/case/${encodeURIComponent(caseId)}`, label: 'חזרה להליך' } : { to: '/', label: 'חזרה להליכים' }}
      />
    );
  }
  return <CaseDocumentsPage caseId={caseId} />;
}

function CaseDocumentsPage({ caseId }: { caseId: string | undefined }) {
  const caseLoad = useCaseState(caseId);
  const documentsLoad = useCaseDocuments(caseId, true);
  if (caseLoad.notFound) return <CaseNotFound />;
  const error = caseLoad.error ?? documentsLoad.error;
  if (error) {
    return (
      <main className="flex min-h-[60vh] items-center justify-center p-6">
        <div role="alert" className="max-w-md rounded-lg border border-danger bg-danger-soft p-5 text-center">
          <h1 className="text-lg font-bold text-danger-dark">שגיאה בטעינת המסמכים</h1>
          <p className="mt-2 text-sm text-danger-dark">{error}</p>
        </div>
      </main>
    );
  }
  if (caseLoad.loading || documentsLoad.loading || !caseLoad.state || !caseId) {
    return <p className="p-6 text-center text-ink-soft">טוען…</p>;
  }
  return (
    <DocumentCentre
      caseId={caseId}
      state={caseLoad.state}
      events={caseLoad.events}
      documents={documentsLoad.documents}
      associations={documentsLoad.associations}
      reload={documentsLoad.reload}
    />
  );
}

function DocumentCentre({
  caseId,
  state,
  events,
  documents,
  associations,
  reload,
}: {
  caseId: string;
  state: CaseState;
  events: CaseEvent[];
  documents: DocumentRecord[];
  associations: DocumentAssociation[];
  reload: () => void;
}) {
  const ids = useId();
  const [params, setParams] = useSearchParams();
  const [search, setSearch] = useState(() => params.get('q') ?? '');
  const [typeFilter, setTypeFilter] = useState('all');
  const [tagFilter, setTagFilter] = useState('all');
  const [sort, setSort] = useState<DocumentSort>('newest');
  const [uploadOpen, setUploadOpen] = useState(() => params.get('upload') === '1');
  const [viewing, setViewing] = useState<DocumentRecord>();
  const [editing, setEditing] = useState<DocumentRecord>();
  const { toast, show, dismiss: dismissToast } = useToast();
  const [preparing, setPreparing] = useState(false);
  const preparingRef = useRef(false);
  // One row menu is open at a time.
  const [openMenu, setOpenMenu] = useState<string>();

  const kind = params.get('kind');
  const targetId = params.get('targetId');
  const association = kind && targetId ? { kind, targetId } : undefined;

  const dropKey = useCallback(
    (key: string) =>
      setParams(
        (current) => {
          const next = new URLSearchParams(current);
          next.delete(key);
          return next;
        },
        { replace: true },
      ),
    [setParams],
  );

  // A document named in the address opens in the viewer (nothing opens when there is no such document);
  // closing the viewer drops it from the address.
  const wantedId = params.get('documentId');
  const viewId = viewing?.id ?? wantedId ?? undefined;

  // A document deleted elsewhere leaves the viewer and the edit dialog at the next load.
  const viewed = viewId !== undefined ? documents.find((d) => d.id === viewId) : undefined;
  const edited = editing && documents.find((d) => d.id === editing.id);

  // The search prepares the documents' texts right after they load, between keystrokes; the list follows
  // the typing a moment later when it is long, and the field never waits for it.
  const [searchIndex] = useState(() => new DocumentSearchIndex());
  const alias = state.case.alias;
  useEffect(() => searchIndex.warm(documents.map((document) => ({ document, alias }))).stop, [searchIndex, documents, alias]);
  const listedSearch = useDeferredValue(search);

  const otherFiltersActive = typeFilter !== 'all' || tagFilter !== 'all' || association !== undefined;
  const filtersActive = search.trim() !== '' || otherFiltersActive;
  // The count speaks of the rows the list shows, so it follows the search when the list does: cleared,
  // it does not say "every document in the case" over the rows of the search before.
  const listedFiltersActive = listedSearch.trim() !== '' || otherFiltersActive;
  const tags = useMemo(() => distinctTags(documents), [documents]);
  // Links compare by what their targets stand for: a corrected event's links and its correction's, a
  // directive's under the id a correction once gave it, are one target.
  const targetOf = useMemo(() => associationTargetResolver(state, events), [state, events]);
  const listed = useMemo(
    () =>
      sortDocuments(
        filterDocuments(
          documents,
          association ? associations.map((a) => ({ ...a, targetId: targetOf(a.kind, a.targetId) })) : associations,
          alias,
          {
            search: listedSearch,
            type: typeFilter,
            tag: tagFilter,
            ...(association ? { association: { kind: association.kind, targetId: targetOf(association.kind, association.targetId) } } : {}),
          },
          searchIndex,
        ),
        sort,
      ),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [documents, associations, alias, listedSearch, typeFilter, tagFilter, kind, targetId, sort, searchIndex, targetOf],
  );
  // Documents without the text of this program's reader: the search may not find their words yet.
  const withoutText = useMemo(() => documents.filter(needsText), [documents]);
  const preparation = usePrepareDocumentsWithoutText(documents);
  const preparingHere = preparing || withoutText.some((d) => preparation.isQueued(d.id));
  const searchKey = normalizedSearch(listedSearch);
  const match = useMemo(() => ({ key: searchKey, index: searchIndex, alias }), [searchKey, searchIndex, alias]);
  const { count: drawnRows, setEnd: setRowsEnd } = useRowsInSteps(listed.length, [searchKey, typeFilter, tagFilter, kind, targetId, sort].join('\u0000'));

  const resetFilters = () => {
    setSearch('');
    setTypeFilter('all');
    setTagFilter('all');
    setParams(new URLSearchParams(), { replace: true });
  };

  const showToast = useCallback((message: string) => show({ message }), [show]);
  // The rows' actions stay the same functions from one keystroke to the next, so that a row whose
  // document, reason and menu did not change is not drawn again.
  const toggleMenu = useCallback((id: string) => setOpenMenu((open) => (open === id ? undefined : id)), []);
  const closeMenu = useCallback((id: string) => setOpenMenu((open) => (open === id ? undefined : open)), []);
  const showDeleted = useCallback((document: DocumentRecord) => showToast(`המסמך "${isolated(document.title)}" נמחק.`), [showToast]);
  const chooseAssociation = useCallback(
    (a: DocumentAssociation) => setParams(new URLSearchParams({ kind: a.kind, targetId: a.targetId })),
    [setParams],
  );

  const prepare = async () => {
    if (preparingRef.current || withoutText.length === 0) return;
    preparingRef.current = true;
    setPreparing(true);
    try {
      const writes = await loadUploadWrites();
      const count = await prepareContentSearch(writes, withoutText);
      reload();
      showToast(preparedSearchText(count));
    } catch {
      // Loading the reader failed: nothing was changed, the button stays.
    } finally {
      preparingRef.current = false;
      setPreparing(false);
    }
  };

  const saveEdit = async (record: DocumentRecord, links: DocumentAssociation[]) => {
    await (await api()).updateDocumentDetails(record, links);
    reload();
  };

  return (
    <main className="mx-auto max-w-5xl space-y-4 p-4 sm:p-6">
      <header className="space-y-2">
        <Link to={`/case/${encodeURIComponent(caseId)}`} className="rounded-sm text-sm font-medium text-accent underline-offset-2 hover:underline">
          → חזרה לתיק <UserText>{state.case.alias}</UserText>
        </Link>
        <div className="flex flex-wrap items-center justify-between gap-3">
          <div className="flex flex-wrap items-baseline gap-3">
            <h1 className="text-2xl font-bold">מרכז המסמכים</h1>
            <HelpTopicButton topic="documentsUpload" />
          </div>
          <button type="button" onClick={() => setUploadOpen(true)} className={PRIMARY_BUTTON_CLASSES}>
            + הוספת מסמכי PDF
          </button>
        </div>
      </header>

      {association && (
        <div className="flex flex-wrap items-center justify-between gap-2 rounded-md border border-line bg-accent-soft px-4 py-2 text-sm">
          <span>
            {`מסונן לפי ${isAssociationKind(association.kind) ? ASSOCIATION_KIND_LABELS[association.kind] : association.kind}: `}
            <UserText>{associationTargetLabel(state, events, association.kind, association.targetId)}</UserText>
          </span>
          <button type="button" onClick={resetFilters} className={SMALL_BUTTON_CLASSES}>
            ניקוי סינון
          </button>
        </div>
      )}

      {documents.length > 0 && (
        <section aria-label="חיפוש וסינון" className="space-y-3 rounded-lg border border-line bg-surface p-4">
          <div className="flex flex-wrap items-end gap-3">
            <div className="min-w-[16rem] flex-1 space-y-1">
              <label htmlFor={`${ids}-search`} className="block text-sm font-semibold">
                חיפוש במסמכים
              </label>
              <input
                id={`${ids}-search`}
                type="search"
                aria-label="חיפוש מסמכים"
                placeholder="שם, כותרת, תגית או מילים מתוך ה-PDF"
                value={search}
                onChange={(e) => setSearch(e.target.value)}
                className={FIELD_CLASSES}
              />
            </div>
            <select aria-label="סינון לפי סוג מסמך" value={typeFilter} onChange={(e) => setTypeFilter(e.target.value)} className={INLINE_SELECT_CLASSES}>
              <option value="all">כל סוגי המסמכים</option>
              {DOCUMENT_TYPES.map((type) => (
                <option key={type} value={type}>
                  {DOCUMENT_TYPE_LABELS[type]}
                </option>
              ))}
            </select>
            {tags.length > 0 && (
              <select aria-label="סינון לפי תגית" value={tagFilter} onChange={(e) => setTagFilter(e.target.value)} className={INLINE_SELECT_CLASSES}>
                <option value="all">כל התגיות</option>
                {tags.map((tag) => (
                  <option key={tag} value={tag} dir="auto">
                    {withoutDirectionControls(tag)}
                  </option>
                ))}
              </select>
            )}
            <select aria-label="מיון מסמכים" value={sort} onChange={(e) => setSort(e.target.value as DocumentSort)} className={INLINE_SELECT_CLASSES}>
              <option value="newest">החדשים תחילה</option>
              <option value="title">לפי כותרת</option>
              <option value="type">לפי סוג</option>
            </select>
            {filtersActive && (
              <button type="button" onClick={resetFilters} className={SECONDARY_BUTTON_CLASSES}>
                איפוס חיפוש וסינון
              </button>
            )}
          </div>
          <div role="status" aria-live="polite" className="space-y-1 text-sm">
            <p className="font-semibold">{caseDocumentsCountText(listed.length, documents.length, listedFiltersActive)}</p>
            {withoutText.length > 0 && <p className="font-medium text-warn-dark">{notPreparedDocumentsText(withoutText.length)}</p>}
          </div>
          <div className="flex flex-wrap items-center gap-3 text-sm text-ink-soft">
            <span>החיפוש כולל פרטי מסמך וטקסט שחולץ מקומית מ-PDF. מסמך סרוק כתמונה דורש OCR.</span>
            <HelpTopicButton topic="documentsSearch" />
            {withoutText.length > 0 && (
              <button type="button" onClick={prepare} disabled={preparingHere} className={SMALL_BUTTON_CLASSES}>
                {preparingHere ? 'מכין חיפוש בתוכן…' : 'הכן חיפוש בתוך קובצי PDF קיימים'}
              </button>
            )}
          </div>
        </section>
      )}

      {documents.length === 0 ? (
        <div className="space-y-3 rounded-lg border border-line bg-surface p-6 text-center">
          <p>עדיין לא צורפו מסמכים לתיק זה.</p>
          <div className="flex flex-wrap items-center justify-center gap-3">
            <button type="button" onClick={() => setUploadOpen(true)} className={PRIMARY_BUTTON_CLASSES}>
              הוסף מסמך ראשון ←
            </button>
            <HelpTopicButton topic="documentsOpen" />
          </div>
        </div>
      ) : listed.length === 0 ? (
        <div className="space-y-3 rounded-lg border border-line bg-surface p-6 text-center">
          <p>יש מסמכים בתיק, אך אף אחד מהם לא תואם את החיפוש/הסינון הנוכחי.</p>
          <button type="button" onClick={resetFilters} className={SECONDARY_BUTTON_CLASSES}>
            איפוס חיפוש וסינון
          </button>
        </div>
      ) : (
        <MatchContext value={match}>
          <ul className="space-y-3" aria-label="מסמכי התיק">
            {listed.slice(0, drawnRows).map((document) => (
              <DocumentRow
                key={document.id}
                document={document}
                associations={associations}
                state={state}
                events={events}
                menuOpen={openMenu === document.id}
                onToggleMenu={toggleMenu}
                onCloseMenu={closeMenu}
                onView={setViewing}
                onEdit={setEditing}
                onDeleted={showDeleted}
                onChooseAssociation={chooseAssociation}
              />
            ))}
          </ul>
          {drawnRows < listed.length && <div ref={setRowsEnd} aria-hidden="true" className="h-px" />}
        </MatchContext>
      )}

      {uploadOpen && (
        <UploadDocumentDialog
          caseId={caseId}
          state={state}
          events={events}
          onClose={() => {
            setUploadOpen(false);
            dropKey('upload');
          }}
          onSaved={showToast}
        />
      )}
      {viewed && (
        <DocumentViewer
          document={viewed}
          inWindow={isDesktop}
          loadBytes={loadBytes}
          onClose={() => {
            setViewing(undefined);
            dropKey('documentId');
          }}
        />
      )}
      {edited && (
        <EditDocumentDialog
          document={edited}
          associations={associations}
          state={state}
          events={events}
          onClose={() => setEditing(undefined)}
          onSaved={showToast}
          save={saveEdit}
        />
      )}
      {toast && <Toast toast={toast} onDismiss={dismissToast} />}
    </main>
  );
}

const DocumentRow = memo(function DocumentRow({
  document,
  associations,
  state,
  events,
  menuOpen,
  onToggleMenu,
  onCloseMenu,
  onView,
  onEdit,
  onDeleted,
  onChooseAssociation,
}: {
  document: DocumentRecord;
  associations: DocumentAssociation[];
  state: CaseState;
  events: CaseEvent[];
  menuOpen: boolean;
  onToggleMenu: (id: string) => void;
  onCloseMenu: (id: string) => void;
  onView: (document: DocumentRecord) => void;
  onEdit: (document: DocumentRecord) => void;
  onDeleted: (document: DocumentRecord) => void;
  onChooseAssociation: (a: DocumentAssociation) => void;
}) {
  const menuRef = useRef<HTMLDivElement>(null);
  const menuButtonRef = useRef<HTMLButtonElement>(null);
  const menuId = useId();
  const closeThisMenu = useCallback(() => onCloseMenu(document.id), [onCloseMenu, document.id]);
  const view = () => onView(document);
  const onMenuKeyDown = useMenu({
    open: menuOpen,
    onClose: closeThisMenu,
    onOpen: () => onToggleMenu(document.id),
    menuRef,
    buttonRef: menuButtonRef,
  });
  const [asking, setAsking] = useState(false);
  const [deleting, setDeleting] = useState(false);
  const [error, setError] = useState('');
  // The keyboard moves to the delete question when it opens ("ביטול" first, the safe answer) and back
  // to the row's actions button when it is cancelled.
  const cancelRef = useRef<HTMLButtonElement>(null);
  const wasAsking = useRef(false);
  useEffect(() => {
    if (asking) cancelRef.current?.focus();
    else if (wasAsking.current) menuButtonRef.current?.focus();
    wasAsking.current = asking;
  }, [asking]);
  const links = associations.filter((a) => a.documentId === document.id);
  // The title as the names of the row's controls say it (a screen reader, a tooltip).
  const title = withoutDirectionControls(document.title);
  const meta =
    documentTypeLabel(document.docType) +
    (document.documentDate ? ` · ${formatDate(document.documentDate)}` : '') +
    ` · ${sizeInKb(document.sizeBytes)} ק"ב`;

  const remove = async () => {
    setDeleting(true);
    setError('');
    try {
      await (await api()).deleteDocument(document.id);
    } catch (failure) {
      // Deleted meanwhile in another view: it is gone, as asked.
      if (!(isAppError(failure) && failure.kind === 'NotFound')) {
        setDeleting(false);
        setError(documentErrorText(failure, `מחיקת המסמך "${isolated(document.title)}" נכשלה. נסה שוב.`));
        return;
      }
    }
    // The row goes away at the next load: the keyboard waits on the page heading.
    wasAsking.current = false;
    focusPageHeading();
    setAsking(false);
    setDeleting(false);
    onDeleted(document);
  };

  return (
    <li className="space-y-2 rounded-lg border border-line bg-surface p-4">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div className="min-w-0 space-y-1">
          <h2 className="text-base font-semibold">
            <button type="button" onClick={view} className="rounded-sm text-start text-accent-dark underline-offset-2 hover:underline">
              <UserText>{document.title}</UserText>
            </button>
          </h2>
          <p className="text-sm text-ink-soft">{meta}</p>
          <MatchReason document={document} />
          {document.description && (
            <p className="whitespace-pre-line text-sm">
              <UserText>{document.description}</UserText>
            </p>
          )}
        </div>
        <div className="flex flex-wrap items-center gap-2">
          <button type="button" onClick={view} className={SMALL_BUTTON_CLASSES} aria-label={`פתיחת PDF: ${title}`}>
            פתיחת PDF
          </button>
          {asking ? (
            <div
              role="group"
              aria-label={`מחיקת ${title}`}
              onKeyDown={(event) => {
                if (event.key === 'Escape' && !deleting) {
                  event.preventDefault();
                  setAsking(false);
                }
              }}
              className="flex flex-wrap items-center gap-2 text-sm"
            >
              <span className="font-semibold">
                <IsolatedText text={`למחוק לצמיתות את "${isolated(document.title)}"?`} />
              </span>
              <button type="button" onClick={remove} disabled={deleting} className={DANGER_BUTTON_CLASSES}>
                כן, מחק
              </button>
              <button ref={cancelRef} type="button" onClick={() => setAsking(false)} disabled={deleting} className={SMALL_BUTTON_CLASSES}>
                ביטול
              </button>
            </div>
          ) : (
            <div className="relative">
              <button
                ref={menuButtonRef}
                type="button"
                aria-haspopup="menu"
                aria-expanded={menuOpen}
                aria-controls={menuOpen ? menuId : undefined}
                aria-label={`פעולות: ${title}`}
                onClick={() => onToggleMenu(document.id)}
                onKeyDown={onMenuKeyDown}
                className={SMALL_BUTTON_CLASSES}
              >
                פעולות ⋯
              </button>
              {menuOpen && (
                <div
                  ref={menuRef}
                  id={menuId}
                  role="menu"
                  aria-label={`פעולות: ${title}`}
                  onKeyDown={onMenuKeyDown}
                  className="absolute end-0 z-10 mt-1 w-32 rounded-md border border-line bg-surface py-1 shadow-lg">
                  <button
                    type="button"
                    role="menuitem"
                    onClick={() => {
                      // The edit dialog gives the keyboard back to the row's actions button.
                      menuButtonRef.current?.focus();
                      closeThisMenu();
                      onEdit(document);
                    }}
                    className="block w-full px-3 py-1.5 text-start text-sm hover:bg-surface-sunken"
                  >
                    עריכה
                  </button>
                  <button
                    type="button"
                    role="menuitem"
                    onClick={() => {
                      closeThisMenu();
                      setAsking(true);
                    }}
                    className="block w-full px-3 py-1.5 text-start text-sm text-danger-dark hover:bg-surface-sunken"
                  >
                    מחיקה
                  </button>
                </div>
              )}
            </div>
          )}
        </div>
      </div>
      {document.tags.length > 0 && (
        <ul aria-label="תגיות" className="flex flex-wrap gap-1.5">
          {document.tags.map((tag) => (
            <li key={tag} className="rounded-full bg-surface-sunken px-2.5 py-0.5 text-xs text-ink">
              <UserText>{tag}</UserText>
            </li>
          ))}
        </ul>
      )}
      {links.length > 0 && (
        <ul aria-label="שיוכים" className="flex flex-wrap gap-1.5">
          {links.map((link) => (
            <li key={link.id}>
              <button
                type="button"
                title={isAssociationKind(link.kind) ? ASSOCIATION_KIND_LABELS[link.kind] : link.kind}
                onClick={() => onChooseAssociation(link)}
                className="rounded-full border border-line bg-accent-soft px-2.5 py-0.5 text-xs text-accent-dark hover:underline"
              >
                <UserText>{associationTargetLabel(state, events, link.kind, link.targetId)}</UserText>
              </button>
            </li>
          ))}
        </ul>
      )}
      {error && (
        <p role="alert" className="text-sm text-danger-dark">
          <IsolatedText text={withMessageRunsIsolated(error)} keepWordsWhole />
        </p>
      )}
    </li>
  );
});
