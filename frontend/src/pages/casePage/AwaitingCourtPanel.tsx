// What waits for the court: reliefs not yet decided, pending interim requests, unanswered extension
// requests.

import { useMemo } from 'react';
import { listAwaitingCourt } from '../../domain/caseChangeAnalyses';
import type { CaseEvent, CaseState } from '../../domain/types';
import { PanelFrame } from './PanelFrame';
import { IsolatedText, UserText } from '../../components/UserText';

export function AwaitingCourtPanel({ state, events }: { state: CaseState; events: readonly CaseEvent[] }) {
  const items = useMemo(() => listAwaitingCourt(state, events), [state, events]);
  return (
    <PanelFrame
      title="מה ממתין לבית המשפט"
      isEmpty={items.length === 0}
      emptyMessage="אין דבר הממתין כרגע להכרעת בית המשפט."
    >
      <ul className="space-y-2">
        {items.map((item) => (
          <li key={item.id} className="text-sm">
            <div className="font-medium">
              <UserText>{item.label}</UserText>
            </div>
            {item.detail && (
              <div className="text-xs text-ink-soft">
                <IsolatedText text={item.detail} />
              </div>
            )}
          </li>
        ))}
      </ul>
    </PanelFrame>
  );
}
