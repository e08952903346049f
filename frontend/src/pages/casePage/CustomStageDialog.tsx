// Adds, edits, cancels and removes one of the user's own stages of the civil timeline. Every write
// changes only the stage list of the case as it is stored at that moment; Undo puts back the stage
// list as it was just before, leaving every other field as stored then.

import { useId, useState } from 'react';
import { Modal } from '../../components/Modal';
import { DateField, dateInput, type DateInputValue } from '../../components/DateField';
import type { ToastValue } from '../../components/Toast';
import { RecordMissingError, storedWriter } from '../../data/storedCaseWrites';
import { toggleListItem } from '../../domain/civilTimeline';
import { RECESS_TREATMENT_LABELS, STAGE_SOURCE_LABELS } from '../../domain/vocabulary';
import { RECESS_TREATMENTS, STAGE_SOURCES, type CaseState, type RecessTreatment, type StageSource, type TimelineStage } from '../../domain/types';
import {
  STAGE_CYCLE_MESSAGE,
  STAGE_DAYS_MESSAGE,
  STAGE_DESCRIPTION_MAX,
  STAGE_LABEL_MAX,
  cancelStage,
  formulaOn,
  initialStageForm,
  parseStageDays,
  placeStage,
  removeStage,
  stageFormReady,
  stageFromForm,
  stageMakesCycle,
  withCustomStages,
  type StageFormValues,
  type StagePrefill,
} from './customStageForm';
import {
  DANGER_BUTTON_CLASSES,
  DialogTitle,
  FIELD_CLASSES,
  PRIMARY_BUTTON_CLASSES,
  SECONDARY_BUTTON_CLASSES,
  SaveError,
  useSaving,
} from './dialogParts';
import { PANEL_BUTTON_CLASSES } from './tones';
import { IsolatedText, UserText } from '../../components/UserText';
import { joinNames, withoutDirectionControls } from '../../domain/hebrewText';

export interface CustomStageDialogProps {
  state: CaseState;
  /** The stage being edited; none for a new stage. */
  stage?: TimelineStage;
  /** Labels of the stages counted from the edited stage. */
  dependentLabels?: readonly string[];
  /** Values a new stage starts with. */
  prefill?: StagePrefill;
  onClose: () => void;
  onSaved: (toast: ToastValue) => void;
}

class StageLoopError extends Error {}

const SAVE_FAILED = 'השמירה נכשלה. נסה שוב.';

/** The form's values with its two date fields as the fields hold them. */
interface Inputs extends Omit<StageFormValues, 'decisionDate' | 'dueDate'> {
  decisionDate: DateInputValue;
  dueDate: DateInputValue;
}

function toInputs(values: StageFormValues): Inputs {
  return { ...values, decisionDate: dateInput(values.decisionDate), dueDate: dateInput(values.dueDate) };
}

function toValues(inputs: Inputs): StageFormValues {
  return { ...inputs, decisionDate: inputs.decisionDate.value, dueDate: inputs.dueDate.value };
}

