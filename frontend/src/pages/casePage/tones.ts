// Text and edge colours of the tones the case page's labels and attention lines carry.

import type { Tone } from '../../domain/types';

export const TONE_TEXT_CLASSES: Readonly<Record<Tone, string>> = {
  neutral: 'text-ink-soft',
  success: 'text-success-dark',
  warn: 'text-warn-dark',
  danger: 'text-danger-dark',
};

export const TONE_EDGE_CLASSES: Readonly<Record<Tone, string>> = {
  neutral: 'border-r-line',
  success: 'border-r-success-dark',
  warn: 'border-r-warn',
  danger: 'border-r-danger',
};

/** Buttons and links of the panels: small, quiet, with the shared focus ring. */
export const PANEL_BUTTON_CLASSES =
  'rounded-md border border-line bg-surface px-2.5 py-1 text-sm text-ink hover:bg-surface-sunken disabled:opacity-60';

/** What a computed date that stepped over a year without recess data adds, so nobody trusts it blindly. */
export const YEAR_DATA_MISSING_TEXT = 'מועדי הפגרות של השנה אינם ידועים: יש לבדוק את המועד.';
