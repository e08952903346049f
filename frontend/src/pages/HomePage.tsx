// The list of all cases, most urgent first, with search, status filters, sort orders and deletion.

import { useEffect, useRef, useState } from 'react';
import { Link } from 'react-router';
import { useCasesList } from '../data/useCasesList';
import { caseRepository } from '../data/caseRepository';
import type { CaseSummary, Urgency } from '../domain/caseSummary';
import { OVERALL_STATUS_LABELS } from '../domain/overallStatus';
import { formatDate } from '../domain/formatDate';
import { localDateOfInstant } from '../domain/localDate';
import { SettingsDialog } from '../components/settings/LazySettingsDialog';
import { HelpPanel } from '../help/HelpPanel';
import { DemoCaseButtons, useDemoCaseLauncher } from '../help/DemoCaseButtons';
import {
  FILTER_OPTIONS,
  SORT_OPTIONS,
  URGENCY_LABELS,
  visibleRows,
  type CaseFilter,
  type SortMode,
} from './homeRows';

const DELETE_FAILED_TEXT = 'מחיקת ההליך נכשלה. ההליך לא נמחק - נסה שוב.';

const GRID_COLUMNS =
  'lg:grid lg:grid-cols-[minmax(0,2fr)_110px_120px_minmax(0,1.6fr)_minmax(0,1.2fr)_120px_100px_40px] lg:items-center';

// Rows outside the view are not laid out (long lists). A row with its menu open is exempt: the menu
// reaches past the row's box and would be clipped.
const SKIP_OFFSCREEN = '[content-visibility:auto] [contain-intrinsic-size:auto_4.5rem]';

const URGENCY_ROW_CLASSES: Readonly<Record<Urgency, string>> = {
  overdue: 'border-r-danger bg-danger-soft/35',
  today: 'border-r-danger bg-danger-soft/20',
  soon: 'border-r-warn bg-warn-soft/35',
  upcoming: 'border-r-warn/60',
  none: 'border-r-transparent',
  concluded: 'border-r-transparent opacity-70',
};

const URGENCY_LABEL_CLASSES: Readonly<Record<Urgency, string>> = {
  overdue: 'text-danger-dark',
  today: 'text-danger-dark',
  soon: 'text-warn-dark',
  upcoming: 'text-warn-dark',
  none: 'text-ink-soft',
  concluded: 'text-ink-faint',
};

function dueDateClasses(urgency: Urgency): string {
  if (urgency === 'overdue' || urgency === 'today') return 'font-bold text-danger';
  if (urgency === 'soon' || urgency === 'upcoming') return 'font-bold text-warn-dark';
  return 'text-ink-soft';
}

function SmallScreenHeader() {
  const [helpOpen, setHelpOpen] = useState(false);
  const [settingsOpen, setSettingsOpen] = useState(false);
  return (
    <header className="flex items-center gap-3 border-b border-line bg-surface px-4 py-3 lg:hidden">
      <h1 className="text-lg font-bold text-accent">Orvalin</h1>
      <div className="ms-auto flex items-center gap-2 text-sm">
        <Link to="/new" className="rounded-md bg-accent px-3 py-1.5 font-medium text-white hover:bg-accent-dark">
          הליך חדש
        </Link>
        <button type="button" className="rounded-md px-2 py-1.5 hover:bg-surface-sunken" onClick={() => setHelpOpen(true)}>
          עזרה
        </button>
        <button
          type="button"
          className="rounded-md px-2 py-1.5 hover:bg-surface-sunken"
          onClick={() => setSettingsOpen(true)}
        >
          הגדרות
        </button>
      </div>
      {helpOpen && <HelpPanel onClose={() => setHelpOpen(false)} />}
      {settingsOpen && <SettingsDialog onClose={() => setSettingsOpen(false)} />}
    </header>
  );
}

function Legend() {
  const entry = (dot: string, text: string) => (
    <li className="flex items-center gap-1.5">
      <span aria-hidden="true" className={`inline-block size-2 rounded-full ${dot}`} />
      {text}
    </li>
  );
  return (
    <ul aria-label="מקרא דחיפות" className="flex flex-wrap gap-4 text-xs text-ink-soft">
      {entry('bg-danger', 'היום או באיחור')}
      {entry('bg-warn', 'עד 14 ימים')}
      {entry('bg-line', 'ללא מועד קרוב')}
    </ul>
  );
}

