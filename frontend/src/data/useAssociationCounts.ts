// How many documents of a case are associated with each relief or directive (inside the application
// window only; a browser keeps no documents). Loads again after every data change; a failed load keeps
// the counts it had.

import { useEffect, useState } from 'react';
import { isDesktop } from './hostRuntime';
import { onDataChanged } from './dataChangeBus';
import { getAssociationsForCase } from './documentsApi';
import type { AssociationKind } from '../domain/documentTypes';

export type AssociationCounts = ReadonlyMap<string, number>;

const NO_COUNTS: AssociationCounts = new Map();

export function countAssociations(associations: readonly { kind: string; targetId: string }[], kind: string): Map<string, number> {
  const counts = new Map<string, number>();
  for (const association of associations) {
    if (association.kind !== kind) continue;
    counts.set(association.targetId, (counts.get(association.targetId) ?? 0) + 1);
  }
  return counts;
}

export function useAssociationCounts(caseId: string, kind: AssociationKind, desktop: boolean = isDesktop): AssociationCounts {
  const [loaded, setLoaded] = useState<{ caseId: string; kind: AssociationKind; counts: AssociationCounts }>();

  useEffect(() => {
    if (!desktop) return;
    let finished = false;
    let latest = 0;
    const load = () => {
      const ticket = ++latest;
      getAssociationsForCase(caseId).then(
        (associations) => {
          if (!finished && ticket === latest) setLoaded({ caseId, kind, counts: countAssociations(associations, kind) });
        },
        () => {
          // The previous counts stay; nothing is shown for the failure.
        },
      );
    };
    load();
    const unsubscribe = onDataChanged(load);
    return () => {
      finished = true;
      unsubscribe();
    };
  }, [caseId, kind, desktop]);

  if (!desktop || !loaded || loaded.caseId !== caseId || loaded.kind !== kind) return NO_COUNTS;
  return loaded.counts;
}
