// What a change of a directive's due date does to each of its responsible parties, before it is saved.
//
// A new date, or a return to the date the rules give, is recorded as an extension naming the parties it
// applies to. It applies to the parties still to act that keep to the directive's own date. It never
// names a party that has already complied (or joined another's position, or was exempted): nothing is
// extended for it, and the history does not say that it was. A party still to act that holds a date of
// its own (an extension given to it alone) keeps that date unless the user chooses to include it. The
// preview is worked out by deriving the case with the event added, so it says exactly what saving will
// do: for each party still to act whose date changes, from which date to which; for the others, why
// their date stays.

import { deriveCaseState } from './deriveCaseState';
import { directiveDueDateLedger } from './directiveDueDateLedger';
import { resolveDirectiveDueDate, resolvedDate } from './directiveDueDates';
import { directiveDateGroups } from './directiveDateGroups';
import {
  PARTY_DIRECTIVE_STATE_LABELS,
  partyDirectiveStates,
  partyStillToAct,
  type PartyDirectiveState,
} from './directivePartyMatrix';
import { formatDate } from './formatDate';
import { isolated } from './hebrewText';
import { addedWarningsText } from './countTexts';
import type { CaseEvent, CaseState, Directive } from './types';

/** One responsible party of the directive, as the dialog sees it before the change. */
export interface DateEditParty {
  actorId: string;
  label: string;
  state: PartyDirectiveState;
  /** The date the party owes: its personal date, else the directive's (or the rules') date. */
  date?: string;
  stillToAct: boolean;
  /** Still to act, on a date of its own that differs from the directive's own date. */
  holdsOwnDate: boolean;
  /** Keeps to the directive's own date (it has no date of its own), whether or not it still has to act. */
  keepsDirectiveDate: boolean;
}

/** What the user asks for: a new date, or the date the rules give. */
export type DateEditMode = 'date' | 'revert';

/** The date a party owes on a directive in a state: its personal date, else the directive's. */
function owedDates(state: CaseState, directive: Directive, events: readonly CaseEvent[]): DateEditParty[] {
  const directiveDate = resolvedDate(resolveDirectiveDueDate(state, directive, events));
  const ownDate = directiveDueDateLedger(state, directive, events).own.dueDate;
  const seen = new Set<string>();
  const parties: DateEditParty[] = [];
  for (const party of partyDirectiveStates(state, directive, events)) {
    if (seen.has(party.actorId)) continue;
    seen.add(party.actorId);
    const stillToAct = partyStillToAct(party.state);
    const keepsDirectiveDate = party.personalDueDate === ownDate;
    const entry: DateEditParty = {
      actorId: party.actorId,
      label: party.label,
      state: party.state,
      stillToAct,
      holdsOwnDate: stillToAct && !keepsDirectiveDate,
      keepsDirectiveDate,
    };
    const date = party.personalDueDate ?? directiveDate;
    if (date !== undefined) entry.date = date;
    parties.push(entry);
  }
  return parties;
}

/** The directive's responsible parties (each once, in the directive's order) with their dates now. */
export function dateEditParties(state: CaseState, directive: Directive, events: readonly CaseEvent[]): DateEditParty[] {
  return owedDates(state, directive, events);
}

/** What the dialog shows as the date now. */
export interface CurrentDueDates {
  /** The date of the directive's row in "דורש פעולה" (and of the header): the earliest date still owed. */
  date?: string;
  /** Each responsible party with its date, when the parties' dates differ. */
  parties?: DateEditParty[];
}

/**
 * The date now of a directive as the page shows it: the earliest date still owed (see
 * directiveDateGroups), and each party's date when they are not all the same.
 */
export function currentDueDates(state: CaseState, directive: Directive, events: readonly CaseEvent[]): CurrentDueDates {
  const current: CurrentDueDates = {};
  const date = directiveDateGroups(state, directive, events)[0]?.date;
  if (date !== undefined) current.date = date;
  const parties = owedDates(state, directive, events);
  if (new Set(parties.map((party) => party.date)).size > 1) current.parties = parties;
  return current;
}

