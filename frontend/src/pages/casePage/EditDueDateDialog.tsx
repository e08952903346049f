// Sets a new due date for one court directive, or returns it to the date the rules give, by recording
// an event; shows before saving which dates the change moves.

import { useId, useMemo, useState } from 'react';
import { Modal } from '../../components/Modal';
import { dateInput, EMPTY_DATE_INPUT } from '../../components/DateField';
import type { ToastValue } from '../../components/Toast';
import { describeEventImpact } from '../../domain/caseChangeAnalyses';
import { deriveCaseState } from '../../domain/deriveCaseState';
import { computedDirectiveDueDate, resolveDirectiveDueDate, resolvedDate } from '../../domain/directiveDueDates';
import { formatDate } from '../../domain/formatDate';
import type { CaseEvent, CaseState, Directive } from '../../domain/types';
import { dateChoiceReady, directiveDateEvent, directiveRevertEvent } from './dateChangeEvents';
import {
  DateChoiceFields,
  DialogTitle,
  Fact,
  PRIMARY_BUTTON_CLASSES,
  SECONDARY_BUTTON_CLASSES,
  SaveError,
  dateChoiceInvalid,
  dateChoiceOf,
  useEventRecorder,
  type DateChoiceInputs,
} from './dialogParts';
import { ImpactPreview } from './ImpactPreview';
import { useAskBeforeLeaving } from '../../components/useAskBeforeLeaving';

export interface EditDueDateDialogProps {
  state: CaseState;
  events: readonly CaseEvent[];
  directive: Directive;
  onClose: () => void;
  onSaved: (toast: ToastValue) => void;
}

export function EditDueDateDialog({ state, events, directive, onClose, onSaved }: EditDueDateDialogProps) {
  const titleId = useId();
  const fieldsId = useId();
  const resolved = useMemo(() => resolveDirectiveDueDate(state, directive, events), [state, directive, events]);
  const computed = useMemo(() => computedDirectiveDueDate(state, directive, events), [state, directive, events]);
  const currentDate = resolvedDate(resolved);
  const [inputs, setInputs] = useState<DateChoiceInputs>(() => ({
    newDate: dateInput(currentDate),
    reason: '',
    decisionDate: EMPTY_DATE_INPUT,
  }));
  const [startInputs] = useState(inputs);
  useAskBeforeLeaving(inputs !== startInputs);
  const { saving, error, record } = useEventRecorder(onSaved, onClose);

  const ready = dateChoiceReady(dateChoiceOf(inputs)) && !dateChoiceInvalid(inputs);
  // The event saving would record, built once per choice so the preview and the save agree.
  const pending = useMemo(() => {
    const choice = dateChoiceOf(inputs);
    return dateChoiceReady(choice) ? directiveDateEvent(state.case.id, directive, choice) : undefined;
  }, [state.case.id, directive, inputs]);
  const preview = useMemo(() => {
    if (!pending || !ready) return undefined;
    return describeEventImpact(state, deriveCaseState(state.case, [...events, pending]));
  }, [pending, ready, state, events]);

  const save = () => {
    if (!pending || !ready) return;
    void record(pending, 'המועד עודכן.', 'שמירת המועד נכשלה. נסה שוב.');
  };
  const revert = () =>
    void record(
      directiveRevertEvent(state.case.id, directive),
      'המועד חושב מחדש לפי התקנות.',
      'החזרה לחישוב לפי התקנות נכשלה. נסה שוב.',
    );

  return (
    <Modal onClose={onClose} labelledBy={titleId} maxWidth="36rem">
      <DialogTitle id={titleId} title={`עריכת מועד — ${directive.label}`} helpTopic="editDueDate" onClose={onClose} />
      <form
        className="space-y-5 p-5"
        onSubmit={(e) => {
          e.preventDefault();
          save();
        }}
      >
        <dl className="space-y-1 rounded-md bg-surface-sunken p-3">
          <Fact label="מועד נוכחי">{currentDate ? formatDate(currentDate) : 'לא הוזן מועד'}</Fact>
          {computed && (
            <>
              <Fact label="המועד המחושב לפי התקנות">{formatDate(computed.date)}</Fact>
              <Fact label="הכלל המשפטי">{computed.rule.basis.normativeSource}</Fact>
              <Fact label="נקודת המוצא">{formatDate(computed.anchorDate)}</Fact>
            </>
          )}
        </dl>
        <DateChoiceFields idPrefix={fieldsId} inputs={inputs} onChange={setInputs} disabled={saving} />
        {preview && <ImpactPreview lines={preview} />}
        <SaveError text={error} />
        <div className="flex flex-wrap items-center gap-2">
          <button type="submit" disabled={!ready || saving} className={PRIMARY_BUTTON_CLASSES}>
            {saving ? 'שומר…' : 'שמור מועד'}
          </button>
          {directive.dueDate && computed && (
            <button type="button" disabled={saving} onClick={revert} className={SECONDARY_BUTTON_CLASSES}>
              חזרה לחישוב לפי התקנות
            </button>
          )}
        </div>
      </form>
    </Modal>
  );
}
