// The list of all cases, most urgent first, with search, status filters, sort orders and deletion.

import {
  memo,
  useCallback,
  useEffect,
  useMemo,
  useRef,
  useState,
  type FocusEvent,
  type KeyboardEvent,
  type PointerEvent,
  type ReactNode,
  type RefObject,
} from 'react';
import { Link } from 'react-router';
import { useCasesList, type ListProgress } from '../data/useCasesList';
import { CaseContentsChangedError, deleteCaseAsCounted, type CaseContents } from '../data/caseDeletion';
import { CaseDeleteQuestion, CONTENTS_CHANGED_TEXT, DELETE_FAILED_TEXT } from '../components/CaseDeleteQuestion';
import {
  caseRowName,
  isUnreadableRow,
  type CaseListRow,
  type CaseSummary,
  type UnreadableCaseRow,
  type Urgency,
} from '../domain/caseSummary';
import { OVERALL_STATUS_LABELS } from '../domain/overallStatus';
import { formatDate } from '../domain/formatDate';
import { localDateOfInstant } from '../domain/localDate';
import { formatAmount } from '../domain/formatNumber';
import { SettingsDialog } from '../components/settings/LazySettingsDialog';
import { HelpPanel } from '../help/HelpPanel';
import { DemoCaseButtons, useDemoCaseLauncher } from '../help/DemoCaseButtons';
import { focusPageHeading } from '../components/pageFocus';
import { useMenu } from '../components/useMenu';
import { useListWindow } from './listWindow';
import { RowAnchor } from './rowAnchor';
import {
  FILTER_OPTIONS,
  SORT_OPTIONS,
  URGENCY_LABELS,
  visibleRows,
  type CaseFilter,
  type SortMode,
} from './homeRows';
import { IsolatedText, UserTextList } from '../components/UserText';
import { withLatinRunsIsolated, withoutDirectionControls } from '../domain/hebrewText';

const GRID_COLUMNS =
  'lg:grid lg:grid-cols-[minmax(0,2fr)_110px_120px_minmax(0,1.3fr)_minmax(0,1.5fr)_120px_100px_40px] lg:items-center';

/**
 * A performance mark set once per page load, after the first frame that shows the loaded list (its rows,
 * or the empty state) is painted: the start-up benchmarks read it against the program's start.
 */
export const LIST_PAINTED_MARK = 'orvalin:home-list-painted';

let listPaintedMarked = false;

function useListPaintedMark(loaded: boolean) {
  useEffect(() => {
    if (!loaded || listPaintedMarked) return;
    listPaintedMarked = true;
    requestAnimationFrame(() => setTimeout(() => performance.mark(LIST_PAINTED_MARK), 0));
  }, [loaded]);
}