interface RowProps {
  row: CaseSummary;
  menuOpen: boolean;
  confirming: boolean;
  deleting: boolean;
  onToggleMenu: () => void;
  onAskDelete: () => void;
  onCancelDelete: () => void;
  onConfirmDelete: () => void;
}

function CaseRow({
  row,
  menuOpen,
  confirming,
  deleting,
  onToggleMenu,
  onAskDelete,
  onCancelDelete,
  onConfirmDelete,
}: RowProps) {
  const concluded = row.isConcluded;
  const statusClasses = concluded ? 'text-ink-faint' : row.isOverdue ? 'text-danger' : 'text-ink-soft';
  const nextAction = concluded ? '—' : (row.nextActionLabel ?? 'אין פעולה פתוחה');
  const menuId = `case-menu-${row.id}`;
  const questionId = `case-delete-question-${row.id}`;
  const menuButtonRef = useRef<HTMLButtonElement>(null);
  const cancelRef = useRef<HTMLButtonElement>(null);
  const showsQuestion = menuOpen && confirming;
  // The chosen item gives way to the question: keyboard focus moves to its safe answer, not to the page top.
  useEffect(() => {
    if (showsQuestion) cancelRef.current?.focus();
  }, [showsQuestion]);
  // A deletion that failed gives the keyboard back to its button (disabling it took the focus away).
  const confirmRef = useRef<HTMLButtonElement>(null);
  const wasDeleting = useRef(deleting);
  useEffect(() => {
    if (wasDeleting.current && !deleting && showsQuestion) confirmRef.current?.focus();
    wasDeleting.current = deleting;
  }, [deleting, showsQuestion]);
  const cancelDelete = () => {
    onCancelDelete();
    menuButtonRef.current?.focus();
  };
  return (
    <li
      data-case-id={row.id}
      className={`relative ${menuOpen ? '' : SKIP_OFFSCREEN} border-b border-r-4 border-b-line-soft px-4 py-3 last:border-b-0 hover:bg-surface-sunken ${GRID_COLUMNS} lg:gap-3 ${URGENCY_ROW_CLASSES[row.urgency]}`}
    >
      <Link
        to={`/case/${row.id}`}
        aria-label={row.alias}
        className="absolute inset-0 rounded-sm focus-visible:outline-2 focus-visible:outline-accent"
      />
      <div className="min-w-0">
        <div className="truncate font-bold" title={row.alias}>
          {row.alias}
        </div>
        {row.courtGeneral && <div className="truncate text-xs text-ink-faint">{row.courtGeneral}</div>}
      </div>
      <div className="text-sm">{concluded ? '—' : row.procedureType}</div>
      <div className={`text-sm ${statusClasses}`}>
        <div className={`font-bold ${URGENCY_LABEL_CLASSES[row.urgency]}`}>{URGENCY_LABELS[row.urgency]}</div>
        <div>{OVERALL_STATUS_LABELS[row.overallStatus]}</div>
      </div>
      <div className="min-w-0 truncate text-sm" title={concluded ? undefined : nextAction}>
        {nextAction}
      </div>
      <div className="min-w-0 truncate text-sm text-ink-soft">
        {concluded ? '—' : row.nextActionResponsible || '—'}
      </div>
      <div dir="ltr" className="text-right text-sm">
        {!concluded && row.nearestDueDate ? (
          <span className={dueDateClasses(row.urgency)}>{formatDate(row.nearestDueDate)}</span>
        ) : (
          <span className="text-ink-faint">—</span>
        )}
      </div>
      <div dir="ltr" className="text-right text-xs tabular-nums text-ink-soft">
        {formatDate(localDateOfInstant(row.updatedAt))}
      </div>
      <div className="absolute top-2 left-2 z-10 lg:static">
        <button
          ref={menuButtonRef}
          type="button"
          aria-label="פעולות נוספות"
          title="פעולות נוספות"
          aria-haspopup="menu"
          aria-expanded={menuOpen}
          aria-controls={menuOpen ? menuId : undefined}
          onClick={onToggleMenu}
          className="flex size-11 items-center justify-center rounded-md text-lg text-ink-soft hover:bg-line-soft"
        >
          ⋯
        </button>
        {menuOpen && (
          <div
            id={menuId}
            role="menu"
            className="absolute left-0 z-20 mt-1 w-40 rounded-md border border-line bg-surface p-2 text-sm shadow-lg"
          >
            {confirming ? (
              <div className="space-y-2">
                <p id={questionId} className="font-semibold text-danger-dark">
                  למחוק לצמיתות?
                </p>
                <div className="flex gap-2">
                  <button
                    ref={confirmRef}
                    type="button"
                    role="menuitem"
                    aria-describedby={questionId}
                    disabled={deleting}
                    onClick={onConfirmDelete}
                    className="rounded-md bg-danger px-2 py-1 font-medium text-white hover:bg-danger-dark disabled:opacity-60"
                  >
                    כן, מחק
                  </button>
                  <button
                    type="button"
                    ref={cancelRef}
                    role="menuitem"
                    aria-describedby={questionId}
                    onClick={cancelDelete}
                    className="rounded-md border border-line px-2 py-1 hover:bg-surface-sunken"
                  >
                    ביטול
                  </button>
                </div>
              </div>
            ) : (
              <button
                type="button"
                role="menuitem"
                onClick={onAskDelete}
                className="block w-full rounded-md px-2 py-1.5 text-start text-danger-dark hover:bg-danger-soft"
              >
                מחק הליך
              </button>
            )}
          </div>
        )}
      </div>
    </li>
  );
}

