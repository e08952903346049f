// @vitest-environment jsdom
// The case state panels in a browser (no documents): when a list opens collapsed or reduced, what a
// measure's history and a joined respondent say, and the titles of the latest events.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import type { ReactNode } from 'react';
import type { CaseState, Directive, Relief } from '../../../src/domain/types';
import { ReliefsPanel } from '../../../src/pages/casePage/ReliefsPanel';
import { DirectiveDependenciesPanel } from '../../../src/pages/casePage/DirectiveDependenciesPanel';
import { InterimStatePanel } from '../../../src/pages/casePage/InterimStatePanel';
import { RecentEventsPanel } from '../../../src/pages/casePage/RecentEventsPanel';
import { RespondentsPanel } from '../../../src/pages/casePage/RespondentsPanel';
import { CaseHeader } from '../../../src/pages/casePage/CaseHeader';
import { ActionRequiredPanel } from '../../../src/pages/casePage/ActionRequiredPanel';
import { caseRecord, caseState } from '../../fixtures/cases';
import { History, makeCase } from '../../domain/fixtures/directiveCase';

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const inRouter = (node: ReactNode) => render(<MemoryRouter>{node}</MemoryRouter>);
const section = (title: string) => screen.getByRole('heading', { name: title }).closest('section')!;

function reliefs(count: number): Relief[] {
  return Array.from({ length: count }, (_, i) => ({
    id: `rel${i}`,
    caseId: 'c1',
    label: `סעד ${i}`,
    status: i === 0 ? 'moot_user_confirmed' : 'live',
    createdByEventId: 'e0',
    lastChangedByEventId: 'e0',
  }));
}

function directives(count: number): Directive[] {
  return Array.from({ length: count }, (_, i) => ({
    id: `d${i}`,
    caseId: 'c1',
    label: `הוראה ${i}`,
    requiredProductType: 'x',
    responsibleActorIds: [],
    fulfilledByActorIds: [],
    status: i % 2 ? 'fulfilled' : 'open',
    dependsOnDirectiveIds: i > 0 ? [`d${i - 1}`] : [],
    dependsOnEventIds: [],
    createdByEventId: 'e0',
  }));
}

const record = caseRecord('c1', undefined, { procedureType: 'administrative_petition' });

describe('ReliefsPanel', () => {
  it('opens collapsed with three counters above six reliefs, and expands on request', () => {
    inRouter(<ReliefsPanel state={caseState(record, { reliefs: reliefs(7) })} />);
    const panel = section('הסעדים');
    expect(within(panel).queryByText('סעד 1')).toBeNull();
    expect(within(panel).getByText('פתוח').nextSibling?.textContent).toBe('6');
    expect(within(panel).getByText('התייתר').nextSibling?.textContent).toBe('1');
    fireEvent.click(within(panel).getByRole('button', { name: 'הרחב' }));
    expect(within(panel).getByText('סעד 6')).toBeTruthy();
    expect(within(panel).getByRole('button', { name: 'כווץ' }).getAttribute('aria-expanded')).toBe('true');
  });

  it('opens expanded with six, naming a user-confirmed moot relief and the interim measure that covers a relief', () => {
    const state = caseState(record, {
      reliefs: reliefs(6),
      interimMeasures: [
        { id: 'm1', caseId: 'c1', type: 'interim_order', status: 'active', appliesToActorIds: [], appliesToReliefIds: ['rel1'], createdByEventId: 'e1' },
        { id: 'm2', caseId: 'c1', type: 'party_undertaking', status: 'active', appliesToActorIds: [], appliesToReliefIds: ['rel2'], createdByEventId: 'e2' },
        { id: 'm3', caseId: 'c1', type: 'request_pending', status: 'active', appliesToActorIds: [], appliesToReliefIds: ['rel3'], createdByEventId: 'e3' },
      ],
    });
    inRouter(<ReliefsPanel state={state} />);
    const items = within(section('הסעדים')).getAllByRole('listitem').map((li) => li.textContent);
    expect(items[0]).toContain('אושר על ידי המשתמש');
    // Each measure by its own name, as the header names the one in force.
    expect(items[1]).toContain('צו ביניים — בתוקף');
    expect(items[2]).toContain('התחייבות צד (במקום צו) — בתוקף');
    expect(items[3]).not.toContain('בתוקף');
    expect(screen.queryByRole('link')).toBeNull();
  });
});

