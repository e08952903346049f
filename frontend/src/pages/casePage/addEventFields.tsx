// The fields of the add-event dialog for a chosen type, in the order they are shown. Which fields show
// is decided by shownFields, the same answer that decides what reaches the saved event.

import { useEffect, useId, useRef, useState, type ReactNode } from 'react';
import { DateField, type DateInputValue } from '../../components/DateField';
import { HelpTopicButton } from '../../components/HelpTopicButton';
import { JUDGMENT_OUTCOMES, type DueDateSource, type EventType, type JudgmentOutcome, type PartyRole, type ProcedureType, type RequestDecision } from '../../domain/types';
import { EVENT_TYPE_CAPABILITIES } from '../../domain/eventCatalog';
import { dayProblem, EVENT_DAY_TEXTS } from '../../domain/eventDayField';
import { INTERIM_MEASURE_TYPE_LABELS, judgmentOutcomeLabel, REQUEST_DECISION_LABELS, procedureVocabulary } from '../../domain/vocabulary';
import {
  dependencyCandidates,
  directiveCandidates,
  directivesFollowParties,
  DIRECTIVE_TEXT_MAX,
  emptyDirectiveItem,
  FILE_REFERENCE_MAX,
  joinableRespondents,
  NOTE_MAX,
  offeredChoice,
  offeredParties,
  PARTY_LABEL_MAX,
  pendingRequests,
  removeDirectiveItem,
  siblingRef,
  toggled,
  withDirectives,
  withParties,
  type DirectiveItem,
  type EventForm,
  type ShownFields,
  type WizardContext,
} from './addEventForm';
import { UserText } from '../../components/UserText';
import { withoutDirectionControls } from '../../domain/hebrewText';

export const inputClasses =
  'w-full rounded-md border border-line bg-surface px-3 py-2 text-sm focus:border-accent disabled:opacity-60';

function Chip({ pressed, onClick, children }: { pressed: boolean; onClick: () => void; children: ReactNode }) {
  return (
    <button
      type="button"
      aria-pressed={pressed}
      onClick={onClick}
      className={`rounded-full border px-3 py-1 text-sm ${
        pressed ? 'border-accent bg-accent text-white' : 'border-line bg-surface text-ink hover:bg-surface-sunken'
      }`}
    >
      {pressed && <span aria-hidden="true">✓ </span>}
      {children}
    </button>
  );
}

/** A chip per option, each toggling its id in the chosen list. */
function toggleChips(
  options: readonly { id: string; label: string }[],
  chosen: readonly string[],
  onChange: (next: string[]) => void,
): ReactNode[] {
  return options.map((option) => (
    <Chip key={option.id} pressed={chosen.includes(option.id)} onClick={() => onChange(toggled(chosen, option.id))}>
      <UserText>{option.label}</UserText>
    </Chip>
  ));
}

function ChipGroup({ legend, children, empty }: { legend: string; children: ReactNode[]; empty?: string }) {
  return (
    <fieldset className="space-y-2">
      <legend className="text-sm font-semibold">{legend}</legend>
      {children.length > 0 ? (
        <div className="flex flex-wrap gap-2">{children}</div>
      ) : (
        empty && <p className="text-sm text-ink-soft">{empty}</p>
      )}
    </fieldset>
  );
}

/** A labelled list of choices; `options` are [value, label] pairs in the order shown. */
function SelectField<T extends string>({
  label,
  value,
  onChange,
  options,
  className = 'max-w-xs',
}: {
  label: string;
  value: T;
  onChange: (value: T) => void;
  options: readonly (readonly [T, string])[];
  className?: string;
}) {
  const id = useId();
  return (
    <div className="space-y-1">
      <label htmlFor={id} className="block text-sm font-semibold">
        {label}
      </label>
      <select id={id} value={value} onChange={(e) => onChange(e.target.value as T)} className={`${inputClasses} ${className}`}>
        {options.map(([option, text]) => (
          <option key={option} value={option} dir="auto">
            {withoutDirectionControls(text)}
          </option>
        ))}
      </select>
    </div>
  );
}

