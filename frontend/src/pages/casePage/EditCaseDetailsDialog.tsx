// The dialog that edits a case's own details: its name, court, filing date, next hearing and, for a
// civil claim, the amount claimed. The amount is read as the new-case wizard reads it (a decimal point,
// grouped thousands, a clear message above the limit).

import { useId, useRef, useState, type FormEvent, type ReactNode } from 'react';
import { Modal } from '../../components/Modal';
import { formatDate } from '../../domain/formatDate';
import { isIsoDate } from '../../domain/localDate';
import type { CaseRecord } from '../../domain/types';
import { caseRepository } from '../../data/caseRepository';
import {
  ALIAS_MAX,
  CLAIM_AMOUNT_MAX,
  CLAIM_AMOUNT_TOO_LARGE_TEXT,
  COURT_MAX,
  UNNAMED_CASE_ALIAS,
  cleanAmountText,
  parseAmount,
  showAmount,
} from '../newCaseDraft';

export const SAVE_FAILED_TEXT = 'השמירה נכשלה. נסה שוב.';
export const FILING_DATE_INVALID_TEXT = 'תאריך ההגשה אינו תאריך תקין.';
export const HEARING_DATE_INVALID_TEXT = 'מועד הדיון אינו תאריך תקין.';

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

interface DetailsForm {
  alias: string;
  court: string;
  filingDate: string;
  nextHearingDate: string;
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
    filingDate: caseRecord.filingDate ?? '',
    nextHearingDate: caseRecord.nextHearingDate ?? '',
    amountText:
      caseRecord.claimAmount !== undefined && caseRecord.claimAmount > 0 ? amountText(caseRecord.claimAmount) : '',
  };
}

/** The field problems of the form, by field; none when it can be saved. */
export function detailsProblems(form: DetailsForm, isCivil: boolean): Partial<Record<'filingDate' | 'nextHearingDate' | 'amount', string>> {
  const problems: Partial<Record<'filingDate' | 'nextHearingDate' | 'amount', string>> = {};
  if (form.filingDate && !isIsoDate(form.filingDate)) problems.filingDate = FILING_DATE_INVALID_TEXT;
  if (form.nextHearingDate && !isIsoDate(form.nextHearingDate)) problems.nextHearingDate = HEARING_DATE_INVALID_TEXT;
  const amount = parseAmount(form.amountText);
  if (isCivil && amount !== undefined && amount > CLAIM_AMOUNT_MAX) problems.amount = CLAIM_AMOUNT_TOO_LARGE_TEXT;
  return problems;
}

/** The case record as saved from the form: every other field of the record is kept as it was. */
export function updatedCaseRecord(caseRecord: CaseRecord, form: DetailsForm): CaseRecord {
  const next: CaseRecord = { ...caseRecord, alias: form.alias.trim() || UNNAMED_CASE_ALIAS };
  const court = form.court.trim();
  if (court) next.courtGeneral = court;
  else delete next.courtGeneral;
  if (form.filingDate) next.filingDate = form.filingDate;
  else delete next.filingDate;
  if (form.nextHearingDate) next.nextHearingDate = form.nextHearingDate;
  else delete next.nextHearingDate;
  const amount =
    caseRecord.procedureType === 'civil_claim' ? parseAmount(form.amountText) : caseRecord.claimAmount;
  if (amount !== undefined && amount > 0) next.claimAmount = amount;
  else delete next.claimAmount;
  return next;
}

export function EditCaseDetailsDialog({ caseRecord, onClose }: { caseRecord: CaseRecord; onClose: () => void }) {
  const titleId = useId();
  const ids = {
    alias: useId(),
    court: useId(),
    filing: useId(),
    hearing: useId(),
    amount: useId(),
  };
  const isCivil = caseRecord.procedureType === 'civil_claim';
  const [form, setForm] = useState<DetailsForm>(() => initialForm(caseRecord));
  const [saving, setSaving] = useState(false);
  const [failed, setFailed] = useState(false);
  const [showProblems, setShowProblems] = useState(false);
  const saveRef = useRef<HTMLButtonElement>(null);
  const set = (patch: Partial<DetailsForm>) => setForm((current) => ({ ...current, ...patch }));
  const problems = detailsProblems(form, isCivil);
  // The amount's limit is told as soon as it is passed; a date problem once saving was tried.
  const amountProblem = problems.amount;
  const filingProblem = showProblems ? problems.filingDate : undefined;
  const hearingProblem = showProblems ? problems.nextHearingDate : undefined;

  const save = async (event: FormEvent) => {
    event.preventDefault();
    if (saving) return;
    if (Object.keys(problems).length > 0) {
      setShowProblems(true);
      return;
    }
    setSaving(true);
    setFailed(false);
    try {
      await caseRepository.updateCase(updatedCaseRecord(caseRecord, form));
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
          <Field
            id={ids.filing}
            label="תאריך הגשה (לא חובה)"
            hint={
              filingProblem ? (
                <p id={errorId(ids.filing)} role="alert" className="text-sm text-danger-dark">
                  {filingProblem}
                </p>
              ) : (
                form.filingDate && <p className="text-xs text-ink-soft">{formatDate(form.filingDate)}</p>
              )
            }
          >
            <input
              id={ids.filing}
              type="date"
              value={form.filingDate}
              aria-invalid={filingProblem ? true : undefined}
              aria-describedby={filingProblem ? errorId(ids.filing) : undefined}
              onChange={(event) => set({ filingDate: event.target.value })}
              className={`${INPUT_CLASSES} max-w-xs`}
            />
          </Field>
          <Field
            id={ids.hearing}
            label="דיון קרוב (לא חובה)"
            hint={
              hearingProblem && (
                <p id={errorId(ids.hearing)} role="alert" className="text-sm text-danger-dark">
                  {hearingProblem}
                </p>
              )
            }
          >
            <input
              id={ids.hearing}
              type="date"
              value={form.nextHearingDate}
              aria-invalid={hearingProblem ? true : undefined}
              aria-describedby={hearingProblem ? errorId(ids.hearing) : undefined}
              onChange={(event) => set({ nextHearingDate: event.target.value })}
              className={`${INPUT_CLASSES} max-w-xs`}
            />
          </Field>
          {isCivil && (
            <Field
              id={ids.amount}
              label='סכום התביעה בש"ח (לא חובה)'
              hint={
                amountProblem && (
                  <p id={errorId(ids.amount)} role="alert" className="text-sm text-danger-dark">
                    {amountProblem}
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
                aria-invalid={amountProblem ? true : undefined}
                aria-describedby={amountProblem ? errorId(ids.amount) : undefined}
                onChange={(event) => set({ amountText: cleanAmountText(event.target.value) })}
                className={`${INPUT_CLASSES} max-w-xs text-left`}
              />
            </Field>
          )}
        </div>
        <div className="space-y-2 border-t border-line p-5">
          {failed && (
            <p role="alert" className="text-sm text-danger-dark">
              {SAVE_FAILED_TEXT}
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
