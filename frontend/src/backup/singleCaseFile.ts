// One case and all its events as an encrypted file: exported from the print page, imported from the
// settings dialog. The import checks the file step by step and writes the case and its events in one
// storage step, or nothing.

import { z } from 'zod';
import { caseRepository } from '../data/caseRepository';
import { countOf, EVENTS, importHeldByAnotherCaseText, otherCaseEventsText, duplicatesText } from '../domain/countTexts';
import { nowIso } from '../domain/factories';
import { caseEventSchema, caseRecordSchema } from '../domain/schemas';
import type { CaseEvent, CaseRecord } from '../domain/types';
import { encryptEnvelope } from './envelope';
import { countDuplicates, openEnvelopeFile } from './envelopeFile';
import { isDesktop } from '../data/hostRuntime';
import { awaitDownloadReport, offerDownload, type DownloadOutcome } from './download';
import { FULL_BACKUP_FORMAT, MAX_RESTORE_FILE_BYTES } from './fullBackup';
import { fileDayProblems, type FileDayProblem } from './fileDates';
import { sameContent } from './sameContent';
import { fileEventsOf, readStoredEvents, type StoredEventReader, type StoredEventsOfFile } from './storedEvents';

export const BUNDLE_FORMAT = 'velmora-bundle-v1';
export const SINGLE_CASE_FILE_MAX_BYTES = 2_097_152;
export const MAX_BUNDLE_EVENTS = 5000;
export const IMPORT_PASSWORD_MIN_LENGTH = 4;

export interface SingleCaseBundle {
  format: typeof BUNDLE_FORMAT;
  exportedAt: string;
  case: CaseRecord;
  events: CaseEvent[];
}

export const singleCaseBundleSchema = z.object({
  format: z.literal(BUNDLE_FORMAT),
  exportedAt: z.string(),
  case: caseRecordSchema,
  events: z.array(caseEventSchema).max(MAX_BUNDLE_EVENTS),
});

/** An export refused because its own import would refuse the file; the message says why. */
export class CaseExportRefusedError extends Error {
  override name = 'CaseExportRefusedError';
}

export const IMPORT_TEXTS = {
  wrongType: 'סוג קובץ לא נתמך — נדרש קובץ גיבוי מסוג JSON בלבד (סיומת .json).',
  tooLarge: `הקובץ גדול מדי (עד ${SINGLE_CASE_FILE_MAX_BYTES / 1_048_576}MB לגיבוי הליך בודד) - כנראה אינו קובץ גיבוי תקין.`,
  invalidJson: 'הקובץ אינו JSON תקין.',
  notEnvelope: 'הקובץ אינו קובץ גיבוי מוצפן מוכר.',
  decryptionFailed: 'פענוח נכשל — ייתכן שהסיסמה שגויה או שהקובץ פגום.',
  badContent: 'תוכן הקובץ אינו תואם למבנה הצפוי ולא יובא.',
  saveFailed: 'שמירת הנתונים במסד המקומי נכשלה. הקובץ תקין אך הייבוא לא הושלם - נסה שוב.',
  fullBackup:
    'זהו קובץ גיבוי מלא (כל ההליכים), לא קובץ של הליך בודד, ולכן לא יובא כאן. הקובץ לא נפגם: משחזרים אותו ב"שחזור מגיבוי מלא" שבהמשך חלון זה.',
  storedReadFailed: 'קריאת ההליך השמור במחשב זה נכשלה, ולכן הייבוא לא בוצע ושום נתון לא שונה - נסה שוב.',
  cancelled: 'הייבוא בוטל. ההליך השמור לא שונה.',
  cancelledNew: 'הייבוא בוטל. שום נתון לא נשמר.',
} as const;

export async function buildCaseBundle(caseId: string): Promise<SingleCaseBundle> {
  const caseRecord = await caseRepository.getCase(caseId);
  if (!caseRecord) throw new Error('הליך לא נמצא');
  const events = await caseRepository.getEventsForCase(caseId);
  return { format: BUNDLE_FORMAT, exportedAt: nowIso(), case: caseRecord, events };
}

export function caseBundleFileName(caseId: string): string {
  return `orvalin-${caseId}.json`;
}

/**
 * Builds, encrypts and offers the case's file, and says what became of it: inside the application window
 * what the window reported (where it saved the file, or that it could not); in a browser `unknown`. A
 * case whose file the import would refuse (too many events, too large, or a record outside the import's
 * limits) is refused here with a message instead.
 */
