// The home list inside the window, over a core in memory that keeps the real core's revision rule: one
// command gives every row, the rows derived by a load are handed back, and after every write path the
// list equals rows derived afresh from the stored events. Rows kept under another stamp, damaged rows,
// and rows handed back after a write fell in between are derived again, never shown.

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as documentsApi from '../../src/data/documentsApi';
import { desktopCaseRepository } from '../../src/data/caseRepositoryDesktop';
import { readStoredEventsFromCore } from '../../src/backup/storedEvents';
import { keepDesktopRows, loadDesktopList } from '../../src/data/caseListRows';
import { installFakeBridge, removeFakeBridge, type BridgeCall } from './fakeBridge';
import { fakeCore, type FakeCore } from './fakeCore';
import { expectFreshAfterWrite, freshRows, LIST_NOW, seed, WRITE_PATHS } from './listWritePaths';

// The demo reset writes through the repository the screens use: here, the window's.
vi.mock('../../src/data/caseRepository', async () => ({
  caseRepository: (await import('../../src/data/caseRepositoryDesktop')).desktopCaseRepository,
}));

const STAMP = 'stamp-now';
const repo = desktopCaseRepository;
const deps = { cases: repo, storedEvents: readStoredEventsFromCore, documents: documentsApi };
let core: FakeCore;
let calls: BridgeCall[];

beforeEach(() => {
  core = fakeCore();
  calls = installFakeBridge((command, args) => core.handle(command, args));
});
afterEach(() => removeFakeBridge());

async function list(stamp = STAMP) {
  const load = await loadDesktopList(stamp, LIST_NOW);
  const kept = await keepDesktopRows(stamp, load.derived);
  return { rows: load.cases, derivedIds: load.derived.map((row) => row.caseId).sort(), kept };
}

const commandsOf = (from: number) => calls.slice(from).map((call) => call.command);

describe('home list rows kept by the core', () => {
  it('loads the index in one command, reads the missing rows\' sources in one more, hands the derived rows back, and the next load derives nothing', async () => {
    await seed(repo);
    const start = calls.length;
    const first = await list();
    expect(commandsOf(start)).toEqual(['get_case_list_rows', 'get_case_list_sources', 'put_case_list_summaries']);
    expect(first.rows).toEqual(await freshRows(repo));
    expect(first.kept).toBe(4);
    const again = calls.length;
    const second = await list();
    expect(commandsOf(again)).toEqual(['get_case_list_rows']);
    expect(second.rows).toEqual(first.rows);
  });

  it('shows the row the core kept (the loads really read what was kept)', async () => {
    await seed(repo);
    await list();
    const row = core.kept.get('case-a')!;
    core.kept.set('case-a', { ...row, summary: { ...(row.summary as object), alias: 'נשמר' } });
    expect((await list()).rows.find((r) => r.id === 'case-a')!.alias).toBe('נשמר');
  });

  const paths = WRITE_PATHS.map((path) => [path.name, path.write] as const);

  it.each(paths)('after "%s" the list equals a fresh derivation', async (_name, write) => {
    await expectFreshAfterWrite(list, repo, deps, write);
  });

  it.each(paths)('a row derived before "%s" and handed back after it is refused', async (_name, write) => {
    await seed(repo);
    const load = await loadDesktopList(STAMP, LIST_NOW);
    await write(repo, deps);
    await keepDesktopRows(STAMP, load.derived);
    expect((await list()).rows).toEqual(await freshRows(repo));
  });

  it('derives again every row kept under another stamp', async () => {
    await seed(repo);
    await list('stamp-old');
    for (const [caseId, row] of core.kept) core.kept.set(caseId, { ...row, summary: { ...(row.summary as object), stageLabel: 'כלל ישן' } });
    const load = await list();
    expect(load.derivedIds).toHaveLength(4);
    expect(load.rows).toEqual(await freshRows(repo));
  });

  it('reads the sources of a case whose kept row is damaged, shows the row derived from them, and keeps it whole', async () => {
    await seed(repo);
    await list();
    const row = core.kept.get('case-b')!;
    core.kept.set('case-b', { ...row, summary: { ...(row.summary as object), liveReliefCount: 'שלוש' } });
    const start = calls.length;
    const load = await list();
    expect(calls.slice(start).map((call) => [call.command, call.args.caseIds])).toEqual([
      ['get_case_list_rows', undefined],
      ['get_case_list_sources', ['case-b']],
      ['put_case_list_summaries', undefined],
    ]);
    expect(load.derivedIds).toEqual(['case-b']);
    expect(load.rows).toEqual(await freshRows(repo));
    expect((await list()).derivedIds).toEqual([]);
  });

  it('hands back at most one batch per command', async () => {
    await seed(repo);
    const load = await loadDesktopList(STAMP, LIST_NOW);
    const many = Array.from({ length: 4500 }, (_, i) => ({ ...load.derived[0]!, caseId: `none-${i}` }));
    const start = calls.length;
    expect(await keepDesktopRows(STAMP, [...load.derived, ...many])).toBe(4);
    expect(calls.slice(start).map((call) => (call.args.summaries as unknown[]).length)).toEqual([2000, 2000, 504]);
  });
});
