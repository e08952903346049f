// The user's own stages of the civil timeline: the stage a form describes, where it goes in the stored
// list, cancelling and removing one, the loop check, moving one among the shown stages, and the manual
// dates of the reference-only items. Every function takes the stored list (or record) and gives a new
// one; nothing here writes.

import { MAX_STAGE_DAYS } from '../../domain/schemas';
import { hasDependencyCycle, stagesAsDependencyGraph } from '../../domain/civilTimeline';
import { newId } from '../../domain/factories';
import type { CaseRecord, CivilManualDateKey, RecessTreatment, StageSource, TimelineStage } from '../../domain/types';

export const STAGE_LABEL_MAX = 100;
export const STAGE_DESCRIPTION_MAX = 300;

export const STAGE_DAYS_MESSAGE = `מספר הימים חייב להיות מספר שלם, עד ${MAX_STAGE_DAYS} ימים לפני השלב הקודם או אחריו.`;
export const STAGE_CYCLE_MESSAGE =
  "לא ניתן לשמור: השלב שנבחר כ'שלב קודם' יוצר תלות מעגלית (השלבים תלויים זה בזה בלולאה).";

/** The values of the stage dialog; dates are '' until set, the number of days is the text typed. */
export interface StageFormValues {
  label: string;
  description: string;
  responsibleActorIds: string[];
  source: StageSource;
  decisionDate: string;
  dependsOnStageId: string;
  useFormula: boolean;
  daysText: string;
  recessTreatment: RecessTreatment;
  dueDate: string;
  dueDateIsBinding: boolean;
}

export interface StagePrefill {
  label?: string;
  responsibleActorIds?: string[];
  dueDate?: string;
}

export function initialStageForm(stage: TimelineStage | undefined, prefill: StagePrefill = {}): StageFormValues {
  if (stage) {
    return {
      label: stage.label,
      description: stage.description ?? '',
      responsibleActorIds: [...(stage.responsibleActorIds ?? [])],
      source: stage.source,
      decisionDate: stage.decisionDate ?? '',
      dependsOnStageId: stage.dependsOnStageId ?? '',
      useFormula: typeof stage.days === 'number',
      daysText: typeof stage.days === 'number' ? String(stage.days) : '',
      recessTreatment: stage.recessTreatment ?? 'recess_excluded',
      dueDate: stage.dueDate ?? '',
      dueDateIsBinding: stage.dueDateIsBinding,
    };
  }
  return {
    label: prefill.label ?? '',
    description: '',
    responsibleActorIds: [...(prefill.responsibleActorIds ?? [])],
    source: 'manual',
    decisionDate: '',
    dependsOnStageId: '',
    useFormula: false,
    daysText: '',
    recessTreatment: 'recess_excluded',
    dueDate: prefill.dueDate ?? '',
    dueDateIsBinding: false,
  };
}

/**
 * The number of days as typed: a whole number within what a stored stage may hold (a larger count
 * could not be restored from a backup), else the message to show; nothing while the field is blank.
 */
export function parseStageDays(text: string): { days: number } | { error: string } | undefined {
  const trimmed = text.trim();
  if (trimmed === '') return undefined;
  if (!/^[-+]?\d+$/.test(trimmed)) return { error: STAGE_DAYS_MESSAGE };
  const days = Number(trimmed);
  if (!Number.isSafeInteger(days) || Math.abs(days) > MAX_STAGE_DAYS) return { error: STAGE_DAYS_MESSAGE };
  return { days: days === 0 ? 0 : days }; // never -0
}

/** The formula applies only while a previous stage is chosen. */
export function formulaOn(values: StageFormValues): boolean {
  return values.useFormula && values.dependsOnStageId !== '';
}

/** Ready to save: a name and, with the formula on, a previous stage and a number of days typed. */
export function stageFormReady(values: StageFormValues): boolean {
  if (values.label.trim() === '') return false;
  return !formulaOn(values) || values.daysText.trim() !== '';
}

