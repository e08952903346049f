// The dialog that adds one PDF file or several to a case, with details and links they share.

import { useEffect, useId, useRef, useState } from 'react';
import { Modal } from '../../components/Modal';
import { DateField, EMPTY_DATE_INPUT, type DateInputValue } from '../../components/DateField';
import type { PickedFile } from '../../data/documentRecords';
import type { CaseEvent, CaseState } from '../../domain/types';
import {
  DialogTitle,
  FIELD_CLASSES,
  PRIMARY_BUTTON_CLASSES,
  SaveError,
  SECONDARY_BUTTON_CLASSES,
  SMALL_BUTTON_CLASSES,
} from '../casePage/dialogParts';
import { DocumentTypeField, TagsField } from './documentFields';
import { AssociationPicker } from './AssociationPicker';
import { DESCRIPTION_MAX, documentErrorText, tagsProblem, titleFromFileName, TITLE_MAX } from './documentQueries';
import {
  extractStoredTexts,
  loadUploadWrites,
  storeFiles,
  UploadFailure,
  type AssociationPair,
  type UploadWrites,
} from './uploadDocuments';
import { chosenFilesText, saveDocumentsLabel, storedFilesText, uploadToastText } from '../../domain/countTexts';
import { UserText } from '../../components/UserText';
import { BackupLimitNotice, type BackupDocumentsSize } from '../../components/BackupLimitNotice';
import { withoutDirectionControls } from '../../domain/hebrewText';

export const UPLOAD_FAILED_TEXT = 'שמירת המסמך נכשלה. הקובץ לא נשמר - נסה שוב.';
export const PICK_FAILED_TEXT = 'בחירת הקובץ נכשלה. נסה שוב.';
export const UNSAVED_CHANGES_TEXT = 'יש שינויים שלא נשמרו. לסגור בכל זאת?';
export const DATE_TO_FIX_TEXT = 'המסמך לא נשמר: יש לתקן את התאריך או למחוק אותו.';

export interface UploadDialogServices {
  loadWrites(): Promise<UploadWrites>;
  getMaxDocumentSizeBytes(): Promise<number>;
  pickPdfFiles(): Promise<PickedFile[]>;
  confirm(text: string): boolean;
  /** The stored documents' total beside a full backup's limit (by default read from the core). */
  backupDocumentsSize?: BackupDocumentsSize;
}

const DEFAULT_SERVICES: UploadDialogServices = {
  loadWrites: loadUploadWrites,
  async getMaxDocumentSizeBytes() {
    return (await import('../../data/documentsApi')).getMaxDocumentSizeBytes();
  },
  async pickPdfFiles() {
    return (await import('../../data/documentsApi')).pickPdfFiles();
  },
  confirm: (text) => window.confirm(text),
};

type Phase = 'idle' | 'storing' | 'extracting';

