// The expected timeline of a civil claim: the stages the rules date, the venue estimate, the user's own
// stages (added, edited and reordered here) and the reference-only stages with dates typed by hand.
// The panel's own writes (reorder, manual dates) change only their field of the case as stored now.

import { useEffect, useId, useMemo, useRef, useState } from 'react';
import { DateField, dateInput, type DateInputValue } from '../../components/DateField';
import type { ToastValue } from '../../components/Toast';
import { storedWriter } from '../../data/storedCaseWrites';
import {
  buildCivilTimeline,
  civilTimelineAnchors,
  estimateCivilVenue,
  resolveCustomStageDates,
  type CivilTimelineItem,
  type CustomStageView,
} from '../../domain/civilTimeline';
import { formatDate } from '../../domain/formatDate';
import { STAGE_SOURCE_LABELS } from '../../domain/vocabulary';
import type { CaseEvent, CaseRecord, CaseState, CivilManualDateKey, TimelineStage } from '../../domain/types';
import { CLAIM_SERVICE_NOT_ENTERED_TEXT, notBeforeText } from '../../domain/directiveDueDates';
import { EnterClaimServiceButton } from './EarliestDueDate';
import { CustomStageDialog } from './CustomStageDialog';
import { EditCivilStageDialog } from './EditCivilStageDialog';
import { PanelFrame, PanelToggle } from './PanelFrame';
import { moveShownStage, withCustomStages, withManualDate, type StagePrefill } from './customStageForm';
import { PANEL_BUTTON_CLASSES } from './tones';
import { estimatedDatesText } from '../../domain/countTexts';
import { joinNames, withoutDirectionControls } from '../../domain/hebrewText';
import { IsolatedText, UserText } from '../../components/UserText';

export interface CivilTimelinePanelProps {
  state: CaseState;
  events: readonly CaseEvent[];
  onSaved: (toast: ToastValue) => void;
}

const TITLE = 'לוח זמנים צפוי (סד"א)';

type Dialog =
  | { kind: 'stage-date'; stageId: string }
  | { kind: 'custom-new'; prefill: StagePrefill }
  | { kind: 'custom-edit'; stage: TimelineStage; dependentLabels: string[] };

export function CivilTimelinePanel({ state, events, onSaved }: CivilTimelinePanelProps) {
  if (state.case.procedureType !== 'civil_claim') return null;
  if (!state.case.filingDate) {
    return (
      <PanelFrame title={TITLE}>
        <p className="text-sm text-ink-soft">הזן תאריך הגשת כתב תביעה (מהתפריט "⋯" ← "עריכת פרטי הליך") כדי לראות הערכת מועדים.</p>
      </PanelFrame>
    );
  }
  return <CivilTimelineWithFiling state={state} events={events} onSaved={onSaved} />;
}