describe('DirectiveDependenciesPanel', () => {
  it('opens reduced above eight directives, which still shows all of up to ten', () => {
    inRouter(<DirectiveDependenciesPanel state={caseState(record, { directives: directives(9) })} />);
    const panel = section('תלויות בין הוראות');
    expect(within(panel).getAllByRole('listitem')).toHaveLength(9);
    fireEvent.click(within(panel).getByRole('button', { name: 'הצג הכל (9)' }));
    expect(within(panel).getByRole('button', { name: 'הצג רק שרשרת פעילה' })).toBeTruthy();
  });

  it('keeps only the active chain above ten until everything is asked for', () => {
    inRouter(<DirectiveDependenciesPanel state={caseState(record, { directives: directives(12) })} />);
    const panel = section('תלויות בין הוראות');
    // Open ones (even) and the fulfilled ones that depend directly on an open one (odd): all twelve here.
    expect(within(panel).getAllByRole('listitem')).toHaveLength(12);
    cleanup();
    const chain = directives(12).map((d, i) => ({ ...d, status: i < 2 ? ('open' as const) : ('fulfilled' as const) }));
    inRouter(<DirectiveDependenciesPanel state={caseState(record, { directives: chain })} />);
    const reduced = section('תלויות בין הוראות');
    expect(within(reduced).getAllByRole('listitem').map((li) => li.querySelector('.font-medium')?.textContent)).toEqual([
      'הוראה 0',
      'הוראה 1',
      'הוראה 2',
    ]);
    fireEvent.click(within(reduced).getByRole('button', { name: 'הצג הכל (12)' }));
    expect(within(reduced).getAllByRole('listitem')).toHaveLength(12);
  });

  it('shows nothing to toggle with eight', () => {
    inRouter(<DirectiveDependenciesPanel state={caseState(record, { directives: directives(8) })} />);
    expect(within(section('תלויות בין הוראות')).queryByRole('button')).toBeNull();
  });
});

describe('InterimStatePanel', () => {
  it('says there is no measure only when the case never had one', () => {
    inRouter(<InterimStatePanel state={caseState(record)} events={[]} />);
    expect(within(section('המצב הזמני כעת')).getByText('אין צו זמני פעיל.')).toBeTruthy();
  });

  it('shows the measure in force with its day, and on request how the measures followed one another', () => {
    const history = new History();
    history.filed({ interim: true });
    history.add('INTERIM_URGENT_ORDER_GRANTED', { id: 'urgent', targetIds: ['r1'], relatedReliefIds: ['rel1'], occurredAt: '2026-04-20' });
    history.add('INTERIM_ORDER_GRANTED', { id: 'order', targetIds: ['r1', 'r2'], relatedReliefIds: ['rel1'], supersedesEventIds: ['urgent'], occurredAt: '2026-04-28' });
    const state = history.state(makeCase('administrative_petition'));
    inRouter(<InterimStatePanel state={state} events={history.events} />);
    const panel = section('המצב הזמני כעת');
    expect(panel.textContent).toContain('צו ביניים — בתוקף');
    expect(panel.textContent).toContain('ניתן ביום 28.4.2026');
    expect(panel.textContent).toContain('חל על: משרד הפנים, עיריית חיפה');
    fireEvent.click(within(panel).getByRole('button', { name: 'הצג השתלשלות' }));
    const lines = within(panel).getAllByRole('listitem').map((li) => li.textContent);
    expect(lines).toContain('צו ביניים — פעיללגבי: סעד 1');
    expect(lines).toContain('צו ארעי — הוחלףלגבי: סעד 1הוחלף ב: צו ביניים');
  });

  it('says each measure\'s status in the gender of its name', () => {
    const history = new History();
    history.filed({ interim: true });
    history.add('PARTY_UNDERTAKING_RECORDED', { id: 'undertaking', actorIds: ['r1'], relatedReliefIds: ['rel1'] });
    history.add('INTERIM_ORDER_GRANTED', { id: 'order', targetIds: ['r1'], relatedReliefIds: ['rel1'], supersedesEventIds: ['undertaking'] });
    history.add('CASE_CONCLUDED');
    inRouter(<InterimStatePanel state={history.state(makeCase('administrative_petition'))} events={history.events} />);
    const panel = section('המצב הזמני כעת');
    fireEvent.click(within(panel).getByRole('button', { name: 'הצג השתלשלות' }));
    const lines = within(panel).getAllByRole('listitem').map((li) => li.textContent);
    expect(lines).toEqual([
      'בקשה לסעד זמני — פקעה עם סיום ההליךלגבי: סעד 1, סעד 2',
      'התחייבות צד (במקום צו) — הוחלפהלגבי: סעד 1הוחלפה ב: צו ביניים',
      'צו ביניים — פקע עם סיום ההליךלגבי: סעד 1',
    ]);
  });
});