export function UploadDocumentDialog({
  caseId,
  state,
  events,
  onClose,
  onSaved,
  services = DEFAULT_SERVICES,
}: {
  caseId: string;
  state: CaseState;
  events: readonly CaseEvent[];
  onClose: () => void;
  onSaved: (message: string) => void;
  services?: UploadDialogServices;
}) {
  const titleId = useId();
  const ids = useId();
  const [limit, setLimit] = useState<number>();
  const [files, setFiles] = useState<PickedFile[]>([]);
  const [picking, setPicking] = useState(false);
  const [pickError, setPickError] = useState('');
  const [title, setTitle] = useState('');
  // The title was typed after the last choice of files: a new choice keeps it.
  const titleTyped = useRef(false);
  const [docType, setDocType] = useState<string>('decision');
  const [date, setDate] = useState<DateInputValue>(EMPTY_DATE_INPUT);
  const [description, setDescription] = useState('');
  const [tagsText, setTagsText] = useState('');
  const [associations, setAssociations] = useState<AssociationPair[]>([]);
  const [phase, setPhase] = useState<Phase>('idle');
  const [saveError, setSaveError] = useState('');
  const [savedNames, setSavedNames] = useState<string[]>([]);
  const [tried, setTried] = useState(false);
  // The more-details section stays as the user left it; a save refused for the tags opens it. (Opened
  // only while the tags were wrong, it would shut under the typing hand once they were mended.)
  const [moreOpen, setMoreOpen] = useState(false);
  const closed = useRef(false);

  useEffect(() => {
    services.getMaxDocumentSizeBytes().then(setLimit, () => {});
  }, [services]);

  const saving = phase === 'storing';
  const tagsError = tagsProblem(tagsText);
  const dirty =
    files.length > 0 || title !== '' || date.value !== '' || date.invalid || description !== '' || tagsText !== '' || associations.length > 0;

  const close = () => {
    if (saving || picking) return;
    if (phase === 'idle' && dirty && !services.confirm(UNSAVED_CHANGES_TEXT)) return;
    closed.current = true;
    onClose();
  };


  const pick = async () => {
    setPicking(true);
    setPickError('');
    try {
      const chosen = await services.pickPdfFiles();
      if (chosen.length > 0) {
        setFiles(chosen);
        // A title typed after the previous choice stays; any other gives way to the new file's name.
        const typed = titleTyped.current;
        titleTyped.current = false;
        const fromFile = chosen.length === 1 ? titleFromFileName(chosen[0]!.filename) : '';
        setTitle((current) => (typed && current.trim() !== '' ? current : fromFile));
        setSaveError('');
        setSavedNames([]);
      }
    } catch (failure) {
      setPickError(documentErrorText(failure, PICK_FAILED_TEXT));
    } finally {
      setPicking(false);
    }
  };

  const remove = (index: number) => {
    const next = files.filter((_, i) => i !== index);
    setFiles(next);
    if (!titleTyped.current && next.length === 1) setTitle(titleFromFileName(next[0]!.filename));
  };

  const save = async () => {
    setTried(true);
    if (tagsError) setMoreOpen(true);
    if (date.invalid || tagsError || files.length === 0) return;
    setPhase('storing');
    setSaveError('');
    let writes: UploadWrites;
    try {
      writes = await services.loadWrites();
    } catch {
      setPhase('idle');
      setSaveError(UPLOAD_FAILED_TEXT);
      return;
    }
    const details = { title, docType, documentDate: date.value, description, tagsText, associations };
    const all = files;
    try {
      const stored = await storeFiles(writes, caseId, all, details, (entry) => {
        // Stored: it leaves the selection, so a retry never stores it again.
        setFiles((current) => current.filter((f) => f !== entry.file));
        setSavedNames((names) => [...names, entry.file.filename]);
      });
      // Every file is stored: the dialog may be closed while the texts are read.
      setPhase('extracting');
      const withText = await extractStoredTexts(writes, stored);
      onSaved(uploadToastText(stored.length, withText));
      if (!closed.current) {
        closed.current = true;
        onClose();
      }
    } catch (failure) {
      setPhase('idle');
      if (failure instanceof UploadFailure) {
        setSaveError(documentErrorText(failure.reason, UPLOAD_FAILED_TEXT));
        // The files stored before the failure still get their text, in the background.
        void extractStoredTexts(writes, failure.stored);
      } else {
        setSaveError(UPLOAD_FAILED_TEXT);
      }
    }
  };

  const limitText = limit === undefined ? 'המגבלה המותרת' : `${Math.round(limit / 1_048_576)} מגה-בייט`;
  const pickLabel = picking
    ? 'פותח את בחירת הקבצים…'
    : files.length > 0
      ? 'בחר קבצים נוספים או החלף את הבחירה'
      : 'בחר קובץ PDF אחד או כמה קבצים';
  const saveLabel =
    phase !== 'idle' ? 'מצפין, שומר ומכין לחיפוש…' : saveDocumentsLabel(files.length);
  const saveDisabled = files.length === 0 || pickError !== '' || phase !== 'idle' || picking;
  const locked = phase !== 'idle';

  return (
    <Modal onClose={close} labelledBy={titleId} maxWidth="40rem">
      <DialogTitle id={titleId} title="הוספת מסמך PDF" helpTopic="documentsUpload" onClose={close} />
      <div className="space-y-4 p-5">
        <div className="space-y-1">
          <button
            type="button"
            onClick={pick}
            disabled={picking || locked}
            className="w-full rounded-lg border-2 border-dashed border-accent bg-accent-soft px-4 py-5 text-base font-semibold text-accent-dark hover:bg-surface-sunken disabled:cursor-not-allowed disabled:opacity-60"
          >
            {pickLabel}
          </button>
          <p className="text-sm text-ink-soft">PDF בלבד · עד {limitText} לקובץ</p>
        </div>

        {savedNames.length > 0 && (
          <div role="status" className="rounded-md border border-line bg-surface-sunken p-3 text-sm">
            <p className="font-semibold">{storedFilesText(savedNames.length)}</p>
            <ul className="list-inside list-disc">
              {savedNames.map((name, index) => (
                <li key={`${name}-${index}`}>
                  <UserText>{name}</UserText>
                </li>
              ))}
            </ul>
          </div>
        )}

        {files.length > 0 && (
          <div className="space-y-1">
            <p className="text-sm font-semibold">{chosenFilesText(files.length)}</p>
            <ul className="space-y-1">
              {files.map((file, index) => (
                <li key={`${file.path}-${index}`} className="flex items-center justify-between gap-2 rounded-md border border-line px-3 py-1.5 text-sm">
                  <UserText className="min-w-0 break-all">{file.filename}</UserText>
                  <button
                    type="button"
                    aria-label={`הסר את ${withoutDirectionControls(file.filename)}`}
                    onClick={() => remove(index)}
                    disabled={locked || picking}
                    className={SMALL_BUTTON_CLASSES}
                  >
                    הסר
                  </button>
                </li>
              ))}
            </ul>
          </div>
        )}
        <BackupLimitNotice
          chosenBytes={files.reduce((sum, file) => sum + file.sizeBytes, 0)}
          fileCount={files.length}
          {...(services.backupDocumentsSize ? { read: services.backupDocumentsSize } : {})}
        />
        {pickError && (
          <p role="alert" className="text-sm text-danger-dark">
            {pickError}
          </p>
        )}

        {files.length <= 1 && (
          <div className="space-y-1">
            <label htmlFor={`${ids}-title`} className="block text-sm font-semibold">
              כותרת
            </label>
            <input
              id={`${ids}-title`}
              value={title}
              maxLength={TITLE_MAX}
              disabled={locked}
              onChange={(e) => {
                titleTyped.current = true;
                setTitle(e.target.value);
              }}
              className={FIELD_CLASSES}
            />
          </div>
        )}
        <DocumentTypeField id={`${ids}-type`} value={docType} disabled={locked} onChange={setDocType} />
        <DateField id={`${ids}-date`} label="תאריך המסמך (לא חובה)" value={date} onChange={setDate} disabled={locked} showInvalid={tried} />

        <details className="rounded-md border border-line p-3" open={moreOpen} onToggle={(e) => setMoreOpen(e.currentTarget.open)}>
          <summary className="cursor-pointer text-sm font-semibold">פרטים נוספים ושיוך</summary>
          <div className="mt-3 space-y-4">
            <div className="space-y-1">
              <label htmlFor={`${ids}-description`} className="block text-sm font-semibold">
                תיאור (לא חובה)
              </label>
              <textarea
                id={`${ids}-description`}
                rows={2}
                maxLength={DESCRIPTION_MAX}
                value={description}
                disabled={locked}
                onChange={(e) => setDescription(e.target.value)}
                className={FIELD_CLASSES}
              />
            </div>
            <TagsField id={`${ids}-tags`} value={tagsText} error={tagsError} disabled={locked} placeholder="לדוגמה: דחוף, לתשומת לב" onChange={setTagsText} />
            <div className="space-y-1">
              <p className="text-sm font-semibold">שיוך (לא חובה)</p>
              <AssociationPicker state={state} events={events} selected={associations} onChange={setAssociations} disabled={locked} />
            </div>
          </div>
        </details>

        <SaveError text={saveError || (tried && date.invalid ? DATE_TO_FIX_TEXT : tried && tagsError ? tagsError : '')} />
        <div className="flex flex-wrap items-center gap-2">
          <button type="button" onClick={save} disabled={saveDisabled} className={PRIMARY_BUTTON_CLASSES}>
            {saveLabel}
          </button>
          <button type="button" onClick={close} disabled={saving || picking} className={SECONDARY_BUTTON_CLASSES}>
            {phase === 'extracting' ? 'סגור (החיפוש בתוכן יוכן ברקע)' : 'ביטול'}
          </button>
        </div>
      </div>
    </Modal>
  );
}
