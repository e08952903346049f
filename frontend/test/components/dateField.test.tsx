// @vitest-environment jsdom
// The shared date field: a half-typed date (the engine's badInput, simulated here) is reported as invalid,
// never as "no date"; its message shows at the field once left; a reset by the form clears what was typed.
import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import {
  DATE_FIELD_INVALID_MESSAGE,
  DateField,
  EMPTY_DATE_INPUT,
  dateInput,
  hasInvalidDate,
  type DateInputValue,
} from '../../src/components/DateField';

afterEach(() => cleanup());

/**
 * Puts the input in the state the engine leaves it in while a typed date is incomplete: its value is ''
 * and badInput is set, until a script writes its value.
 */
function typeHalfDate(input: HTMLInputElement) {
  const own = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!;
  let halfTyped = false;
  Object.defineProperty(input, 'validity', { configurable: true, get: () => ({ badInput: halfTyped }) });
  Object.defineProperty(input, 'value', {
    configurable: true,
    get: () => own.get!.call(input),
    set: (text: string) => {
      halfTyped = false;
      own.set!.call(input, text);
    },
  });
  input.value = '';
  halfTyped = true;
  fireEvent.input(input);
}

function Form({ seen }: { seen: DateInputValue[] }) {
  const [value, setValue] = useState<DateInputValue>(dateInput('2026-03-15'));
  return (
    <>
      <DateField
        id="due"
        label="מועד"
        value={value}
        onChange={(next) => {
          seen.push(next);
          setValue(next);
        }}
      />
      <button type="button" onClick={() => setValue(EMPTY_DATE_INPUT)}>
        נקה
      </button>
    </>
  );
}

describe('DateField', () => {
  it('reports a half-typed date as invalid, shows the message once left, and a reset clears the input', () => {
    const seen: DateInputValue[] = [];
    render(<Form seen={seen} />);
    const input = screen.getByLabelText('מועד') as HTMLInputElement;
    expect(input.value).toBe('2026-03-15');

    typeHalfDate(input);
    expect(seen.at(-1)).toEqual({ value: '', invalid: true });
    // Not while typing.
    expect(screen.queryByText(DATE_FIELD_INVALID_MESSAGE)).toBeNull();
    fireEvent.blur(input);
    const message = screen.getByText(DATE_FIELD_INVALID_MESSAGE);
    expect(input.getAttribute('aria-invalid')).toBe('true');
    expect(input.getAttribute('aria-describedby')?.split(' ')).toContain(message.id);

    // The form clears the field: the half-typed date goes from the input too.
    fireEvent.click(screen.getByRole('button', { name: 'נקה' }));
    expect(input.validity.badInput).toBe(false);
    expect(input.value).toBe('');
    expect(screen.queryByText(DATE_FIELD_INVALID_MESSAGE)).toBeNull();
  });

  it.each([
    [undefined, EMPTY_DATE_INPUT],
    ['', EMPTY_DATE_INPUT],
    ['2028-02-29', { value: '2028-02-29', invalid: false }],
    ['2026-02-29', { value: '', invalid: true }],
    ['15.3.2026', { value: '', invalid: true }],
  ])('a stored %s becomes %o', (stored, expected) => {
    expect(dateInput(stored)).toEqual(expected);
    expect(hasInvalidDate(EMPTY_DATE_INPUT, dateInput(stored))).toBe(expected.invalid);
  });

  it.each([
    ['a whole date', dateInput('2026-10-04'), '4.10.2026'],
    ['the first of the month', dateInput('2027-01-01'), '1.1.2027'],
    ['no date', EMPTY_DATE_INPUT, undefined],
    ['a date typed wrong', { value: '', invalid: true }, undefined],
  ])('shows %s beside the field in the program\'s form, as part of its description', (_name, value, shown) => {
    render(<DateField id="d" label="תאריך" value={value} onChange={() => undefined} />);
    const input = screen.getByLabelText('תאריך');
    const described = (input.getAttribute('aria-describedby') ?? '')
      .split(' ')
      .filter(Boolean)
      .map((id) => document.getElementById(id)?.textContent);
    expect(described).toEqual(shown === undefined ? [] : [shown]);
    if (shown !== undefined) expect(input.parentElement?.textContent).toBe(shown);
  });
});
