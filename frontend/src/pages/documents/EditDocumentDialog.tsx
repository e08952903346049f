// The dialog that changes a stored document's details and links; the file itself never changes.

import { useId, useState } from 'react';
import { Modal } from '../../components/Modal';
import { IsolatedText } from '../../components/UserText';
import { DateField, dateInput, type DateInputValue } from '../../components/DateField';
import type { DocumentAssociation, DocumentRecord } from '../../data/documentRecords';
import { newId, nowIso } from '../../domain/factories';
import type { CaseEvent, CaseState } from '../../domain/types';
import { DialogTitle, FIELD_CLASSES, PRIMARY_BUTTON_CLASSES, SaveError, SECONDARY_BUTTON_CLASSES } from '../casePage/dialogParts';
import { DocumentTypeField, TagsField } from './documentFields';
import { AssociationPicker, samePairs } from './AssociationPicker';
import { associationTargetResolver, DESCRIPTION_MAX, documentErrorText, sizeInKb, splitTags, tagsProblem, TITLE_MAX } from './documentQueries';
import type { AssociationPair } from './uploadDocuments';
import { UNSAVED_CHANGES_TEXT } from './UploadDocumentDialog';
import { isolated } from '../../domain/hebrewText';

export const EDIT_FAILED_TEXT = 'השמירה נכשלה. נסה שוב.';

export interface EditForm {
  title: string;
  docType: string;
  date: DateInputValue;
  description: string;
  tagsText: string;
  associations: AssociationPair[];
}

/**
 * The form of a document's details. A link to a directive or a party stored under an id a correction
 * once gave it is shown (and kept, once saved) under the id the case knows it by.
 */
export function editFormOf(
  document: DocumentRecord,
  associations: readonly DocumentAssociation[],
  targetOf: (kind: string, targetId: string) => string = (_kind, targetId) => targetId,
): EditForm {
  const pairs: AssociationPair[] = [];
  for (const a of associations) {
    if (a.documentId !== document.id) continue;
    const pair = { kind: a.kind, targetId: a.kind === 'event' ? a.targetId : targetOf(a.kind, a.targetId) };
    if (!pairs.some((known) => known.kind === pair.kind && known.targetId === pair.targetId)) pairs.push(pair);
  }
  return {
    title: document.title,
    docType: document.docType,
    date: dateInput(document.documentDate ?? undefined),
    description: document.description ?? '',
    tagsText: document.tags.join(', '),
    associations: pairs,
  };
}

export function editFormChanged(start: EditForm, form: EditForm): boolean {
  return (
    start.title !== form.title ||
    start.docType !== form.docType ||
    start.date.value !== form.date.value ||
    start.date.invalid !== form.date.invalid ||
    start.description !== form.description ||
    start.tagsText !== form.tagsText ||
    !samePairs(start.associations, form.associations)
  );
}

/** The record and its links as saved from the form; the extracted text stays as it is. */
export function editedDocument(document: DocumentRecord, form: EditForm, updatedAt: string): { record: DocumentRecord; associations: DocumentAssociation[] } {
  const record: DocumentRecord = {
    ...document,
    title: form.title.trim() || document.title,
    docType: form.docType,
    tags: splitTags(form.tagsText),
    updatedAt,
  };
  if (form.date.value) record.documentDate = form.date.value;
  else delete record.documentDate;
  const description = form.description.trim();
  if (description) record.description = description;
  else delete record.description;
  const associations = form.associations.map((pair) => ({
    id: newId('docassoc'),
    documentId: document.id,
    kind: pair.kind,
    targetId: pair.targetId,
  }));
  return { record, associations };
}

export function EditDocumentDialog({
  document,
  associations,
  state,
  events,
  onClose,
  onSaved,
  save,
  confirm = (text) => window.confirm(text),
}: {
  document: DocumentRecord;
  associations: readonly DocumentAssociation[];
  state: CaseState;
  events: readonly CaseEvent[];
  onClose: () => void;
  onSaved: (message: string) => void;
  save: (record: DocumentRecord, associations: DocumentAssociation[]) => Promise<void>;
  confirm?: (text: string) => boolean;
}) {
  const titleId = useId();
  const ids = useId();
  const [start] = useState(() => editFormOf(document, associations, associationTargetResolver(state, events)));
  const [form, setForm] = useState<EditForm>(start);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState('');
  const changed = editFormChanged(start, form);
  const tagsError = tagsProblem(form.tagsText);
  const update = (patch: Partial<EditForm>) => setForm((current) => ({ ...current, ...patch }));

  const close = () => {
    if (saving) return;
    if (changed && !confirm(UNSAVED_CHANGES_TEXT)) return;
    onClose();
  };

  const submit = async () => {
    if (form.date.invalid || tagsError) return;
    setSaving(true);
    setError('');
    try {
      const next = editedDocument(document, form, nowIso());
      await save(next.record, next.associations);
    } catch (failure) {
      setSaving(false);
      setError(documentErrorText(failure, EDIT_FAILED_TEXT));
      return;
    }
    onSaved('השינויים נשמרו.');
    onClose();
  };

  return (
    <Modal onClose={close} labelledBy={titleId} maxWidth="40rem">
      <DialogTitle id={titleId} title="עריכת פרטי מסמך" helpTopic="documentsManage" onClose={close} />
      <div className="space-y-4 p-5">
        <p className="break-all text-sm text-ink-soft">
          <IsolatedText text={`קובץ מקורי: ${isolated(document.originalFilename)} · ${sizeInKb(document.sizeBytes)} ק"ב`} />
        </p>
        <div className="space-y-1">
          <label htmlFor={`${ids}-title`} className="block text-sm font-semibold">
            כותרת
          </label>
          <input id={`${ids}-title`} value={form.title} maxLength={TITLE_MAX} disabled={saving} onChange={(e) => update({ title: e.target.value })} className={FIELD_CLASSES} />
        </div>
        <DocumentTypeField id={`${ids}-type`} value={form.docType} disabled={saving} onChange={(next) => update({ docType: next })} />
        <DateField id={`${ids}-date`} label="תאריך המסמך (לא חובה)" value={form.date} onChange={(date) => update({ date })} disabled={saving} />
        <div className="space-y-1">
          <label htmlFor={`${ids}-description`} className="block text-sm font-semibold">
            תיאור (לא חובה)
          </label>
          <textarea id={`${ids}-description`} rows={2} maxLength={DESCRIPTION_MAX} value={form.description} disabled={saving} onChange={(e) => update({ description: e.target.value })} className={FIELD_CLASSES} />
        </div>
        <TagsField id={`${ids}-tags`} value={form.tagsText} error={tagsError} disabled={saving} onChange={(next) => update({ tagsText: next })} />
        <div className="space-y-1">
          <p className="text-sm font-semibold">שיוך</p>
          <AssociationPicker state={state} events={events} selected={form.associations} onChange={(next) => update({ associations: next })} disabled={saving} />
        </div>
        <SaveError text={error} />
        <div className="flex flex-wrap items-center gap-2">
          <button type="button" onClick={submit} disabled={!changed || saving || form.date.invalid || tagsError !== undefined} className={PRIMARY_BUTTON_CLASSES}>
            {saving ? 'שומר…' : 'שמור שינויים'}
          </button>
          <button type="button" onClick={close} disabled={saving} className={SECONDARY_BUTTON_CLASSES}>
            ביטול
          </button>
        </div>
      </div>
    </Modal>
  );
}
