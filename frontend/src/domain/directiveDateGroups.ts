// The dates a directive is owed on, one per date: the directive's own date (or the date the rules give
// it) for the parties that keep it, and each personal date an extension gave some of the parties. A
// calendar holds one entry per such date, so no party's deadline is left out when their dates differ.

import { resolveDirectiveDueDate, resolvedDate, type DueDateKind } from './directiveDueDates';
import { partyDirectiveStates, partyStillToAct } from './directivePartyMatrix';
import type { CaseEvent, CaseState, Directive } from './types';

export interface DirectiveDateGroup {
  date: string;
  /**
   * The parties whose personal date this is, the ones that already acted included, sorted: the group's
   * identity. Empty for the directive's own date.
   */
  personalPartyIds: string[];
  /** The parties of this date that still have to act, in the directive's order. */
  pendingPartyIds: string[];
  pendingLabels: string[];
  /** Of the directive's own date: how it was set; a personal date is always one the court gave. */
  kind: DueDateKind;
}

/**
 * The dates still owed on a directive, earliest first. A party's date is its personal date when it
 * has one, else the directive's resolved date; parties on the resolved date form one group whatever
 * gave them that date, and the others one group per date. A date none of whose parties still has to
 * act is left out. A directive with a date but no party still to act keeps its own date. With
 * `genericLabels` the parties are named by their position (משיב 2).
 */
export function directiveDateGroups(
  state: CaseState,
  directive: Directive,
  events: readonly CaseEvent[],
  genericLabels = false,
): DirectiveDateGroup[] {
  const resolved = resolveDirectiveDueDate(state, directive, events);
  const ownDate = resolvedDate(resolved);
  const own: DirectiveDateGroup | undefined =
    ownDate === undefined ? undefined : { date: ownDate, personalPartyIds: [], pendingPartyIds: [], pendingLabels: [], kind: resolved.kind };
  const personal = new Map<string, DirectiveDateGroup>();

  for (const party of partyDirectiveStates(state, directive, events, genericLabels)) {
    const date = party.personalDueDate ?? ownDate;
    if (date === undefined) continue;
    let group: DirectiveDateGroup | undefined;
    if (date === ownDate) {
      group = own;
    } else {
      group = personal.get(date);
      if (!group) {
        group = { date, personalPartyIds: [], pendingPartyIds: [], pendingLabels: [], kind: 'explicit' };
        personal.set(date, group);
      }
      if (!group.personalPartyIds.includes(party.actorId)) group.personalPartyIds.push(party.actorId);
    }
    if (!group || !partyStillToAct(party.state) || group.pendingPartyIds.includes(party.actorId)) continue;
    group.pendingPartyIds.push(party.actorId);
    group.pendingLabels.push(party.label);
  }

  const owed = [...(own ? [own] : []), ...personal.values()].filter((group) => group.pendingPartyIds.length > 0);
  for (const group of owed) group.personalPartyIds.sort();
  if (owed.length === 0) return own ? [own] : [];
  return owed.sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0));
}

/** The parties still owe the directive on dates of their own: more than one date, or a personal one. */
export function owedOnPersonalDates(groups: readonly DirectiveDateGroup[]): boolean {
  return groups.length > 1 || groups.some((group) => group.personalPartyIds.length > 0);
}
