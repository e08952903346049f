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