function CivilTimelineWithFiling({ state, events, onSaved }: CivilTimelinePanelProps) {
  const [open, setOpen] = useState(false);
  const [panelError, setPanelError] = useState<string>();
  const [dialog, setDialog] = useState<Dialog>();
  const bodyId = useId();
  const caseId = state.case.id;

  const anchors = useMemo(() => civilTimelineAnchors(state, events), [state, events]);
  const timeline = useMemo(() => buildCivilTimeline(anchors, state.civilTimelineStageOverrides), [anchors, state.civilTimelineStageOverrides]);
  const verified = timeline.filter((item) => item.status === 'verified');
  const references = timeline.filter((item) => item.status === 'reference_only');
  const computableCount = verified.filter((item) => item.computable).length;
  const venue = state.case.claimAmount !== undefined ? estimateCivilVenue(state.case.claimAmount) : undefined;
  const applies = venue?.timelineApplies ?? true;

  const summary = `${venue ? `${venue.venueLabel} · ` : ''}${
    applies ? estimatedDatesText(computableCount) : 'לוח הזמנים המאומת אינו רלוונטי למסלול המשוער'
  }. לחץ "הצג" לפירוט.`;

  const dialogStage = dialog?.kind === 'stage-date' ? verified.find((item) => item.id === dialog.stageId) : undefined;
  // The first stage known only by its earliest date (the defence) offers to enter the service of the claim.
  const firstEarliestId = verified.find((item) => item.earliestOnly)?.id;

  return (
    <PanelFrame
      title={TITLE}
      actions={
        <PanelToggle expanded={open} controls={bodyId} onToggle={() => setOpen((v) => !v)}>
          {open ? 'הסתר ▲' : 'הצג ▼'}
        </PanelToggle>
      }
    >
      {!open ? (
        <p className="text-sm text-ink-soft">{summary}</p>
      ) : (
        <div id={bodyId} className="space-y-4 text-sm">
          <div role="alert" className="text-danger-dark empty:hidden">
            {panelError}
          </div>
          {venue && <p className="font-medium">{`${venue.venueLabel} — ${venue.note}`}</p>}
          {!applies ? (
            <p>
              לוח הזמנים שלהלן מבוסס על תקנות סדר הדין האזרחי ואינו חל על מסלול תביעות קטנות — לכן אינו מוצג. יש לבדוק בנפרד את סדרי
              הדין הרלוונטיים למסלול זה.
            </p>
          ) : (
            <>
              <p className="rounded-md border border-warn bg-warn-soft p-3 text-warn-dark">
                הערכה בלבד לפי תקנות סדר הדין האזרחי — אינה מועד משפטי מחייב, כפופה להחלטת בית המשפט ולפגרות, ואינה ייעוץ משפטי.
              </p>
              <ol className="space-y-2">
                {verified.map((item) => (
                  <VerifiedStage
                    key={item.id}
                    item={item}
                    serviceEntry={item.id === firstEarliestId ? state.case : undefined}
                    onEdit={(stageId) => setDialog({ kind: 'stage-date', stageId })}
                    onAddAfter={() => setDialog({ kind: 'custom-new', prefill: item.projectedDate ? { label: '', dueDate: item.projectedDate } : { label: '' } })}
                  />
                ))}
              </ol>
              <CustomStages
                state={state}
                onAdd={() => setDialog({ kind: 'custom-new', prefill: {} })}
                onEdit={(view) => setDialog({ kind: 'custom-edit', stage: view.stage, dependentLabels: view.unlocksLabels })}
                onMove={async (stageId, direction) => {
                  setPanelError(undefined);
                  try {
                    await storedWriter.changeCase(caseId, (record) =>
                      withCustomStages(record, moveShownStage(record.customTimelineStages ?? [], stageId, direction)),
                    );
                    return true;
                  } catch {
                    setPanelError('שינוי הסדר נכשל. נסה שוב.');
                    return false;
                  }
                }}
              />
              <ReferenceStages
                state={state}
                items={references}
                onWrite={async (key, date) => {
                  setPanelError(undefined);
                  try {
                    await storedWriter.changeCase(caseId, (record) => withManualDate(record, key, date));
                    return true;
                  } catch {
                    setPanelError('שמירת המועד נכשלה. נסה שוב.');
                    return false;
                  }
                }}
              />
            </>
          )}
        </div>
      )}
      {dialog?.kind === 'stage-date' && dialogStage && (
        <EditCivilStageDialog
          state={state}
          events={events}
          anchors={anchors}
          stage={dialogStage}
          onClose={() => setDialog(undefined)}
          onSaved={onSaved}
        />
      )}
      {dialog?.kind === 'custom-new' && (
        <CustomStageDialog state={state} prefill={dialog.prefill} onClose={() => setDialog(undefined)} onSaved={onSaved} />
      )}
      {dialog?.kind === 'custom-edit' && (
        <CustomStageDialog
          state={state}
          stage={dialog.stage}
          dependentLabels={dialog.dependentLabels}
          onClose={() => setDialog(undefined)}
          onSaved={onSaved}
        />
      )}
    </PanelFrame>
  );
}

