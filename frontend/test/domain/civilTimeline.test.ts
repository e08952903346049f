import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import {
  CIVIL_REFERENCE_ITEMS,
  CIVIL_STAGE_IDS,
  MAGISTRATE_MAX_AMOUNT,
  SMALL_CLAIMS_MAX_AMOUNT,
  buildCivilTimeline,
  civilDateImpact,
  civilStageLabel,
  civilTimelineAnchors,
  estimateCivilVenue,
  findSimilarStage,
  formatStageDateChange,
  hasDependencyCycle,
  resolveCustomStageDates,
  stagesAsDependencyGraph,
  toggleListItem,
  type CivilTimelineAnchors,
  type CivilTimelineItem,
  type CivilTimelineOverrides,
  type DependencyNode,
} from '../../src/domain/civilTimeline';
import { COURT_RECESS_CALENDAR } from '../../src/domain/courtCalendar';
import { deriveCaseState } from '../../src/domain/deriveCaseState';
import type { CaseEvent, CaseRecord, CaseState, Directive, TimelineStage } from '../../src/domain/types';
import { caseEvent, caseState, deepFreeze } from '../fixtures/cases';
import { isolated as iso } from '../../src/domain/hebrewText';

// The timeline never reads the clock; a fixed one (the night the clocks go forward in Israel)
// makes sure of it.
beforeAll(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date('2026-03-27T01:30:00.000+02:00'));
});
afterAll(() => {
  vi.useRealTimers();
});

function build(anchors: CivilTimelineAnchors, overrides?: CivilTimelineOverrides): CivilTimelineItem[] {
  deepFreeze(anchors);
  if (overrides) deepFreeze(overrides);
  return overrides ? buildCivilTimeline(anchors, overrides) : buildCivilTimeline(anchors);
}

function stage(timeline: readonly CivilTimelineItem[], id: string): CivilTimelineItem {
  const found = timeline.find((item) => item.id === id);
  if (!found) throw new Error(`no stage ${id}`);
  return found;
}

function datesOf(timeline: readonly CivilTimelineItem[]): Record<string, string | undefined> {
  return Object.fromEntries(timeline.map((item) => [item.id, item.projectedDate]));
}

/** Filed and served on the same day: every stage is counted, none is only the earliest. */
const FILED = { filingDate: '2026-06-01', claimServedDate: '2026-06-01' } as const;

const LAST_PLEADING = 'מועד "כתב טענות אחרון"';
const PLEADING_SUFFIX = ' (מבוסס על מועד המצאה בפועל של כתב ההגנה, לא הנחת מקסימום 60 יום)';
const DEFENSE_SUFFIX = ' (מבוסס על מועד המצאה בפועל שהוזן במערכת)';

describe('buildCivilTimeline from the filing and the service of the claim', () => {
  const timeline = build(FILED);

  it('lists the 17 stages in order, then the three reference items', () => {
    expect(timeline.map((item) => item.id)).toEqual([
      ...CIVIL_STAGE_IDS,
      'reference_0',
      'reference_1',
      'reference_2',
    ]);
    expect(timeline.slice(0, 17).every((item) => item.status === 'verified')).toBe(true);
  });

  it.each([
    ['filing', '2026-06-01'],
    ['defense', '2026-09-16'],
    ['reply', '2026-10-11'],
    ['questionnaires', '2026-11-10'],
    ['document_disclosure', '2026-11-10'],
    ['document_review', '2026-12-10'],
    ['inter_party_conference', '2026-11-10'],
    ['pretrial_hearing', undefined],
    ['motion_list', undefined],
    ['pretrial_discussion_report', undefined],
    ['witness_list_plaintiff', undefined],
    ['witness_list_defendant', undefined],
    ['witness_affidavits', undefined],
    ['evidence_hearing', undefined],
    ['medical_opinion_rebuttal', '2026-11-24'],
    ['expert_opinion_non_medical', undefined],
    ['expert_opinion_rebuttal_non_medical', undefined],
  ])('%s falls on %s', (id, date) => {
    const item = stage(timeline, id);
    expect(item.projectedDate).toBe(date);
    expect(item.computable).toBe(date !== undefined);
  });

  it('shows the filing as the anchor of the proceeding', () => {
    expect(stage(timeline, 'filing')).toEqual({
      id: 'filing',
      label: 'הגשת כתב תביעה',
      regulation: 'תקנה 6',
      note: 'נקודת העוגן להליך',
      status: 'verified',
      computable: true,
      projectedDate: '2026-06-01',
    });
  });

  it('counts the defence 60 days past the summer recess and shows how', () => {
    const defense = stage(timeline, 'defense');
    expect(defense).toMatchObject({
      label: 'כתב הגנה',
      regulation: 'תקנה 9(ב)',
      anchorRule: 'computed',
      anchorStageId: 'filing',
      recessTreatment: 'recess_excluded',
    });
    expect(defense.overrideProvenance).toBeUndefined();
    expect(defense.yearDataMissing).toBeUndefined();
    expect(defense.calculationDetail).toEqual({
      anchorDate: '2026-06-01',
      days: 60,
      direction: 'after',
      recessDaysSkipped: 47,
      recessRangesInvolved: ['פגרת קיץ'],
      yearDataMissing: false,
      calendarPolicy: 'calendar',
      recessPolicyApplied: 'recess_excluded',
      legalSource: 'תקנה 9(ב)',
      finalDate: '2026-09-16',
    });
  });

  it('counts the reply from the projected service, past Sukkot, rolled from Friday to Sunday', () => {
    const reply = stage(timeline, 'reply');
    expect(reply.anchorStageId).toBe('defense');
    expect(reply.calculationDetail).toMatchObject({
      anchorDate: '2026-09-16',
      days: 14,
      recessDaysSkipped: 9,
      recessRangesInvolved: ['פגרת סוכות'],
      finalDate: '2026-10-11',
    });
    expect(reply.note).not.toContain(PLEADING_SUFFIX);
  });

  it('anchors the pleading stages on the reply and the review on the disclosure', () => {
    expect(stage(timeline, 'questionnaires').anchorStageId).toBe('reply');
    expect(stage(timeline, 'document_disclosure').anchorStageId).toBe('reply');
    expect(stage(timeline, 'inter_party_conference').anchorStageId).toBe('reply');
    expect(stage(timeline, 'document_review').calculationDetail?.anchorDate).toBe('2026-11-10');
    expect(stage(timeline, 'medical_opinion_rebuttal').calculationDetail?.anchorDate).toBe('2026-09-16');
  });

  it.each(['pretrial_hearing', 'witness_affidavits', 'evidence_hearing'])(
    'leaves the court-set stage %s without a date',
    (id) => {
      const item = stage(timeline, id);
      expect(item.anchorRule).toBe('court_set');
      expect(item.computable).toBe(false);
      expect(item.anchorStageId).toBeUndefined();
      expect(item.missingAnchorLabel).toBeUndefined();
      expect(item.calculationDetail).toBeUndefined();
    },
  );

  it('gives the evidence hearing its fixed texts', () => {
    expect(stage(timeline, 'evidence_hearing')).toMatchObject({
      label: 'ישיבת הוכחות',
      regulation: 'אין תקנה',
      note: 'נקבעת על ידי בית המשפט לאחר קדם-המשפט המסכם - אין תקנה המסדירה את מועדה.',
    });
  });

  it.each([
    ['motion_list', 'תאריך ישיבת קדם-המשפט', 'pretrial_hearing'],
    ['pretrial_discussion_report', 'תאריך ישיבת קדם-המשפט', 'pretrial_hearing'],
    ['witness_list_plaintiff', 'תאריך ישיבת קדם-המשפט', 'pretrial_hearing'],
    ['witness_list_defendant', 'מועד רשימת עדי התובע', 'witness_list_plaintiff'],
    ['expert_opinion_non_medical', 'תאריך ישיבת ההוכחות', 'evidence_hearing'],
    ['expert_opinion_rebuttal_non_medical', 'תאריך ישיבת ההוכחות', 'evidence_hearing'],
  ])('%s names its missing anchor %s and the stage %s', (id, label, anchorStage) => {
    const item = stage(timeline, id);
    expect(item).toMatchObject({
      computable: false,
      anchorRule: 'computed',
      anchorStageId: anchorStage,
      missingAnchorStageId: anchorStage,
      missingAnchorLabel: label,
    });
    expect(item.projectedDate).toBeUndefined();
    expect(item.recessTreatment).toBeUndefined();
  });

  it('lists the reference items without dates', () => {
    const references = timeline.slice(17);
    expect(references).toEqual(
      CIVIL_REFERENCE_ITEMS.map((item, index) => ({
        id: `reference_${index}`,
        label: item.label,
        regulation: item.regulation,
        note: 'לא אומת מול נוסח התקנות בפועל - לעיון בלבד, ללא תאריך מחושב',
        status: 'reference_only',
        computable: false,
      })),
    );
    expect(references.map((item) => item.label)).toEqual([
      'פגישת מהו"ת / גישור',
      'הודעת כוונה לפני הגשת בקשה',
      'בקשה לראיה אלקטרונית / בקשה להימנעות עד',
    ]);
    expect(references.map((item) => item.regulation)).toEqual([
      'תקנה 37 - חלה רק בבתי משפט נבחרים, לא נבדק נוסחה המלא',
      'תקנה 149 (מצוטט ממקור משני - לא אומת)',
      'תקנות 71, 83(ג) (היקף שולי - לא נבדק בסבב זה)',
    ]);
  });
});

