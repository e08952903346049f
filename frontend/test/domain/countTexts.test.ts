import { describe, expect, it } from 'vitest';
import * as texts from '../../src/domain/countTexts';
import { withoutIsolation } from '../../src/domain/hebrewText';
import { dueDistanceText } from '../../src/pages/casePage/dueDistanceText';
import { initialForm, newPartyRow, summaryText } from '../../src/pages/newCaseDraft';

// Every text of the program that shows a count, as a function of that count alone.
const COUNT_TEXTS: readonly (readonly [string, (n: number) => string])[] = [
  ['days late (changes)', texts.daysText],
  ['days ahead', texts.daysAheadText],
  ['days late under a date', texts.daysLateText],
  ['PIN length', texts.minimumDigitsText],
  ['password length', texts.minimumCharactersText],
  ['calendar file contents', texts.calendarFileContentsText],
  ['calendar file saved', texts.calendarFileSavedText],
  ['linked documents', texts.linkedDocumentsText],
  ['what a deleted case takes, in the window', (n) => texts.caseDeletionContentsText(n, n)],
  ['what a deleted case takes, in a browser', (n) => texts.caseDeletionContentsText(n)],
  ['pending reliefs', texts.pendingReliefsText],
  ['review items', texts.reviewItemsText],
  ['history summary', texts.historySummaryText],
  ['estimated dates', texts.estimatedDatesText],
  ['open reliefs after a judgment', (n) => texts.openReliefsAfterJudgmentText(n, 'ביטול')],
  ['warnings a change adds', texts.addedWarningsText],
  ['documents shown', texts.shownDocumentsText],
  ['documents in the case', (n) => texts.caseDocumentsCountText(n, n, false)],
  ['matching documents of 500', (n) => texts.caseDocumentsCountText(n, 500, true)],
  ['prepared for search', texts.preparedSearchText],
  ['not yet prepared for search', texts.notPreparedDocumentsText],
  ['preparing for search', texts.preparingDocumentsText],
  ['chosen files', texts.chosenFilesText],
  ['stored files', texts.storedFilesText],
  ['save button', texts.saveDocumentsLabel],
  ['upload toast', (n) => texts.uploadToastText(n, n)],
  ['manual-check banner', texts.quarantineBannerText],
  ['events of another case', texts.otherCaseEventsText],
  ['repeated ids', (n) => texts.duplicatesText(n, texts.DOCUMENT_LINKS)],
  ['stray records', (n) => texts.strayRecordsText(n, texts.EVENTS, 'הליך')],
  ['documents without content', (n) => texts.brokenDocumentsText(n, 'withoutContent')],
  ['documents with a bad id', (n) => texts.brokenDocumentsText(n, 'badId')],
  ['documents that do not match', (n) => texts.brokenDocumentsText(n, 'mismatched')],
  ['documents that are no PDF', (n) => texts.brokenDocumentsText(n, 'notPdf')],
  ['backup contents', (n) => texts.backupContentsText(n, n, n)],
  ['stored events a single-case file replaces', texts.replacedEventsText],
  ['events a single-case file adds', texts.addedEventsText],
  ['replacement deletes', (n) => texts.replaceDeletesCountText(n, n, n)],
  ['replacement deletes, browser', (n) => texts.replaceDeletesCountText(0, n)],
  ['import of events held by another case', texts.importHeldByAnotherCaseText],
  ['merge of records held by another case', (n) => texts.mergeHeldByAnotherCaseText(n, 0)],
  ['merge of records held by another case, with documents', (n) => texts.mergeHeldByAnotherCaseText(n, n)],
  ['written before a failure', (n) => texts.writtenBeforeFailureText(n, n, n)],
  ['documents a backup was made without', texts.leftOutDocumentsText],
  ['records a merge left out', (n) => texts.mergeLeftHeldByAnotherCaseText(n, n)],
  ['cases named, the rest counted', (n) => texts.caseNamesText(Array.from({ length: n + 5 }, () => 'הליך'))],
  ['damaged documents a merge will repair', texts.repairableDocumentsText],
  ['damaged documents a merge repaired', texts.repairedDocumentsText],
  ['damaged documents a merge could not repair', texts.unrepairedDocumentsText],
  ['due distance', (n) => dueDistanceText(`2026-03-${String(1 + n).padStart(2, '0')}`, new Date('2026-03-01T12:00:00'))!.text],
  ['new case summary', (n) => newCaseSummary(n)],
];