function Remark({ children }: { children: ReactNode }) {
  return <p className="text-xs text-ink-soft">{children}</p>;
}

const SOURCE_LABELS: Readonly<Record<DueDateSource, string>> = {
  explicit: 'נקבע בהחלטה',
  internal: 'תזכורת פנימית שלי',
};

interface DateWithSourceProps {
  label: string;
  value: DateInputValue;
  onChange: (value: DateInputValue) => void;
  source?: DueDateSource;
  onSourceChange?: (source: DueDateSource) => void;
  remark?: string;
  hint?: string;
  /** What is wrong with the date chosen (a whole date the form refuses). */
  error?: string | undefined;
  showInvalid: boolean;
}

/** A date field, the date in words once set, and (for due dates) where the date comes from. */
function DateWithSource({ label, value, onChange, source, onSourceChange, remark, hint, error, showInvalid }: DateWithSourceProps) {
  const id = useId();
  return (
    <div className="space-y-1">
      <DateField id={id} label={label} value={value} onChange={onChange} showInvalid={showInvalid} hint={hint} error={error} />
      {value.value && source !== undefined && onSourceChange && (
        <fieldset className="flex flex-wrap gap-4 text-sm">
          <legend className="sr-only">מקור המועד</legend>
          {(['explicit', 'internal'] as const).map((option) => (
            <label key={option} className="flex items-center gap-1.5">
              <input
                type="radio"
                name={`${id}-source`}
                checked={source === option}
                onChange={() => onSourceChange(option)}
              />
              {SOURCE_LABELS[option]}
            </label>
          ))}
        </fieldset>
      )}
      {remark && <Remark>{remark}</Remark>}
    </div>
  );
}

const DUE_DATE_REMARK = 'תאריך שאתה בוחר להזין בעצמך — לא חישוב מועד משפטי אוטומטי.';

function dueDateLabel(type: EventType): string {
  if (type === 'RESPONSE_ORDERED' || type === 'RESPONSE_TO_ORDER_NISI_REQUIRED') return 'המועד האחרון להגשה (לא חובה)';
  if (type === 'EXTENSION_GRANTED') return 'המועד החדש שניתן (לא חובה)';
  return 'מועד חדש (לא חובה)';
}

/** The outcomes offered, said of the case's proceeding ("העתירה התקבלה", "הערעור התקבל"). */
function outcomeChoices(procedureType: ProcedureType): [JudgmentOutcome, string][] {
  return JUDGMENT_OUTCOMES.map((outcome) => [outcome, judgmentOutcomeLabel(outcome, procedureType)]);
}

export interface EventFieldsProps {
  ctx: WizardContext;
  type: EventType;
  form: EventForm;
  shown: ShownFields;
  onChange: (update: (form: EventForm) => EventForm) => void;
  /** Show the invalid-date messages without waiting for the field to lose focus. */
  showInvalid: boolean;
  /** What is wrong with the new due date entered (an extension that would bring a date forward). */
  dueDateProblem?: string | undefined;
}

