// The new-case wizard's form and how it becomes a case record and its first events. Pure: no React,
// no storage, so the rules can be checked on their own.

import type {
  CaseEvent,
  CaseRecord,
  InitialReliefStatus,
  InitialSetupRelief,
  InitialSetupRespondent,
  PartyKind,
  ProcedureType,
} from '../domain/types';
import { defaultPetitionerLabel, defaultReliefLabel, defaultRespondentLabel } from '../domain/factories';
import { procedureVocabulary } from '../domain/vocabulary';
import { isIsoDate, todayLocal } from '../domain/localDate';
import { dayProblem, isAfterToday } from '../domain/eventDayField';
import { countPhrase } from '../components/BackButton';
import { joinHebrewPhrases } from '../domain/hebrewText';

export const ALIAS_MAX = 80;
export const COURT_MAX = 120;
export const RELIEF_LABEL_MAX = 100;
export const RELIEF_DESCRIPTION_MAX = 200;
export const PARTY_LABEL_MAX = 200;
/** An event names at most 200 parties, so a side may have at most that many rows. */
export const PARTY_ROWS_MAX = 200;
export const RELIEF_ROWS_MAX = 200;
export const CLAIM_AMOUNT_MAX = 1_000_000_000;
export const CLAIM_AMOUNT_TOO_LARGE_TEXT = 'סכום התביעה גבוה מדי: הסכום המרבי הוא 1,000,000,000 ש"ח.';
export const UNNAMED_CASE_ALIAS = 'הליך ללא כינוי';
export const FILING_DATE_INVALID_TEXT = 'תאריך ההגשה אינו תאריך תקין.';
export const FILING_DATE_FUTURE_TEXT = 'תאריך ההגשה מאוחר מהיום. יש להזין את היום שבו ההליך הוגש בפועל.';
export const RESPONSE_DUE_DATE_INVALID_TEXT = 'המועד שנקבע בהחלטה אינו תאריך תקין.';
export const RESPONSE_ORDERED_ON_INVALID_TEXT = 'היום שבו ניתנה ההחלטה אינו תאריך תקין.';

export const CLAIM_SERVED_LABEL = 'מועד המצאת כתב התביעה לנתבע (לא חובה)';
export const CLAIM_SERVED_HINT =
  'המועד להגשת כתב ההגנה נספר מיום זה. כל עוד לא הוזן, מוצג רק המועד המוקדם ביותר, שנספר מתאריך ההגשה.';
export const MEDICAL_NEGLIGENCE_LABEL = 'תביעת רשלנות רפואית (המועד להגשת כתב ההגנה: 120 יום מההמצאה)';
export const CLAIM_SERVED_INVALID_TEXT = 'מועד המצאת כתב התביעה אינו תאריך תקין.';
export const CLAIM_SERVED_FUTURE_TEXT = 'מועד ההמצאה מאוחר מהיום. יש להזין את היום שבו כתב התביעה הומצא בפועל.';
export const CLAIM_SERVED_BEFORE_FILING_TEXT = 'מועד ההמצאה מוקדם מתאריך ההגשה. כתב התביעה מומצא רק לאחר שהוגש.';

/**
 * What is wrong with the case's filing date (YYYY-MM-DD, or '' for none): no calendar day, or a day after
 * today. Every legal count of the case starts from it, and the proceedings followed here were filed already.
 */
export function filingDateProblem(filing: string, today: string = todayLocal()): string | undefined {
  if (filing === '') return undefined;
  if (!isIsoDate(filing)) return FILING_DATE_INVALID_TEXT;
  if (isAfterToday(filing, today)) return FILING_DATE_FUTURE_TEXT;
  return undefined;
}

/**
 * What is wrong with the day the statement of claim was served, beside the filing date of the same form:
 * a day after today (the user's local day), or a day before the filing. Either date may be empty.
 */
export function claimServedDateProblem(served: string, filing: string, today: string = todayLocal()): string | undefined {
  if (served === '') return undefined;
  if (!isIsoDate(served)) return CLAIM_SERVED_INVALID_TEXT;
  if (isAfterToday(served, today)) return CLAIM_SERVED_FUTURE_TEXT;
  if (isIsoDate(filing) && served < filing) return CLAIM_SERVED_BEFORE_FILING_TEXT;
  return undefined;
}

