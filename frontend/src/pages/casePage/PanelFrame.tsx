// The frame every panel of the case page shares: a small heading, optional actions at its far end, and
// the content or, when there is nothing to show, a one-line empty message.

import { useId, type ReactNode } from 'react';
import { Link } from 'react-router';
import { PANEL_BUTTON_CLASSES } from './tones';
import { linkedDocumentsText } from '../../domain/countTexts';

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

/** The show/hide button of a panel, telling screen readers what it opens. */
export function PanelToggle({
  expanded,
  controls,
  onToggle,
  children,
}: {
  expanded: boolean;
  controls: string;
  onToggle: () => void;
  children: ReactNode;
}) {
  return (
    <button
      type="button"
      aria-expanded={expanded}
      aria-controls={expanded ? controls : undefined}
      onClick={onToggle}
      className={PANEL_BUTTON_CLASSES}
    >
      {children}
    </button>
  );
}

/** "📎 <count> מסמכים משויכים", linking to the case's documents of one relief or directive. */
export function AssociatedDocumentsLink({
  caseId,
  kind,
  targetId,
  count,
}: {
  caseId: string;
  kind: 'relief' | 'directive';
  targetId: string;
  count: number;
}) {
  if (count <= 0) return null;
  return (
    <Link
      to={`/case/${caseId}/documents?kind=${kind}&targetId=${encodeURIComponent(targetId)}`}
      className="text-xs text-accent underline"
    >
      {linkedDocumentsText(count)}
    </Link>
  );
}