export function EventFields({ ctx, type, form, shown, onChange, showInvalid, dueDateProblem }: EventFieldsProps) {
  const base = ctx.baseState;
  const procedureType = ctx.state.case.procedureType;
  const vocabulary = procedureVocabulary(procedureType);
  const c = EVENT_TYPE_CAPABILITIES[type];
  const set = <K extends keyof EventForm>(key: K, value: EventForm[K]) => onChange((f) => ({ ...f, [key]: value }));
  const ids = { partyLabel: useId(), fileRef: useId(), note: useId() };
  const [noteOpen] = useState(form.note !== '');
  const [joinedOpen] = useState(form.joinedRespondentId !== '');

  const parties = offeredParties(base, type);
  const partiesChosen = offeredChoice(base, type, form.actorIds);
  const candidates = directiveCandidates(base, type, ctx.editingEvent?.id, partiesChosen);
  const otherChosen = candidates.others.some((d) => form.relatedDirectiveIds.includes(d.id));
  // The section of the other directives opens whenever it holds a chosen one, so nothing chosen is hidden.
  const [otherOpen, setOtherOpen] = useState(otherChosen);
  const otherSummary = !directivesFollowParties(type)
    ? 'קשר להוראה מסוג אחר'
    : partiesChosen.length === 1
      ? 'הוראות שהצד שנבחר אינו נדרש להן'
      : 'הוראות שהצדדים שנבחרו אינם נדרשים להן';
  const chooseDirectives = (ids: string[]) => onChange((f) => withDirectives(f, ids));
  const requests = pendingRequests(base);
  const measures = ctx.replaceable;
  const reliefLabel = (id: string) => base.reliefs.find((r) => r.id === id)?.label ?? id;

  const day = shown.day;
  const dayAfterParties = day === 'added' || day === 'removed';
  const dayField = day && (
    <DateWithSource
      label={EVENT_DAY_TEXTS[day].label}
      hint={EVENT_DAY_TEXTS[day].hint}
      value={form.occurredAt}
      onChange={(value) => set('occurredAt', value)}
      error={dayProblem(day, form.occurredAt.value)}
      showInvalid={showInvalid}
    />
  );

  const chooseParty = (id: string) =>
    onChange((f) => {
      const actorIds = c.actorMultiple ? toggled(f.actorIds, id) : f.actorIds.length === 1 && f.actorIds[0] === id ? [] : [id];
      return withParties(base, type, f, actorIds, ctx.editingEvent?.id);
    });

  return (
    <div className="space-y-5">
      {shown.parties && (
        <ChipGroup legend={c.actorMultiple ? 'צדדים רלוונטיים' : 'צד רלוונטי'} empty="אין צדדים זמינים.">
          {parties.map((p) => (
            <Chip key={p.id} pressed={form.actorIds.includes(p.id)} onClick={() => chooseParty(p.id)}>
              <UserText>{p.label}</UserText>
            </Chip>
          ))}
        </ChipGroup>
      )}

      {shown.reliefs && (
        <ChipGroup legend="סעדים רלוונטיים" empty="אין סעדים בתיק.">
          {toggleChips(base.reliefs, form.relatedReliefIds, (ids) => set('relatedReliefIds', ids))}
        </ChipGroup>
      )}

      {shown.directive && (
        <div className="space-y-2">
          <ChipGroup legend="בקשר להוראה (לא חובה)" empty="לא נמצאה הוראה פתוחה מתאימה.">
            {toggleChips(candidates.matching, form.relatedDirectiveIds, chooseDirectives)}
          </ChipGroup>
          {candidates.others.length > 0 && (
            <details
              open={otherOpen || otherChosen}
              onToggle={(e) => setOtherOpen(e.currentTarget.open)}
              className="rounded-md border border-line-soft p-3"
            >
              <summary className="cursor-pointer text-sm font-medium">{otherSummary}</summary>
              <div className="mt-2 flex flex-wrap gap-2">
                {toggleChips(candidates.others, form.relatedDirectiveIds, chooseDirectives)}
              </div>
            </details>
          )}
        </div>
      )}

      {shown.overrideKindLabel !== undefined && (
        <div className="space-y-2 rounded-md border border-warn bg-warn-soft p-3 text-sm">
          <p>{`המסמך שנבחר (${shown.overrideKindLabel}) אינו מאותו סוג שנדרש בהוראה שנבחרה. האם לשייך אותו בכל זאת כמענה להוראה זו?`}</p>
          <label className="flex items-center gap-2 font-medium">
            <input
              type="checkbox"
              checked={form.fulfillsDirectiveOverride}
              onChange={(e) => set('fulfillsDirectiveOverride', e.target.checked)}
            />
            כן, שייך כמענה להוראה (ברירת המחדל: לא)
          </label>
        </div>
      )}

      {shown.request && (
        <ChipGroup legend="הבקשה המוכרעת" empty="אין בקשות ממתינות להכרעה.">
          {requests.map((m) => (
            <Chip
              key={m.id}
              pressed={form.pendingRequestEventId === m.createdByEventId}
              onClick={() => set('pendingRequestEventId', m.createdByEventId)}
            >
              {requests.length > 1 && m.appliesToReliefIds.length > 0
                ? `בקשה לסעד זמני · ${m.appliesToReliefIds.map(reliefLabel).join(', ')}`
                : 'בקשה לסעד זמני'}
            </Chip>
          ))}
        </ChipGroup>
      )}

      {shown.decision && (
        <SelectField<RequestDecision | ''>
          label="תוצאת ההכרעה"
          value={form.requestDecision}
          onChange={(value) => set('requestDecision', value)}
          options={[
            ['', 'בחר תוצאה'],
            ...(['granted', 'partially_granted', 'denied', 'withdrawn'] as const).map(
              (d) => [d, REQUEST_DECISION_LABELS[d]] as const,
            ),
          ]}
        />
      )}

      {shown.replacedMeasures && (
        <ChipGroup legend="להחליף אמצעי זמני קיים (לא חובה)">
          {toggleChips(
            measures.map((m) => ({ id: m.createdByEventId, label: INTERIM_MEASURE_TYPE_LABELS[m.type] })),
            form.supersedesEventIds,
            (ids) => set('supersedesEventIds', ids),
          )}
        </ChipGroup>
      )}

      {shown.joinedPosition && (
        <details open={joinedOpen} className="rounded-md border border-line-soft p-3">
          <summary className="cursor-pointer text-sm font-medium">
            המסמך כולל גם הצטרפות לעמדת {vocabulary.respondent.nounSingular} אחר
          </summary>
          <div className="mt-2 space-y-1">
            <SelectField
              label="הצטרפות לעמדת"
              value={form.joinedRespondentId}
              onChange={(value) => set('joinedRespondentId', value)}
              options={[['', '— לא רלוונטי —'], ...joinableRespondents(base, form.actorIds).map((r) => [r.id, r.label] as const)]}
            />
            <Remark>הצטרפות בלבד אינה מקיימת הוראה אישית עבור הצד, אלא אם תסומן ההתאמה למעלה במפורש.</Remark>
          </div>
        </details>
      )}

      {shown.urgent && (
        <label className="flex items-center gap-2 text-sm font-medium">
          <input
            type="checkbox"
            checked={form.requestedAsUrgent}
            onChange={(e) => set('requestedAsUrgent', e.target.checked)}
          />
          התבקש/ניתן כדחוף
        </label>
      )}

      {shown.outcome && (
        <SelectField<JudgmentOutcome | ''>
          label="תוצאה"
          value={form.judgmentOutcome}
          onChange={(value) => set('judgmentOutcome', value)}
          options={[['', 'בחר תוצאה'], ...outcomeChoices(procedureType)]}
        />
      )}

      {/* The day the court gave it comes before the date it set, as a decision reads. */}
      {!dayAfterParties && dayField}

      {shown.dueDate && (
        <DateWithSource
          label={dueDateLabel(type)}
          value={form.newDueDate}
          onChange={(value) => set('newDueDate', value)}
          source={form.newDueDateSource}
          onSourceChange={(source) => set('newDueDateSource', source)}
          remark={DUE_DATE_REMARK}
          error={dueDateProblem}
          showInvalid={showInvalid}
        />
      )}

      {shown.date && (
        <DateWithSource
          label="תאריך"
          value={form.occurredAt}
          onChange={(value) => set('occurredAt', value)}
          showInvalid={showInvalid}
        />
      )}

      {shown.directives && <DirectiveList ctx={ctx} form={form} onChange={onChange} showInvalid={showInvalid} />}

      {shown.newParty && (
        <div className="grid gap-3 sm:grid-cols-2">
          <SelectField<PartyRole>
            label="תפקיד הצד החדש"
            value={form.newPartyRole}
            onChange={(value) => set('newPartyRole', value)}
            options={[
              ['respondent', vocabulary.respondent.nounSingular],
              ['petitioner', vocabulary.petitioner.nounSingular],
            ]}
            className=""
          />
          <div className="space-y-1">
            <label htmlFor={ids.partyLabel} className="block text-sm font-semibold">
              כינוי
            </label>
            <input
              id={ids.partyLabel}
              type="text"
              value={form.newPartyLabel}
              maxLength={PARTY_LABEL_MAX}
              placeholder={vocabulary.newPartyLabelExample}
              onChange={(e) => set('newPartyLabel', e.target.value)}
              className={inputClasses}
            />
          </div>
        </div>
      )}

      {shown.removedParty && (
        <ChipGroup legend="צד להסרה" empty="אין צדדים זמינים.">
          {toggleChips(base.respondents, form.targetIds, (ids) => set('targetIds', ids))}
        </ChipGroup>
      )}

      {/* The day a party was added or removed comes after the party it concerns. */}
      {dayAfterParties && dayField}

      {shown.fileReference && (
        <div className="space-y-1">
          <label htmlFor={ids.fileRef} className="block text-sm font-semibold">
            הפניה לקובץ במערכת המשרדית (לא חובה)
          </label>
          <input
            id={ids.fileRef}
            type="text"
            value={form.fileReferenceNote}
            maxLength={FILE_REFERENCE_MAX}
            placeholder="לדוגמה: שם קובץ או מספר אסמכתה במערכת המשרד"
            onChange={(e) => set('fileReferenceNote', e.target.value)}
            className={inputClasses}
          />
          <Remark>טקסט חופשי בלבד - לא קובץ מצורף. אין קישור אוטומטי למערכת המשרדית.</Remark>
        </div>
      )}

      {shown.note && (
        <details open={noteOpen} className="rounded-md border border-line-soft p-3">
          <summary className="cursor-pointer text-sm font-medium">פרטים נוספים (לא חובה)</summary>
          <textarea
            id={ids.note}
            rows={2}
            value={form.note}
            maxLength={NOTE_MAX}
            placeholder="הערה חופשית — לא מהווה טענה משפטית"
            aria-label="הערה חופשית (לא מהווה טענה משפטית)"
            onChange={(e) => set('note', e.target.value)}
            className={`${inputClasses} mt-2`}
          />
        </details>
      )}
    </div>
  );
}

