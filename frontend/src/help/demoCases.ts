// Two demo cases, an administrative petition and a civil claim, written into the user's own storage on
// request so that every screen can be tried on realistic data. Each call writes a new, separate case
// (its id starts with "demo_case"); existing cases are never touched.

import type { CaseEvent, CaseRecord } from '../domain/types';
import { newCaseEvent, newId, nowIso } from '../domain/factories';
import { caseRepository } from '../data/caseRepository';

export const DEMO_CASE_ID_PREFIX = 'demo_case';

export function isDemoCaseId(caseId: string): boolean {
  return caseId.startsWith(DEMO_CASE_ID_PREFIX);
}

export interface DemoCase {
  caseRecord: CaseRecord;
  events: CaseEvent[];
}

type EventFields = Partial<Omit<CaseEvent, 'id' | 'caseId' | 'type' | 'recordedAt' | 'status'>>;

const DAY_MS = 86_400_000;
const HOUR_MS = 3_600_000;
const MINUTE_MS = 60_000;

/**
 * The administrative petition: four respondents, four reliefs and fourteen events recorded over thirty
 * days before `now`, from an urgent interim order to a moot relief and two hearing directives.
 */
export function administrativeDemoCase(now: Date = new Date()): DemoCase {
  const caseId = newId(DEMO_CASE_ID_PREFIX);
  const base = now.getTime() - 30 * DAY_MS;
  const at = (d: number, h: number, m: number) => new Date(base + d * DAY_MS + h * HOUR_MS + m * MINUTE_MS).toISOString();
  const respondents = ['demo_r1', 'demo_r2', 'demo_r3', 'demo_r4'];
  const event = (type: CaseEvent['type'], when: string, fields: EventFields = {}) => newCaseEvent(caseId, type, when, fields);

  const filed = event('PETITION_FILED', at(0, 9, 0), {
    payload: {
      initialSetup: {
        petitioners: [{ id: 'demo_p1', label: 'העותר' }],
        respondents: respondents.map((id, i) => ({ id, label: `משיב ${i + 1}` })),
        reliefs: ["סעד א'", "סעד ב'", "סעד ג'", "סעד ד'"].map((label, i) => ({ id: `demo_rel${i + 1}`, label })),
      },
    },
  });
  const interimRequest = event('INTERIM_RELIEF_REQUESTED', at(0, 9, 30), {
    targetIds: respondents,
    relatedReliefIds: ['demo_rel1'],
    note: 'בקשה לעכב את ביצוע ההחלטה עד להכרעה בעתירה',
  });
  const urgentOrder = event('INTERIM_URGENT_ORDER_GRANTED', at(1, 12, 0), {
    targetIds: respondents,
    relatedReliefIds: ['demo_rel1'],
    dependsOnEventIds: [interimRequest.id],
    note: 'ניתן על יסוד הבקשה בלבד, מחמת דחיפות',
  });
  const interimOrder = event('INTERIM_ORDER_GRANTED', at(4, 11, 0), {
    targetIds: respondents,
    relatedReliefIds: ['demo_rel1'],
    supersedesEventIds: [urgentOrder.id],
    note: 'לאחר תגובת המשיבים — הצו הארעי הוחלף בצו ביניים עד להכרעה',
  });
  const responseOrder = event('RESPONSE_ORDERED', at(6, 10, 0), { actorIds: respondents });
  const directive = `${responseOrder.id}_directive`;
  const authorityChange = event('AUTHORITY_DECISION_CHANGED', at(25, 13, 0), {
    relatedReliefIds: ['demo_rel3'],
    note: "הרשות הודיעה כי שינתה את ההחלטה נושא סעד ג'",
  });

  const events: CaseEvent[] = [
    filed,
    interimRequest,
    urgentOrder,
    interimOrder,
    responseOrder,
    event('PRELIMINARY_RESPONSE_FILED', at(15, 11, 0), { actorIds: ['demo_r1'], relatedDirectiveIds: [directive] }),
    event('PRELIMINARY_RESPONSE_FILED', at(15, 14, 0), { actorIds: ['demo_r3'], relatedDirectiveIds: [directive] }),
    event('PRELIMINARY_RESPONSE_FILED', at(16, 9, 0), {
      actorIds: ['demo_r4'],
      relatedDirectiveIds: [directive],
      payload: { joinedRespondentId: 'demo_r1' },
      note: 'משיב 4 הודיע כי הוא מצטרף לעמדת משיב 1',
    }),
    event('EXTENSION_REQUESTED', at(18, 10, 0), { actorIds: ['demo_r2'], relatedDirectiveIds: [directive] }),
    event('EXTENSION_GRANTED', at(19, 9, 0), {
      actorIds: ['demo_r2'],
      relatedDirectiveIds: [directive],
      payload: { newDueDate: new Date(base + 44 * DAY_MS).toISOString().slice(0, 10) },
    }),
    event('HEARING_DIRECTIVE_ISSUED', at(22, 10, 0), {
      actorIds: ['demo_p1'],
      payload: {
        newDirective: {
          label: 'הודעת עותר',
          requiredProductType: 'הודעת עותר מעודכנת',
          responsibleActorIds: ['demo_p1'],
          dependsOnDirectiveIds: [directive],
        },
      },
    }),
    authorityChange,
    event('RELIEF_MARKED_MOOT_CONFIRMED', at(26, 10, 0), {
      relatedReliefIds: ['demo_rel3'],
      dependsOnEventIds: [authorityChange.id],
      note: 'אושר על ידי המשתמש בעקבות שינוי החלטת הרשות',
    }),
    event('HEARING_DIRECTIVE_ISSUED', at(29, 10, 0), {
      actorIds: ['demo_r2'],
      payload: {
        newDirective: {
          label: 'השלמה',
          requiredProductType: 'השלמת מסמכים מטעם משיב 2',
          responsibleActorIds: ['demo_r2'],
        },
      },
    }),
  ];

  return {
    caseRecord: {
      id: caseId,
      alias: 'תיק לדוגמה — עתירה מנהלית',
      procedureType: 'administrative_petition',
      courtGeneral: 'בית משפט לעניינים מנהליים',
      createdAt: nowIso(),
    },
    events,
  };
}

