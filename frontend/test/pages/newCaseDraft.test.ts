import { describe, expect, it } from 'vitest';
import { caseEventSchema, caseRecordSchema } from '../../src/domain/schemas';
import {
  buildCase,
  buildResponseOrder,
  CLAIM_SERVED_BEFORE_FILING_TEXT,
  CLAIM_SERVED_FUTURE_TEXT,
  FILING_DATE_FUTURE_TEXT,
  claimAmountTooLarge,
  claimServedDateProblem,
  cleanAmountText,
  filingDateProblem,
  formProblem,
  initialForm,
  newReliefRow,
  showAmount,
  shownPetitionerLabel,
  shownRespondentLabel,
  summaryText,
  type NewCaseForm,
} from '../../src/pages/newCaseDraft';
import { caseEvent } from '../fixtures/cases';
import { dayProblem, EVENT_DAY_TEXTS } from '../../src/domain/eventDayField';
import { deriveCaseState } from '../../src/domain/deriveCaseState';
import { effectiveDirectiveDueDate } from '../../src/domain/directiveDueDates';
import { eventDay } from '../../src/domain/eventDate';
import type { CaseEvent } from '../../src/domain/types';

function idMaker() {
  let n = 0;
  return (prefix: string) => `${prefix}_${++n}`;
}

const NOW = '2026-05-03T08:00:00.000Z';
const build = (form: NewCaseForm) => buildCase(form, 'case_x', 'ev_1', () => NOW);

