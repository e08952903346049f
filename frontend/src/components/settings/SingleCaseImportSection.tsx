// The settings' import box: one case's encrypted file brought in, then its page opened.

import { useId, useState } from 'react';
import { useNavigate } from 'react-router';
import { IMPORT_PASSWORD_MIN_LENGTH, importCaseBundleFile } from '../../backup/singleCaseFile';
import { HelpTopicButton } from '../HelpTopicButton';
import { JsonFileButton } from './JsonFileButton';
import { SectionHeading } from './SectionHeading';
import { useSettingsBusy } from './settingsBusy';
import { minimumCharactersText } from '../../domain/countTexts';

export interface SingleCaseImportSectionProps {
  onClose: () => void;
  onBusyChange?: (busy: boolean) => void;
}

export function SingleCaseImportSection({ onClose, onBusyChange }: SingleCaseImportSectionProps) {
  const navigate = useNavigate();
  const [password, setPassword] = useState('');
  const [busy, setBusy] = useState(false);
  const dialogBusy = useSettingsBusy();
  const [message, setMessage] = useState<{ text: string; failed: boolean } | null>(null);
  const id = useId();

  const onFile = async (file: File) => {
    if (password.length < IMPORT_PASSWORD_MIN_LENGTH) {
      setMessage({ text: `יש להזין את הסיסמה של קובץ הגיבוי לפני הבחירה (${minimumCharactersText(IMPORT_PASSWORD_MIN_LENGTH)}).`, failed: true });
      return;
    }
    setBusy(true);
    onBusyChange?.(true);
    setMessage(null);
    const outcome = await importCaseBundleFile(file, password);
    setBusy(false);
    onBusyChange?.(false);
    if (outcome.ok) {
      setMessage({ text: 'הייבוא הצליח.', failed: false });
      setPassword('');
      void navigate(`/case/${encodeURIComponent(outcome.caseId)}`);
      onClose();
    } else {
      setMessage({ text: outcome.error, failed: true });
    }
  };

  return (
    <section aria-labelledby={`${id}-heading`} className="px-5 py-4">
      <SectionHeading id={`${id}-heading`} title="גיבוי ושחזור">
        <HelpTopicButton topic="backupRestore" />
      </SectionHeading>
      <div className="mt-2 rounded-md border border-line bg-surface-sunken p-3 text-sm">
        <p className="font-semibold">שחזור מגיבוי</p>
        <p className="mt-1 text-ink-soft">ניתן לשחזר קובץ גיבוי מוצפן שנוצר במערכת זו. קובץ גיבוי מסוג JSON בלבד.</p>
        <div className="mt-3 flex flex-wrap items-center gap-2">
          <label htmlFor={`${id}-password`} className="sr-only">
            סיסמת קובץ הייבוא (תיק בודד)
          </label>
          <input
            id={`${id}-password`}
            type="password"
            autoComplete="off"
            placeholder="סיסמת קובץ הייבוא"
            value={password}
            onChange={(event) => setPassword(event.target.value)}
            className="min-w-0 flex-1 rounded-md border border-line bg-surface px-3 py-2"
          />
          <JsonFileButton
            label={busy ? 'מייבא…' : 'בחירת קובץ ייבוא'}
            disabled={busy || dialogBusy}
            testId="single-case-import-file"
            onFile={(file) => void onFile(file)}
          />
        </div>
        <p role="status" className={`mt-2 min-h-5 ${message?.failed ? 'text-danger-dark' : 'text-success-dark'}`}>
          {message?.text}
        </p>
        <p className="text-xs text-ink-soft">
          ייצוא (גיבוי מוצפן) והדפסת צילום מצב זמינים בתוך כל הליך, בעמוד "הדפסה / ייצוא".
        </p>
      </div>
    </section>
  );
}