export function CustomStageDialog({ state, stage, dependentLabels = [], prefill, onClose, onSaved }: CustomStageDialogProps) {
  const titleId = useId();
  const id = useId();
  const caseId = state.case.id;
  const [inputs, setInputs] = useState<Inputs>(() => toInputs(initialStageForm(stage, prefill)));
  const [askingRemove, setAskingRemove] = useState(false);
  const { saving, error, run } = useSaving();
  const set = <K extends keyof Inputs>(key: K, value: Inputs[K]) => setInputs((current) => ({ ...current, [key]: value }));

  const values = toValues(inputs);
  const formula = formulaOn(values);
  const parsedDays = formula ? parseStageDays(values.daysText) : undefined;
  const daysError = parsedDays && 'error' in parsedDays ? parsedDays.error : undefined;
  const decisionShown = inputs.source === 'court_decision';
  const invalidDate = (decisionShown && inputs.decisionDate.invalid) || (!formula && inputs.dueDate.invalid);
  const ready = stageFormReady(values) && !daysError && !invalidDate;

  const storedStages = state.case.customTimelineStages ?? [];
  const previousChoices = storedStages.filter((s) => !s.cancelled && s.id !== stage?.id);
  const parties = [...state.petitioners, ...state.respondents];

  /**
   * Writes the stage list the edit gives from the list stored now, and offers Undo of exactly that
   * step: the list as it was stored just before, on the record as it is stored when Undo is chosen.
   */
  const write = (edit: (stored: TimelineStage[]) => TimelineStage[], message: string) =>
    run(
      async () => {
        let before: TimelineStage[] = [];
        await storedWriter.changeCase(caseId, (record) => {
          before = record.customTimelineStages ?? [];
          return withCustomStages(record, edit(before));
        });
        const previous = before;
        onSaved({ message, undo: () => storedWriter.changeCase(caseId, (record) => withCustomStages(record, previous)) });
      },
      (reason) => (reason instanceof StageLoopError ? STAGE_CYCLE_MESSAGE : SAVE_FAILED),
      onClose,
    );

  /** The edited stage must still be stored: a stage removed meanwhile is not brought back. */
  const requireEdited = (stored: readonly TimelineStage[]) => {
    if (stage && !stored.some((s) => s.id === stage.id)) throw new RecordMissingError();
  };

  const save = () => {
    if (!ready) return;
    const built = stageFromForm(values, stage);
    if ('error' in built) return;
    void write(
      (stored) => {
        requireEdited(stored);
        if (stageMakesCycle(stored, built.stage)) throw new StageLoopError();
        return placeStage(stored, built.stage);
      },
      stage ? 'השלב עודכן.' : 'השלב נוסף ללוח הזמנים.',
    );
  };

  const cancel = () => {
    if (!stage) return;
    void write((stored) => {
      requireEdited(stored);
      return cancelStage(stored, stage.id);
    }, 'השלב בוטל.');
  };

  const remove = () => {
    if (!stage) return;
    void write((stored) => {
      requireEdited(stored);
      return removeStage(stored, stage.id);
    }, 'השלב הוסר מהתצוגה.');
  };

  return (
    <Modal onClose={onClose} labelledBy={titleId} maxWidth="38rem">
      <DialogTitle id={titleId} title={stage ? 'עריכת שלב' : 'הוספת שלב ללוח הזמנים'} helpTopic="addStage" onClose={onClose} />
      <form
        noValidate
        className="space-y-5 p-5"
        onSubmit={(e) => {
          e.preventDefault();
          save();
        }}
      >
        <div className="space-y-1">
          <label htmlFor={`${id}-label`} className="block text-sm font-semibold">
            שם השלב
          </label>
          <input
            id={`${id}-label`}
            type="text"
            maxLength={STAGE_LABEL_MAX}
            value={inputs.label}
            onChange={(e) => set('label', e.target.value)}
            className={FIELD_CLASSES}
          />
        </div>
        <div className="space-y-1">
          <label htmlFor={`${id}-description`} className="block text-sm font-semibold">
            תיאור (לא חובה)
          </label>
          <textarea
            id={`${id}-description`}
            rows={2}
            maxLength={STAGE_DESCRIPTION_MAX}
            value={inputs.description}
            onChange={(e) => set('description', e.target.value)}
            className={FIELD_CLASSES}
          />
        </div>
        {parties.length > 0 && (
          <fieldset className="space-y-2">
            <legend className="text-sm font-semibold">צד אחראי (לא חובה)</legend>
            <div className="flex flex-wrap gap-2">
              {parties.map((party) => {
                const chosen = inputs.responsibleActorIds.includes(party.id);
                return (
                  <button
                    key={party.id}
                    type="button"
                    aria-pressed={chosen}
                    onClick={() => set('responsibleActorIds', toggleListItem(inputs.responsibleActorIds, party.id))}
                    className={`rounded-full border px-3 py-1 text-sm ${chosen ? 'border-accent bg-accent text-white' : 'border-line bg-surface text-ink hover:bg-surface-sunken'}`}
                  >
                    <UserText>{party.label}</UserText>
                  </button>
                );
              })}
            </div>
          </fieldset>
        )}
        <div className="space-y-1">
          <label htmlFor={`${id}-source`} className="block text-sm font-semibold">
            מקור השלב
          </label>
          <select
            id={`${id}-source`}
            value={inputs.source}
            onChange={(e) => set('source', e.target.value as StageSource)}
            className={`${FIELD_CLASSES} max-w-xs`}
          >
            {STAGE_SOURCES.map((source) => (
              <option key={source} value={source}>
                {STAGE_SOURCE_LABELS[source]}
              </option>
            ))}
          </select>
        </div>
        {decisionShown && (
          <DateField id={`${id}-decision`} label="תאריך ההחלטה" value={inputs.decisionDate} onChange={(v) => set('decisionDate', v)} />
        )}
        {previousChoices.length > 0 && (
          <div className="space-y-3">
            <div className="space-y-1">
              <label htmlFor={`${id}-previous`} className="block text-sm font-semibold">
                שלב קודם (לא חובה)
              </label>
              <select
                id={`${id}-previous`}
                value={inputs.dependsOnStageId}
                onChange={(e) => set('dependsOnStageId', e.target.value)}
                className={`${FIELD_CLASSES} max-w-xs`}
              >
                <option value="">— אין —</option>
                {previousChoices.map((choice) => (
                  <option key={choice.id} value={choice.id} dir="auto">
                    {withoutDirectionControls(choice.label)}
                  </option>
                ))}
                {/* A previous stage chosen earlier and cancelled since stays visible as chosen. */}
                {inputs.dependsOnStageId !== '' && !previousChoices.some((c) => c.id === inputs.dependsOnStageId) && (
                  <option value={inputs.dependsOnStageId} dir="auto">
                    {withoutDirectionControls(storedStages.find((s) => s.id === inputs.dependsOnStageId)?.label ?? inputs.dependsOnStageId)}
                  </option>
                )}
              </select>
            </div>
            <label className="flex items-start gap-2 text-sm">
              <input
                type="checkbox"
                className="mt-1"
                checked={inputs.useFormula}
                disabled={inputs.dependsOnStageId === ''}
                onChange={(e) => set('useFormula', e.target.checked)}
              />
              <span>מועד מחושב מנוסחה (מספר ימים מהשלב הקודם) - במקום מועד מפורש</span>
            </label>
          </div>
        )}
        {formula ? (
          <div className="space-y-3 rounded-md border border-line-soft p-3">
            <div className="space-y-1">
              <label htmlFor={`${id}-days`} className="block text-sm font-semibold">
                מספר ימים מהשלב הקודם
              </label>
              <input
                id={`${id}-days`}
                type="text"
                inputMode="numeric"
                dir="ltr"
                value={inputs.daysText}
                aria-invalid={daysError ? true : undefined}
                aria-describedby={daysError ? `${id}-days-error` : undefined}
                onChange={(e) => set('daysText', e.target.value)}
                className={`${FIELD_CLASSES} max-w-[8rem] ${daysError ? 'border-danger' : ''}`}
              />
              {daysError && (
                <p id={`${id}-days-error`} className="text-sm text-danger-dark">
                  {STAGE_DAYS_MESSAGE}
                </p>
              )}
            </div>
            <div className="space-y-1">
              <label htmlFor={`${id}-recess`} className="block text-sm font-semibold">
                יחס לפגרה
              </label>
              <select
                id={`${id}-recess`}
                value={inputs.recessTreatment}
                onChange={(e) => set('recessTreatment', e.target.value as RecessTreatment)}
                className={`${FIELD_CLASSES} max-w-xs`}
              >
                {RECESS_TREATMENTS.map((treatment) => (
                  <option key={treatment} value={treatment}>
                    {RECESS_TREATMENT_LABELS[treatment]}
                  </option>
                ))}
              </select>
            </div>
            <p className="text-xs text-ink-soft">
              זהו כלל-משתמש טכני לחישוב מועד השלב הזה בלבד - אינו קביעה משפטית ואינו קשור לכללי התקנות המאומתים.
            </p>
          </div>
        ) : (
          <div className="space-y-2">
            <DateField id={`${id}-due`} label="מועד (לא חובה)" value={inputs.dueDate} onChange={(v) => set('dueDate', v)} />
            {inputs.dueDate.value !== '' && (
              <label className="flex items-center gap-2 text-sm">
                <input type="checkbox" checked={inputs.dueDateIsBinding} onChange={(e) => set('dueDateIsBinding', e.target.checked)} />
                <span>מועד מחייב (לא רק הערכה/צפי)</span>
              </label>
            )}
          </div>
        )}
        {askingRemove && (
          <div role="group" aria-label="אישור הסרה" className="space-y-2 rounded-md border border-warn bg-warn-soft p-3 text-sm">
            <p>
              <IsolatedText text={`השלבים הבאים תלויים בשלב זה: ${joinNames(dependentLabels)} - מחיקתו תשאיר אותם ללא עוגן לחישוב.`} />
            </p>
            <div className="flex gap-2">
              <button type="button" disabled={saving} onClick={remove} className={PANEL_BUTTON_CLASSES}>
                אישור מחיקה
              </button>
              <button type="button" onClick={() => setAskingRemove(false)} className={PANEL_BUTTON_CLASSES}>
                ביטול
              </button>
            </div>
          </div>
        )}
        <SaveError text={error} />
        <div className="flex flex-wrap items-center gap-2">
          <button type="submit" disabled={!ready || saving} className={PRIMARY_BUTTON_CLASSES}>
            {saving ? 'שומר…' : 'שמור שלב'}
          </button>
          {stage && !stage.cancelled && (
            <>
              <button type="button" disabled={saving} onClick={cancel} className={SECONDARY_BUTTON_CLASSES}>
                בטל שלב
              </button>
              <button
                type="button"
                disabled={saving}
                onClick={() => (dependentLabels.length > 0 ? setAskingRemove(true) : remove())}
                className={DANGER_BUTTON_CLASSES}
              >
                הסר מהתצוגה
              </button>
            </>
          )}
        </div>
      </form>
    </Modal>
  );
}
