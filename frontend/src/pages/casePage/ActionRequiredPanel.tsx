// What must be filed and by whom: one row per open directive, fewest blockers first and then by date,
// with each responsible party's state, what it filed and its personal date. A blocked row says what it
// waits for. An unblocked row offers the due-date dialog and, in a civil claim, adding the directive to
// the case's own timeline (asking first when a stage of the same name exists).

import { useMemo, useState } from 'react';
import { directiveDueDateProvenance } from '../../domain/directiveDueDates';
import {
  PARTY_ACTION_REQUIRED_TEXT,
  PARTY_DIRECTIVE_STATE_LABELS,
  partyDirectiveStates,
  personalDueDatesDiffer,
  type PartyDirectiveState,
  type PartyOnDirective,
} from '../../domain/directivePartyMatrix';
import { findSimilarStage, resolveCustomStageDates } from '../../domain/civilTimeline';
import { formatDate } from '../../domain/formatDate';
import type { CaseEvent, CaseRecord, CaseState, Directive, TimelineStage } from '../../domain/types';
import type { ToastValue } from '../../components/Toast';
import { actionRequiredRows, type ActionRequiredRow } from '../../domain/actionRequiredRows';
import { DueDistance } from './DueDistance';
import { EarliestDueDate } from './EarliestDueDate';
import { PanelFrame } from './PanelFrame';
import { PANEL_BUTTON_CLASSES } from './tones';
import {
  buildAllDeadlinesItems,
  buildDirectiveItems,
  downloadAllDeadlinesCalendar,
  downloadDeadlineCalendar,
} from '../../export/calendarExport';
import { UserText, UserTextList } from '../../components/UserText';
import { calendarFileContentsText, calendarFileSavedText } from '../../domain/countTexts';

/** The values a new custom stage starts from when a directive is added to the timeline. */
export interface PreparedStage {
  label: string;
  responsibleActorIds: string[];
  dueDate?: string;
}

/** What the stage dialog is opened on: an existing stage (with the stages that depend on it) or a new one. */
export type StageDialogRequest =
  | { kind: 'existing'; stage: TimelineStage; dependentLabels: string[] }
  | { kind: 'new'; prepared: PreparedStage };

export interface ActionRequiredPanelProps {
  state: CaseState;
  events: readonly CaseEvent[];
  onSaved: (toast: ToastValue) => void;
  /** Opens the due-date dialog on a directive; without it the row offers no "ערוך מועד". */
  onEditDueDate?: (directive: Directive) => void;
  /** Opens the custom stage dialog; without it a civil claim's row offers no "הוסף ללוח הזמנים". */
  onOpenStageDialog?: (request: StageDialogRequest) => void;
}

const STATE_TONE_CLASSES: Partial<Record<PartyDirectiveState, string>> = {
  fulfilled: 'text-success-dark',
  wrong_document: 'text-warn-dark',
  extension_undated: 'text-warn-dark',
};

function stateClasses(state: PartyDirectiveState): string {
  return STATE_TONE_CLASSES[state] ?? 'text-ink-soft';
}

/** The line under a directive's own (or computed) date: where it came from, or why there is none. */
function directiveDateLine(directive: Directive, resolved: ActionRequiredRow['resolved']): string | undefined {
  const provenance = directiveDueDateProvenance(directive, resolved);
  if (provenance !== undefined) return provenance;
  if (resolved.kind === 'computed') {
    return `תאריך צפוי לפי ${resolved.rule.label} (${resolved.rule.basis.normativeSource}) — טרם נקבע בהחלטת בית משפט.`;
  }
  if (resolved.kind === 'unknown') return `לא ניתן לחשב — חסר ${resolved.missingInfo}.`;
  if (resolved.kind === 'none') return 'לא הוזן מועד';
  return undefined;
}

function DateLines({ entry, caseRecord }: { entry: ActionRequiredRow; caseRecord: CaseRecord }) {
  // When the row's date is the personal deadline of some of the parties still to act, the line names
  // them; the directive's own date stays in the table of the parties.
  const personal = entry.personalLabels;
  const line = personal ? undefined : directiveDateLine(entry.directive, entry.resolved);
  const earliest = !personal && entry.resolved.kind === 'earliest' ? entry.resolved : undefined;
  return (
    <div className="text-sm">
      {earliest && <EarliestDueDate caseRecord={caseRecord} notBefore={earliest.notBefore} />}
      {entry.date !== undefined && !entry.dateIsComputed && (
        <>
          <div className="font-semibold tabular-nums">{formatDate(entry.date)}</div>
          <DueDistance date={entry.date} className="block text-xs" />
        </>
      )}
      {entry.date !== undefined && entry.dateIsComputed && (
        <div className="tabular-nums">{`${formatDate(entry.date)} (תאריך צפוי)`}</div>
      )}
      {personal && (
        <div className="text-xs text-ink-soft">
          {'המועד האישי של '}
          <UserTextList items={personal} />
        </div>
      )}
      {line && <div className="text-xs text-ink-soft">{line}</div>}
    </div>
  );
}

