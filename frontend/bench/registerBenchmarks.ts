// The benchmark interface moved between Vitest releases: a module-level `bench` in one, a `bench` in the
// test context in the other. Registers a group of runs, compared side by side, with whichever the
// installed release offers.

import * as vitest from 'vitest';

type ModuleBench = (name: string, fn: () => void) => void;
type ContextBench = ((name: string, fn: () => void) => unknown) & { compare: (...runs: unknown[]) => Promise<unknown> };

export function registerBenchmarks(group: string, runs: readonly (readonly [string, () => void])[]): void {
  const moduleBench = (vitest as unknown as { bench?: ModuleBench }).bench;
  if (typeof moduleBench === 'function') {
    vitest.describe(group, () => {
      for (const [name, fn] of runs) moduleBench(name, fn);
    });
  } else {
    vitest.test(group, async (context) => {
      const { bench } = context as unknown as { bench: ContextBench };
      await bench.compare(...runs.map(([name, fn]) => bench(name, fn)));
    });
  }
}
