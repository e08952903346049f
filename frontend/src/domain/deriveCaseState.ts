// The case state engine: replays the active events of a case in recorded order (each correction in the
// place of the event it corrected, see caseEventIndex) and derives its parties, reliefs, court
// directives, interim measures and civil timeline changes, then looks the result over for
// inconsistencies worth the user's attention. Pure: no clock, no I/O, inputs untouched.

import { caseEventIndex, decisionSpecs, type CaseEventIndex, type DirectiveDraft } from './caseEventIndex';
import { DirectiveDatesReplay, ownDueDateOf } from './directiveDueDateLedger';
import type {
  CaseEvent,
  CaseRecord,
  CaseState,
  CivilTimelineOverride,
  Directive,
  DirectiveSpec,
  EventPayload,
  EventType,
  InterimMeasure,
  InterimMeasureType,
  JudgmentOutcome,
  Petitioner,
  ProcedureType,
  Relief,
  ReliefStatus,
  RequestDecision,
  Respondent,
  RespondentStatus,
  SubmissionType,
  Warning,
  WarningSeverity,
} from './types';
import { procedureVocabulary } from './vocabulary';
import { openReliefsAfterJudgmentText } from './countTexts';
import { isolated, joinNames } from './hebrewText';

export { SUBMISSION_TYPE_LABELS } from './vocabulary';

// ---------------------------------------------------------------------------------------------
// Submission kinds

const KIND_OF_TYPE: Partial<Record<EventType, SubmissionType>> = {
  PRELIMINARY_RESPONSE_FILED: 'preliminary_response',
  STATEMENT_OF_RESPONSE_FILED: 'statement_of_response',
  INTERIM_RESPONSE_FILED: 'interim_relief_response',
  SUPPLEMENT_FILED: 'supplement',
  UPDATE_NOTICE_FILED: 'update_notice',
};

/** The event type that records a filing of each kind (a joined position has none). */
export const SUBMISSION_EVENT_TYPES: Readonly<Partial<Record<SubmissionType, EventType>>> = {
  preliminary_response: 'PRELIMINARY_RESPONSE_FILED',
  statement_of_response: 'STATEMENT_OF_RESPONSE_FILED',
  interim_relief_response: 'INTERIM_RESPONSE_FILED',
  supplement: 'SUPPLEMENT_FILED',
  update_notice: 'UPDATE_NOTICE_FILED',
};

/** The kind of filing an event type records, if it records one. */
export function submissionKindOfType(type: EventType): SubmissionType | undefined {
  return Object.prototype.hasOwnProperty.call(KIND_OF_TYPE, type) ? KIND_OF_TYPE[type] : undefined;
}

/** The kind of filing of an event: a joined position whenever it names the respondent it joins. */
export function submissionKindOf(event: Pick<CaseEvent, 'type' | 'payload'>): SubmissionType | undefined {
  const joined = event.payload?.joinedRespondentId;
  if (typeof joined === 'string' && joined.length > 0) return 'joined_position';
  return submissionKindOfType(event.type);
}

/** Label of the action that records a filing of this kind. */
export function submissionCtaLabel(
  kind: SubmissionType | undefined,
  procedureType: ProcedureType,
): string | undefined {
  switch (kind) {
    case 'preliminary_response':
      return 'רשום שהוגשה תגובה מקדמית';
    case 'statement_of_response':
      return procedureVocabulary(procedureType).responseFiledCtaLabel;
    case 'interim_relief_response':
      return 'רשום שהוגשה תגובה לסעד זמני';
    case 'supplement':
      return 'רשום שהוגשה השלמה';
    case 'update_notice':
      return 'רשום שהוגשה הודעה';
    default:
      return undefined;
  }
}

/** Whether a filing of this kind answers a directive that requires `required`. */
export function submissionMatches(kind: SubmissionType | undefined, required: SubmissionType | undefined): boolean {
  if (kind === undefined || kind === 'joined_position') return false;
  if (required === undefined) return true;
  return kind === required;
}

/** The relief status that each judgment outcome gives. */
export const OUTCOME_RELIEF_STATUS: Readonly<Record<JudgmentOutcome, ReliefStatus>> = {
  accepted: 'granted',
  rejected: 'denied',
  partial: 'partially_resolved',
  remanded_to_authority: 'partially_resolved',
};

const NISI_RESPONSE_LABEL = 'תצהיר תשובה לצו על תנאי';

/** A directive of a decision's list that asks for the procedure's response (only a list can ask it). */
function isResponseKindSpec(payload: EventPayload | undefined, spec: DirectiveSpec): boolean {
  return Array.isArray(payload?.newDirectives) && spec.useProcedureResponseKind === true;
}

// ---------------------------------------------------------------------------------------------
// Replay order

function list(value: readonly string[] | undefined): readonly string[] {
  return Array.isArray(value) ? value : [];
}

/**
 * The active events of a case in replay order: by `recordedAt`, earlier first; events recorded at
 * the same instant keep the order they were given in; a correction stands in for the event it
 * corrected, at that event's place and under its id (see caseEventIndex).
 */
