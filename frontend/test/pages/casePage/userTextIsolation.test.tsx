// @vitest-environment jsdom
// Names the user typed in Latin letters (a trailing period, brackets, digits) printed inside the Hebrew
// sentences of the case page: each name sits in an element of its own direction, never in one run with
// its neighbour or with the sentence, and the Hebrew around it reads as before.
import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, render } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import type { ReactNode } from 'react';
import type { CaseEvent, CaseState } from '../../../src/domain/types';
import { ActionRequiredPanel } from '../../../src/pages/casePage/ActionRequiredPanel';
import { CaseHeader } from '../../../src/pages/casePage/CaseHeader';
import { DirectiveDependenciesPanel } from '../../../src/pages/casePage/DirectiveDependenciesPanel';
import { InterimStatePanel } from '../../../src/pages/casePage/InterimStatePanel';
import { ReliefsPanel } from '../../../src/pages/casePage/ReliefsPanel';
import { RespondentsPanel } from '../../../src/pages/casePage/RespondentsPanel';
import { History, makeCase } from '../../domain/fixtures/directiveCase';

afterEach(() => cleanup());

const ACME = 'Acme Ltd.';
const MINISTRY = 'Ministry of Interior (ISR)';
const RELIEF = 'Relief 2 (a).';
const ALIAS = 'Acme v. State 2024';
const DIRECTIVE = 'Reply 3.';

/** A petition against two respondents with Latin names, an interim order over both, and an order to respond to both. */
function latinCase(): { state: CaseState; events: CaseEvent[] } {
  const history = new History();
  history.filed({ interim: true });
  history.add('INTERIM_ORDER_GRANTED', { targetIds: ['r1', 'r2'], relatedReliefIds: ['rel1'], occurredAt: '2026-04-28' });
  history.responseOrdered('o1', ['r1', 'r2']);
  const derived = history.state(makeCase('administrative_petition', { alias: ALIAS, courtGeneral: 'Tel Aviv 7' }));
  const names: Record<string, string> = { r1: ACME, r2: MINISTRY };
  const state: CaseState = {
    ...derived,
    respondents: derived.respondents.map((r) => ({ ...r, label: names[r.id] ?? r.label })),
    reliefs: derived.reliefs.map((r) => (r.id === 'rel1' ? { ...r, label: RELIEF } : r)),
    directives: derived.directives.map((d) => ({ ...d, label: DIRECTIVE })),
  };
  return { state, events: history.events };
}

function isolated(root: HTMLElement): string[] {
  return Array.from(root.querySelectorAll('bdi, [dir="auto"]')).map((el) => el.textContent ?? '');
}

const cases: {
  name: string;
  draw: (state: CaseState, events: CaseEvent[]) => ReactNode;
  names: string[];
  /** Text the way the user reads it, with the names in place: the Hebrew around them is what it was. */
  sentences: string[];
}[] = [
  {
    name: 'the case header: alias, court, next action and who owes it',
    draw: (state, events) => <CaseHeader state={state} events={events} onAddEvent={() => {}} />,
    names: [ALIAS, 'Tel Aviv 7', DIRECTIVE, ACME, MINISTRY],
    sentences: [`אחראי${ACME}, ${MINISTRY}`, `פעולה הבאה${DIRECTIVE}`],
  },
  {
    name: 'the respondents',
    draw: (state, events) => <RespondentsPanel state={state} events={events} />,
    names: [ACME, MINISTRY],
    sentences: [],
  },
  {
    name: 'the reliefs',
    draw: (state) => <ReliefsPanel state={state} />,
    names: [RELIEF],
    sentences: ['צו ביניים — בתוקף'],
  },
  {
    name: 'the interim measure in force',
    draw: (state, events) => <InterimStatePanel state={state} events={events} />,
    names: [ACME, MINISTRY, RELIEF],
    sentences: [`חל על: ${ACME}, ${MINISTRY}`, `לגבי: ${RELIEF}`],
  },
  {
    name: 'what must be filed, party by party',
    draw: (state, events) => <ActionRequiredPanel state={state} events={events} onSaved={() => {}} />,
    names: [DIRECTIVE, ACME, MINISTRY],
    sentences: [],
  },
  {
    name: 'the chains of directives',
    draw: (state) => <DirectiveDependenciesPanel state={state} />,
    names: [DIRECTIVE, ACME, MINISTRY],
    sentences: [`אחראי: ${ACME}, ${MINISTRY}`],
  },
];

describe('user-typed names inside Hebrew sentences', () => {
  it.each(cases)('$name', ({ draw, names, sentences }) => {
    const { state, events } = latinCase();
    const { container } = render(<MemoryRouter>{draw(state, events)}</MemoryRouter>);
    const runs = isolated(container);
    for (const name of names) expect(runs, name).toContain(name);
    // No isolated run holds two names at once (a list joined into one run reorders as a whole).
    for (const run of runs) expect(names.filter((name) => run.includes(name)).length, run).toBeLessThanOrEqual(1);
    for (const sentence of sentences) expect(container.textContent).toContain(sentence);
  });
});
