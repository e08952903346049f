// The one date field of the program: a native date input that never loses a typed date, with the chosen
// date written beside it in the program's own form (16.9.2026), since the input itself follows the
// browser's language (month/day/year in English: "10/04/2026" is 4 October). When the typed text is incomplete or is not a real day the input's own value
// is empty; the field then reports the date as invalid, so a form refuses to save instead of storing
// "no date" for a date the user typed, and tells the user why at the field.

import { useEffect, useId, useRef, useState, type ReactNode } from 'react';
import { isIsoDate } from '../domain/localDate';
import { formatDate } from '../domain/formatDate';

export interface DateInputValue {
  /** '' or a real calendar date written YYYY-MM-DD. */
  value: string;
  /** The user typed something that is not a whole, real date (or lies outside the field's range). */
  invalid: boolean;
}

export const EMPTY_DATE_INPUT: DateInputValue = Object.freeze({ value: '', invalid: false });

/** The field's value for a stored date ('' or absent: no date). */
export function dateInput(iso?: string): DateInputValue {
  if (iso === undefined || iso === '') return EMPTY_DATE_INPUT;
  return isIsoDate(iso) ? { value: iso, invalid: false } : { value: '', invalid: true };
}

export const DATE_FIELD_INVALID_MESSAGE = 'התאריך אינו שלם או שאינו תאריך קיים. יש להזין יום, חודש ושנה.';

/** Years a date of a court proceeding can fall in; beyond them a typed year is a slip ("26" for 2026). */
export const DATE_FIELD_MIN = '1900-01-01';
export const DATE_FIELD_MAX = '2199-12-31';

export function dateOutOfRangeMessage(min: string, max: string): string {
  return `התאריך צריך להיות בין ${formatDate(min)} ל-${formatDate(max)}.`;
}

/** Whether a whole date lies outside the years a date field takes (the empty text does not). */
export function dateOutOfRange(value: string, min: string = DATE_FIELD_MIN, max: string = DATE_FIELD_MAX): boolean {
  return value !== '' && (value < min || value > max);
}

export function hasInvalidDate(...values: DateInputValue[]): boolean {
  return values.some((entry) => entry.invalid);
}

type Problem = 'none' | 'invalid' | 'range';

/** What the input holds now: its value, or why it holds none. */
function readInput(input: HTMLInputElement, min: string, max: string): { next: DateInputValue; problem: Problem } {
  const raw = input.value;
  if (input.validity.badInput || (raw !== '' && !isIsoDate(raw))) {
    return { next: { value: '', invalid: true }, problem: 'invalid' };
  }
  if (dateOutOfRange(raw, min, max)) return { next: { value: '', invalid: true }, problem: 'range' };
  return { next: raw === '' ? EMPTY_DATE_INPUT : { value: raw, invalid: false }, problem: 'none' };
}

export interface DateFieldProps {
  id: string;
  label: ReactNode;
  value: DateInputValue;
  onChange(next: DateInputValue): void;
  required?: boolean;
  min?: string;
  max?: string;
  hint?: ReactNode;
  /** A message of the form about this field (shown below it, marks it invalid). */
  error?: string | undefined;
  disabled?: boolean;
  /** Show the invalid-date message even before the field lost focus (after a save attempt). */
  showInvalid?: boolean;
  /** Classes of the input itself (its width). */
  inputClassName?: string;
  /** Classes of the wrapper. */
  className?: string;
}

const INPUT_CLASSES =
  'block w-full max-w-xs rounded-md border bg-surface px-3 py-2 text-sm focus:border-accent disabled:opacity-60';

export function DateField({
  id,
  label,
  value,
  onChange,
  required,
  min = DATE_FIELD_MIN,
  max = DATE_FIELD_MAX,
  hint,
  error,
  disabled,
  showInvalid,
  inputClassName,
  className,
}: DateFieldProps) {
  const hintId = useId();
  const messageId = useId();
  const shownId = useId();
  const inputRef = useRef<HTMLInputElement>(null);
  const [left, setLeft] = useState(false);
  const [problem, setProblem] = useState<Problem>('none');
  // What the input itself holds. While the date is invalid the input keeps it (a year typed digit by digit
  // passes through 0002 and 0020); writing the reported '' back would wipe what the user is typing.
  const [raw, setRaw] = useState(value.value);

  // The form set the field to a whole value (or to no date, a reset) while the input still holds a
  // half-typed date: the input shows what the form holds, so what is seen is what is saved.
  useEffect(() => {
    const input = inputRef.current;
    if (!input || value.invalid || !input.validity.badInput) return;
    input.value = value.value;
    setRaw(value.value);
    setProblem('none');
  }, [value.value, value.invalid]);

  // The input's own value stays '' while a typed date is incomplete, so a change of it is not the only
  // signal: every input, change, key and blur reads the input's validity again.
  const sync = () => {
    const input = inputRef.current;
    if (!input) return;
    const read = readInput(input, min, max);
    if (read.problem !== problem) setProblem(read.problem);
    if (input.value !== raw) setRaw(input.value);
    if (read.next.value !== value.value || read.next.invalid !== value.invalid) onChange(read.next);
  };

  const invalidShown = value.invalid && (left || Boolean(showInvalid));
  const message = error
    ? error
    : invalidShown
      ? problem === 'range'
        ? dateOutOfRangeMessage(min, max)
        : DATE_FIELD_INVALID_MESSAGE
      : undefined;
  // The chosen date as the program writes dates, only for a whole, real date.
  const shown = !value.invalid && value.value !== '' ? formatDate(value.value) : undefined;
  const describedBy = [hint ? hintId : undefined, shown ? shownId : undefined, message ? messageId : undefined]
    .filter(Boolean)
    .join(' ');

  return (
    <div className={`space-y-1 ${className ?? ''}`}>
      <label htmlFor={id} className="block text-sm font-semibold">
        {label}
      </label>
      {hint && (
        <p id={hintId} className="text-xs text-ink-soft">
          {hint}
        </p>
      )}
      <div className="flex flex-wrap items-center gap-x-3 gap-y-1">
        <input
          ref={inputRef}
          id={id}
          type="date"
          value={value.invalid ? raw : value.value}
          min={min}
          max={max}
          required={required}
          disabled={disabled}
          aria-invalid={message ? true : undefined}
          aria-describedby={describedBy || undefined}
          onChange={sync}
          onInput={sync}
          onKeyUp={sync}
          onBlur={() => {
            sync();
            setLeft(true);
          }}
          className={`${INPUT_CLASSES} ${message ? 'border-danger' : 'border-line'} ${inputClassName ?? ''}`}
        />
        {shown && (
          <span id={shownId} className="text-sm text-ink-soft tabular-nums">
            {shown}
          </span>
        )}
      </div>
      <div aria-live="polite">
        {message && (
          <p id={messageId} className="text-sm text-danger-dark">
            {message}
          </p>
        )}
      </div>
    </div>
  );
}
