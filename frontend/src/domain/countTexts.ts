// The screens' texts that show a count, each built by the one count rule of countPhrase: "אין" for
// none, the singular for one (and a singular verb with it), the number words from two to ten in the
// noun's gender, and digits after. Texts that hold a count are written here, so that every one of
// them is read by the same table test.

import { countDigits, countPhrase, pickByCount } from './formatNumber';
import { isolated, joinHebrewPhrases, withPrefix } from './hebrewText';

/** A counted noun: its phrase for one ("מסמך אחד"), its plural ("מסמכים") and its gender. */
export interface CountNoun {
  one: string;
  many: string;
  feminine?: boolean;
}

/** The count phrase of a noun ("אין מסמכים", "מסמך אחד", "שלושה מסמכים", "11 מסמכים"). */
export function countOf(count: number, noun: CountNoun): string {
  return countPhrase(count, noun.many, noun.one, noun.feminine === true ? 'feminine' : 'masculine');
}

export const EVENTS: CountNoun = { one: 'אירוע אחד', many: 'אירועים' };
export const CASES: CountNoun = { one: 'הליך אחד', many: 'הליכים' };
export const DOCUMENTS: CountNoun = { one: 'מסמך אחד', many: 'מסמכים' };
export const DOCUMENT_LINKS: CountNoun = { one: 'שיוך מסמך אחד', many: 'שיוכי מסמכים' };
export const DOCUMENT_FILES: CountNoun = { one: 'קובץ מסמך אחד', many: 'קובצי מסמכים' };
const FILES: CountNoun = { one: 'קובץ אחד', many: 'קבצים' };
const DAYS: CountNoun = { one: 'יום אחד', many: 'ימים' };
const CHARACTERS: CountNoun = { one: 'תו אחד', many: 'תווים' };
const DIGITS: CountNoun = { one: 'ספרה אחת', many: 'ספרות', feminine: true };

/**
 * A count that is the subject of its sentence, with the verb that agrees with it: "מסמך אחד דורש",
 * "שלושה מסמכים דורשים". A count of none takes the plural verb after "אין": callers whose sentence
 * cannot say none do not show it.
 */
function countWithVerb(count: number, noun: CountNoun, verbOne: string, verbMany: string): string {
  return `${countOf(count, noun)} ${pickByCount(count, verbOne, verbMany)}`;
}

// ---------------------------------------------------------------------------------------------
// Days

/** How late a date is: "יום אחד", "שלושה ימים", "40 ימים". */
export function daysText(days: number): string {
  return countOf(days, DAYS);
}

/** How late a due date is, under the date: "יום איחור אחד", "שלושה ימי איחור". */
export function daysLateText(days: number): string {
  return countOf(days, { one: 'יום איחור אחד', many: 'ימי איחור' });
}

/** How far ahead a date is: "היום", "בעוד יום אחד", "בעוד שלושה ימים". */
export function daysAheadText(days: number): string {
  return days === 0 ? 'היום' : `בעוד ${daysText(days)}`;
}

// ---------------------------------------------------------------------------------------------
// Minimum lengths of the fields that ask for a secret

/** "שש ספרות לפחות", the shortest PIN the view lock takes. */
export function minimumDigitsText(digits: number): string {
  return `${countOf(digits, DIGITS)} לפחות`;
}

/** "שמונה תווים לפחות", the shortest password a backup file takes. */
export function minimumCharactersText(characters: number): string {
  return `${countOf(characters, CHARACTERS)} לפחות`;
}

// ---------------------------------------------------------------------------------------------
// The case page

/** What the box that downloads every deadline of the case in one calendar file holds. */
export function calendarFileContentsText(count: number): string {
  return `קובץ אחד ובו ${countOf(count, { one: 'מועד פעיל אחד', many: 'מועדים פעילים' })}. מועדים שחושבו אוטומטית מסומנים בו כצפי לבדיקה.`;
}

/** The message after the case's calendar file was handed to the browser. */
export function calendarFileSavedText(count: number): string {
  return `קובץ היומן הורד למחשב, ובו ${countOf(count, { one: 'מועד אחד', many: 'מועדים' })}.`;
}

