import type { ReactNode } from 'react';

/** A settings section's heading, with an optional help button beside it. */
export function SectionHeading({ id, title, children }: { id: string; title: string; children?: ReactNode }) {
  return (
    <div className="flex items-center justify-between gap-3">
      <h3 id={id} className="text-base font-bold">
        {title}
      </h3>
      {children}
    </div>
  );
}
