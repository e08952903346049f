// The day an event happened, wherever it is asked (the add-event dialog, the new-case wizard's order to
// respond, the decision date of a changed due date) or read from a file: the texts of its field by what
// happened on it, and its one rule, never a day after today (the user's local calendar day). Without a
// day an event is dated by the day it was recorded. The day dates the event and orders it in the lists;
// a count starts from it only where the law counts from that day (the service of the defence, from the
// day the statement of defence was filed).

import type { EventDayKind } from './eventCatalog';
import { todayLocal } from './localDate';

export interface EventDayTexts {
  label: string;
  hint: string;
  /** Said when the day typed is after today. */
  futureText: string;
}

export const EVENT_DAY_TEXTS: Readonly<Record<EventDayKind, EventDayTexts>> = {
  filed: {
    label: 'תאריך ההגשה',
    hint: 'לא חובה. בלי תאריך, ההגשה נחשבת כאילו הוגשה ביום שבו נרשמה כאן.',
    futureText: 'תאריך ההגשה מאוחר מהיום. יש להזין את היום שבו המסמך הוגש בפועל.',
  },
  requested: {
    label: 'הוגשה ביום',
    hint: 'לא חובה. בלי תאריך, הבקשה מוצגת ביום שבו נרשמה כאן. מועדים אינם נספרים מתאריך זה.',
    futureText: 'התאריך מאוחר מהיום. יש להזין את היום שבו הוגשה הבקשה בפועל.',
  },
  withdrawn: {
    label: 'נמשך ביום',
    hint: 'לא חובה. בלי תאריך, משיכת הסעד מוצגת ביום שבו נרשמה כאן.',
    futureText: 'התאריך מאוחר מהיום. יש להזין את היום שבו נמשך הסעד בפועל.',
  },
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
  changed: {
    label: 'שונתה ביום',
    hint: 'לא חובה. בלי תאריך, השינוי מוצג ביום שבו נרשם כאן.',
    futureText: 'התאריך מאוחר מהיום. יש להזין את היום שבו הרשות שינתה את החלטתה בפועל.',
  },
  added: {
    label: 'נוסף ביום',
    hint: 'לא חובה. בלי תאריך, הוספת הצד מוצגת ביום שבו נרשמה כאן.',
    futureText: 'התאריך מאוחר מהיום. יש להזין את היום שבו נוסף הצד בפועל.',
  },
  removed: {
    label: 'נמחק או קיבל פטור ביום',
    hint: 'לא חובה. בלי תאריך, מחיקת הצד או הפטור מוצגים ביום שבו נרשמו כאן.',
    futureText: 'התאריך מאוחר מהיום. יש להזין את היום שבו הצד נמחק או קיבל פטור בפועל.',
  },
  consolidated: {
    label: 'אוחדו ביום',
    hint: 'לא חובה. בלי תאריך, איחוד ההליכים מוצג ביום שבו נרשם כאן.',
    futureText: 'התאריך מאוחר מהיום. יש להזין את היום שבו אוחדו ההליכים בפועל.',
  },
  closed: {
    label: 'נסגר ביום',
    hint: 'לא חובה. בלי תאריך, סגירת ההליך מוצגת ביום שבו נרשמה כאן.',
    futureText: 'התאריך מאוחר מהיום. יש להזין את היום שבו נסגר ההליך בפועל.',
  },
};

/**
 * The one rule of every day the user enters for something that already happened (an event's day, the
 * case's filing date, the service of a civil claim): a day (YYYY-MM-DD) after today, the user's local
 * calendar day, has not come yet. No day ('') breaks nothing.
 */
export function isAfterToday(day: string, today: string = todayLocal()): boolean {
  return day !== '' && day > today;
}

/** What is wrong with a day of this kind (YYYY-MM-DD, or '' for none): a day after today. */
export function dayProblem(kind: EventDayKind, day: string, today: string = todayLocal()): string | undefined {
  return isAfterToday(day, today) ? EVENT_DAY_TEXTS[kind].futureText : undefined;
}
