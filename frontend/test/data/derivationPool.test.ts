// The home list's derivation pool and fill, with stand-in workers that answer through the worker's own
// message handler (over a real, in-memory IndexedDB): every batch comes back whole and derived as the
// page derives it, whichever worker runs it; a worker that cannot start, that stops, or that cannot
// derive a batch leaves the batch to the page; a closed pool derives nothing more; the batches cover
// exactly the missing cases.

import 'fake-indexeddb/auto';
import { beforeEach, describe, expect, it } from 'vitest';
import { browserDb, VelmoraDb } from '../../src/data/browserDb';
import { caseRepository } from '../../src/data/caseRepository';
import { browserBatches, fillBrowserRows, FIRST_SCREEN_ROWS, PAGE_FILL_LIMIT, readBrowserIndex, runFill, type DerivedListRow } from '../../src/data/caseListRows';
import { deriveBrowserBatch, handleDerivationRequest, type DerivationAnswer, type DerivationRequest } from '../../src/data/caseListSources';
import { createDerivationPool, PoolClosedError, type DerivationWorker } from '../../src/data/derivationPool';
import { orderedCase } from './listWritePaths';

/** What a stand-in worker does with a request: answer it, fail it, or never answer. */
type Behaviour = 'answer' | 'fail-batch' | 'crash' | 'silent';

interface StandIn extends DerivationWorker {
  requests: DerivationRequest[];
  terminated: boolean;
}

/** A worker that answers through the real handler, after a turn of the event loop, unless told otherwise. */
function standIn(behaviour: () => Behaviour): StandIn {
  const listeners: { message: ((event: MessageEvent<DerivationAnswer>) => void)[]; error: ((event: Event) => void)[] } = {
    message: [],
    error: [],
  };
  const worker: StandIn = {
    requests: [],
    terminated: false,
    postMessage(request) {
      worker.requests.push(request);
      const now = behaviour();
      setTimeout(() => {
        if (worker.terminated || now === 'silent') return;
        if (now === 'crash') {
          for (const listener of listeners.error) listener(new Event('error'));
          return;
        }
        const answer: Promise<DerivationAnswer> =
          now === 'fail-batch'
            ? Promise.resolve({ id: request.id, error: 'RangeError: out of memory' })
            : handleDerivationRequest(structuredClone(request), (name) => new VelmoraDb(name));
        void answer.then((data) => {
          if (!worker.terminated) for (const listener of listeners.message) listener({ data } as MessageEvent<DerivationAnswer>);
        });
      }, 0);
    },
    addEventListener(type: 'message' | 'error', listener: never) {
      (listeners[type] as unknown[]).push(listener);
    },
    terminate() {
      worker.terminated = true;
    },
  };
  return worker;
}

const CASE_COUNT = 12;

async function seedCases(count = CASE_COUNT): Promise<string[]> {
  const ids: string[] = [];
  for (let n = 0; n < count; n += 1) {
    const id = `case-${String(n).padStart(2, '0')}`;
    const day = String(1 + (n % 28)).padStart(2, '0');
    const { record, events } = orderedCase(id, `2026-06-${day}`, `2026-05-${day}T10:00:00.000Z`);
    await caseRepository.importCaseBundle(record, events);
    ids.push(id);
  }
  return ids;
}

const byCase = (rows: DerivedListRow[]) => [...rows].sort((a, b) => (a.caseId < b.caseId ? -1 : 1));

beforeEach(async () => {
  await caseRepository.deleteAllData();
});

describe('browserBatches', () => {
  const ids = Array.from({ length: 10 }, (_, i) => `c${i}`);

  it.each([
    { name: 'every case missing', missing: ids, size: 4, batches: [['c0', 'c1', 'c2', 'c3'], ['c4', 'c5', 'c6', 'c7'], ['c8', 'c9']], dense: [true, true, true] },
    { name: 'a few cases far apart', missing: ['c0', 'c9'], size: 4, batches: [['c0', 'c9']], dense: [false] },
    { name: 'runs with holes', missing: ['c1', 'c2', 'c4', 'c8', 'c9'], size: 3, batches: [['c1', 'c2', 'c4'], ['c8', 'c9']], dense: [true, true] },
    { name: 'nothing missing', missing: [], size: 3, batches: [], dense: [] },
  ])('$name: each missing case in exactly one batch, in key order', ({ missing, size, batches, dense }) => {
    const planned = browserBatches(ids, missing, size);
    expect(planned.map((batch) => batch.caseIds)).toEqual(batches);
    expect(planned.map((batch) => batch.dense)).toEqual(dense);
  });
});