describe('new-case form', () => {
  it('an untouched form writes a civil claim with the default names and no response order', () => {
    const built = build(initialForm(idMaker()));
    expect(built.caseRecord).toEqual({
      id: 'case_x',
      alias: 'הליך ללא כינוי',
      procedureType: 'civil_claim',
      createdAt: NOW,
    });
    expect(built.firstEvent).toEqual(
      caseEvent('ev_1', 'case_x', {
        type: 'PETITION_FILED',
        recordedAt: NOW,
        payload: {
          initialSetup: {
            petitioners: [{ id: 'case_x_p0', label: 'התובע' }],
            respondents: [
              { id: 'case_x_r0', label: 'נתבע 1' },
              { id: 'case_x_r1', label: 'נתבע 2' },
            ],
            reliefs: [{ id: 'case_x_rel0', label: "סעד א'", alsoInterimRelief: false, initialStatus: 'live' }],
            interimReliefRequested: false,
          },
        },
      }),
    );
    expect(built.responseOrdered).toBe(false);
    expect(built.orderedRespondentIds).toEqual([]);
    expect(caseRecordSchema.safeParse(built.caseRecord).success).toBe(true);
    expect(caseEventSchema.safeParse(built.firstEvent).success).toBe(true);
  });

  it('labels follow the procedure and the row positions until typed; typed labels are trimmed for parties only', () => {
    const form = initialForm(idMaker());
    form.petitioners.push({ id: 'p2', label: '', touched: false });
    expect([0, 1].map((i) => shownPetitionerLabel(form, i))).toEqual(['תובע 1', 'תובע 2']);
    form.procedureType = 'hcj_petition';
    expect([0, 1].map((i) => shownRespondentLabel(form, i))).toEqual(['משיב 1', 'משיב 2']);
    form.petitioners[0] = { ...form.petitioners[0]!, label: '', touched: true };
    expect(shownPetitionerLabel(form, 0)).toBe('');
    form.respondents[1] = { ...form.respondents[1]!, label: '  הרשות  ', touched: true, partyKind: 'state' };
    form.respondents[0] = { ...form.respondents[0]!, label: '   ', touched: true };
    form.reliefs[0] = { ...form.reliefs[0]!, label: '  ביטול ההחלטה ', description: '  ' };
    const setup = build(form).firstEvent.payload!.initialSetup!;
    expect(setup.petitioners.map((p) => p.label)).toEqual(['עותר 1', 'עותר 2']);
    expect(setup.respondents).toEqual([
      { id: 'case_x_r0', label: 'משיב 1' },
      { id: 'case_x_r1', label: 'הרשות', partyKind: 'state' },
    ]);
    expect(setup.reliefs[0]!.label).toBe('  ביטול ההחלטה ');
    expect(setup.reliefs[0]).not.toHaveProperty('description');
  });

  it('a relief whose label was cleared is left out and the rest are numbered without gaps', () => {
    const makeId = idMaker();
    const form = initialForm(makeId);
    form.reliefs.push(newReliefRow(makeId, 1), newReliefRow(makeId, 2));
    form.reliefs[0] = { ...form.reliefs[0]!, label: ' ' };
    const reliefs = build(form).firstEvent.payload!.initialSetup!.reliefs;
    expect(reliefs.map((r) => [r.id, r.label])).toEqual([
      ['case_x_rel0', "סעד ב'"],
      ['case_x_rel1', "סעד ג'"],
    ]);
    expect(summaryText(form)).toContain('ושני סעדים.');
  });

  it.each<[string, string, string]>([
    ['1a2,5', '125', '125'],
    ['120,000.50', '120000.50', '120,000.50'],
    ['1.2.3', '1.23', '1.23'],
    ['0012', '12', '12'],
    ['7.999', '7.99', '7.99'],
    ['', '', ''],
  ])('the claim amount "%s" keeps %s and shows %s', (typed, kept, shown) => {
    expect(cleanAmountText(typed)).toBe(kept);
    expect(showAmount(cleanAmountText(typed))).toBe(shown);
  });

  it.each<[string, string, number | undefined, boolean]>([
    ['civil_claim', '120000.50', 120000.5, false],
    ['civil_claim', '0', undefined, false],
    ['civil_claim', '1000000000', 1_000_000_000, false],
    ['civil_claim', '1000000000.01', 1_000_000_000.01, true],
    ['administrative_petition', '5000', undefined, false],
  ])('%s with amount %s stores %s (too large: %s)', (procedureType, text, stored, tooLarge) => {
    const form = { ...initialForm(idMaker()), procedureType: procedureType as NewCaseForm['procedureType'], claimAmountText: text };
    expect(claimAmountTooLarge(form)).toBe(tooLarge);
    const record = build(form).caseRecord;
    expect(record.claimAmount).toBe(stored);
    expect(caseRecordSchema.safeParse(record).success).toBe(!tooLarge);
  });

  it('court, filing date and alias are trimmed or left out when blank', () => {
    const form = { ...initialForm(idMaker()), alias: '  תיק ספק  ', court: '   ', filingDate: '2026-04-01' };
    const built = build(form);
    expect(built.caseRecord.alias).toBe('תיק ספק');
    expect(built.caseRecord).not.toHaveProperty('courtGeneral');
    expect(built.caseRecord.filingDate).toBe('2026-04-01');
    expect(built.firstEvent.occurredAt).toBe('2026-04-01');
  });

  it('a response order names the chosen respondents in the order chosen, dropping removed rows', () => {
    const form = initialForm(idMaker());
    const [first, second] = form.respondents;
    form.respondents.push({ id: 'third', label: '', touched: false });
    form.proceduralState = 'response_ordered';
    form.orderedRespondents = ['third', 'gone', first!.id];
    void second;
    const built = build(form);
    expect(built.orderedRespondentIds).toEqual(['case_x_r2', 'case_x_r0']);
    const withDate = buildResponseOrder({ ...form, responseDueDate: '2026-06-01' }, 'case_x', 'ev_2', NOW, built.orderedRespondentIds);
    expect(withDate).toMatchObject({ type: 'RESPONSE_ORDERED', actorIds: ['case_x_r2', 'case_x_r0'], payload: { newDueDate: '2026-06-01' } });
    expect(caseEventSchema.safeParse(withDate).success).toBe(true);
    const without = buildResponseOrder(form, 'case_x', 'ev_2', NOW, built.orderedRespondentIds);
    expect(without).not.toHaveProperty('payload');
    expect(without).not.toHaveProperty('occurredAt');
  });

  it('an order given weeks before the case is entered is dated by that day and counts nothing from it', () => {
    const form = { ...initialForm(idMaker()), procedureType: 'administrative_petition' as const, proceduralState: 'response_ordered' as const };
    form.orderedRespondents = [form.respondents[0]!.id];
    const built = build(form);
    const given = { ...form, responseOrderedOn: '2026-05-10', responseDueDate: '2026-06-20' };
    const order = buildResponseOrder(given, 'case_x', 'ev_2', NOW, built.orderedRespondentIds);
    expect(order).toMatchObject({ occurredAt: '2026-05-10', payload: { newDueDate: '2026-06-20' } });
    expect(caseEventSchema.safeParse(order).success).toBe(true);
    expect(eventDay(order)).toBe('2026-05-10');
    // The directive it opens is due on the day the decision set, with or without the day it was given.
    const undated = buildResponseOrder({ ...given, responseOrderedOn: '' }, 'case_x', 'ev_2', NOW, built.orderedRespondentIds);
    const due = (event: CaseEvent) => {
      const state = deriveCaseState(built.caseRecord, [built.firstEvent, event]);
      return state.directives.map((d) => [d.id, effectiveDirectiveDueDate(state, d, [built.firstEvent, event])]);
    };
    expect(due(order)).toEqual([['ev_2_directive', '2026-06-20']]);
    expect(due(undated)).toEqual(due(order));
  });

  it('an order whose chosen rows were all removed since is still written, naming nobody', () => {
    const form = initialForm(idMaker());
    form.proceduralState = 'response_ordered';
    form.orderedRespondents = ['removed_row'];
    const built = build(form);
    expect(built.responseOrdered).toBe(true);
    expect(built.orderedRespondentIds).toEqual([]);
    expect(summaryText(form)).toContain('כבר ניתנה החלטה המורה על כתב הגנה.');
    const order = buildResponseOrder(form, 'case_x', 'ev_2', NOW, built.orderedRespondentIds);
    expect(order).toMatchObject({ type: 'RESPONSE_ORDERED', actorIds: [] });
    expect(caseEventSchema.safeParse(order).success).toBe(true);
  });

  it('no chosen respondent means no order, and the summary says no decision was entered', () => {
    const form = { ...initialForm(idMaker()), proceduralState: 'response_ordered' as const, orderedRespondents: [] };
    expect(build(form).responseOrdered).toBe(false);
    expect(build(form).orderedRespondentIds).toEqual([]);
    expect(summaryText(form)).toBe(
      'תביעה אזרחית ובה תובע אחד, שני נתבעים וסעד אחד. טרם הוזנה החלטה המורה על כתב הגנה ולכן אין כרגע מועד מחייב במערכת.',
    );
  });

  it('the summary names the interim request and an entered decision', () => {
    const form = {
      ...initialForm(idMaker()),
      procedureType: 'hcj_petition' as const,
      interimRequested: true,
      proceduralState: 'response_ordered' as const,
      orderedRespondents: ['x'],
    };
    expect(summaryText(form)).toBe(
      'עתירה לבג"ץ ובה עותר אחד, שני משיבים וסעד אחד. קיימת בקשה לסעד זמני. כבר ניתנה החלטה המורה על תגובה.',
    );
  });
});

