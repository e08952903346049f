// The whole event history of a case: filter chips by category, pages of eight grouped by day, and on
// each active event a menu to correct it (through the add-event wizard) or void it. A void can be
// taken back from its toast.

import { useId, useMemo, useRef, useState } from 'react';
import { useMenu } from '../../components/useMenu';
import { Link } from 'react-router';
import type { ToastValue } from '../../components/Toast';
import { caseRepository } from '../../data/caseRepository';
import { isDesktop } from '../../data/hostRuntime';
import { storedWriter } from '../../data/storedCaseWrites';
import { useCaseDocuments } from '../../data/useCaseDocuments';
import type { DocumentAssociation, DocumentRecord } from '../../data/documentRecords';
import { EVENT_CATEGORY_LABELS, eventTypeLabel } from '../../domain/eventCatalog';
import { eventTitle } from '../../domain/eventTitle';
import { formatDate } from '../../domain/formatDate';
import { eventAsDated, eventDateText } from '../../domain/eventDate';
import { EVENT_STATUS_LABELS } from '../../domain/vocabulary';
import type { CaseEvent, CaseState } from '../../domain/types';
import { AddEventWizard } from './AddEventWizard';
import { PanelFrame, PanelToggle } from './PanelFrame';
import {
  HISTORY_FILTERS,
  HISTORY_PAGE_SIZE,
  eventDocuments,
  eventDocumentsPath,
  groupByDay,
  historyEvents,
  historyPage,
  type HistoryFilter,
} from './eventHistory';
import { PANEL_BUTTON_CLASSES } from './tones';
import { historySummaryText } from '../../domain/countTexts';
import { IsolatedText, UserText } from '../../components/UserText';

export interface EventHistoryPanelProps {
  state: CaseState;
  events: CaseEvent[];
  onSaved: (toast: ToastValue) => void;
}

const VOID_FAILED = 'ביטול האירוע נכשל. נסה שוב.';

/** An event as its history row names it. */
function rowTitle(state: CaseState, event: CaseEvent, events: readonly CaseEvent[]): string {
  return eventTitle(state, event, events) || eventTypeLabel(event.type, state.case.procedureType);
}

function filterLabel(filter: HistoryFilter): string {
  return filter === 'all' ? 'הכל' : EVENT_CATEGORY_LABELS[filter];
}

export function EventHistoryPanel({ state, events, onSaved }: EventHistoryPanelProps) {
  const [open, setOpen] = useState(false);
  const [filter, setFilter] = useState<HistoryFilter>('all');
  const [shown, setShown] = useState(HISTORY_PAGE_SIZE);
  const [menuEventId, setMenuEventId] = useState<string>();
  const [voidError, setVoidError] = useState<string>();
  const [correcting, setCorrecting] = useState<CaseEvent>();
  const listId = useId();
  const documents = useCaseDocuments(state.case.id, isDesktop);

  const matching = useMemo(() => historyEvents(events, filter), [events, filter]);
  const page = historyPage(matching, shown);
  const days = groupByDay(page.rows, events);

  const chooseFilter = (next: HistoryFilter) => {
    setFilter(next);
    setShown(HISTORY_PAGE_SIZE);
  };

  const voidEvent = async (event: CaseEvent) => {
    setMenuEventId(undefined);
    setVoidError(undefined);
    try {
      await caseRepository.voidEvent(event.id);
    } catch {
      setVoidError(VOID_FAILED);
      return;
    }
    // The toast names what was voided: the menu's "בטל" voids at once, and Undo takes it back.
    onSaved({
      message: `האירוע בוטל — ${rowTitle(state, event, events)}.`,
      undo: () => storedWriter.setEventStatus(state.case.id, event.id, 'active'),
    });
  };

  const toggle = (
    <PanelToggle expanded={open} controls={listId} onToggle={() => setOpen((value) => !value)}>
      {open ? 'הסתר ▲' : 'הצג ▼'}
    </PanelToggle>
  );

  return (
    <PanelFrame
      title="היסטוריית אירועים"
      actions={events.length > 0 ? toggle : undefined}
      isEmpty={events.length === 0}
      emptyMessage="אין אירועים עדיין."
    >
      {!open ? (
        <p className="text-sm text-ink-soft">{historySummaryText(events.length)}</p>
      ) : (
        <div id={listId} className="space-y-3">
          <div role="group" aria-label="סינון לפי סוג" className="flex flex-wrap gap-2">
            {HISTORY_FILTERS.map((entry) => (
              <button
                key={entry}
                type="button"
                aria-pressed={filter === entry}
                onClick={() => chooseFilter(entry)}
                className={`rounded-full border px-3 py-1 text-sm ${filter === entry ? 'border-accent bg-accent text-white' : 'border-line bg-surface text-ink hover:bg-surface-sunken'}`}
              >
                {filterLabel(entry)}
              </button>
            ))}
          </div>
          <div role="alert" className="text-sm text-danger-dark empty:hidden">
            {voidError}
          </div>
          {matching.length === 0 ? (
            <p className="text-sm text-ink-soft">אין אירועים בקטגוריה זו.</p>
          ) : (
            <>
              {days.map((day) => (
                <section key={`${day.day}-${day.events[0]!.id}`} aria-label={formatDate(day.day)} className="space-y-1">
                  <h3 className="text-xs font-semibold text-ink-soft tabular-nums">{formatDate(day.day)}</h3>
                  <ul className="space-y-1">
                    {day.events.map((event) => (
                      <EventHistoryRow
                        key={event.id}
                        state={state}
                        event={event}
                        events={events}
                        menuOpen={menuEventId === event.id}
                        onToggleMenu={() => setMenuEventId((current) => (current === event.id ? undefined : event.id))}
                        onCloseMenu={() => setMenuEventId(undefined)}
                        onCorrect={() => {
                          setMenuEventId(undefined);
                          setCorrecting(event);
                        }}
                        onVoid={() => void voidEvent(event)}
                        documents={isDesktop ? documents.documents : []}
                        associations={isDesktop ? documents.associations : []}
                      />
                    ))}
                  </ul>
                </section>
              ))}
              {page.remaining > 0 && (
                <button type="button" onClick={() => setShown((n) => n + HISTORY_PAGE_SIZE)} className={PANEL_BUTTON_CLASSES}>
                  {`הצג עוד (${page.remaining})`}
                </button>
              )}
            </>
          )}
        </div>
      )}
      {correcting && (
        <AddEventWizard
          state={state}
          events={events}
          editingEvent={correcting}
          onClose={() => setCorrecting(undefined)}
          onSaved={onSaved}
        />
      )}
    </PanelFrame>
  );
}

