// What one keystroke in the add-event dialog costs on a long case (500 events, 40 directives): the
// candidate event rebuilt from the form, its validity and fields, and the preview, which derives the
// whole case again with the candidate; beside it the derivation alone, which dominates. Goal: under
// 16 ms a keystroke.

import { registerBenchmarks } from './registerBenchmarks';
import { deriveCaseState } from '../src/domain/deriveCaseState';
import {
  baseEventsFor,
  wizardContext,
  buildCandidateEvent,
  emptyDirectiveItem,
  emptyForm,
  isFormValid,
  previewLines,
  shownFields,
  type EventForm,
  type WizardContext,
} from '../src/pages/casePage/addEventForm';
import type { EventType } from '../src/domain/types';
import { buildLongCase } from './longCase.mjs';

const { caseRecord: record, events } = buildLongCase();
const state = deriveCaseState(record, events);
if (state.directives.length !== 40) throw new Error(`expected 40 directives, got ${state.directives.length}`);

const newContext: WizardContext = wizardContext(state, events);
const editingEvent = events.find((e) => e.type === 'HEARING_DIRECTIVE_ISSUED' && e.status === 'active')!;
const correctionContext: WizardContext = wizardContext(state, events, editingEvent);
const correctionEvents = baseEventsFor(events, editingEvent);

let typed = 0;
/** One keystroke: the text grows by a letter, and everything the dialog shows is built again. */
function keystroke(ctx: WizardContext, baseEvents: typeof events, type: EventType, form: (text: string) => EventForm) {
  typed += 1;
  const next = form('א'.repeat(typed % 80));
  shownFields(ctx, type, next);
  isFormValid(ctx, type, next);
  const candidate = buildCandidateEvent(ctx, type, next, { id: 'ev_bench', recordedAt: new Date().toISOString() });
  return previewLines(ctx, baseEvents, candidate);
}

const responder = state.respondents[0]!.id;
const runs: [string, () => void][] = [
  ['derive the case alone (500 events)', () => deriveCaseState(record, events)],
  [
    'keystroke in the note of a response',
    () => keystroke(newContext, events, 'STATEMENT_OF_RESPONSE_FILED', (note) => ({ ...emptyForm(), actorIds: [responder], note })),
  ],
  [
    'keystroke in a directive of a new decision',
    () =>
      keystroke(newContext, events, 'HEARING_DIRECTIVE_ISSUED', (label) => ({
        ...emptyForm(),
        newDirectivesList: [{ ...emptyDirectiveItem(), label, responsibleActorIds: [responder] }],
      })),
  ],
  [
    'keystroke in the note of a correction of a decision',
    () => keystroke(correctionContext, correctionEvents, 'HEARING_DIRECTIVE_ISSUED', (note) => ({ ...emptyForm(), note, newDirectivesList: [{ ...emptyDirectiveItem(), label: 'x', responsibleActorIds: [responder] }] })),
  ],
];

registerBenchmarks('add-event preview', runs);
