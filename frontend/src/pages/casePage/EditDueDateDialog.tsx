// Sets a new due date for one court directive, or returns it to the date the rules give, by recording
// an event for the parties it applies to; shows before saving whose dates the change moves, from and to,
// and whose stay and why. A party that got an extension of its own keeps it unless the user includes it.

import { useId, useMemo, useState } from 'react';
import { Modal } from '../../components/Modal';
import { dateInput, EMPTY_DATE_INPUT } from '../../components/DateField';
import type { ToastValue } from '../../components/Toast';
import {
  currentDueDates,
  dateEditChangeLines,
  dateEditParties,
  dateEditPreview,
  NOTHING_TO_SAVE_TEXT,
  ownDateHolderHint,
  partiesToName,
  partyCurrentDateText,
  partyDateKeptText,
  type DateEditParty,
  type DateEditPreview,
} from '../../domain/directiveDateEdit';
import {
  CLAIM_SERVICE_NOT_ENTERED_TEXT,
  computedDirectiveDueDate,
  notBeforeText,
  resolveDirectiveDueDate,
} from '../../domain/directiveDueDates';
import { formatDate } from '../../domain/formatDate';
import { isolated } from '../../domain/hebrewText';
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
import { IsolatedText, UserText } from '../../components/UserText';
import { BulletLines, ImpactPreview } from './ImpactPreview';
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
  // The date of the row the dialog was opened from, and each party's where they differ.
  const current = useMemo(() => currentDueDates(state, directive, events), [state, directive, events]);
  const resolved = useMemo(() => resolveDirectiveDueDate(state, directive, events), [state, directive, events]);
  const computed = useMemo(() => computedDirectiveDueDate(state, directive, events), [state, directive, events]);
  const parties = useMemo(() => dateEditParties(state, directive, events), [state, directive, events]);
  const holders = parties.filter((party) => party.holdsOwnDate);
  const currentDate = current.date;
  const [inputs, setInputs] = useState<DateChoiceInputs>(() => ({
    newDate: dateInput(currentDate),
    reason: '',
    decisionDate: EMPTY_DATE_INPUT,
  }));
  const [startInputs] = useState(inputs);
  // The holders of dates of their own the user chose to include; none at first.
  const [included, setIncluded] = useState<ReadonlySet<string>>(() => new Set());
  useAskBeforeLeaving(inputs !== startInputs || included.size > 0);
  const { saving, error, record } = useEventRecorder(onSaved, onClose);

  const choiceReady = dateChoiceReady(dateChoiceOf(inputs)) && !dateChoiceInvalid(inputs);
  // A directive with parties is changed for the parties named; one without any, as a whole.
  const withParties = parties.length > 0;
  const named = useMemo(() => partiesToName(parties, 'date', included), [parties, included]);
  // The event saving would record, built once per choice so the preview and the save agree; none when
  // the change would name no party (an event naming none would move every party's date).
  const pending = useMemo(() => {
    const choice = dateChoiceOf(inputs);
    if (!dateChoiceReady(choice) || (withParties && named.length === 0)) return undefined;
    return directiveDateEvent(state.case.id, directive, choice, named);
  }, [state.case.id, directive, inputs, withParties, named]);
  const preview = useMemo(
    () => (choiceReady ? dateEditPreview(state, directive, events, pending) : undefined),
    [choiceReady, state, directive, events, pending],
  );
  const ready = choiceReady && pending !== undefined && preview !== undefined && !preview.changesNothing;

  const revertNamed = partiesToName(parties, 'revert', included);
  const revertPossible = !withParties || revertNamed.length > 0;

  const save = () => {
    if (!pending || !ready) return;
    void record(pending, 'המועד עודכן.', 'שמירת המועד נכשלה. נסה שוב.');
  };
  const revert = () => {
    if (!revertPossible) return;
    void record(
      directiveRevertEvent(state.case.id, directive, revertNamed),
      'המועד חושב מחדש לפי התקנות.',
      'החזרה לחישוב לפי התקנות נכשלה. נסה שוב.',
    );
  };
  const toggle = (actorId: string, on: boolean) =>
    setIncluded((current) => {
      const next = new Set(current);
      if (on) next.add(actorId);
      else next.delete(actorId);
      return next;
    });

  return (
    <Modal onClose={onClose} labelledBy={titleId} maxWidth="36rem">
      <DialogTitle id={titleId} title={`עריכת מועד — ${isolated(directive.label)}`} helpTopic="editDueDate" onClose={onClose} />
      <form
        className="space-y-5 p-5"
        onSubmit={(e) => {
          e.preventDefault();
          save();
        }}
      >
        <dl className="space-y-1 rounded-md bg-surface-sunken p-3">
          <Fact label="מועד נוכחי">{currentDate ? formatDate(currentDate) : 'לא הוזן מועד'}</Fact>
          {current.parties && (
            <Fact label="המועד של כל צד">
              <ul>
                {current.parties.map((party) => (
                  <li key={party.actorId}>
                    <IsolatedText text={partyCurrentDateText(party)} />
                  </li>
                ))}
              </ul>
            </Fact>
          )}
          {computed && (
            <>
              <Fact label="המועד המחושב לפי התקנות">{formatDate(computed.date)}</Fact>
              <Fact label="הכלל המשפטי">{computed.rule.basis.normativeSource}</Fact>
              <Fact label="נקודת המוצא">{formatDate(computed.anchorDate)}</Fact>
            </>
          )}
          {resolved.kind === 'earliest' && (
            <>
              <Fact label="המועד המחושב לפי התקנות">{`${notBeforeText(resolved.notBefore)} (${CLAIM_SERVICE_NOT_ENTERED_TEXT})`}</Fact>
              <Fact label="הכלל המשפטי">{resolved.rule.basis.normativeSource}</Fact>
              <Fact label="נקודת המוצא">{`${formatDate(resolved.anchorDate)} (תאריך הגשת התביעה)`}</Fact>
            </>
          )}
        </dl>
        <DateChoiceFields idPrefix={fieldsId} inputs={inputs} onChange={setInputs} disabled={saving} />
        {holders.length > 0 && (
          <OwnDateHolders idPrefix={fieldsId} holders={holders} included={included} onToggle={toggle} disabled={saving} />
        )}
        {preview && <DateEditPreviewBox id={`${fieldsId}-preview`} preview={preview} directiveLabel={directive.label} />}
        <SaveError text={error} />
        <div className="flex flex-wrap items-center gap-2">
          <button
            type="submit"
            disabled={!ready || saving}
            aria-describedby={preview ? `${fieldsId}-preview` : undefined}
            className={PRIMARY_BUTTON_CLASSES}
          >
            {saving ? 'שומר…' : 'שמור מועד'}
          </button>
          {directive.dueDate && computed && (
            <button
              type="button"
              disabled={saving || !revertPossible}
              aria-describedby={revertPossible ? undefined : `${fieldsId}-revert`}
              onClick={revert}
              className={SECONDARY_BUTTON_CLASSES}
            >
              חזרה לחישוב לפי התקנות
            </button>
          )}
        </div>
        {directive.dueDate && computed && !revertPossible && (
          <p id={`${fieldsId}-revert`} className="text-sm text-ink-soft">
            {REVERT_NAMES_NO_PARTY_TEXT}
          </p>
        )}
      </form>
    </Modal>
  );
}