function VerifiedStage({
  item,
  serviceEntry,
  onEdit,
  onAddAfter,
}: {
  item: CivilTimelineItem;
  /** The case whose service date this stage offers to enter. */
  serviceEntry?: CaseRecord | undefined;
  onEdit: (stageId: string) => void;
  onAddAfter: () => void;
}) {
  const earliest = item.earliestOnly === true && item.projectedDate !== undefined;
  return (
    <li className="space-y-1 rounded-md border border-line-soft p-3" data-stage-id={item.id}>
      <div className="flex flex-wrap items-baseline justify-between gap-2">
        <span className="font-semibold">{item.label}</span>
        {item.projectedDate && (
          <span className="font-semibold tabular-nums">
            {earliest ? notBeforeText(item.projectedDate) : formatDate(item.projectedDate)}
          </span>
        )}
      </div>
      {earliest && (
        <p className="text-xs text-ink-soft">
          {CLAIM_SERVICE_NOT_ENTERED_TEXT}
          {serviceEntry && (
            <>
              {' · '}
              <EnterClaimServiceButton caseRecord={serviceEntry} />
            </>
          )}
        </p>
      )}
      <p className="text-xs text-ink-soft">{`${item.note} · ${item.regulation}`}</p>
      {item.overrideProvenance && <p className="text-xs text-accent">{item.overrideProvenance}</p>}
      {!item.projectedDate &&
        (item.anchorRule === 'court_set' ? (
          <p className="text-xs text-ink-soft">המועד ייקבע בהחלטת בית המשפט</p>
        ) : item.anchorRule === 'computed' ? (
          <p className="text-xs text-ink-soft">
            {`לא ניתן לחשב — חסר ${item.missingAnchorLabel ?? ''}`}
            {item.missingAnchorStageId && (
              <>
                {' · '}
                <button
                  type="button"
                  onClick={() => onEdit(item.missingAnchorStageId!)}
                  className="rounded-sm font-medium text-accent underline"
                >
                  הזן את המועד החסר
                </button>
              </>
            )}
          </p>
        ) : null)}
      {item.yearDataMissing && item.projectedDate && (
        <p className="text-xs text-warn-dark">לא ידוע מועד פגרה מדויק לשנה זו - ייתכן שהחישוב אינו מדויק.</p>
      )}
      {item.id !== 'filing' && (
        <div className="flex flex-wrap gap-2 pt-1">
          <button type="button" aria-label={`ערוך מועד: ${item.label}`} onClick={() => onEdit(item.id)} className={PANEL_BUTTON_CLASSES}>
            ערוך מועד
          </button>
          <button type="button" aria-label={`הוסף שלב אחריו: ${item.label}`} onClick={onAddAfter} className={PANEL_BUTTON_CLASSES}>
            הוסף שלב אחריו
          </button>
        </div>
      )}
    </li>
  );
}

function CustomStages({
  state,
  onAdd,
  onEdit,
  onMove,
}: {
  state: CaseState;
  onAdd: () => void;
  onEdit: (view: CustomStageView) => void;
  onMove: (stageId: string, direction: 'up' | 'down') => Promise<boolean>;
}) {
  const views = useMemo(() => resolveCustomStageDates(state).filter((view) => !view.stage.cancelled), [state]);
  const listRef = useRef<HTMLOListElement>(null);
  const headingId = useId();
  const [moved, setMoved] = useState<{ stageId: string; direction: 'up' | 'down' }>();

  // After a move the list is drawn again from the stored record: keep the focus on the moved stage.
  useEffect(() => {
    if (!moved || !listRef.current) return;
    const own = listRef.current.querySelector<HTMLButtonElement>(`[data-move="${CSS.escape(`${moved.stageId}:${moved.direction}`)}"]`);
    const other = listRef.current.querySelector<HTMLButtonElement>(
      `[data-move="${CSS.escape(`${moved.stageId}:${moved.direction === 'up' ? 'down' : 'up'}`)}"]`,
    );
    (own && !own.disabled ? own : other)?.focus();
  }, [moved, views]);

  return (
    <section aria-labelledby={headingId} className="space-y-2">
      <div className="flex flex-wrap items-center justify-between gap-2">
        <h3 id={headingId} className="font-semibold">
          שלבים שהוספת
        </h3>
        <button type="button" onClick={onAdd} className={PANEL_BUTTON_CLASSES}>
          + הוסף שלב
        </button>
      </div>
      {views.length === 0 ? (
        <p className="text-ink-soft">לוח הזמנים אינו רשימה סגורה - ניתן להוסיף שלבים משלך.</p>
      ) : (
        <ol ref={listRef} className="space-y-2">
          {views.map((view, index) => {
            const { stage } = view;
            const line = [
              STAGE_SOURCE_LABELS[stage.source],
              ...(view.responsibleLabel ? [view.responsibleLabel] : []),
              ...(view.dependsOnLabel ? [`תלוי בהשלמת: ${view.dependsOnLabel}`] : []),
            ].join(' · ');
            const move = async (direction: 'up' | 'down') => {
              if (await onMove(stage.id, direction)) setMoved({ stageId: stage.id, direction });
            };
            return (
              <li key={stage.id} data-custom-stage-id={stage.id} className="space-y-1 rounded-md border border-line-soft p-3">
                <div className="flex flex-wrap items-baseline justify-between gap-2">
                  <UserText className="font-semibold">{stage.label}</UserText>
                  {view.effectiveDueDate && (
                    <span className="tabular-nums">
                      {formatDate(view.effectiveDueDate)}
                      {stage.dueDateIsBinding ? '' : ' (צפי)'}
                    </span>
                  )}
                </div>
                {stage.description && (
                  <p>
                    <UserText>{stage.description}</UserText>
                  </p>
                )}
                <p className="text-xs text-ink-soft">
                  <IsolatedText text={line} />
                </p>
                {view.missingAnchor && <p className="text-xs text-warn-dark">לא ניתן לחשב - חסר מועד לשלב הקודם</p>}
                {view.yearDataMissing && view.effectiveDueDate && (
                  <p className="text-xs text-warn-dark">לא ידוע מועד פגרה מדויק לשנה זו - ייתכן שהחישוב אינו מדויק.</p>
                )}
                {view.addedByDecisionNote && <p className="text-xs text-ink-soft">{view.addedByDecisionNote}</p>}
                {view.unlocksLabels.length > 0 && (
                  <p className="text-xs text-ink-soft">
                    <IsolatedText text={`פותח את: ${joinNames(view.unlocksLabels)}`} />
                  </p>
                )}
                <div className="flex flex-wrap gap-2 pt-1">
                  <button type="button" aria-label={`ערוך שלב: ${withoutDirectionControls(stage.label)}`} onClick={() => onEdit(view)} className={PANEL_BUTTON_CLASSES}>
                    ערוך שלב
                  </button>
                  <button
                    type="button"
                    data-move={`${stage.id}:up`}
                    disabled={index === 0}
                    onClick={() => void move('up')}
                    className={PANEL_BUTTON_CLASSES}
                  >
                    {/* Read as "הזז את <stage> למעלה", shown as "הזז למעלה". */}
                    הזז <span className="sr-only">את <UserText>{stage.label}</UserText> </span>
                    למעלה
                  </button>
                  <button
                    type="button"
                    data-move={`${stage.id}:down`}
                    disabled={index === views.length - 1}
                    onClick={() => void move('down')}
                    className={PANEL_BUTTON_CLASSES}
                  >
                    {/* Read as "הזז את <stage> למטה", shown as "הזז למטה". */}
                    הזז <span className="sr-only">את <UserText>{stage.label}</UserText> </span>
                    למטה
                  </button>
                </div>
              </li>
            );
          })}
        </ol>
      )}
    </section>
  );
}