export async function exportCaseBundle(
  caseId: string,
  password: string,
  desktop: boolean = isDesktop,
): Promise<{ fileName: string; download: DownloadOutcome }> {
  const bundle = await buildCaseBundle(caseId);
  if (bundle.events.length > MAX_BUNDLE_EVENTS) {
    throw new CaseExportRefusedError(
      `לא ניתן לייצא את ההליך לקובץ של הליך בודד: יש בו ${countOf(bundle.events.length, EVENTS)}, ` +
        `והייבוא מקבל עד ${MAX_BUNDLE_EVENTS.toLocaleString('he-IL')}. ניתן לגבות אותו בגיבוי המלא שבהגדרות.`,
    );
  }
  if (!singleCaseBundleSchema.safeParse(bundle).success) {
    throw new CaseExportRefusedError(
      'לא ניתן לייצא את ההליך לקובץ של הליך בודד: חלק מנתוניו חורגים מהמגבלות שהייבוא מקבל, והקובץ לא היה ניתן לשחזור.',
    );
  }
  const text = JSON.stringify(await encryptEnvelope(bundle, password), null, 2);
  if (new TextEncoder().encode(text).length > SINGLE_CASE_FILE_MAX_BYTES) {
    throw new CaseExportRefusedError(
      `לא ניתן לייצא את ההליך לקובץ של הליך בודד: הקובץ גדול מ-${SINGLE_CASE_FILE_MAX_BYTES / 1_048_576} מגה-בייט, ` +
        'והייבוא לא יקבל אותו. ניתן לגבות אותו בגיבוי המלא שבהגדרות.',
    );
  }
  const report = desktop ? awaitDownloadReport() : Promise.resolve<DownloadOutcome>({ kind: 'unknown' });
  const fileName = offerDownload(text, caseBundleFileName(bundle.case.id));
  return { fileName, download: await report };
}

export type CaseBundleCheck = { ok: true; bundle: SingleCaseBundle } | { ok: false; error: string };

/** The rules a decrypted value must meet to be one case's file, the records cleaned. */
export function checkCaseBundle(value: unknown): CaseBundleCheck {
  const parsed = singleCaseBundleSchema.safeParse(value);
  if (!parsed.success) return { ok: false, error: IMPORT_TEXTS.badContent };
  const bundle = parsed.data as SingleCaseBundle;
  // A file never writes into another case.
  const foreign = bundle.events.filter((event) => event.caseId !== bundle.case.id).length;
  if (foreign > 0) return { ok: false, error: `הקובץ אינו עקבי: ${otherCaseEventsText(foreign)}` };
  const duplicates = countDuplicates(bundle.events, (event) => event.id);
  if (duplicates > 0) return { ok: false, error: `הקובץ אינו עקבי: ${duplicatesText(duplicates, EVENTS)}` };
  return { ok: true, bundle };
}

/**
 * What importing a file would change in a case that is already stored, or, for a case not stored yet,
 * the days of its events that a typed day would not pass.
 */
export interface CaseImportChange {
  caseId: string;
  /** Whether the case is stored already (else the question is only about `dayProblems`). */
  stored: boolean;
  /** The stored case's name, and the one the file holds. */
  storedAlias: string;
  fileAlias: string;
  /** The case's own details differ, so the file's version will replace them. */
  caseDetailsChanged: boolean;
  /** Stored events that the file holds in another version (its version replaces them). */
  replacedEvents: number;
  /** Events of the file that are not stored. */
  addedEvents: number;
  /** Events of the file whose day a typed one would not pass: written as the file holds them. */
  dayProblems: FileDayProblem[];
}

export type CaseImportResult =
  | { ok: true; caseId: string }
  | { ok: false; error: string; fullBackup?: true; cancelled?: true };

export interface CaseImportOptions {
  /**
   * Asked before a stored case is changed, with what would change, and before a case is written with
   * days a typed one would not pass; nothing is written unless it answers true.
   */
  confirmChange: (change: CaseImportChange) => Promise<boolean>;
  /** Reads what is stored of the file's events; this mode's store when absent. */
  storedEvents?: StoredEventReader;
}

function isFullBackupValue(value: unknown): boolean {
  return typeof value === 'object' && value !== null && (value as { format?: unknown }).format === FULL_BACKUP_FORMAT;
}

/** Events of the file whose ids are stored under another case: writing them would take them from it. */
function eventsHeldByAnotherCase(bundle: SingleCaseBundle, stored: StoredEventsOfFile): number {
  return bundle.events.filter((event) => {
    const owner = stored.caseOfEvent.get(event.id);
    return owner !== undefined && owner !== bundle.case.id;
  }).length;
}

/**
 * What the user is asked before the bundle is written: what it would change in the stored case, or, for
 * a case not stored, the days of its events that a typed day would not pass. Nothing when there is
 * nothing to ask.
 */
