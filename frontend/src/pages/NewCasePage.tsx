// The three-step wizard that opens a new case: its name and kind, its parties and reliefs, and its
// procedural position at the time of entry. Nothing is stored until "צור הליך".

import { useEffect, useRef, useState, type ReactNode } from 'react';
import { useNavigate } from 'react-router';
import { newId, nowIso } from '../domain/factories';
import { procedureVocabulary } from '../domain/vocabulary';
import { caseEventSchema, caseRecordSchema } from '../domain/schemas';
import type { InitialReliefStatus, PartyKind, ProcedureType } from '../domain/types';
import { caseRepository } from '../data/caseRepository';
import { DateField, type DateInputValue } from '../components/DateField';
import { EVENT_DAY_TEXTS, dayProblem } from '../domain/eventDayField';
import { BackButton, BackLink, ChevronLeftIcon } from '../components/BackButton';
import {
  ALIAS_MAX,
  CLAIM_AMOUNT_TOO_LARGE_TEXT,
  COURT_MAX,
  INITIAL_STATUS_CHOICES,
  PARTY_KIND_CHOICES,
  PARTY_LABEL_MAX,
  PARTY_ROWS_MAX,
  PROCEDURE_CHOICES,
  RELIEF_DESCRIPTION_MAX,
  RELIEF_LABEL_MAX,
  RELIEF_ROWS_MAX,
  buildCase,
  buildResponseOrder,
  claimAmountTooLarge,
  claimServedDateProblem,
  cleanAmountText,
  filingDateProblem,
  formProblem,
  initialForm,
  newPartyRow,
  newReliefRow,
  respondentDefault,
  showAmount,
  shownPetitionerLabel,
  shownRespondentLabel,
  summaryText,
  type NewCaseForm,
  type PartyRow,
  type ProceduralState,
  type ReliefRow,
} from './newCaseDraft';
import { useAskBeforeLeaving } from '../components/useAskBeforeLeaving';
import { ClaimServiceFields } from './ClaimServiceFields';
import { withoutDirectionControls } from '../domain/hebrewText';

export const SAVE_FAILED_TEXT =
  'יצירת ההליך נכשלה. נסה שוב - אם ההליך נוצר בכל זאת, תוכל למצוא אותו ברשימת ההליכים.';

export const DATE_TO_FIX_TEXT = 'ההליך לא נוצר: יש לתקן את התאריך המסומן או למחוק אותו.';

/** The form's date fields, each with the member of the form it fills. */
const DATE_KEYS = {
  filing: 'filingDate',
  served: 'claimServedDate',
  given: 'responseOrderedOn',
  due: 'responseDueDate',
} as const satisfies Record<string, keyof NewCaseForm>;
type DateKey = keyof typeof DATE_KEYS;

const STEP_NAMES = ['סוג ההליך וכינוי', 'צדדים וסעדים', 'מצב פתיחה וסיכום'] as const;

const inputClasses =
  'w-full rounded-md border border-line bg-surface px-3 py-2 text-sm focus:border-accent disabled:opacity-60';
const smallButton = 'rounded-md px-2 py-1 text-sm hover:bg-surface-sunken';

function StepIndicator({ step }: { step: number }) {
  return (
    <nav aria-label="שלבי יצירת הליך">
      <ol className="flex flex-wrap items-center gap-4">
        {STEP_NAMES.map((name, index) => {
          const number = index + 1;
          const done = number < step;
          const current = number === step;
          const circle = done
            ? 'bg-accent text-white border-accent'
            : current
              ? 'border-accent text-accent'
              : 'border-line text-ink-faint';
          return (
            <li key={name} aria-current={current ? 'step' : undefined} className="flex items-center gap-2">
              <span className={`flex size-7 items-center justify-center rounded-full border-2 text-sm font-bold ${circle}`}>
                {done ? '✓' : number}
              </span>
              <span className={`sr-only text-sm sm:not-sr-only ${current ? 'font-semibold' : done ? '' : 'text-ink-faint'}`}>
                {name}
              </span>
            </li>
          );
        })}
      </ol>
    </nav>
  );
}