function DirectiveList({
  ctx,
  form,
  onChange,
  showInvalid,
}: {
  ctx: WizardContext;
  form: EventForm;
  onChange: (update: (form: EventForm) => EventForm) => void;
  showInvalid: boolean;
}) {
  const base = ctx.baseState;
  const items = form.newDirectivesList;
  const several = items.length > 1;
  const people = [...base.petitioners, ...base.respondents];
  const dependencies = dependencyCandidates(base, ctx.editingEvent?.id);
  const update = (position: number, patch: Partial<DirectiveItem>) =>
    onChange((f) => ({
      ...f,
      newDirectivesList: f.newDirectivesList.map((item, i) => (i === position ? { ...item, ...patch } : item)),
    }));

  // The keyboard follows the list: into the text of an added item, and to the add button after a removal
  // (the removed item's button is gone).
  const listRef = useRef<HTMLDivElement>(null);
  const addRef = useRef<HTMLButtonElement>(null);
  const count = useRef(items.length);
  useEffect(() => {
    const before = count.current;
    count.current = items.length;
    if (items.length > before) {
      const texts = listRef.current?.querySelectorAll<HTMLInputElement>('input[type="text"]');
      texts?.[texts.length - 1]?.focus();
    } else if (items.length < before) {
      addRef.current?.focus();
    }
  }, [items.length]);

  return (
    <div ref={listRef} className="space-y-3">
      {several && (
        <div className="flex items-center gap-3">
          <h3 className="text-sm font-semibold">הוראות בהחלטה זו</h3>
          <HelpTopicButton topic="recordDecision" />
        </div>
      )}
      {items.map((item, position) => (
        <DirectiveItemFields
          key={item.key}
          item={item}
          position={position}
          items={items}
          several={several}
          people={people}
          dependencies={dependencies}
          textExample={`לדוגמה: הודעת ${procedureVocabulary(ctx.state.case.procedureType).petitioner.nounSingular}, השלמת מסמכים`}
          onUpdate={(patch) => update(position, patch)}
          onRemove={() => onChange((f) => ({ ...f, newDirectivesList: removeDirectiveItem(f.newDirectivesList, position) }))}
          showInvalid={showInvalid}
        />
      ))}
      <button
        ref={addRef}
        type="button"
        onClick={() => onChange((f) => ({ ...f, newDirectivesList: [...f.newDirectivesList, emptyDirectiveItem()] }))}
        className="rounded-md px-2 py-1 text-sm font-medium text-accent hover:bg-surface-sunken"
      >
        + הוסף הוראה
      </button>
    </div>
  );
}