export function replayOrder(caseId: string, events: readonly CaseEvent[]): CaseEvent[] {
  return [...caseEventIndex(caseId, events).replay];
}

// ---------------------------------------------------------------------------------------------
// Reducer

class Replay {
  readonly petitioners = new Map<string, Petitioner>();
  readonly respondents = new Map<string, Respondent>();
  readonly reliefs = new Map<string, Relief>();
  readonly directives = new Map<string, Directive>();
  /** Per directive, its dates as its extensions leave them, in the order the court gave them. */
  private readonly datesOf = new Map<string, DirectiveDatesReplay>();
  readonly measures = new Map<string, InterimMeasure>();
  readonly overrides = new Map<string, CivilTimelineOverride>();
  isConcluded = false;
  concludedOutcome: JudgmentOutcome | undefined = undefined;

  readonly responseDirectiveLabel: string;

  constructor(
    readonly caseRecord: CaseRecord,
    readonly index: CaseEventIndex,
  ) {
    this.responseDirectiveLabel = procedureVocabulary(caseRecord.procedureType).responseDirectiveLabel;
  }

  get caseId(): string {
    return this.caseRecord.id;
  }

  setRespondentStatus(id: string, status: RespondentStatus, joinedRespondentId?: string): void {
    const respondent = this.respondents.get(id);
    if (!respondent) return;
    const next: Respondent = { ...respondent, status };
    if (joinedRespondentId !== undefined) next.joinedRespondentId = joinedRespondentId;
    this.respondents.set(id, next);
  }

  setReliefStatus(id: string, status: ReliefStatus, event: CaseEvent): void {
    const relief = this.reliefs.get(id);
    if (!relief) return;
    this.reliefs.set(id, { ...relief, status, lastChangedByEventId: event.id });
  }

  cancelDirectivesOf(eventIds: readonly string[]): void {
    const ids = new Set(eventIds);
    for (const [id, directive] of this.directives) {
      if (directive.status !== 'cancelled' && ids.has(directive.createdByEventId)) {
        this.directives.set(id, { ...directive, status: 'cancelled' });
      }
    }
  }

  supersedeMeasures(eventIds: readonly string[], by: CaseEvent): void {
    const ids = new Set(eventIds);
    for (const [id, measure] of this.measures) {
      if (measure.type !== 'request_pending' && measure.status === 'active' && ids.has(measure.createdByEventId)) {
        this.measures.set(id, { ...measure, status: 'superseded', supersededByEventId: by.id });
      }
    }
  }

  private decideRequest(measure: InterimMeasure, by: CaseEvent, decision: RequestDecision): void {
    this.measures.set(measure.id, {
      ...measure,
      requestResolution: decision,
      resolvedByEventId: by.id,
      status: decision === 'partially_granted' ? 'active' : 'resolved',
    });
  }

  private activeRequestsOf(eventIds: readonly string[]): InterimMeasure[] {
    const ids = new Set(eventIds);
    const found: InterimMeasure[] = [];
    for (const measure of this.measures.values()) {
      if (measure.type === 'request_pending' && measure.status === 'active' && ids.has(measure.createdByEventId)) {
        found.push(measure);
      }
    }
    return found;
  }

  decideRequests(eventIds: readonly string[], by: CaseEvent, decision: RequestDecision): void {
    for (const measure of this.activeRequestsOf(eventIds)) this.decideRequest(measure, by, decision);
  }

  /** An order or undertaking linked to interim requests decides them, fully or in part. */
  resolveInterimRequests(event: CaseEvent, coveredReliefs: readonly string[], coveredParties: readonly string[]): void {
    const linked = [...list(event.dependsOnEventIds), ...list(event.supersedesEventIds)];
    if (linked.length === 0) return;
    const reliefs = new Set(coveredReliefs);
    const parties = new Set(coveredParties);
    for (const measure of this.activeRequestsOf(linked)) {
      const full =
        measure.appliesToReliefIds.every((id) => reliefs.has(id)) &&
        measure.appliesToActorIds.every((id) => parties.has(id));
      this.decideRequest(measure, event, full ? 'granted' : 'partially_granted');
    }
  }

  fulfilDirective(
    directiveId: string,
    filers: readonly string[],
    event: CaseEvent,
    kind: SubmissionType | undefined,
    override: boolean,
  ): void {
    const directive = this.directives.get(directiveId);
    if (!directive) return;
    if (!submissionMatches(kind, directive.requiredSubmissionType) && !override) return;
    const fulfilledBy = [...directive.fulfilledByActorIds];
    const seen = new Set(fulfilledBy);
    for (const filer of filers) {
      if (!seen.has(filer)) {
        seen.add(filer);
        fulfilledBy.push(filer);
      }
    }
    // A cancelled directive stays cancelled: the filing is recorded, and the warnings report it.
    if (directive.status === 'cancelled') {
      this.directives.set(directiveId, { ...directive, fulfilledByActorIds: fulfilledBy });
      return;
    }
    const complete =
      directive.responsibleActorIds.length > 0 && directive.responsibleActorIds.every((id) => seen.has(id));
    const next: Directive = { ...directive, fulfilledByActorIds: fulfilledBy };
    if (complete) {
      next.status = 'fulfilled';
      next.closedByEventId = event.id;
    } else if (fulfilledBy.length > 0) {
      next.status = 'partially_fulfilled';
    }
    this.directives.set(directiveId, next);
  }

