// The help topics, grouped, and the texts of the five tutorial steps. Two topics and the last step
// speak differently inside the application window (data on this computer, documents) and in a browser
// (data in the browser, no documents); the documents group exists only in the window.

import type { NavigateFunction } from 'react-router';

export type HelpTopicId =
  | 'openCase'
  | 'recordDecision'
  | 'recordFiling'
  | 'calendarExport'
  | 'editDueDate'
  | 'addStage'
  | 'dateSources'
  | 'recessTreatment'
  | 'documentsOpen'
  | 'documentsUpload'
  | 'documentsManage'
  | 'documentsSearch'
  | 'viewLock'
  | 'backupRestore'
  | 'dataStorage'
  | 'limitations';

export interface HelpTopic {
  id: HelpTopicId;
  title: string;
  body: string;
  example?: string;
  actionLabel?: string;
  action?: (navigate: NavigateFunction) => void;
  /** The tutorial step (from 0) that shows this topic. */
  tutorialStepId?: number;
}

export interface HelpGroup {
  id: 'gettingStarted' | 'datesTimeline' | 'documentsCenter' | 'dataBackupLimits';
  label: string;
  topics: HelpTopic[];
}

export const DATES_TUTORIAL_STEP = 3;
export const DATA_TUTORIAL_STEP = 4;

