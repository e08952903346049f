// The box that tells, before a date is saved, which other dates the change moves.

import type { ReactNode } from 'react';
import { IsolatedText } from '../../components/UserText';

export function ImpactPreview({ lines, children }: { lines: readonly string[]; children?: ReactNode }) {
  return (
    <div role="status" className="space-y-1 rounded-md border border-line bg-accent-soft p-3 text-sm">
      {lines.length === 0 ? (
        <p>שינוי זה אינו משפיע על אף מועד אחר.</p>
      ) : (
        <>
          <p className="font-semibold">שינוי זה יעדכן את המועדים הבאים</p>
          <ul>
            {lines.map((line) => (
              <li key={line}>
                <IsolatedText text={`• ${line}`} />
              </li>
            ))}
          </ul>
        </>
      )}
      {children}
    </div>
  );
}
