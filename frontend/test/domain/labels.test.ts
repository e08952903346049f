import { describe, expect, it } from 'vitest';
import { caseHeadline, caseSummaryLine, OVERALL_STATUS_LABELS } from '../../src/domain/labels';
import { deepFreeze, History, makeCase } from './fixtures/directiveCase';
import { isolated as iso } from '../../src/domain/hebrewText';

describe('caseHeadline', () => {
  const petition = makeCase('administrative_petition');

  it('a case with only its filing and live reliefs', () => {
    const one = new History();
    one.filed({ reliefs: 1 });
    expect(caseHeadline(one.state(petition))).toEqual({
      title: 'אין הוראה הממתינה כרגע',
      subtitle: 'סעד אחד עדיין ממתין להכרעה.',
    });
    const three = new History();
    three.filed({ reliefs: 3 });
    expect(caseHeadline(three.state(petition)).subtitle).toBe('שלושה סעדים עדיין ממתינים להכרעה.');
  });

  it('waits for the pending parties of the first unblocked directive, and tells what follows it', () => {
    const h = new History();
    h.filed({ reliefs: 0 });
    const first = h.responseOrdered('first', ['r1', 'r2']);
    h.add('HEARING_DIRECTIVE_ISSUED', {
      id: 'next',
      payload: {
        newDirective: {
          label: 'תגובת העותרת',
          requiredProductType: 'תגובה',
          responsibleActorIds: ['p1'],
          dependsOnDirectiveIds: [first],
        },
      },
    });
    const state = deepFreeze(h.state(petition));
    expect(caseHeadline(state)).toEqual({
      title: `ממתינים ל${iso('כתב תשובה')} מ${iso('משרד הפנים')} ו${iso('עיריית חיפה')}`,
      subtitle: `לאחר הגשת ${iso('כתב תשובה')}, יהיה על ${iso('העותרת')} להגיש ${iso('תגובת העותרת')}.`,
    });
    expect(caseHeadline(state, true).title).toBe(`ממתינים ל${iso('כתב תשובה')} מ${iso('משיב 1')} ו${iso('משיב 2')}`);
    expect(caseSummaryLine(state, true)).toBe(
      `ממתינים ל${iso('כתב תשובה')} מ${iso('משיב 1')} ו${iso('משיב 2')}. לאחר הגשת ${iso('כתב תשובה')}, יהיה על ${iso('העותר')} להגיש ${iso('תגובת העותרת')}.`,
    );
  });

  it('a directive with nobody pending and a follower with nobody responsible', () => {
    const h = new History();
    h.filed({ reliefs: 0 });
    h.add('HEARING_DIRECTIVE_ISSUED', {
      id: 'a',
      payload: { newDirective: { label: 'הודעת עדכון', requiredProductType: 'הודעה', responsibleActorIds: [] } },
    });
    h.add('HEARING_DIRECTIVE_ISSUED', {
      id: 'b',
      payload: {
        newDirective: { label: 'דיון', requiredProductType: 'הודעה', responsibleActorIds: [], dependsOnDirectiveIds: ['a_directive'] },
      },
    });
    expect(caseHeadline(h.state(petition))).toEqual({
      title: `ממתינים להשלמת ${iso('הודעת עדכון')}`,
      subtitle: `לאחר הגשת ${iso('הודעת עדכון')}, יהיה על הצד הרלוונטי להגיש ${iso('דיון')}.`,
    });
  });

  it('all open directives blocked: names the next in line even with live reliefs', () => {
    const h = new History();
    h.filed();
    const first = h.responseOrdered('first', ['r1']);
    h.add('HEARING_DIRECTIVE_ISSUED', {
      id: 'second',
      payload: {
        newDirective: { label: 'השלמת טיעון', requiredProductType: 'השלמה', responsibleActorIds: ['r2'], dependsOnDirectiveIds: [first] },
      },
    });
    h.add('INTERIM_MEASURE_SUPERSEDED', { supersedesEventIds: ['first'] });
    expect(caseHeadline(h.state(petition))).toEqual({
      title: `כל ההוראות הפתוחות חסומות — הבאה בתור: ${iso('השלמת טיעון')}`,
      subtitle: 'שני סעדים עדיין ממתינים להכרעה.',
    });
  });

  it('a pending interim request is waited for and counts as the measure in force', () => {
    const h = new History();
    h.filed({ interim: true, reliefs: 0 });
    expect(caseHeadline(h.state(petition))).toEqual({
      title: 'ממתינים להכרעת בית המשפט בבקשה לסעד זמני',
      subtitle: 'בקשה לסעד זמני נותרה בתוקף.',
    });
  });

  it('counts the issues that need review', () => {
    const h = new History();
    h.filed({ reliefs: 1 });
    h.add('JUDGMENT_ISSUED', { payload: {} });
    h.add('INTERIM_ORDER_GRANTED', { relatedReliefIds: ['rel1'] });
    h.add('INTERIM_URGENT_ORDER_GRANTED', { relatedReliefIds: ['rel1'] });
    const state = h.state(petition);
    expect(state.warnings.filter((w) => w.severity === 'needs_review')).toHaveLength(2);
    expect(caseHeadline(state).subtitle).toBe('צו ביניים נותר בתוקף. שני נושאים דורשים בירור.');
  });

  it('nothing recorded yet', () => {
    const h = new History();
    h.filed({ reliefs: 0 });
    expect(caseHeadline(h.state(petition))).toEqual({
      title: 'טרם הוזנו אירועים משמעותיים בהליך זה',
      subtitle: 'אין פרטים נוספים כרגע.',
    });
  });

  // The outcome is said of the proceeding: "העתירה התקבלה", "התביעה נדחתה", "הערעור התקבל".
  it.each([
    ['administrative_petition', 'partial', 'תוצאה: התקבלה חלקית.'],
    ['hcj_petition', 'accepted', 'תוצאה: התקבלה.'],
    ['civil_claim', 'rejected', 'תוצאה: נדחתה.'],
    ['administrative_appeal', 'partial', 'תוצאה: התקבל חלקית.'],
    ['administrative_appeal', 'rejected', 'תוצאה: נדחה.'],
    ['administrative_petition', 'remanded_to_authority', 'תוצאה: הוחזר לרשות עם הוראות.'],
    ['administrative_petition', undefined, ''],
  ] as const)('a concluded %s with outcome %s', (type, outcome, said) => {
    const h = new History();
    h.filed();
    h.responseOrdered('order', ['r1']);
    h.add('CASE_CONCLUDED', outcome ? { payload: { judgmentOutcome: outcome } } : {});
    const subtitle = `${said ? `${said} ` : ''}ראו את פירוט הסעדים וההוראות למצב הסופי.`;
    expect(caseHeadline(h.state(makeCase(type)))).toEqual({ title: 'ההליך הסתיים', subtitle });
  });

  it('labels every overall status', () => {
    expect(OVERALL_STATUS_LABELS).toEqual({
      concluded: 'הסתיים',
      awaiting_party: 'ממתין לצד',
      awaiting_court: 'ממתין לבית המשפט',
      in_progress: 'בטיפול',
    });
  });
});