  fulfilRelatedDirectives(event: CaseEvent): void {
    const kind = submissionKindOf(event);
    const override = event.payload?.fulfillsDirectiveOverride === true;
    const filers = list(event.actorIds);
    for (const id of list(event.relatedDirectiveIds)) this.fulfilDirective(id, filers, event, kind, override);
  }

  /** Respondents among the filers take the status of a response filing (or of a joined position). */
  markResponders(event: CaseEvent, status: 'preliminary_response_filed' | 'statement_of_response_filed'): void {
    const joined = event.payload?.joinedRespondentId;
    const joins = typeof joined === 'string' && joined.length > 0;
    for (const id of list(event.actorIds)) {
      const respondent = this.respondents.get(id);
      if (!respondent) continue;
      if (joins) this.setRespondentStatus(id, 'joined_other_respondent', joined);
      else if (status === 'statement_of_response_filed' || respondent.status !== 'statement_of_response_filed') {
        this.setRespondentStatus(id, status);
      }
    }
  }

  requireResponse(ids: readonly string[]): void {
    for (const id of ids) {
      if (this.respondents.get(id)?.status === 'not_yet_required') this.setRespondentStatus(id, 'required_to_respond');
    }
  }

  /** The directive a draft describes: the response directive of an order, or one directive of a decision. */
  directiveOf(draft: DirectiveDraft): Directive {
    const source = draft.source;
    const payload = source.payload;
    const directive: Directive = {
      id: draft.id,
      caseId: this.caseId,
      label: '',
      requiredProductType: '',
      responsibleActorIds: [],
      fulfilledByActorIds: [],
      status: draft.cancelled ? 'cancelled' : 'open',
      dependsOnDirectiveIds: [],
      dependsOnEventIds: [...list(source.dependsOnEventIds)],
      createdByEventId: source.id,
    };
    if (source.type !== 'HEARING_DIRECTIVE_ISSUED') {
      const label = source.type === 'RESPONSE_TO_ORDER_NISI_REQUIRED' ? NISI_RESPONSE_LABEL : this.responseDirectiveLabel;
      directive.label = label;
      directive.requiredProductType = label;
      directive.requiredSubmissionType = 'statement_of_response';
      directive.responsibleActorIds = [...list(source.actorIds)];
      directive.dependsOnDirectiveIds = [...list(source.relatedDirectiveIds)];
      const dueDate = payload?.newDueDate ?? payload?.newDirective?.dueDate;
      const dueDateSource = payload?.newDueDateSource ?? payload?.newDirective?.dueDateSource;
      if (dueDate !== undefined) directive.dueDate = dueDate;
      if (dueDateSource !== undefined) directive.dueDateSource = dueDateSource;
      return directive;
    }
    const spec = decisionSpecs(payload)[draft.position]!;
    const responseKind = isResponseKindSpec(payload, spec);
    directive.label = responseKind ? this.responseDirectiveLabel : spec.label;
    directive.requiredProductType = responseKind ? this.responseDirectiveLabel : spec.requiredProductType;
    directive.responsibleActorIds = [...list(spec.responsibleActorIds)];
    directive.dependsOnDirectiveIds = [...list(spec.dependsOnDirectiveIds)];
    const required = responseKind ? 'statement_of_response' : spec.requiredSubmissionType;
    if (required !== undefined) directive.requiredSubmissionType = required;
    if (spec.dueDate !== undefined) directive.dueDate = spec.dueDate;
    if (spec.dueDateSource !== undefined) directive.dueDateSource = spec.dueDateSource;
    return directive;
  }

  /**
   * The directives the event creates, under the ids the replay view gives them. A response directive
   * of a decision requires a response of its respondents, unless a correction dropped it.
   */
  addDirectives(event: CaseEvent): void {
    for (const draft of this.index.directivesOf(event)) {
      const directive = this.directiveOf(draft);
      if (!draft.cancelled && draft.source.type === 'HEARING_DIRECTIVE_ISSUED') {
        const spec = decisionSpecs(draft.source.payload)[draft.position]!;
        if (isResponseKindSpec(draft.source.payload, spec)) this.requireResponse(directive.responsibleActorIds);
      }
      this.directives.set(directive.id, directive);
      this.datesOf.delete(directive.id);
    }
  }

  addMeasure(
    event: CaseEvent,
    id: string,
    type: InterimMeasureType,
    parties: readonly string[],
    reliefs: readonly string[],
    withUrgency: boolean,
  ): void {
    const measure: InterimMeasure = {
      id,
      caseId: this.caseId,
      type,
      status: 'active',
      appliesToActorIds: [...parties],
      appliesToReliefIds: [...reliefs],
      createdByEventId: event.id,
    };
    const urgent = event.payload?.requestedAsUrgent;
    if (withUrgency && urgent !== undefined) measure.requestedAsUrgent = urgent;
    this.measures.set(id, measure);
  }

