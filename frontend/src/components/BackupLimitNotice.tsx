// The notice of an upload whose files take the stored documents past the most a full backup may hold:
// shown as soon as the files are chosen, before anything is saved. It follows the stored total while
// it is shown (a file stored part-way, a document deleted elsewhere).

import { useEffect, useState } from 'react';
import { uploadPassesBackupLimitText } from '../backup/backupLimitTexts';
import { loadOnEveryChange } from '../data/dataChangeBus';
import { isDesktop } from '../data/hostRuntime';

/** The stored documents' total and the core's limit for a full backup; nothing where there are no documents. */
export type BackupDocumentsSize = () => Promise<{ totalBytes: number; maxBytes: number } | undefined>;

export const readBackupDocumentsSize: BackupDocumentsSize = async () =>
  isDesktop ? (await import('../backup/fullBackup')).backupDocumentsSize() : undefined;

/** The total, read at once and again after every stored change; a read that fails shows nothing. */
function useBackupDocumentsSize(read: BackupDocumentsSize) {
  const [size, setSize] = useState<{ totalBytes: number; maxBytes: number }>();
  useEffect(
    () =>
      loadOnEveryChange((current) => {
        read().then(
          (info) => current() && setSize(info),
          () => current() && setSize(undefined),
        );
      }),
    [read],
  );
  return size;
}

export function BackupLimitNotice({
  chosenBytes,
  fileCount,
  read = readBackupDocumentsSize,
}: {
  /** The bytes of the files chosen and not stored yet. */
  chosenBytes: number;
  fileCount: number;
  read?: BackupDocumentsSize;
}) {
  const size = useBackupDocumentsSize(read);
  const text = size ? uploadPassesBackupLimitText(size.totalBytes, chosenBytes, size.maxBytes, fileCount) : undefined;
  // A live region that is there before its text comes, so that the text is read out when the files are chosen.
  return (
    <div aria-live="polite">
      {text && (
        <p className="rounded-md border border-warn bg-warn-soft px-3 py-2 text-sm text-ink">
          <strong className="text-warn-dark">שים לב: </strong>
          {text}
        </p>
      )}
    </div>
  );
}
