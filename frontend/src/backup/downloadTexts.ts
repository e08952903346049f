// What the program says of a file it offered for download: where the window saved it (the folder's path
// and the file's name, each isolated in its own direction inside the Hebrew sentence), that it could not,
// that the window did not say, or, in a browser, that the browser was handed the file and chooses where
// it goes. The subjects are masculine singular ("הגיבוי", "הקובץ המוצפן", "המסמך").

import { isolated, isolatedPath } from '../domain/hebrewText';

/** A file's name in quotation marks, isolated in its own direction. */
export function quotedFileName(fileName: string): string {
  return `"${isolated(fileName)}"`;
}

/** "בתיקיית ההורדות", with the folder's path when the window said it. */
export function downloadsFolderText(folder: string): string {
  return folder === '' ? 'בתיקיית ההורדות' : `בתיקיית ההורדות (${isolatedPath(folder)})`;
}

/** "<subject> נשמר בתיקיית ההורדות (<folder>) בשם "<file>"", without a stop. */
export function savedInDownloadsText(subject: string, saved: { filename: string; folder: string }): string {
  return `${subject} נשמר ${downloadsFolderText(saved.folder)} בשם ${quotedFileName(saved.filename)}`;
}

/** "לא התקבל אישור ש<subject> נשמר. …": the window did not say whether the file was saved; where to look. */
export function notConfirmedSavedText(subject: string, fileName: string): string {
  return `לא התקבל אישור ש${subject} נשמר. יש לבדוק בתיקיית ההורדות אם נשמר הקובץ ${quotedFileName(fileName)}.`;
}

/** In a browser the page hands the file over; the browser keeps it in its own downloads folder or asks where. */
export const BROWSER_CHOOSES_FOLDER_TEXT = 'הדפדפן שומר אותו בתיקיית ההורדות שלו, או שואל היכן לשמור.';