describe('buildCivilTimeline without a filing date', () => {
  const timeline = build({});

  it.each([
    ['defense', 'תאריך הגשת כתב התביעה', 'filing'],
    ['reply', 'מועד המצאת כתב ההגנה', 'defense'],
    ['questionnaires', LAST_PLEADING, 'reply'],
    ['document_disclosure', LAST_PLEADING, 'reply'],
    ['document_review', 'מועד גילוי המסמכים', 'document_disclosure'],
    ['inter_party_conference', LAST_PLEADING, 'reply'],
    ['medical_opinion_rebuttal', 'מועד המצאת כתב ההגנה', 'defense'],
  ])('%s waits for %s at %s', (id, label, anchorStage) => {
    expect(stage(timeline, id)).toMatchObject({
      computable: false,
      missingAnchorLabel: label,
      missingAnchorStageId: anchorStage,
    });
  });

  it('has no date anywhere', () => {
    expect(Object.values(datesOf(timeline)).every((date) => date === undefined)).toBe(true);
    expect(stage(timeline, 'filing').computable).toBe(false);
  });

  it('treats a filing date that is no calendar date as missing', () => {
    const garbled = build({ filingDate: '2026-02-30' });
    expect(stage(garbled, 'filing').computable).toBe(false);
    expect(stage(garbled, 'defense').missingAnchorStageId).toBe('filing');
  });
});

describe('the service of the claim', () => {
  it('counts the defence from the service and every stage after it follows', () => {
    const served = build({ filingDate: '2026-10-01', claimServedDate: '2026-10-08' });
    expect(stage(served, 'defense')).toMatchObject({ projectedDate: '2026-12-07', anchorStageId: 'filing' });
    expect(stage(served, 'defense').calculationDetail).toMatchObject({ anchorDate: '2026-10-08', recessDaysSkipped: 0 });
    // 14 days after Monday 7.12 is Monday 21.12.
    expect(stage(served, 'reply').projectedDate).toBe('2026-12-21');
    expect(served.some((item) => item.earliestOnly)).toBe(false);
  });

  it('without it gives the defence and the stages counted from it only as their earliest dates', () => {
    const unserved = build({ filingDate: '2026-10-01' });
    const served = build({ filingDate: '2026-10-01', claimServedDate: '2026-10-01' });
    // The same days as a service on the day of filing, each marked as no more than the earliest.
    expect(datesOf(unserved)).toEqual(datesOf(served));
    const earliest = unserved.filter((item) => item.earliestOnly).map((item) => item.id);
    expect(earliest).toEqual([
      'defense',
      'reply',
      'questionnaires',
      'document_disclosure',
      'document_review',
      'inter_party_conference',
      'medical_opinion_rebuttal',
    ]);
    expect(stage(unserved, 'defense')).toMatchObject({ projectedDate: '2026-12-02', computable: true });
    expect(stage(unserved, 'defense').calculationDetail).toMatchObject({ anchorDate: '2026-10-01', recessDaysSkipped: 2 });
    expect(stage(unserved, 'defense').missingAnchorLabel).toBeUndefined();
  });

  it.each<[string, CivilTimelineAnchors, CivilTimelineOverrides]>([
    ['a court-set date of the defence directive', { filingDate: '2026-10-01', defenseDirectiveDueDate: '2026-11-20' }, {}],
    ['the same court-set date as the earliest one', { filingDate: '2026-10-01', defenseDirectiveDueDate: '2026-12-02' }, {}],
    ["the user's own date of the defence", { filingDate: '2026-10-01' }, { defense: { date: '2026-11-25' } }],
  ])('%s is a date, not the earliest one, and the later stages count from it', (_name, anchors, overrides) => {
    const timeline = build(anchors, overrides);
    expect(stage(timeline, 'defense').earliestOnly).toBeUndefined();
    expect(stage(timeline, 'defense').overrideProvenance).toBeDefined();
    expect(timeline.some((item) => item.earliestOnly)).toBe(false);
  });

  it('the actual service of the defence dates the later stages whatever the defence itself is', () => {
    const timeline = build({ filingDate: '2026-10-01', defenseServedDate: '2026-11-15' });
    expect(stage(timeline, 'defense').earliestOnly).toBe(true);
    expect(stage(timeline, 'reply')).toMatchObject({ projectedDate: '2026-11-29' });
    expect(stage(timeline, 'reply').earliestOnly).toBeUndefined();
  });

  it('is read from the case record with its filing and its kind', () => {
    const record = { ...caseWith([]), claimServedDate: '2026-06-08', medicalNegligence: true };
    expect(civilTimelineAnchors(stateOf(record), [])).toEqual({
      filingDate: '2026-06-01',
      claimServedDate: '2026-06-08',
      medicalNegligence: true,
    });
  });

  it('counts 120 days for the defence of a claim of medical negligence, and the later stages from it', () => {
    const timeline = build({ filingDate: '2026-10-01', claimServedDate: '2026-10-08', medicalNegligence: true });
    expect(stage(timeline, 'defense')).toMatchObject({ projectedDate: '2027-02-07' });
    expect(stage(timeline, 'defense').calculationDetail).toMatchObject({ days: 120, anchorDate: '2026-10-08' });
    // 14 days after Sunday 7.2.2027.
    expect(stage(timeline, 'reply').projectedDate).toBe('2027-02-21');
    // Every other rule keeps its days.
    expect(stage(timeline, 'reply').calculationDetail?.days).toBe(14);
  });
});