describe('the service of the claim', () => {
  it('is stored for a civil claim only, beside its filing date', () => {
    const form = { ...initialForm(idMaker()), filingDate: '2026-10-01', claimServedDate: '2026-10-08' };
    expect(build(form).caseRecord).toMatchObject({ filingDate: '2026-10-01', claimServedDate: '2026-10-08' });
    expect(caseRecordSchema.safeParse(build(form).caseRecord).success).toBe(true);
    expect(build({ ...form, medicalNegligence: true }).caseRecord).toMatchObject({ medicalNegligence: true });
    const petition = build({ ...form, medicalNegligence: true, procedureType: 'administrative_petition' }).caseRecord;
    expect(petition).not.toHaveProperty('claimServedDate');
    expect(petition).not.toHaveProperty('medicalNegligence');
    expect(build(form).caseRecord).not.toHaveProperty('medicalNegligence');
    expect(build({ ...form, claimServedDate: '' }).caseRecord).not.toHaveProperty('claimServedDate');
  });
});

describe('the check before saving', () => {
  it.each<[string, Partial<NewCaseForm>, string | undefined]>([
    ['an untouched form', {}, undefined],
    ['an amount above the limit', { claimAmountText: '1000000001' }, 'סכום התביעה גבוה מדי: הסכום המרבי הוא 1,000,000,000 ש"ח.'],
    ['a filing date that is no calendar day', { filingDate: '2026-02-30' }, 'תאריך ההגשה אינו תאריך תקין.'],
    ['a six-digit year', { filingDate: '20260-01-01' }, 'תאריך ההגשה אינו תאריך תקין.'],
    ['a claim filed today', { filingDate: '2026-06-02' }, undefined],
    ['a claim filed tomorrow', { filingDate: '2026-06-03' }, FILING_DATE_FUTURE_TEXT],
    ['a petition filed next year', { procedureType: 'hcj_petition', filingDate: '2027-01-01' }, FILING_DATE_FUTURE_TEXT],
    ['a claim filed tomorrow and served today, told by its filing date', { filingDate: '2026-06-03', claimServedDate: '2026-06-02' }, FILING_DATE_FUTURE_TEXT],
    ['a bad due date of an entered order', { proceduralState: 'response_ordered', responseDueDate: '2026-13-01' }, 'המועד שנקבע בהחלטה אינו תאריך תקין.'],
    ['a bad due date with no order chosen', { proceduralState: 'none', responseDueDate: '2026-13-01' }, undefined],
    ['an order given today', { proceduralState: 'response_ordered', responseOrderedOn: '2026-06-02' }, undefined],
    ['an order given tomorrow', { proceduralState: 'response_ordered', responseOrderedOn: '2026-06-03' }, EVENT_DAY_TEXTS.given.futureText],
    ['an order given on no calendar day', { proceduralState: 'response_ordered', responseOrderedOn: '2026-02-30' }, 'היום שבו ניתנה ההחלטה אינו תאריך תקין.'],
    ['a day given for an order not chosen', { proceduralState: 'none', responseOrderedOn: '2026-06-03' }, undefined],
    ['a claim served today, after its filing', { filingDate: '2026-05-20', claimServedDate: '2026-06-02' }, undefined],
    ['a claim served on the day it was filed', { filingDate: '2026-05-20', claimServedDate: '2026-05-20' }, undefined],
    ['a claim served with no filing date entered', { claimServedDate: '2026-05-20' }, undefined],
    ['a claim served tomorrow', { claimServedDate: '2026-06-03' }, CLAIM_SERVED_FUTURE_TEXT],
    ['a claim served before it was filed', { filingDate: '2026-05-20', claimServedDate: '2026-05-19' }, CLAIM_SERVED_BEFORE_FILING_TEXT],
    ['a service on no calendar day', { claimServedDate: '2026-02-30' }, 'מועד המצאת כתב התביעה אינו תאריך תקין.'],
    ['a service date left from a civil claim in a petition', { procedureType: 'hcj_petition', claimServedDate: '2026-06-03' }, undefined],
  ])('%s', (_name, patch, expected) => {
    expect(formProblem({ ...initialForm(idMaker()), ...patch }, '2026-06-02')).toBe(expected);
  });
});

describe('a day that already happened, wherever it is typed', () => {
  // The case's filing date, the service of its claim and the day an order was given are refused on the
  // same days: those after today, the first day of a month or of a year too.
  it.each<[string, string, string, boolean]>([
    ['no day', '', '2026-06-02', false],
    ['long ago', '1999-03-01', '2026-06-02', false],
    ['yesterday', '2026-06-01', '2026-06-02', false],
    ['today', '2026-06-02', '2026-06-02', false],
    ['tomorrow', '2026-06-03', '2026-06-02', true],
    ['the first of next month', '2026-07-01', '2026-06-30', true],
    ['the first of next year', '2027-01-01', '2026-12-31', true],
    ['the last day of this year', '2026-12-31', '2026-12-31', false],
  ])('%s', (_name, day, today, refused) => {
    expect(filingDateProblem(day, today)).toBe(refused ? FILING_DATE_FUTURE_TEXT : undefined);
    expect(claimServedDateProblem(day, '', today)).toBe(refused ? CLAIM_SERVED_FUTURE_TEXT : undefined);
    expect(dayProblem('given', day, today)).toBe(refused ? EVENT_DAY_TEXTS.given.futureText : undefined);
  });
});