  grantOrder(event: CaseEvent, type: 'urgent_interim_order' | 'interim_order'): void {
    const supersedes = list(event.supersedesEventIds);
    if (supersedes.length > 0) this.supersedeMeasures(supersedes, event);
    const reliefs = list(event.relatedReliefIds);
    const parties = list(event.targetIds);
    this.addMeasure(event, `${event.id}_measure`, type, parties, reliefs, true);
    this.resolveInterimRequests(event, reliefs, parties);
    for (const id of reliefs) {
      if (this.reliefs.get(id)?.status === 'live') this.setReliefStatus(id, 'interim_granted', event);
    }
  }

  /** Reliefs named by the event, or every relief when it names none. */
  reliefsConcerned(event: CaseEvent): string[] {
    const related = list(event.relatedReliefIds);
    return related.length > 0 ? [...related] : [...this.reliefs.keys()];
  }

  applyOutcome(event: CaseEvent): void {
    const outcome = event.payload?.judgmentOutcome;
    if (outcome === undefined) return;
    const status = OUTCOME_RELIEF_STATUS[outcome];
    if (status === undefined) return;
    for (const id of this.reliefsConcerned(event)) {
      const current = this.reliefs.get(id)?.status;
      if (current === 'moot_user_confirmed' || current === 'withdrawn') continue;
      this.setReliefStatus(id, status, event);
    }
  }

  petitionFiled(event: CaseEvent): void {
    const setup = event.payload?.initialSetup;
    if (!setup) return;
    for (const p of setup.petitioners ?? []) {
      this.petitioners.set(p.id, { id: p.id, caseId: this.caseId, label: p.label });
    }
    for (const r of setup.respondents ?? []) {
      const respondent: Respondent = { id: r.id, caseId: this.caseId, label: r.label, status: 'not_yet_required' };
      if (r.partyKind !== undefined) respondent.partyKind = r.partyKind;
      this.respondents.set(r.id, respondent);
    }
    const setupReliefs = setup.reliefs ?? [];
    for (const r of setupReliefs) {
      const relief: Relief = {
        id: r.id,
        caseId: this.caseId,
        label: r.label,
        status: r.initialStatus ?? 'live',
        createdByEventId: event.id,
        lastChangedByEventId: event.id,
      };
      if (r.description !== undefined) relief.description = r.description;
      if (r.targetActorIds !== undefined) relief.targetActorIds = [...r.targetActorIds];
      this.reliefs.set(r.id, relief);
    }
    if (setup.interimReliefRequested === true) {
      const flagged = setupReliefs.filter((r) => r.alsoInterimRelief === true);
      const covered = (flagged.length > 0 ? flagged : setupReliefs).map((r) => r.id);
      this.addMeasure(event, `${event.id}_interim_request`, 'request_pending', [], covered, false);
    }
  }

  extensionGranted(event: CaseEvent): void {
    const position = this.index.replayPosition.get(event.id) ?? -1;
    for (const id of list(event.relatedDirectiveIds)) {
      const directive = this.directives.get(id);
      if (!directive) continue;
      // The directive's dates are replayed once all its extensions are known, in the order the court
      // gave them (see `DirectiveDatesReplay`); an extension recorded before its directive existed
      // is not one of them.
      let dates = this.datesOf.get(id);
      if (!dates) {
        dates = new DirectiveDatesReplay(ownDueDateOf(directive), directive.responsibleActorIds);
        this.datesOf.set(id, dates);
      }
      dates.add(event, position);
    }
  }

  /**
   * Each extended directive with its own date as its extensions leave it (the parties' personal dates
   * are worked out from the events by the due-date ledger in the same way).
   */
  private withDueDates(directive: Directive): Directive {
    const dates = this.datesOf.get(directive.id);
    if (!dates) return directive;
    const next: Directive = { ...directive };
    delete next.dueDate;
    delete next.dueDateSource;
    delete next.dueDateChangeReason;
    delete next.dueDateDecisionDate;
    return Object.assign(next, dates.ledger().own);
  }

  partyAdded(event: CaseEvent): void {
    const label = event.payload?.newPartyLabel;
    if (typeof label !== 'string' || label.length === 0) return;
    const id = `${event.id}_party`;
    if (event.payload?.newPartyRole === 'respondent') {
      this.respondents.set(id, { id, caseId: this.caseId, label, status: 'not_yet_required' });
    } else if (event.payload?.newPartyRole === 'petitioner') {
      this.petitioners.set(id, { id, caseId: this.caseId, label });
    }
  }

