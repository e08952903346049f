// The frame every panel of the case page shares: a small heading, optional actions at its far end, and
// the content or, when there is nothing to show, a one-line empty message.

import { useId, type ReactNode } from 'react';

export interface PanelFrameProps {
  title: string;
  actions?: ReactNode;
  compact?: boolean;
  isEmpty?: boolean;
  emptyMessage?: string;
  children?: ReactNode;
  className?: string;
}

export function PanelFrame({ title, actions, compact, isEmpty, emptyMessage, children, className }: PanelFrameProps) {
  const headingId = useId();
  return (
    <section
      aria-labelledby={headingId}
      className={`rounded-lg border border-line bg-surface shadow-sm ${compact ? 'p-3' : 'p-4'} ${className ?? ''}`}
    >
      <div className={`flex flex-wrap items-center justify-between gap-2 ${compact ? 'mb-2' : 'mb-3'}`}>
        <h2 id={headingId} className="text-xs font-bold tracking-wide text-ink-soft uppercase">
          {title}
        </h2>
        {actions && <div className="flex flex-wrap items-center gap-2">{actions}</div>}
      </div>
      {isEmpty ? <p className="text-sm text-ink-soft">{emptyMessage}</p> : children}
    </section>
  );
}
