// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { spawnSync } from 'node:child_process';
import ICAL from 'ical.js';
import fc from 'fast-check';
import {
  allDeadlinesFileName,
  buildAllDeadlinesItems,
  buildDirectiveItems,
  buildIcsCalendar,
  deadlineFileName,
  downloadDeadlineCalendar,
  escapeIcsText,
  type CalendarItem,
} from '../../src/export/calendarExport';
import { actionRequiredRows } from '../../src/domain/actionRequiredRows';
import { deepFreeze, directiveOf, History, makeCase } from '../domain/fixtures/directiveCase';
import { isolated as iso } from '../../src/domain/hebrewText';
import type { CaseRecord } from '../../src/domain/types';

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

/** The file's content lines: unfolded, and without the line end that every line, the last too, carries. */
function linesOf(text: string): string[] {
  expect(text.endsWith('\r\n')).toBe(true);
  return text.replace(/\r\n[ \t]/g, '').split('\r\n').slice(0, -1);
}

/** The file's lines as written, before unfolding, each checked to hold whole UTF-8 characters. */
function physicalLines(text: string): string[] {
  const bytes = new TextEncoder().encode(text);
  const lines: string[] = [];
  let start = 0;
  for (let i = 0; i + 1 < bytes.length; i++) {
    if (bytes[i] !== 0x0d || bytes[i + 1] !== 0x0a) continue;
    const line = bytes.subarray(start, i);
    expect(line.length).toBeLessThanOrEqual(75);
    // A fold that fell inside a character would leave a line that is not UTF-8 on its own.
    lines.push(new TextDecoder('utf-8', { fatal: true }).decode(line));
    start = i + 2;
  }
  expect(start).toBe(bytes.length);
  return lines;
}

/** What Python's icalendar reads from a file: each event's UID, title and description. */
function readWithPython(text: string): { uid: string; summary: string; description: string; date: string; allDay: boolean }[] {
  const script = [
    'import json, sys, icalendar',
    'cal = icalendar.Calendar.from_ical(sys.stdin.buffer.read())',
    'out = [{"uid": str(e["UID"]), "summary": str(e["SUMMARY"]), "date": e.decoded("DTSTART").isoformat(),',
    '        "allDay": not hasattr(e.decoded("DTSTART"), "hour"), "description": str(e.get("DESCRIPTION", ""))}',
    '       for e in cal.walk("VEVENT")]',
    'print(json.dumps(out, ensure_ascii=False))',
  ].join('\n');
  // Debian's own Python, where the bootstrap installs python3-icalendar.
  const result = spawnSync('/usr/bin/python3', ['-c', script], { input: Buffer.from(text, 'utf8') });
  expect(result.stderr.toString()).toBe('');
  return JSON.parse(result.stdout.toString()) as ReturnType<typeof readWithPython>;
}

