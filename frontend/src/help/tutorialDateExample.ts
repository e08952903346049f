// The tutorial's example of a civil claim's dates before and after the user edits the statement of
// defence's date: counted when shown, from a claim filed and served today, by the same civil timeline the
// case page draws, so every date it shows is one the program itself would give (recesses, weekends and
// holidays included) and none is a day on which the court does not sit.

import { buildCivilTimeline, type CivilStageId } from '../domain/civilTimeline';
import { addCalendarDays, rollForwardToCourtDay } from '../domain/courtCalendar';
import type { CivilTimelineOverride } from '../domain/types';

export interface TutorialDateRow {
  label: string;
  /** YYYY-MM-DD */
  date: string;
  source: string;
}

export interface TutorialDateExample {
  before: TutorialDateRow[];
  after: TutorialDateRow[];
}

/** Days after the filing to which the example's user brings the defence forward. */
const EDITED_DEFENCE_DAYS = 30;
/** Days after the reply on which the example's court sets the pre-trial hearing. */
const HEARING_AFTER_REPLY_DAYS = 30;

class NoDate extends Error {}

function stageDate(items: ReturnType<typeof buildCivilTimeline>, id: CivilStageId): string {
  const date = items.find((item) => item.id === id)?.projectedDate;
  if (date === undefined) throw new NoDate(id);
  return date;
}

/**
 * The example for a claim filed and served on `today` (moved to the next day the court sits): the defence
 * and the reply as the rules count them and a pre-trial hearing the court set after them; then the defence
 * brought forward by the user, the reply counted again from it, and the hearing unchanged. Nothing
 * when a count gives no date (a day beyond the years a date can be written in).
 */
export function tutorialDateExample(today: string): TutorialDateExample | undefined {
  try {
    return countedExample(today);
  } catch (error) {
    if (error instanceof NoDate) return undefined;
    throw error;
  }
}

function countedExample(today: string): TutorialDateExample {
  const filingDate = rollForwardToCourtDay(today);
  const anchors = { filingDate, claimServedDate: filingDate };
  const counted = buildCivilTimeline(anchors);
  const hearing: CivilTimelineOverride = {
    date: rollForwardToCourtDay(addCalendarDays(stageDate(counted, 'reply'), HEARING_AFTER_REPLY_DAYS)),
    changeReason: 'court_decision',
  };
  const before = buildCivilTimeline(anchors, { pretrial_hearing: hearing });
  const editedDefence = rollForwardToCourtDay(addCalendarDays(filingDate, EDITED_DEFENCE_DAYS));
  const after = buildCivilTimeline(
    anchors,
    { pretrial_hearing: hearing, defense: { date: editedDefence, changeReason: 'manual_correction' } },
  );
  return {
    before: [
      { label: 'כתב הגנה', date: stageDate(before, 'defense'), source: 'מחושב' },
      { label: 'כתב תשובה', date: stageDate(before, 'reply'), source: 'מחושב, תלוי בכתב ההגנה' },
      { label: 'ישיבת קדם-משפט', date: stageDate(before, 'pretrial_hearing'), source: 'נקבע בהחלטה' },
    ],
    after: [
      { label: 'כתב הגנה', date: stageDate(after, 'defense'), source: 'עודכן ידנית' },
      { label: 'כתב תשובה', date: stageDate(after, 'reply'), source: 'עודכן אוטומטית' },
      { label: 'ישיבת קדם-משפט', date: stageDate(after, 'pretrial_hearing'), source: 'נקבע בהחלטה' },
    ],
  };
}
