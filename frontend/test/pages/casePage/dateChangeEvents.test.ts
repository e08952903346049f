// The events the due-date dialog and the civil stage dialog record.
import { describe, expect, it } from 'vitest';
import {
  civilRecessEvent,
  civilStageDateEvent,
  civilStageRevertEvent,
  dateChoiceReady,
  directiveDateEvent,
  directiveRevertEvent,
  type DateChoice,
} from '../../../src/pages/casePage/dateChangeEvents';
import type { CaseEvent, Directive } from '../../../src/domain/types';
import { caseEventSchema } from '../../../src/domain/schemas';
import { dateChoiceInvalid, type DateChoiceInputs } from '../../../src/pages/casePage/dialogParts';
import { dateInput, type DateInputValue } from '../../../src/components/DateField';
import { todayLocal } from '../../../src/domain/localDate';
import { dayNumberOfIsoDate, isoDateOfDayNumber } from '../../../src/domain/calendarDays';

const directive: Directive = {
  id: 'dir_1',
  caseId: 'case_1',
  label: 'כתב הגנה',
  requiredProductType: 'כתב הגנה',
  requiredSubmissionType: 'statement_of_response',
  responsibleActorIds: ['resp_1', 'resp_2'],
  fulfilledByActorIds: [],
  status: 'open',
  dependsOnDirectiveIds: [],
  dependsOnEventIds: [],
  createdByEventId: 'ev_0',
};

/** The fields every recorded event shares, apart from its own payload and links. */
function expectFreshActive(event: CaseEvent) {
  expect(event.id).toMatch(/^ev_/);
  expect(event.caseId).toBe('case_1');
  expect(event.status).toBe('active');
  expect(event.recordedAt).toMatch(/^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/);
  // A date set by a court decision is dated by the decision's day in the lists; any other change by the
  // day it was recorded.
  expect(event.occurredAt).toBe(event.payload?.decisionDate);
  expect(event.note).toBeUndefined();
  expect(event.relatedReliefIds).toEqual([]);
  expect(event.supersedesEventIds).toEqual([]);
  expect(event.dependsOnEventIds).toEqual([]);
  // What the dialogs record can be written to a backup and read back.
  expect(caseEventSchema.safeParse(event).success).toBe(true);
}

describe('which choices can be saved', () => {
  it.each<[string, DateChoice, boolean]>([
    ['date and reason', { newDate: '2026-10-01', reason: 'party_agreement', decisionDate: '' }, true],
    ['no date', { newDate: '', reason: 'party_agreement', decisionDate: '' }, false],
    ['no reason', { newDate: '2026-10-01', reason: '', decisionDate: '' }, false],
    ['court decision without its date', { newDate: '2026-10-01', reason: 'court_decision', decisionDate: '' }, false],
    ['extension without its date', { newDate: '2026-10-01', reason: 'extension_decision', decisionDate: '' }, false],
    ['court decision with its date', { newDate: '2026-10-01', reason: 'court_decision', decisionDate: '2026-09-01' }, true],
  ])('%s', (_name, choice, ready) => {
    expect(dateChoiceReady(choice)).toBe(ready);
  });
});

describe('which typed dates keep a choice from being saved', () => {
  const today = todayLocal();
  const addDaysIso = (day: string, days: number) => isoDateOfDayNumber(dayNumberOfIsoDate(day)! + days);
  const typo: DateInputValue = { value: '', invalid: true };
  it.each<[string, DateChoiceInputs, boolean]>([
    ['a decision given today', { newDate: dateInput('2027-03-01'), reason: 'court_decision', decisionDate: dateInput(today) }, false],
    ['a decision given tomorrow', { newDate: dateInput('2027-03-01'), reason: 'court_decision', decisionDate: dateInput(addDaysIso(today, 1)) }, true],
    ['an extension decided next year', { newDate: dateInput('2027-03-01'), reason: 'extension_decision', decisionDate: dateInput(addDaysIso(today, 366)) }, true],
    ['a decision date that is not a day', { newDate: dateInput('2027-03-01'), reason: 'court_decision', decisionDate: typo }, true],
    // The decision date is not asked for an agreement: a day ahead typed before switching is not read.
    ['an agreement, a decision date ahead typed earlier', { newDate: dateInput('2027-03-01'), reason: 'party_agreement', decisionDate: dateInput(addDaysIso(today, 5)) }, false],
    ['a new date that is not a day', { newDate: typo, reason: 'party_agreement', decisionDate: dateInput('') }, true],
  ])('%s', (_name, inputs, invalid) => {
    expect(dateChoiceInvalid(inputs)).toBe(invalid);
  });
});

