// The dialog that edits a case's own details: its name, court, filing date, next hearing and, for a
// civil claim, the day the claim was served (which the statement of defence counts from) and the amount
// claimed. The amount is read as the new-case wizard reads it (a decimal point,
// grouped thousands, a clear message above the limit).

import { useEffect, useId, useRef, useState, type FormEvent, type ReactNode } from 'react';
import { Modal } from '../../components/Modal';
import type { CaseRecord } from '../../domain/types';
import { storedWriter } from '../../data/storedCaseWrites';
import { DateField, dateInput, hasInvalidDate, type DateInputValue } from '../../components/DateField';
import {
  ALIAS_MAX,
  CLAIM_AMOUNT_MAX,
  CLAIM_AMOUNT_TOO_LARGE_TEXT,
  COURT_MAX,
  UNNAMED_CASE_ALIAS,
  claimServedDateProblem,
  cleanAmountText,
  filingDateProblem,
  parseAmount,
  showAmount,
} from '../newCaseDraft';
import { useAskBeforeLeaving } from '../../components/useAskBeforeLeaving';
import { ClaimServiceFields } from '../ClaimServiceFields';

export const SAVE_FAILED_TEXT = 'השמירה נכשלה. נסה שוב.';
/** Saving stopped at a date typed wrong: the dialog says so above its button. */
export const DATE_TO_FIX_TEXT = 'הפרטים לא נשמרו: יש לתקן את התאריך המסומן או למחוק אותו.';

const INPUT_CLASSES =
  'w-full rounded-md border border-line bg-surface px-3 py-2 text-sm focus:border-accent aria-[invalid=true]:border-danger';

function Field({ id, label, children, hint }: { id: string; label: string; children: ReactNode; hint?: ReactNode }) {
  return (
    <div className="space-y-1">
      <label htmlFor={id} className="block text-sm font-semibold">
        {label}
      </label>
      {children}
      {hint}
    </div>
  );
}

export interface DetailsForm {
  alias: string;
  court: string;
  filingDate: DateInputValue;
  claimServedDate: DateInputValue;
  medicalNegligence: boolean;
  nextHearingDate: DateInputValue;
  amountText: string;
}

/** A stored amount as the field shows it: agorot, when there are any, always as two digits. */
function amountText(amount: number): string {
  return cleanAmountText(Number.isInteger(amount) ? String(amount) : amount.toFixed(2));
}

function initialForm(caseRecord: CaseRecord): DetailsForm {
  return {
    alias: caseRecord.alias,
    court: caseRecord.courtGeneral ?? '',
    filingDate: dateInput(caseRecord.filingDate),
    claimServedDate: dateInput(caseRecord.claimServedDate),
    medicalNegligence: caseRecord.medicalNegligence === true,
    nextHearingDate: dateInput(caseRecord.nextHearingDate),
    amountText:
      caseRecord.claimAmount !== undefined && caseRecord.claimAmount > 0 ? amountText(caseRecord.claimAmount) : '',
  };
}

/** The amount's problem: above the limit (a civil claim only). */
export function amountProblem(form: Pick<DetailsForm, 'amountText'>, isCivil: boolean): string | undefined {
  const amount = parseAmount(form.amountText);
  return isCivil && amount !== undefined && amount > CLAIM_AMOUNT_MAX ? CLAIM_AMOUNT_TOO_LARGE_TEXT : undefined;
}

/**
 * The case record as saved from the form, applied to the record as stored now: every other field
 * (timeline stages, manual dates) is kept as it is stored, even when it changed while the dialog was open.
 */
export function updatedCaseRecord(caseRecord: CaseRecord, form: DetailsForm): CaseRecord {
  const next: CaseRecord = { ...caseRecord, alias: form.alias.trim() || UNNAMED_CASE_ALIAS };
  const court = form.court.trim();
  if (court) next.courtGeneral = court;
  else delete next.courtGeneral;
  if (form.filingDate.value) next.filingDate = form.filingDate.value;
  else delete next.filingDate;
  // Only a civil claim shows the service date and the kind of claim; another case keeps what is stored.
  if (caseRecord.procedureType === 'civil_claim') {
    if (form.claimServedDate.value) next.claimServedDate = form.claimServedDate.value;
    else delete next.claimServedDate;
    if (form.medicalNegligence) next.medicalNegligence = true;
    else delete next.medicalNegligence;
  }
  if (form.nextHearingDate.value) next.nextHearingDate = form.nextHearingDate.value;
  else delete next.nextHearingDate;
  const amount =
    caseRecord.procedureType === 'civil_claim' ? parseAmount(form.amountText) : caseRecord.claimAmount;
  if (amount !== undefined && amount > 0) next.claimAmount = amount;
  else delete next.claimAmount;
  return next;
}

export interface EditCaseDetailsDialogProps {
  caseRecord: CaseRecord;
  onClose: () => void;
  /** Opened to enter the day the claim was served: the keyboard starts in that field. */
  focusClaimServed?: boolean;
}

