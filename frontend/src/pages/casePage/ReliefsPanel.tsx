// The reliefs sought and where each stands; with more than six, three counters until expanded.

import { useId, useState } from 'react';
import type { CaseState } from '../../domain/types';
import { INTERIM_MEASURE_TYPE_LABELS, RELIEF_STATUS_LABELS } from '../../domain/vocabulary';
import { useAssociationCounts } from '../../data/useAssociationCounts';
import { AssociatedDocumentsLink, PanelFrame, PanelToggle } from './PanelFrame';
import { reliefCounters } from './panelViews';
import { UserText } from '../../components/UserText';

export const RELIEFS_EXPANDED_MAX = 6;

export function ReliefsPanel({ state }: { state: CaseState }) {
  const reliefs = state.reliefs;
  const caseId = state.case.id;
  const [expanded, setExpanded] = useState(reliefs.length <= RELIEFS_EXPANDED_MAX);
  const listId = useId();
  const counts = useAssociationCounts(caseId, 'relief');
  const interimOf = (reliefId: string) =>
    state.interimMeasures.find(
      (m) => m.status === 'active' && m.type !== 'request_pending' && m.appliesToReliefIds.includes(reliefId),
    );
  return (
    <PanelFrame
      title="הסעדים"
      compact
      isEmpty={reliefs.length === 0}
      emptyMessage="אין סעדים בהליך זה."
      actions={
        reliefs.length > 0 && (
          <PanelToggle expanded={expanded} controls={listId} onToggle={() => setExpanded((open) => !open)}>
            {expanded ? 'כווץ' : 'הרחב'}
          </PanelToggle>
        )
      }
    >
      {expanded ? (
        <ul id={listId} className="space-y-2 text-sm">
          {reliefs.map((relief) => {
            const measure = interimOf(relief.id);
            return (
              <li key={relief.id}>
                <div className="flex flex-wrap justify-between gap-2">
                  <UserText className="font-medium">{relief.label}</UserText>
                  <span className="text-ink-soft">{RELIEF_STATUS_LABELS[relief.status] ?? relief.status}</span>
                </div>
                {relief.status === 'moot_user_confirmed' && <div className="text-xs text-ink-soft">אושר על ידי המשתמש</div>}
                {measure && (
                  <div className="text-xs text-ink-soft">
                    {`${INTERIM_MEASURE_TYPE_LABELS[measure.type]} — בתוקף`}
                  </div>
                )}
                <AssociatedDocumentsLink caseId={caseId} kind="relief" targetId={relief.id} count={counts.get(relief.id) ?? 0} />
              </li>
            );
          })}
        </ul>
      ) : (
        <dl className="grid grid-cols-3 gap-2 text-center">
          {reliefCounters(reliefs).map((counter) => (
            <div key={counter.caption} className="rounded-md bg-surface-sunken p-2">
              <dt className="text-xs text-ink-soft">{counter.caption}</dt>
              <dd className="text-lg font-bold tabular-nums">{counter.count}</dd>
            </div>
          ))}
        </dl>
      )}
    </PanelFrame>
  );
}
