// The dialog through which the user records a development in a case or corrects an event already
// recorded: a category, a sub-group, a type, the fields the type asks for, a preview in words of what
// would change, an optional PDF in the application window, and a save that can be undone.

import { useEffect, useId, useMemo, useRef, useState } from 'react';
import { ChevronLeftIcon, BackButton } from '../../components/BackButton';
import { Modal } from '../../components/Modal';
import type { ToastValue } from '../../components/Toast';
import { caseRepository } from '../../data/caseRepository';
import type { PickedFile } from '../../data/documentRecords';
import { isDesktop } from '../../data/hostRuntime';
import {
  EVENT_CATEGORIES,
  EVENT_CATEGORY_HINTS,
  EVENT_CATEGORY_LABELS,
  EVENT_TYPE_SUBGROUPS,
  EVENT_TYPES_BY_CATEGORY,
  eventCategoryOf,
  eventTypeLabel,
  isEventTypeAvailable,
  type EventCategory,
} from '../../domain/eventCatalog';
import { newId, nowIso } from '../../domain/factories';
import type { CaseEvent, CaseState, EventType } from '../../domain/types';
import {
  autoChosenDirectives,
  baseEventsFor,
  buildCandidateEvent,
  correctionForm,
  emptyForm,
  extensionShortensProblem,
  isFormValid,
  isUnlinkedExtension,
  previewLines,
  UNLINKED_EXTENSION_TEXT,
  shownFields,
  type EventForm,
  wizardContext,
  type WizardContext,
} from './addEventForm';
import { EventFields } from './addEventFields';
import { suggestedFiling } from '../../domain/actionRequiredRows';
import { saveEvent, SAVE_FAILED_TEXT, SaveFailure, type Leftover, type SaveWrites } from './addEventSave';
import { IsolatedText, UserText } from '../../components/UserText';
import { useAskBeforeLeaving } from '../../components/useAskBeforeLeaving';
import { BackupLimitNotice } from '../../components/BackupLimitNotice';
import { withoutDirectionControls } from '../../domain/hebrewText';

export interface AddEventWizardProps {
  state: CaseState;
  events: CaseEvent[];
  onClose: () => void;
  onSaved: (toast: ToastValue) => void;
  editingEvent?: CaseEvent;
  initialEventType?: EventType;
  initialRelatedDirectiveIds?: string[];
}

export const PICK_FAILED_TEXT = 'בחירת ה-PDF נכשלה. אפשר לשמור את ההתפתחות בלי מסמך או לנסות שוב.';

const FOCUSABLE = 'button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), summary';

/** The writes of a save: the case repository, and the document operations loaded when first needed. */
const SAVE_WRITES: SaveWrites = {
  addEvent: (event) => caseRepository.addEvent(event),
  updateEvent: (event) => caseRepository.updateEvent(event),
  deleteEvent: (eventId) => caseRepository.deleteEvent(eventId),
  async documents() {
    const [api, preparation] = await Promise.all([import('../../data/documentsApi'), import('../../data/documentTextPreparation')]);
    return {
      createDocument: api.createDocument,
      deleteDocument: api.deleteDocument,
      prepareTexts: (documents) => preparation.documentTextPreparation().prepare(documents, { urgent: true }),
    };
  },
};

function subgroupOf(category: EventCategory | undefined, type: EventType | undefined): string | undefined {
  if (!category || !type) return undefined;
  return EVENT_TYPE_SUBGROUPS[category]?.find((g) => g.types.includes(type))?.label;
}

const stepButton =
  'flex w-full items-center justify-between gap-3 rounded-md border border-line bg-surface px-4 py-3 text-start hover:border-accent hover:bg-accent-soft';