function questionBeforeImport(
  bundle: SingleCaseBundle,
  storedCases: StoredEventsOfFile,
  dayProblems: FileDayProblem[],
): CaseImportChange | undefined {
  const stored = storedCases.caseRecords.get(bundle.case.id);
  if (!stored) {
    if (dayProblems.length === 0) return undefined;
    const fileAlias = bundle.case.alias;
    const addedEvents = bundle.events.length;
    return { caseId: bundle.case.id, stored: false, storedAlias: fileAlias, fileAlias, caseDetailsChanged: false, replacedEvents: 0, addedEvents, dayProblems };
  }
  const storedEvents = new Map((storedCases.eventsByCase.get(bundle.case.id) ?? []).map((e) => [e.id, e]));
  let replacedEvents = 0;
  let addedEvents = 0;
  for (const event of bundle.events) {
    const found = storedEvents.get(event.id);
    if (!found) addedEvents += 1;
    else if (!sameContent(found, event)) replacedEvents += 1;
  }
  const caseDetailsChanged = !sameContent(stored, bundle.case);
  if (!caseDetailsChanged && replacedEvents === 0 && addedEvents === 0) return undefined;
  return {
    caseId: stored.id,
    stored: true,
    storedAlias: stored.alias,
    fileAlias: bundle.case.alias,
    caseDetailsChanged,
    replacedEvents,
    addedEvents,
    dayProblems,
  };
}

/**
 * Reads one case's file, checks it step by step and writes the case and its events in one storage
 * step. A full backup is recognised and sent to the restore. A file with an event whose id another
 * stored case holds is refused, saying how many. When the case is already stored and the file would
 * change it, or when a day of its events would not pass as typed, `confirmChange` is asked first. Never
 * rejects.
 */
export async function importCaseBundleFile(
  file: File,
  password: string,
  { confirmChange, storedEvents = readStoredEvents }: CaseImportOptions,
): Promise<CaseImportResult> {
  try {
    if (!file.name.toLowerCase().endsWith('.json')) return { ok: false, error: IMPORT_TEXTS.wrongType };
    if (file.size > MAX_RESTORE_FILE_BYTES) return { ok: false, error: IMPORT_TEXTS.tooLarge };
    // A file above the limit of one case may still be the program's own full backup, which the user
    // should be sent on to the restore with, not told that it is damaged: it is opened all the same.
    const oversized = file.size > SINGLE_CASE_FILE_MAX_BYTES;
    const opened = await openEnvelopeFile(file, password);
    if (!opened.ok) {
      if (oversized && opened.failure !== 'decryption-failed') return { ok: false, error: IMPORT_TEXTS.tooLarge };
      const texts = {
        'invalid-json': IMPORT_TEXTS.invalidJson,
        'unrecognized-file': IMPORT_TEXTS.notEnvelope,
        'decryption-failed': IMPORT_TEXTS.decryptionFailed,
      } as const;
      return { ok: false, error: texts[opened.failure] };
    }
    if (isFullBackupValue(opened.value)) return { ok: false, error: IMPORT_TEXTS.fullBackup, fullBackup: true };
    if (oversized) return { ok: false, error: IMPORT_TEXTS.tooLarge };
    const checked = checkCaseBundle(opened.value);
    if (!checked.ok) return checked;
    // The file's case as stored, and which stored case holds each of its event ids.
    let stored: StoredEventsOfFile;
    try {
      stored = await storedEvents(fileEventsOf([checked.bundle.case.id], checked.bundle.events));
    } catch {
      return { ok: false, error: IMPORT_TEXTS.storedReadFailed };
    }
    // An event never leaves its case: a file that would take one from another case is not imported.
    const held = eventsHeldByAnotherCase(checked.bundle, stored);
    if (held > 0) return { ok: false, error: importHeldByAnotherCaseText(held) };
    const dayProblems = fileDayProblems([checked.bundle.case], checked.bundle.events);
    const change = questionBeforeImport(checked.bundle, stored, dayProblems);
    if (change && !(await confirmChange(change))) {
      return { ok: false, error: change.stored ? IMPORT_TEXTS.cancelled : IMPORT_TEXTS.cancelledNew, cancelled: true };
    }
    try {
      await caseRepository.importCaseBundle(checked.bundle.case, checked.bundle.events);
    } catch {
      return { ok: false, error: IMPORT_TEXTS.saveFailed };
    }
    return { ok: true, caseId: checked.bundle.case.id };
  } catch {
    // Reading the chosen file itself failed (it was removed or cannot be read).
    return { ok: false, error: IMPORT_TEXTS.invalidJson };
  }
}