export function helpGroups(isDesktop: boolean): HelpGroup[] {
  const groups: HelpGroup[] = [
    {
      id: 'gettingStarted',
      label: 'תחילת עבודה',
      topics: [
        {
          id: 'openCase',
          title: 'פתיחת הליך',
          body: 'בסרגל הצד, "הליך חדש" פותח אשף שמבקש כינוי להליך, את סוג ההליך, ובהמשך שלביו את הצדדים והסעדים. פרטים חסרים, כמו תאריך ההגשה, אפשר להשלים מאוחר יותר מתפריט "⋯" שבכותרת התיק.',
          actionLabel: 'פתיחת הליך חדש',
          action: (navigate) => void navigate('/new'),
        },
        {
          id: 'recordDecision',
          title: 'תיעוד החלטה',
          body: 'בתוך תיק, לוחצים על "+ הוסף התפתחות" ובוחרים "בית המשפט נתן החלטה".',
          example:
            'החלטה אחת יכולה לכלול כמה הוראות בבת אחת (הוראה אחת למשיבים 1 עד 3 והוראה נפרדת למשיב 4). כל הוראה נרשמת בנפרד באותו תהליך, ולא כאירועים נפרדים.',
        },
        {
          id: 'recordFiling',
          title: 'תיעוד מסמך שהוגש',
          body: 'לוחצים על "+ הוסף התפתחות" ובוחרים "צד הגיש מסמך". יש לבחור מי הגיש ואת סוג המסמך.',
          example:
            'כשסוג המסמך אינו תואם את ההוראה שנבחרה, המערכת מתריעה ומבקשת אישור מפורש (תיבת סימון) לפני שההוראה מסומנת כמקוימת. הגשה של צד אחד לעולם אינה מסמנת צדדים אחרים כמי שקיימו את ההוראה.',
        },
      ],
    },
    {
      id: 'datesTimeline',
      label: 'מועדים ולוח זמנים',
      topics: [
        {
          id: 'calendarExport',
          title: 'הוספת מועדים ליומן',
          body: 'בחלונית "דורש פעולה", "הוספת כל המועדים ליומן" מוריד קובץ ‎.ics אחד עם כל המועדים הפעילים של התיק, לתוכנות היומן הנפוצות. מועד מחושב מסומן ביומן כ"צפי אוטומטי לבדיקה", ובתיאורו אזהרה לאמת אותו. מועד בודד אפשר להוסיף מהשורה שלו.',
          tutorialStepId: DATES_TUTORIAL_STEP,
        },
        {
          id: 'editDueDate',
          title: 'עריכת מועד',
          body: 'כל מועד, מחושב או שנקבע, ניתן לעריכה ב"ערוך מועד", והמועדים התלויים שישתנו מוצגים לפני השמירה. מועד חדש להוראה חל על הצדדים שטרם פעלו: צד שכבר קיים את ההוראה אינו מקבל ארכה, וצד שקיבל ארכה משלו שומר עליה, אלא אם תסמן שהשינוי יחול גם עליו.',
          example:
            'עריכת מועד כתב ההגנה מזיזה את כתב התשובה התלוי בו, אך לא ישיבת קדם-משפט שנקבעה בנפרד בהחלטת בית המשפט.',
          tutorialStepId: DATES_TUTORIAL_STEP,
        },
        {
          id: 'addStage',
          title: 'הוספת שלב לציר',
          body: 'ציר הזמנים הצפוי של תביעה אזרחית אינו רשימה סגורה: "+ הוסף שלב" מוסיף שלב עם שם, תיאור, צד אחראי, מקור ותלות בשלב קודם.',
          example: 'אפשר להוסיף שלב גם מהוראה קיימת בחלונית "דורש פעולה", באמצעות "הוסף ללוח הזמנים".',
          tutorialStepId: DATES_TUTORIAL_STEP,
        },
        {
          id: 'dateSources',
          title: 'משמעות מקורות המועד',
          body: 'לכל מועד אחד משלושה מקורות: "מחושב" - נגזר מכלל בתקנות שאומת מול הנוסח הרשמי; "נקבע בהחלטה" - הוזן במפורש כמועד שקבע בית המשפט בהחלטה; "עודכן ידנית" - שונה על ידך ללא מקור משפטי מסוים.',
          example: '"תזכורת פנימית" - תאריך לזכרונך בלבד, לא מועד רשמי.',
          tutorialStepId: DATES_TUTORIAL_STEP,
        },
        {
          id: 'recessTreatment',
          title: 'יחס לפגרת בית המשפט',
          body: 'כברירת מחדל, ימי פגרת בית המשפט אינם נמנים במועד מחושב (לפי תקנה 179(ב)), והמועד נדחה בהתאם. בכל תיק אפשר לבחור למנות אותם.',
          example: '"פרטי חישוב" שליד כל מועד מחושב מציג כמה ימים הוסיפה הפגרה ובאיזה טווח תאריכים.',
          tutorialStepId: DATES_TUTORIAL_STEP,
        },
      ],
    },
  ];

  if (isDesktop) {
    groups.push({
      id: 'documentsCenter',
      label: 'מסמכים והחלטות',
      topics: [
        {
          id: 'documentsOpen',
          title: 'מרכז המסמכים של התיק',
          body: 'הפריט "מסמכים" בסרגל הצד פותח את מסך כל קובצי ה-PDF מכל התיקים. בתוך תיק, מרכז המסמכים נפתח מהכפתור הגלוי "מסמכי התיק" שבכותרת.',
          example:
            'תוצאת חיפוש פותחת את ה-PDF במרכז המסמכים של התיק שלו. אל מסמך אפשר להגיע גם מאירוע בהיסטוריה, או מתג המסמכים המשויכים שליד הוראה או סעד.',
        },
        {
          id: 'documentsUpload',
          title: 'העלאת מסמך PDF',
          body: 'בכותרת כל תיק יש כפתור גלוי "+ הוספת PDF". אפשר להוסיף קבצים גם מ"מסמכים" לאחר בחירת תיק, ממרכז המסמכים, או לצרף אותם להחלטה בעת הוספת אירוע. כל קובץ נשמר פעם אחת בכספת המוצפנת ומוצג בכל מקום שאליו הוא משויך.',
          example:
            'אפשר לבחור קובץ אחד או כמה קבצים בבת אחת; הם מוצגים ברשימה לפני השמירה, וקובץ שנבחר בטעות אפשר להסיר.',
        },
        {
          id: 'documentsManage',
          title: 'צפייה, עריכה ומחיקה',
          body: 'כותרת המסמך או "פתיחת PDF" מציגים אותו בתוך היישום. התפריט "פעולות" עורך כותרת, סוג, תאריך, תגיות ושיוכים בלי להעלות את הקובץ מחדש.',
          example: 'מחיקת מסמך מחייבת אישור מפורש בשורה שלו, ואי אפשר לבטל אותה ב"בטל פעולה".',
        },
        {
          id: 'documentsSearch',
          title: 'חיפוש וסינון מסמכים',
          body: 'המסך "מסמכים" מחפש בכל התיקים, בנפרד מרשימת ההליכים: בכותרת, בשם הקובץ, בשם התיק, בתיאור, בתגיות ובטקסט שחולץ מקומית מה-PDF, עם סינון לפי תיק ולפי סוג מסמך. כל תוצאה מציגה את התיק שלה ונפתחת בלחיצה.',
          example: 'הטקסט שחולץ נשמר רק במסד הנתונים המוצפן. PDF שנסרק כתמונה דורש OCR כדי שיהיה אפשר לחפש בו.',
        },
      ],
    });
  }

  groups.push({
    id: 'dataBackupLimits',
    label: 'נתונים, גיבוי ומגבלות',
    topics: [
      {
        id: 'viewLock',
        title: 'נעילת תצוגה מקומית',
        body: 'הנעילה מונעת צפייה רגילה דרך הממשק בלבד. היא אינה מצפינה את נתוני הדפדפן ואינה תחליף להגנת המכשיר.',
        example: 'אם שוכחים את הקוד, ניתן רק למחוק את כל הנתונים ולהתחיל מחדש - אין שחזור מרחוק.',
      },
      isDesktop
        ? {
            id: 'backupRestore',
            title: 'גיבוי ושחזור',
            body: 'הייצוא יוצר קובץ JSON מוצפן בסיסמה שתבחר, ובו כל ההליכים והאירועים ומסמכי ה-PDF המשויכים (מוצפנים בתוך הגיבוי, לא בנפרד). המסמכים בגיבוי אחד מוגבלים ל-50MB בסך הכול; הנפח הנוכחי מוצג לפני הייצוא, וייצוא שחורג מהמגבלה נחסם ואינו נכתב באופן חלקי.',
            example:
              'שמור את הסיסמה במקום בטוח: אובדנה מונע כל שחזור לצמיתות, ואין דרך לשחזר אותה - לא על ידך ולא באמצעות יוצרי התוכנה. שחזור נעשה במיזוג ("מיזוג": שומר את הקיים ומוסיף רק את החסר) או בהחלפה ("החלפה מלאה": מוחק את כל הנתונים במחשב ומציב במקומם את תוכן הגיבוי). אין להחליף לעולם בלי ליצור קודם גיבוי בטיחות, והחלפה מחייבת אישור בהקלדה.',
            tutorialStepId: DATA_TUTORIAL_STEP,
          }
        : {
            id: 'backupRestore',
            title: 'גיבוי ושחזור',
            body: 'ייצוא יוצר קובץ JSON מוצפן בסיסמה שתבחר, הכולל הליך אחד ואת כל אירועיו.',
            example:
              'שמור את הסיסמה במקום בטוח - היא אינה נשמרת בשום מקום ואינה ניתנת לשחזור. שחזור מגיבוי מקבל אך ורק קובצי גיבוי מסוג זה - לא קובצי Word או PDF.',
            tutorialStepId: DATA_TUTORIAL_STEP,
          },
      isDesktop
        ? {
            id: 'dataStorage',
            title: 'אופן שמירת הנתונים',
            body: 'נתוני ההליכים וקובצי ה-PDF המצורפים נשמרים במחשב זה בלבד ומוצפנים אוטומטית. אין חשבון משתמש, שרת או סנכרון מרחוק, והעבודה השוטפת אינה דורשת חיבור לאינטרנט.',
            example:
              'נעילת הקוד (PIN), כשהיא מוגדרת, נועלת את התצוגה בלבד ונפרדת מההצפנה (ראו "נעילת תצוגה מקומית" למעלה).',
            tutorialStepId: DATA_TUTORIAL_STEP,
          }
        : {
            id: 'dataStorage',
            title: 'אופן שמירת הנתונים',
            body: 'נתוני ההליכים נשמרים בדפדפן במכשיר זה בלבד (IndexedDB). האתר אינו כולל חשבון משתמש, שרת, או סנכרון מרחוק.',
            example: 'האתר אינו מבצע קריאות רשת עם תוכן ההליך במהלך שימוש רגיל.',
            tutorialStepId: DATA_TUTORIAL_STEP,
          },
      {
        id: 'limitations',
        title: 'מגבלות המערכת',
        body: "המערכת אינה כלי כתיבה משפטית, אינה צ'אטבוט, ואינה ממליצה מה להגיש.",
        example:
          'לוחות הזמנים המוצגים הם הערכה בלבד, כפופים להחלטות בית המשפט ולפגרות, ואינם ייעוץ משפטי או מועדים מחייבים. כל קביעה משפטית נשענת על תקנות שאומתו במפורש.',
        tutorialStepId: DATA_TUTORIAL_STEP,
      },
    ],
  });
  return groups;
}

