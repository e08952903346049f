// A dialog over a dimmed backdrop, drawn above everything: it is rendered straight into the document body
// (so no stacking context of the screen that opened it can draw over it) and while it is open everything
// else in the body is inert, so neither a click nor the keyboard nor a screen reader reaches what lies
// behind it. Focus moves into it, Tab stays inside, Escape closes it, and focus returns to where it was
// when it closes. Dialogs may open over dialogs: only the topmost one is live.

import { useEffect, useRef, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { focusPageHeading } from './pageFocus';

const FOCUSABLE =
  'a[href], button:not([disabled]), details > summary, textarea:not([disabled]), input:not([disabled]), select:not([disabled]), [tabindex]:not([tabindex="-1"])';

function focusableIn(panel: HTMLElement): HTMLElement[] {
  // What the keyboard can reach: not hidden, and not inside a closed <details> (whose content keeps its
  // boxes in some engines, so only the visibility check sees that it is hidden).
  return [...panel.querySelectorAll<HTMLElement>(FOCUSABLE)].filter((element) =>
    typeof element.checkVisibility === 'function' ? element.checkVisibility() : element.getClientRects().length > 0,
  );
}

// The open dialogs, bottom first, and the body children this module made inert (only those are released).
const openLayers: HTMLElement[] = [];
const madeInert = new Set<Element>();

function applyInertness() {
  const top = openLayers[openLayers.length - 1];
  const wanted = new Set<Element>();
  if (top) {
    for (const child of document.body.children) {
      if (child !== top && !(child instanceof HTMLScriptElement)) wanted.add(child);
    }
  }
  for (const element of madeInert) {
    if (!wanted.has(element)) {
      element.removeAttribute('inert');
      madeInert.delete(element);
    }
  }
  for (const element of wanted) {
    if (!element.hasAttribute('inert')) {
      element.setAttribute('inert', '');
      madeInert.add(element);
    }
  }
}

/** Whether any dialog is open (the screens behind are inert). */
export function isModalOpen(): boolean {
  return openLayers.length > 0;
}

export interface ModalProps {
  onClose: () => void;
  labelledBy: string;
  children: ReactNode;
  maxWidth?: string;
  describedBy?: string;
}

export function Modal({ onClose, labelledBy, children, maxWidth = '32rem', describedBy }: ModalProps) {
  const layerRef = useRef<HTMLDivElement>(null);
  const panelRef = useRef<HTMLDivElement>(null);
  const onCloseRef = useRef(onClose);
  useEffect(() => {
    onCloseRef.current = onClose;
  }, [onClose]);

  useEffect(() => {
    const layer = layerRef.current;
    const panel = panelRef.current;
    if (!layer || !panel) return;
    const previous = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    openLayers.push(layer);
    applyInertness();
    const first = panel.querySelector<HTMLElement>(FOCUSABLE);
    (first ?? panel).focus();

    const onKeyDown = (event: KeyboardEvent) => {
      if (openLayers[openLayers.length - 1] !== layer) return;
      if (event.key === 'Escape') {
        event.stopPropagation();
        event.preventDefault();
        onCloseRef.current();
        return;
      }
      if (event.key !== 'Tab') return;
      const items = focusableIn(panel);
      if (items.length === 0) {
        event.preventDefault();
        return;
      }
      const firstItem = items[0]!;
      const lastItem = items[items.length - 1]!;
      const active = document.activeElement;
      if (!event.shiftKey && active === lastItem) {
        event.preventDefault();
        firstItem.focus();
      } else if (event.shiftKey && active === firstItem) {
        event.preventDefault();
        lastItem.focus();
      } else if (!panel.contains(active)) {
        event.preventDefault();
        (event.shiftKey ? lastItem : firstItem).focus();
      }
    };
    document.addEventListener('keydown', onKeyDown, true);
    return () => {
      document.removeEventListener('keydown', onKeyDown, true);
      const index = openLayers.lastIndexOf(layer);
      if (index >= 0) openLayers.splice(index, 1);
      // Release the page before giving focus back: an inert element cannot take it.
      applyInertness();
      // What opened the dialog may be gone (a menu item, a deleted row): then the page heading takes it.
      if (previous?.isConnected && previous !== document.body) previous.focus();
      else if (openLayers.length === 0) focusPageHeading();
    };
  }, []);

  return createPortal(
    <div
      ref={layerRef}
      data-modal-layer=""
      className="fixed inset-0 z-[2147483000] flex items-end justify-center bg-ink/50 sm:items-center sm:p-6"
    >
      <div
        ref={panelRef}
        role="dialog"
        aria-modal="true"
        aria-labelledby={labelledBy}
        aria-describedby={describedBy}
        tabIndex={-1}
        dir="rtl"
        lang="he"
        style={{ maxWidth }}
        className="w-full max-h-[90vh] overflow-y-auto bg-surface text-ink shadow-lg rounded-t-lg sm:rounded-lg"
      >
        {children}
      </div>
    </div>,
    document.body,
  );
}
