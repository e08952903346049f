// Sets the date of one stage of the civil timeline, its recess treatment, or returns it to the rules
// (for a court-set stage: removes the date), by recording an event; previews which other stages move.

import { useId, useMemo, useState } from 'react';
import { Modal } from '../../components/Modal';
import { dateInput, EMPTY_DATE_INPUT } from '../../components/DateField';
import type { ToastValue } from '../../components/Toast';
import { CIVIL_DAY_TYPE_LABELS, CIVIL_DIRECTION_LABELS, type CivilTimelineAnchors, type CivilTimelineItem } from '../../domain/civilTimeline';
import { CLAIM_SERVICE_NOT_ENTERED_TEXT, DECISION_DATE_REASONS, notBeforeText } from '../../domain/directiveDueDates';
import { formatDate } from '../../domain/formatDate';
import { RECESS_TREATMENT_LABELS } from '../../domain/vocabulary';
import type { CaseEvent, CaseState, RecessTreatment } from '../../domain/types';
import { civilRecessEvent, civilStageDateEvent, civilStageRevertEvent, dateChoiceReady } from './dateChangeEvents';
import { civilStagePreview } from './civilStagePreview';
import {
  DANGER_BUTTON_CLASSES,
  DateChoiceFields,
  DialogTitle,
  FIELD_CLASSES,
  Fact,
  PRIMARY_BUTTON_CLASSES,
  SECONDARY_BUTTON_CLASSES,
  SaveError,
  dateChoiceInvalid,
  dateChoiceOf,
  useEventRecorder,
  type DateChoiceInputs,
} from './dialogParts';
import { BulletLines, ImpactPreview } from './ImpactPreview';
import { PANEL_BUTTON_CLASSES } from './tones';
import { useAskBeforeLeaving } from '../../components/useAskBeforeLeaving';

export interface EditCivilStageDialogProps {
  state: CaseState;
  events: readonly CaseEvent[];
  anchors: CivilTimelineAnchors;
  stage: CivilTimelineItem;
  onClose: () => void;
  onSaved: (toast: ToastValue) => void;
}

const RECESS_CHOICES: readonly { value: RecessTreatment | ''; label: string }[] = [
  { value: '', label: 'לפי כלל התקנות (ברירת מחדל - פגרה אינה נספרת)' },
  { value: 'recess_excluded', label: 'הפגרה אינה נמנית (במפורש, לתיק זה)' },
  { value: 'recess_included', label: 'הפגרה נמנית לפי החלטת בית המשפט' },
];

