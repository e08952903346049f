// What changed in the case since the user last left its page. The last-viewed instant is read once
// when the case is first shown and kept while it stays shown; leaving the page (or moving to another
// case) marks the case viewed.

import { useEffect, useMemo, useState } from 'react';
import { diffSinceLastVisit } from '../../domain/caseChangeAnalyses';
import type { CaseEvent, CaseRecord } from '../../domain/types';
import { useLastViewedStore } from '../../data/useLastViewedStore';
import { PanelFrame } from './PanelFrame';
import { IsolatedText } from '../../components/UserText';

export function WhatChangedPanel({ caseRecord, events }: { caseRecord: CaseRecord; events: readonly CaseEvent[] }) {
  const caseId = caseRecord.id;
  const [seen, setSeen] = useState(() => ({
    caseId,
    at: useLastViewedStore.getState().getLastViewedAt(caseId),
  }));
  // Another case shown in the same place reads its own instant.
  if (seen.caseId !== caseId) setSeen({ caseId, at: useLastViewedStore.getState().getLastViewedAt(caseId) });

  useEffect(() => () => useLastViewedStore.getState().markViewed(caseId), [caseId]);

  const lines = useMemo(
    () => (seen.caseId === caseId ? diffSinceLastVisit(caseRecord, events, seen.at) : []),
    [caseRecord, events, seen, caseId],
  );
  if (lines.length === 0) return null;
  return (
    <PanelFrame title="מה השתנה מאז הכניסה האחרונה">
      <ul className="space-y-1 text-sm">
        {lines.map((line, index) => (
          <li key={index}>
            <IsolatedText text={`• ${line}`} />
          </li>
        ))}
      </ul>
    </PanelFrame>
  );
}