const REVERT_NAMES_NO_PARTY_TEXT =
  'לכל הצדדים שטרם פעלו ניתנה ארכה משלהם. כדי להחזיר מועד לחישוב לפי התקנות, סמן למעלה את מי לכלול בשינוי.';

/** The parties still to act on dates of their own, each with the choice to include it in the change. */
function OwnDateHolders({
  idPrefix,
  holders,
  included,
  onToggle,
  disabled,
}: {
  idPrefix: string;
  holders: readonly DateEditParty[];
  included: ReadonlySet<string>;
  onToggle: (actorId: string, on: boolean) => void;
  disabled: boolean;
}) {
  return (
    <fieldset className="space-y-2 rounded-md border border-line p-3">
      <legend className="px-1 text-sm font-semibold">צדדים שקיבלו ארכה משלהם</legend>
      {holders.map((holder, index) => {
        const hintId = `${idPrefix}-holder-${index}`;
        return (
          <div key={holder.actorId} className="text-sm">
            <label className="flex items-start gap-2">
              <input
                type="checkbox"
                className="mt-1"
                checked={included.has(holder.actorId)}
                disabled={disabled}
                aria-describedby={hintId}
                onChange={(e) => onToggle(holder.actorId, e.target.checked)}
              />
              <span>
                כלול בשינוי גם את <UserText>{holder.label}</UserText>
              </span>
            </label>
            <p id={hintId} className="ms-6 text-ink-soft">
              {ownDateHolderHint(holder)}
            </p>
          </div>
        );
      })}
    </fieldset>
  );
}

/** The preview: whose date moves, from and to; whose stays, and why; or that nothing would change. */
function DateEditPreviewBox({ id, preview, directiveLabel }: { id: string; preview: DateEditPreview; directiveLabel: string }) {
  return (
    <ImpactPreview
      id={id}
      lines={dateEditChangeLines(preview, directiveLabel)}
      changesNothing={preview.changesNothing}
      nothing={<p className="font-semibold">{NOTHING_TO_SAVE_TEXT}</p>}
    >
      {preview.kept.length > 0 && <BulletLines className="pt-1 text-ink-soft" lines={preview.kept.map(partyDateKeptText)} />}
    </ImpactPreview>
  );
}
