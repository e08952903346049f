// @vitest-environment jsdom
// How long the case page takes to show a long case (500 events, 40 court directives) in jsdom, with
// and without deriving the state first (the page derives once per load). jsdom builds a document many
// times slower than a browser: the figure against the goal is the one of casePageBrowser.bench.mjs.

import { registerBenchmarks } from './registerBenchmarks';
import { createElement } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { flushSync } from 'react-dom';
import { MemoryRouter } from 'react-router';
import { deriveCaseState } from '../src/domain/deriveCaseState';
import { CaseStateView } from '../src/pages/CaseStatePage';
import { buildLongCase } from './longCase.mjs';

const { caseRecord: record, events } = buildLongCase();
const state = deriveCaseState(record, events);
if (state.directives.length !== 40) throw new Error(`expected 40 directives, got ${state.directives.length}`);

const host = document.createElement('div');
document.body.append(host);
let root: Root | undefined;

function renderPage(caseState = state) {
  root?.unmount();
  root = createRoot(host);
  flushSync(() => {
    root!.render(createElement(MemoryRouter, null, createElement(CaseStateView, { state: caseState, events })));
  });
}

const runs: [string, () => void][] = [
  ['case page of 500 events and 40 directives: render', () => renderPage()],
  ['case page of 500 events and 40 directives: derive and render', () => renderPage(deriveCaseState(record, events))],
];

registerBenchmarks('CaseStatePage', runs);
