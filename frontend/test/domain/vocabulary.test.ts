import { describe, expect, it } from 'vitest';
import { PROCEDURE_TYPE_VALUES, RESPONDENT_STATUSES } from '../../src/domain/types';
import {
  DIRECTIVE_STATUS_LABELS,
  INTERIM_MEASURE_TYPE_LABELS,
  interimMeasureStatusLabel,
  judgmentOutcomeLabel,
  PROCEDURE_TYPE_LABELS,
  PROCEDURE_TYPES,
  RESPONDENT_STATUS_LABELS,
  procedureVocabulary,
  respondentStatusLabel,
} from '../../src/domain/vocabulary';

describe('procedure vocabulary', () => {
  it('has one entry per kind of proceeding, keyed by itself', () => {
    for (const type of PROCEDURE_TYPE_VALUES) {
      expect(procedureVocabulary(type).procedureType).toBe(type);
      expect(PROCEDURE_TYPE_LABELS[type]).toBe(PROCEDURE_TYPES[type].displayLabel);
    }
  });

  it.each([
    ['administrative_petition', 'עתירה מנהלית', 'כתב תשובה', 'משיב 3', 'עותר 1', 'הגשת העתירה'],
    ['hcj_petition', 'עתירה לבג"ץ', 'תגובה', 'משיב 3', 'עותר 1', 'הגשת העתירה'],
    ['administrative_appeal', 'ערעור מנהלי', 'כתב תשובה', 'משיב 3', 'עותר 1', 'הגשת העתירה'],
    ['civil_claim', 'תביעה אזרחית', 'כתב הגנה', 'נתבע 3', 'תובע 1', 'הגשת כתב התביעה'],
  ] as const)('%s', (type, display, directive, respondent2, petitioner0, filing) => {
    const v = procedureVocabulary(type);
    expect(v.displayLabel).toBe(display);
    expect(v.responseDirectiveLabel).toBe(directive);
    expect(v.respondent.plural(2)).toBe(respondent2);
    expect(v.petitioner.plural(0)).toBe(petitioner0);
    expect(v.filingEventLabel).toBe(filing);
  });

  it('falls back to the petition vocabulary for a damaged value', () => {
    expect(procedureVocabulary('criminal' as never).procedureType).toBe('administrative_petition');
    expect(procedureVocabulary('constructor' as never).procedureType).toBe('administrative_petition');
  });

  it('leaves preliminary responses out of civil claims only', () => {
    expect(PROCEDURE_TYPES.civil_claim.excludedEventTypes).toEqual(['PRELIMINARY_RESPONSE_FILED']);
    expect(PROCEDURE_TYPES.hcj_petition.excludedEventTypes).toEqual([]);
  });
});

describe('respondentStatusLabel', () => {
  it.each([
    ['statement_of_response_filed', 'administrative_petition', 'הוגש כתב תשובה'],
    ['statement_of_response_filed', 'civil_claim', 'הוגש כתב הגנה'],
    ['joined_other_respondent', 'hcj_petition', 'הצטרף לעמדת משיב אחר'],
    ['joined_other_respondent', 'civil_claim', 'הצטרף לעמדת נתבע אחר'],
    ['required_to_respond', 'civil_claim', 'נדרש להגיב'],
    ['exempted_or_removed', 'administrative_appeal', 'ניתן פטור / נמחק'],
  ] as const)('%s in %s → %s', (status, type, label) => {
    expect(respondentStatusLabel(status, type)).toBe(label);
  });

  it('gives every status a label', () => {
    for (const status of RESPONDENT_STATUSES) {
      expect(RESPONDENT_STATUS_LABELS[status]).not.toBe('');
    }
  });
});

// Each status read after its subject, as the screens put them ("<measure> — <status>").
describe('status words agree with their subjects', () => {
  it.each([
    ['request_pending', 'expired_with_case', 'בקשה לסעד זמני פקעה עם סיום ההליך'],
    ['request_pending', 'resolved', 'בקשה לסעד זמני הוכרעה'],
    ['request_pending', 'active', 'בקשה לסעד זמני פעילה'],
    ['party_undertaking', 'superseded', 'התחייבות צד (במקום צו) הוחלפה'],
    ['party_undertaking', 'expired_with_case', 'התחייבות צד (במקום צו) פקעה עם סיום ההליך'],
    ['interim_order', 'superseded', 'צו ביניים הוחלף'],
    ['urgent_interim_order', 'expired_with_case', 'צו ארעי פקע עם סיום ההליך'],
    ['order_nisi', 'active', 'צו על תנאי פעיל'],
    ['order_nisi', 'resolved', 'צו על תנאי הוכרע'],
  ] as const)('%s, %s', (type, status, said) => {
    expect(`${INTERIM_MEASURE_TYPE_LABELS[type]} ${interimMeasureStatusLabel(status, type)}`).toBe(said);
  });

  it('says a directive\'s status of "ההוראה", a feminine noun', () => {
    expect(Object.values(DIRECTIVE_STATUS_LABELS).map((label) => `ההוראה ${label}`)).toEqual([
      'ההוראה פתוחה',
      'ההוראה קוימה חלקית',
      'ההוראה קוימה',
      'ההוראה בוטלה',
    ]);
  });

  it.each([
    ['administrative_petition', 'העתירה', ['התקבלה', 'נדחתה', 'התקבלה חלקית']],
    ['hcj_petition', 'העתירה', ['התקבלה', 'נדחתה', 'התקבלה חלקית']],
    ['civil_claim', 'התביעה', ['התקבלה', 'נדחתה', 'התקבלה חלקית']],
    ['administrative_appeal', 'הערעור', ['התקבל', 'נדחה', 'התקבל חלקית']],
  ] as const)('the outcome of a %s is said of %s', (type, _noun, said) => {
    expect([judgmentOutcomeLabel('accepted', type), judgmentOutcomeLabel('rejected', type), judgmentOutcomeLabel('partial', type)]).toEqual(said);
    // A remand is said of the matter, whatever the proceeding.
    expect(judgmentOutcomeLabel('remanded_to_authority', type)).toBe('הוחזר לרשות עם הוראות');
  });
});