/** "<party>: 25.1.2027", with why a party that owes nothing more keeps its date ("(קיים את ההוראה)"). */
export function partyCurrentDateText(party: DateEditParty): string {
  const date = party.date === undefined ? 'לא נקבע מועד' : formatDate(party.date);
  const done = party.stillToAct ? '' : ` (${PARTY_DIRECTIVE_STATE_LABELS[party.state]})`;
  return `${isolated(party.label)}: ${date}${done}`;
}

/**
 * The parties the change names. A new date: the parties still to act on the directive's own date, and
 * the included holders of dates of their own. A return to the rules: every party on the directive's own
 * date, those who already complied too (their date is the directive's, which goes back to the rules;
 * leaving one of them out would leave the directive's date as it is), and the included holders.
 */
export function partiesToName(parties: readonly DateEditParty[], mode: DateEditMode, included: ReadonlySet<string>): string[] {
  return parties
    .filter((party) => {
      if (party.holdsOwnDate) return included.has(party.actorId);
      if (!party.keepsDirectiveDate) return false;
      return mode === 'revert' || party.stillToAct;
    })
    .map((party) => party.actorId);
}

export interface PartyDateChange {
  actorId: string;
  label: string;
  from?: string;
  to?: string;
}

export type KeptReason = 'fulfilled' | 'joined_other' | 'no_longer_required' | 'own_date' | 'same_date';

export interface PartyDateKept {
  actorId: string;
  label: string;
  reason: KeptReason;
  /** The date it keeps, where the reason speaks of it. */
  date?: string;
}

export interface DateEditPreview {
  /** The parties still to act whose date the change moves, in the directive's order. */
  changes: PartyDateChange[];
  /** Every other responsible party, with why its date stays. */
  kept: PartyDateKept[];
  /** For a directive without responsible parties: its own date, when the change moves it. */
  directiveChange?: { from?: string; to?: string };
  /** More consistency warnings after the change than before. */
  addedWarnings: number;
  /** The change moves no date anyone owes: there is nothing to save. */
  changesNothing: boolean;
}

function keptReason(party: DateEditParty): KeptReason {
  if (party.state === 'fulfilled' || party.state === 'joined_other' || party.state === 'no_longer_required') {
    return party.state;
  }
  return party.holdsOwnDate ? 'own_date' : 'same_date';
}

/**
 * What saving `event` (an extension of `directive` built from the user's choice, or none when it names
 * no party) would change, worked out on the case derived with the event added.
 */
export function dateEditPreview(
  state: CaseState,
  directive: Directive,
  events: readonly CaseEvent[],
  event: CaseEvent | undefined,
): DateEditPreview {
  const before = owedDates(state, directive, events);
  const preview: DateEditPreview = { changes: [], kept: [], addedWarnings: 0, changesNothing: true };
  if (!event) {
    for (const party of before) preview.kept.push(keptOf(party));
    return preview;
  }
  const eventsAfter = [...events, event];
  const stateAfter = deriveCaseState(state.case, eventsAfter);
  const directiveAfter = stateAfter.directives.find((d) => d.id === directive.id);
  if (!directiveAfter) return preview;
  const after = new Map(owedDates(stateAfter, directiveAfter, eventsAfter).map((party) => [party.actorId, party]));

  for (const party of before) {
    const to = after.get(party.actorId)?.date;
    if (party.stillToAct && to !== party.date) {
      const change: PartyDateChange = { actorId: party.actorId, label: party.label };
      if (party.date !== undefined) change.from = party.date;
      if (to !== undefined) change.to = to;
      preview.changes.push(change);
    } else {
      preview.kept.push(keptOf(party));
    }
  }
  if (before.length === 0) {
    const from = resolvedDate(resolveDirectiveDueDate(state, directive, events));
    const to = resolvedDate(resolveDirectiveDueDate(stateAfter, directiveAfter, eventsAfter));
    if (from !== to) {
      preview.directiveChange = {};
      if (from !== undefined) preview.directiveChange.from = from;
      if (to !== undefined) preview.directiveChange.to = to;
    }
  }
  preview.addedWarnings = Math.max(0, stateAfter.warnings.length - state.warnings.length);
  preview.changesNothing = preview.changes.length === 0 && preview.directiveChange === undefined;
  return preview;
}