describe('RecentEventsPanel and RespondentsPanel', () => {
  it('titles the latest events, falling back to the type label, and marks a moot relief confirmed by the user', () => {
    const history = new History();
    history.filed();
    history.add('HEARING_HELD');
    history.add('RELIEF_MARKED_MOOT_CONFIRMED', { relatedReliefIds: ['rel1'] });
    history.add('EXTENSION_GRANTED', { actorIds: ['r2'], payload: { newDueDate: '2026-07-01' } });
    history.add('SUPPLEMENT_FILED', { status: 'voided' });
    const state = history.state(makeCase('administrative_petition'));
    inRouter(<RecentEventsPanel state={state} events={history.events} />);
    const items = within(section('ציר הזמן')).getAllByRole('listitem').map((li) => li.firstChild?.textContent);
    expect(items).toEqual(['ארכה ניתנה עבור עיריית חיפה עד 1.7.2026', 'הסעד "סעד 1" התייתר', 'התקיים דיון']);
    expect(section('ציר הזמן').textContent).toContain('אושר על ידי המשתמש');
  });

  it('dates each event by the local day it was recorded on, not the day in UTC', () => {
    const history = new History();
    history.filed();
    // 00:30 in Israel on 1 July is still 30 June in UTC.
    history.add('HEARING_HELD', { recordedAt: '2026-06-30T21:30:00.000Z' });
    const state = history.state(makeCase('administrative_petition'));
    inRouter(<RecentEventsPanel state={state} events={history.events} />);
    const latest = within(section('ציר הזמן')).getAllByRole('listitem')[0]!;
    expect(latest.textContent).toContain('1.7.2026');
    expect(latest.textContent).not.toContain('30.6.2026');
  });

  it('names the respondent a party joined, or "?" when it is gone', () => {
    const history = new History();
    history.filed();
    history.responseOrdered('o1', ['r1', 'r2']);
    history.add('STATEMENT_OF_RESPONSE_FILED', { actorIds: ['r2'], relatedDirectiveIds: ['o1_directive'], payload: { joinedRespondentId: 'r1' } });
    const state: CaseState = history.state(makeCase('administrative_petition'));
    const { unmount } = inRouter(<RespondentsPanel state={state} events={history.events} />);
    expect(section('המשיבים').textContent).toContain('הצטרף לעמדת צד אחר — אין פעולה נדרשת ממנו (משרד הפנים)');
    unmount();
    const gone = { ...state, respondents: state.respondents.map((r) => (r.id === 'r2' ? { ...r, joinedRespondentId: 'r9' } : r)) };
    inRouter(<RespondentsPanel state={gone} events={history.events} />);
    expect(section('המשיבים').textContent).toContain('(?)');
  });
});

