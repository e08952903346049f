import { describe, expect, it } from 'vitest';
import { printSnapshot } from '../../src/pages/print/printSnapshot';
import { deepFreeze, History, makeCase } from '../domain/fixtures/directiveCase';
import { isolated as iso } from '../../src/domain/hebrewText';

/**
 * Respondents r1 (משרד הפנים) and r2 (עיריית חיפה); an order to respond to both, due 2026-07-10; r2
 * filed a response joining r1's position; a hearing directive to the petitioner with no date of its own.
 */
function petition(joined = 'r1') {
  const h = new History();
  h.filed();
  const order = h.responseOrdered('order', ['r1', 'r2'], { newDueDate: '2026-07-10', newDueDateSource: 'explicit' });
  h.add('PRELIMINARY_RESPONSE_FILED', { actorIds: ['r2'], relatedDirectiveIds: [order], payload: { joinedRespondentId: joined } });
  h.add('HEARING_DIRECTIVE_ISSUED', {
    actorIds: ['p1'],
    payload: { newDirective: { label: 'הודעת עותר', requiredProductType: 'הודעה', responsibleActorIds: ['p1'] } },
  });
  const state = h.state(makeCase('administrative_petition', { alias: 'עתירת כהן' }));
  return { state: deepFreeze(state), events: deepFreeze(h.events) };
}

