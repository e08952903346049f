// What a new date for one stage of the civil timeline would do to the other stages: the timeline is
// built with the same anchors before and after the would-be event is added.

import { buildCivilTimeline, civilDateImpact, formatStageDateChange, type CivilDateImpact, type CivilTimelineAnchors } from '../../domain/civilTimeline';
import { deriveCaseState } from '../../domain/deriveCaseState';
import type { CaseEvent, CaseState } from '../../domain/types';

export interface CivilStagePreview {
  /** One line per other stage whose date moves. */
  changed: string[];
  /** Stages counted from this one that keep a date set by a decision or by hand. */
  locked: string[];
}

const LOCK_REASON_TEXT: Readonly<Record<CivilDateImpact['unaffectedLocked'][number]['reason'], string>> = {
  decision_set: 'נקבע בהחלטה',
  manual_override: 'נערך ידנית',
};

export function civilStagePreview(
  state: CaseState,
  events: readonly CaseEvent[],
  anchors: CivilTimelineAnchors,
  stageId: string,
  pending: CaseEvent,
): CivilStagePreview {
  const after = deriveCaseState(state.case, [...events, pending]);
  const impact = civilDateImpact(
    buildCivilTimeline(anchors, state.civilTimelineStageOverrides),
    buildCivilTimeline(anchors, after.civilTimelineStageOverrides),
    stageId,
  );
  return {
    changed: impact.changed.map(formatStageDateChange),
    locked: impact.unaffectedLocked.map((entry) => `${entry.label} - ${LOCK_REASON_TEXT[entry.reason]}`),
  };
}