describe('the defence directive and the actual service', () => {
  it('takes the court-set date of the defence directive and counts the reply from it', () => {
    const timeline = build({ ...FILED, defenseDirectiveDueDate: '2026-10-01' });
    const defense = stage(timeline, 'defense');
    expect(defense).toMatchObject({
      projectedDate: '2026-10-01',
      computable: true,
      overrideProvenance: 'נקבע בהחלטה (הוראה לכתב הגנה)',
      anchorRule: 'computed',
      anchorStageId: 'filing',
    });
    expect(defense.calculationDetail).toBeUndefined();
    // 14 days from 1 October: 2 and 3 October are the end of Sukkot, Saturday the 17th moves to Sunday.
    expect(stage(timeline, 'reply').projectedDate).toBe('2026-10-18');
    expect(stage(timeline, 'reply').calculationDetail?.anchorDate).toBe('2026-10-01');
  });

  it('keeps the computed stage when the directive carries that same date', () => {
    const defense = stage(build({ ...FILED, defenseDirectiveDueDate: '2026-09-16' }), 'defense');
    expect(defense.overrideProvenance).toBeUndefined();
    expect(defense.calculationDetail?.finalDate).toBe('2026-09-16');
  });

  it('dates the defence from the directive even before a filing date is entered', () => {
    const timeline = build({ defenseDirectiveDueDate: '2026-10-01' });
    const defense = stage(timeline, 'defense');
    expect(defense.projectedDate).toBe('2026-10-01');
    expect(defense.missingAnchorLabel).toBeUndefined();
    expect(defense.missingAnchorStageId).toBeUndefined();
    expect(stage(timeline, 'reply').projectedDate).toBe('2026-10-18');
  });

  it("lets the user's own date of the defence win over the directive", () => {
    const timeline = build(
      { ...FILED, defenseDirectiveDueDate: '2026-10-01' },
      { defense: { date: '2026-10-20', changeReason: 'party_agreement' } },
    );
    expect(stage(timeline, 'defense')).toMatchObject({
      projectedDate: '2026-10-20',
      overrideProvenance: 'עודכן ידנית',
    });
  });

  it('counts reply and medical rebuttal from the actual service and says so on the pleading stages', () => {
    const timeline = build({ ...FILED, defenseServedDate: '2026-08-20' });
    const defense = stage(timeline, 'defense');
    expect(defense.projectedDate).toBe('2026-09-16');
    expect(defense.note.endsWith(DEFENSE_SUFFIX)).toBe(true);
    expect(stage(timeline, 'reply').projectedDate).toBe('2026-09-20');
    expect(stage(timeline, 'medical_opinion_rebuttal').projectedDate).toBe('2026-11-15');
    expect(stage(timeline, 'questionnaires').projectedDate).toBe('2026-10-29');
    for (const id of ['reply', 'questionnaires', 'document_disclosure', 'inter_party_conference']) {
      expect(stage(timeline, id).note.endsWith(PLEADING_SUFFIX)).toBe(true);
    }
    for (const id of ['document_review', 'medical_opinion_rebuttal']) {
      expect(stage(timeline, id).note).not.toContain('מבוסס על מועד המצאה בפועל');
    }
  });

  it("prefers the actual service over a user's date of the defence, and drops the notes of overridden stages", () => {
    const timeline = build(
      { ...FILED, defenseServedDate: '2026-08-20' },
      { defense: { date: '2026-10-20' }, questionnaires: { date: '2026-12-01' } },
    );
    expect(stage(timeline, 'defense').projectedDate).toBe('2026-10-20');
    expect(stage(timeline, 'defense').note).not.toContain(DEFENSE_SUFFIX);
    expect(stage(timeline, 'reply').projectedDate).toBe('2026-09-20');
    expect(stage(timeline, 'reply').note.endsWith(PLEADING_SUFFIX)).toBe(true);
    expect(stage(timeline, 'questionnaires').note).not.toContain(PLEADING_SUFFIX);
  });
});

describe('stage overrides', () => {
  it.each([
    [{ changeReason: 'court_decision', decisionDate: '2026-11-01' }, 'נקבע בהחלטה מיום 1.11.2026'],
    [{ changeReason: 'extension_decision', decisionDate: '2026-08-03' }, 'נקבע בהחלטה מיום 3.8.2026'],
    [{ changeReason: 'court_decision' }, 'עודכן ידנית'],
    [{ changeReason: 'party_agreement', decisionDate: '2026-11-01' }, 'עודכן ידנית'],
    [{}, 'עודכן ידנית'],
  ] as const)('an override %o reads %s', (reason, provenance) => {
    const timeline = build(FILED, { pretrial_hearing: { date: '2026-12-03', ...reason } });
    expect(stage(timeline, 'pretrial_hearing')).toMatchObject({
      projectedDate: '2026-12-03',
      computable: true,
      anchorRule: 'court_set',
      overrideProvenance: provenance,
    });
  });

  it('fills the stages before the pre-trial hearing without rolling them, and rolls the defendant list', () => {
    const timeline = build(FILED, { pretrial_hearing: { date: '2026-12-03', changeReason: 'court_decision' } });
    // 20 days before Thursday 3 December is Friday 13 November: a "before" rule is not moved.
    for (const id of ['motion_list', 'pretrial_discussion_report', 'witness_list_plaintiff']) {
      expect(stage(timeline, id)).toMatchObject({
        projectedDate: '2026-11-13',
        computable: true,
        calculationDetail: { days: 20, direction: 'before', anchorDate: '2026-12-03', finalDate: '2026-11-13' },
      });
    }
    // 14 days after the plaintiff's list is Friday 27 November, moved to Sunday.
    expect(stage(timeline, 'witness_list_defendant').projectedDate).toBe('2026-11-29');
    expect(stage(timeline, 'witness_list_defendant').anchorStageId).toBe('witness_list_plaintiff');
  });

  it('dates the expert opinions from the evidence hearing', () => {
    const timeline = build(FILED, { evidence_hearing: { date: '2027-06-10' } });
    expect(stage(timeline, 'expert_opinion_non_medical').calculationDetail).toMatchObject({
      anchorDate: '2027-06-10',
      days: 90,
      direction: 'before',
    });
    expect(stage(timeline, 'expert_opinion_rebuttal_non_medical').projectedDate).toBeDefined();
  });

  it('uses a date set on a rule stage as is and moves the stages anchored on it', () => {
    const timeline = build(FILED, { reply: { date: '2026-10-20', recessTreatment: 'recess_included' } });
    const reply = stage(timeline, 'reply');
    expect(reply).toMatchObject({
      projectedDate: '2026-10-20',
      anchorRule: 'computed',
      anchorStageId: 'defense',
      recessTreatment: 'recess_included',
      overrideProvenance: 'עודכן ידנית',
    });
    expect(reply.calculationDetail).toBeUndefined();
    expect(stage(timeline, 'questionnaires').projectedDate).toBe('2026-11-19');
  });

  it('recounts the reply as a plain count when only its recess treatment is set', () => {
    const timeline = build(FILED, { reply: { recessTreatment: 'recess_included' } });
    const reply = stage(timeline, 'reply');
    // 14 plain days from 16 September: Wednesday 30 September, inside Sukkot, which now counts.
    expect(reply.projectedDate).toBe('2026-09-30');
    expect(reply.overrideProvenance).toBeUndefined();
    expect(reply.recessTreatment).toBe('recess_included');
    expect(reply.calculationDetail).toMatchObject({ recessDaysSkipped: 0, recessPolicyApplied: 'recess_included' });
  });

  it('still rolls a plain count past the weekend', () => {
    // 60 plain days from 1 June: Friday 31 July, moved to Sunday 2 August inside the summer recess.
    const timeline = build(FILED, { defense: { recessTreatment: 'recess_included' } });
    expect(stage(timeline, 'defense').projectedDate).toBe('2026-08-02');
  });

  it('keeps a recess choice and no date as a computed stage', () => {
    const timeline = build(FILED, { defense: { recessTreatment: 'recess_excluded', changeReason: 'other' } });
    expect(stage(timeline, 'defense').overrideProvenance).toBeUndefined();
    expect(stage(timeline, 'defense').projectedDate).toBe('2026-09-16');
  });

  it('gives a dependant of a stage without a date no anchor, even when the dependant itself is set', () => {
    const timeline = build(FILED, { witness_list_plaintiff: { date: '2026-12-20' } });
    expect(stage(timeline, 'motion_list').computable).toBe(false);
    expect(stage(timeline, 'witness_list_defendant').projectedDate).toBe('2027-01-03');
  });
});