export function EditCaseDetailsDialog({ caseRecord, onClose, focusClaimServed = false }: EditCaseDetailsDialogProps) {
  const titleId = useId();
  const ids = {
    alias: useId(),
    court: useId(),
    filing: useId(),
    served: useId(),
    hearing: useId(),
    amount: useId(),
  };
  const isCivil = caseRecord.procedureType === 'civil_claim';
  const [form, setForm] = useState<DetailsForm>(() => initialForm(caseRecord));
  const [startForm] = useState(form);
  useAskBeforeLeaving(form !== startForm);
  const [saving, setSaving] = useState(false);
  const [failed, setFailed] = useState(false);
  const [showProblems, setShowProblems] = useState(false);
  const saveRef = useRef<HTMLButtonElement>(null);
  const set = (patch: Partial<DetailsForm>) => setForm((current) => ({ ...current, ...patch }));
  // The amount's limit is told as soon as it is passed; a date typed wrong at the field, and above the
  // button once saving was tried. A filing or service date after today is told at its field from the
  // start, a stored one too: the dialog keeps it as stored until the user corrects it.
  const tooLarge = amountProblem(form, isCivil);
  const filingProblem = filingDateProblem(form.filingDate.value);
  const filingWrong = form.filingDate.invalid || filingProblem !== undefined;
  const servedProblem = isCivil ? claimServedDateProblem(form.claimServedDate.value, form.filingDate.value) : undefined;
  const servedWrong = isCivil && (form.claimServedDate.invalid || servedProblem !== undefined);
  const datesWrong = filingWrong || hasInvalidDate(form.nextHearingDate) || servedWrong;
  // The dialog gives its first field the keyboard; opened for the service date, that field takes it.
  useEffect(() => {
    if (focusClaimServed) document.getElementById(ids.served)?.focus();
  }, [focusClaimServed, ids.served]);

  const save = async (event: FormEvent) => {
    event.preventDefault();
    if (saving) return;
    if (datesWrong) {
      setShowProblems(true);
      const first = filingWrong ? ids.filing : servedWrong ? ids.served : ids.hearing;
      document.getElementById(first)?.focus();
      return;
    }
    if (tooLarge) {
      document.getElementById(ids.amount)?.focus();
      return;
    }
    setSaving(true);
    setFailed(false);
    try {
      await storedWriter.changeCase(caseRecord.id, (current) => updatedCaseRecord(current, form));
      onClose();
    } catch {
      setFailed(true);
      setSaving(false);
      requestAnimationFrame(() => saveRef.current?.focus());
    }
  };

  const errorId = (id: string) => `${id}-error`;

  return (
    <Modal onClose={onClose} labelledBy={titleId}>
      <form onSubmit={(event) => void save(event)} noValidate>
        <div className="flex items-start justify-between gap-3 border-b border-line p-5">
          <h2 id={titleId} className="text-lg font-bold">
            עריכת פרטי הליך
          </h2>
          <button type="button" aria-label="סגור" onClick={onClose} className="rounded-sm px-2 py-1">
            ✕
          </button>
        </div>
        <div className="space-y-4 p-5">
          <Field id={ids.alias} label="כינוי להליך">
            <input
              id={ids.alias}
              type="text"
              value={form.alias}
              maxLength={ALIAS_MAX}
              onChange={(event) => set({ alias: event.target.value })}
              className={INPUT_CLASSES}
            />
          </Field>
          <Field id={ids.court} label="ערכאה (לא חובה)">
            <input
              id={ids.court}
              type="text"
              value={form.court}
              maxLength={COURT_MAX}
              onChange={(event) => set({ court: event.target.value })}
              className={INPUT_CLASSES}
            />
          </Field>
          <DateField
            id={ids.filing}
            label="תאריך הגשה (לא חובה)"
            value={form.filingDate}
            onChange={(filingDate) => set({ filingDate })}
            error={filingProblem}
            showInvalid={showProblems}
          />
          {isCivil && (
            <ClaimServiceFields
              id={ids.served}
              served={form.claimServedDate}
              onServedChange={(claimServedDate) => set({ claimServedDate })}
              servedProblem={servedProblem}
              showInvalid={showProblems}
              medicalNegligence={form.medicalNegligence}
              onMedicalNegligenceChange={(medicalNegligence) => set({ medicalNegligence })}
            />
          )}
          <DateField
            id={ids.hearing}
            label="דיון קרוב (לא חובה)"
            value={form.nextHearingDate}
            onChange={(nextHearingDate) => set({ nextHearingDate })}
            showInvalid={showProblems}
          />
          {isCivil && (
            <Field
              id={ids.amount}
              label='סכום התביעה בש"ח (לא חובה)'
              hint={
                tooLarge && (
                  <p id={errorId(ids.amount)} role="alert" className="text-sm text-danger-dark">
                    {tooLarge}
                  </p>
                )
              }
            >
              <input
                id={ids.amount}
                type="text"
                dir="ltr"
                inputMode="decimal"
                placeholder="לדוגמה: 120,000"
                value={showAmount(form.amountText)}
                aria-invalid={tooLarge ? true : undefined}
                aria-describedby={tooLarge ? errorId(ids.amount) : undefined}
                onChange={(event) => set({ amountText: cleanAmountText(event.target.value) })}
                className={`${INPUT_CLASSES} max-w-xs text-left`}
              />
            </Field>
          )}
        </div>
        <div className="space-y-2 border-t border-line p-5">
          {failed && !datesWrong && (
            <p role="alert" className="text-sm text-danger-dark">
              {SAVE_FAILED_TEXT}
            </p>
          )}
          {showProblems && datesWrong && (
            <p role="alert" className="text-sm text-danger-dark">
              {DATE_TO_FIX_TEXT}
            </p>
          )}
          <div className="flex justify-start gap-2">
            <button
              ref={saveRef}
              type="submit"
              disabled={saving}
              className="rounded-md bg-accent px-4 py-2 text-sm font-semibold text-white hover:bg-accent-dark disabled:opacity-60"
            >
              {saving ? 'שומר…' : 'שמור'}
            </button>
          </div>
        </div>
      </form>
    </Modal>
  );
}