/** The link from a panel's row to the documents linked to it. */
export function linkedDocumentsText(count: number): string {
  return `📎 ${countOf(count, { one: 'מסמך משויך אחד', many: 'מסמכים משויכים' })}`;
}

/** The headline's sentence on the reliefs the court has not decided yet. */
export function pendingReliefsText(count: number): string {
  return `${countWithVerb(count, { one: 'סעד אחד', many: 'סעדים' }, 'עדיין ממתין', 'עדיין ממתינים')} להכרעה.`;
}

/** The headline's sentence on the warnings that call for a check. */
export function reviewItemsText(count: number): string {
  return `${countWithVerb(count, { one: 'נושא אחד', many: 'נושאים' }, 'דורש', 'דורשים')} בירור.`;
}

/** The closed history panel's line. */
export function historySummaryText(count: number): string {
  return `${countOf(count, EVENTS)}. לחץ "הצג" לפירוט מלא.`;
}

/** The closed civil timeline's count of the dates it can estimate. */
export function estimatedDatesText(count: number): string {
  return countOf(count, { one: 'מועד משוער אחד', many: 'מועדים משוערים' });
}

/** The warning of a judgment given while reliefs are still open, with their names. */
export function openReliefsAfterJudgmentText(count: number, names: string): string {
  const reliefs = countWithVerb(count, { one: 'סעד אחד', many: 'סעדים' }, 'עדיין מסומן כחי', 'עדיין מסומנים כחיים');
  const them = pickByCount(count, 'לגביו', 'לגביהם');
  return `ניתן פסק דין, אך ${reliefs} (${names}). ייתכן שיש להשלים החלטה ${them} או לסמן את ההליך כסגור.`;
}

/** The preview's line for the warnings a change would add. */
export function addedWarningsText(count: number): string {
  return `${pickByCount(count, 'ייווצר', 'ייווצרו')} ${countOf(count, { one: 'נושא אחד הדורש בירור', many: 'נושאים הדורשים בירור' })}`;
}

// ---------------------------------------------------------------------------------------------
// The home list

/**
 * What the question before a case is deleted says goes with it: its documents (inside the window, which
 * keeps them) and its events, every status ("כולל שלושה מסמכים ו-12 אירועים."). `documents` is absent
 * where no documents are kept.
 */
export function caseDeletionContentsText(events: number, documents?: number): string {
  const { text } = countList([
    [documents ?? 0, DOCUMENTS],
    [events, EVENTS],
  ]);
  if (text === '') return documents === undefined ? 'אין בו אירועים.' : 'אין בו אירועים או מסמכים.';
  return `כולל ${text}.`;
}

// ---------------------------------------------------------------------------------------------
// Documents

/** The count above the all-documents list. */
export function shownDocumentsText(count: number): string {
  return countOf(count, { one: 'מסמך אחד מוצג', many: 'מסמכים מוצגים' });
}

/** The count above a case's documents: all of them, or those a search or filter matches. */
export function caseDocumentsCountText(matching: number, total: number, filtered: boolean): string {
  if (!filtered) return `${countOf(total, DOCUMENTS)} בתיק`;
  if (total === 1) return matching === 1 ? 'המסמך היחיד בתיק תואם' : 'המסמך היחיד בתיק אינו תואם';
  return `${countOf(matching, { one: 'מסמך אחד תואם', many: 'מסמכים תואמים' })} מתוך ${countOf(total, DOCUMENTS)} בתיק`;
}

/** The message after the text of stored PDFs was prepared for search. */
export function preparedSearchText(withText: number): string {
  const which =
    withText === 0 ? 'לא נמצא טקסט לחיפוש באף מסמך.' : `החיפוש בתוכן הוכן עבור ${countOf(withText, DOCUMENTS)}.`;
  return `${which} מסמכים סרוקים כתמונה דורשים OCR.`;
}

/** Said beside the documents search while some documents have no text of this program's reader yet. */
export function notPreparedDocumentsText(count: number): string {
  return `${countWithVerb(count, DOCUMENTS, 'עדיין לא הוכן', 'עדיין לא הוכנו')} לחיפוש בתוכן`;
}

/** The window's line while stored documents are read for the content search (a bar beside it shows how far). */
export function preparingDocumentsText(total: number): string {
  return `מכין ${countOf(total, DOCUMENTS)} לחיפוש בתוכן…`;
}

