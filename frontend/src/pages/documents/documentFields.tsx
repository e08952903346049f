// Fields the two document dialogs share: the document type and the tags typed as text.

import { DOCUMENT_TYPES, DOCUMENT_TYPE_LABELS } from '../../domain/documentTypes';
import { FIELD_CLASSES } from '../casePage/dialogParts';

export function DocumentTypeField({ id, value, disabled, onChange }: { id: string; value: string; disabled: boolean; onChange: (next: string) => void }) {
  return (
    <div className="space-y-1">
      <label htmlFor={id} className="block text-sm font-semibold">
        סוג מסמך
      </label>
      <select id={id} value={value} disabled={disabled} onChange={(e) => onChange(e.target.value)} className={`${FIELD_CLASSES} max-w-xs`}>
        {DOCUMENT_TYPES.map((type) => (
          <option key={type} value={type}>
            {DOCUMENT_TYPE_LABELS[type]}
          </option>
        ))}
      </select>
    </div>
  );
}

/** The tags as text, with the reason it cannot be kept (too many tags, or one too long) under it. */
export function TagsField({
  id,
  value,
  error,
  disabled,
  placeholder,
  onChange,
}: {
  id: string;
  value: string;
  error: string | undefined;
  disabled: boolean;
  placeholder?: string;
  onChange: (next: string) => void;
}) {
  return (
    <div className="space-y-1">
      <label htmlFor={id} className="block text-sm font-semibold">
        תגיות (לא חובה, מופרדות בפסיק)
      </label>
      <input
        id={id}
        value={value}
        placeholder={placeholder}
        disabled={disabled}
        aria-invalid={error !== undefined}
        aria-describedby={error ? `${id}-error` : undefined}
        onChange={(e) => onChange(e.target.value)}
        className={FIELD_CLASSES}
      />
      {error && (
        <p id={`${id}-error`} className="text-sm text-danger-dark">
          {error}
        </p>
      )}
    </div>
  );
}
