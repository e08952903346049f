// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import ICAL from 'ical.js';
import fc from 'fast-check';
import {
  allDeadlinesFileName,
  buildAllDeadlinesItems,
  buildDeadlineItem,
  buildIcsCalendar,
  deadlineFileName,
  downloadDeadlineCalendar,
  escapeIcsText,
  type CalendarItem,
} from '../../src/export/calendarExport';
import { effectiveDirectiveDueDate } from '../../src/domain/directiveDueDates';
import { actionRequiredRows } from '../../src/domain/actionRequiredRows';
import { deepFreeze, directiveOf, History, makeCase } from '../domain/fixtures/directiveCase';

const STAMP = new Date('2026-03-05T07:08:09.999Z');

interface ReadBack {
  uid: string;
  summary: string;
  description: string | null;
  date: string;
  stamp: string;
}

/** The file as a calendar program reads it. */
function readBack(text: string): ReadBack[] {
  const calendar = new ICAL.Component(ICAL.parse(text));
  expect(calendar.name).toBe('vcalendar');
  return calendar.getAllSubcomponents('vevent').map((event) => {
    const start = event.getFirstProperty('dtstart');
    expect(start?.type).toBe('date');
    return {
      uid: String(event.getFirstPropertyValue('uid')),
      summary: String(event.getFirstPropertyValue('summary')),
      description: (event.getFirstPropertyValue('description') as string | null) ?? null,
      date: String(event.getFirstPropertyValue('dtstart')),
      stamp: String(event.getFirstPropertyValue('dtstamp')),
    };
  });
}

const linesOf = (text: string) => text.split('\r\n');