describe('the derivation pool', () => {
  it('derives every batch in the workers exactly as the page derives it', async () => {
    const ids = await seedCases();
    const workers: StandIn[] = [];
    const pool = createDerivationPool(3, () => {
      const worker = standIn(() => 'answer');
      workers.push(worker);
      return worker;
    });
    const batches = browserBatches(ids, ids, 4);
    const rows = (await Promise.all(batches.map((batch) => pool.derive({ kind: 'browser', db: browserDb(), batch })))).flat();
    expect(byCase(rows)).toEqual(byCase(await deriveBrowserBatch(browserDb(), { caseIds: ids, dense: true })));
    expect(workers).toHaveLength(3);
    expect(workers.map((worker) => worker.requests.length)).toEqual([1, 1, 1]);
    pool.close();
    expect(workers.every((worker) => worker.terminated)).toBe(true);
  });

  it.each<[string, Behaviour[]]>([
    ['a worker that cannot derive its batch', ['fail-batch', 'answer']],
    ['a worker that stops', ['crash', 'answer']],
    ['every worker stopping', ['crash', 'crash']],
  ])('%s leaves the batch to the page, and every row still comes', async (_name, behaviours) => {
    const ids = await seedCases();
    let started = 0;
    const pool = createDerivationPool(behaviours.length, () => {
      const behaviour = behaviours[started++]!;
      return standIn(() => behaviour);
    });
    const rows: DerivedListRow[] = [];
    const fill = runFill(browserBatches(ids, ids, 3), (batch) => pool.derive({ kind: 'browser', db: browserDb(), batch }), pool.size, (batch) => rows.push(...batch));
    await fill.done;
    expect(byCase(rows)).toEqual(byCase(await deriveBrowserBatch(browserDb(), { caseIds: ids, dense: true })));
  });

  it('derives on the page when no worker can be started', async () => {
    const ids = await seedCases(3);
    const pool = createDerivationPool(4, () => {
      throw new Error('workers are not allowed here');
    });
    const rows = await pool.derive({ kind: 'browser', db: browserDb(), batch: { caseIds: ids, dense: true } });
    expect(rows.map((row) => row.caseId)).toEqual(ids);
  });

  it('fails the batches still waiting or under way when it is closed, and derives nothing after', async () => {
    const ids = await seedCases(4);
    const worker = standIn(() => 'silent');
    const pool = createDerivationPool(1, () => worker);
    const underWay = pool.derive({ kind: 'browser', db: browserDb(), batch: { caseIds: ids.slice(0, 2), dense: true } });
    const waiting = pool.derive({ kind: 'browser', db: browserDb(), batch: { caseIds: ids.slice(2), dense: true } });
    pool.close();
    await expect(underWay).rejects.toBeInstanceOf(PoolClosedError);
    await expect(waiting).rejects.toBeInstanceOf(PoolClosedError);
    await expect(pool.derive({ kind: 'browser', db: browserDb(), batch: { caseIds: ids, dense: true } })).rejects.toBeInstanceOf(PoolClosedError);
    expect(worker.terminated).toBe(true);
  });
});

describe('a fill', () => {
  it('hands over the rows of each batch as it comes, and nothing after it is stopped', async () => {
    const release: (() => void)[] = [];
    const handed: string[][] = [];
    const derive = (batch: string[]) =>
      new Promise<DerivedListRow[]>((resolve) => release.push(() => resolve(batch.map((caseId) => ({ caseId }) as DerivedListRow))));
    const fill = runFill([['a'], ['b'], ['c'], ['d']], derive, 2, (rows) => handed.push(rows.map((row) => row.caseId)));
    // Two at a time.
    await Promise.resolve();
    expect(release).toHaveLength(2);
    release[1]!();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(handed).toEqual([['b']]);
    expect(release).toHaveLength(3);
    fill.cancel();
    release[0]!();
    release[2]!();
    await fill.done;
    expect(handed).toEqual([['b']]);
    expect(release).toHaveLength(3);
  });

  it('stops at the first failure and reports it', async () => {
    let calls = 0;
    const fill = runFill(
      [['a'], ['b'], ['c']],
      async () => {
        calls += 1;
        if (calls === 1) throw new Error('the store could not be read');
        return [];
      },
      1,
      () => {},
    );
    await expect(fill.done).rejects.toThrow('the store could not be read');
    expect(calls).toBe(1);
  });

  it('of many missing rows derives the first screen on the page before a worker starts, and each missing row once', async () => {
    const ids = await seedCases(PAGE_FILL_LIMIT + FIRST_SCREEN_ROWS + 5);
    const index = await readBrowserIndex(browserDb(), 'stamp');
    // Every third case is kept, so the missing ones are not one run.
    const missing = ids.filter((_id, at) => at % 3 !== 0);
    let started = 0;
    const handed: { rows: string[]; workersStarted: number }[] = [];
    const makePool = () =>
      createDerivationPool(2, () => {
        started += 1;
        return standIn(() => 'answer');
      });
    await fillBrowserRows(browserDb(), index, missing, (batch) => handed.push({ rows: batch.map((row) => row.caseId), workersStarted: started }), makePool).done;
    expect(handed[0]).toEqual({ rows: missing.slice(0, FIRST_SCREEN_ROWS), workersStarted: 0 });
    expect(started).toBe(2);
    const all = handed.flatMap((batch) => batch.rows);
    expect(all).toHaveLength(missing.length);
    expect([...all].sort()).toEqual(missing);
  });

  it('of many missing rows goes through a pool; of a few, on the page', async () => {
    const ids = await seedCases(PAGE_FILL_LIMIT + 5);
    const index = await readBrowserIndex(browserDb(), 'stamp');
    for (const [missing, pooled] of [
      [ids, true],
      [ids.slice(0, PAGE_FILL_LIMIT), false],
    ] as const) {
      let made = 0;
      const rows: DerivedListRow[] = [];
      const makePool = () => {
        made += 1;
        return createDerivationPool(2, () => standIn(() => 'answer'));
      };
      await fillBrowserRows(browserDb(), index, missing, (batch) => rows.push(...batch), makePool).done;
      expect(made).toBe(pooled ? 1 : 0);
      expect(rows.map((row) => row.caseId).sort()).toEqual([...missing].sort());
    }
  });
});
