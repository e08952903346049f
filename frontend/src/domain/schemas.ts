// Validation of case and event records read from files (single-case import, full restore).
// Keys outside the schema are dropped from the cleaned record; an absent optional key passes, null
// fails. Every text and list is bounded and every date and instant must be real, so that a file can
// neither crash nor stall the screens that later read the records.

import { z } from 'zod';
import { isIsoDate, isIsoInstant } from './localDate';
import {
  CHANGE_REASONS,
  CIVIL_MANUAL_DATE_KEYS,
  DAY_TYPES,
  DUE_DATE_SOURCES,
  EVENT_STATUSES,
  EVENT_TYPES,
  INITIAL_RELIEF_STATUSES,
  JUDGMENT_OUTCOMES,
  PARTY_KINDS,
  PARTY_ROLES,
  PROCEDURE_TYPE_VALUES,
  RECESS_TREATMENTS,
  REQUEST_DECISIONS,
  STAGE_SOURCES,
  SUBMISSION_TYPES,
} from './types';


/** Longest identifier (case, event, party, relief, directive, stage). */
export const MAX_ID_LENGTH = 200;
/** Longest name of a case, party, relief, directive or stage. */
export const MAX_LABEL_LENGTH = 200;
/** Longest free text (notes, descriptions). */
export const MAX_FREE_TEXT_LENGTH = 2000;
/** Most entries of a list of ids, and most parties, reliefs or directives in one event. */
export const MAX_LIST_LENGTH = 200;
/** Most custom stages of one case. */
export const MAX_CUSTOM_STAGES = 500;
/** Largest amount claimed. */
export const MAX_CLAIM_AMOUNT = 1_000_000_000;
/** A custom stage counts at most this many days (about ten years) before or after its anchor. */
export const MAX_STAGE_DAYS = 3650;