export interface PartyRow {
  id: string;
  label: string;
  touched: boolean;
  partyKind?: PartyKind;
}

export interface ReliefRow {
  id: string;
  label: string;
  description: string;
  alsoInterim: boolean;
  initialStatus: InitialReliefStatus;
}

export type ProceduralState = 'none' | 'response_ordered';

export interface NewCaseForm {
  alias: string;
  procedureType: ProcedureType;
  court: string;
  petitioners: PartyRow[];
  respondents: PartyRow[];
  reliefs: ReliefRow[];
  interimRequested: boolean;
  filingDate: string;
  /** The day the statement of claim was served (a civil claim only). */
  claimServedDate: string;
  /** A claim of medical negligence (a civil claim only). */
  medicalNegligence: boolean;
  /** Digits with at most one decimal point (agorot), as the user typed them. */
  claimAmountText: string;
  proceduralState: ProceduralState;
  orderedRespondents: string[];
  /** The day the court gave the order to respond ("ניתן ביום"); never after today. */
  responseOrderedOn: string;
  responseDueDate: string;
}

export const PROCEDURE_CHOICES: readonly { value: ProcedureType; label: string; description: string }[] = [
  { value: 'civil_claim', label: 'תביעה אזרחית (סד"א)', description: 'בית משפט שלום/מחוזי - תובע/ים כנגד נתבע/ים' },
  { value: 'administrative_petition', label: 'עתירה מנהלית (עת"ם)', description: 'בית משפט לעניינים מנהליים' },
  { value: 'hcj_petition', label: 'עתירה לבג"ץ', description: 'בית המשפט העליון בשבתו כבג"ץ' },
  { value: 'administrative_appeal', label: 'ערעור מנהלי', description: 'ערעור על החלטת בית דין/ועדת ערר' },
];

export const PARTY_KIND_CHOICES: readonly { value: PartyKind; label: string }[] = [
  { value: 'public_authority', label: 'רשות ציבורית' },
  { value: 'private', label: 'גורם פרטי' },
  { value: 'state', label: 'המדינה' },
];

export const INITIAL_STATUS_CHOICES: readonly { value: InitialReliefStatus; label: string }[] = [
  { value: 'live', label: 'טרם הוכרע' },
  { value: 'interim_granted', label: 'ניתן זמנית' },
  { value: 'denied', label: 'נדחה' },
  { value: 'granted', label: 'התקבל' },
  { value: 'moot_user_confirmed', label: 'התייתר' },
];

export function newPartyRow(newId: (prefix: string) => string): PartyRow {
  return { id: newId('party'), label: '', touched: false };
}

export function newReliefRow(newId: (prefix: string) => string, index: number): ReliefRow {
  return {
    id: newId('reliefDraft'),
    label: defaultReliefLabel(index),
    description: '',
    alsoInterim: false,
    initialStatus: 'live',
  };
}

export function initialForm(newId: (prefix: string) => string): NewCaseForm {
  return {
    alias: '',
    procedureType: 'civil_claim',
    court: '',
    petitioners: [newPartyRow(newId)],
    respondents: [newPartyRow(newId), newPartyRow(newId)],
    reliefs: [newReliefRow(newId, 0)],
    interimRequested: false,
    filingDate: '',
    claimServedDate: '',
    medicalNegligence: false,
    claimAmountText: '',
    proceduralState: 'none',
    orderedRespondents: [],
    responseOrderedOn: '',
    responseDueDate: '',
  };
}

export function petitionerDefault(form: NewCaseForm, index: number): string {
  return defaultPetitionerLabel(index, form.petitioners.length, form.procedureType);
}

export function respondentDefault(form: NewCaseForm, index: number): string {
  return defaultRespondentLabel(index, form.procedureType);
}

export function shownPetitionerLabel(form: NewCaseForm, index: number): string {
  const row = form.petitioners[index]!;
  return row.touched ? row.label : petitionerDefault(form, index);
}

export function shownRespondentLabel(form: NewCaseForm, index: number): string {
  const row = form.respondents[index]!;
  return row.touched ? row.label : respondentDefault(form, index);
}