/** The line over the files chosen for upload. */
export function chosenFilesText(count: number): string {
  if (count === 0) return 'לא נבחרו קבצים';
  return `${pickByCount(count, 'נבחר', 'נבחרו')} ${countOf(count, FILES)}`;
}

/** The heading over the files that were stored and left the choice. */
export function storedFilesText(count: number): string {
  return `${countWithVerb(count, FILES, 'נשמר והוצא', 'נשמרו והוצאו')} מהבחירה:`;
}

/** The upload dialog's save button. */
export function saveDocumentsLabel(count: number): string {
  return count > 1 ? `שמור ${countOf(count, DOCUMENTS)}` : 'שמור מסמך';
}

/** The message after every chosen file was stored; how many of them search can read inside. */
export function uploadToastText(count: number, withText: number): string {
  const head = count === 1 ? 'המסמך נשמר בהצלחה' : `${countOf(count, DOCUMENTS)} נשמרו בהצלחה`;
  if (withText <= 0) return `${head}.`;
  if (count === 1) return `${head} ונוסף לחיפוש בתוכן.`;
  if (withText >= count) return `${head} ונוספו לחיפוש בתוכן.`;
  // "שניים מהם": two standing alone takes its full form.
  const some = withText === 1 ? 'אחד מהם נוסף' : `${withText === 2 ? 'שניים' : countPhrase(withText, '', '').trim()} מהם נוספו`;
  return `${head}; ${some} לחיפוש בתוכן.`;
}

/** The banner over the program while the start-up check left documents for a manual check. */
export function quarantineBannerText(count: number): string {
  const which = countWithVerb(count, DOCUMENTS, 'דורש', 'דורשים');
  const kept = pickByCount(count, 'המסמך לא נמחק ולא שונה', 'המסמכים לא נמחקו ולא שונו');
  return (
    `שים לב: ${which} בדיקה ידנית - זוהה מצב לא-חד-משמעי בכספת המקומית (ייתכן בעקבות סגירה לא תקינה של ` +
    `האפליקציה). ${kept}. פנה לתמיכה טכנית.`
  );
}

// ---------------------------------------------------------------------------------------------
// Files that are read back (single-case files and full backups)

/** Events of a file that name a case other than the file's own. */
export function otherCaseEventsText(count: number): string {
  return `${countWithVerb(count, EVENTS, 'בגיבוי מתייחס', 'בגיבוי מתייחסים')} להליך אחר מזה שבגיבוי.`;
}

/** Records of a file whose id an earlier record of the same file already has. */
export function duplicatesText(count: number, what: CountNoun): string {
  return `${countWithVerb(count, what, 'בגיבוי נושא', 'בגיבוי נושאים')} מזהה שכבר הופיע באותו גיבוי.`;
}

/** Records of a full backup that name a case or a document the backup does not hold. */
export function strayRecordsText(count: number, what: CountNoun, target: 'הליך' | 'מסמך'): string {
  return `${countWithVerb(count, what, 'בגיבוי מתייחס', 'בגיבוי מתייחסים')} ל${target} שאינו קיים באותו גיבוי.`;
}

/** Documents of a full backup that fail one of the backup's checks of their bytes. */
export function brokenDocumentsText(count: number, problem: 'withoutContent' | 'badId' | 'mismatched' | 'notPdf'): string {
  const documents = `${countOf(count, DOCUMENTS)} בגיבוי`;
  switch (problem) {
    case 'withoutContent':
      return `${documents} ${pickByCount(count, 'חסר את תוכן הקובץ שלו', 'חסרים את תוכן הקובץ שלהם')}.`;
    case 'badId':
      return `${documents} ${pickByCount(count, 'נושא מזהה שאינו תקין', 'נושאים מזהה שאינו תקין')}.`;
    case 'mismatched':
      return `${documents} ${pickByCount(
        count,
        'אינו תואם לגודל או לטביעת האצבע (SHA-256) הרשומים לו',
        'אינם תואמים לגודל או לטביעת האצבע (SHA-256) הרשומים להם',
      )}.`;
    case 'notPdf':
      return `${documents} ${pickByCount(count, 'אינו קובץ PDF שלם', 'אינם קובצי PDF שלמים')}.`;
  }
}