describe('CaseHeader in a browser', () => {
  it('says why a civil defence date cannot be computed and offers no document links', () => {
    const history = new History();
    history.filed();
    history.responseOrdered('o1', ['r1']);
    const state = history.state(makeCase('civil_claim'));
    inRouter(<CaseHeader state={state} events={history.events} onAddEvent={() => {}} />);
    const date = screen.getByText('מועד').nextSibling?.textContent;
    expect(date).toBe('לא ניתן לחשב — חסר מועד המצאת כתב התביעה');
    expect(screen.queryByRole('link', { name: /PDF|מסמכי התיק/ })).toBeNull();
  });

  it('gives a defence whose claim was not served only its earliest date, asserts no lateness, and offers to enter the service', () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2026-12-18T10:00:00+02:00'));
    const history = new History();
    history.filed();
    const defence = history.responseOrdered('o1', ['r1']);
    const state = history.state(makeCase('civil_claim', { filingDate: '2026-10-01' }));
    inRouter(
      <>
        <CaseHeader state={state} events={history.events} onAddEvent={() => {}} />
        <ActionRequiredPanel state={state} events={history.events} onSaved={() => {}} />
      </>,
    );
    const date = screen.getByText('מועד').nextSibling as HTMLElement;
    expect(date.textContent).toBe('לא לפני 2.12.2026המועד נספר מיום המצאת כתב התביעה, שטרם הוזןהזן את מועד ההמצאה');
    const row = section('דורש פעולה').querySelector(`li[data-directive-id="${defence}"]`) as HTMLElement;
    expect(row.textContent).toContain('לא לפני 2.12.2026');
    expect(row.textContent).toContain('המועד נספר מיום המצאת כתב התביעה, שטרם הוזן');
    expect(document.body.textContent).not.toMatch(/איחור|באיחור|תאריך צפוי/);
    expect(screen.queryByRole('button', { name: /ליומן/ })).toBeNull();
    // The header's button opens the case's details with the keyboard in the service date's field.
    fireEvent.click(within(date).getByRole('button', { name: 'הזן את מועד ההמצאה' }));
    const dialog = screen.getByRole('dialog', { name: 'עריכת פרטי הליך' });
    expect(document.activeElement).toBe(within(dialog).getByLabelText('מועד המצאת כתב התביעה לנתבע (לא חובה)'));
  });

  it('falls back to the headline with no directive open, without the responsible party or the date', () => {
    const history = new History();
    history.filed();
    inRouter(<CaseHeader state={history.state(makeCase('administrative_petition'))} events={history.events} onAddEvent={() => {}} />);
    expect(screen.getByText('פעולה הבאה').nextSibling?.textContent).toBe('אין הוראה הממתינה כרגע');
    expect(screen.queryByText('אחראי')).toBeNull();
    expect(screen.queryByText('מועד')).toBeNull();
    expect(screen.queryByRole('button', { name: /←$/ })).toBeNull();
  });
});

describe('"דורש פעולה" with personal dates', () => {
  it('dates the row by the respondent still to act, as the header does; the directive\'s own date stays in the table', () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2026-12-17T10:00:00+02:00'));
    // Respondent 1 filed; respondent 2 was given until 31.12; the order said 9.8, long past.
    const history = new History();
    history.filed();
    const response = history.responseOrdered('o1', ['r1', 'r2'], { newDueDate: '2026-08-09', newDueDateSource: 'explicit' });
    history.statement(response, ['r1']);
    history.extension(response, ['r2'], { newDueDate: '2026-12-31' });
    const state = history.state(makeCase('administrative_petition'));
    inRouter(
      <>
        <CaseHeader state={state} events={history.events} onAddEvent={() => {}} />
        <ActionRequiredPanel state={state} events={history.events} onSaved={() => {}} />
      </>,
    );
    const row = section('דורש פעולה').querySelector(`li[data-directive-id="${response}"]`) as HTMLElement;
    const dates = row.querySelector('h3')!.nextElementSibling as HTMLElement;
    expect(dates.textContent).toBe('31.12.2026בעוד 14 ימיםהמועד האישי של עיריית חיפה');
    expect(within(dates).getByText('בעוד 14 ימים').className).not.toContain('text-danger');
    expect(within(row).queryByText(/איחור/)).toBeNull();
    const cells = within(row)
      .getAllByRole('row')
      .slice(1)
      .map((tr) => [...tr.children].map((cell) => cell.textContent));
    expect(cells.map((c) => [c[0], c[3]])).toEqual([
      ['משרד הפנים', '9.8.2026'],
      ['עיריית חיפה', '31.12.2026'],
    ]);
    expect(screen.getByText('מועד').nextSibling?.textContent).toMatch(/^31\.12\.2026.*בעוד 14 ימים$/);
  });
});