/**
 * Keeps the digits and the first decimal point, with at most two digits after it (agorot). Separators
 * and anything else typed are dropped, so "120,000.50" stays 120000.50.
 */
export function cleanAmountText(text: string): string {
  let whole = '';
  let fraction: string | undefined;
  for (const ch of text) {
    if (ch >= '0' && ch <= '9') {
      if (fraction === undefined) whole += ch;
      else if (fraction.length < 2) fraction += ch;
    } else if (ch === '.' && fraction === undefined) {
      fraction = '';
    }
  }
  whole = whole.replace(/^0+(?=\d)/, '').slice(0, 13);
  return fraction === undefined ? whole : `${whole}.${fraction}`;
}

function groupThousands(digits: string): string {
  return digits.replace(/\B(?=(\d{3})+(?!\d))/g, ',');
}

/** The amount with comma thousands separators, its decimal part as typed. */
export function showAmount(cleaned: string): string {
  if (!cleaned) return '';
  const [whole = '', fraction] = cleaned.split('.');
  const grouped = groupThousands(whole);
  return fraction === undefined ? grouped : `${grouped || '0'}.${fraction}`;
}

export function parseAmount(cleaned: string): number | undefined {
  if (!cleaned || cleaned === '.') return undefined;
  const value = Number(cleaned.endsWith('.') ? cleaned.slice(0, -1) : cleaned);
  return Number.isFinite(value) ? value : undefined;
}

export function claimAmountTooLarge(form: NewCaseForm): boolean {
  if (form.procedureType !== 'civil_claim') return false;
  const value = parseAmount(form.claimAmountText);
  return value !== undefined && value > CLAIM_AMOUNT_MAX;
}

/**
 * The one check before saving: what would be stored must pass the checks a restore applies to it, and
 * neither the filing, the service of a claim nor the order to respond can be dated after today.
 */
export function formProblem(form: NewCaseForm, today: string = todayLocal()): string | undefined {
  if (claimAmountTooLarge(form)) return CLAIM_AMOUNT_TOO_LARGE_TEXT;
  const filing = filingDateProblem(form.filingDate, today);
  if (filing) return filing;
  if (form.procedureType === 'civil_claim') {
    const served = claimServedDateProblem(form.claimServedDate, form.filingDate, today);
    if (served) return served;
  }
  if (form.proceduralState === 'response_ordered') {
    if (form.responseOrderedOn && !isIsoDate(form.responseOrderedOn)) return RESPONSE_ORDERED_ON_INVALID_TEXT;
    const given = dayProblem('given', form.responseOrderedOn, today);
    if (given) return given;
    if (form.responseDueDate && !isIsoDate(form.responseDueDate)) return RESPONSE_DUE_DATE_INVALID_TEXT;
  }
  return undefined;
}

export function summaryText(form: NewCaseForm): string {
  const vocabulary = procedureVocabulary(form.procedureType);
  const petitioners = countPhrase(
    form.petitioners.length,
    vocabulary.petitioner.nounPlural,
    `${vocabulary.petitioner.nounSingular} אחד`,
  );
  const respondents = countPhrase(
    form.respondents.length,
    vocabulary.respondent.nounPlural,
    `${vocabulary.respondent.nounSingular} אחד`,
  );
  const reliefCount = form.reliefs.filter((relief) => relief.label.trim() !== '').length;
  const reliefs = countPhrase(reliefCount, 'סעדים', 'סעד אחד');
  // "ערעור" is masculine; the other kinds of proceeding are feminine.
  const inIt = form.procedureType === 'administrative_appeal' ? 'ובו' : 'ובה';
  const parts = [`${vocabulary.displayLabel} ${inIt} ${joinHebrewPhrases([petitioners, respondents, reliefs])}.`];
  if (form.interimRequested) parts.push('קיימת בקשה לסעד זמני.');
  if (form.proceduralState === 'response_ordered' && form.orderedRespondents.length > 0) {
    parts.push(`כבר ניתנה החלטה המורה על ${vocabulary.responseDirectiveLabel}.`);
  } else {
    parts.push(`טרם הוזנה החלטה המורה על ${vocabulary.responseDirectiveLabel} ולכן אין כרגע מועד מחייב במערכת.`);
  }
  return parts.join(' ');
}