describe('missing recess data', () => {
  it('knows the recesses of 2100 and not those of 2101', () => {
    expect(COURT_RECESS_CALENDAR[2100]).toBeDefined();
    expect(COURT_RECESS_CALENDAR[2101]).toBeUndefined();
  });

  it('flags a date moved into a year without recess data, and every stage counted from it', () => {
    // 60 days from 1 November 2100 end on Friday 31 December; the court day is in 2101.
    const timeline = build({ filingDate: '2100-11-01' });
    const defense = stage(timeline, 'defense');
    expect(defense.projectedDate).toBe('2101-01-02');
    expect(defense.calculationDetail?.yearDataMissing).toBe(false);
    expect(defense.yearDataMissing).toBe(true);
    const reply = stage(timeline, 'reply');
    expect(reply.projectedDate).toBe('2101-01-16');
    expect(reply.calculationDetail?.yearDataMissing).toBe(true);
    for (const id of ['questionnaires', 'document_review', 'medical_opinion_rebuttal']) {
      expect(stage(timeline, id).yearDataMissing).toBe(true);
    }
    expect(build(FILED).some((item) => item.yearDataMissing !== undefined)).toBe(false);
  });

  it('does not carry the flag past a date the court set', () => {
    const timeline = build({ filingDate: '2100-11-01', defenseDirectiveDueDate: '2100-12-20' });
    expect(stage(timeline, 'defense').yearDataMissing).toBeUndefined();
    expect(stage(timeline, 'reply').projectedDate).toBe('2101-01-03');
    expect(stage(timeline, 'reply').yearDataMissing).toBe(true);
  });

  it('gives no date to a count that leaves the years a date can be written in', () => {
    const timeline = build({ filingDate: '9999-12-01' });
    expect(stage(timeline, 'defense').computable).toBe(false);
    expect(stage(timeline, 'defense').projectedDate).toBeUndefined();
    expect(stage(timeline, 'reply').missingAnchorStageId).toBe('defense');
  });
});

describe('civilStageLabel', () => {
  it.each([
    ['filing', 'הגשת כתב תביעה'],
    ['evidence_hearing', 'ישיבת הוכחות'],
    ['defense', 'כתב הגנה'],
    ['pretrial_hearing', 'ישיבת קדם-משפט (ראשונה)'],
    ['witness_list_defendant', 'רשימת עדים - נתבע'],
    ['stage_abc_1_x', 'stage_abc_1_x'],
    ['reference_0', 'reference_0'],
  ])('%s is %s', (id, label) => {
    expect(civilStageLabel(id)).toBe(label);
  });

  it('matches the labels of the built timeline', () => {
    for (const item of build(FILED).slice(0, 17)) expect(civilStageLabel(item.id)).toBe(item.label);
  });
});

describe('estimateCivilVenue', () => {
  it.each([
    [1, 'small_claims_likely', false],
    [SMALL_CLAIMS_MAX_AMOUNT, 'small_claims_likely', false],
    [35_000.01, 'magistrate', true],
    [1_000_000, 'magistrate', true],
    [MAGISTRATE_MAX_AMOUNT, 'magistrate', true],
    [2_500_000.01, 'district', true],
    [1_000_000_000, 'district', true],
  ])('%d shekels: %s', (amount, track, applies) => {
    const estimate = estimateCivilVenue(amount);
    expect(estimate.track).toBe(track);
    expect(estimate.timelineApplies).toBe(applies);
  });

  it('words each track', () => {
    expect(estimateCivilVenue(30_000)).toEqual({
      track: 'small_claims_likely',
      venueLabel: 'ייתכן בית משפט לתביעות קטנות',
      note: 'בסכום זה ההליך עשוי להתנהל כתביעה קטנה, לפי חוק שיפוט בתביעות קטנות - כללים שונים לחלוטין מתקנות סדר הדין האזרחי (בין היתר: בדרך כלל ללא ייצוג עו"ד). תקרת הסכום המדויקת מתעדכנת מעת לעת ולא אומתה. לוח הזמנים המוצג כאן אינו רלוונטי למסלול זה.',
      timelineApplies: false,
    });
    expect(estimateCivilVenue(100_000)).toMatchObject({
      venueLabel: 'בית משפט השלום',
      note: 'עד 2,500,000 ש"ח - סעיף 51(א)(2) לחוק בתי המשפט [נוסח משולב], תשמ"ד-1984',
    });
    expect(estimateCivilVenue(3_000_000)).toMatchObject({
      venueLabel: 'בית משפט מחוזי',
      note: 'מעל 2,500,000 ש"ח - סעיף 40(1) לחוק בתי המשפט [נוסח משולב], תשמ"ד-1984',
    });
  });

  it('sends the user to no file of the developers', () => {
    expect(estimateCivilVenue(10).note).not.toMatch(/research|\.md/);
  });
});

// ---------------------------------------------------------------------------------------------
// The user's own stages

function caseWith(stages: TimelineStage[]): CaseRecord {
  return {
    id: 'case_1',
    alias: 'תיק',
    procedureType: 'civil_claim',
    createdAt: '2026-01-01T10:00:00.000Z',
    filingDate: '2026-06-01',
    customTimelineStages: stages,
  };
}

function stateOf(record: CaseRecord, directives: Directive[] = []): CaseState {
  return deepFreeze(
    caseState(record, {
      petitioners: [{ id: 'p0', caseId: record.id, label: 'התובעת' }],
      respondents: [
        { id: 'r0', caseId: record.id, label: 'נתבע 1', status: 'not_yet_required' },
        { id: 'r1', caseId: record.id, label: 'נתבע 2', status: 'not_yet_required' },
      ],
      directives,
    }),
  );
}

