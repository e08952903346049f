// Amounts and counts as the screens print them: the digits of an amount grouped by thousands, and
// Hebrew count phrases ("אין סעדים", "סעד אחד", "שלושה סעדים", "11 סעדים").

/** The text with every character that is not an ASCII digit removed. */
export function digitsOnly(text: string): string {
  return text.replace(/[^0-9]/g, '');
}

const ALL_DIGITS = /^[0-9]+$/;

/**
 * An amount with comma thousands separators (120000 prints as 120,000); the empty text for empty
 * input. A run of digits is grouped exactly, however long; other numeric text is printed in the
 * en-US form; text that is no number gives the empty text.
 */
export function formatAmount(digits: string): string {
  if (digits === '') return '';
  if (ALL_DIGITS.test(digits)) {
    const significant = digits.replace(/^0+(?=[0-9])/, '');
    return significant.replace(/\B(?=(?:[0-9]{3})+$)/g, ',');
  }
  const value = Number(digits);
  if (digits.trim() === '' || !Number.isFinite(value)) return '';
  return value.toLocaleString('en-US');
}

const NUMBER_WORDS: Readonly<Record<number, string>> = {
  2: 'שני',
  3: 'שלושה',
  4: 'ארבעה',
  5: 'חמישה',
  6: 'שישה',
  7: 'שבעה',
  8: 'שמונה',
  9: 'תשעה',
  10: 'עשרה',
};

/**
 * A Hebrew count phrase: "אין" and the plural noun for 0, the singular phrase for 1, the number word
 * and the plural noun from 2 to 10, and the digits and the plural noun for any other count.
 */
export function countPhrase(count: number, pluralNoun: string, singularPhrase: string): string {
  if (count === 0) return `אין ${pluralNoun}`;
  if (count === 1) return singularPhrase;
  const word = NUMBER_WORDS[count];
  return `${word ?? String(count)} ${pluralNoun}`;
}

/** The singular when the count is 1, else the plural. */
export function pickByCount<T>(count: number, singular: T, plural: T): T {
  return count === 1 ? singular : plural;
}