interface EventHistoryRowProps {
  state: CaseState;
  event: CaseEvent;
  events: readonly CaseEvent[];
  menuOpen: boolean;
  onToggleMenu: () => void;
  onCloseMenu: () => void;
  onCorrect: () => void;
  onVoid: () => void;
  documents: readonly DocumentRecord[];
  associations: readonly DocumentAssociation[];
}

function EventHistoryRow({ state, event, events, menuOpen, onToggleMenu, onCloseMenu, onCorrect, onVoid, documents, associations }: EventHistoryRowProps) {
  const menuId = useId();
  const buttonRef = useRef<HTMLButtonElement>(null);
  const menuRef = useRef<HTMLDivElement>(null);
  const active = event.status === 'active';
  const title = rowTitle(state, event, events);
  const statusLabel = EVENT_STATUS_LABELS[event.status];

  const onMenuKey = useMenu({ open: menuOpen, onClose: onCloseMenu, onOpen: onToggleMenu, menuRef, buttonRef });

  return (
    <li className={`flex items-start justify-between gap-3 rounded-md border border-line-soft p-2 text-sm ${active ? '' : 'bg-surface-sunken text-ink-soft'}`}>
      <div className="min-w-0 space-y-0.5">
        <div className={active ? 'font-medium' : ''}>
          <IsolatedText text={title} />
          {statusLabel && <span className="ms-2 rounded-sm border border-line px-1.5 text-xs">{statusLabel}</span>}
        </div>
        <div className="text-xs text-ink-soft tabular-nums">{eventDateText(eventAsDated(event, events))}</div>
        {event.type === 'RELIEF_MARKED_MOOT_CONFIRMED' && <div className="text-xs text-ink-soft">אושר על ידי המשתמש</div>}
        {event.note && (
          <div className="whitespace-pre-wrap break-words">
            <UserText>{event.note}</UserText>
          </div>
        )}
        <EventDocumentLinks caseId={state.case.id} eventId={event.id} documents={documents} associations={associations} />
      </div>
      {active && (
        <div className="relative shrink-0">
          <button
            ref={buttonRef}
            type="button"
            aria-label="פעולות על האירוע"
            aria-haspopup="menu"
            aria-expanded={menuOpen}
            aria-controls={menuOpen ? menuId : undefined}
            onClick={onToggleMenu}
            onKeyDown={onMenuKey}
            className="flex size-9 items-center justify-center rounded-md text-lg text-ink-soft hover:bg-line-soft"
          >
            ⋯
          </button>
          {menuOpen && (
            <div
              ref={menuRef}
              id={menuId}
              role="menu"
              aria-label="פעולות על האירוע"
              onKeyDown={onMenuKey}
              className="absolute left-0 z-20 mt-1 w-32 rounded-md border border-line bg-surface p-1 shadow-lg"
            >
              <button type="button" role="menuitem" onClick={onCorrect} className="block w-full rounded-md px-2 py-1.5 text-start hover:bg-surface-sunken">
                ערוך
              </button>
              <button type="button" role="menuitem" onClick={onVoid} className="block w-full rounded-md px-2 py-1.5 text-start text-danger-dark hover:bg-danger-soft">
                בטל
              </button>
            </div>
          )}
        </div>
      )}
    </li>
  );
}

/** Links to the documents attached to one event (desktop mode only; nothing when there are none). */
export function EventDocumentLinks({
  caseId,
  eventId,
  documents,
  associations,
}: {
  caseId: string;
  eventId: string;
  documents: readonly DocumentRecord[];
  associations: readonly DocumentAssociation[];
}) {
  const linked = eventDocuments(documents, associations, eventId);
  if (linked.length === 0) return null;
  return (
    <div role="group" aria-label="מסמכים המצורפים להתפתחות" className="flex flex-wrap gap-2 pt-1">
      {linked.map((document) => (
        <Link key={document.id} to={eventDocumentsPath(caseId, eventId)} className="text-xs text-accent underline">
          PDF: <UserText>{document.title}</UserText>
        </Link>
      ))}
    </div>
  );
}