  caseConcluded(event: CaseEvent): void {
    const outcome = event.payload?.judgmentOutcome;
    this.isConcluded = true;
    this.concludedOutcome = outcome;
    // Reliefs still open take the outcome of the case; without one they fall with it.
    const status: ReliefStatus = (outcome !== undefined && OUTCOME_RELIEF_STATUS[outcome]) || 'dismissed_with_case';
    for (const [id, relief] of this.reliefs) {
      if (relief.status === 'live' || relief.status === 'interim_granted') this.setReliefStatus(id, status, event);
    }
    for (const [id, measure] of this.measures) {
      if (measure.status === 'active') this.measures.set(id, { ...measure, status: 'expired_with_case' });
    }
  }

  stageDateSet(event: CaseEvent): void {
    const payload = event.payload;
    const stageId = payload?.civilTimelineStageId;
    if (typeof stageId !== 'string') return;
    if (payload!.revertToComputed === true) {
      this.overrides.delete(stageId);
      return;
    }
    const previous = this.overrides.get(stageId);
    const next: CivilTimelineOverride = {};
    if (payload!.civilTimelineNewDate !== undefined) next.date = payload!.civilTimelineNewDate;
    if (payload!.changeReason !== undefined) next.changeReason = payload!.changeReason;
    if (payload!.decisionDate !== undefined) next.decisionDate = payload!.decisionDate;
    if (previous?.recessTreatment !== undefined) next.recessTreatment = previous.recessTreatment;
    this.overrides.set(stageId, next);
  }

  stageRecessSet(event: CaseEvent): void {
    const payload = event.payload;
    const stageId = payload?.civilTimelineStageId;
    if (typeof stageId !== 'string') return;
    const next: CivilTimelineOverride = { ...this.overrides.get(stageId) };
    delete next.recessTreatment;
    if (payload!.civilTimelineRecessTreatment !== undefined) {
      next.recessTreatment = payload!.civilTimelineRecessTreatment;
    }
    this.overrides.set(stageId, next);
  }

  apply(event: CaseEvent): void {
    const supersedes = list(event.supersedesEventIds);
    if (supersedes.length > 0) this.cancelDirectivesOf(supersedes);
    const payload = event.payload;
    switch (event.type) {
      case 'PETITION_FILED':
        this.petitionFiled(event);
        break;
      case 'INTERIM_RELIEF_REQUESTED':
        this.addMeasure(
          event,
          `${event.id}_interim_request`,
          'request_pending',
          list(event.targetIds),
          list(event.relatedReliefIds),
          true,
        );
        break;
      case 'INTERIM_RELIEF_REQUEST_DECIDED':
        if (payload?.requestDecision !== undefined) {
          this.decideRequests([...list(event.dependsOnEventIds), ...supersedes], event, payload.requestDecision);
        }
        break;
      case 'RESPONSE_ORDERED':
      case 'RESPONSE_TO_ORDER_NISI_REQUIRED':
        this.requireResponse(list(event.actorIds));
        break;
      case 'DECISION_WITHOUT_RESPONSE':
      case 'JUDGMENT_ISSUED':
        this.applyOutcome(event);
        break;
      case 'PRELIMINARY_RESPONSE_FILED':
        this.markResponders(event, 'preliminary_response_filed');
        this.fulfilRelatedDirectives(event);
        break;
      case 'STATEMENT_OF_RESPONSE_FILED':
        this.markResponders(event, 'statement_of_response_filed');
        this.fulfilRelatedDirectives(event);
        break;
      case 'SUPPLEMENT_FILED':
        for (const id of list(event.actorIds)) {
          if (this.respondents.get(id)?.status === 'required_to_respond') {
            this.setRespondentStatus(id, 'partial_response_filed');
          }
        }
        this.fulfilRelatedDirectives(event);
        break;
      case 'INTERIM_RESPONSE_FILED':
      case 'UPDATE_NOTICE_FILED':
        this.fulfilRelatedDirectives(event);
        break;
      case 'EXTENSION_GRANTED':
        this.extensionGranted(event);
        break;
      case 'ORDER_NISI_GRANTED': {
        const reliefs = list(event.relatedReliefIds);
        const parties = list(event.targetIds);
        this.addMeasure(event, `${event.id}_order_nisi`, 'order_nisi', parties, reliefs, false);
        this.resolveInterimRequests(event, reliefs, parties);
        break;
      }
      case 'INTERIM_URGENT_ORDER_GRANTED':
        this.grantOrder(event, 'urgent_interim_order');
        break;
      case 'INTERIM_ORDER_GRANTED':
        this.grantOrder(event, 'interim_order');
        break;
      case 'PARTY_UNDERTAKING_RECORDED': {
        if (supersedes.length > 0) this.supersedeMeasures(supersedes, event);
        const reliefs = list(event.relatedReliefIds);
        const parties = list(event.actorIds);
        this.addMeasure(event, `${event.id}_measure`, 'party_undertaking', parties, reliefs, false);
        this.resolveInterimRequests(event, reliefs, parties);
        break;
      }
      case 'INTERIM_MEASURE_SUPERSEDED':
        this.supersedeMeasures(supersedes, event);
        break;
      case 'RELIEF_MARKED_MOOT_CONFIRMED':
        for (const id of list(event.relatedReliefIds)) this.setReliefStatus(id, 'moot_user_confirmed', event);
        break;
      case 'RELIEF_WITHDRAWN':
        for (const id of list(event.relatedReliefIds)) this.setReliefStatus(id, 'withdrawn', event);
        break;
      case 'PARTY_ADDED':
        this.partyAdded(event);
        break;
      case 'PARTY_REMOVED':
        for (const id of list(event.targetIds)) this.setRespondentStatus(id, 'exempted_or_removed');
        break;
      case 'CASE_CONCLUDED':
        this.caseConcluded(event);
        break;
      case 'CIVIL_TIMELINE_STAGE_DATE_SET':
        this.stageDateSet(event);
        break;
      case 'CIVIL_TIMELINE_RECESS_TREATMENT_SET':
        this.stageRecessSet(event);
        break;
      default:
        // EXTENSION_REQUESTED, HEARING_SCHEDULED, HEARING_HELD, AUTHORITY_DECISION_CHANGED,
        // CASES_CONSOLIDATED and unknown types change nothing.
        break;
    }
    // Orders and decisions create their directives; a correction also keeps, cancelled, those it dropped.
    this.addDirectives(event);
  }