export function AddEventWizard({
  state,
  events,
  onClose,
  onSaved,
  editingEvent,
  initialEventType,
  initialRelatedDirectiveIds,
}: AddEventWizardProps) {
  const titleId = useId();
  const procedureType = state.case.procedureType;
  const baseEvents = useMemo(() => baseEventsFor(events, editingEvent), [events, editingEvent]);
  const ctx: WizardContext = useMemo(() => wizardContext(state, events, editingEvent), [state, events, editingEvent]);
  const baseState = ctx.baseState;

  const startType = editingEvent?.type ?? initialEventType;
  const [category, setCategory] = useState<EventCategory | undefined>(() =>
    startType ? eventCategoryOf(startType) : undefined,
  );
  const [subgroup, setSubgroup] = useState<string | undefined>(() =>
    subgroupOf(startType ? eventCategoryOf(startType) : undefined, startType),
  );
  const [type, setType] = useState<EventType | undefined>(startType);
  const [form, setForm] = useState<EventForm>(() => {
    if (ctx.editingEvent) return correctionForm(ctx.editingEvent, baseState, events);
    if (initialEventType) {
      const start = emptyForm(initialRelatedDirectiveIds ?? []);
      return { ...start, relatedDirectiveIds: autoChosenDirectives(baseState, initialEventType, start) };
    }
    return emptyForm();
  });
  const [startForm] = useState(form);
  const [candidateId] = useState(() => newId('ev'));
  const [saving, setSaving] = useState(false);
  const [saveError, setSaveError] = useState('');
  const [saveTried, setSaveTried] = useState(false);
  const [file, setFile] = useState<PickedFile | undefined>();
  const [picking, setPicking] = useState(false);
  const [pickError, setPickError] = useState('');
  const leftover = useRef<Leftover | undefined>(undefined);
  useAskBeforeLeaving(form !== startForm || file !== undefined);

  const suggestion = useMemo(
    () => (!editingEvent && !initialEventType && !category ? suggestedFiling(state, events) : undefined),
    [editingEvent, initialEventType, category, state, events],
  );

  const candidate = useMemo(
    () => (type ? buildCandidateEvent(ctx, type, form, { id: candidateId, recordedAt: nowIso() }) : undefined),
    [ctx, type, form, candidateId],
  );
  const preview = useMemo(() => (candidate ? previewLines(ctx, baseEvents, candidate) : []), [ctx, baseEvents, candidate]);
  const shown = useMemo(() => (type ? shownFields(ctx, type, form) : undefined), [ctx, type, form]);
  // An extension never brings a date forward: its date field says so, and it cannot be saved.
  const dueDateProblem = useMemo(
    () => (candidate ? extensionShortensProblem(ctx, baseEvents, candidate) : undefined),
    [ctx, baseEvents, candidate],
  );
  const valid = useMemo(() => isFormValid(ctx, type, form) && dueDateProblem === undefined, [ctx, type, form, dueDateProblem]);
  const unlinked = candidate !== undefined && isUnlinkedExtension(candidate);
  const unlinkedId = useId();

  // Each step starts with the keyboard at its first control.
  const bodyRef = useRef<HTMLDivElement>(null);
  const firstStep = useRef(true);
  useEffect(() => {
    if (firstStep.current) {
      firstStep.current = false;
      return;
    }
    bodyRef.current?.querySelector<HTMLElement>(FOCUSABLE)?.focus();
  }, [category, subgroup, type]);

  const close = () => {
    if (saving || picking) return;
    onClose();
  };

  const chooseType = (next: EventType) => {
    setType(next);
    setForm((f) => ({ ...f, relatedDirectiveIds: autoChosenDirectives(baseState, next, f, editingEvent?.id) }));
  };

  const backToTypes = () => setType(undefined);

  const save = async () => {
    if (!type || saving || !valid) return;
    setSaveTried(true);
    setSaving(true);
    setSaveError('');
    const event = buildCandidateEvent(ctx, type, form, { id: candidateId, recordedAt: nowIso() });
    try {
      const toast = await saveEvent(SAVE_WRITES, {
        event,
        ...(editingEvent ? { editingEvent } : {}),
        ...(file && isDesktop && !editingEvent ? { file } : {}),
        ...(leftover.current ? { leftover: leftover.current } : {}),
      });
      leftover.current = undefined;
      setSaving(false);
      onSaved(toast);
      onClose();
    } catch (failure) {
      if (failure instanceof SaveFailure) {
        leftover.current = failure.leftover;
        setSaveError(failure.message);
      } else {
        setSaveError(SAVE_FAILED_TEXT);
      }
      setSaving(false);
    }
  };

  const pick = async () => {
    setPicking(true);
    setPickError('');
    try {
      const { pickPdfFile } = await import('../../data/documentsApi');
      const picked = await pickPdfFile();
      if (picked) setFile(picked);
    } catch {
      setPickError(PICK_FAILED_TEXT);
    } finally {
      setPicking(false);
    }
  };

  const correcting = editingEvent !== undefined;
  const categoryLabel = category ? EVENT_CATEGORY_LABELS[category] : undefined;
  const typeLabel = type ? eventTypeLabel(type, procedureType) : undefined;
  // A correction of an event that no category offers (the filing of the case, a timeline change) keeps
  // its type: turning the filing into another type would drop the case's parties and reliefs.
  const showCategories = !category && !(correcting && type);
  const showTypes = category !== undefined && type === undefined;

  return (
    <Modal onClose={close} labelledBy={titleId} maxWidth="720px">
      <div className="sticky top-0 z-10 flex items-start justify-between gap-3 border-b border-line bg-surface px-5 py-4">
        <div className="min-w-0">
          <h2 id={titleId} className="text-lg font-bold">
            {correcting ? 'תיקון אירוע' : 'הוסף התפתחות'}
          </h2>
          {(categoryLabel || typeLabel) && (
            <p className="mt-0.5 text-sm text-ink-soft">
              {categoryLabel &&
                (type ? (
                  <button
                    type="button"
                    onClick={backToTypes}
                    className="rounded-sm text-accent underline-offset-2 hover:underline"
                  >
                    {categoryLabel}
                  </button>
                ) : (
                  <span>{categoryLabel}</span>
                ))}
              {/* A type named as its category ("התקיים דיון") is said once. */}
              {typeLabel && typeLabel !== categoryLabel && (
                <span>
                  {categoryLabel ? ' / ' : ''}
                  {typeLabel}
                </span>
              )}
            </p>
          )}
        </div>
        <button
          type="button"
          aria-label="סגור"
          onClick={close}
          disabled={saving || picking}
          className="rounded-sm px-2 py-1 text-lg leading-none hover:bg-surface-sunken disabled:opacity-50"
        >
          ✕
        </button>
      </div>

      <div ref={bodyRef} className="space-y-5 px-5 py-4">
        {showCategories && (
          <div className="space-y-3">
            {suggestion && (
              <div className="space-y-1.5">
                <p className="text-sm font-semibold">פעולה מוצעת</p>
                <button
                  type="button"
                  onClick={() => {
                    const next = eventCategoryOf(suggestion.eventType);
                    setCategory(next);
                    setSubgroup(subgroupOf(next, suggestion.eventType));
                    setType(suggestion.eventType);
                    setForm((f) => ({ ...f, relatedDirectiveIds: [suggestion.directiveId] }));
                  }}
                  className={`${stepButton} border-accent bg-accent-soft font-semibold`}
                >
                  <span>{suggestion.label}</span>
                  <ChevronLeftIcon />
                </button>
              </div>
            )}
            <ul className="space-y-2">
              {EVENT_CATEGORIES.map((c) => (
                <li key={c}>
                  <button
                    type="button"
                    onClick={() => {
                      setCategory(c);
                      setSubgroup(undefined);
                      setType(undefined);
                    }}
                    className={stepButton}
                  >
                    <span>
                      <span className="block font-semibold">{EVENT_CATEGORY_LABELS[c]}</span>
                      <span className="block text-sm text-ink-soft">{EVENT_CATEGORY_HINTS[c]}</span>
                    </span>
                    <ChevronLeftIcon />
                  </button>
                </li>
              ))}
            </ul>
          </div>
        )}

        {showTypes && (
          <TypeChoice
            category={category}
            subgroup={subgroup}
            procedureType={procedureType}
            onBack={() => {
              setCategory(undefined);
              setSubgroup(undefined);
            }}
            onSubgroup={setSubgroup}
            onType={chooseType}
          />
        )}

        {type && shown && (
          <div className="space-y-5">
            {!correcting && <BackButton onClick={backToTypes}>חזרה</BackButton>}
            {correcting && (
              <p className="rounded-md bg-accent-soft px-3 py-2 text-sm">
                {'עריכה זו תיצור אירוע מתקן חדש; הגרסה המקורית תישמר בהיסטוריה ותסומן כ"תוקן".'}
              </p>
            )}
            <EventFields
              ctx={ctx}
              type={type}
              form={form}
              shown={shown}
              onChange={setForm}
              showInvalid={saveTried}
              dueDateProblem={dueDateProblem}
            />

            {preview.length > 0 && (
              <section aria-label="מה ישתנה" className="rounded-md border border-line bg-surface-sunken px-4 py-3">
                <h3 className="text-sm font-bold">מה ישתנה</h3>
                <ul className="mt-1 space-y-0.5 text-sm">
                  {preview.map((line, i) => (
                    <li key={i}>
                      <IsolatedText text={`• ${line}`} />
                    </li>
                  ))}
                </ul>
              </section>
            )}

            {isDesktop && !correcting && (
              <section className="space-y-2 rounded-md border border-line-soft p-3">
                <h3 className="text-sm font-bold">צירוף החלטה או מסמך (לא חובה)</h3>
                <p className="text-sm text-ink-soft">
                  ה-PDF יישמר בכספת המוצפנת ויופיע גם בהתפתחות הזו וגם במרכז המסמכים.
                </p>
                {file ? (
                  <div className="flex items-center gap-3 text-sm">
                    <UserText className="min-w-0 truncate font-medium">{file.filename}</UserText>
                    <button
                      type="button"
                      onClick={() => setFile(undefined)}
                      disabled={saving}
                      aria-label={`הסר את ${withoutDirectionControls(file.filename)}`}
                      className="rounded-md px-2 py-1 text-danger-dark hover:bg-danger-soft disabled:opacity-50"
                    >
                      הסר
                    </button>
                  </div>
                ) : (
                  <button
                    type="button"
                    onClick={() => void pick()}
                    disabled={picking || saving}
                    className="rounded-md border border-line px-3 py-1.5 text-sm hover:bg-surface-sunken disabled:opacity-60"
                  >
                    {picking ? 'פותח בחירת קובץ…' : 'בחר החלטה או מסמך PDF'}
                  </button>
                )}
                <BackupLimitNotice chosenBytes={file?.sizeBytes ?? 0} fileCount={file ? 1 : 0} />
                {pickError && (
                  <p role="alert" className="text-sm text-danger-dark">
                    {pickError}
                  </p>
                )}
              </section>
            )}

            <div className="space-y-2 border-t border-line pt-4">
              {unlinked && (
                <p id={unlinkedId} className="rounded-md border border-warn bg-warn-soft px-3 py-2 text-sm">
                  {UNLINKED_EXTENSION_TEXT}
                </p>
              )}
              {saveError && (
                <p role="alert" className="text-sm text-danger-dark">
                  {saveError}
                </p>
              )}
              <button
                type="button"
                onClick={() => void save()}
                disabled={saving || picking || !valid}
                aria-describedby={unlinked ? unlinkedId : undefined}
                className="rounded-md bg-accent px-4 py-2 text-sm font-semibold text-white hover:bg-accent-dark disabled:cursor-not-allowed disabled:opacity-50"
              >
                {saving ? 'שומר…' : correcting ? 'שמור תיקון' : 'שמור אירוע'}
              </button>
            </div>
          </div>
        )}
      </div>
    </Modal>
  );
}

