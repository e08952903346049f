// A pool of workers that derive the home list's rows in browser mode (caseListWorker; inside the window
// the page derives them itself, caseListRows), by default one per core and at most eight, so that a list
// whose every row must be derived (the first load after an install or a change of the rules) is derived
// in parallel and off the page's thread. Where no worker can run (no Worker in this engine, a worker that
// fails to start, a batch a worker could not derive) the batch is derived on the page instead: a row is
// never lost to the pool.

import type { VelmoraDb } from './browserDb';
import { handleDerivationRequest, type DerivationAnswer, type DerivationRequest, type BrowserBatch, type DerivedListRow } from './caseListSources';

/** The most workers a pool starts. */
export const MAX_WORKERS = 8;

/** What one batch asks for: a browser-mode batch read from `db`. */
export interface DerivationWork {
  kind: 'browser';
  db: VelmoraDb;
  batch: BrowserBatch;
}

/** What the pool needs of a worker (a real one, or a stand-in in tests). */
export interface DerivationWorker {
  postMessage(message: DerivationRequest): void;
  addEventListener(type: 'message', listener: (event: MessageEvent<DerivationAnswer>) => void): void;
  addEventListener(type: 'error', listener: (event: Event) => void): void;
  terminate(): void;
}

export type StartWorker = () => DerivationWorker;

export interface DerivationPool {
  /** How many batches it derives at once. */
  readonly size: number;
  /** The rows of one batch. */
  derive(work: DerivationWork): Promise<DerivedListRow[]>;
  /** Stops the workers; batches not yet derived fail with `PoolClosedError`. */
  close(): void;
}

function startModuleWorker(): DerivationWorker {
  return new Worker(new URL('./caseListWorker.ts', import.meta.url), { type: 'module', name: 'case-list' }) as DerivationWorker;
}

/** One worker per core, at most eight; none where the engine has no workers. */
export function defaultPoolSize(): number {
  if (typeof Worker === 'undefined') return 0;
  const cores = typeof navigator !== 'undefined' ? navigator.hardwareConcurrency : 0;
  return Math.max(1, Math.min(MAX_WORKERS, Number.isFinite(cores) && cores > 0 ? cores : 2));
}

/** Derives one batch on the page's own thread. */
async function deriveOnPage(work: DerivationWork): Promise<DerivedListRow[]> {
  const request: DerivationRequest = { id: 0, kind: 'browser', dbName: work.db.name, batch: work.batch };
  const answer = await handleDerivationRequest(request, () => work.db);
  if ('error' in answer) throw new Error(answer.error);
  return answer.rows;
}

/** The failure of a batch that was still waiting or under way when its pool was closed. */
export class PoolClosedError extends Error {
  constructor() {
    super('the derivation pool was closed');
    this.name = 'PoolClosedError';
  }
}

interface Pending {
  work: DerivationWork;
  resolve: (rows: DerivedListRow[]) => void;
  reject: (failure: unknown) => void;
}

interface Slot {
  worker: DerivationWorker;
  /** The batch it is deriving, by request id. */
  busy?: { id: number; pending: Pending };
}

/**
 * A pool of `size` workers, started when the first batch comes. With a size of 0 every batch is derived
 * on the page (one at a time, in the order they come).
 */
export function createDerivationPool(size: number = defaultPoolSize(), startWorker: StartWorker = startModuleWorker): DerivationPool {
  const slots: Slot[] = [];
  const queue: Pending[] = [];
  let nextId = 1;
  let started = false;
  let closed = false;

  const onPage = (pending: Pending) => {
    deriveOnPage(pending.work).then(pending.resolve, pending.reject);
  };

  const retire = (slot: Slot) => {
    const at = slots.indexOf(slot);
    if (at >= 0) slots.splice(at, 1);
    slot.worker.terminate();
    // What it held, and everything still waiting if it was the last, is derived on the page.
    if (slot.busy) onPage(slot.busy.pending);
    if (slots.length === 0) for (const pending of queue.splice(0)) onPage(pending);
  };

  const dispatch = () => {
    for (const slot of slots) {
      if (slot.busy || queue.length === 0) continue;
      const pending = queue.shift()!;
      const id = nextId++;
      slot.busy = { id, pending };
      const { work } = pending;
      const request: DerivationRequest = { id, kind: 'browser', dbName: work.db.name, batch: work.batch };
      slot.worker.postMessage(request);
    }
  };

  const start = () => {
    started = true;
    for (let i = 0; i < size; i += 1) {
      let worker: DerivationWorker;
      try {
        worker = startWorker();
      } catch {
        break;
      }
      const slot: Slot = { worker };
      worker.addEventListener('message', (event: MessageEvent<DerivationAnswer>) => {
        const answer = event.data;
        const busy = slot.busy;
        if (!busy || answer.id !== busy.id) return;
        slot.busy = undefined;
        if ('error' in answer) onPage(busy.pending);
        else busy.pending.resolve(answer.rows);
        dispatch();
      });
      // A worker that cannot load its script, or that stops, leaves the pool.
      worker.addEventListener('error', () => retire(slot));
      slots.push(slot);
    }
  };

  return {
    size: Math.max(1, size),
    derive(work) {
      return new Promise<DerivedListRow[]>((resolve, reject) => {
        const pending = { work, resolve, reject };
        if (closed) {
          reject(new PoolClosedError());
          return;
        }
        if (size === 0) {
          onPage(pending);
          return;
        }
        if (!started) start();
        if (slots.length === 0) {
          onPage(pending);
          return;
        }
        queue.push(pending);
        dispatch();
      });
    },
    close() {
      closed = true;
      for (const slot of slots.splice(0)) {
        slot.worker.terminate();
        slot.busy?.pending.reject(new PoolClosedError());
      }
      for (const pending of queue.splice(0)) pending.reject(new PoolClosedError());
    },
  };
}