describe('buildIcsCalendar', () => {
  it('writes an empty list as the five header lines and the closing line, with no final line break', () => {
    expect(buildIcsCalendar([], STAMP)).toBe(
      'BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//orvalin//velmora//HE\r\nCALSCALE:GREGORIAN\r\nMETHOD:PUBLISH\r\nEND:VCALENDAR',
    );
  });

  it('writes each item as one all-day event with the stamp cut to the second and the date as eight digits', () => {
    const items: CalendarItem[] = [
      { uid: 'directive-a@orvalin', title: 'מועד פעיל: כתב תשובה — תיק', dateIso: '2026-04-30', description: 'תיק: א' },
      { uid: 'directive-b', title: 'מועד: השלמה', dateIso: '2026-12-01' },
      { uid: 'directive-c', title: 'ריק', dateIso: '2026-12-02', description: '' },
    ];
    expect(linesOf(buildIcsCalendar(items, STAMP))).toEqual([
      'BEGIN:VCALENDAR',
      'VERSION:2.0',
      'PRODID:-//orvalin//velmora//HE',
      'CALSCALE:GREGORIAN',
      'METHOD:PUBLISH',
      'BEGIN:VEVENT',
      'UID:directive-a@orvalin',
      'DTSTAMP:20260305T070809Z',
      'DTSTART;VALUE=DATE:20260430',
      'SUMMARY:מועד פעיל: כתב תשובה — תיק',
      'DESCRIPTION:תיק: א',
      'END:VEVENT',
      'BEGIN:VEVENT',
      'UID:directive-b',
      'DTSTAMP:20260305T070809Z',
      'DTSTART;VALUE=DATE:20261201',
      'SUMMARY:מועד: השלמה',
      'END:VEVENT',
      'BEGIN:VEVENT',
      'UID:directive-c',
      'DTSTAMP:20260305T070809Z',
      'DTSTART;VALUE=DATE:20261202',
      'SUMMARY:ריק',
      'END:VEVENT',
      'END:VCALENDAR',
    ]);
  });

  it.each([
    ['comma, semicolon and backslash', 'א,ב;ג\\ד', 'א\\,ב\\;ג\\\\ד'],
    ['a backslash already before a comma is doubled first', 'x\\,y', 'x\\\\\\,y'],
    ['three lines become one with \\n', 'שורה 1\nשורה 2\nשורה 3', 'שורה 1\\nשורה 2\\nשורה 3'],
    ['a colon stays', 'הערה: חשוב', 'הערה: חשוב'],
  ])('escapes %s', (_name, raw, escaped) => {
    expect(escapeIcsText(raw)).toBe(escaped);
    const lines = linesOf(buildIcsCalendar([{ uid: 'u', title: raw, dateIso: '2026-01-01', description: raw }], STAMP));
    expect(lines).toContain(`SUMMARY:${escaped}`);
    expect(lines).toContain(`DESCRIPTION:${escaped}`);
  });

  it('removes carriage returns and other control characters from titles, descriptions and UIDs', () => {
    const text = buildIcsCalendar(
      [
        {
          uid: 'directive-x\r\nEND:VEVENT\u0000',
          title: 'כותרת\r\nBEGIN:VALARM\rx\u0007\u001b\u007f\u0085\ty',
          dateIso: '2026-05-01',
          description: 'שורה\r\nשנייה\u000b',
        },
      ],
      STAMP,
    );
    // Every line is one of the structure's own: no value started a line of its own.
    const lines = linesOf(text);
    expect(lines).toEqual([
      'BEGIN:VCALENDAR',
      'VERSION:2.0',
      'PRODID:-//orvalin//velmora//HE',
      'CALSCALE:GREGORIAN',
      'METHOD:PUBLISH',
      'BEGIN:VEVENT',
      'UID:directive-xEND:VEVENT',
      'DTSTAMP:20260305T070809Z',
      'DTSTART;VALUE=DATE:20260501',
      'SUMMARY:כותרת\\nBEGIN:VALARMxy',
      'DESCRIPTION:שורה\\nשנייה',
      'END:VEVENT',
      'END:VCALENDAR',
    ]);
    // eslint-disable-next-line no-control-regex
    expect(text.replace(/\r\n/g, '')).not.toMatch(/[\u0000-\u001f\u007f-\u009f]/);
  });

  it.each([
    ['a date that is not a real day', { uid: 'bad', title: 't', dateIso: '2026-02-30' }],
    ['a date in another form', { uid: 'bad', title: 't', dateIso: '30/04/2026' }],
    ['a date with a line of its own', { uid: 'bad', title: 't', dateIso: '2026-04-30\r\nX:1' }],
    ['a UID made only of control characters', { uid: '\r\n\u0000', title: 't', dateIso: '2026-04-30' }],
    ['an empty UID', { uid: '', title: 't', dateIso: '2026-04-30' }],
  ])('leaves out an item with %s and keeps the others', (_name, bad: CalendarItem) => {
    const good: CalendarItem = { uid: 'good', title: 'טוב', dateIso: '2026-04-30' };
    const events = readBack(buildIcsCalendar([bad, good], STAMP));
    expect(events.map((event) => event.uid)).toEqual(['good']);
  });

  it('keeps a title longer than 75 bytes on one line', () => {
    const title = 'מועד פעיל: הגשת כתב תשובה מטעם המשיבים 1 עד 4 — עתירה נגד הוועדה המקומית לתכנון ולבנייה';
    expect(new TextEncoder().encode(title).length).toBeGreaterThan(75);
    expect(linesOf(buildIcsCalendar([{ uid: 'u', title, dateIso: '2026-01-01' }], STAMP))).toContain(`SUMMARY:${title}`);
  });

  describe('the stamp', () => {
    afterEach(() => vi.useRealTimers());

    it.each([
      ['the current instant when none is given', undefined],
      ['the current instant for a stamp that is no instant', 'not a time'],
      ['the current instant for an invalid date', new Date(Number.NaN)],
    ])('is %s', (_name, stamp) => {
      vi.useFakeTimers();
      vi.setSystemTime(new Date('2026-12-31T23:59:59.500Z'));
      const text = stamp === undefined ? buildIcsCalendar([{ uid: 'u', title: 't', dateIso: '2027-01-01' }]) : buildIcsCalendar([{ uid: 'u', title: 't', dateIso: '2027-01-01' }], stamp);
      expect(linesOf(text)).toContain('DTSTAMP:20261231T235959Z');
    });
  });

  it('is read back by a calendar library with every title, description, date and UID exactly as given', () => {
    const items: CalendarItem[] = [
      {
        uid: 'directive-ev_1_directive@orvalin',
        title: 'צפי אוטומטי לבדיקה: כתב הגנה — תיק "כהן", נ\' לוי; שלב\\ב',
        dateIso: '2026-09-16',
        description: 'תיק: כהן\nמועד זה חושב אוטומטית.\nממתין ל: נתבע 1, נתבע 2',
      },
      { uid: 'directive-ev_2_directive', title: 'מועד: השלמה: מסמכים', dateIso: '2028-02-29' },
    ];
    const events = readBack(buildIcsCalendar(deepFreeze(items), STAMP));
    expect(events).toEqual([
      {
        uid: items[0]!.uid,
        summary: items[0]!.title,
        description: items[0]!.description,
        date: '2026-09-16',
        stamp: '2026-03-05T07:08:09Z',
      },
      { uid: items[1]!.uid, summary: items[1]!.title, description: null, date: '2028-02-29', stamp: '2026-03-05T07:08:09Z' },
    ]);
  });

  it('reads back any stored text as that text without its control characters', () => {
    // eslint-disable-next-line no-control-regex
    const withoutControls = (text: string) => text.replace(/[\u0000-\u0009\u000b-\u001f\u007f-\u009f]/g, '');
    fc.assert(
      fc.property(
        fc.string({ unit: 'binary', maxLength: 60 }),
        fc.string({ unit: 'binary', maxLength: 60 }),
        (title, description) => {
          const [event] = readBack(buildIcsCalendar([{ uid: 'u@orvalin', title, dateIso: '2026-06-01', description }], STAMP));
          expect(event?.summary).toBe(withoutControls(title));
          const expected = withoutControls(description);
          expect(event?.description ?? '').toBe(description === '' ? '' : expected);
        },
      ),
      { numRuns: 300 },
    );
  });
});

