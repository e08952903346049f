import { describe, expect, it } from 'vitest';
import { PROCEDURE_TYPE_VALUES, RESPONDENT_STATUSES } from '../../src/domain/types';
import {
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