function Field({ label, htmlFor, children, hint }: { label: string; htmlFor: string; children: ReactNode; hint?: string }) {
  return (
    <div className="space-y-1">
      <label htmlFor={htmlFor} className="block text-sm font-semibold">
        {label}
      </label>
      {hint && <p className="text-xs text-ink-soft">{hint}</p>}
      {children}
    </div>
  );
}

interface PartyListProps {
  side: 'petitioner' | 'respondent';
  form: NewCaseForm;
  rows: PartyRow[];
  onChange: (rows: PartyRow[]) => void;
}

function PartyList({ side, form, rows, onChange }: PartyListProps) {
  const vocabulary = procedureVocabulary(form.procedureType)[side];
  const shown = (index: number) =>
    side === 'petitioner' ? shownPetitionerLabel(form, index) : shownRespondentLabel(form, index);
  const update = (index: number, patch: Partial<PartyRow>) =>
    onChange(rows.map((row, i) => (i === index ? { ...row, ...patch } : row)));
  return (
    <section className="space-y-2">
      <h2 className="font-semibold">{vocabulary.nounPlural}</h2>
      <ul className="space-y-2">
        {rows.map((row, index) => {
          const inputId = `${side}-${row.id}`;
          const label = shown(index);
          return (
            <li key={row.id} className="flex flex-wrap items-center gap-2">
              <label htmlFor={inputId} className="sr-only">
                {`${vocabulary.nounSingular} ${index + 1}`}
              </label>
              <input
                id={inputId}
                type="text"
                value={label}
                maxLength={PARTY_LABEL_MAX}
                onChange={(event) => update(index, { label: event.target.value, touched: true })}
                className={`${inputClasses} max-w-xs flex-1`}
              />
              {side === 'respondent' && (
                <select
                  aria-label={`סוג הצד עבור ${withoutDirectionControls(label)}`}
                  value={row.partyKind ?? ''}
                  onChange={(event) => {
                    const value = event.target.value;
                    const next: PartyRow = { ...row };
                    if (value) next.partyKind = value as PartyKind;
                    else delete next.partyKind;
                    onChange(rows.map((r, i) => (i === index ? next : r)));
                  }}
                  className="rounded-md border border-line bg-surface px-2 py-2 text-sm"
                >
                  <option value="">סוג צד (לא חובה)</option>
                  {PARTY_KIND_CHOICES.map((choice) => (
                    <option key={choice.value} value={choice.value}>
                      {choice.label}
                    </option>
                  ))}
                </select>
              )}
              {rows.length > 1 && (
                <button
                  type="button"
                  aria-label={`הסר ${withoutDirectionControls(label)}`}
                  onClick={() => onChange(rows.filter((_, i) => i !== index))}
                  className={`${smallButton} text-ink-soft`}
                >
                  ✕
                </button>
              )}
            </li>
          );
        })}
      </ul>
      <button
        type="button"
        disabled={rows.length >= PARTY_ROWS_MAX}
        onClick={() => onChange([...rows, newPartyRow(newId)])}
        className={`${smallButton} font-medium text-accent disabled:opacity-50`}
      >
        {`+ הוסף ${vocabulary.nounSingular}`}
      </button>
    </section>
  );
}