function custom(id: string, fields: Partial<TimelineStage> = {}): TimelineStage {
  return { id, label: `שלב ${id}`, source: 'manual', dueDateIsBinding: false, ...fields };
}

function datesOfStages(stages: TimelineStage[]): Record<string, string | undefined> {
  return Object.fromEntries(
    resolveCustomStageDates(stateOf(caseWith(stages))).map((view) => [view.stage.id, view.effectiveDueDate]),
  );
}

describe('resolveCustomStageDates', () => {
  it.each([
    ['a stage with its own date', '2026-11-02', { B: '2026-11-09', C: '2026-11-12' }],
    ['a count past the end of Sukkot, rolled from Saturday', '2026-10-01', { B: '2026-10-11', C: '2026-10-14' }],
    ['a count across the spring clock change', '2026-03-24', { B: '2026-03-31', C: '2026-04-12' }],
    ['a count across the autumn clock change', '2026-10-22', { B: '2026-10-29', C: '2026-11-01' }],
  ])('chains %s', (_name, aDate, expected) => {
    const dates = datesOfStages([
      custom('A', { dueDate: aDate }),
      custom('B', { days: 7, dependsOnStageId: 'A' }),
      custom('C', { days: 3, dependsOnStageId: 'B' }),
    ]);
    expect(dates).toEqual({ A: aDate, ...expected });
  });

  it.each([
    ['backwards onto a Saturday stays there', '2026-11-20', -6, undefined, '2026-11-14'],
    ['backwards past Sukkot skips the recess', '2026-10-05', -3, undefined, '2026-09-23'],
    ['backwards with the recess counted', '2026-10-05', -3, 'recess_included', '2026-10-02'],
    ['forwards onto a Saturday moves to Sunday', '2026-11-07', 7, undefined, '2026-11-15'],
    ['zero days from a Friday moves to Sunday', '2026-11-13', 0, undefined, '2026-11-15'],
    ['forwards with the recess counted ends inside it', '2026-09-20', 5, 'recess_included', '2026-09-27'],
    ['forwards across the summer recess skips all of it', '2026-07-10', 14, undefined, '2026-09-09'],
  ] as const)('a count %s', (_name, anchor, days, treatment, expected) => {
    const dates = datesOfStages([
      custom('A', { dueDate: anchor }),
      custom('B', { days, dependsOnStageId: 'A', ...(treatment ? { recessTreatment: treatment } : {}) }),
    ]);
    expect(dates.B).toBe(expected);
  });

  it('gives no date to a stage whose previous stage has none, and says so', () => {
    const views = resolveCustomStageDates(
      stateOf(
        caseWith([
          custom('A'),
          custom('B', { days: 7, dependsOnStageId: 'A' }),
          custom('C', { days: 7 }),
          custom('D', { days: 7, dependsOnStageId: 'nowhere' }),
          custom('E', { dueDate: '2026-12-01', dependsOnStageId: 'A' }),
        ]),
      ),
    );
    expect(views.map((view) => [view.stage.id, view.effectiveDueDate, view.missingAnchor])).toEqual([
      ['A', undefined, false],
      ['B', undefined, true],
      ['C', undefined, true],
      ['D', undefined, true],
      ['E', '2026-12-01', false],
    ]);
  });

  it('gives no date to stages that depend on each other, whichever is met first', () => {
    const loop = [
      custom('A', { days: 3, dependsOnStageId: 'B' }),
      custom('B', { days: 3, dependsOnStageId: 'A' }),
      custom('C', { days: 1, dependsOnStageId: 'B' }),
      custom('D', { days: 0, dependsOnStageId: 'D' }),
    ];
    for (const order of [loop, [...loop].reverse()]) {
      const views = resolveCustomStageDates(stateOf(caseWith(order)));
      expect(views.every((view) => view.effectiveDueDate === undefined && view.missingAnchor)).toBe(true);
    }
  });

  it('counts from a stage with its own date even when that stage names a later one as its anchor', () => {
    const dates = datesOfStages([
      custom('A', { dueDate: '2026-11-02', dependsOnStageId: 'B' }),
      custom('B', { days: 7, dependsOnStageId: 'A' }),
    ]);
    expect(dates).toEqual({ A: '2026-11-02', B: '2026-11-09' });
  });

  it('counts from a cancelled stage and keeps cancelled stages in the list', () => {
    const views = resolveCustomStageDates(
      stateOf(
        caseWith([
          custom('A', { dueDate: '2026-11-02', cancelled: true }),
          custom('B', { days: 7, dependsOnStageId: 'A' }),
        ]),
      ),
    );
    expect(views.map((view) => view.effectiveDueDate)).toEqual(['2026-11-02', '2026-11-09']);
  });

  it('walks a long chain of stages without running out of stack', () => {
    const chain = [custom('s0', { dueDate: '2026-11-01' })];
    for (let i = 1; i <= 20_000; i++) chain.push(custom(`s${i}`, { days: 0, dependsOnStageId: `s${i - 1}` }));
    const views = resolveCustomStageDates(stateOf(caseWith(chain.reverse())));
    expect(views[0]?.effectiveDueDate).toBe('2026-11-01');
  }, 60_000); // 20,000 stages take a few seconds on a busy machine; this guards the stack, not the speed

  it('gives no date to a count no deadline can have', () => {
    const dates = datesOfStages([
      custom('A', { dueDate: '2026-11-02' }),
      custom('B', { days: 10_000_000, dependsOnStageId: 'A' }),
    ]);
    expect(dates.B).toBeUndefined();
  });

  it('flags a count into a year without recess data, and the stages counted from it', () => {
    const views = resolveCustomStageDates(
      stateOf(
        caseWith([
          custom('A', { dueDate: '2100-12-15' }),
          custom('B', { days: 30, dependsOnStageId: 'A' }),
          custom('C', { days: 1, dependsOnStageId: 'B' }),
          custom('D', { days: 7, dependsOnStageId: 'A', recessTreatment: 'recess_included' }),
        ]),
      ),
    );
    expect(views.map((view) => [view.effectiveDueDate, view.yearDataMissing])).toEqual([
      ['2100-12-15', undefined],
      ['2101-01-16', true],
      ['2101-01-17', true],
      ['2100-12-22', undefined],
    ]);
  });

  it('describes who acts, what the stage follows and what it opens', () => {
    const views = resolveCustomStageDates(
      stateOf(
        caseWith([
          custom('A', {
            label: 'הגשת חוות דעת',
            dueDate: '2026-11-02',
            responsibleActorIds: ['r1', 'p0', 'gone'],
            source: 'court_decision',
            decisionDate: '2026-08-03',
          }),
          custom('B', { label: 'תגובה', days: 7, dependsOnStageId: 'A', responsibleActorIds: [] }),
          custom('C', { label: 'בוטל', days: 1, dependsOnStageId: 'A', cancelled: true }),
          custom('D', { label: 'פנימי', source: 'internal', decisionDate: '2026-08-03' }),
        ]),
      ),
    );
    const [a, b, , d] = views;
    expect(a).toMatchObject({
      responsibleLabel: `${iso('נתבע 2')}, ${iso('התובעת')}, ${iso('gone')}`,
      unlocksLabels: ['תגובה', 'בוטל'],
      addedByDecisionNote: 'נוסף לפי החלטה מיום 3.8.2026',
      missingAnchor: false,
    });
    expect(a?.dependsOnLabel).toBeUndefined();
    expect(b?.dependsOnLabel).toBe(iso('הגשת חוות דעת'));
    expect(b?.responsibleLabel).toBeUndefined();
    expect(b?.unlocksLabels).toEqual([]);
    expect(d?.addedByDecisionNote).toBeUndefined();
  });

  it('has nothing to show for a case without custom stages', () => {
    const record = caseWith([]);
    delete (record as { customTimelineStages?: unknown }).customTimelineStages;
    expect(resolveCustomStageDates(stateOf(record))).toEqual([]);
  });
});