describe('the items of a case', () => {
  /**
   * A civil claim filed on 2026-06-01 with two directives: an order to respond with no date of its own
   * (computed from the filing date: 2026-09-16), and a court-set order to r1 and r2 due 2026-07-10 of
   * which r1 got an extension to 2026-07-20 and r2 an earlier personal date, 2026-07-05.
   */
  function twoDirectives() {
    const h = new History();
    h.filed();
    const computedId = h.responseOrdered('order', ['r1', 'r2']);
    h.add('HEARING_DIRECTIVE_ISSUED', {
      id: 'hearing',
      actorIds: ['r1', 'r2'],
      payload: {
        newDirective: { label: 'השלמת מסמכים', requiredProductType: 'השלמה', responsibleActorIds: ['r1', 'r2'], dueDate: '2026-07-10' },
      },
    });
    const setId = 'hearing_directive';
    h.extension(setId, ['r1'], { newDueDate: '2026-07-20' });
    h.extension(setId, ['r2'], { newDueDate: '2026-07-05' });
    const state = h.state(makeCase('civil_claim', { filingDate: '2026-06-01', alias: 'כהן נ\' לוי' }));
    return { h, state, computedId, setId };
  }

  it('lists every open directive with a date, in the panel order, marked by kind, with the at-sign UID', () => {
    const { h, state, computedId, setId } = twoDirectives();
    const items = buildAllDeadlinesItems(deepFreeze(state), deepFreeze(h.events));
    expect(items).toEqual([
      {
        uid: `directive-${setId}@orvalin`,
        title: "מועד פעיל: השלמת מסמכים — כהן נ' לוי",
        // The effective date: the earliest date still owed (r2's personal date).
        dateIso: '2026-07-05',
        description: "תיק: כהן נ' לוי\nממתין ל: משרד הפנים, עיריית חיפה",
      },
      {
        uid: `directive-${computedId}@orvalin`,
        title: "צפי אוטומטי לבדיקה: כתב הגנה — כהן נ' לוי",
        dateIso: '2026-09-16',
        description:
          "תיק: כהן נ' לוי\nמועד זה חושב אוטומטית והוא צפי בלבד. יש לאמת אותו מול ההחלטה והדין לפני הסתמכות.\nממתין ל: משרד הפנים, עיריית חיפה",
      },
    ]);
    expect(effectiveDirectiveDueDate(state, directiveOf(state, setId), h.events)).toBe('2026-07-05');
  });

  it('gives a single directive its own date (not a personal one), its own UID and its computed mark', () => {
    const { h, state, computedId, setId } = twoDirectives();
    const rows = actionRequiredRows(state, h.events);
    expect(rows.map((r) => [r.row.directiveId, r.date, r.dateIsComputed])).toEqual([
      [setId, '2026-07-10', false],
      [computedId, '2026-09-16', true],
    ]);
    const single = rows.map(({ row, date, dateIsComputed }) =>
      buildDeadlineItem(row.directiveId, row.label, date!, row.pendingLabels, dateIsComputed),
    );
    expect(single).toEqual([
      {
        uid: `directive-${setId}`,
        title: 'מועד: השלמת מסמכים',
        dateIso: '2026-07-10',
        description: 'ממתין ל: משרד הפנים, עיריית חיפה',
      },
      {
        uid: `directive-${computedId}`,
        title: 'צפי מחושב אוטומטית: כתב הגנה',
        dateIso: '2026-09-16',
        description:
          'צפי שחושב אוטומטית לפי הכלל המשפטי המוצג בOrvalin. זהו מועד צפוי בלבד, טרם נקבע בהחלטת בית משפט ויש לאמתו לפני הסתמכות.\nממתין ל: משרד הפנים, עיריית חיפה',
      },
    ]);
    // The same directive alone and inside the all-deadlines file are two calendar events.
    const all = buildAllDeadlinesItems(state, h.events).map((item) => item.uid);
    expect(all).not.toContain(single[0]!.uid);
  });

  it('orders by blockers first and keeps a blocked directive with a date in the all-deadlines file', () => {
    const h = new History();
    h.filed();
    const first = h.responseOrdered('order', ['r1'], { newDueDate: '2026-08-01' });
    h.add('HEARING_DIRECTIVE_ISSUED', {
      id: 'notice',
      actorIds: ['p1'],
      payload: {
        newDirective: {
          label: 'הודעת עותר',
          requiredProductType: 'הודעה',
          responsibleActorIds: ['p1'],
          dependsOnDirectiveIds: [first],
          dueDate: '2026-07-01',
        },
      },
    });
    h.responseOrdered('reminder', ['r2'], { newDueDate: '2026-09-01', newDueDateSource: 'internal' });
    h.responseOrdered('undated', ['r2']);
    const state = h.state(makeCase('administrative_petition'));
    const items = buildAllDeadlinesItems(state, h.events);
    expect(items.map((item) => [item.title.split(':')[0], item.dateIso])).toEqual([
      ['מועד פעיל', '2026-08-01'],
      ['תזכורת פנימית', '2026-09-01'],
      // Blocked by the first order: after the unblocked rows, though its date is the earliest.
      ['מועד פעיל', '2026-07-01'],
    ]);
    expect(actionRequiredRows(state, h.events).at(-1)?.row.blockedByLabels).toEqual(['כתב תשובה']);
  });

  it('gives no items when no open directive has a date', () => {
    const h = new History();
    h.filed();
    h.responseOrdered('order', ['r1']);
    const state = h.state(makeCase('civil_claim'));
    expect(buildAllDeadlinesItems(state, h.events)).toEqual([]);
  });

  it.each([
    ['an empty id', '', '2026-07-01'],
    ['an id longer than the records allow', 'x'.repeat(201), '2026-07-01'],
    ['a date that is not a real day', 'ok', '2026-13-01'],
  ])('makes no single item for %s', (_name, id, date) => {
    expect(buildDeadlineItem(id, 'תווית', date, [], false)).toBeUndefined();
  });

  it('names the files after the case and the UID, with anything but letters, digits, "-" and "_" replaced', () => {
    expect(allDeadlinesFileName('case_m1x_3_ab12')).toBe('orvalin-case_m1x_3_ab12-deadlines.ics');
    expect(allDeadlinesFileName('../../etc/x y')).toBe('orvalin-______etc_x_y-deadlines.ics');
    expect(deadlineFileName({ uid: 'directive-ev_1_directive', title: '', dateIso: '2026-01-01' })).toBe(
      'orvalin-directive-ev_1_directive.ics',
    );
  });
});

describe('downloads', () => {
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it('offers the file as text/calendar under its name and releases the link a second later', async () => {
    vi.useFakeTimers();
    const blobs: Blob[] = [];
    vi.spyOn(URL, 'createObjectURL').mockImplementation((blob) => {
      blobs.push(blob as Blob);
      return 'blob:calendar';
    });
    const revoke = vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => undefined);
    const clicked: { name: string; href: string }[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push({ name: this.download, href: this.href });
    });

    downloadDeadlineCalendar({ uid: 'directive-d1', title: 'מועד: תשובה', dateIso: '2026-04-30' });
    expect(clicked).toEqual([{ name: 'orvalin-directive-d1.ics', href: 'blob:calendar' }]);
    expect(blobs[0]?.type).toBe('text/calendar;charset=utf-8');
    expect(readBack(await blobs[0]!.text()).map((e) => e.summary)).toEqual(['מועד: תשובה']);
    expect(document.querySelectorAll('a[download]')).toHaveLength(1);
    vi.advanceTimersByTime(999);
    expect(revoke).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(revoke).toHaveBeenCalledWith('blob:calendar');
    expect(document.querySelectorAll('a[download]')).toHaveLength(0);
  });
});