  result(): CaseState {
    const overrides: Record<string, CivilTimelineOverride> = Object.create(null) as Record<
      string,
      CivilTimelineOverride
    >;
    for (const [id, override] of this.overrides) overrides[id] = override;
    const state: CaseState = {
      case: this.caseRecord,
      petitioners: [...this.petitioners.values()],
      respondents: [...this.respondents.values()],
      reliefs: [...this.reliefs.values()],
      directives: [...this.directives.values()].map((directive) => this.withDueDates(directive)),
      interimMeasures: [...this.measures.values()],
      warnings: [],
      isConcluded: this.isConcluded,
      civilTimelineStageOverrides: overrides,
    };
    if (this.concludedOutcome !== undefined) state.concludedOutcome = this.concludedOutcome;
    return state;
  }
}

/** Replays the case's active events and returns its state, without warnings. */
export function reduceCaseEvents(caseRecord: CaseRecord, events: readonly CaseEvent[]): CaseState {
  return reduceIndexed(caseRecord, caseEventIndex(caseRecord.id, events));
}

function reduceIndexed(caseRecord: CaseRecord, index: CaseEventIndex): CaseState {
  const replay = new Replay(caseRecord, index);
  for (const event of index.replay) replay.apply(event);
  return replay.result();
}

/** The case state with its consistency warnings. */
export function deriveCaseState(caseRecord: CaseRecord, events: readonly CaseEvent[]): CaseState {
  const index = caseEventIndex(caseRecord.id, events);
  const state = reduceIndexed(caseRecord, index);
  return { ...state, warnings: warningsOf(state, index, events) };
}

// ---------------------------------------------------------------------------------------------
// Consistency warnings

let warningCounter = 0;

function warning(
  severity: WarningSeverity,
  message: string,
  relatedEventIds: string[],
  relatedEntityIds: string[],
): Warning {
  warningCounter += 1;
  return { id: `warn_${warningCounter}`, severity, message, relatedEventIds, relatedEntityIds };
}

const FILING_TYPES: ReadonlySet<EventType> = new Set<EventType>([
  'PRELIMINARY_RESPONSE_FILED',
  'STATEMENT_OF_RESPONSE_FILED',
  'SUPPLEMENT_FILED',
  'INTERIM_RESPONSE_FILED',
]);
const ORDER_TYPES: ReadonlySet<EventType> = new Set<EventType>(['RESPONSE_ORDERED', 'RESPONSE_TO_ORDER_NISI_REQUIRED']);
const MOOT_BACKING_TYPES: ReadonlySet<EventType> = new Set<EventType>([
  'AUTHORITY_DECISION_CHANGED',
  'RELIEF_WITHDRAWN',
  'UPDATE_NOTICE_FILED',
]);

/**
 * Situations that are legally possible but usually mean that the history was recorded incompletely
 * or inconsistently. `state` is the reduction of the same `events`.
 */
export function buildCaseWarnings(state: CaseState, events: readonly CaseEvent[]): Warning[] {
  return warningsOf(state, caseEventIndex(state.case.id, events), events);
}

