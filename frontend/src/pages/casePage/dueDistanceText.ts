// How far a due date is from today, in the words the case page uses under every due date.

import { daysAheadText, daysLateText } from '../../domain/countTexts';
import { daysFromToday } from '../../domain/formatDate';

export interface DueDistance {
  text: string;
  /** The date has passed: shown in the danger colour and bold. */
  overdue: boolean;
}

/** "יום איחור אחד", "שלושה ימי איחור", "היום", "בעוד יום אחד"; undefined for text that is no date. */
export function dueDistanceText(date: string, now: Date = new Date()): DueDistance | undefined {
  const days = daysFromToday(date, now);
  if (days === null) return undefined;
  if (days < 0) return { text: daysLateText(-days), overdue: true };
  return { text: daysAheadText(days), overdue: false };
}