function ReliefList({ rows, onChange }: { rows: ReliefRow[]; onChange: (rows: ReliefRow[]) => void }) {
  const update = (index: number, patch: Partial<ReliefRow>) =>
    onChange(rows.map((row, i) => (i === index ? { ...row, ...patch } : row)));
  return (
    <section className="space-y-2">
      <h2 className="font-semibold">סעדים מבוקשים</h2>
      <ul className="space-y-3">
        {rows.map((row, index) => {
          const number = index + 1;
          const labelId = `relief-label-${row.id}`;
          const descriptionId = `relief-description-${row.id}`;
          const statusId = `relief-status-${row.id}`;
          return (
            <li key={row.id} className="space-y-2 rounded-md border border-line-soft bg-surface-sunken/50 p-3">
              <div className="flex items-center gap-2">
                <label htmlFor={labelId} className="sr-only">{`סעד ${number}`}</label>
                <input
                  id={labelId}
                  type="text"
                  value={row.label}
                  maxLength={RELIEF_LABEL_MAX}
                  onChange={(event) => update(index, { label: event.target.value })}
                  className={`${inputClasses} max-w-xs flex-1`}
                />
                {rows.length > 1 && (
                  <button
                    type="button"
                    aria-label={`הסר סעד: ${row.label.trim() === '' ? `סעד ${number}` : withoutDirectionControls(row.label)}`}
                    onClick={() => onChange(rows.filter((_, i) => i !== index))}
                    className={`${smallButton} text-ink-soft`}
                  >
                    ✕
                  </button>
                )}
              </div>
              <label htmlFor={descriptionId} className="sr-only">{`תיאור קצר לסעד ${number}`}</label>
              <input
                id={descriptionId}
                type="text"
                value={row.description}
                maxLength={RELIEF_DESCRIPTION_MAX}
                placeholder="תיאור קצר (לא חובה)"
                onChange={(event) => update(index, { description: event.target.value })}
                className={inputClasses}
              />
              <div className="flex flex-wrap items-center gap-4 text-sm">
                <label className="flex items-center gap-2">
                  <input
                    type="checkbox"
                    checked={row.alsoInterim}
                    onChange={(event) => update(index, { alsoInterim: event.target.checked })}
                  />
                  התבקש גם כסעד זמני
                </label>
                <span className="flex items-center gap-2">
                  <label htmlFor={statusId}>מצב התחלתי:</label>
                  <select
                    id={statusId}
                    value={row.initialStatus}
                    onChange={(event) => update(index, { initialStatus: event.target.value as InitialReliefStatus })}
                    className="rounded-md border border-line bg-surface px-2 py-1"
                  >
                    {INITIAL_STATUS_CHOICES.map((choice) => (
                      <option key={choice.value} value={choice.value}>
                        {choice.label}
                      </option>
                    ))}
                  </select>
                </span>
              </div>
            </li>
          );
        })}
      </ul>
      <button
        type="button"
        disabled={rows.length >= RELIEF_ROWS_MAX}
        onClick={() => onChange([...rows, newReliefRow(newId, rows.length)])}
        className={`${smallButton} font-medium text-accent disabled:opacity-50`}
      >
        + הוסף סעד
      </button>
    </section>
  );
}