function PartyStates({ parties }: { parties: PartyOnDirective[] }) {
  if (parties.length === 0) return null;
  if (parties.length === 1) {
    const party = parties[0]!;
    return (
      <p className="text-sm">
        <UserText>{party.label}</UserText>
        {': '}
        <span className={stateClasses(party.state)}>{PARTY_DIRECTIVE_STATE_LABELS[party.state]}</span>
        {party.submittedLabel !== undefined && (
          <>
            {' — הוגש: '}
            <UserText>{party.submittedLabel}</UserText>
          </>
        )}
      </p>
    );
  }
  return (
    <div className="overflow-x-auto">
      {personalDueDatesDiffer(parties) && <p className="mb-1 text-xs font-semibold text-warn-dark">מועדים שונים לפי צד</p>}
      <table className="w-full text-right text-sm">
        <thead className="text-xs text-ink-soft">
          <tr>
            <th scope="col" className="py-1 pl-3 font-semibold">צד</th>
            <th scope="col" className="py-1 pl-3 font-semibold">מצב</th>
            <th scope="col" className="py-1 pl-3 font-semibold">מה הוגש</th>
            <th scope="col" className="py-1 pl-3 font-semibold">מועד אישי</th>
            <th scope="col" className="py-1 font-semibold">פעולה</th>
          </tr>
        </thead>
        <tbody>
          {parties.map((party) => (
            <tr key={party.actorId} className="border-t border-line-soft">
              <th scope="row" className="py-1 pl-3 font-medium">
                <UserText>{party.label}</UserText>
              </th>
              <td className={`py-1 pl-3 ${stateClasses(party.state)}`}>{PARTY_DIRECTIVE_STATE_LABELS[party.state]}</td>
              <td className="py-1 pl-3">{party.submittedLabel !== undefined ? <UserText>{party.submittedLabel}</UserText> : '—'}</td>
              <td className="py-1 pl-3 tabular-nums">{party.personalDueDate ? formatDate(party.personalDueDate) : '—'}</td>
              <td className="py-1">{PARTY_ACTION_REQUIRED_TEXT[party.state]}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

interface SimilarQuestion {
  directiveId: string;
  stage: TimelineStage;
  prepared: PreparedStage;
}

/** The box that downloads one calendar file with every open directive's date. */
function CalendarBox({ state, events, onSaved }: Pick<ActionRequiredPanelProps, 'state' | 'events' | 'onSaved'>) {
  const items = useMemo(() => buildAllDeadlinesItems(state, events), [state, events]);
  if (items.length === 0) return null;
  const count = items.length;
  return (
    <div className="mb-3 rounded-md border border-line bg-accent-soft p-3">
      <h3 className="font-semibold">הוספת מועדי התיק ליומן</h3>
      <p className="mt-1 text-sm">{calendarFileContentsText(count)}</p>
      <button
        type="button"
        className={`${PANEL_BUTTON_CLASSES} mt-2`}
        onClick={() => {
          downloadAllDeadlinesCalendar(items, state.case.id);
          onSaved({ message: calendarFileSavedText(count) });
        }}
      >
        הוספת כל המועדים ליומן
      </button>
    </div>
  );
}

export function ActionRequiredPanel({ state, events, onSaved, onEditDueDate, onOpenStageDialog }: ActionRequiredPanelProps) {
  const rows = useMemo(() => actionRequiredRows(state, events), [state, events]);
  const [question, setQuestion] = useState<SimilarQuestion>();
  const isCivil = state.case.procedureType === 'civil_claim';

  const addToTimeline = (entry: ActionRequiredRow) => {
    if (!onOpenStageDialog) return;
    const prepared: PreparedStage = {
      label: entry.row.label,
      responsibleActorIds: [...entry.directive.responsibleActorIds],
    };
    if (entry.row.dueDate !== undefined) prepared.dueDate = entry.row.dueDate;
    const similar = findSimilarStage(state.case.customTimelineStages ?? [], entry.row.label);
    if (similar) setQuestion({ directiveId: entry.row.directiveId, stage: similar, prepared });
    else onOpenStageDialog({ kind: 'new', prepared });
  };

  const answer = (choice: 'update' | 'new') => {
    if (!question || !onOpenStageDialog) return;
    if (choice === 'update') {
      const view = resolveCustomStageDates(state).find((v) => v.stage.id === question.stage.id);
      onOpenStageDialog({ kind: 'existing', stage: question.stage, dependentLabels: view?.unlocksLabels ?? [] });
    } else {
      onOpenStageDialog({ kind: 'new', prepared: question.prepared });
    }
    setQuestion(undefined);
  };

  return (
    <PanelFrame title="דורש פעולה" isEmpty={rows.length === 0} emptyMessage="אין הוראות פתוחות כרגע.">
      <CalendarBox state={state} events={events} onSaved={onSaved} />
      <ul className="space-y-3">
        {rows.map((entry) => {
          const blocked = entry.row.blockedByLabels.length > 0;
          const parties = blocked ? [] : partyDirectiveStates(state, entry.directive, events);
          const asking = question?.directiveId === entry.row.directiveId ? question : undefined;
          // The row's own calendar file: the entries of its dates, as the all-deadlines file has them.
          const calendarItems = blocked ? [] : buildDirectiveItems(state, entry.directive, events);
          return (
            <li
              key={entry.row.directiveId}
              data-directive-id={entry.row.directiveId}
              className={`rounded-md border border-line-soft p-3 ${blocked ? 'bg-surface-sunken text-ink-soft' : ''}`}
            >
              <div className="flex flex-wrap items-start justify-between gap-3">
                <h3 className={`font-semibold ${blocked ? 'text-ink-soft' : ''}`}>
                  <UserText>{entry.row.label}</UserText>
                </h3>
                <DateLines entry={entry} caseRecord={state.case} />
              </div>
              {blocked ? (
                <p className="mt-1 text-sm">
                  {'תיפתח לאחר השלמת: '}
                  <UserTextList items={entry.row.blockedByLabels} />
                </p>
              ) : (
                <>
                  <div className="mt-2">
                    <PartyStates parties={parties} />
                  </div>
                  {(calendarItems.length > 0 || onEditDueDate || (isCivil && onOpenStageDialog)) && (
                    <div className="mt-2 flex flex-wrap gap-2">
                      {calendarItems.length > 0 && (
                        <button
                          type="button"
                          className={PANEL_BUTTON_CLASSES}
                          onClick={() => downloadDeadlineCalendar(calendarItems, entry.directive.id)}
                        >
                          {entry.dateIsComputed ? 'הוסף צפי מחושב ליומן שלך' : 'הוסף ליומן שלך'} (קובץ <bdi dir="ltr">.ics</bdi>)
                        </button>
                      )}
                      {onEditDueDate && (
                        <button type="button" className={PANEL_BUTTON_CLASSES} onClick={() => onEditDueDate(entry.directive)}>
                          ערוך מועד
                        </button>
                      )}
                      {isCivil && onOpenStageDialog && (
                        <button type="button" className={PANEL_BUTTON_CLASSES} onClick={() => addToTimeline(entry)}>
                          הוסף ללוח הזמנים
                        </button>
                      )}
                    </div>
                  )}
                  {asking && (
                    <div role="group" aria-label="שלב דומה" className="mt-2 space-y-2 rounded-md bg-warn-soft p-2 text-sm">
                      <p>
                        {'נמצא שלב דומה ("'}
                        <UserText>{asking.stage.label}</UserText>
                        {'"). האם לעדכן אותו או ליצור שלב חדש?'}
                      </p>
                      <div className="flex flex-wrap gap-2">
                        <button type="button" className={PANEL_BUTTON_CLASSES} onClick={() => answer('update')}>
                          עדכן את השלב הקיים
                        </button>
                        <button type="button" className={PANEL_BUTTON_CLASSES} onClick={() => answer('new')}>
                          צור שלב חדש
                        </button>
                        <button type="button" className={PANEL_BUTTON_CLASSES} onClick={() => setQuestion(undefined)}>
                          ביטול
                        </button>
                      </div>
                    </div>
                  )}
                </>
              )}
            </li>
          );
        })}
      </ul>
    </PanelFrame>
  );
}