describe('buildIcsCalendar', () => {
  it('writes an empty list as the five header lines and the closing line, each ended by CR LF', () => {
    expect(buildIcsCalendar([], STAMP)).toBe(
      'BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//orvalin//velmora//HE\r\nCALSCALE:GREGORIAN\r\nMETHOD:PUBLISH\r\nEND:VCALENDAR\r\n',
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

  describe('long lines', () => {
    const a = (n: number) => 'a'.repeat(n);
    const alef = (n: number) => 'א'.repeat(n);
    // "SUMMARY:" takes 8 octets; a Hebrew letter 2, the emoji 4.
    it.each<[string, string, string[]]>([
      ['a line of exactly 75 octets stays whole', a(67), [`SUMMARY:${a(67)}`]],
      ['a line of 76 octets is folded after 75', a(68), [`SUMMARY:${a(67)}`, ' a']],
      ['Hebrew letters are never split: the first line ends at 74 octets', alef(40), [`SUMMARY:${alef(33)}`, ` ${alef(7)}`]],
      ['a four-octet emoji that would cross octet 75 starts the next line', `${a(65)}😀b`, [`SUMMARY:${a(65)}`, ' 😀b']],
      [
        // A continuation line holds 74 octets after its space.
        'a long title folds over several lines of at most 75 octets',
        `${a(67)}${a(74)}${alef(37)}ב`,
        [`SUMMARY:${a(67)}`, ` ${a(74)}`, ` ${alef(37)}`, ' ב'],
      ],
    ])('%s', (_name, title, expected) => {
      const text = buildIcsCalendar([{ uid: 'u', title, dateIso: '2026-01-01' }], STAMP);
      const lines = physicalLines(text);
      const start = lines.findIndex((line) => line.startsWith('SUMMARY:'));
      expect(lines.slice(start, start + expected.length)).toEqual(expected);
      expect(lines[start + expected.length]).toBe('END:VEVENT');
      expect(readBack(text)[0]?.summary).toBe(title);
    });

    it('read back by both calendar libraries exactly as written, escapes and characters split across lines included', () => {
      const items: CalendarItem[] = [
        {
          uid: `directive-${'x'.repeat(90)}@orvalin`,
          title: `מועד פעיל: ${iso('הגשת כתב תשובה מטעם המשיבים 1 עד 4')} — ${iso('Alon Assets Ltd.')}, נ' הוועדה המקומית; 🏛️👩‍⚖️`,
          dateIso: '2026-12-27',
          description: [
            `תיק: ${iso('עתירה נגד הוועדה המקומית לתכנון ולבנייה (Building Committee)')}`,
            'מועד זה חושב אוטומטית והוא צפי בלבד. יש לאמת אותו מול ההחלטה והדין לפני הסתמכות.',
            `ממתין ל: ${['משרד הפנים', 'עיריית חיפה', 'Dana Levi', 'רשות מקרקעי ישראל'].map(iso).join(', ')}`,
            // Python's reader takes a backslash before a comma for the comma's escape, so none stands there.
            `${',;\\x'.repeat(30)}😀`,
          ].join('\n'),
        },
        // The escape of a comma right where the line is folded.
        { uid: 'u2', title: `${a(66)},${alef(3)}`, dateIso: '2026-12-28', description: `${a(55)}\n${'א'.repeat(50)}` },
      ];
      const text = buildIcsCalendar(items, STAMP);
      const lines = physicalLines(text);
      expect(lines.filter((line) => line.startsWith(' ')).length).toBeGreaterThan(8);
      for (const line of lines) expect(line.startsWith('  ')).toBe(false);
      const expected = items.map((item) => ({ uid: item.uid, summary: item.title, description: item.description }));
      expect(readBack(text).map(({ uid, summary, description }) => ({ uid, summary, description }))).toEqual(expected);
      expect(readWithPython(text).map(({ uid, summary, description }) => ({ uid, summary, description }))).toEqual(expected);
    });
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
        fc.string({ unit: 'binary', maxLength: 200 }),
        fc.string({ unit: 'binary', maxLength: 200 }),
        (title, description) => {
          const text = buildIcsCalendar([{ uid: 'u@orvalin', title, dateIso: '2026-06-01', description }], STAMP);
          physicalLines(text);
          const [event] = readBack(text);
          expect(event?.summary).toBe(withoutControls(title));
          const expected = withoutControls(description);
          expect(event?.description ?? '').toBe(description === '' ? '' : expected);
        },
      ),
      { numRuns: 300 },
    );
  });
});

const ALIAS = "כהן נ' לוי";
const CASE_LINE = `תיק: ${iso(ALIAS)}`;

/** The entries of one directive, and the same directive's entries inside the all-deadlines file. */
function entriesOf(
  h: History,
  directiveId: string,
  procedure: 'administrative_petition' | 'civil_claim' = 'administrative_petition',
  record: Partial<CaseRecord> = { filingDate: '2026-06-01', claimServedDate: '2026-06-01' },
) {
  const state = h.state(makeCase(procedure, { alias: ALIAS, ...record }));
  const single = buildDirectiveItems(deepFreeze(state), directiveOf(state, directiveId), deepFreeze([...h.events]));
  const all = buildAllDeadlinesItems(state, h.events);
  return { state, single, all };
}

/** A court order to p1, r1 and r2, due 2026-07-10. */
function threeParties(h: History): string {
  h.filed();
  h.add('HEARING_DIRECTIVE_ISSUED', {
    id: 'hearing',
    actorIds: ['p1', 'r1', 'r2'],
    payload: {
      newDirective: { label: 'השלמת מסמכים', requiredProductType: 'השלמה', responsibleActorIds: ['p1', 'r1', 'r2'], dueDate: '2026-07-10' },
    },
  });
  return 'hearing_directive';
}

type Entry = Pick<CalendarItem, 'uid' | 'title' | 'dateIso' | 'description'>;

describe('the entries of a directive', () => {
  const order = 'order_directive';
  const defence = (h: History) => h.responseOrdered('order', ['r1', 'r2']);
  const dueOrder = (h: History) => h.responseOrdered('order', ['r1', 'r2'], { newDueDate: '2026-08-09' });
  const title = (parties?: string[]) =>
    `מועד: ${iso('כתב תשובה')}${parties ? ` (${parties.map(iso).join(', ')})` : ''} — ${iso(ALIAS)}`;
  const R1 = 'משרד הפנים';
  const R2 = 'עיריית חיפה';

  it.each<[string, (h: History) => string, Entry[], ('administrative_petition' | 'civil_claim')?]>([
    [
      'one date for both respondents: one entry naming the case, under the directive id',
      (h) => (h.filed(), dueOrder(h)),
      [{ uid: `directive-${order}@orvalin`, title: title(), dateIso: '2026-08-09', description: `${CASE_LINE}\nממתין ל: ${iso(R1)}, ${iso(R2)}` }],
    ],
    [
      'r2 got an extension: one entry per date, each naming its parties, r2 under its own id',
      (h) => (h.filed(), dueOrder(h), h.extension(order, ['r2'], { newDueDate: '2026-12-31' }), order),
      [
        { uid: `directive-${order}@orvalin`, title: title([R1]), dateIso: '2026-08-09', description: `${CASE_LINE}\nממתין ל: ${iso(R1)}` },
        { uid: `directive-${order}+r2@orvalin`, title: title([R2]), dateIso: '2026-12-31', description: `${CASE_LINE}\nממתין ל: ${iso(R2)}` },
      ],
    ],
    [
      'r1 then filed: only r2 is left, still under the UID of its date',
      (h) => (h.filed(), dueOrder(h), h.extension(order, ['r2'], { newDueDate: '2026-12-31' }), h.statement(order, ['r1']), order),
      [{ uid: `directive-${order}+r2@orvalin`, title: title([R2]), dateIso: '2026-12-31', description: `${CASE_LINE}\nממתין ל: ${iso(R2)}` }],
    ],
    [
      'r2 filed within its extension: r1 is left on the directive date',
      (h) => (h.filed(), dueOrder(h), h.extension(order, ['r2'], { newDueDate: '2026-12-31' }), h.statement(order, ['r2']), order),
      [{ uid: `directive-${order}@orvalin`, title: title(), dateIso: '2026-08-09', description: `${CASE_LINE}\nממתין ל: ${iso(R1)}` }],
    ],
    [
      'an extension naming both moves the directive date, one entry under the directive id',
      (h) => (h.filed(), dueOrder(h), h.extension(order, ['r1', 'r2'], { newDueDate: '2026-10-15' }), order),
      [{ uid: `directive-${order}@orvalin`, title: title(), dateIso: '2026-10-15', description: `${CASE_LINE}\nממתין ל: ${iso(R1)}, ${iso(R2)}` }],
    ],
    [
      'a private reminder is marked as one',
      (h) => (h.filed(), h.responseOrdered('order', ['r1'], { newDueDate: '2026-09-01', newDueDateSource: 'internal' })),
      [{ uid: `directive-${order}@orvalin`, title: `תזכורת פנימית: ${iso('כתב תשובה')} — ${iso(ALIAS)}`, dateIso: '2026-09-01', description: `${CASE_LINE}\nממתין ל: ${iso(R1)}` }],
    ],
    [
      'a computed date is marked as an estimate; a party with an extension gets its court date beside it',
      (h) => (h.filed(), defence(h), h.extension(order, ['r1'], { newDueDate: '2026-10-20' }), order),
      [
        {
          uid: `directive-${order}@orvalin`,
          title: `צפי אוטומטי לבדיקה: ${iso('כתב הגנה')} (${iso(R2)}) — ${iso(ALIAS)}`,
          dateIso: '2026-09-16',
          description: `${CASE_LINE}\nמועד זה חושב אוטומטית והוא צפי בלבד. יש לאמת אותו מול ההחלטה והדין לפני הסתמכות.\nממתין ל: ${iso(R2)}`,
        },
        { uid: `directive-${order}+r1@orvalin`, title: `מועד: ${iso('כתב הגנה')} (${iso(R1)}) — ${iso(ALIAS)}`, dateIso: '2026-10-20', description: `${CASE_LINE}\nממתין ל: ${iso(R1)}` },
      ],
      'civil_claim',
    ],
    [
      'no date of its own and none to compute: only the party with an extension has an entry',
      (h) => (h.filed(), h.responseOrdered('order', ['r1', 'r2']), h.extension(order, ['r2'], { newDueDate: '2026-11-01' }), order),
      [{ uid: `directive-${order}+r2@orvalin`, title: title([R2]), dateIso: '2026-11-01', description: `${CASE_LINE}\nממתין ל: ${iso(R2)}` }],
    ],
    [
      'two parties given the same later date separately share one entry, named by both ids',
      (h) => {
        const id = threeParties(h);
        h.extension(id, ['r2'], { newDueDate: '2026-09-30' });
        h.extension(id, ['p1'], { newDueDate: '2026-09-30' });
        return id;
      },
      [
        {
          uid: 'directive-hearing_directive@orvalin',
          title: `מועד: ${iso('השלמת מסמכים')} (${iso(R1)}) — ${iso(ALIAS)}`,
          dateIso: '2026-07-10',
          description: `${CASE_LINE}\nממתין ל: ${iso(R1)}`,
        },
        {
          uid: 'directive-hearing_directive+p1+r2@orvalin',
          title: `מועד: ${iso('השלמת מסמכים')} (${iso('העותרת')}, ${iso(R2)}) — ${iso(ALIAS)}`,
          dateIso: '2026-09-30',
          description: `${CASE_LINE}\nממתין ל: ${iso('העותרת')}, ${iso(R2)}`,
        },
      ],
    ],
    ['no date at all: no entry', (h) => (h.filed(), h.responseOrdered('order', ['r1'])), []],
  ])('%s', (_name, build, expected, procedure) => {
    const h = new History();
    const id = build(h);
    const { single, all } = entriesOf(h, id, procedure);
    expect(single).toEqual(expected);
    // The same entries, with the same UIDs, stand in the all-deadlines file.
    expect(all.filter((item) => item.uid.startsWith(`directive-${id}@`) || item.uid.startsWith(`directive-${id}+`))).toEqual(expected);
  });

  it('puts no entry on the earliest date of a defence whose claim was not served; a court date still has one', () => {
    const h = new History();
    h.filed();
    defence(h);
    const unserved = { filingDate: '2026-06-01' };
    expect(entriesOf(h, order, 'civil_claim', unserved)).toMatchObject({ single: [], all: [] });
    h.extension(order, ['r1'], { newDueDate: '2026-10-20' });
    const { single, all } = entriesOf(h, order, 'civil_claim', unserved);
    expect(single.map((item) => [item.uid, item.dateIso])).toEqual([[`directive-${order}+r1@orvalin`, '2026-10-20']]);
    expect(all).toEqual(single);
  });

  it('keeps each UID from one export to the next as the case moves on', () => {
    const h = new History();
    h.filed();
    dueOrder(h);
    const uids = () => entriesOf(h, order).all.map((item) => [item.uid, item.dateIso]);
    const first = uids();
    h.extension(order, ['r2'], { newDueDate: '2026-12-31' });
    const second = uids();
    // The directive's own date keeps its UID when r2 moves away; r2's date is a new entry.
    expect(second).toEqual([first[0], [`directive-${order}+r2@orvalin`, '2026-12-31']]);
    // A later extension for r2 moves r2's entry, under the same UID.
    h.extension(order, ['r2'], { newDueDate: '2027-01-20' });
    expect(uids()).toEqual([first[0], [`directive-${order}+r2@orvalin`, '2027-01-20']]);
    // Another directive recorded later changes neither.
    h.responseOrdered('second', ['r1'], { newDueDate: '2026-07-01' });
    expect(uids()).toEqual([[`directive-second_directive@orvalin`, '2026-07-01'], first[0], [`directive-${order}+r2@orvalin`, '2027-01-20']]);
  });

  it('keeps a Latin name whole in its own direction inside the Hebrew title', () => {
    const h = new History();
    h.filed();
    h.responseOrdered('order', ['r1'], { newDueDate: '2026-08-09' });
    const state = h.state(makeCase('administrative_petition', { alias: 'Acme Ltd. v. State (2026)' }));
    const [item] = buildDirectiveItems(state, directiveOf(state, order), h.events);
    expect(item?.title).toBe(`מועד: ${iso('כתב תשובה')} — ${iso('Acme Ltd. v. State (2026)')}`);
  });

  it('puts no entry in a calendar for a directive id the records do not allow', () => {
    const h = new History();
    h.filed();
    h.responseOrdered('order', ['r1'], { newDueDate: '2026-08-09' });
    const state = h.state(makeCase('administrative_petition'));
    for (const id of ['', 'x'.repeat(201)]) {
      expect(buildDirectiveItems(state, { ...directiveOf(state, order), id }, h.events)).toEqual([]);
    }
  });
});

describe('the all-deadlines file', () => {
  it('orders directives as the panel does (blockers first, then by date) and keeps a blocked one with a date', () => {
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
      ['מועד', '2026-08-01'],
      ['תזכורת פנימית', '2026-09-01'],
      // Blocked by the first order: after the unblocked rows, though its date is the earliest.
      ['מועד', '2026-07-01'],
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

  /** A case with a split directive, a computed one and a plain one, as both files write it. */
  function filesOfACase() {
    const h = new History();
    h.filed();
    h.responseOrdered('order', ['r1', 'r2'], { newDueDate: '2026-08-09' });
    h.extension('order_directive', ['r2'], { newDueDate: '2026-12-31' });
    h.add('HEARING_DIRECTIVE_ISSUED', {
      id: 'hearing',
      actorIds: ['p1'],
      payload: { newDirective: { label: 'הודעה, מעודכנת; "דחופה"\\', requiredProductType: 'הודעה', responsibleActorIds: ['p1'], dueDate: '2026-07-15' } },
    });
    const state = h.state(makeCase('administrative_petition', { alias: 'Acme Ltd. נ\' עיריית חיפה' }));
    const all = buildIcsCalendar(buildAllDeadlinesItems(state, h.events), STAMP);
    const singles = state.directives.map((d) => buildIcsCalendar(buildDirectiveItems(state, d, h.events), STAMP));
    return { all, singles };
  }

  it('is read by ical.js with the UIDs of the single files, so importing both adds nothing twice', () => {
    const { all, singles } = filesOfACase();
    const fromAll = readBack(all);
    const fromSingles = singles.flatMap(readBack);
    expect(fromAll.map((e) => [e.uid, e.date])).toEqual([
      ['directive-hearing_directive@orvalin', '2026-07-15'],
      ['directive-order_directive@orvalin', '2026-08-09'],
      ['directive-order_directive+r2@orvalin', '2026-12-31'],
    ]);
    expect(new Set(fromSingles.map((e) => e.uid))).toEqual(new Set(fromAll.map((e) => e.uid)));
    expect(fromSingles.map((e) => e.summary).sort()).toEqual(fromAll.map((e) => e.summary).sort());
    expect(fromAll[0]?.summary).toBe(`מועד: ${iso('הודעה, מעודכנת; "דחופה"\\')} — ${iso('Acme Ltd. נ\' עיריית חיפה')}`);
  });

  it('is read by Python\'s icalendar as the same all-day entries', () => {
    const { all, singles } = filesOfACase();
    const fromAll = readWithPython(all);
    expect(fromAll.map((e) => [e.uid, e.date, e.allDay])).toEqual([
      ['directive-hearing_directive@orvalin', '2026-07-15', true],
      ['directive-order_directive@orvalin', '2026-08-09', true],
      ['directive-order_directive+r2@orvalin', '2026-12-31', true],
    ]);
    expect(fromAll.map((e) => e.summary)).toEqual(readBack(all).map((e) => e.summary));
    expect(fromAll[2]?.description).toBe(`תיק: ${iso('Acme Ltd. נ\' עיריית חיפה')}\nממתין ל: ${iso('עיריית חיפה')}`);
    expect(singles.flatMap(readWithPython).map((e) => e.uid).sort()).toEqual(fromAll.map((e) => e.uid).sort());
  });

  it('names the files after the case and the directive, with anything but letters, digits, "-" and "_" replaced', () => {
    expect(allDeadlinesFileName('case_m1x_3_ab12')).toBe('orvalin-case_m1x_3_ab12-deadlines.ics');
    expect(allDeadlinesFileName('../../etc/x y')).toBe('orvalin-______etc_x_y-deadlines.ics');
    expect(deadlineFileName('ev_1_directive')).toBe('orvalin-directive-ev_1_directive.ics');
    expect(deadlineFileName('../x')).toBe('orvalin-directive-___x.ics');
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

    downloadDeadlineCalendar([{ uid: 'directive-d1@orvalin', title: 'מועד: תשובה', dateIso: '2026-04-30' }], 'd1');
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
