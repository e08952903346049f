// The back link and back button, their chevron icons, and the Hebrew count helpers the screens share.

import type { ReactNode } from 'react';
import { Link } from 'react-router';

function Chevron({ path, className }: { path: string; className: string }) {
  return (
    <svg
      viewBox="0 0 24 24"
      className={className}
      fill="none"
      stroke="currentColor"
      strokeWidth={1.75}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
    >
      <path d={path} />
    </svg>
  );
}

export function ChevronRightIcon({ className = 'size-3.5' }: { className?: string }) {
  return <Chevron path="M9 6l6 6-6 6" className={className} />;
}

export function ChevronLeftIcon({ className = 'size-3.5' }: { className?: string }) {
  return <Chevron path="M15 6l-6 6 6 6" className={className} />;
}

const BACK_CLASSES =
  'inline-flex items-center gap-1 text-sm text-ink-soft hover:text-ink rounded-sm px-1 py-0.5';

export function BackLink({ to, children, className }: { to: string; children: ReactNode; className?: string }) {
  return (
    <Link to={to} className={`${BACK_CLASSES} ${className ?? ''}`}>
      <ChevronRightIcon />
      <span>{children}</span>
    </Link>
  );
}

export function BackButton({
  onClick,
  children,
  className,
}: {
  onClick: () => void;
  children: ReactNode;
  className?: string;
}) {
  return (
    <button type="button" onClick={onClick} className={`${BACK_CLASSES} ${className ?? ''}`}>
      <ChevronRightIcon />
      <span>{children}</span>
    </button>
  );
}

// The Hebrew count helpers live with the number formatting; screens reach them here too.
export { countPhrase, pickByCount } from '../domain/formatNumber';