/** The checks, over the replay view of the case's events. */
function warningsOf(state: CaseState, index: CaseEventIndex, events: readonly CaseEvent[]): Warning[] {
  const active = index.replay;
  const all = new Map<string, CaseEvent>();
  for (const event of events) all.set(event.id, event);
  const respondents = new Map(state.respondents.map((r) => [r.id, r]));
  const reliefs = new Map(state.reliefs.map((r) => [r.id, r]));
  const warnings: Warning[] = [];

  // 1. A judgment was given while reliefs are still open.
  const judgments = active.filter((e) => e.type === 'JUDGMENT_ISSUED');
  if (judgments.length > 0 && !state.isConcluded) {
    const open = state.reliefs.filter((r) => r.status === 'live' || r.status === 'interim_granted');
    if (open.length > 0) {
      warnings.push(
        warning(
          'needs_review',
          openReliefsAfterJudgmentText(open.length, joinNames(open.map((r) => r.label))),
          judgments.map((e) => e.id),
          open.map((r) => r.id),
        ),
      );
    }
  }

  // 2. The case is closed while an interim measure is still in force.
  if (state.isConcluded) {
    const inForce = state.interimMeasures.filter((m) => m.status === 'active');
    if (inForce.length > 0) {
      warnings.push(
        warning(
          'needs_review',
          'ההליך סומן כסגור, אך קיים אמצעי זמני המסומן עדיין כפעיל. בדוק אם יש לעדכן את סטטוס האמצעי הזמני.',
          [],
          inForce.map((m) => m.id),
        ),
      );
    }
  }

  // 3. A response filed before any order required it of that respondent (a petitioner's filing is
  // no response to an order).
  const ordered = new Set<string>();
  for (const event of active) {
    if (FILING_TYPES.has(event.type)) {
      for (const party of list(event.actorIds)) {
        if (ordered.has(party) || !respondents.has(party)) continue;
        const name = respondents.get(party)?.label ?? party;
        warnings.push(
          warning(
            'attention',
            `נרשם מענה של ${isolated(name)} לפני שנרשם אירוע שדרש אותו. אפשרי (למשל הגשה יזומה), אך מומלץ לוודא שזה מכוון.`,
            [event.id],
            [party],
          ),
        );
      }
    }
    if (ORDER_TYPES.has(event.type)) for (const party of list(event.actorIds)) ordered.add(party);
  }

  // 4. A cancelled directive that parties had already fulfilled.
  for (const directive of state.directives) {
    if (directive.status === 'cancelled' && directive.fulfilledByActorIds.length > 0) {
      warnings.push(
        warning(
          'needs_review',
          `ההוראה "${isolated(directive.label)}" מסומנת כבוטלה, אך יש רישום שצדדים כבר מילאו אותה. נדרש בירור.`,
          [],
          [directive.id],
        ),
      );
    }
  }

  // 5. A directive resting on an event that was voided. An event corrected stands as long as its
  // correction does: a chain whose last correction was voided counts as voided.
  for (const directive of state.directives) {
    for (const eventId of directive.dependsOnEventIds) {
      if ((index.chainStatus(eventId) ?? all.get(eventId)?.status) === 'voided') {
        warnings.push(
          warning(
            'needs_review',
            `ההוראה "${isolated(directive.label)}" תלויה באירוע שבוטל. נדרש בירור לגבי תוקף התלות.`,
            [eventId],
            [directive.id],
          ),
        );
      }
    }
  }

  // 6. Every responsible respondent has responded, yet the directive is still open. A directive that
  // asks for something other than a response, given after a respondent's last response, is not one
  // that response could have answered: the respondent counts only for a response filed after it.
  const nounPlural = procedureVocabulary(state.case.procedureType).respondent.nounPlural;
  const lastResponseAt = new Map<string, number>();
  active.forEach((event, position) => {
    if (event.type !== 'PRELIMINARY_RESPONSE_FILED' && event.type !== 'STATEMENT_OF_RESPONSE_FILED') return;
    for (const party of list(event.actorIds)) lastResponseAt.set(party, position);
  });
  for (const directive of state.directives) {
    if (directive.status !== 'open' && directive.status !== 'partially_fulfilled') continue;
    const asksForResponse =
      directive.requiredSubmissionType === 'statement_of_response' ||
      directive.requiredSubmissionType === 'preliminary_response';
    const givenAt = index.replayPosition.get(index.replayIdOf(directive.createdByEventId)) ?? -1;
    const responded = (r: Respondent) =>
      (r.status === 'preliminary_response_filed' || r.status === 'statement_of_response_filed') &&
      (asksForResponse || (lastResponseAt.get(r.id) ?? -1) > givenAt);
    const responsible = directive.responsibleActorIds
      .map((id) => respondents.get(id))
      .filter((r): r is Respondent => r !== undefined);
    if (responsible.length > 0 && responsible.every(responded)) {
      warnings.push(
        warning(
          'needs_review',
          `כל ה${nounPlural} האחראים על "${isolated(directive.label)}" מסומנים כמי שהגישו מענה, אך ההוראה עצמה עדיין פתוחה. ייתכן שאירועי ההגשה לא קושרו להוראה זו.`,
          [],
          [directive.id],
        ),
      );
    }
  }

  // 7. A relief marked moot with nothing recorded that made it so.
  const backed = new Set<string>();
  for (const event of active) {
    if (MOOT_BACKING_TYPES.has(event.type)) for (const id of list(event.relatedReliefIds)) backed.add(id);
  }
  for (const event of active) {
    if (event.type !== 'RELIEF_MARKED_MOOT_CONFIRMED') continue;
    for (const reliefId of list(event.relatedReliefIds)) {
      if (backed.has(reliefId)) continue;
      const name = reliefs.get(reliefId)?.label ?? reliefId;
      warnings.push(
        warning(
          'attention',
          `הסעד "${isolated(name)}" סומן כמתייתר ללא אירוע מקושר של שינוי החלטת הרשות, משיכה או הודעה. אפשרי, אך מומלץ לוודא שזה מכוון.`,
          [event.id],
          [reliefId],
        ),
      );
    }
  }

  // 8. A directive marked fulfilled by a filing of another kind, confirmed by hand. The overriding
  // filings are indexed by the directives they name once, so that no directive searches them all.
  const overridingByDirective = new Map<string, CaseEvent[]>();
  for (const event of active) {
    if (event.payload?.fulfillsDirectiveOverride !== true) continue;
    for (const directiveId of new Set(list(event.relatedDirectiveIds))) {
      const named = overridingByDirective.get(directiveId);
      if (named) named.push(event);
      else overridingByDirective.set(directiveId, [event]);
    }
  }
  for (const directive of state.directives) {
    for (const event of overridingByDirective.get(directive.id) ?? []) {
      if (submissionMatches(submissionKindOf(event), directive.requiredSubmissionType)) continue;
      warnings.push(
        warning(
          'needs_review',
          `ההוראה "${isolated(directive.label)}" סומנה כקוימה על ידי מסמך מסוג שונה מהנדרש (השיוך אושר ידנית). מומלץ לוודא שזה מכוון.`,
          [event.id],
          [directive.id],
        ),
      );
    }
  }

  // 9. Two interim measures in force on the same relief, neither replacing the other. Pairs with
  // the same reliefs in common share one list of them, and so one text.
  const textOfShared = new Map<readonly string[], string>();
  for (const [earlier, later, shared] of measuresSharingReliefs(state)) {
    let text = textOfShared.get(shared);
    if (text === undefined) {
      const labels = shared.map((id) => reliefs.get(id)?.label ?? '').filter((label) => label.length > 0);
      const named = labels.length > 0 ? joinNames(labels) : 'אותו סעד';
      text = `שני אמצעים זמניים פעילים חלים במקביל על ${named} ללא קשר החלפה ביניהם. נדרש בירור.`;
      textOfShared.set(shared, text);
    }
    warnings.push(
      warning('needs_review', text, [earlier.createdByEventId, later.createdByEventId], [earlier.id, later.id]),
    );
  }

  return warnings;
}