describe('dependency cycles', () => {
  const node = (id: string, ...deps: string[]): DependencyNode => ({ id, dependsOnDirectiveIds: deps });

  it.each([
    ['no items', [], false],
    ['a chain', [node('a'), node('b', 'a'), node('c', 'b')], false],
    ['a diamond', [node('a'), node('b', 'a'), node('c', 'a'), node('d', 'b', 'c')], false],
    ['an id outside the list', [node('a', 'x'), node('b', 'a')], false],
    ['a stage on itself', [node('a', 'a')], true],
    ['two stages on each other', [node('a', 'b'), node('b', 'a')], true],
    ['a loop of three reached from outside it', [node('z', 'a'), node('a', 'c'), node('b', 'a'), node('c', 'b')], true],
  ])('%s: %s', (_name, items, expected) => {
    expect(hasDependencyCycle(deepFreeze(items))).toBe(expected);
  });

  it('builds the graph from the stages', () => {
    expect(stagesAsDependencyGraph([custom('a'), custom('b', { dependsOnStageId: 'a' })])).toEqual([
      { id: 'a', dependsOnDirectiveIds: [] },
      { id: 'b', dependsOnDirectiveIds: ['a'] },
    ]);
  });

  it('refuses the edit that closes a loop, as the stage dialog checks it', () => {
    const stored = [custom('A'), custom('B', { dependsOnStageId: 'A' }), custom('C', { dependsOnStageId: 'B' })];
    const check = (edited: TimelineStage) =>
      hasDependencyCycle(stagesAsDependencyGraph([...stored.filter((s) => s.id !== edited.id), edited]));
    expect(check(custom('A', { dependsOnStageId: 'C' }))).toBe(true);
    expect(check(custom('A', { dependsOnStageId: 'B' }))).toBe(true);
    expect(check(custom('C', { dependsOnStageId: 'A' }))).toBe(false);
    expect(check(custom('D', { dependsOnStageId: 'C' }))).toBe(false);
  });
});

describe('findSimilarStage and toggleListItem', () => {
  const stages = [
    custom('a', { label: 'Expert Report', cancelled: true }),
    custom('b', { label: '  expert report ' }),
    custom('c', { label: 'סיכומים' }),
  ];

  it.each([
    ['EXPERT REPORT', 'b'],
    [' סיכומים ', 'c'],
    ['סיכומי', undefined],
    ['', undefined],
    ['   ', undefined],
  ])('%j finds %s', (text, id) => {
    expect(findSimilarStage(stages, text)?.id).toBe(id);
  });

  it('adds a missing item at the end and removes a present one', () => {
    const list = deepFreeze(['r0', 'r1']);
    expect(toggleListItem(list, 'p0')).toEqual(['r0', 'r1', 'p0']);
    expect(toggleListItem(list, 'r0')).toEqual(['r1']);
    expect(toggleListItem([], 'r0')).toEqual(['r0']);
  });
});

// ---------------------------------------------------------------------------------------------
// Preview of a change

describe('civilDateImpact', () => {
  const before = build(FILED);

  it('lists the stages a new reply date moves, with their anchors', () => {
    const after = build(FILED, { reply: { date: '2026-10-20', changeReason: 'manual_correction' } });
    const impact = civilDateImpact(before, after, 'reply');
    expect(impact.changed).toEqual([
      {
        stageId: 'questionnaires',
        label: 'שאלונים',
        previousDate: '2026-11-10',
        newDate: '2026-11-19',
        anchorLabel: 'כתב תשובה',
      },
      {
        stageId: 'document_disclosure',
        label: 'גילוי מסמכים',
        previousDate: '2026-11-10',
        newDate: '2026-11-19',
        anchorLabel: 'כתב תשובה',
      },
      {
        stageId: 'document_review',
        label: 'עיון במסמכים',
        previousDate: '2026-12-10',
        newDate: '2026-12-20',
        anchorLabel: 'גילוי מסמכים',
      },
      {
        stageId: 'inter_party_conference',
        label: 'דיון מקדמי בין בעלי הדין',
        previousDate: '2026-11-10',
        newDate: '2026-11-19',
        anchorLabel: 'כתב תשובה',
      },
    ]);
    expect(impact.unaffectedLocked).toEqual([]);
    expect(impact.changed.map(formatStageDateChange)[0]).toBe(
      `${iso('שאלונים')}: מ-10.11.2026 ל-19.11.2026 (תלוי במועד ${iso('כתב תשובה')})`,
    );
  });

  it('lists overridden dependants as kept, by the kind of override', () => {
    const overrides: CivilTimelineOverrides = {
      questionnaires: { date: '2026-11-30', changeReason: 'court_decision', decisionDate: '2026-10-01' },
      document_disclosure: { date: '2026-11-25' },
    };
    const impact = civilDateImpact(
      build(FILED, overrides),
      build(FILED, { ...overrides, reply: { date: '2026-10-20' } }),
      'reply',
    );
    expect(impact.changed.map((entry) => entry.stageId)).toEqual(['inter_party_conference']);
    expect(impact.unaffectedLocked).toEqual([
      { stageId: 'questionnaires', label: 'שאלונים', reason: 'decision_set' },
      { stageId: 'document_disclosure', label: 'גילוי מסמכים', reason: 'manual_override' },
    ]);
  });

  it('finds locked stages further down the chain, and a directive date counts as a decision', () => {
    const overrides: CivilTimelineOverrides = { document_review: { date: '2027-01-05' } };
    const impact = civilDateImpact(
      build({ ...FILED, defenseDirectiveDueDate: '2026-10-01' }, overrides),
      build({ filingDate: '2026-05-01', defenseDirectiveDueDate: '2026-10-01' }, overrides),
      'filing',
    );
    expect(impact.changed).toEqual([]);
    expect(impact.unaffectedLocked).toEqual([
      { stageId: 'defense', label: 'כתב הגנה', reason: 'decision_set' },
      { stageId: 'document_review', label: 'עיון במסמכים', reason: 'manual_override' },
    ]);
  });

  it('reports stages that had no date before the court set the hearing', () => {
    const after = build(FILED, { pretrial_hearing: { date: '2026-12-03', changeReason: 'court_decision' } });
    const impact = civilDateImpact(before, after, 'pretrial_hearing');
    expect(impact.changed.map((entry) => [entry.stageId, entry.previousDate, entry.newDate])).toEqual([
      ['motion_list', undefined, '2026-11-13'],
      ['pretrial_discussion_report', undefined, '2026-11-13'],
      ['witness_list_plaintiff', undefined, '2026-11-13'],
      ['witness_list_defendant', undefined, '2026-11-29'],
    ]);
    expect(formatStageDateChange(impact.changed[0]!)).toBe(
      `${iso('רשימת בקשות')}: לא היה מועד, ייקבע ל-13.11.2026 (תלוי במועד ${iso('ישיבת קדם-משפט (ראשונה)')})`,
    );
  });

  it('says nothing when nothing moves', () => {
    expect(civilDateImpact(before, build(FILED), 'reply')).toEqual({ changed: [], unaffectedLocked: [] });
  });

  it('writes a change without an anchor plainly', () => {
    expect(formatStageDateChange({ stageId: 'x', label: 'שלב', newDate: '2026-03-05' })).toBe(
      `${iso('שלב')}: לא היה מועד, ייקבע ל-5.3.2026`,
    );
  });
});

