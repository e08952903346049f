// In-page listeners that reload whenever the desktop repositories report a stored change.
// Listeners only start their own asynchronous reload and return; they must not throw.

export type DataChangeListener = () => void;

const listeners = new Set<DataChangeListener>();

export function onDataChanged(listener: DataChangeListener): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

export function notifyDataChanged(): void {
  for (const listener of [...listeners]) listener();
}

export const dataChangeBus = { onDataChanged, notifyDataChanged };

/**
 * Starts `load` now and again after every stored change. Loads may overlap: `isCurrent` tells a load
 * whether it is still the latest one started and not stopped, so only that one lands. Gives the stop.
 */
export function loadOnEveryChange(load: (isCurrent: () => boolean) => void): () => void {
  let finished = false;
  let latest = 0;
  const start = () => {
    const ticket = ++latest;
    load(() => !finished && ticket === latest);
  };
  start();
  const unsubscribe = onDataChanged(start);
  return () => {
    finished = true;
    unsubscribe();
  };
}