let ids = 0;
const newId = (prefix: string) => `${prefix}_${(ids += 1)}`;

function newCaseSummary(n: number): string {
  return summaryText({
    ...initialForm(newId),
    petitioners: Array.from({ length: n }, () => newPartyRow(newId)),
    respondents: Array.from({ length: n }, () => newPartyRow(newId)),
  });
}

describe('the count rule over every count text', () => {
  const cases = COUNT_TEXTS.flatMap(([name, text]) => [1, 2, 5, 10, 11, 25].map((n) => [name, n, text] as const));

  it.each(cases)('%s with %i', (_name, n, text) => {
    const shown = text(n);
    const digits = shown.match(/[0-9][0-9,]*/g) ?? [];
    if (n <= 10) {
      // One and two to ten are words, never digits (other numbers of the text, such as 500 or a
      // date, may stand beside them).
      expect(digits).not.toContain(String(n));
      expect(shown).toMatch(n === 1 ? /אחד|אחת|יום אחד|^המסמך|שמור מסמך/ : /שני|שתי|שניים|חמישה|חמש|עשרה|עשר/);
    } else {
      expect(digits).toContain(String(n));
    }
  });
});

describe('what each count text says', () => {
  it.each([
    // Gender picks the number words.
    [texts.minimumDigitsText(6), 'שש ספרות לפחות'],
    [texts.minimumDigitsText(2), 'שתי ספרות לפחות'],
    [texts.minimumCharactersText(8), 'שמונה תווים לפחות'],
    [texts.minimumCharactersText(2), 'שני תווים לפחות'],
    // The verb agrees with one and with many.
    [texts.addedWarningsText(1), 'ייווצר נושא אחד הדורש בירור'],
    [texts.addedWarningsText(3), 'ייווצרו שלושה נושאים הדורשים בירור'],
    [texts.pendingReliefsText(1), 'סעד אחד עדיין ממתין להכרעה.'],
    [texts.pendingReliefsText(4), 'ארבעה סעדים עדיין ממתינים להכרעה.'],
    [texts.reviewItemsText(12), '12 נושאים דורשים בירור.'],
    [texts.openReliefsAfterJudgmentText(1, 'ביטול'), 'ניתן פסק דין, אך סעד אחד עדיין מסומן כחי (ביטול). ייתכן שיש להשלים החלטה לגביו או לסמן את ההליך כסגור.'],
    [texts.openReliefsAfterJudgmentText(2, 'ביטול, פיצוי'), 'ניתן פסק דין, אך שני סעדים עדיין מסומנים כחיים (ביטול, פיצוי). ייתכן שיש להשלים החלטה לגביהם או לסמן את ההליך כסגור.'],
    [texts.chosenFilesText(0), 'לא נבחרו קבצים'],
    [texts.chosenFilesText(1), 'נבחר קובץ אחד'],
    [texts.chosenFilesText(3), 'נבחרו שלושה קבצים'],
    [texts.storedFilesText(1), 'קובץ אחד נשמר והוצא מהבחירה:'],
    [texts.storedFilesText(2), 'שני קבצים נשמרו והוצאו מהבחירה:'],
    [texts.saveDocumentsLabel(1), 'שמור מסמך'],
    [texts.saveDocumentsLabel(2), 'שמור שני מסמכים'],
    [texts.shownDocumentsText(0), 'אין מסמכים מוצגים'],
    [texts.shownDocumentsText(1), 'מסמך אחד מוצג'],
    [texts.shownDocumentsText(1200), '1,200 מסמכים מוצגים'],
    [texts.linkedDocumentsText(1), '📎 מסמך משויך אחד'],
    [texts.calendarFileContentsText(1), 'קובץ אחד ובו מועד פעיל אחד. מועדים שחושבו אוטומטית מסומנים בו כצפי לבדיקה.'],
    [texts.calendarFileSavedText(7), 'קובץ היומן הורד למחשב, ובו שבעה מועדים.'],
    [texts.preparedSearchText(0), 'לא נמצא טקסט לחיפוש באף מסמך. מסמכים סרוקים כתמונה דורשים OCR.'],
    [texts.preparedSearchText(1), 'החיפוש בתוכן הוכן עבור מסמך אחד. מסמכים סרוקים כתמונה דורשים OCR.'],
    [texts.notPreparedDocumentsText(1), 'מסמך אחד עדיין לא הוכן לחיפוש בתוכן'],
    [texts.notPreparedDocumentsText(3), 'שלושה מסמכים עדיין לא הוכנו לחיפוש בתוכן'],
    [texts.notPreparedDocumentsText(40), '40 מסמכים עדיין לא הוכנו לחיפוש בתוכן'],
    [texts.preparingDocumentsText(1), 'מכין מסמך אחד לחיפוש בתוכן…'],
    [texts.preparingDocumentsText(6), 'מכין שישה מסמכים לחיפוש בתוכן…'],
    [texts.historySummaryText(1), 'אירוע אחד. לחץ "הצג" לפירוט מלא.'],
    [texts.estimatedDatesText(0), 'אין מועדים משוערים'],
    [texts.quarantineBannerText(1), 'שים לב: מסמך אחד דורש בדיקה ידנית - זוהה מצב לא-חד-משמעי בכספת המקומית (ייתכן בעקבות סגירה לא תקינה של האפליקציה). המסמך לא נמחק ולא שונה. פנה לתמיכה טכנית.'],
    [texts.quarantineBannerText(2), 'שים לב: שני מסמכים דורשים בדיקה ידנית - זוהה מצב לא-חד-משמעי בכספת המקומית (ייתכן בעקבות סגירה לא תקינה של האפליקציה). המסמכים לא נמחקו ולא שונו. פנה לתמיכה טכנית.'],
    // A case's documents, all of them or those that match.
    [texts.caseDocumentsCountText(0, 0, false), 'אין מסמכים בתיק'],
    [texts.caseDocumentsCountText(1, 1, false), 'מסמך אחד בתיק'],
    [texts.caseDocumentsCountText(1, 1, true), 'המסמך היחיד בתיק תואם'],
    [texts.caseDocumentsCountText(0, 1, true), 'המסמך היחיד בתיק אינו תואם'],
    [texts.caseDocumentsCountText(1, 2, true), 'מסמך אחד תואם מתוך שני מסמכים בתיק'],
    [texts.caseDocumentsCountText(0, 6, true), 'אין מסמכים תואמים מתוך שישה מסמכים בתיק'],
    [texts.caseDocumentsCountText(62, 150, true), '62 מסמכים תואמים מתוך 150 מסמכים בתיק'],
    // Uploads: the text search could read in all, one or some of them.
    [texts.uploadToastText(1, 0), 'המסמך נשמר בהצלחה.'],
    [texts.uploadToastText(1, 1), 'המסמך נשמר בהצלחה ונוסף לחיפוש בתוכן.'],
    [texts.uploadToastText(3, 3), 'שלושה מסמכים נשמרו בהצלחה ונוספו לחיפוש בתוכן.'],
    [texts.uploadToastText(3, 1), 'שלושה מסמכים נשמרו בהצלחה; אחד מהם נוסף לחיפוש בתוכן.'],
    [texts.uploadToastText(3, 2), 'שלושה מסמכים נשמרו בהצלחה; שניים מהם נוספו לחיפוש בתוכן.'],
    [texts.uploadToastText(12, 5), '12 מסמכים נשמרו בהצלחה; חמישה מהם נוספו לחיפוש בתוכן.'],
    // What a deleted case takes with it: its documents (in the window) and its events of every status.
    [texts.caseDeletionContentsText(12, 3), 'כולל שלושה מסמכים ו-12 אירועים.'],
    [texts.caseDeletionContentsText(1, 1), 'כולל מסמך אחד ואירוע אחד.'],
    [texts.caseDeletionContentsText(5, 0), 'כולל חמישה אירועים.'],
    [texts.caseDeletionContentsText(0, 2), 'כולל שני מסמכים.'],
    [texts.caseDeletionContentsText(0, 0), 'אין בו אירועים או מסמכים.'],
    [texts.caseDeletionContentsText(14), 'כולל 14 אירועים.'],
    [texts.caseDeletionContentsText(0), 'אין בו אירועים.'],
    // Files read back.
    [texts.otherCaseEventsText(1), 'אירוע אחד בגיבוי מתייחס להליך אחר מזה שבגיבוי.'],
    [texts.duplicatesText(2, texts.DOCUMENT_LINKS), 'שני שיוכי מסמכים בגיבוי נושאים מזהה שכבר הופיע באותו גיבוי.'],
    [texts.strayRecordsText(1, texts.DOCUMENT_LINKS, 'מסמך'), 'שיוך מסמך אחד בגיבוי מתייחס למסמך שאינו קיים באותו גיבוי.'],
    [texts.brokenDocumentsText(1, 'mismatched'), 'מסמך אחד בגיבוי אינו תואם לגודל או לטביעת האצבע (SHA-256) הרשומים לו.'],
    [texts.brokenDocumentsText(3, 'notPdf'), 'שלושה מסמכים בגיבוי אינם קובצי PDF שלמים.'],
    // Backups and restores.
    [texts.backupContentsText(1, 1), 'הליך אחד, אירוע אחד'],
    [texts.backupContentsText(3, 12, 2), 'שלושה הליכים, 12 אירועים, שני מסמכים'],
    [texts.replaceDeletesCountText(0, 0, 0), 'אין במחשב זה הליכים, אירועים או מסמכים שאינם בקובץ: ההחלפה לא תמחק לצמיתות אף אחד מהם.'],
    [texts.replaceDeletesCountText(0, 0), 'אין במחשב זה הליכים או אירועים שאינם בקובץ: ההחלפה לא תמחק לצמיתות אף אחד מהם.'],
    [texts.replaceDeletesCountText(0, 1), 'ההחלפה תמחק לצמיתות אירוע אחד השמור במחשב זה ואינו בקובץ.'],
    [texts.replaceDeletesCountText(0, 1, 1), 'ההחלפה תמחק לצמיתות אירוע אחד ומסמך אחד השמורים במחשב זה ואינם בקובץ.'],
    [texts.replaceDeletesCountText(1, 3, 0), 'ההחלפה תמחק לצמיתות הליך אחד ושלושה אירועים השמורים במחשב זה ואינם בקובץ.'],
    [texts.replaceDeletesCountText(2, 40, 14), 'ההחלפה תמחק לצמיתות שני הליכים, 40 אירועים ו-14 מסמכים השמורים במחשב זה ואינם בקובץ.'],
    [texts.importHeldByAnotherCaseText(1), 'אירוע אחד בקובץ נושא מזהה השמור במחשב זה בהליך אחר, ולכן הייבוא לא בוצע ושום נתון לא שונה.'],
    [texts.importHeldByAnotherCaseText(2), 'שני אירועים בקובץ נושאים מזהה השמור במחשב זה בהליך אחר, ולכן הייבוא לא בוצע ושום נתון לא שונה.'],
    [texts.mergeHeldByAnotherCaseText(1, 0), 'אירוע אחד בקובץ נושא מזהה השמור במחשב זה בהליך אחר: הוא נספר בהתנגשות, והמיזוג לא יכתוב אותו גם אם תיבחר הגרסה מהגיבוי.'],
    [texts.mergeHeldByAnotherCaseText(0, 1), 'מסמך אחד בקובץ נושא מזהה השמור במחשב זה בהליך אחר: הוא נספר בהתנגשות, והמיזוג לא יכתוב אותו גם אם תיבחר הגרסה מהגיבוי.'],
    [texts.mergeHeldByAnotherCaseText(3, 1), 'שלושה אירועים ומסמך אחד בקובץ נושאים מזהה השמור במחשב זה בהליך אחר: הם נספרו בהתנגשות, והמיזוג לא יכתוב אותם גם אם תיבחר הגרסה מהגיבוי.'],
    [texts.writtenBeforeFailureText(0, 1, 0), 'לפני התקלה נשמר אירוע אחד, והשאר לא נשמר.'],
    [texts.writtenBeforeFailureText(1, 2, 0), 'לפני התקלה נשמרו הליך אחד ושני אירועים, והשאר לא נשמר.'],
    [texts.leftOutDocumentsText(1), 'מסמך אחד לא נכלל בגיבוי, כי לא ניתן היה לקרוא את הקובץ שלו. כל שאר הנתונים נכללו בגיבוי.'],
    [texts.leftOutDocumentsText(3), 'שלושה מסמכים לא נכללו בגיבוי, כי לא ניתן היה לקרוא את הקבצים שלהם. כל שאר הנתונים נכללו בגיבוי.'],
    [texts.mergeLeftHeldByAnotherCaseText(1, 0), 'אירוע אחד בקובץ נושא מזהה השמור במחשב זה בהליך אחר, ולכן לא נכתב.'],
    [texts.mergeLeftHeldByAnotherCaseText(2, 1), 'שני אירועים ומסמך אחד בקובץ נושאים מזהה השמור במחשב זה בהליך אחר, ולכן לא נכתבו.'],
    [withoutIsolation(texts.caseNamesText(['א'])), '"א"'],
    [withoutIsolation(texts.caseNamesText(['א', 'Alon Ltd.', 'ג'])), '"א", "Alon Ltd." ו"ג"'],
    [withoutIsolation(texts.caseNamesText(['א', 'ב', 'ג', 'ד', 'ה', 'ו'])), '"א", "ב", "ג", "ד", "ה" ועוד הליך אחד'],
    [withoutIsolation(texts.caseNamesText(Array.from({ length: 17 }, () => 'ת'))), '"ת", "ת", "ת", "ת", "ת" ועוד 12 הליכים'],
    [texts.restoreTallyText('הליכים', [['חדשים', 1], ['עודכנו', 1200]]), 'הליכים – חדשים: 1, עודכנו: 1,200'],
    [texts.repairableDocumentsText(1), 'מסמך אחד השמור במחשב זה פגום, והמיזוג יתקן אותו מהעותק שבקובץ.'],
    [texts.repairableDocumentsText(2), 'שני מסמכים השמורים במחשב זה פגומים, והמיזוג יתקן אותם מהעותק שבקובץ.'],
    [texts.repairedDocumentsText(1), 'מסמך פגום אחד תוקן מהעותק שבגיבוי.'],
    [texts.repairedDocumentsText(3), 'שלושה מסמכים פגומים תוקנו מהעותק שבגיבוי.'],
    [texts.unrepairedDocumentsText(1), 'מסמך אחד במחשב זה פגום ולא תוקן, כי אין בקובץ עותק תקין שלו.'],
    [texts.unrepairedDocumentsText(12), '12 מסמכים במחשב זה פגומים ולא תוקנו, כי אין בקובץ עותק תקין שלהם.'],
  ])('%s', (shown, expected) => {
    expect(shown).toBe(expected);
  });

  it('the new case summary names the kind of proceeding in its gender', () => {
    const form = initialForm(newId);
    expect(summaryText({ ...form, procedureType: 'administrative_appeal', petitioners: [newPartyRow(newId)] })).toMatch(
      /^ערעור מנהלי ובו עותר אחד, /,
    );
    expect(summaryText({ ...form, procedureType: 'civil_claim', petitioners: [newPartyRow(newId)] })).toMatch(
      /^תביעה אזרחית ובה תובע אחד, /,
    );
  });
});