export function EditCivilStageDialog({ state, events, anchors, stage, onClose, onSaved }: EditCivilStageDialogProps) {
  const titleId = useId();
  const id = useId();
  const caseId = state.case.id;
  const override = state.civilTimelineStageOverrides[stage.id];
  const hasOverride = override?.date !== undefined;
  const ruleComputed = stage.anchorRule === 'computed';
  const [inputs, setInputs] = useState<DateChoiceInputs>(() => ({
    // A date known only as the earliest is no date to start from.
    newDate: dateInput(stage.earliestOnly ? undefined : stage.projectedDate),
    reason: '',
    decisionDate: EMPTY_DATE_INPUT,
  }));
  const [recess, setRecess] = useState<RecessTreatment | ''>('');
  const [recessReason, setRecessReason] = useState('');
  const [confirmingDelete, setConfirmingDelete] = useState(false);
  const [startInputs] = useState(inputs);
  useAskBeforeLeaving(inputs !== startInputs || recess !== '' || recessReason !== '');
  const { saving, error, record } = useEventRecorder(onSaved, onClose);

  const ready = dateChoiceReady(dateChoiceOf(inputs)) && !dateChoiceInvalid(inputs);
  const pending = useMemo(() => {
    const choice = dateChoiceOf(inputs);
    return dateChoiceReady(choice) ? civilStageDateEvent(caseId, stage.id, choice) : undefined;
  }, [caseId, stage.id, inputs]);
  const preview = useMemo(
    () => (pending && ready ? civilStagePreview(state, events, anchors, stage.id, pending) : undefined),
    [pending, ready, state, events, anchors, stage.id],
  );

  const save = () => {
    if (pending && ready) void record(pending, 'המועד עודכן.', 'שמירת המועד נכשלה. נסה שוב.');
  };
  const saveRecess = () => {
    if (recess === '') return;
    const event = civilRecessEvent(caseId, stage.id, recess, recessReason);
    if (event) void record(event, 'יחס הפגרה לתיק זה עודכן.', 'עדכון יחס הפגרה נכשל. נסה שוב.');
  };
  const revert = (message: string) => void record(civilStageRevertEvent(caseId, stage.id), message, 'הפעולה נכשלה. נסה שוב.');

  const detail = stage.calculationDetail;
  const decisionSet = override?.changeReason !== undefined && DECISION_DATE_REASONS.includes(override.changeReason);

  return (
    <Modal onClose={onClose} labelledBy={titleId} maxWidth="38rem">
      <DialogTitle id={titleId} title={`עריכת מועד — ${stage.label}`} helpTopic="editDueDate" onClose={onClose} />
      <div className="space-y-5 p-5">
        <dl className="space-y-1 rounded-md bg-surface-sunken p-3">
          <Fact label="מועד נוכחי">
            {stage.projectedDate
              ? stage.earliestOnly
                ? `${notBeforeText(stage.projectedDate)} (${CLAIM_SERVICE_NOT_ENTERED_TEXT})`
                : formatDate(stage.projectedDate)
              : ruleComputed
                ? 'לא הוזן מועד'
                : 'המועד ייקבע בהחלטת בית המשפט'}
          </Fact>
          <Fact label="הכלל המשפטי">{stage.regulation}</Fact>
        </dl>
        {detail && (
          <details className="rounded-md border border-line-soft p-3 text-sm">
            <summary className="cursor-pointer font-semibold">פרטי חישוב</summary>
            <dl className="mt-2 space-y-1">
              <Fact label="תאריך בסיס">{formatDate(detail.anchorDate)}</Fact>
              <Fact label="מספר ימים">{`${detail.days} יום (${CIVIL_DIRECTION_LABELS[detail.direction]} העוגן)`}</Fact>
              <Fact label="סוג ימים">{CIVIL_DAY_TYPE_LABELS[detail.calendarPolicy]}</Fact>
              <Fact label="מדיניות פגרה שיושמה">{RECESS_TREATMENT_LABELS[detail.recessPolicyApplied]}</Fact>
              <Fact label="ימי פגרה שנוספו לחישוב">{detail.recessDaysSkipped > 0 ? String(detail.recessDaysSkipped) : 'אין'}</Fact>
              {detail.recessRangesInvolved.length > 0 && (
                <Fact label="תקופת פגרה שנכללה בטווח">{detail.recessRangesInvolved.join(', ')}</Fact>
              )}
              <Fact label="תאריך סופי">{stage.projectedDate ? formatDate(stage.projectedDate) : formatDate(detail.finalDate)}</Fact>
            </dl>
            {detail.yearDataMissing && (
              <p className="mt-2 text-warn-dark">לא ידוע מועד פגרה מדויק לשנה זו - ייתכן שהחישוב אינו מדויק.</p>
            )}
          </details>
        )}
        <form
          className="space-y-4"
          onSubmit={(e) => {
            e.preventDefault();
            save();
          }}
        >
          <DateChoiceFields idPrefix={`${id}-date`} inputs={inputs} onChange={setInputs} disabled={saving} />
          {preview && (
            <ImpactPreview lines={preview.changed}>
              {preview.locked.length > 0 && (
                <>
                  <p className="pt-2 font-semibold">המועדים הבאים לא ישתנו</p>
                  <BulletLines lines={preview.locked} />
                </>
              )}
            </ImpactPreview>
          )}
          <SaveError text={error} />
          <div className="flex flex-wrap items-center gap-2">
            <button type="submit" disabled={!ready || saving} className={PRIMARY_BUTTON_CLASSES}>
              {saving ? 'שומר…' : 'שמור מועד'}
            </button>
            {ruleComputed && hasOverride && (
              <button type="button" disabled={saving} onClick={() => revert('המועד חושב מחדש לפי התקנות.')} className={SECONDARY_BUTTON_CLASSES}>
                חזרה לחישוב לפי התקנות
              </button>
            )}
            {!ruleComputed && hasOverride && (
              <button type="button" disabled={saving} onClick={() => setConfirmingDelete(true)} className={DANGER_BUTTON_CLASSES}>
                מחיקת מועד
              </button>
            )}
          </div>
        </form>
        {confirmingDelete && (
          <div role="group" aria-label="אישור מחיקת המועד" className="space-y-2 rounded-md border border-warn bg-warn-soft p-3 text-sm">
            {decisionSet && <p>מחיקת המועד תסיר מהמערכת מועד שתועד כנקבע בהחלטה. ההחלטה והיסטוריית השינוי יישארו שמורות.</p>}
            <div className="flex gap-2">
              <button type="button" disabled={saving} onClick={() => revert('המועד נמחק.')} className={PANEL_BUTTON_CLASSES}>
                אישור מחיקה
              </button>
              <button type="button" onClick={() => setConfirmingDelete(false)} className={PANEL_BUTTON_CLASSES}>
                ביטול
              </button>
            </div>
          </div>
        )}
        {ruleComputed && (
          <fieldset className="space-y-3 border-t border-line pt-4">
            <legend className="sr-only">יחס לפגרה</legend>
            <div className="space-y-1">
              <label htmlFor={`${id}-recess`} className="block text-sm font-semibold">
                יחס לפגרה (לתיק זה בלבד)
              </label>
              <select
                id={`${id}-recess`}
                value={recess}
                disabled={saving}
                onChange={(e) => setRecess(e.target.value as RecessTreatment | '')}
                className={`${FIELD_CLASSES} max-w-md`}
              >
                {RECESS_CHOICES.map((choice) => (
                  <option key={choice.value} value={choice.value}>
                    {choice.label}
                  </option>
                ))}
              </select>
              <p className="text-xs text-ink-soft">הבחירה משנה את חישוב המועד בתיק זה בלבד.</p>
            </div>
            {recess !== '' && (
              <>
                <div className="space-y-1">
                  <label htmlFor={`${id}-recess-reason`} className="block text-sm font-semibold">
                    סיבת הסטייה מברירת המחדל (חובה)
                  </label>
                  <input
                    id={`${id}-recess-reason`}
                    type="text"
                    maxLength={300}
                    value={recessReason}
                    placeholder={'למשל: "לפי החלטת בית המשפט מיום..."'}
                    onChange={(e) => setRecessReason(e.target.value)}
                    className={FIELD_CLASSES}
                  />
                </div>
                <button
                  type="button"
                  disabled={recessReason.trim() === '' || saving}
                  onClick={saveRecess}
                  className={SECONDARY_BUTTON_CLASSES}
                >
                  שמור בחירת פגרה
                </button>
              </>
            )}
          </fieldset>
        )}
      </div>
    </Modal>
  );
}