export default function HomePage() {
  const { cases, error } = useCasesList();
  const [sortMode, setSortMode] = useState<SortMode>('dueDate');
  const [filter, setFilter] = useState<CaseFilter>('all');
  const [searchText, setSearchText] = useState('');
  const [openMenus, setOpenMenus] = useState<ReadonlySet<string>>(new Set());
  const [confirmingCaseId, setConfirmingCaseId] = useState<string | undefined>();
  const [deletingCaseId, setDeletingCaseId] = useState<string | undefined>();
  const [pageMessage, setPageMessage] = useState<string | undefined>();
  const demo = useDemoCaseLauncher(() => setPageMessage(undefined), setPageMessage);

  const toggleMenu = (caseId: string) =>
    setOpenMenus((open) => {
      const next = new Set(open);
      if (next.has(caseId)) next.delete(caseId);
      else next.add(caseId);
      return next;
    });

  const closeMenu = (caseId: string) =>
    setOpenMenus((open) => {
      const next = new Set(open);
      next.delete(caseId);
      return next;
    });

  const confirmDelete = async (caseId: string) => {
    setPageMessage(undefined);
    setDeletingCaseId(caseId);
    try {
      await caseRepository.deleteCase(caseId);
      setConfirmingCaseId((current) => (current === caseId ? undefined : current));
      closeMenu(caseId);
    } catch {
      setPageMessage(DELETE_FAILED_TEXT);
    } finally {
      setDeletingCaseId(undefined);
    }
  };

  const rows = cases ? visibleRows(cases, sortMode, searchText, filter) : [];

  return (
    <>
      <SmallScreenHeader />
      <main className="mx-auto max-w-[72rem] space-y-5 px-4 py-6 lg:px-8">
        {(error || pageMessage) && (
          <div role="alert" className="space-y-1 rounded-md border border-danger bg-danger-soft px-4 py-3 text-sm text-danger-dark">
            {error && (
              <p>
                <strong>שגיאה בטעינת רשימת ההליכים: </strong>
                {error}
              </p>
            )}
            {pageMessage && <p>{pageMessage}</p>}
          </div>
        )}

        {cases === undefined && !error && <p className="text-ink-soft">טוען…</p>}

        {cases !== undefined && cases.length === 0 && !error && (
          <section className="rounded-lg border border-line bg-surface p-8 text-center">
            <h2 className="text-xl font-bold">אין הליכים פעילים</h2>
            <p className="mt-2 text-ink-soft">לא נשמרו הליכים במכשיר זה.</p>
            <Link
              to="/new"
              className="mt-4 inline-block rounded-md bg-accent px-4 py-2 font-medium text-white hover:bg-accent-dark"
            >
              פתיחת הליך
            </Link>
            <div className="mt-4 flex flex-wrap justify-center gap-2">
              <DemoCaseButtons
                launcher={demo}
                className="rounded-md border border-line bg-surface px-4 py-2 text-sm font-medium text-accent hover:bg-accent-soft disabled:opacity-60"
              />
            </div>
          </section>
        )}

        {cases !== undefined && cases.length > 0 && !error && (
          <>
            <div className="space-y-2">
              <h2 className="text-2xl font-bold">ההליכים שלי</h2>
              <p className="text-sm text-ink-soft">ממוינים לפי הפעולה הקרובה. הליכים דחופים מופיעים תחילה.</p>
              <Legend />
            </div>

            <div className="flex flex-wrap items-center gap-3">
              <label htmlFor="case-search" className="sr-only">
                חיפוש הליכים
              </label>
              <input
                id="case-search"
                type="search"
                value={searchText}
                onChange={(event) => setSearchText(event.target.value)}
                placeholder="חיפוש לפי כינוי או ערכאה"
                className="w-56 rounded-md border border-line bg-surface px-3 py-1.5 text-sm"
              />
              <div role="group" aria-label="סינון הליכים לפי מצב" className="flex flex-wrap gap-1">
                {FILTER_OPTIONS.map((option) => (
                  <button
                    key={option.value}
                    type="button"
                    aria-pressed={filter === option.value}
                    onClick={() => setFilter(option.value)}
                    className={`rounded-md border px-3 py-1 text-sm ${
                      filter === option.value
                        ? 'border-accent bg-accent text-white'
                        : 'border-line bg-surface text-ink hover:bg-surface-sunken'
                    }`}
                  >
                    {option.label}
                  </button>
                ))}
              </div>
              <div className="flex items-center gap-2 text-sm">
                <label htmlFor="sort-mode">מיון:</label>
                <select
                  id="sort-mode"
                  value={sortMode}
                  onChange={(event) => setSortMode(event.target.value as SortMode)}
                  className="rounded-md border border-line bg-surface px-2 py-1.5"
                >
                  {SORT_OPTIONS.map((option) => (
                    <option key={option.value} value={option.value}>
                      {option.label}
                    </option>
                  ))}
                </select>
              </div>
              <div className="flex gap-1">
                <DemoCaseButtons
                  launcher={demo}
                  className="rounded-md px-2 py-1 text-xs font-medium text-accent underline-offset-2 hover:underline disabled:opacity-60"
                />
              </div>
              <Link
                to="/new"
                className="ms-auto hidden rounded-md bg-accent px-4 py-1.5 text-sm font-medium text-white hover:bg-accent-dark lg:inline-block"
              >
                הליך חדש
              </Link>
            </div>

            {rows.length === 0 ? (
              <p className="rounded-md border border-dashed border-line px-4 py-6 text-center text-ink-soft">
                אין הליכים תואמים.
              </p>
            ) : (
              <div className="rounded-lg border border-line bg-surface">
                <div
                  aria-hidden="true"
                  className={`hidden border-b border-line px-4 py-2 text-xs font-semibold text-ink-soft lg:gap-3 ${GRID_COLUMNS} border-r-4 border-r-transparent`}
                >
                  <span>הליך</span>
                  <span>סוג</span>
                  <span>מצב</span>
                  <span>פעולה הבאה</span>
                  <span>אחראי</span>
                  <span>מועד</span>
                  <span>עודכן</span>
                  <span />
                </div>
                <ul aria-label="רשימת ההליכים">
                  {rows.map((row) => (
                    <CaseRow
                      key={row.id}
                      row={row}
                      menuOpen={openMenus.has(row.id)}
                      confirming={confirmingCaseId === row.id}
                      deleting={deletingCaseId === row.id}
                      onToggleMenu={() => toggleMenu(row.id)}
                      onAskDelete={() => setConfirmingCaseId(row.id)}
                      onCancelDelete={() => {
                        setConfirmingCaseId(undefined);
                        closeMenu(row.id);
                      }}
                      onConfirmDelete={() => void confirmDelete(row.id)}
                    />
                  ))}
                </ul>
              </div>
            )}
          </>
        )}
      </main>
    </>
  );
}