export interface BuiltCase {
  caseRecord: CaseRecord;
  firstEvent: CaseEvent;
  /** A response order is written: one was entered and at least one respondent row was chosen for it. */
  responseOrdered: boolean;
  /** Respondent ids of the record for the chosen rows that still exist, in the order chosen. */
  orderedRespondentIds: string[];
}

const NO_IDS = () => ({
  actorIds: [] as string[],
  targetIds: [] as string[],
  relatedReliefIds: [] as string[],
  relatedDirectiveIds: [] as string[],
  supersedesEventIds: [] as string[],
  dependsOnEventIds: [] as string[],
});

export function buildCase(
  form: NewCaseForm,
  caseId: string,
  firstEventId: string,
  now: () => string,
): BuiltCase {
  const petitioners = form.petitioners.map((row, n) => ({
    id: `${caseId}_p${n}`,
    label: row.label.trim() || petitionerDefault(form, n),
  }));
  const respondentIdByRow = new Map<string, string>();
  const respondents = form.respondents.map((row, n): InitialSetupRespondent => {
    const respondent: InitialSetupRespondent = {
      id: `${caseId}_r${n}`,
      label: row.label.trim() || respondentDefault(form, n),
    };
    if (row.partyKind) respondent.partyKind = row.partyKind;
    respondentIdByRow.set(row.id, respondent.id);
    return respondent;
  });
  const reliefs = form.reliefs
    .filter((row) => row.label.trim() !== '')
    .map((row, n): InitialSetupRelief => {
      const relief: InitialSetupRelief = { id: `${caseId}_rel${n}`, label: row.label };
      const description = row.description.trim();
      if (description) relief.description = description;
      relief.alsoInterimRelief = row.alsoInterim;
      relief.initialStatus = row.initialStatus;
      return relief;
    });

  const caseRecord: CaseRecord = {
    id: caseId,
    alias: form.alias.trim() || UNNAMED_CASE_ALIAS,
    procedureType: form.procedureType,
    createdAt: now(),
  };
  const court = form.court.trim();
  if (court) caseRecord.courtGeneral = court;
  if (form.filingDate) caseRecord.filingDate = form.filingDate;
  if (form.procedureType === 'civil_claim' && form.claimServedDate) caseRecord.claimServedDate = form.claimServedDate;
  if (form.procedureType === 'civil_claim' && form.medicalNegligence) caseRecord.medicalNegligence = true;
  const amount = parseAmount(form.claimAmountText);
  if (form.procedureType === 'civil_claim' && amount !== undefined && amount > 0) {
    caseRecord.claimAmount = amount;
  }

  const firstEvent: CaseEvent = {
    id: firstEventId,
    caseId,
    type: 'PETITION_FILED',
    recordedAt: now(),
    ...NO_IDS(),
    status: 'active',
    payload: {
      initialSetup: {
        petitioners,
        respondents,
        reliefs,
        interimReliefRequested: form.interimRequested,
      },
    },
  };
  if (form.filingDate) firstEvent.occurredAt = form.filingDate;

  const responseOrdered = form.proceduralState === 'response_ordered' && form.orderedRespondents.length > 0;
  const orderedRespondentIds = responseOrdered
    ? form.orderedRespondents.flatMap((rowId) => {
        const id = respondentIdByRow.get(rowId);
        return id === undefined ? [] : [id];
      })
    : [];
  return { caseRecord, firstEvent, responseOrdered, orderedRespondentIds };
}

export function buildResponseOrder(
  form: NewCaseForm,
  caseId: string,
  eventId: string,
  recordedAt: string,
  actorIds: string[],
): CaseEvent {
  const event: CaseEvent = {
    id: eventId,
    caseId,
    type: 'RESPONSE_ORDERED',
    recordedAt,
    ...NO_IDS(),
    actorIds,
    status: 'active',
  };
  if (form.responseOrderedOn) event.occurredAt = form.responseOrderedOn;
  if (form.responseDueDate) event.payload = { newDueDate: form.responseDueDate };
  return event;
}