const URGENCY_ROW_CLASSES: Readonly<Record<Urgency, string>> = {
  overdue: 'border-r-danger bg-danger-soft/35',
  today: 'border-r-danger bg-danger-soft/20',
  soon: 'border-r-warn bg-warn-soft/35',
  upcoming: 'border-r-warn/60',
  none: 'border-r-transparent',
  concluded: 'border-r-transparent bg-surface-sunken/60',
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

/** How long the list may take to fill in before its progress is shown. */
const PROGRESS_DELAY_MS = 400;

/** True once `active` has held for PROGRESS_DELAY_MS (and as long as it holds). */
function useAfterAMoment(active: boolean): boolean {
  const [passed, setPassed] = useState(false);
  useEffect(() => {
    if (!active) return;
    const timer = setTimeout(() => setPassed(true), PROGRESS_DELAY_MS);
    return () => {
      clearTimeout(timer);
      setPassed(false);
    };
  }, [active]);
  return active && passed;
}

/** How far the rows are derived: a line and a bar; the status is announced once, the count not at every step. */
function ListProgressLine({ progress }: { progress: ListProgress }) {
  const share = progress.total > 0 ? Math.min(100, (100 * progress.ready) / progress.total) : 0;
  return (
    <div role="status" className="space-y-1 text-sm text-ink-soft">
      <p>
        {'מחשב את מצב ההליכים… '}
        <span aria-live="off">{`${formatAmount(String(progress.ready))} מתוך ${formatAmount(String(progress.total))}`}</span>
      </p>
      <div
        role="progressbar"
        aria-label="ההליכים שמצבם חושב"
        aria-valuemin={0}
        aria-valuemax={progress.total}
        aria-valuenow={progress.ready}
        className="h-1.5 w-full max-w-xs overflow-hidden rounded-full bg-line"
      >
        {/* Fills from the line's start: from the right in this right-to-left page. */}
        <div className="h-full rounded-full bg-accent" style={{ width: `${share}%` }} />
      </div>
    </div>
  );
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

/**
 * The screen's heading. Below 64rem the brand in the page's own header is the page heading and this one
 * ranks under it; from 64rem that header is gone and this is the page heading.
 */
function ScreenHeading({ className, children }: { className: string; children: ReactNode }) {
  return (
    <>
      <h1 className={`hidden lg:block ${className}`}>{children}</h1>
      <h2 className={`lg:hidden ${className}`}>{children}</h2>
    </>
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

/** The row's place in the list and its menu's state; the same for a case's row and for a placeholder's. */
interface RowFrame {
  /** Its place in the list (from 1), of `setSize` rows: only the rows near the view are in the document. */
  position: number;
  setSize: number;
  /** The height of the rows left out right before it, kept as space. */
  gapBefore: number;
  menuOpen: boolean;
  confirming: boolean;
  deleting: boolean;
  /** Said in the deletion's question when the deletion did not go ahead (what the case holds changed). */
  deleteNote: string | undefined;
  // Each called with the row's case id: the same functions serve every row, so a row is drawn again
  // only when what it shows changes (not at every step of a scroll).
  onToggleMenu: (caseId: string) => void;
  onCloseMenu: (caseId: string) => void;
  onAskDelete: (caseId: string) => void;
  onConfirmDelete: (caseId: string, contents: CaseContents) => void;
}

interface RowProps extends RowFrame {
  row: CaseSummary;
}

/**
 * The label of a row's value from 64rem on, where the header row shows it: read out but not drawn. Not
 * `sr-only`: that positions and clips each label, and with six labels in each of dozens of rows the
 * clips cost a long list every frame of a scroll. Text of no size stays in the page's reading as it is.
 */
const LABEL_READ_ONLY_FROM_LG = 'lg:text-[0px] lg:leading-[0]';

/** A value of a row: below 64rem, where the header row is not shown, it says what it is. */
function Labelled({ label, children }: { label: string; children: ReactNode }) {
  return (
    <>
      <span className={`text-ink-soft ${LABEL_READ_ONLY_FROM_LG}`}>{`${label}: `}</span>
      {children}
    </>
  );
}

/**
 * A value that may hold names in any script, in a line of its own beside its label. One name takes its
 * own direction, so a Latin name is cut at its end and not at its start; a list of names runs right to
 * left as the Hebrew line does, its first name at the right, over up to two lines and cut at the end of
 * the list, with the whole list in its title.
 */
function NameValue({ label, list, children }: { label: string; list?: readonly string[]; children: ReactNode }) {
  const several = list !== undefined && list.length > 1;
  return (
    <>
      <span className={`shrink-0 whitespace-pre text-ink-soft ${LABEL_READ_ONLY_FROM_LG}`}>{`${label}: `}</span>
      <span
        dir={several ? 'rtl' : 'auto'}
        title={several ? withoutDirectionControls(list.join(', ')) : undefined}
        className={`min-w-0 text-right ${several ? 'line-clamp-2' : 'truncate'}`}
      >
        {children}
      </span>
    </>
  );
}

const CaseRow = memo(function CaseRow({ row, position, setSize, gapBefore, ...actions }: RowProps) {
  const concluded = row.isConcluded;
  const statusClasses = concluded ? 'text-ink-faint' : row.isOverdue ? 'text-danger' : 'text-ink-soft';
  const nextAction = concluded ? '—' : (row.nextActionLabel ?? 'אין פעולה פתוחה');
  // The names are kept joined by ", " in the row's summary: each is drawn apart again, so one Latin
  // name's period or bracket does not cross over to its neighbour.
  const responsible = concluded || !row.nextActionResponsible ? [] : row.nextActionResponsible.split(', ');
  return (
    <li
      data-case-id={row.id}
      data-window-key={row.id}
      aria-setsize={setSize}
      aria-posinset={position}
      style={gapBefore > 0 ? { marginTop: gapBefore } : undefined}
      className={`relative border-r-4 border-b-line-soft px-4 py-3 hover:bg-surface-sunken ${position < setSize ? 'border-b' : ''} ${GRID_COLUMNS} lg:gap-3 ${URGENCY_ROW_CLASSES[row.urgency]}`}
    >
      <Link
        to={`/case/${row.id}`}
        aria-label={withoutDirectionControls(row.alias)}
        data-row-link=""
        className="absolute inset-0 rounded-sm focus-visible:outline-[3px] focus-visible:-outline-offset-[3px] focus-visible:outline-accent"
      />
      <div className="min-w-0 pe-12 lg:pe-0">
        <div dir="auto" className="truncate text-right font-bold" title={withoutDirectionControls(row.alias)}>
          <IsolatedText text={withLatinRunsIsolated(row.alias)} />
        </div>
        {row.courtGeneral && (
          <div dir="auto" className="truncate text-right text-xs text-ink-faint" title={withoutDirectionControls(row.courtGeneral)}>
            <IsolatedText text={withLatinRunsIsolated(row.courtGeneral)} />
          </div>
        )}
      </div>
      <div className="text-sm">
        <Labelled label="סוג">{row.procedureType}</Labelled>
      </div>
      <div className={`text-sm ${statusClasses}`}>
        {/* The label inside the first line: a label of no size before it would still make a line of its own. */}
        <span className={`font-bold lg:block ${URGENCY_LABEL_CLASSES[row.urgency]}`}>
          <span className={`font-normal text-ink-soft ${LABEL_READ_ONLY_FROM_LG}`}>מצב: </span>
          {URGENCY_LABELS[row.urgency]}
        </span>
        <span className="lg:hidden">{' · '}</span>
        <span className="lg:block">{OVERALL_STATUS_LABELS[row.overallStatus]}</span>
      </div>
      <div className="flex min-w-0 text-sm" title={concluded ? undefined : withoutDirectionControls(nextAction)}>
        <NameValue label="פעולה הבאה"><IsolatedText text={withLatinRunsIsolated(nextAction)} /></NameValue>
      </div>
      <div className="flex min-w-0 text-sm text-ink-soft">
        <NameValue label="אחראי" list={responsible}>
          {responsible.length === 0 ? '—' : <UserTextList items={responsible} keepWhole />}
        </NameValue>
      </div>
      <div className="text-sm">
        <Labelled label="מועד">
          {!concluded && row.nearestDueDate ? (
            <span dir="ltr" className={`tabular-nums ${dueDateClasses(row.urgency)}`}>
              {formatDate(row.nearestDueDate)}
            </span>
          ) : (
            <span className="text-ink-faint">—</span>
          )}
        </Labelled>
      </div>
      <div className="text-xs text-ink-soft">
        <Labelled label="עודכן">
          <span dir="ltr" className="tabular-nums">
            {formatDate(localDateOfInstant(row.updatedAt))}
          </span>
        </Labelled>
      </div>
      <RowActions caseId={row.id} name={row.alias} {...actions} />
    </li>
  );
});

/**
 * The row of a case whose record or history cannot be shown. It says so, with the case's id, and offers
 * only the deletion: the case's page could not show it either.
 */
const UnreadableRow = memo(function UnreadableRow({
  row,
  position,
  setSize,
  gapBefore,
  ...actions
}: RowFrame & { row: UnreadableCaseRow }) {
  const name = caseRowName(row);
  return (
    <li
      data-case-id={row.id}
      data-window-key={row.id}
      data-unreadable=""
      aria-setsize={setSize}
      aria-posinset={position}
      style={gapBefore > 0 ? { marginTop: gapBefore } : undefined}
      className={`relative border-r-4 border-r-line border-b-line-soft bg-surface-sunken/60 px-4 py-3 ${position < setSize ? 'border-b' : ''} ${GRID_COLUMNS} lg:gap-3`}
    >
      <div className="min-w-0 pe-12 lg:col-span-7 lg:pe-0">
        <div dir="auto" className="truncate text-right font-bold" title={withoutDirectionControls(name)}>
          <IsolatedText text={withLatinRunsIsolated(name)} />
        </div>
        <p className="text-sm text-ink-soft">{UNREADABLE_ROW_TEXT}</p>
        <p className="text-xs text-ink-soft">
          {'מזהה: '}
          <bdi dir="ltr">{String(row.id)}</bdi>
        </p>
      </div>
      <RowActions caseId={row.id} name={name} {...actions} />
    </li>
  );
});

/** What a placeholder row says of its case. */
export const UNREADABLE_ROW_TEXT = 'לא ניתן להציג את ההליך: הרשומה השמורה שלו פגומה. ניתן למחוק אותו.';

type RowActionsProps = Omit<RowFrame, 'position' | 'setSize' | 'gapBefore'> & { caseId: string; name: string };

/** A row's "⋯" button and its menu: the one item "מחק הליך", then the question with what goes with the case. */
function RowActions({
  caseId,
  name,
  menuOpen,
  confirming,
  deleting,
  deleteNote,
  onToggleMenu,
  onCloseMenu,
  onAskDelete,
  onConfirmDelete,
}: RowActionsProps) {
  const menuId = `case-menu-${caseId}`;
  const menuButtonRef = useRef<HTMLButtonElement>(null);
  const menuRef = useRef<HTMLDivElement>(null);
  // The row's id is bound once, so the menu's handlers stay the same from one drawing to the next.
  const closeMenu = useCallback(() => onCloseMenu(caseId), [onCloseMenu, caseId]);
  const openMenu = useCallback(() => onToggleMenu(caseId), [onToggleMenu, caseId]);
  const onMenuKeyDown = useMenu({
    open: menuOpen,
    onClose: closeMenu,
    onOpen: openMenu,
    menuRef,
    buttonRef: menuButtonRef,
    busy: deleting,
  });
  const cancelDelete = () => {
    closeMenu();
    menuButtonRef.current?.focus();
  };
  return (
    <>
      <div className="absolute top-2 left-2 z-10 lg:static">
        <button
          ref={menuButtonRef}
          type="button"
          aria-label="פעולות נוספות"
          title="פעולות נוספות"
          aria-haspopup="menu"
          aria-expanded={menuOpen}
          aria-controls={menuOpen ? menuId : undefined}
          onClick={openMenu}
          onKeyDown={onMenuKeyDown}
          className="flex size-11 items-center justify-center rounded-md text-lg text-ink-soft hover:bg-line-soft"
        >
          ⋯
        </button>
      </div>
      {menuOpen &&
        (confirming ? (
          <CaseDeleteQuestion
            caseId={caseId}
            question="למחוק לצמיתות?"
            name={name}
            deleting={deleting}
            note={deleteNote}
            onConfirm={(contents) => onConfirmDelete(caseId, contents)}
            onCancel={cancelDelete}
          >
            {(question) => (
              <RowMenu menuRef={menuRef} id={menuId} name={name} onKeyDown={onMenuKeyDown}>
                {question}
              </RowMenu>
            )}
          </CaseDeleteQuestion>
        ) : (
          <RowMenu menuRef={menuRef} id={menuId} name={name} onKeyDown={onMenuKeyDown}>
            <button
              type="button"
              role="menuitem"
              onClick={() => onAskDelete(caseId)}
              className="block w-full rounded-md px-2 py-1.5 text-start text-danger-dark hover:bg-danger-soft"
            >
              מחק הליך
            </button>
          </RowMenu>
        ))}
    </>
  );
}

function RowMenu({
  menuRef,
  id,
  name,
  onKeyDown,
  children,
}: {
  menuRef: RefObject<HTMLDivElement | null>;
  id: string;
  name: string;
  onKeyDown: (event: KeyboardEvent) => void;
  children: ReactNode;
}) {
  return (
    // Part of the row, under its values: it pushes the rows below down instead of covering them.
    <div
      ref={menuRef}
      id={id}
      role="menu"
      aria-label={`פעולות עבור ${withoutDirectionControls(name)}`}
      onKeyDown={onKeyDown}
      className="relative z-10 ms-auto mt-2 w-60 max-w-full rounded-md border border-line bg-surface p-2 text-sm shadow-lg lg:col-span-full lg:mt-0"
    >
      {children}
    </div>
  );
}

interface CaseListProps {
  rows: CaseListRow[];
  /** The loaded rows, before order, search and filter: a change of them is held in place under the hand. */
  data: readonly CaseListRow[];
  /** The order, filter and search the user chose. */
  view: string;
  /** Rows are still being derived. */
  busy: boolean;
  openMenu: string | undefined;
  confirmingCaseId: string | undefined;
  deletingCaseId: string | undefined;
  deleteNote: { caseId: string; text: string } | undefined;
  onToggleMenu: (caseId: string) => void;
  onCloseMenu: (caseId: string) => void;
  onAskDelete: (caseId: string) => void;
  onConfirmDelete: (caseId: string, contents: CaseContents) => void;
}

/**
 * The rows, of which only those near the view are in the document (a practice may keep thousands of
 * cases): the rest are space of their height. The row holding the keyboard focus, its neighbours, the
 * row with an open menu and the row under the pointer stay in the document wherever the page is
 * scrolled; printing puts every row in. When the rows change beneath the user's hand (rows derived while
 * the list fills in, a write elsewhere), the row under the hand keeps its place on the screen.
 */
function CaseList({
  rows,
  data,
  view,
  busy,
  openMenu,
  confirmingCaseId,
  deletingCaseId,
  deleteNote,
  onToggleMenu,
  onCloseMenu,
  onAskDelete,
  onConfirmDelete,
}: CaseListProps) {
  const listRef = useRef<HTMLUListElement>(null);
  const keys = useMemo(() => rows.map((row) => row.id), [rows]);
  // The row under the pointer stays in the document, so that it can be held in place when rows come in.
  const [pointerKey, setPointerKey] = useState<string | undefined>();
  const { plan, setFocusedKey, refreshView } = useListWindow(keys, listRef, [openMenu, pointerKey]);

  const onFocus = (event: FocusEvent<HTMLUListElement>) => {
    const item = (event.target as HTMLElement).closest<HTMLElement>('li[data-window-key]');
    if (item) setFocusedKey(item.dataset.windowKey);
  };
  const onBlur = (event: FocusEvent<HTMLUListElement>) => {
    // Focus that left the window (another program) comes back to the same row: it stays kept.
    const next = event.relatedTarget as Node | null;
    if (next && !event.currentTarget.contains(next)) setFocusedKey(undefined);
  };

  const onPointerOver = (event: PointerEvent<HTMLUListElement>) => {
    const key = (event.target as HTMLElement).closest<HTMLElement>('li[data-window-key]')?.dataset.windowKey;
    if (key !== pointerKey) setPointerKey(key);
  };

  return (
    <RowAnchor data={data} view={view} listRef={listRef} pointerKey={pointerKey} onScrolled={refreshView}>
      <ul
        ref={listRef}
        aria-label="רשימת ההליכים"
        aria-busy={busy || undefined}
        // A block of its own: the space before the first row stays inside the list, not above it. The
        // browser's own scroll anchoring is off: RowAnchor holds the row under the hand in place.
        className="flow-root [overflow-anchor:none]"
        onFocus={onFocus}
        onBlur={onBlur}
        onPointerOver={onPointerOver}
        onPointerLeave={() => setPointerKey(undefined)}
        style={plan.gapAfter > 0 ? { paddingBottom: plan.gapAfter } : undefined}
      >
        {plan.indices.map((index, at) => {
          const row = rows[index]!;
          const frame: RowFrame = {
            position: index + 1,
            setSize: rows.length,
            gapBefore: plan.gapsBefore[at]!,
            menuOpen: openMenu === row.id,
            confirming: confirmingCaseId === row.id,
            deleting: deletingCaseId === row.id,
            deleteNote: deleteNote?.caseId === row.id ? deleteNote.text : undefined,
            onToggleMenu,
            onCloseMenu,
            onAskDelete,
            onConfirmDelete,
          };
          return isUnreadableRow(row) ? <UnreadableRow key={row.id} row={row} {...frame} /> : <CaseRow key={row.id} row={row} {...frame} />;
        })}
      </ul>
    </RowAnchor>
  );
}

export default function HomePage() {
  const { cases, progress, error } = useCasesList();
  const showProgress = useAfterAMoment(progress !== undefined && !error);
  const [sortMode, setSortMode] = useState<SortMode>('dueDate');
  const [filter, setFilter] = useState<CaseFilter>('all');
  const [searchText, setSearchText] = useState('');
  // One row menu is open at a time.
  const [openMenu, setOpenMenu] = useState<string | undefined>();
  const [confirmingCaseId, setConfirmingCaseId] = useState<string | undefined>();
  const [deletingCaseId, setDeletingCaseId] = useState<string | undefined>();
  const [pageMessage, setPageMessage] = useState<string | undefined>();
  // Said in a deletion's question when the case turned out to hold other than the question said.
  const [deleteNote, setDeleteNote] = useState<{ caseId: string; text: string } | undefined>();
  const demo = useDemoCaseLauncher(() => setPageMessage(undefined), setPageMessage);
  useListPaintedMark(cases !== undefined && !error);

  const rows = useMemo(
    () => (cases ? visibleRows(cases, sortMode, searchText, filter) : []),
    [cases, sortMode, searchText, filter],
  );
  const rowIds = useMemo(() => rows.map((row) => row.id).join(' '), [rows]);

  // The same functions for every row and every render, so that a row is drawn again only when it changes.
  const toggleMenu = useCallback((caseId: string) => setOpenMenu((open) => (open === caseId ? undefined : caseId)), []);

  const closeMenu = useCallback((caseId: string) => {
    setOpenMenu((open) => (open === caseId ? undefined : open));
    setConfirmingCaseId((current) => (current === caseId ? undefined : current));
    setDeleteNote((note) => (note?.caseId === caseId ? undefined : note));
  }, []);

  const askDelete = useCallback((caseId: string) => {
    setConfirmingCaseId(caseId);
    setDeleteNote(undefined);
  }, []);

  // A deleted row took the keyboard focus with it: it goes to the row now in its place, or to the page
  // heading when the list is empty.
  const focusAfterDeletion = useRef<{ caseId: string; index: number } | undefined>(undefined);

  const confirmDelete = useCallback(
    (caseId: string, contents: CaseContents) => {
      void (async () => {
        setPageMessage(undefined);
        setDeleteNote(undefined);
        setDeletingCaseId(caseId);
        // Set before the call: the list may reload without the row before the call returns.
        focusAfterDeletion.current = { caseId, index: Math.max(0, rows.findIndex((row) => row.id === caseId)) };
        try {
          // Deleted only while the case holds what the question named.
          await deleteCaseAsCounted(caseId, contents);
          closeMenu(caseId);
        } catch (failure) {
          focusAfterDeletion.current = undefined;
          if (failure instanceof CaseContentsChangedError) setDeleteNote({ caseId, text: CONTENTS_CHANGED_TEXT });
          else setPageMessage(DELETE_FAILED_TEXT);
        } finally {
          setDeletingCaseId(undefined);
        }
      })();
    },
    [rows, closeMenu],
  );

  useEffect(() => {
    const pending = focusAfterDeletion.current;
    if (!pending || rowIds.split(' ').includes(pending.caseId)) return;
    focusAfterDeletion.current = undefined;
    const ids = rowIds === '' ? [] : rowIds.split(' ');
    const next = ids[Math.min(pending.index, ids.length - 1)];
    const item = [...document.querySelectorAll<HTMLElement>('li[data-case-id]')].find(
      (element) => element.dataset.caseId === next,
    );
    // A placeholder row has no link: its menu's button takes the keyboard.
    const target = item?.querySelector<HTMLElement>('a[data-row-link]') ?? item?.querySelector<HTMLElement>('button');
    if (target) target.focus();
    else focusPageHeading();
  }, [rowIds]);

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

        {cases === undefined && !error && (showProgress && progress ? <ListProgressLine progress={progress} /> : <p className="text-ink-soft">טוען…</p>)}

        {cases !== undefined && cases.length === 0 && !progress && !error && (
          <section className="rounded-lg border border-line bg-surface p-8 text-center">
            <ScreenHeading className="text-xl font-bold">אין הליכים פעילים</ScreenHeading>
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
              <ScreenHeading className="text-2xl font-bold">ההליכים שלי</ScreenHeading>
              <p className="text-sm text-ink-soft">ממוינים לפי הפעולה הקרובה. הליכים דחופים מופיעים תחילה.</p>
              <Legend />
              {showProgress && progress && <ListProgressLine progress={progress} />}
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
                <CaseList
                  rows={rows}
                  data={cases}
                  view={`${sortMode} ${filter} ${searchText}`}
                  busy={progress !== undefined}
                  openMenu={openMenu}
                  confirmingCaseId={confirmingCaseId}
                  deletingCaseId={deletingCaseId}
                  deleteNote={deleteNote}
                  onToggleMenu={toggleMenu}
                  onCloseMenu={closeMenu}
                  onAskDelete={askDelete}
                  onConfirmDelete={confirmDelete}
                />
              </div>
            )}
          </>
        )}
      </main>
    </>
  );
}