// A half of a surrogate pair standing alone is no character. The core's JSON reader refuses a request
// that holds one, so a record with it would stop a restore part of the way, after earlier cases were
// written: the reader refuses the file before anything is written.
const LONE_SURROGATE = /[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/;

/**
 * A text of at most `max` characters, every one of them whole. Lengths are counted in UTF-16 code
 * units, as the scripts count them (zod's own max counts code points once a text is over the limit).
 */
export const text = (max: number) =>
  z
    .string()
    .refine((t) => t.length <= max, { message: `לכל היותר ${max} תווים` })
    .refine((t) => !LONE_SURROGATE.test(t), { message: 'תו שאינו שלם' });

/** An identifier: a text of 1 to `max` characters. */
export const id = (max: number = MAX_ID_LENGTH) => text(max).refine((t) => t.length > 0, { message: 'מזהה ריק' });
const loneId = () => text(MAX_ID_LENGTH);
const idList = () => z.array(loneId()).max(MAX_LIST_LENGTH);
const label = () => text(MAX_LABEL_LENGTH);
const isoDate = () => z.string().refine(isIsoDate, { message: 'תאריך לא תקין' });
const isoInstant = () => z.string().refine(isIsoInstant, { message: 'מועד לא תקין' });

const timelineStageSchema = z.object({
  id: loneId(),
  label: label(),
  description: text(500).optional(),
  responsibleActorIds: idList().optional(),
  source: z.enum(STAGE_SOURCES),
  decisionDate: isoDate().optional(),
  dueDate: isoDate().optional(),
  dueDateIsBinding: z.boolean(),
  dependsOnStageId: loneId().optional(),
  createdByEventId: loneId().optional(),
  cancelled: z.boolean().optional(),
  days: z.number().int().min(-MAX_STAGE_DAYS).max(MAX_STAGE_DAYS).optional(),
  dayType: z.enum(DAY_TYPES).optional(),
  recessTreatment: z.enum(RECESS_TREATMENTS).optional(),
});

export const caseRecordSchema = z.object({
  id: id(),
  alias: label(),
  procedureType: z.enum(PROCEDURE_TYPE_VALUES),
  courtGeneral: text(200).optional(),
  createdAt: isoInstant(),
  filingDate: isoDate().optional(),
  claimServedDate: isoDate().optional(),
  medicalNegligence: z.boolean().optional(),
  nextHearingDate: isoDate().optional(),
  claimAmount: z.number().gt(0).max(MAX_CLAIM_AMOUNT).optional(),
  civilTimelineManualDates: z.partialRecord(z.enum(CIVIL_MANUAL_DATE_KEYS), isoDate()).optional(),
  customTimelineStages: z.array(timelineStageSchema).max(MAX_CUSTOM_STAGES).optional(),
});

const directiveSpecFields = {
  label: label(),
  requiredProductType: label(),
  responsibleActorIds: idList(),
  dependsOnDirectiveIds: idList().optional(),
  dueDate: isoDate().optional(),
  dueDateSource: z.enum(DUE_DATE_SOURCES).optional(),
  requiredSubmissionType: z.enum(SUBMISSION_TYPES).optional(),
};

const directiveSpecSchema = z.object(directiveSpecFields);
const listedDirectiveSpecSchema = z.object({
  ...directiveSpecFields,
  useProcedureResponseKind: z.boolean().optional(),
});

const initialSetupSchema = z.object({
  petitioners: z.array(z.object({ id: loneId(), label: label() })).max(MAX_LIST_LENGTH),
  respondents: z
    .array(z.object({ id: loneId(), label: label(), partyKind: z.enum(PARTY_KINDS).optional() }))
    .max(MAX_LIST_LENGTH),
  reliefs: z
    .array(
      z.object({
        id: loneId(),
        label: label(),
        description: text(MAX_FREE_TEXT_LENGTH).optional(),
        alsoInterimRelief: z.boolean().optional(),
        targetActorIds: idList().optional(),
        initialStatus: z.enum(INITIAL_RELIEF_STATUSES).optional(),
      }),
    )
    .max(MAX_LIST_LENGTH),
  interimReliefRequested: z.boolean().optional(),
});

const eventPayloadSchema = z.object({
  initialSetup: initialSetupSchema.optional(),
  newDirective: directiveSpecSchema.optional(),
  newDirectives: z.array(listedDirectiveSpecSchema).max(MAX_LIST_LENGTH).optional(),
  newDueDate: isoDate().optional(),
  newDueDateSource: z.enum(DUE_DATE_SOURCES).optional(),
  judgmentOutcome: z.enum(JUDGMENT_OUTCOMES).optional(),
  joinedRespondentId: loneId().optional(),
  newPartyLabel: label().optional(),
  newPartyRole: z.enum(PARTY_ROLES).optional(),
  requestedAsUrgent: z.boolean().optional(),
  freeText: text(MAX_FREE_TEXT_LENGTH).optional(),
  fulfillsDirectiveOverride: z.boolean().optional(),
  requestDecision: z.enum(REQUEST_DECISIONS).optional(),
  changeReason: z.enum(CHANGE_REASONS).optional(),
  decisionDate: isoDate().optional(),
  revertToComputed: z.boolean().optional(),
  fileReferenceNote: text(200).optional(),
  civilTimelineStageId: loneId().optional(),
  civilTimelineNewDate: isoDate().optional(),
  civilTimelineRecessTreatment: z.enum(RECESS_TREATMENTS).optional(),
  civilTimelineRecessReason: text(300).optional(),
});

export const caseEventSchema = z.object({
  id: id(),
  caseId: id(),
  type: z.enum(EVENT_TYPES),
  occurredAt: isoDate().optional(),
  recordedAt: isoInstant(),
  actorIds: idList(),
  targetIds: idList(),
  relatedReliefIds: idList(),
  relatedDirectiveIds: idList(),
  supersedesEventIds: idList(),
  dependsOnEventIds: idList(),
  status: z.enum(EVENT_STATUSES),
  note: text(MAX_FREE_TEXT_LENGTH).optional(),
  payload: eventPayloadSchema.optional(),
});