// ---------------------------------------------------------------------------------------------
// Anchors taken from the case

function event(id: string, fields: Partial<CaseEvent>): CaseEvent {
  return caseEvent(id, 'case_1', { type: 'STATEMENT_OF_RESPONSE_FILED', recordedAt: '2026-09-01T09:00:00.000Z', ...fields });
}

function defenseDirective(fields: Partial<Directive> = {}): Directive {
  return {
    id: 'ev_order_directive',
    caseId: 'case_1',
    label: 'כתב הגנה',
    requiredProductType: 'כתב הגנה',
    requiredSubmissionType: 'statement_of_response',
    responsibleActorIds: ['r0'],
    fulfilledByActorIds: [],
    status: 'open',
    dependsOnDirectiveIds: [],
    dependsOnEventIds: [],
    createdByEventId: 'ev_order',
    ...fields,
  };
}

describe('civilTimelineAnchors', () => {
  const order = event('ev_order', {
    type: 'RESPONSE_ORDERED',
    recordedAt: '2026-06-05T09:00:00.000Z',
    actorIds: ['r0'],
    payload: { newDueDate: '2026-10-01', newDueDateSource: 'explicit' },
  });

  it('takes the filing date alone when there is no defence directive', () => {
    expect(civilTimelineAnchors(stateOf(caseWith([])), [])).toEqual({ filingDate: '2026-06-01' });
  });

  it('takes the court-set date of the defence directive, never a private reminder', () => {
    const explicit = stateOf(caseWith([]), [defenseDirective({ dueDate: '2026-10-01', dueDateSource: 'explicit' })]);
    expect(civilTimelineAnchors(explicit, [order]).defenseDirectiveDueDate).toBe('2026-10-01');
    const unsourced = stateOf(caseWith([]), [defenseDirective({ dueDate: '2026-10-01' })]);
    expect(civilTimelineAnchors(unsourced, []).defenseDirectiveDueDate).toBe('2026-10-01');
    const reminder = stateOf(caseWith([]), [defenseDirective({ dueDate: '2026-09-01', dueDateSource: 'internal' })]);
    expect(civilTimelineAnchors(reminder, []).defenseDirectiveDueDate).toBeUndefined();
  });

  it.each([
    ['its occurrence date', { occurredAt: '2026-08-20' }, '2026-08-20'],
    ['the local day it was recorded, late in the evening UTC', { recordedAt: '2026-08-19T22:30:00.000Z' }, '2026-08-20'],
    ['the local day it was recorded, in winter', { recordedAt: '2026-12-01T21:59:00.000Z' }, '2026-12-01'],
    ['the local day it was recorded, just past midnight in winter', { recordedAt: '2026-12-01T22:00:00.000Z' }, '2026-12-02'],
  ])('dates the actual service by the closing filing: %s', (_name, fields, expected) => {
    const filing = event('ev_filed', { actorIds: ['r0'], relatedDirectiveIds: ['ev_order_directive'], ...fields });
    const state = stateOf(caseWith([]), [
      defenseDirective({ status: 'fulfilled', fulfilledByActorIds: ['r0'], closedByEventId: 'ev_filed' }),
    ]);
    expect(civilTimelineAnchors(state, [order, filing]).defenseServedDate).toBe(expected);
  });

  it('keeps the directive date the court gave every defendant when only one of them was granted more time', () => {
    const twoDefendants = event('ev_order', {
      type: 'RESPONSE_ORDERED',
      recordedAt: '2026-06-05T09:00:00.000Z',
      actorIds: ['r0', 'r1'],
      payload: { newDueDate: '2026-10-01', newDueDateSource: 'explicit' },
    });
    const extension = event('ev_ext', {
      type: 'EXTENSION_GRANTED',
      recordedAt: '2026-09-01T09:00:00.000Z',
      actorIds: ['r1'],
      relatedDirectiveIds: ['ev_order_directive'],
      payload: { newDueDate: '2026-10-20', newDueDateSource: 'explicit', changeReason: 'extension_decision' },
    });
    for (const recorded of ['2026-10-01', '2026-10-20']) {
      const state = stateOf(caseWith([]), [
        defenseDirective({ responsibleActorIds: ['r0', 'r1'], dueDate: recorded, dueDateSource: 'explicit' }),
      ]);
      expect(civilTimelineAnchors(state, [twoDefendants, extension]).defenseDirectiveDueDate).toBe('2026-10-01');
    }
  });

  it('knows no service when the closing filing is not among the events', () => {
    const state = stateOf(caseWith([]), [defenseDirective({ closedByEventId: 'ev_missing' })]);
    expect(civilTimelineAnchors(state, [order]).defenseServedDate).toBeUndefined();
  });

  it('uses only the first defence directive of the state', () => {
    const state = stateOf(caseWith([]), [
      defenseDirective({ id: 'first', dueDate: '2026-10-01' }),
      defenseDirective({ id: 'second', dueDate: '2026-09-01' }),
    ]);
    expect(civilTimelineAnchors(state, []).defenseDirectiveDueDate).toBe('2026-10-01');
  });
});

// ---------------------------------------------------------------------------------------------
// The whole road: events, the derived state, the anchors and the timeline