/**
 * The groups left by a search: every group whole for an empty search; otherwise the topics whose title,
 * body and example contain the trimmed, lower-cased text, and only the groups that keep a topic.
 */
export function filterHelpGroups(groups: readonly HelpGroup[], search: string): HelpGroup[] {
  const q = search.trim().toLowerCase();
  if (q === '') return [...groups];
  return groups
    .map((group) => ({
      ...group,
      topics: group.topics.filter((topic) =>
        [topic.title, topic.body, topic.example ?? ''].join(' ').toLowerCase().includes(q),
      ),
    }))
    .filter((group) => group.topics.length > 0);
}

// ------------------------------------------------------------------------------------------------
// The tutorial

export interface TutorialStep {
  title: string;
  text: string;
}

export const TUTORIAL_STEP_COUNT = 5;

export function tutorialSteps(isDesktop: boolean): TutorialStep[] {
  return [
    {
      title: 'מה המערכת עושה',
      // The documents screen and "+ הוספת PDF" exist only in the application window.
      text: isDesktop
        ? 'Orvalin מרכז את תמונת המצב הדיונית של ההליך: פעולות פתוחות, מועדים, החלטות, סעדים ותלויות. במסך "מסמכים" שבסרגל הצד אפשר לחפש PDF בכל התיקים ולהוסיף מסמכים לאחר בחירת תיק. בתוך כל תיק כפתור "+ הוספת PDF" נשאר גלוי בכותרת. הנתונים מוזנים ומאומתים על ידך.'
        : 'Orvalin מרכז את תמונת המצב הדיונית של ההליך: פעולות פתוחות, מועדים, החלטות, סעדים ותלויות. הנתונים מוזנים ומאומתים על ידך.',
    },
    {
      title: 'סקירת מצב ההליך',
      text: 'שורת המצב בראש כל תיק מציגה תמיד את אותם שלושה פרטים: מצב נוכחי ופעולה הבאה הנדרשת; מי אחראי לבצע אותה ועד איזה מועד (כולל מקור המועד וכמות הימים שנותרו); והאם קיים סעד זמני בתוקף. אותו מבנה בכל תיק, ללא תלות בסוג ההליך.',
    },
    {
      title: 'תיעוד התפתחות',
      text: 'בתוך הליך, לוחצים על "הוסף התפתחות" ובוחרים את סוג האירוע - החלטת בית משפט, מסמך שהוגש, שינוי אצל הרשות ועוד. מצב ההליך מחושב מחדש מתוך האירועים שהוזנו, לא מוזן ידנית.',
    },
    {
      title: 'מועדים, פגרות ותלויות',
      text: 'מועדים מסייעים לתעדף את העבודה. מועד שהוזן בהחלטה או כתזכורת מוצג לפי קרבתו; הערכות מערכת מסומנות במפורש ודורשות בדיקה שלך. שינוי מועד עשוי לעדכן שלבים תלויים, אך לעולם לא מועד שנקבע בהחלטה נפרדת. ראו דוגמה:',
    },
    {
      title: 'נתונים, גיבוי ומגבלות',
      text: isDesktop
        ? 'ההליכים וקובצי ה-PDF נשמרים רק במכשיר זה, במסד ובכספת מקומיים מוצפנים. אין חשבון, שרת או סנכרון מרחוק. גיבוי מלא מוצפן בסיסמה שתבחר; אין דרך לשחזר אותו בלי הסיסמה.'
        : 'ההליכים נשמרים בדפדפן במכשיר זה בלבד. אין חשבון, שרת או סנכרון מרחוק. גרסת הדפדפן אינה שומרת קובצי PDF. גיבוי מוצפן בסיסמה שתבחר; אין דרך לשחזר אותו בלי הסיסמה.',
    },
  ];
}