interface ReliefGroup {
  /** The reliefs, each once, in the order of the group's first measure. */
  reliefIds: readonly string[];
  reliefSet: ReadonlySet<string>;
  /** Positions of its measures among those in force, ascending. */
  members: number[];
  /** The groups with a relief in common, and those reliefs in this group's order; worked out once. */
  meets?: { group: ReliefGroup; shared: readonly string[] }[];
}

/**
 * The pairs of interim measures in force (pending requests aside) that apply to a common relief, in
 * the state's order (by the earlier measure, then the later one), each with the reliefs they share
 * in the earlier one's order. Measures naming the same reliefs form one group, and a group meets only
 * the groups that hold one of its reliefs: the work follows the pairs found, not every pair.
 */
function measuresSharingReliefs(state: CaseState): [InterimMeasure, InterimMeasure, readonly string[]][] {
  const inForce = state.interimMeasures.filter((m) => m.status === 'active' && m.type !== 'request_pending');
  const byKey = new Map<string, ReliefGroup>();
  const groupOf: ReliefGroup[] = [];
  const withRelief = new Map<string, ReliefGroup[]>();
  inForce.forEach((measure, position) => {
    const reliefIds = [...new Set(list(measure.appliesToReliefIds))];
    const key = JSON.stringify(reliefIds);
    let group = byKey.get(key);
    if (!group) {
      group = { reliefIds, reliefSet: new Set(reliefIds), members: [] };
      byKey.set(key, group);
      for (const id of reliefIds) {
        const holders = withRelief.get(id);
        if (holders) holders.push(group);
        else withRelief.set(id, [group]);
      }
    }
    group.members.push(position);
    groupOf.push(group);
  });
  const meetings = (group: ReliefGroup) => {
    if (group.meets) return group.meets;
    const common = new Map<ReliefGroup, number>();
    for (const id of group.reliefIds) {
      for (const other of withRelief.get(id) ?? []) common.set(other, (common.get(other) ?? 0) + 1);
    }
    group.meets = [...common].map(([other, count]) => ({
      group: other,
      shared: count === group.reliefIds.length ? group.reliefIds : group.reliefIds.filter((id) => other.reliefSet.has(id)),
    }));
    return group.meets;
  };
  const pairs: [InterimMeasure, InterimMeasure, readonly string[]][] = [];
  inForce.forEach((earlier, i) => {
    const later: [number, readonly string[]][] = [];
    for (const { group, shared } of meetings(groupOf[i]!)) {
      for (const j of group.members) if (j > i) later.push([j, shared]);
    }
    later.sort((a, b) => a[0] - b[0]);
    for (const [j, shared] of later) pairs.push([earlier, inForce[j]!, shared]);
  });
  return pairs;
}
