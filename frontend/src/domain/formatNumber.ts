// Amounts and counts as the screens print them: the digits of an amount grouped by thousands, and
// Hebrew count phrases ("אין סעדים", "סעד אחד", "שלושה סעדים", "שלוש הוראות", "11 סעדים").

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

/** The grammatical gender of a counted noun: it picks the number words from two to ten. */
export type NounGender = 'masculine' | 'feminine';

const NUMBER_WORDS: Readonly<Record<NounGender, readonly string[]>> = {
  // Indexed by the count; the forms stand before the noun ("שני מסמכים", "שתי הוראות").
  masculine: ['', '', 'שני', 'שלושה', 'ארבעה', 'חמישה', 'שישה', 'שבעה', 'שמונה', 'תשעה', 'עשרה'],
  feminine: ['', '', 'שתי', 'שלוש', 'ארבע', 'חמש', 'שש', 'שבע', 'שמונה', 'תשע', 'עשר'],
};

/**
 * A Hebrew count phrase, the one rule for every count the program shows: "אין" and the plural noun
 * for 0, the singular phrase for 1, the number word and the plural noun from 2 to 10 (in the noun's
 * gender: "שלושה מסמכים", "שלוש הוראות"), and the digits, grouped by thousands, and the plural noun
 * for any other count ("11 סעדים", "1,200 הליכים").
 */
export function countPhrase(
  count: number,
  pluralNoun: string,
  singularPhrase: string,
  gender: NounGender = 'masculine',
): string {
  if (count === 0) return `אין ${pluralNoun}`;
  if (count === 1) return singularPhrase;
  const word = Number.isInteger(count) && count > 1 && count <= 10 ? NUMBER_WORDS[gender][count] : undefined;
  return `${word ?? countDigits(count)} ${pluralNoun}`;
}

/** A count in digits, grouped by thousands (1200 prints as 1,200). */
export function countDigits(count: number): string {
  return Number.isInteger(count) && count >= 0 ? formatAmount(String(count)) : String(count);
}

/** The singular when the count is 1, else the plural. */
export function pickByCount<T>(count: number, singular: T, plural: T): T {
  return count === 1 ? singular : plural;
}
