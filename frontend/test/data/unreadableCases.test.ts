// A case record or history that the home list cannot make a row of (a record without a name, a name
// that is no text, an unknown kind of proceeding, a history the rules cannot replay, an event whose
// time is no text) stands in the list as a placeholder, in both modes and in the derivation workers,
// and every other case keeps its own row. A placeholder is never kept: the next load derives it again,
// so a mended record shows its row at once.

import 'fake-indexeddb/auto';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { browserDb } from '../../src/data/browserDb';
import { caseRepository } from '../../src/data/caseRepository';
import { desktopCaseRepository } from '../../src/data/caseRepositoryDesktop';
import { keepBrowserRows, keepDesktopRows, loadBrowserList, loadDesktopList } from '../../src/data/caseListRows';
import { handleDerivationRequest } from '../../src/data/caseListSources';
import { isUnreadableRow, type CaseListRow } from '../../src/domain/caseSummary';
import type { CaseEvent, CaseRecord } from '../../src/domain/types';
import { caseEvent, caseRecord } from '../fixtures/cases';
import { installFakeBridge, removeFakeBridge } from './fakeBridge';
import { fakeCore, type FakeCore } from './fakeCore';
import { freshRows, LIST_NOW, seed } from './listWritePaths';

const STAMP = 'stamp-now';
const DAMAGED = 'case-damaged';

/** How a record or its history is damaged, and the name its placeholder carries (none when unreadable). */
const DAMAGES: readonly (readonly [string, { record: CaseRecord; events: CaseEvent[] }, string | undefined])[] = [
  ['a record without a name', { record: withoutAlias(caseRecord(DAMAGED)), events: [caseEvent('d-1', DAMAGED)] }, undefined],
  ['a name that is not text', { record: { ...caseRecord(DAMAGED), alias: 42 as never }, events: [caseEvent('d-1', DAMAGED)] }, undefined],
  ['an unknown kind of proceeding', { record: { ...caseRecord(DAMAGED), procedureType: 'criminal' as never }, events: [caseEvent('d-1', DAMAGED)] }, `הליך ${DAMAGED}`],
  [
    'a history the rules cannot replay',
    {
      record: caseRecord(DAMAGED),
      events: [caseEvent('d-1', DAMAGED, { payload: { initialSetup: { petitioners: [null], respondents: [], reliefs: [] } as never } })],
    },
    `הליך ${DAMAGED}`,
  ],
  ['an event whose time is not text', { record: caseRecord(DAMAGED), events: [caseEvent('d-1', DAMAGED, { recordedAt: 5 as never })] }, `הליך ${DAMAGED}`],
];

function withoutAlias(record: CaseRecord): CaseRecord {
  const { alias: _alias, ...rest } = record;
  return rest as CaseRecord;
}

/** The list holds the placeholder first, then exactly the other cases' fresh rows. */
async function expectPlaceholderBesideTheRest(rows: CaseListRow[], name: string | undefined, fresh: CaseListRow[]) {
  const placeholder = rows[0]!;
  expect(isUnreadableRow(placeholder)).toBe(true);
  expect(placeholder).toEqual(name === undefined ? { id: DAMAGED, unreadable: true } : { id: DAMAGED, unreadable: true, alias: name });
  expect(rows.slice(1)).toEqual(fresh);
}

describe('in a browser', () => {
  beforeEach(async () => {
    await caseRepository.deleteAllData();
    await seed(caseRepository);
  });

  it.each(DAMAGES)('%s: a placeholder, the other rows whole, and nothing kept for it', async (_name, damaged, name) => {
    const fresh = await freshRows(caseRepository, LIST_NOW);
    // Stored as a script would store it: straight into the stores, past every form.
    await browserDb().cases.put(damaged.record);
    await browserDb().events.bulkPut(damaged.events);
    const first = await loadBrowserList(browserDb(), STAMP, LIST_NOW);
    await expectPlaceholderBesideTheRest(first.cases, name, fresh);
    expect(await keepBrowserRows(browserDb(), STAMP, first.derived)).toBe(fresh.length);
    // The next load reads the others' kept rows and derives the placeholder alone again.
    const second = await loadBrowserList(browserDb(), STAMP, LIST_NOW);
    expect(second.derived.map((row) => row.caseId)).toEqual([DAMAGED]);
    await expectPlaceholderBesideTheRest(second.cases, name, fresh);
  });

  it('a derivation worker answers a batch holding a damaged case with its rows, the placeholder among them', async () => {
    await browserDb().cases.put(withoutAlias(caseRecord(DAMAGED)));
    const answer = await handleDerivationRequest(
      { id: 1, kind: 'browser', dbName: browserDb().name, batch: { caseIds: ['case-a', DAMAGED], dense: false } },
      () => browserDb(),
    );
    expect('rows' in answer && answer.rows.map((row) => [row.caseId, isUnreadableRow(row.summary)])).toEqual([
      ['case-a', false],
      [DAMAGED, true],
    ]);
  });

  it('a mended record shows its row at the next load', async () => {
    await browserDb().cases.put(withoutAlias(caseRecord(DAMAGED)));
    await browserDb().events.put(caseEvent('d-1', DAMAGED));
    expect(isUnreadableRow((await loadBrowserList(browserDb(), STAMP, LIST_NOW)).cases[0]!)).toBe(true);
    await caseRepository.updateCase(caseRecord(DAMAGED));
    const rows = (await loadBrowserList(browserDb(), STAMP, LIST_NOW)).cases;
    expect(rows.some(isUnreadableRow)).toBe(false);
    expect(rows).toEqual(await freshRows(caseRepository, LIST_NOW));
  });
});

describe('inside the window', () => {
  let core: FakeCore;

  beforeEach(async () => {
    core = fakeCore();
    installFakeBridge((command, args) => core.handle(command, args));
    await seed(desktopCaseRepository);
  });
  afterEach(() => removeFakeBridge());

  it.each(DAMAGES)('%s: a placeholder, the other rows whole, and nothing kept for it', async (_name, damaged, name) => {
    const fresh = await freshRows(desktopCaseRepository, LIST_NOW);
    // The core takes any record whose id and creation time are text, and any event whose ids and time are.
    core.cases.set(DAMAGED, damaged.record);
    core.revisions.set(DAMAGED, 1000);
    for (const event of damaged.events) core.events.set(event.id, event);
    const first = await loadDesktopList(STAMP, LIST_NOW);
    await expectPlaceholderBesideTheRest(first.cases, name, fresh);
    expect(await keepDesktopRows(STAMP, first.derived)).toBe(fresh.length);
    expect(core.kept.has(DAMAGED)).toBe(false);
    const second = await loadDesktopList(STAMP, LIST_NOW);
    expect(second.derived.map((row) => row.caseId)).toEqual([DAMAGED]);
    await expectPlaceholderBesideTheRest(second.cases, name, fresh);
  });
});