/**
 * The civil claim filed and served on 2026-06-01: two defendants, a custom stage agreed by the parties, two stage
 * dates set and one stage counting the recess. Its events are recorded at the moment they are built,
 * each one millisecond after the one before, so that they replay in the order written.
 */
export function civilDemoCase(now: Date = new Date()): DemoCase {
  const caseId = newId(DEMO_CASE_ID_PREFIX);
  let tick = 0;
  const recordedNow = () => new Date(now.getTime() + tick++).toISOString();
  const event = (type: CaseEvent['type'], fields: EventFields) => newCaseEvent(caseId, type, recordedNow(), fields);

  const events: CaseEvent[] = [
    event('PETITION_FILED', {
      occurredAt: '2026-06-01',
      payload: {
        initialSetup: {
          petitioners: [{ id: 'demo_civil_p1', label: 'התובע' }],
          respondents: [
            { id: 'demo_civil_r1', label: 'נתבע 1' },
            { id: 'demo_civil_r2', label: 'נתבע 2' },
          ],
          reliefs: [{ id: 'demo_civil_rel1', label: "סעד א'" }],
        },
      },
    }),
    event('CIVIL_TIMELINE_STAGE_DATE_SET', {
      payload: {
        civilTimelineStageId: 'document_disclosure',
        civilTimelineNewDate: '2026-10-15',
        changeReason: 'manual_correction',
      },
    }),
    event('CIVIL_TIMELINE_STAGE_DATE_SET', {
      payload: {
        civilTimelineStageId: 'pretrial_hearing',
        civilTimelineNewDate: '2026-12-01',
        changeReason: 'court_decision',
        decisionDate: '2026-11-01',
      },
    }),
    event('CIVIL_TIMELINE_RECESS_TREATMENT_SET', {
      payload: {
        civilTimelineStageId: 'witness_list_defendant',
        civilTimelineRecessTreatment: 'recess_included',
        civilTimelineRecessReason: 'הצדדים הסכימו כי פגרת בית המשפט תימנה במניין הימים לשלב זה בלבד.',
      },
    }),
  ];

  return {
    caseRecord: {
      id: caseId,
      alias: 'תיק אזרחי לדוגמה',
      procedureType: 'civil_claim',
      courtGeneral: 'בית משפט השלום',
      createdAt: nowIso(),
      filingDate: '2026-06-01',
      claimServedDate: '2026-06-01',
      customTimelineStages: [
        {
          id: 'demo_civil_custom_stage',
          label: 'הגשת חוות דעת מומחה משותפת',
          description: 'שלב שהוסכם בין הצדדים, אינו חלק מהתקנות המאומתות - דוגמה לשלב מותאם-אישית.',
          source: 'party_agreement',
          dueDate: '2026-10-01',
          dueDateIsBinding: false,
        },
      ],
    },
    events,
  };
}

async function writeDemoCase(demo: DemoCase): Promise<string> {
  await caseRepository.importCaseBundle(demo.caseRecord, demo.events);
  return demo.caseRecord.id;
}

/** Writes a new administrative demo case with its events in one call; returns its id. */
export function createAdministrativeDemoCase(): Promise<string> {
  return writeDemoCase(administrativeDemoCase());
}

/** Writes a new civil demo case with its events in one call; returns its id. */
export function createCivilDemoCase(): Promise<string> {
  return writeDemoCase(civilDemoCase());
}

/**
 * A fresh demo case of the same family (civil for a civil claim, else administrative) in place of this
 * one: the new case is written first, then this one deleted; returns the new id. A failed deletion
 * leaves the new case beside the old one, never neither.
 */
export async function resetDemoCase(caseRecord: Pick<CaseRecord, 'id' | 'procedureType'>): Promise<string> {
  const newCaseId =
    caseRecord.procedureType === 'civil_claim' ? await createCivilDemoCase() : await createAdministrativeDemoCase();
  await caseRepository.deleteCase(caseRecord.id);
  return newCaseId;
}

export const DEMO_RESET_FAILED_TEXT = 'איפוס תיק הדוגמה נכשל. נסה שוב.';
export const DEMO_STRIP_TEXT = 'זהו תיק לדוגמה. פעולות שתבצע בו לא ישפיעו על הליכים שיצרת.';
export const DEMO_LOAD_FAILED_TEXT = 'טעינת תיק הדוגמה נכשלה. נסה שוב.';