describe('a civil claim from its events', () => {
  const record = deepFreeze<CaseRecord>({ ...caseWith([]), filingDate: '2026-06-01' });
  const history: CaseEvent[] = deepFreeze([
    event('ev_filed_claim', {
      type: 'PETITION_FILED',
      occurredAt: '2026-06-01',
      recordedAt: '2026-06-01T08:00:00.000Z',
      payload: {
        initialSetup: {
          petitioners: [{ id: 'p0', label: 'התובעת' }],
          respondents: [
            { id: 'r0', label: 'נתבע 1' },
            { id: 'r1', label: 'נתבע 2' },
          ],
          reliefs: [],
        },
      },
    }),
    event('ev_order', { type: 'RESPONSE_ORDERED', recordedAt: '2026-06-02T08:00:00.000Z', actorIds: ['r0', 'r1'] }),
    event('ev_defence', {
      type: 'STATEMENT_OF_RESPONSE_FILED',
      // 01:30 on 20 August in Israel.
      recordedAt: '2026-08-19T22:30:00.000Z',
      actorIds: ['r0', 'r1'],
      relatedDirectiveIds: ['ev_order_directive'],
    }),
    event('ev_hearing', {
      type: 'CIVIL_TIMELINE_STAGE_DATE_SET',
      recordedAt: '2026-11-02T08:00:00.000Z',
      payload: {
        civilTimelineStageId: 'pretrial_hearing',
        civilTimelineNewDate: '2026-12-03',
        changeReason: 'court_decision',
        decisionDate: '2026-11-01',
      },
    }),
    event('ev_recess', {
      type: 'CIVIL_TIMELINE_RECESS_TREATMENT_SET',
      recordedAt: '2026-11-03T08:00:00.000Z',
      payload: { civilTimelineStageId: 'witness_list_defendant', civilTimelineRecessTreatment: 'recess_included' },
    }),
  ]);

  function timelineOf(events: readonly CaseEvent[]): CivilTimelineItem[] {
    const state = deriveCaseState(record, events);
    return buildCivilTimeline(civilTimelineAnchors(state, events), state.civilTimelineStageOverrides);
  }

  it('counts from the day the defence was filed and from the hearing the court set', () => {
    const timeline = timelineOf(history);
    expect(datesOf(timeline)).toMatchObject({
      defense: '2026-09-16',
      reply: '2026-09-20',
      questionnaires: '2026-10-29',
      pretrial_hearing: '2026-12-03',
      motion_list: '2026-11-13',
      witness_list_plaintiff: '2026-11-13',
      witness_list_defendant: '2026-11-29',
      medical_opinion_rebuttal: '2026-11-15',
    });
    expect(stage(timeline, 'pretrial_hearing').overrideProvenance).toBe('נקבע בהחלטה מיום 1.11.2026');
    expect(stage(timeline, 'witness_list_defendant').recessTreatment).toBe('recess_included');
  });

  describe('a defence filed with no order recorded to file it counts as one filed under the order', () => {
    // The rules, not a decision, set the time of a defence: many users record the filing alone.
    const withoutOrder = (events: readonly CaseEvent[]) =>
      events
        .filter((e) => e.id !== 'ev_order')
        .map((e) => (e.relatedDirectiveIds.length > 0 ? { ...e, relatedDirectiveIds: [] } : e));
    const defence = (id: string, actorIds: string[], fields: Partial<CaseEvent>) =>
      event(id, {
        type: 'STATEMENT_OF_RESPONSE_FILED',
        recordedAt: '2026-09-14T08:00:00.000Z',
        actorIds,
        relatedDirectiveIds: ['ev_order_directive'],
        ...fields,
      });
    const base = history.filter((e) => e.id !== 'ev_defence');
    it.each<[string, CaseEvent[], string | undefined]>([
      ['both defendants in one filing', history, '2026-08-20'],
      [
        'each defendant on a day of its own, the second completing the defence',
        [...base, defence('ev_d0', ['r0'], { occurredAt: '2026-09-03' }), defence('ev_d1', ['r1'], { occurredAt: '2026-09-10' })],
        '2026-09-10',
      ],
      ['one defendant of two', [...base, defence('ev_d0', ['r0'], { occurredAt: '2026-09-03' })], undefined],
      [
        'a filing whose day was corrected',
        [
          ...base,
          defence('ev_d0', ['r0', 'r1'], { occurredAt: '2026-09-03', status: 'corrected' }),
          defence('ev_d0_fix', ['r0', 'r1'], {
            occurredAt: '2026-09-01',
            recordedAt: '2026-09-15T08:00:00.000Z',
            supersedesEventIds: ['ev_d0'],
          }),
        ],
        '2026-09-01',
      ],
      [
        'the second defendant\'s filing voided',
        [
          ...base,
          defence('ev_d0', ['r0'], { occurredAt: '2026-09-03' }),
          defence('ev_d1', ['r1'], { occurredAt: '2026-09-10', status: 'voided' }),
        ],
        undefined,
      ],
    ])('%s', (_name, events, served) => {
      const frozen = deepFreeze(events);
      const stateWith = deriveCaseState(record, frozen);
      const stateWithout = deriveCaseState(record, withoutOrder(frozen));
      expect(civilTimelineAnchors(stateWith, frozen).defenseServedDate).toBe(served);
      expect(civilTimelineAnchors(stateWithout, withoutOrder(frozen)).defenseServedDate).toBe(served);
      expect(timelineOf(withoutOrder(frozen))).toEqual(timelineOf(frozen));
    });
  });

  it('goes back to the projected service when the filing is voided', () => {
    const voided = history.map((e) => (e.id === 'ev_defence' ? { ...e, status: 'voided' as const } : e));
    const timeline = timelineOf(voided);
    expect(stage(timeline, 'reply').projectedDate).toBe('2026-10-11');
    expect(stage(timeline, 'reply').note).not.toContain(PLEADING_SUFFIX);
  });

  it('never shows the defence later than the court gave a defendant who was not granted more time', () => {
    const dated = history
      .filter((e) => e.id !== 'ev_defence')
      .map((e) =>
        e.id === 'ev_order' ? { ...e, payload: { newDueDate: '2026-10-01', newDueDateSource: 'explicit' as const } } : e,
      );
    const extension = event('ev_ext', {
      type: 'EXTENSION_GRANTED',
      recordedAt: '2026-09-20T08:00:00.000Z',
      actorIds: ['r1'],
      relatedDirectiveIds: ['ev_order_directive'],
      payload: { newDueDate: '2026-10-20', newDueDateSource: 'explicit', changeReason: 'extension_decision' },
    });
    const timeline = timelineOf([...dated, extension]);
    expect(stage(timeline, 'defense')).toMatchObject({
      projectedDate: '2026-10-01',
      overrideProvenance: 'נקבע בהחלטה (הוראה לכתב הגנה)',
    });
    const bothExtended = { ...extension, actorIds: ['r0', 'r1'] };
    expect(stage(timelineOf([...dated, bothExtended]), 'defense').projectedDate).toBe('2026-10-20');
  });

  it('previews a court date for the reply as the stage dialog does', () => {
    const state = deriveCaseState(record, history);
    const anchors = civilTimelineAnchors(state, history);
    const wouldBe = event('ev_new', {
      type: 'CIVIL_TIMELINE_STAGE_DATE_SET',
      recordedAt: '2026-11-04T08:00:00.000Z',
      payload: {
        civilTimelineStageId: 'reply',
        civilTimelineNewDate: '2026-10-01',
        changeReason: 'extension_decision',
        decisionDate: '2026-09-15',
      },
    });
    const next = deriveCaseState(record, [...history, wouldBe]);
    const impact = civilDateImpact(
      buildCivilTimeline(anchors, state.civilTimelineStageOverrides),
      buildCivilTimeline(anchors, next.civilTimelineStageOverrides),
      'reply',
    );
    // 30 days from 1 October, the last two days of Sukkot not counted: Monday 2 November.
    expect(impact.changed.map(formatStageDateChange)).toEqual([
      `${iso('שאלונים')}: מ-29.10.2026 ל-2.11.2026 (תלוי במועד ${iso('כתב תשובה')})`,
      `${iso('גילוי מסמכים')}: מ-29.10.2026 ל-2.11.2026 (תלוי במועד ${iso('כתב תשובה')})`,
      `${iso('עיון במסמכים')}: מ-29.11.2026 ל-2.12.2026 (תלוי במועד ${iso('גילוי מסמכים')})`,
      `${iso('דיון מקדמי בין בעלי הדין')}: מ-29.10.2026 ל-2.11.2026 (תלוי במועד ${iso('כתב תשובה')})`,
    ]);
    expect(impact.unaffectedLocked).toEqual([]);
  });
});