/**
 * Events of a file whose day a typed one would not pass, said before they are named: "באירוע אחד בקובץ
 * רשום תאריך שלא היה מתקבל בהקלדה:".
 */
export function fileDayProblemsText(count: number): string {
  const events = withPrefix('ב', `${countOf(count, EVENTS)} בקובץ`);
  return `${events} ${pickByCount(count, 'רשום תאריך שלא היה מתקבל בהקלדה', 'רשומים תאריכים שלא היו מתקבלים בהקלדה')}:`;
}

/** What becomes of those events, said after they are named. */
export function fileDayProblemsKeptText(count: number): string {
  return pickByCount(
    count,
    'האירוע ייכתב עם התאריך שבקובץ, ואפשר לתקן אותו אחר כך בעמוד ההליך.',
    'האירועים ייכתבו עם התאריכים שבקובץ, ואפשר לתקן כל אחד מהם אחר כך בעמוד ההליך.',
  );
}

/** The question before a single-case file changes a stored case: its stored events that the file replaces. */
export function replacedEventsText(count: number): string {
  if (count === 0) return 'אף אירוע שמור לא יוחלף.';
  return `${countWithVerb(count, { one: 'אירוע שמור אחד', many: 'אירועים שמורים' }, 'יוחלף', 'יוחלפו')} בגרסה שבקובץ.`;
}

/** The same question: the events of the file that the case does not hold yet. */
export function addedEventsText(count: number): string {
  if (count === 0) return 'לא יתווספו אירועים.';
  return `${countWithVerb(count, EVENTS, 'יתווסף', 'יתווספו')} מהקובץ.`;
}

// ---------------------------------------------------------------------------------------------
// Backups and restores

/**
 * Several counts in one phrase, the empty ones left out: "שלושה הליכים, אירוע אחד ושני מסמכים".
 * `single` is true when the phrase names exactly one record, so that its verb can agree.
 */
export function countList(parts: readonly (readonly [number, CountNoun])[]): { text: string; single: boolean } {
  const phrases = parts.filter(([count]) => count > 0).map(([count, noun]) => countOf(count, noun));
  const single = phrases.length === 1 && parts.some(([count]) => count === 1);
  return { text: joinHebrewPhrases(phrases), single };
}

/** What a backup holds: "שלושה הליכים, שישה אירועים" (and its documents when it has any). */
export function backupContentsText(cases: number, events: number, documents = 0): string {
  const parts = [countOf(cases, CASES), countOf(events, EVENTS)];
  if (documents > 0) parts.push(countOf(documents, DOCUMENTS));
  return parts.join(', ');
}

/**
 * A backup made without the documents whose files could not be read, said before they are named:
 * "מסמך אחד לא נכלל בגיבוי, כי לא ניתן היה לקרוא את הקובץ שלו. כל שאר הנתונים נכללו בגיבוי."
 */
export function leftOutDocumentsText(count: number): string {
  const files = pickByCount(count, 'את הקובץ שלו', 'את הקבצים שלהם');
  return `${countWithVerb(count, DOCUMENTS, 'לא נכלל', 'לא נכללו')} בגיבוי, כי לא ניתן היה לקרוא ${files}. כל שאר הנתונים נכללו בגיבוי.`;
}

/** How the records of one kind fare in a restore, as a tally: "הליכים – חדשים: 3, זהים: 0". */
export function restoreTallyText(kind: string, tally: readonly (readonly [string, number])[]): string {
  return `${kind} – ${tally.map(([label, count]) => `${label}: ${countDigits(count)}`).join(', ')}`;
}

/**
 * What a full replacement deletes for good: the stored cases, events and documents (`documents` only
 * where documents are kept) that the file does not hold. It says none only when there are none.
 */
export function replaceDeletesCountText(cases: number, events: number, documents?: number): string {
  const withDocuments = documents !== undefined;
  const { text, single } = countList([
    [cases, CASES],
    [events, EVENTS],
    [documents ?? 0, DOCUMENTS],
  ]);
  if (text === '') {
    return withDocuments
      ? 'אין במחשב זה הליכים, אירועים או מסמכים שאינם בקובץ: ההחלפה לא תמחק לצמיתות אף אחד מהם.'
      : 'אין במחשב זה הליכים או אירועים שאינם בקובץ: ההחלפה לא תמחק לצמיתות אף אחד מהם.';
  }
  return `ההחלפה תמחק לצמיתות ${text} ${pickByCount(single ? 1 : 2, 'השמור במחשב זה ואינו בקובץ', 'השמורים במחשב זה ואינם בקובץ')}.`;
}

