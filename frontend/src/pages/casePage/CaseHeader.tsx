// The top of the case page: the case's name and kind, its actions and menu (documents, details,
// deletion), and the status strip that says where the case stands, what comes next, who owes it and by
// when, with the suggested filing to record.

import { useMemo, useRef, useState, type ReactNode } from 'react';
import { Link, useNavigate } from 'react-router';
import { caseHeadline } from '../../domain/labels';
import { caseOverallStatus, OVERALL_STATUS_LABELS } from '../../domain/overallStatus';
import { suggestionForDirectiveRow } from '../../domain/caseChangeAnalyses';
import {
  directiveDueDateProvenance,
  effectiveDirectiveDueDateInfo,
  type ResolvedDueDate,
} from '../../domain/directiveDueDates';
import { firstActiveMeasureView } from '../../domain/directivePartyMatrix';
import { formatDate } from '../../domain/formatDate';
import { procedureVocabulary } from '../../domain/vocabulary';
import type { CaseEvent, CaseState, EventType } from '../../domain/types';
import { CaseContentsChangedError, deleteCaseAsCounted, type CaseContents } from '../../data/caseDeletion';
import { CaseDeleteQuestion, CONTENTS_CHANGED_TEXT, DELETE_FAILED_TEXT } from '../../components/CaseDeleteQuestion';
import { isDesktop } from '../../data/hostRuntime';
import { BackLink } from '../../components/BackButton';
import { actionRequiredRows, focusRow } from '../../domain/actionRequiredRows';
import { DueDistance } from './DueDistance';
import { EarliestDueDate } from './EarliestDueDate';
import { EditCaseDetailsDialog } from './EditCaseDetailsDialog';
import { DEMO_RESET_FAILED_TEXT, DEMO_STRIP_TEXT, isDemoCaseId, resetDemoCase } from '../../help/demoCases';
import { YEAR_DATA_MISSING_TEXT } from './tones';
import { IsolatedText, UserText, UserTextList } from '../../components/UserText';
import { useMenu } from '../../components/useMenu';

export const DELETE_QUESTION_TEXT = 'למחוק את ההליך לצמיתות?';

export interface WizardPreset {
  eventType: EventType;
  directiveId: string;
}

const KIND_LABELS: Readonly<Partial<Record<ResolvedDueDate['kind'], string>>> = {
  explicit: 'נקבע בהחלטה',
  internal: 'תזכורת פנימית',
  computed: 'חושב לפי כלל משפטי',
};

const ACTION_CLASSES =
  'inline-flex min-h-9 items-center rounded-md border border-line bg-surface px-3 py-1.5 text-sm font-medium hover:bg-surface-sunken';
const MENU_ITEM_CLASSES = 'block w-full rounded-md px-2 py-1.5 text-start hover:bg-surface-sunken';

function StatusItem({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="min-w-0">
      <dt className="text-xs font-semibold text-ink-soft">{label}</dt>
      <dd className="mt-0.5 text-sm">{children}</dd>
    </div>
  );
}

function StatusStrip({
  state,
  events,
  onSuggested,
}: {
  state: CaseState;
  events: readonly CaseEvent[];
  onSuggested: (preset: WizardPreset) => void;
}) {
  const view = useMemo(() => {
    const focus = focusRow(actionRequiredRows(state, events));
    const effective = focus ? effectiveDirectiveDueDateInfo(state, focus.directive, events) : undefined;
    return {
      status: OVERALL_STATUS_LABELS[caseOverallStatus(state)],
      focus,
      effective,
      headline: focus ? undefined : caseHeadline(state).title,
      measure: firstActiveMeasureView(state),
      suggestion: focus ? suggestionForDirectiveRow(state, focus.row) : undefined,
    };
  }, [state, events]);
  const { focus, effective, suggestion } = view;

  let provenance: string | undefined;
  if (focus && (focus.resolved.kind === 'explicit' || focus.resolved.kind === 'internal' || focus.resolved.kind === 'computed')) {
    provenance = directiveDueDateProvenance(focus.directive, focus.resolved) ?? KIND_LABELS[focus.resolved.kind];
  }

  return (
    <div className="mt-4 rounded-lg border border-line bg-surface-sunken p-3">
      <dl className="grid grid-cols-1 gap-x-6 gap-y-3 sm:grid-cols-2 md:grid-cols-3 xl:grid-cols-5">
        <StatusItem label="מצב נוכחי">
          <span className="font-semibold">{view.status}</span>
        </StatusItem>
        <StatusItem label="פעולה הבאה">
          <span className="font-semibold">{focus ? <UserText>{focus.row.label}</UserText> : <IsolatedText text={view.headline ?? ''} />}</span>
        </StatusItem>
        {focus && (
          <>
            <StatusItem label="אחראי">
              {focus.row.pendingLabels.length > 0 ? <UserTextList items={focus.row.pendingLabels} /> : '—'}
            </StatusItem>
            <StatusItem label="מועד">
              {effective ? (
                <>
                  <span className="font-semibold tabular-nums">{formatDate(effective.date)}</span>
                  {provenance && <span className="block text-xs text-ink-soft">{provenance}</span>}
                  <DueDistance date={effective.date} className="block text-xs" />
                  {effective.yearDataMissing && (
                    <span className="block text-xs text-warn-dark">{YEAR_DATA_MISSING_TEXT}</span>
                  )}
                </>
              ) : focus.resolved.kind === 'earliest' ? (
                <EarliestDueDate caseRecord={state.case} notBefore={focus.resolved.notBefore} />
              ) : focus.resolved.kind === 'unknown' ? (
                `לא ניתן לחשב — חסר ${focus.resolved.missingInfo}`
              ) : (
                'לא הוזן מועד'
              )}
            </StatusItem>
          </>
        )}
        <StatusItem label="סעד זמני">{view.measure ? `${view.measure.typeLabel} — בתוקף` : 'אין'}</StatusItem>
      </dl>
      {suggestion && (
        <button
          type="button"
          onClick={() => onSuggested({ eventType: suggestion.eventType, directiveId: suggestion.directiveId })}
          className="mt-3 rounded-md bg-accent px-3 py-1.5 text-sm font-semibold text-white hover:bg-accent-dark"
        >
          {`${suggestion.label} ←`}
        </button>
      )}
    </div>
  );
}

