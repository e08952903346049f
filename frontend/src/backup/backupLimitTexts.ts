// What the program says when the stored documents pass the most a full backup may hold: before a
// document is saved that takes them past it, and beside the backup button that it disables. Each says
// what the user can do instead.

import { pickByCount } from '../domain/formatNumber';
import { withPrefix } from '../domain/hebrewText';
import { formatMegabytes } from './megabytes';

/** What the user can do while the documents are past the limit of a full backup. */
export function backupLimitAdviceText(maxBytes: number): string {
  return (
    'מה אפשר לעשות: לייצא כל הליך בנפרד לקובץ מוצפן, בעמוד "הדפסה / ייצוא" שלו (הקובץ כולל את ההליך ואת אירועיו, ' +
    `בלי המסמכים), או להסיר מסמכים גדולים במרכז המסמכים עד שנפח המסמכים יירד ${withPrefix('ל', formatMegabytes(maxBytes))} ` +
    'או פחות. מסמך שהוסר נמחק לצמיתות: יש לשמור קודם עותק של הקובץ במקום אחר.'
  );
}

/** The settings' line while the stored documents are past the limit and the full backup cannot be made. */
export function backupOverLimitText(totalBytes: number, maxBytes: number): string {
  return (
    `המסמכים השמורים במחשב זה תופסים ${formatMegabytes(totalBytes)}, מעבר למגבלה של ${formatMegabytes(maxBytes)} ` +
    `לגיבוי מלא, ולכן אי אפשר ליצור גיבוי מלא. ${backupLimitAdviceText(maxBytes)}`
  );
}

/**
 * Said in an upload before it is saved, when the chosen files take the stored documents past the limit
 * (or add to documents already past it); nothing when they stay within it. The files are saved either way.
 */
export function uploadPassesBackupLimitText(storedBytes: number, chosenBytes: number, maxBytes: number, fileCount: number): string | undefined {
  if (fileCount === 0 || storedBytes + chosenBytes <= maxBytes) return undefined;
  const limit = `מעבר למגבלה של ${formatMegabytes(maxBytes)} לגיבוי מלא`;
  const head =
    storedBytes > maxBytes
      ? `המסמכים השמורים במחשב זה כבר תופסים ${formatMegabytes(storedBytes)}, ${limit}, ולכן אי אפשר ליצור גיבוי מלא; ` +
        `${pickByCount(fileCount, 'הקובץ שנבחר יוסיף', 'הקבצים שנבחרו יוסיפו')} עליהם עוד ${formatMegabytes(chosenBytes)}.`
      : `${pickByCount(fileCount, 'עם הקובץ שנבחר', 'עם הקבצים שנבחרו')} יתפסו המסמכים השמורים במחשב זה ` +
        `${formatMegabytes(storedBytes + chosenBytes)}, ${limit}, ולכן לא יהיה אפשר ליצור גיבוי מלא.`;
  const saved = pickByCount(fileCount, 'המסמך יישמר בכל זאת.', 'המסמכים יישמרו בכל זאת.');
  return `${head} ${saved} ${backupLimitAdviceText(maxBytes)}`;
}