/**
 * Records of a file whose id is stored on this computer under another case: "אירוע אחד בקובץ נושא
 * מזהה השמור במחשב זה בהליך אחר". `single` is true when that is one record, for the verbs after it.
 */
export function heldByAnotherCaseText(events: number, documents = 0): { text: string; single: boolean } {
  const { text, single } = countList([
    [events, EVENTS],
    [documents, DOCUMENTS],
  ]);
  return { text: `${text} בקובץ ${single ? 'נושא' : 'נושאים'} מזהה השמור במחשב זה בהליך אחר`, single };
}

/** The single-case import refused: events of the file whose ids belong to another case's events. */
export function importHeldByAnotherCaseText(events: number): string {
  return `${heldByAnotherCaseText(events).text}, ולכן הייבוא לא בוצע ושום נתון לא שונה.`;
}

/** The merge preview: records of the file held by another case, counted as conflicts and never written. */
export function mergeHeldByAnotherCaseText(events: number, documents: number): string {
  const { text, single } = heldByAnotherCaseText(events, documents);
  return single
    ? `${text}: הוא נספר בהתנגשות, והמיזוג לא יכתוב אותו גם אם תיבחר הגרסה מהגיבוי.`
    : `${text}: הם נספרו בהתנגשות, והמיזוג לא יכתוב אותם גם אם תיבחר הגרסה מהגיבוי.`;
}

/**
 * Cases by their names as a Hebrew list; past `shown` of them the rest are counted: '"א", "ב" ועוד 12
 * הליכים'.
 */
export function caseNamesText(names: readonly string[], shown = 5): string {
  const named = names.slice(0, shown).map((name) => `"${isolated(name)}"`);
  if (names.length <= shown) return joinHebrewPhrases(named);
  return `${named.join(', ')} ${withPrefix('ו', `עוד ${countOf(names.length - shown, CASES)}`)}`;
}

/** The merge's report: records of the file held by another case, which it did not write. */
export function mergeLeftHeldByAnotherCaseText(events: number, documents: number): string {
  const { text, single } = heldByAnotherCaseText(events, documents);
  return `${text}, ולכן ${single ? 'לא נכתב' : 'לא נכתבו'}.`;
}

/** The merge preview: stored documents whose file here is damaged, which the file's whole copies repair. */
export function repairableDocumentsText(count: number): string {
  const documents = countWithVerb(count, { one: 'מסמך אחד השמור במחשב זה', many: 'מסמכים השמורים במחשב זה' }, 'פגום', 'פגומים');
  return `${documents}, ${pickByCount(count, 'והמיזוג יתקן אותו', 'והמיזוג יתקן אותם')} מהעותק שבקובץ.`;
}

/** The merge's report: stored documents whose damaged file it replaced by the file's copy. */
export function repairedDocumentsText(count: number): string {
  return `${countWithVerb(count, { one: 'מסמך פגום אחד', many: 'מסמכים פגומים' }, 'תוקן', 'תוקנו')} מהעותק שבגיבוי.`;
}

/** The merge's report: stored documents with a damaged file that the file could not repair, over their names. */
export function unrepairedDocumentsText(count: number): string {
  const documents = countWithVerb(count, DOCUMENTS, 'במחשב זה פגום ולא תוקן', 'במחשב זה פגומים ולא תוקנו');
  return `${documents}, כי אין בקובץ עותק תקין ${pickByCount(count, 'שלו', 'שלהם')}.`;
}

/** The records a merge had written before it stopped, said before what was left undone. */
export function writtenBeforeFailureText(cases: number, events: number, documents: number): string {
  const { text, single } = countList([
    [cases, CASES],
    [events, EVENTS],
    [documents, DOCUMENTS],
  ]);
  return `לפני התקלה ${single ? 'נשמר' : 'נשמרו'} ${text}, והשאר לא נשמר.`;
}
