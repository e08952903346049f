// Closing a row menu the way every row menu closes: a press anywhere outside the menu and its button
// closes it; Escape inside either closes it and gives the keyboard back to the button.

import { useEffect, useRef, type KeyboardEvent, type RefObject } from 'react';

export function useMenuDismiss(
  open: boolean,
  onClose: () => void,
  menuRef: RefObject<HTMLElement | null>,
  buttonRef: RefObject<HTMLElement | null>,
): (event: KeyboardEvent) => void {
  const onCloseRef = useRef(onClose);
  useEffect(() => {
    onCloseRef.current = onClose;
  }, [onClose]);
  useEffect(() => {
    if (!open) return;
    const onPointerDown = (event: PointerEvent) => {
      const target = event.target as Node | null;
      if (target && (menuRef.current?.contains(target) || buttonRef.current?.contains(target))) return;
      onCloseRef.current();
    };
    document.addEventListener('pointerdown', onPointerDown, true);
    return () => document.removeEventListener('pointerdown', onPointerDown, true);
  }, [open, menuRef, buttonRef]);
  return (event: KeyboardEvent) => {
    if (event.key !== 'Escape' || !open) return;
    event.preventDefault();
    onCloseRef.current();
    buttonRef.current?.focus();
  };
}
