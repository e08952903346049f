// Identifiers, the current instant, and the default names of new parties, reliefs and directives.

import type { CaseEvent, EventType, ProcedureType } from './types';
import { procedureVocabulary } from './vocabulary';

let idCounter = 0;

/**
 * A new identifier `<prefix>_<time>_<counter>_<random>`: the time in milliseconds in base 36, a
 * counter that starts at 1 with each page load, and up to six random base-36 characters.
 */
export function newId(prefix: string): string {
  idCounter += 1;
  const time = Date.now().toString(36);
  const random = Math.random().toString(36).slice(2, 8);
  return `${prefix}_${time}_${idCounter}_${random}`;
}

/** The current instant as ISO 8601 UTC text with milliseconds (YYYY-MM-DDTHH:MM:SS.sssZ). */
export function nowIso(): string {
  return new Date().toISOString();
}

/**
 * A new active event of a case with a new id and no parties, reliefs, directives or links, unless
 * `fields` says otherwise.
 */
export function newCaseEvent(
  caseId: string,
  type: EventType,
  recordedAt: string = nowIso(),
  fields: Partial<Omit<CaseEvent, 'id' | 'caseId' | 'type' | 'recordedAt'>> = {},
): CaseEvent {
  return {
    id: newId('ev'),
    caseId,
    type,
    recordedAt,
    actorIds: [],
    targetIds: [],
    relatedReliefIds: [],
    relatedDirectiveIds: [],
    supersedesEventIds: [],
    dependsOnEventIds: [],
    status: 'active',
    ...fields,
  };
}

/** "העותר" when the case has one petitioner, else the numbered name ("עותר 2"). */
export function defaultPetitionerLabel(
  index: number,
  count: number,
  procedureType: ProcedureType = 'administrative_petition',
): string {
  const petitioner = procedureVocabulary(procedureType).petitioner;
  return count > 1 ? petitioner.plural(index) : petitioner.definiteSingular;
}

/** The numbered name of a respondent ("משיב 1" for index 0). */
export function defaultRespondentLabel(
  index: number,
  procedureType: ProcedureType = 'administrative_petition',
): string {
  return procedureVocabulary(procedureType).respondent.plural(index);
}

const HEBREW_LETTERS = 'אבגדהוזחטיכלמנסעפצקרשת';

/** "סעד א'" for index 0 ... "סעד ת'" for index 21, then "סעד 23'" and so on. */
export function defaultReliefLabel(index: number): string {
  const mark = index >= 0 && index < HEBREW_LETTERS.length ? HEBREW_LETTERS.charAt(index) : String(index + 1);
  return `סעד ${mark}'`;
}

/** "הוראה 1" for index 0. */
export function defaultDirectiveLabel(index: number): string {
  return `הוראה ${index + 1}`;
}
