// Pieces the date and stage dialogs of the case page share: the title row, the date-and-reason
// fields, the save state with its one-line failure, and the classes of their controls.

import { useCallback, useRef, useState, type ReactNode } from 'react';
import { HelpTopicButton } from '../../components/HelpTopicButton';
import { IsolatedText } from '../../components/UserText';
import type { HelpTopicId } from '../../help/helpTopics';
import { DateField, type DateInputValue } from '../../components/DateField';
import { CHANGE_REASON_LABELS } from '../../domain/vocabulary';
import { CHANGE_REASONS, type ChangeReason } from '../../domain/types';
import type { DateChoice } from './dateChangeEvents';
import { needsDecisionDate } from './dateChangeEvents';
import { dayProblem } from '../../domain/eventDayField';
import { caseRepository } from '../../data/caseRepository';
import type { ToastValue } from '../../components/Toast';
import type { CaseEvent } from '../../domain/types';
import { PANEL_BUTTON_CLASSES } from './tones';

export const FIELD_CLASSES =
  'block w-full rounded-md border border-line bg-surface px-3 py-2 text-sm focus:border-accent disabled:opacity-60';
/** The small bordered button of the case page's panels and dialogs. */
export const SMALL_BUTTON_CLASSES = PANEL_BUTTON_CLASSES;
export const PRIMARY_BUTTON_CLASSES =
  'rounded-md bg-accent px-4 py-2 text-sm font-semibold text-white hover:bg-accent-dark disabled:cursor-not-allowed disabled:opacity-60';
export const SECONDARY_BUTTON_CLASSES =
  'rounded-md border border-line bg-surface px-3 py-2 text-sm text-ink hover:bg-surface-sunken disabled:cursor-not-allowed disabled:opacity-60';
export const DANGER_BUTTON_CLASSES =
  'rounded-md border border-danger bg-surface px-3 py-2 text-sm text-danger-dark hover:bg-danger-soft disabled:cursor-not-allowed disabled:opacity-60';

/**
 * The title of a dialog with the help button under it and the close button at its end; a name in it
 * stands isolated by the domain's `isolated`.
 */
export function DialogTitle({ id, title, helpTopic, onClose }: { id: string; title: string; helpTopic: HelpTopicId; onClose: () => void }) {
  return (
    <div className="flex items-start justify-between gap-3 border-b border-line p-5">
      <div className="space-y-1">
        <h2 id={id} className="text-lg font-bold">
          <IsolatedText text={title} />
        </h2>
        <HelpTopicButton topic={helpTopic} />
      </div>
      <button type="button" aria-label="סגור" onClick={onClose} className="rounded-sm px-2 py-1 text-ink-soft hover:text-ink">
        ✕
      </button>
    </div>
  );
}

/** One fact of a dialog: a caption and its value. */
export function Fact({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="flex flex-wrap gap-x-2 text-sm">
      <dt className="text-ink-soft">{label}:</dt>
      <dd className="font-medium">{children}</dd>
    </div>
  );
}

/** The date fields' values of a date choice, as the fields hold them. */
export interface DateChoiceInputs {
  newDate: DateInputValue;
  reason: ChangeReason | '';
  decisionDate: DateInputValue;
}

/** The choice as the event builders take it; a decision date is read only where the reason needs one. */
export function dateChoiceOf(inputs: DateChoiceInputs): DateChoice {
  return { newDate: inputs.newDate.value, reason: inputs.reason, decisionDate: inputs.decisionDate.value };
}

/** A typed date that is not a real date, or a decision dated after today, keeps the choice from being saved. */
export function dateChoiceInvalid(inputs: DateChoiceInputs): boolean {
  if (inputs.newDate.invalid) return true;
  if (!needsDecisionDate(inputs.reason)) return false;
  return inputs.decisionDate.invalid || dayProblem('given', inputs.decisionDate.value) !== undefined;
}

/** "מועד חדש", "סיבת השינוי" and, for a decision, "תאריך ההחלטה". */
export function DateChoiceFields({
  idPrefix,
  inputs,
  onChange,
  disabled,
}: {
  idPrefix: string;
  inputs: DateChoiceInputs;
  onChange: (next: DateChoiceInputs) => void;
  disabled?: boolean;
}) {
  return (
    <div className="space-y-4">
      <DateField
        id={`${idPrefix}-date`}
        label="מועד חדש"
        value={inputs.newDate}
        onChange={(newDate) => onChange({ ...inputs, newDate })}
        disabled={disabled}
      />
      <div className="space-y-1">
        <label htmlFor={`${idPrefix}-reason`} className="block text-sm font-semibold">
          סיבת השינוי
        </label>
        <select
          id={`${idPrefix}-reason`}
          value={inputs.reason}
          disabled={disabled}
          onChange={(e) => onChange({ ...inputs, reason: e.target.value as ChangeReason | '' })}
          className={`${FIELD_CLASSES} max-w-xs`}
        >
          <option value="">בחר סיבה</option>
          {CHANGE_REASONS.map((reason) => (
            <option key={reason} value={reason}>
              {CHANGE_REASON_LABELS[reason]}
            </option>
          ))}
        </select>
      </div>
      {needsDecisionDate(inputs.reason) && (
        <DateField
          id={`${idPrefix}-decision`}
          label="תאריך ההחלטה"
          value={inputs.decisionDate}
          onChange={(decisionDate) => onChange({ ...inputs, decisionDate })}
          error={dayProblem('given', inputs.decisionDate.value)}
          disabled={disabled}
        />
      )}
    </div>
  );
}

/**
 * The busy state and the last failure of a dialog's saves. `run` ignores a second call while one is
 * running; a failure leaves the dialog open with its message, a success calls `done`.
 */
export function useSaving() {
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string>();
  const busy = useRef(false);
  const run = useCallback(
    async (work: () => Promise<void>, failure: string | ((reason: unknown) => string), done: () => void): Promise<void> => {
    if (busy.current) return;
    busy.current = true;
    setSaving(true);
    setError(undefined);
    try {
      await work();
    } catch (reason) {
      busy.current = false;
      setSaving(false);
      setError(typeof failure === 'string' ? failure : failure(reason));
      return;
    }
    busy.current = false;
    setSaving(false);
    done();
    },
    [],
  );
  return { saving, error, setError, run };
}

/**
 * Saving for the date dialogs: `record` adds one event and reports it with Undo = delete that event,
 * then closes the dialog; a failure keeps the dialog open with the given message.
 */
export function useEventRecorder(onSaved: (toast: ToastValue) => void, onClose: () => void) {
  const { saving, error, run } = useSaving();
  const record = (event: CaseEvent, message: string, failure: string) =>
    run(
      async () => {
        await caseRepository.addEvent(event);
        onSaved({ message, undo: () => caseRepository.deleteEvent(event.id) });
      },
      failure,
      onClose,
    );
  return { saving, error, record };
}

/** The one-line failure above the save button. */
export function SaveError({ text }: { text: string | undefined }) {
  return (
    <div role="alert" className="text-sm text-danger-dark empty:hidden">
      {text}
    </div>
  );
}

/** A select that sits in a row of controls: as wide as its longest choice. */
export const INLINE_SELECT_CLASSES = FIELD_CLASSES.replace('block w-full', 'inline-block w-auto');
