import { describe, expect, it } from 'vitest';
import { countPhrase, digitsOnly, formatAmount, pickByCount } from '../../src/domain/formatNumber';

describe('countPhrase', () => {
  it.each([
    [0, 'אין סעדים'],
    [1, 'סעד אחד'],
    [2, 'שני סעדים'],
    [3, 'שלושה סעדים'],
    [4, 'ארבעה סעדים'],
    [5, 'חמישה סעדים'],
    [6, 'שישה סעדים'],
    [7, 'שבעה סעדים'],
    [8, 'שמונה סעדים'],
    [9, 'תשעה סעדים'],
    [10, 'עשרה סעדים'],
    [11, '11 סעדים'],
    [120, '120 סעדים'],
    [1200, '1,200 סעדים'],
  ])('%i gives %s', (count, expected) => {
    expect(countPhrase(count, 'סעדים', 'סעד אחד')).toBe(expected);
  });

  it.each([
    [0, 'אין הוראות'],
    [1, 'הוראה אחת'],
    [2, 'שתי הוראות'],
    [3, 'שלוש הוראות'],
    [4, 'ארבע הוראות'],
    [5, 'חמש הוראות'],
    [6, 'שש הוראות'],
    [7, 'שבע הוראות'],
    [8, 'שמונה הוראות'],
    [9, 'תשע הוראות'],
    [10, 'עשר הוראות'],
    [11, '11 הוראות'],
  ])('a feminine noun: %i gives %s', (count, expected) => {
    expect(countPhrase(count, 'הוראות', 'הוראה אחת', 'feminine')).toBe(expected);
  });

  it('uses the singular phrase unchanged', () => {
    expect(countPhrase(1, 'ימי איחור', 'יום איחור אחד')).toBe('יום איחור אחד');
  });
});

describe('pickByCount', () => {
  it.each([
    [0, 'ימים'],
    [1, 'יום'],
    [2, 'ימים'],
  ])('%i picks %s', (count, expected) => {
    expect(pickByCount(count, 'יום', 'ימים')).toBe(expected);
  });
});

describe('digitsOnly', () => {
  it.each([
    ['1,2a3', '123'],
    ['', ''],
    ['₪ 120,000', '120000'],
    // Only ASCII digits are kept: Arabic-Indic digits are dropped.
    ['١٢٣45', '45'],
    ['abc', ''],
  ])('digitsOnly(%j) is %j', (text, expected) => {
    expect(digitsOnly(text)).toBe(expected);
  });
});

describe('formatAmount', () => {
  it.each([
    ['', ''],
    ['0', '0'],
    ['7', '7'],
    ['999', '999'],
    ['1000', '1,000'],
    ['120000', '120,000'],
    ['1234567', '1,234,567'],
    ['1000000000', '1,000,000,000'],
    ['007', '7'],
    ['000', '0'],
    // Longer than a double holds exactly: every digit is kept.
    ['12345678901234567890', '12,345,678,901,234,567,890'],
    // Numeric text that is not a run of digits keeps the en-US form.
    ['1500.5', '1,500.5'],
    // Text that is no number is no amount.
    ['abc', ''],
    ['1,234', ''],
    [' ', ''],
  ])('formatAmount(%j) is %j', (digits, expected) => {
    expect(formatAmount(digits)).toBe(expected);
  });

  it('groups what digitsOnly keeps', () => {
    expect(formatAmount(digitsOnly('1,234,5x67'))).toBe('1,234,567');
  });
});