describe('the due-date dialog records', () => {
  it.each<[string, DateChoice, Record<string, unknown>]>([
    [
      'a court decision with its date',
      { newDate: '2026-10-01', reason: 'court_decision', decisionDate: '2026-09-01' },
      { newDueDate: '2026-10-01', newDueDateSource: 'explicit', changeReason: 'court_decision', decisionDate: '2026-09-01' },
    ],
    [
      // The decision date typed before switching to the parties' agreement is not recorded.
      'an agreement, dropping a decision date typed earlier',
      { newDate: '2026-10-01', reason: 'party_agreement', decisionDate: '2026-09-01' },
      { newDueDate: '2026-10-01', newDueDateSource: 'explicit', changeReason: 'party_agreement' },
    ],
  ])('a new date: %s', (_name, choice, payload) => {
    if (!dateChoiceReady(choice)) throw new Error('choice not ready');
    const event = directiveDateEvent('case_1', directive, choice);
    expectFreshActive(event);
    expect(event.type).toBe('EXTENSION_GRANTED');
    expect(event.actorIds).toEqual(['resp_1', 'resp_2']);
    expect(event.targetIds).toEqual(['resp_1', 'resp_2']);
    expect(event.relatedDirectiveIds).toEqual(['dir_1']);
    expect(event.payload).toEqual(payload);
  });

  it('a return to the computed date carries nothing but the flag', () => {
    const event = directiveRevertEvent('case_1', directive);
    expectFreshActive(event);
    expect(event.type).toBe('EXTENSION_GRANTED');
    expect(event.relatedDirectiveIds).toEqual(['dir_1']);
    expect(event.payload).toEqual({ revertToComputed: true });
  });

  it('the event does not share the directive\'s party list', () => {
    const event = directiveRevertEvent('case_1', directive);
    event.actorIds.push('x');
    expect(directive.responsibleActorIds).toEqual(['resp_1', 'resp_2']);
  });
});

describe('the civil stage dialog records', () => {
  it.each<[string, () => CaseEvent | undefined, Record<string, unknown> | undefined]>([
    [
      'a new date set by a decision',
      () => civilStageDateEvent('case_1', 'pretrial_hearing', { newDate: '2027-01-10', reason: 'court_decision', decisionDate: '2026-12-01' }),
      { civilTimelineStageId: 'pretrial_hearing', civilTimelineNewDate: '2027-01-10', changeReason: 'court_decision', decisionDate: '2026-12-01' },
    ],
    [
      'a new date by manual correction',
      () => civilStageDateEvent('case_1', 'reply', { newDate: '2026-11-01', reason: 'manual_correction', decisionDate: '2026-10-01' }),
      { civilTimelineStageId: 'reply', civilTimelineNewDate: '2026-11-01', changeReason: 'manual_correction' },
    ],
    [
      'a return to the rules',
      () => civilStageRevertEvent('case_1', 'reply'),
      { civilTimelineStageId: 'reply', revertToComputed: true },
    ],
    [
      'a recess choice, its reason trimmed',
      () => civilRecessEvent('case_1', 'reply', 'recess_included', '  לפי החלטה מיום 1.9  '),
      { civilTimelineStageId: 'reply', civilTimelineRecessTreatment: 'recess_included', civilTimelineRecessReason: 'לפי החלטה מיום 1.9' },
    ],
    ['a recess choice with a blank reason: nothing', () => civilRecessEvent('case_1', 'reply', 'recess_excluded', '   '), undefined],
  ])('%s', (_name, build, payload) => {
    const event = build();
    if (payload === undefined) {
      expect(event).toBeUndefined();
      return;
    }
    if (!event) throw new Error('no event');
    expectFreshActive(event);
    expect(event.actorIds).toEqual([]);
    expect(event.targetIds).toEqual([]);
    expect(event.relatedDirectiveIds).toEqual([]);
    expect(event.payload).toEqual(payload);
    expect(event.type).toBe(
      'civilTimelineRecessTreatment' in payload ? 'CIVIL_TIMELINE_RECESS_TREATMENT_SET' : 'CIVIL_TIMELINE_STAGE_DATE_SET',
    );
  });
});
