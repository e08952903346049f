// How every "⋯" menu behaves: it opens with the keyboard on its first item; Up and Down move through
// its items (round the ends), Home and End go to the first and last; Escape closes it and gives the
// keyboard back to its button, and so does a press anywhere outside the menu and its button (without
// taking the keyboard). Down or Up on the closed button opens it. While `busy` (a deletion under
// way) the menu stays open.

import { useEffect, useRef, type KeyboardEvent, type RefObject } from 'react';

export interface MenuOptions {
  open: boolean;
  onClose: () => void;
  /** Opens the menu from its button (Down or Up); without it those keys do nothing there. */
  onOpen?: () => void;
  menuRef: RefObject<HTMLElement | null>;
  buttonRef: RefObject<HTMLElement | null>;
  busy?: boolean;
}

const ITEMS = '[role="menuitem"]:not([disabled])';

function menuItems(menu: HTMLElement | null): HTMLElement[] {
  return [...(menu?.querySelectorAll<HTMLElement>(ITEMS) ?? [])];
}

/** The keydown handler for both the menu's button and the menu. */
export function useMenu({ open, onClose, onOpen, menuRef, buttonRef, busy = false }: MenuOptions): (event: KeyboardEvent) => void {
  const latest = useRef({ onClose, busy });
  useEffect(() => {
    latest.current = { onClose, busy };
  }, [onClose, busy]);

  // Opened, the keyboard moves onto the first item.
  useEffect(() => {
    if (open) menuItems(menuRef.current)[0]?.focus();
  }, [open, menuRef]);

  useEffect(() => {
    if (!open) return;
    const onPointerDown = (event: PointerEvent) => {
      const target = event.target as Node | null;
      if (target && (menuRef.current?.contains(target) || buttonRef.current?.contains(target))) return;
      if (!latest.current.busy) latest.current.onClose();
    };
    document.addEventListener('pointerdown', onPointerDown, true);
    return () => document.removeEventListener('pointerdown', onPointerDown, true);
  }, [open, menuRef, buttonRef]);

  return (event: KeyboardEvent) => {
    if (!open) {
      if ((event.key === 'ArrowDown' || event.key === 'ArrowUp') && onOpen && event.target === buttonRef.current) {
        event.preventDefault();
        onOpen();
      }
      return;
    }
    if (event.key === 'Escape') {
      event.preventDefault();
      if (latest.current.busy) return;
      latest.current.onClose();
      buttonRef.current?.focus();
      return;
    }
    const items = menuItems(menuRef.current);
    if (items.length === 0) return;
    const at = items.indexOf(document.activeElement as HTMLElement);
    let next: number;
    switch (event.key) {
      case 'ArrowDown':
        next = at < 0 ? 0 : (at + 1) % items.length;
        break;
      case 'ArrowUp':
        next = at < 0 ? items.length - 1 : (at + items.length - 1) % items.length;
        break;
      case 'Home':
        next = 0;
        break;
      case 'End':
        next = items.length - 1;
        break;
      default:
        return;
    }
    event.preventDefault();
    items[next]!.focus();
  };
}