function ReferenceStages({
  state,
  items,
  onWrite,
}: {
  state: CaseState;
  items: readonly CivilTimelineItem[];
  onWrite: (key: CivilManualDateKey, date: string) => Promise<boolean>;
}) {
  const stored = state.case.civilTimelineManualDates ?? {};
  // What the user typed and is not yet stored (or failed to store): shown instead of the stored date.
  const [typed, setTyped] = useState<Partial<Record<CivilManualDateKey, DateInputValue>>>({});

  const change = async (key: CivilManualDateKey, next: DateInputValue) => {
    setTyped((current) => ({ ...current, [key]: next }));
    // An incomplete or unreal date is kept in the field with its message, never stored as "no date".
    if (next.invalid || next.value === (stored[key] ?? '')) return;
    if (await onWrite(key, next.value)) {
      setTyped((current) => {
        if (current[key] !== next) return current;
        const rest = { ...current };
        delete rest[key];
        return rest;
      });
    }
  };

  return (
    <details className="rounded-md border border-line-soft p-3">
      <summary className="cursor-pointer font-semibold">{`שלבים נוספים בהליך (${items.length}) — לא אומתו מול נוסח התקנות`}</summary>
      <div className="mt-2 space-y-3">
        <p className="text-ink-soft">
          המערכת אינה מחשבת עבורם מועד (אין כלל משפטי מאומת). אם ידוע לך המועד בפועל — למשל מהחלטת בית המשפט — ניתן להזין אותו ידנית ליד
          השלב הרלוונטי.
        </p>
        <ul className="space-y-3">
          {items.map((item) => {
            const key = item.id as CivilManualDateKey;
            const storedDate = stored[key];
            const value = typed[key] ?? dateInput(storedDate);
            return (
              <li key={item.id} className="space-y-1">
                <div>
                  <span className="font-medium">{item.label}</span> <span className="text-xs text-ink-soft">{`· ${item.regulation}`}</span>
                </div>
                <div className="flex flex-wrap items-end gap-3">
                  <DateField
                    id={`manual-date-${item.id}`}
                    label={<span className="sr-only">{`תאריך שהוזן ידנית עבור ${item.label}`}</span>}
                    value={value}
                    onChange={(next) => void change(key, next)}
                  />
                  <span className="pb-2 text-xs text-ink-soft">{storedDate ? 'הוזן ידנית' : 'לא אומת'}</span>
                </div>
              </li>
            );
          })}
        </ul>
      </div>
    </details>
  );
}
