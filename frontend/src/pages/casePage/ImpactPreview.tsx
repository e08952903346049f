// The box that tells, before a date is saved, which other dates the change moves.

import type { ReactNode } from 'react';
import { IsolatedText } from '../../components/UserText';

const NOTHING_MOVES_TEXT = 'שינוי זה אינו משפיע על אף מועד אחר.';

/**
 * The dates the change moves, one line each, or what to say when it moves none (`nothing`, shown when
 * `changesNothing` holds: by default when there are no lines). `children` follow: the dates that stay.
 */
export function ImpactPreview({
  id,
  lines,
  changesNothing = lines.length === 0,
  nothing = <p>{NOTHING_MOVES_TEXT}</p>,
  children,
}: {
  id?: string;
  lines: readonly string[];
  changesNothing?: boolean;
  nothing?: ReactNode;
  children?: ReactNode;
}) {
  return (
    <div id={id} role="status" className="space-y-1 rounded-md border border-line bg-accent-soft p-3 text-sm">
      {changesNothing ? (
        nothing
      ) : (
        <>
          <p className="font-semibold">שינוי זה יעדכן את המועדים הבאים</p>
          <BulletLines lines={lines} />
        </>
      )}
      {children}
    </div>
  );
}

/** Lines of the preview, each a bullet of its own, each isolated in its own direction. */
export function BulletLines({ lines, className }: { lines: readonly string[]; className?: string }) {
  return (
    <ul className={className}>
      {lines.map((line, index) => (
        <li key={`${index}:${line}`}>
          <IsolatedText text={`• ${line}`} />
        </li>
      ))}
    </ul>
  );
}