describe('printSnapshot', () => {
  it('prints names, the local production date and the court-set due dates', () => {
    const { state, events } = petition();
    const snapshot = printSnapshot(state, events, { omitNames: false, omitDates: false }, '2026-03-06');
    expect(snapshot.heading).toBe(`${iso('עתירת כהן')}`);
    expect(snapshot.producedLine).toBe('הופק: 6.3.2026');
    expect(snapshot.reliefLines).toEqual([`${iso('סעד 1')} — טרם הוכרע`, `${iso('סעד 2')} — טרם הוכרע`]);
    expect(snapshot.respondentSectionTitle).toBe('מצב המשיבים');
    expect(snapshot.respondentLines).toEqual([
      `${iso('משרד הפנים')} — ${iso('כתב תשובה')} — טרם הוגש`,
      `${iso('עיריית חיפה')} — הצטרף לעמדת צד אחר — אין פעולה נדרשת ממנו (${iso('משרד הפנים')})`,
    ]);
    expect(snapshot.directiveLines).toEqual([
      `${iso('כתב תשובה')} — ממתין ל: ${iso('משרד הפנים')}, ${iso('עיריית חיפה')} (עד 10.7.2026)`,
      `${iso('הודעת עותר')} — ממתין ל: ${iso('העותרת')}`,
    ]);
    expect(snapshot.summary).toContain('משרד הפנים');
  });

  it('with names left out names every party by its position and keeps the relief labels', () => {
    const { state, events } = petition();
    const snapshot = printSnapshot(state, events, { omitNames: true, omitDates: false }, '2026-03-06');
    expect(snapshot.heading).toBe('הליך');
    expect(snapshot.reliefLines).toEqual([`${iso('סעד 1')} — טרם הוכרע`, `${iso('סעד 2')} — טרם הוכרע`]);
    expect(snapshot.respondentLines).toEqual([
      `${iso('משיב 1')} — ${iso('כתב תשובה')} — טרם הוגש`,
      `${iso('משיב 2')} — הצטרף לעמדת צד אחר — אין פעולה נדרשת ממנו (${iso('משיב 1')})`,
    ]);
    expect(snapshot.directiveLines).toEqual([
      `${iso('כתב תשובה')} — ממתין ל: ${iso('משיב 1')}, ${iso('משיב 2')} (עד 10.7.2026)`,
      `${iso('הודעת עותר')} — ממתין ל: ${iso('העותר')}`,
    ]);
    const allText = JSON.stringify(snapshot);
    for (const name of ['עתירת כהן', 'משרד הפנים', 'עיריית חיפה', 'העותרת']) expect(allText).not.toContain(name);
  });

  it('with dates left out prints neither the production date nor any due date', () => {
    const { state, events } = petition();
    const snapshot = printSnapshot(state, events, { omitNames: false, omitDates: true }, '2026-03-06');
    expect(snapshot.producedLine).toBeUndefined();
    expect(JSON.stringify(snapshot)).not.toMatch(/\d{1,2}\.\d{1,2}\.\d{4}|\(עד /);
  });

  it('prints no parentheses for a respondent who joined a party that is not a respondent', () => {
    const { state, events } = petition('p1');
    expect(printSnapshot(state, events, { omitNames: false, omitDates: false }, '2026-03-06').respondentLines[1]).toBe(
      `${iso('עיריית חיפה')} — הצטרף לעמדת צד אחר — אין פעולה נדרשת ממנו`,
    );
  });

  it('prints a computed due date without a date, and in a civil claim speaks of the defendants', () => {
    const h = new History();
    h.filed();
    h.responseOrdered('order', ['r1']);
    const state = h.state(makeCase('civil_claim', { filingDate: '2026-06-01', claimServedDate: '2026-06-01' }));
    const snapshot = printSnapshot(state, h.events, { omitNames: true, omitDates: false }, '2026-03-06');
    expect(snapshot.respondentSectionTitle).toBe('מצב הנתבעים');
    expect(snapshot.directiveLines).toEqual([`${iso('כתב הגנה')} — ממתין ל: ${iso('נתבע 1')}`]);
    expect(snapshot.respondentLines[0]).toMatch(/^\u2068נתבע 1\u2069 — /);
  });

  it('puts first, in its summary and its list, the directive the case page puts first: the one owed soonest', () => {
    // The response order's own date is 9.8, but the one respondent still to answer has until 31.12;
    // the petitioner's notice, ordered later, is due 1.9 and so comes first, as on the case page.
    const h = new History();
    h.filed();
    const order = h.responseOrdered('order', ['r1', 'r2'], { newDueDate: '2026-08-09', newDueDateSource: 'explicit' });
    h.extension(order, ['r2'], { newDueDate: '2026-12-31', newDueDateSource: 'explicit' });
    h.statement(order, ['r1']);
    h.add('HEARING_DIRECTIVE_ISSUED', {
      actorIds: ['p1'],
      payload: {
        newDirective: { label: 'הודעת עדכון', requiredProductType: 'הודעה', responsibleActorIds: ['p1'], dueDate: '2026-09-01', dueDateSource: 'explicit' },
      },
    });
    const state = deepFreeze(h.state(makeCase('administrative_petition')));
    const events = deepFreeze(h.events);
    const named = printSnapshot(state, events, { omitNames: false, omitDates: false }, '2026-09-03');
    expect(named.summary).toMatch(new RegExp(`^ממתינים ל${iso('הודעת עדכון')} מ${iso('העותרת')}\\. `));
    expect(named.directiveLines).toEqual([
      `${iso('הודעת עדכון')} — ממתין ל: ${iso('העותרת')} (עד 1.9.2026)`,
      `${iso('כתב תשובה')} — ממתין ל: ${iso('עיריית חיפה')} (עד 31.12.2026)`,
    ]);
    const generic = printSnapshot(state, events, { omitNames: true, omitDates: false }, '2026-09-03');
    expect(generic.summary).toMatch(new RegExp(`^ממתינים ל${iso('הודעת עדכון')} מ${iso('העותר')}\\. `));
    expect(generic.directiveLines[1]).toBe(`${iso('כתב תשובה')} — ממתין ל: ${iso('משיב 2')} (עד 31.12.2026)`);
  });

  it('says so when no directive is open', () => {
    const h = new History();
    h.filed();
    const snapshot = printSnapshot(h.state(makeCase('administrative_petition')), h.events, { omitNames: false, omitDates: false }, '2026-01-01');
    expect(snapshot.directiveLines).toEqual(['אין הוראות פתוחות']);
  });

  describe('a directive its parties owe on different dates', () => {
    const order = 'order_directive';
    const build = (procedure: 'administrative_petition' | 'civil_claim', steps: (h: History) => void) => {
      const h = new History();
      h.filed();
      steps(h);
      const state = h.state(makeCase(procedure, { filingDate: '2026-06-01', claimServedDate: '2026-06-01' }));
      return { state: deepFreeze(state), events: deepFreeze(h.events) };
    };
    const dueBoth = (h: History) => h.responseOrdered('order', ['r1', 'r2'], { newDueDate: '2026-08-09' });

    it.each<[string, 'administrative_petition' | 'civil_claim', (h: History) => void, boolean, boolean, string]>([
      [
        'each party with its own date, never the other party\'s',
        'administrative_petition',
        (h) => (dueBoth(h), h.extension(order, ['r2'], { newDueDate: '2026-12-31' })),
        false,
        false,
        `${iso('כתב תשובה')} — ממתין ל: ${iso('משרד הפנים')} (עד 9.8.2026); ${iso('עיריית חיפה')} (עד 31.12.2026)`,
      ],
      [
        'named by position',
        'administrative_petition',
        (h) => (dueBoth(h), h.extension(order, ['r2'], { newDueDate: '2026-12-31' })),
        true,
        false,
        `${iso('כתב תשובה')} — ממתין ל: ${iso('משיב 1')} (עד 9.8.2026); ${iso('משיב 2')} (עד 31.12.2026)`,
      ],
      [
        'the party left after the other filed, with its own date',
        'administrative_petition',
        (h) => (dueBoth(h), h.extension(order, ['r2'], { newDueDate: '2026-12-31' }), h.statement(order, ['r1'])),
        false,
        false,
        `${iso('כתב תשובה')} — ממתין ל: ${iso('עיריית חיפה')} (עד 31.12.2026)`,
      ],
      [
        'with dates left out, the parties alone',
        'administrative_petition',
        (h) => (dueBoth(h), h.extension(order, ['r2'], { newDueDate: '2026-12-31' })),
        false,
        true,
        `${iso('כתב תשובה')} — ממתין ל: ${iso('משרד הפנים')}, ${iso('עיריית חיפה')}`,
      ],
      [
        'a computed date printed for no one, the court\'s date for the party that has one',
        'civil_claim',
        (h) => (h.responseOrdered('order', ['r1', 'r2']), h.extension(order, ['r1'], { newDueDate: '2026-10-20' })),
        false,
        false,
        `${iso('כתב הגנה')} — ממתין ל: ${iso('עיריית חיפה')}; ${iso('משרד הפנים')} (עד 20.10.2026)`,
      ],
    ])('prints %s', (_name, procedure, steps, omitNames, omitDates, line) => {
      const { state, events } = build(procedure, steps);
      expect(printSnapshot(state, events, { omitNames, omitDates }, '2026-07-01').directiveLines).toEqual([line]);
    });
  });
});
