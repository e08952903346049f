// Keeps the row under the user's hand where it stands on the screen when the list's data changes
// beneath it (rows derived while the list fills in, or a write that reorders the list): the row holding
// the keyboard focus, else the row under the pointer. Rows that come in above it push the page's scroll
// position down by their height instead of pushing the row away from the pointer. A change the user
// made (another order, filter or search) is not held in place.

import { Component, type ReactNode, type RefObject } from 'react';

interface RowAnchorProps {
  /** The list's data: a change of it (with the same `view`) is held in place. */
  data: unknown;
  /** The order, filter and search the user chose: a change of it is not held in place. */
  view: string;
  /** The list element; its rows carry `data-window-key`. */
  listRef: RefObject<HTMLElement | null>;
  /** The key of the row under the pointer, if any. */
  pointerKey: string | undefined;
  /** Called after the page was scrolled to keep a row in place, before the frame is painted. */
  onScrolled: () => void;
  children: ReactNode;
}

interface Snapshot {
  key: string;
  top: number;
}

function rowOf(list: HTMLElement, key: string): HTMLElement | undefined {
  for (const child of list.children) {
    if (child instanceof HTMLElement && child.dataset.windowKey === key) return child;
  }
  return undefined;
}

/** The key of the row under the hand: the one holding the focus, else the one under the pointer. */
export function rowUnderHand(list: HTMLElement, pointerKey: string | undefined): string | undefined {
  const active = document.activeElement;
  if (active && list.contains(active)) {
    const item = active.closest<HTMLElement>('[data-window-key]');
    if (item?.dataset.windowKey !== undefined) return item.dataset.windowKey;
  }
  return pointerKey;
}

export class RowAnchor extends Component<RowAnchorProps> {
  override getSnapshotBeforeUpdate(previous: RowAnchorProps): Snapshot | null {
    const list = this.props.listRef.current;
    if (!list || previous.data === this.props.data || previous.view !== this.props.view) return null;
    const key = rowUnderHand(list, previous.pointerKey);
    const row = key === undefined ? undefined : rowOf(list, key);
    return key !== undefined && row ? { key, top: row.getBoundingClientRect().top } : null;
  }

  override componentDidUpdate(_previous: RowAnchorProps, _state: unknown, snapshot: Snapshot | null): void {
    const list = this.props.listRef.current;
    if (!snapshot || !list) return;
    const row = rowOf(list, snapshot.key);
    if (!row) return;
    const moved = row.getBoundingClientRect().top - snapshot.top;
    if (Math.abs(moved) < 0.5) return;
    window.scrollBy(0, moved);
    this.props.onScrolled();
  }

  override render(): ReactNode {
    return this.props.children;
  }
}