function keptOf(party: DateEditParty): PartyDateKept {
  const kept: PartyDateKept = { actorId: party.actorId, label: party.label, reason: keptReason(party) };
  if (party.date !== undefined) kept.date = party.date;
  return kept;
}

// ------------------------------------------------------------------------------------------------
// Texts

/** How one date moves: later, earlier, set where there was none, or taken away. */
export function movedDateText(subject: string, from: string | undefined, to: string | undefined): string {
  if (to === undefined) return `${subject} (${from === undefined ? '' : formatDate(from)}) יוסר`;
  if (from === undefined) return `${subject} ייקבע ל-${formatDate(to)}`;
  const verb = to > from ? 'יידחה' : 'יוקדם';
  return `${subject} ${verb} מ-${formatDate(from)} ל-${formatDate(to)}`;
}

/** "המועד של <party> יידחה מ-1.12.2026 ל-27.12.2026". */
export function partyDateChangeText(change: PartyDateChange): string {
  return movedDateText(`המועד של ${isolated(change.label)}`, change.from, change.to);
}

/** "המועד של "<directive>" יידחה מ-… ל-…", for a directive without responsible parties. */
export function directiveDateChangeText(label: string, change: { from?: string; to?: string }): string {
  return movedDateText(`המועד של "${isolated(label)}"`, change.from, change.to);
}

const KEPT_REASON_TEXTS: Readonly<Record<Exclude<KeptReason, 'own_date' | 'same_date'>, string>> = {
  fulfilled: 'קיים את ההוראה',
  joined_other: 'הצטרף לעמדת צד אחר',
  no_longer_required: 'אינו נדרש עוד לפעול',
};

/** "<party>: ללא שינוי — <why>". */
export function partyDateKeptText(kept: PartyDateKept): string {
  const date = kept.date === undefined ? '' : formatDate(kept.date);
  const why =
    kept.reason === 'own_date'
      ? `קיבל ארכה משלו עד ${date}, והיא נשמרת`
      : kept.reason === 'same_date'
        ? kept.date === undefined
          ? 'לא נקבע לו מועד'
          : `המועד שלו כבר ${date}`
        : KEPT_REASON_TEXTS[kept.reason];
  return `${isolated(kept.label)}: ללא שינוי — ${why}`;
}

/** The preview's lines of change, in order: the parties' dates, the directive's, new warnings. */
export function dateEditChangeLines(preview: DateEditPreview, directiveLabel: string): string[] {
  const lines = preview.changes.map(partyDateChangeText);
  if (preview.directiveChange) lines.push(directiveDateChangeText(directiveLabel, preview.directiveChange));
  if (preview.addedWarnings > 0) lines.push(addedWarningsText(preview.addedWarnings));
  return lines;
}

export const NOTHING_TO_SAVE_TEXT = 'שינוי זה אינו משנה את המועד של אף צד, ולכן אין מה לשמור.';

/** Beside the choice to include a holder of a date of its own: its date, and that it keeps it. */
export function ownDateHolderHint(party: DateEditParty): string {
  const date = party.date === undefined ? '' : ` עד ${formatDate(party.date)}`;
  return `קיבל ארכה משלו${date}. בלי סימון הוא שומר עליה, והשינוי לא יחול עליו.`;
}