interface TypeChoiceProps {
  category: EventCategory;
  subgroup: string | undefined;
  procedureType: CaseState['case']['procedureType'];
  onBack: () => void;
  onSubgroup: (label: string | undefined) => void;
  onType: (type: EventType) => void;
}

function TypeChoice({ category, subgroup, procedureType, onBack, onSubgroup, onType }: TypeChoiceProps) {
  const groups = EVENT_TYPE_SUBGROUPS[category];
  const available = (types: readonly EventType[]) => types.filter((t) => isEventTypeAvailable(t, procedureType));
  const typeButtons = (types: readonly EventType[]) => (
    <ul className="space-y-2">
      {available(types).map((t) => (
        <li key={t}>
          <button type="button" onClick={() => onType(t)} className={stepButton}>
            <span className="font-medium">{eventTypeLabel(t, procedureType)}</span>
            <ChevronLeftIcon />
          </button>
        </li>
      ))}
    </ul>
  );
  const group = groups?.find((g) => g.label === subgroup);
  return (
    <div className="space-y-3">
      <BackButton onClick={onBack}>חזרה לקטגוריות</BackButton>
      {!groups && typeButtons(EVENT_TYPES_BY_CATEGORY[category])}
      {groups && !group && (
        <ul className="space-y-2">
          {groups
            .filter((g) => available(g.types).length > 0)
            .map((g) => (
              <li key={g.label}>
                <button type="button" onClick={() => onSubgroup(g.label)} className={stepButton}>
                  <span className="font-medium">{g.label}</span>
                  <ChevronLeftIcon />
                </button>
              </li>
            ))}
        </ul>
      )}
      {group && (
        <>
          <BackButton onClick={() => onSubgroup(undefined)}>{group.label}</BackButton>
          {typeButtons(group.types)}
        </>
      )}
    </div>
  );
}