interface DirectiveItemFieldsProps {
  item: DirectiveItem;
  position: number;
  items: readonly DirectiveItem[];
  several: boolean;
  people: readonly { id: string; label: string }[];
  dependencies: readonly { id: string; label: string }[];
  /** The example in the empty text of what is required, in the procedure's words. */
  textExample: string;
  onUpdate: (patch: Partial<DirectiveItem>) => void;
  onRemove: () => void;
  showInvalid: boolean;
}

function DirectiveItemFields({
  item,
  position,
  items,
  several,
  people,
  dependencies,
  textExample,
  onUpdate,
  onRemove,
  showInvalid,
}: DirectiveItemFieldsProps) {
  const textId = useId();
  const headingId = useId();
  const number = position + 1;
  const earlier = items.slice(0, position);
  const body = (
    <div className="space-y-3">
      <div className="space-y-1">
        <label htmlFor={textId} className="block text-sm font-semibold">
          מה נדרש
        </label>
        <input
          id={textId}
          type="text"
          value={item.label}
          maxLength={DIRECTIVE_TEXT_MAX}
          placeholder={textExample}
          onChange={(e) => onUpdate({ label: e.target.value })}
          className={inputClasses}
        />
      </div>
      <ChipGroup legend="מי אחראי">
        {toggleChips(people, item.responsibleActorIds, (ids) => onUpdate({ responsibleActorIds: ids }))}
      </ChipGroup>
      {(earlier.length > 0 || dependencies.length > 0) && (
        <ChipGroup legend="תלוי בהשלמת הוראה אחרת (לא חובה)">
          {toggleChips(
            [
              ...earlier.map((other, k) => ({
                id: siblingRef(k),
                label: other.label === '' ? `הוראה ${k + 1} בהחלטה זו` : `הוראה ${k + 1}: ${other.label}`,
              })),
              ...dependencies,
            ],
            item.dependsOnDirectiveIds,
            (ids) => onUpdate({ dependsOnDirectiveIds: ids }),
          )}
        </ChipGroup>
      )}
      <DateWithSource
        label="מועד יעד (לא חובה)"
        value={item.dueDate}
        onChange={(dueDate) => onUpdate({ dueDate })}
        source={item.dueDateSource}
        onSourceChange={(dueDateSource) => onUpdate({ dueDateSource })}
        showInvalid={showInvalid}
      />
    </div>
  );
  if (!several) return body;
  return (
    <div role="group" aria-labelledby={headingId} className="space-y-3 rounded-md border border-line p-3">
      <div className="flex items-center justify-between gap-3">
        <h4 id={headingId} className="text-sm font-bold">{`הוראה ${number}`}</h4>
        <button
          type="button"
          onClick={onRemove}
          aria-label={`הסר את הוראה ${number}`}
          className="rounded-md px-2 py-1 text-sm text-danger-dark hover:bg-danger-soft"
        >
          הסר
        </button>
      </div>
      {body}
    </div>
  );
}