export interface CaseHeaderProps {
  state: CaseState;
  events: readonly CaseEvent[];
  /** Opens the add-event wizard, preset when the suggested filing was chosen. */
  onAddEvent: (preset?: WizardPreset) => void;
}

export function CaseHeader({ state, events, onAddEvent }: CaseHeaderProps) {
  const caseRecord = state.case;
  const caseId = caseRecord.id;
  const navigate = useNavigate();
  const [menuOpen, setMenuOpen] = useState(false);
  const [confirming, setConfirming] = useState(false);
  const [deleting, setDeleting] = useState(false);
  const [menuError, setMenuError] = useState<string>();
  const [editing, setEditing] = useState(false);
  const [resetting, setResetting] = useState(false);
  const isDemo = isDemoCaseId(caseId);
  const menuButtonRef = useRef<HTMLButtonElement>(null);
  const menuRef = useRef<HTMLDivElement>(null);
  const menuId = `case-menu-${caseId}`;
  // Said in the question when the case turned out to hold other than the question said.
  const [deleteNote, setDeleteNote] = useState<string>();

  const closeMenu = (giveFocusBack: boolean) => {
    setMenuOpen(false);
    setConfirming(false);
    if (giveFocusBack) menuButtonRef.current?.focus();
  };

  const onMenuKeyDown = useMenu({
    open: menuOpen,
    onClose: () => closeMenu(false),
    onOpen: () => setMenuOpen(true),
    menuRef,
    buttonRef: menuButtonRef,
    busy: deleting,
  });

  const confirmDelete = async (contents: CaseContents) => {
    setDeleting(true);
    setMenuError(undefined);
    setDeleteNote(undefined);
    try {
      // Deleted only while the case holds what the question named.
      await deleteCaseAsCounted(caseId, contents);
      navigate('/');
    } catch (failure) {
      if (failure instanceof CaseContentsChangedError) setDeleteNote(CONTENTS_CHANGED_TEXT);
      else setMenuError(DELETE_FAILED_TEXT);
      setDeleting(false);
    }
  };

  const resetDemo = async () => {
    if (resetting) return;
    setResetting(true);
    setMenuError(undefined);
    try {
      const newCaseId = await resetDemoCase(caseRecord);
      navigate(`/case/${newCaseId}`);
    } catch {
      setMenuError(DEMO_RESET_FAILED_TEXT);
    } finally {
      setResetting(false);
    }
  };

  /** The menu with its items, the deletion's item or question last. */
  const menu = (last: ReactNode) => (
    <div
      id={menuId}
      ref={menuRef}
      role="menu"
      aria-label="פעולות נוספות"
      onKeyDown={onMenuKeyDown}
      className="absolute left-0 z-30 mt-1 w-64 space-y-1 rounded-md border border-line bg-surface p-2 text-sm shadow-lg"
    >
      {isDesktop && (
        <Link
          to={`/case/${caseId}/documents`}
          role="menuitem"
          onClick={() => setMenuOpen(false)}
          className={MENU_ITEM_CLASSES}
        >
          מסמכים והחלטות
        </Link>
      )}
      <Link to={`/case/${caseId}/print`} role="menuitem" onClick={() => setMenuOpen(false)} className={MENU_ITEM_CLASSES}>
        הדפסה / ייצוא
      </Link>
      <button
        type="button"
        role="menuitem"
        onClick={() => {
          setMenuOpen(false);
          setEditing(true);
        }}
        className={MENU_ITEM_CLASSES}
      >
        עריכת פרטי הליך
      </button>
      {menuError && (
        <p role="alert" className="px-2 py-1 text-danger-dark">
          {menuError}
        </p>
      )}
      {isDemo && (
        <button
          type="button"
          role="menuitem"
          disabled={resetting || deleting}
          onClick={() => void resetDemo()}
          className={`${MENU_ITEM_CLASSES} disabled:opacity-60`}
        >
          {resetting ? 'מאפס…' : 'אפס תיק לדוגמה'}
        </button>
      )}
      {last}
    </div>
  );

  // The court's name is typed by the user: each part of the line keeps its own direction.
  const subtitle = [
    procedureVocabulary(caseRecord.procedureType).displayLabel,
    caseRecord.courtGeneral,
    caseRecord.filingDate ? `נפתח ב-${formatDate(caseRecord.filingDate)}` : undefined,
  ].filter((part): part is string => !!part);

  return (
    <header>
      {isDemo && (
        <p className="mb-3 rounded-md border border-accent bg-accent-soft px-4 py-2 text-sm font-medium text-accent">
          {DEMO_STRIP_TEXT}
        </p>
      )}
      <BackLink to="/">כל ההליכים</BackLink>
      <div className="mt-2 flex flex-wrap items-start justify-between gap-3">
        <div className="min-w-0">
          <h1 className="text-2xl font-bold break-words">
            <UserText>{caseRecord.alias}</UserText>
          </h1>
          {subtitle.length > 0 && (
            <p className="mt-1 text-sm text-ink-soft">
              <UserTextList items={subtitle} separator=" · " />
            </p>
          )}
        </div>
        <div className="flex flex-wrap items-center gap-2">
          {isDesktop && (
            <>
              <Link to={`/case/${caseId}/documents?upload=1`} className={ACTION_CLASSES}>
                + הוספת PDF
              </Link>
              <Link to={`/case/${caseId}/documents`} className={`${ACTION_CLASSES} hidden lg:inline-flex`}>
                מסמכי התיק
              </Link>
            </>
          )}
          <button
            type="button"
            onClick={() => onAddEvent()}
            className="inline-flex min-h-9 items-center rounded-md bg-accent px-3 py-1.5 text-sm font-semibold text-white hover:bg-accent-dark"
          >
            + הוסף התפתחות
          </button>
          <div className="relative">
            <button
              ref={menuButtonRef}
              type="button"
              aria-label="פעולות נוספות"
              title="פעולות נוספות"
              aria-haspopup="menu"
              aria-expanded={menuOpen}
              aria-controls={menuOpen ? menuId : undefined}
              onClick={() => (menuOpen ? closeMenu(false) : setMenuOpen(true))}
              onKeyDown={onMenuKeyDown}
              className="flex size-9 items-center justify-center rounded-md border border-line bg-surface text-lg hover:bg-surface-sunken"
            >
              ⋯
            </button>
            {menuOpen &&
              (confirming ? (
                <CaseDeleteQuestion
                  caseId={caseId}
                  question={DELETE_QUESTION_TEXT}
                  deleting={deleting}
                  note={deleteNote}
                  onConfirm={(contents) => void confirmDelete(contents)}
                  onCancel={() => closeMenu(true)}
                >
                  {(question) => menu(<div className="border-t border-line-soft px-2 pt-2">{question}</div>)}
                </CaseDeleteQuestion>
              ) : (
                menu(
                  <button
                    type="button"
                    role="menuitem"
                    onClick={() => {
                      setMenuError(undefined);
                      setDeleteNote(undefined);
                      setConfirming(true);
                    }}
                    className={`${MENU_ITEM_CLASSES} text-danger-dark hover:bg-danger-soft`}
                  >
                    מחיקת הליך
                  </button>,
                )
              ))}
          </div>
        </div>
      </div>
      <StatusStrip state={state} events={events} onSuggested={onAddEvent} />
      {editing && (
        <EditCaseDetailsDialog
          caseRecord={caseRecord}
          onClose={() => {
            setEditing(false);
            // The menu item that opened the dialog is gone: the keyboard goes back to the menu's button.
            requestAnimationFrame(() => menuButtonRef.current?.focus());
          }}
        />
      )}
    </header>
  );
}
