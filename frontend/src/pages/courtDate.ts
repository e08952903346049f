// The field of the day the court gave a decision or an order, or held a hearing, wherever such an event
// is recorded (the add-event dialog, the new-case wizard's order to respond): its texts and its one rule,
// never a day after today. The day is only where the event is dated and listed: no due date counts from it.

import type { DateInputValue } from '../components/DateField';
import type { CourtDateKind } from '../domain/eventCatalog';
import { todayLocal } from '../domain/localDate';

export const COURT_DATE_TEXTS: Readonly<Record<CourtDateKind, { label: string; hint: string; futureText: string }>> = {
  given: {
    label: 'ניתן ביום',
    hint: 'לא חובה. בלי תאריך, ההחלטה מוצגת ביום שבו נרשמה כאן. מועדים אינם נספרים מתאריך זה.',
    futureText: 'התאריך מאוחר מהיום. יש להזין את היום שבו ניתנה ההחלטה בפועל.',
  },
  held: {
    label: 'התקיים ביום',
    hint: 'לא חובה. בלי תאריך, הדיון מוצג ביום שבו נרשם כאן.',
    futureText: 'התאריך מאוחר מהיום. יש להזין את היום שבו התקיים הדיון; דיון שנקבע ליום שעוד לא הגיע נרשם כ"נקבע דיון".',
  },
};

/** What is wrong with the day the court gave it or held it: a day after today (the user's local day). */
export function courtDateProblem(kind: CourtDateKind, date: DateInputValue, today: string = todayLocal()): string | undefined {
  return date.value !== '' && date.value > today ? COURT_DATE_TEXTS[kind].futureText : undefined;
}