/** The stage a ready form describes, or the message that keeps it from being saved. */
export function stageFromForm(
  values: StageFormValues,
  edited: TimelineStage | undefined,
  makeId: () => string = () => newId('stage'),
): { stage: TimelineStage } | { error: string } {
  const formula = formulaOn(values);
  let days: number | undefined;
  if (formula) {
    const parsed = parseStageDays(values.daysText);
    if (parsed === undefined || 'error' in parsed) return { error: STAGE_DAYS_MESSAGE };
    days = parsed.days;
  }
  const stage: TimelineStage = {
    id: edited?.id ?? makeId(),
    label: values.label.trim(),
    source: values.source,
    dueDateIsBinding: values.dueDateIsBinding,
  };
  const description = values.description.trim();
  if (description !== '') stage.description = description;
  if (values.responsibleActorIds.length > 0) stage.responsibleActorIds = [...values.responsibleActorIds];
  if (values.source === 'court_decision' && values.decisionDate !== '') stage.decisionDate = values.decisionDate;
  if (!formula && values.dueDate !== '') stage.dueDate = values.dueDate;
  if (values.dependsOnStageId !== '') stage.dependsOnStageId = values.dependsOnStageId;
  if (edited?.createdByEventId !== undefined) stage.createdByEventId = edited.createdByEventId;
  if (edited?.cancelled !== undefined) stage.cancelled = edited.cancelled;
  if (days !== undefined) {
    stage.days = days;
    stage.recessTreatment = values.recessTreatment;
  }
  return { stage };
}

/** The list with the stage in place of the stored one of the same id, or added at the end. */
export function placeStage(stages: readonly TimelineStage[], stage: TimelineStage): TimelineStage[] {
  const index = stages.findIndex((s) => s.id === stage.id);
  if (index === -1) return [...stages, stage];
  return stages.map((s, i) => (i === index ? stage : s));
}

/** True when saving the stage this way would make stages depend on each other in a loop. */
export function stageMakesCycle(stages: readonly TimelineStage[], stage: TimelineStage): boolean {
  return hasDependencyCycle(stagesAsDependencyGraph([...stages.filter((s) => s.id !== stage.id), stage]));
}

export function cancelStage(stages: readonly TimelineStage[], stageId: string): TimelineStage[] {
  return stages.map((s) => (s.id === stageId ? { ...s, cancelled: true } : s));
}

export function removeStage(stages: readonly TimelineStage[], stageId: string): TimelineStage[] {
  return stages.filter((s) => s.id !== stageId);
}

/** Labels of every stage (cancelled ones included) counted from the given stage. */
export function dependentStageLabels(stages: readonly TimelineStage[], stageId: string): string[] {
  return stages.filter((s) => s.dependsOnStageId === stageId).map((s) => s.label);
}

/**
 * The list with the stage swapped with its neighbour among the shown (not cancelled) stages; cancelled
 * stages keep their places. Unchanged when there is no such neighbour.
 */
export function moveShownStage(stages: readonly TimelineStage[], stageId: string, direction: 'up' | 'down'): TimelineStage[] {
  const shown = stages.flatMap((s, index) => (s.cancelled ? [] : [index]));
  const at = shown.findIndex((index) => stages[index]!.id === stageId);
  const other = direction === 'up' ? at - 1 : at + 1;
  if (at === -1 || other < 0 || other >= shown.length) return [...stages];
  const from = shown[at]!;
  const to = shown[other]!;
  const next = [...stages];
  next[from] = stages[to]!;
  next[to] = stages[from]!;
  return next;
}

/** The record's stage list replaced, every other field as stored. */
export function withCustomStages(record: CaseRecord, stages: TimelineStage[]): CaseRecord {
  return { ...record, customTimelineStages: stages };
}

/** The record with one manual date set, or removed when the date is ''. */
export function withManualDate(record: CaseRecord, key: CivilManualDateKey, date: string): CaseRecord {
  const dates = { ...(record.civilTimelineManualDates ?? {}) };
  if (date === '') delete dates[key];
  else dates[key] = date;
  return { ...record, civilTimelineManualDates: dates };
}