export default function NewCasePage() {
  const navigate = useNavigate();
  const [step, setStep] = useState(1);
  const [form, setForm] = useState<NewCaseForm>(() => initialForm(newId));
  const [startForm] = useState(form);
  useAskBeforeLeaving(form !== startForm);
  const [saving, setSaving] = useState(false);
  const [saveError, setSaveError] = useState<string | undefined>();
  const vocabulary = procedureVocabulary(form.procedureType);
  // A new step takes the keyboard focus, so that moving on or back never drops it on the page body and a
  // screen reader announces the step.
  const stepRef = useRef<HTMLElement>(null);
  const stepShown = useRef(step);
  useEffect(() => {
    if (stepShown.current === step) return;
    stepShown.current = step;
    stepRef.current?.focus({ preventScroll: true });
  }, [step]);
  // A failed save gives the keyboard back to the save button (disabling it while saving took the focus away).
  const saveButtonRef = useRef<HTMLButtonElement>(null);
  const [failedSaves, setFailedSaves] = useState(0);
  useEffect(() => {
    if (failedSaves > 0) saveButtonRef.current?.focus({ preventScroll: true });
  }, [failedSaves]);
  const set = (patch: Partial<NewCaseForm>) => setForm((current) => ({ ...current, ...patch }));
  // A typed date that is not a whole, real day has no value; it is kept here as invalid so that saving
  // is refused instead of storing the case without the date the user typed.
  const [invalidDates, setInvalidDates] = useState({ filing: false, served: false, given: false, due: false });
  const [dateSaveTried, setDateSaveTried] = useState(false);
  const setDate = (which: DateKey, next: DateInputValue) => {
    setInvalidDates((current) => ({ ...current, [which]: next.invalid }));
    set({ [DATE_KEYS[which]]: next.value });
  };
  const isCivil = form.procedureType === 'civil_claim';
  const filingProblem = filingDateProblem(form.filingDate);
  const servedProblem = isCivil ? claimServedDateProblem(form.claimServedDate, form.filingDate) : undefined;
  const orderGivenOn: DateInputValue = { value: form.responseOrderedOn, invalid: invalidDates.given };
  const orderGivenProblem = dayProblem('given', orderGivenOn.value);
  const invalidDateFieldId = (): string | undefined => {
    if (invalidDates.filing || filingProblem) return 'filing-date';
    if (isCivil && (invalidDates.served || servedProblem)) return 'claim-served-date';
    if (form.proceduralState === 'response_ordered' && (invalidDates.given || orderGivenProblem)) return 'response-ordered-on';
    if (form.proceduralState === 'response_ordered' && invalidDates.due) return 'response-due-date';
    return undefined;
  };
  const amountTooLarge = claimAmountTooLarge(form);

  // The note about a date to fix goes once no date needs fixing.
  const shownSaveError = saveError === DATE_TO_FIX_TEXT && !invalidDateFieldId() ? undefined : saveError;

  const save = async () => {
    const badDate = invalidDateFieldId();
    if (badDate) {
      setDateSaveTried(true);
      setSaveError(DATE_TO_FIX_TEXT);
      document.getElementById(badDate)?.focus();
      return;
    }
    setSaving(true);
    setSaveError(undefined);
    const problem = formProblem(form);
    if (problem) {
      setSaveError(problem);
      setSaving(false);
      return;
    }
    const caseId = newId('case');
    const built = buildCase(form, caseId, newId('ev'), nowIso);
    const orderId = newId('ev');
    const order = (recordedAt: string) =>
      buildResponseOrder(form, caseId, orderId, recordedAt, built.orderedRespondentIds);
    // What is stored must also pass the checks a restore applies to it.
    const valid =
      caseRecordSchema.safeParse(built.caseRecord).success &&
      caseEventSchema.safeParse(built.firstEvent).success &&
      (!built.responseOrdered || caseEventSchema.safeParse(order(nowIso())).success);
    if (!valid) {
      setSaveError(SAVE_FAILED_TEXT);
      setSaving(false);
      return;
    }
    try {
      await caseRepository.createCase(built.caseRecord, built.firstEvent);
      if (built.responseOrdered) await caseRepository.addEvent(order(nowIso()));
    } catch {
      // Leave no half-made case behind for a retry to duplicate. The core serves commands in arrival
      // order, so this also removes a case whose creation timed out here but still completes there.
      await caseRepository.deleteCase(caseId).catch(() => undefined);
      setSaveError(SAVE_FAILED_TEXT);
      setSaving(false);
      setFailedSaves((count) => count + 1);
      return;
    }
    navigate(`/case/${caseId}`);
  };

  const chooseProcedure = (procedureType: ProcedureType) => set({ procedureType });

  const chooseProceduralState = (proceduralState: ProceduralState) =>
    setForm((current) => ({
      ...current,
      proceduralState,
      orderedRespondents:
        proceduralState === 'response_ordered' && current.orderedRespondents.length === 0
          ? current.respondents.map((row) => row.id)
          : current.orderedRespondents,
    }));

  const toggleOrdered = (rowId: string) =>
    setForm((current) => ({
      ...current,
      orderedRespondents: current.orderedRespondents.includes(rowId)
        ? current.orderedRespondents.filter((id) => id !== rowId)
        : [...current.orderedRespondents, rowId],
    }));

  const firstRespondentDefault = respondentDefault(form, 0);

  return (
    <main className="mx-auto max-w-3xl space-y-6 px-4 pt-6 pb-32 lg:px-8">
      <header className="space-y-2">
        <BackLink to="/">חזרה</BackLink>
        <h1 className="text-2xl font-bold">הליך חדש</h1>
      </header>
      <StepIndicator step={step} />

      {step === 1 && (
        <section ref={stepRef} tabIndex={-1} aria-label={STEP_NAMES[0]} className="space-y-5 rounded-lg border border-line bg-surface p-5">
          <Field label="כינוי להליך (לזיהוי אצלך בלבד, לא חובה)" htmlFor="case-alias">
            <input
              id="case-alias"
              type="text"
              value={form.alias}
              maxLength={ALIAS_MAX}
              placeholder="לדוגמה: תביעה חוזית — ספק"
              onChange={(event) => set({ alias: event.target.value })}
              className={inputClasses}
            />
          </Field>
          <fieldset className="space-y-2">
            <legend className="text-sm font-semibold">סוג ההליך (חובה)</legend>
            <p className="text-xs text-ink-soft">קובע את מונחי הכתבים המתאימים (למשל "כתב תשובה" מול "תגובה").</p>
            <div role="radiogroup" aria-label="סוג ההליך" className="grid gap-2 sm:grid-cols-2">
              {PROCEDURE_CHOICES.map((choice) => (
                <label
                  key={choice.value}
                  className={`flex cursor-pointer items-start gap-2 rounded-md border p-3 ${
                    form.procedureType === choice.value ? 'border-accent bg-accent-soft' : 'border-line'
                  }`}
                >
                  <input
                    type="radio"
                    name="procedure-type"
                    value={choice.value}
                    checked={form.procedureType === choice.value}
                    onChange={() => chooseProcedure(choice.value)}
                    className="mt-1"
                  />
                  <span>
                    <span className="block font-medium">{choice.label}</span>
                    <span className="block text-xs text-ink-soft">{choice.description}</span>
                  </span>
                </label>
              ))}
            </div>
          </fieldset>
          <Field label="ערכאה (לא חובה)" htmlFor="case-court">
            <input
              id="case-court"
              type="text"
              value={form.court}
              maxLength={COURT_MAX}
              placeholder="לדוגמה: בית המשפט לעניינים מנהליים בירושלים"
              onChange={(event) => set({ court: event.target.value })}
              className={inputClasses}
            />
          </Field>
        </section>
      )}

      {step === 2 && (
        <section ref={stepRef} tabIndex={-1} aria-label={STEP_NAMES[1]} className="space-y-6 rounded-lg border border-line bg-surface p-5">
          <p className="text-xs text-ink-soft">
            {`מומלץ להשתמש בכינויים ("${firstRespondentDefault}", "סעד א'") ולא בשמות או מספרי תיק אמיתיים.`}
          </p>
          <PartyList side="petitioner" form={form} rows={form.petitioners} onChange={(petitioners) => set({ petitioners })} />
          <PartyList side="respondent" form={form} rows={form.respondents} onChange={(respondents) => set({ respondents })} />
          <ReliefList rows={form.reliefs} onChange={(reliefs) => set({ reliefs })} />
        </section>
      )}

      {step === 3 && (
        <section ref={stepRef} tabIndex={-1} aria-label={STEP_NAMES[2]} className="space-y-5 rounded-lg border border-line bg-surface p-5">
          <label className="flex items-center gap-2 text-sm">
            <input
              type="checkbox"
              checked={form.interimRequested}
              onChange={(event) => set({ interimRequested: event.target.checked })}
            />
            {form.procedureType === 'civil_claim' ? 'קיימת בקשה לסעד זמני בתביעה' : 'קיימת בקשה לסעד זמני בעתירה'}
          </label>
          <DateField
            id="filing-date"
            label="תאריך הגשה (לא חובה)"
            value={{ value: form.filingDate, invalid: invalidDates.filing }}
            onChange={(next) => setDate('filing', next)}
            error={filingProblem}
            showInvalid={dateSaveTried}
          />
          {isCivil && (
            <ClaimServiceFields
              id="claim-served-date"
              served={{ value: form.claimServedDate, invalid: invalidDates.served }}
              onServedChange={(next) => setDate('served', next)}
              servedProblem={servedProblem}
              showInvalid={dateSaveTried}
              medicalNegligence={form.medicalNegligence}
              onMedicalNegligenceChange={(medicalNegligence) => set({ medicalNegligence })}
            />
          )}
          {isCivil && (
            <Field label='סכום התביעה בש"ח (לא חובה)' htmlFor="claim-amount">
              <input
                id="claim-amount"
                type="text"
                dir="ltr"
                inputMode="decimal"
                value={showAmount(form.claimAmountText)}
                placeholder="לדוגמה: 120,000"
                aria-invalid={amountTooLarge || undefined}
                aria-describedby={amountTooLarge ? 'claim-amount-error' : undefined}
                onChange={(event) => set({ claimAmountText: cleanAmountText(event.target.value) })}
                className={`${inputClasses} max-w-xs text-left`}
              />
              {amountTooLarge && (
                <p id="claim-amount-error" role="alert" className="text-sm text-danger-dark">
                  {CLAIM_AMOUNT_TOO_LARGE_TEXT}
                </p>
              )}
              <p className="text-xs text-ink-soft">
                משמש להערכה גסה בלבד של הערכאה המוסמכת (שלום/מחוזי/תביעות קטנות) — לא קביעה משפטית.
              </p>
            </Field>
          )}
          <Field label="מצב דיוני נוכחי" htmlFor="procedural-state">
            <select
              id="procedural-state"
              value={form.proceduralState}
              onChange={(event) => chooseProceduralState(event.target.value as ProceduralState)}
              className={`${inputClasses} max-w-md`}
            >
              <option value="none">טרם ניתנה החלטה</option>
              <option value="response_ordered">{`כבר ניתנה החלטה המורה על ${vocabulary.responseDirectiveLabel}`}</option>
            </select>
          </Field>
          {form.proceduralState === 'response_ordered' && (
            <div className="space-y-4 rounded-md border border-line-soft p-4">
              <div className="space-y-2">
                <p id="ordered-respondents-label" className="text-sm font-semibold">
                  מי נדרש להגיב
                </p>
                <div role="group" aria-labelledby="ordered-respondents-label" className="flex flex-wrap gap-2">
                  {form.respondents.map((row, index) => {
                    const pressed = form.orderedRespondents.includes(row.id);
                    return (
                      <button
                        key={row.id}
                        type="button"
                        aria-pressed={pressed}
                        onClick={() => toggleOrdered(row.id)}
                        className={`max-w-full rounded-md border px-3 py-1 text-start text-sm [overflow-wrap:anywhere] ${
                          pressed ? 'border-accent bg-accent text-white' : 'border-line bg-surface hover:bg-surface-sunken'
                        }`}
                      >
                        <bdi>{shownRespondentLabel(form, index)}</bdi>
                      </button>
                    );
                  })}
                </div>
              </div>
              <DateField
                id="response-ordered-on"
                label={EVENT_DAY_TEXTS.given.label}
                hint={EVENT_DAY_TEXTS.given.hint}
                value={orderGivenOn}
                onChange={(next) => setDate('given', next)}
                error={orderGivenProblem}
                showInvalid={dateSaveTried}
              />
              <DateField
                id="response-due-date"
                label="מועד שנקבע בהחלטה (לא חובה)"
                value={{ value: form.responseDueDate, invalid: invalidDates.due }}
                onChange={(next) => setDate('due', next)}
                showInvalid={dateSaveTried}
              />
            </div>
          )}
          <div className="space-y-1 rounded-md bg-surface-sunken p-4">
            <h2 className="text-sm font-semibold">סיכום לפני יצירה</h2>
            <p data-testid="new-case-summary" className="text-sm">
              {summaryText(form)}
            </p>
          </div>
        </section>
      )}

      <div className="fixed inset-x-0 bottom-0 z-40 border-t border-line bg-surface/95 px-4 py-3 shadow-lg lg:start-52">
        <div className="mx-auto flex max-w-3xl items-end justify-between gap-4">
          <div>{step > 1 && <BackButton onClick={() => setStep(step - 1)}>חזרה</BackButton>}</div>
          <div className="flex flex-col items-end gap-1">
            {step === 3 && shownSaveError && (
              <p role="alert" className="max-w-md text-sm text-danger">
                {shownSaveError}
              </p>
            )}
            {step < 3 ? (
              <button
                type="button"
                onClick={() => setStep(step + 1)}
                className="inline-flex items-center gap-1 rounded-md bg-accent px-4 py-2 font-medium text-white hover:bg-accent-dark"
              >
                המשך
                <ChevronLeftIcon />
              </button>
            ) : (
              <button
                ref={saveButtonRef}
                type="button"
                disabled={saving}
                onClick={() => void save()}
                className="rounded-md bg-accent px-4 py-2 font-medium text-white hover:bg-accent-dark disabled:opacity-60"
              >
                {saving ? 'יוצר…' : 'צור הליך'}
              </button>
            )}
          </div>
        </div>
      </div>
    </main>
  );
}
