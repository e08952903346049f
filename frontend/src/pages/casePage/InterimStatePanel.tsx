// The interim measures: the one in force, when it was given, whom and what it covers, and on request
// how the measures followed one another.

import { useId, useMemo, useState } from 'react';
import { firstActiveMeasureView, interimMeasureViews } from '../../domain/directivePartyMatrix';
import { formatDate } from '../../domain/formatDate';
import type { CaseEvent, CaseState } from '../../domain/types';
import { agreeingWithMeasure, interimMeasureStatusLabel, REQUEST_DECISION_LABELS } from '../../domain/vocabulary';
import { PanelFrame, PanelToggle } from './PanelFrame';
import { measureIssuedOn } from './panelViews';
import { UserTextList } from '../../components/UserText';

export function InterimStatePanel({ state, events }: { state: CaseState; events: readonly CaseEvent[] }) {
  const [showHistory, setShowHistory] = useState(false);
  const historyId = useId();
  const { current, views } = useMemo(
    () => ({ current: firstActiveMeasureView(state), views: interimMeasureViews(state) }),
    [state],
  );
  const issuedOn = current ? measureIssuedOn(state.case.id, current.createdByEventId, events) : undefined;
  const hasHistory = views.some((view) => view.id !== current?.id);
  return (
    <PanelFrame
      title="המצב הזמני כעת"
      compact
      isEmpty={views.length === 0}
      emptyMessage="אין צו זמני פעיל."
      actions={
        hasHistory && (
          <PanelToggle expanded={showHistory} controls={historyId} onToggle={() => setShowHistory((shown) => !shown)}>
            {showHistory ? 'הסתר השתלשלות' : 'הצג השתלשלות'}
          </PanelToggle>
        )
      }
    >
      {current ? (
        <div className="space-y-0.5 text-sm">
          <p className="font-semibold">{`${current.typeLabel} — בתוקף`}</p>
          {issuedOn && <p className="tabular-nums">{`ניתן ביום ${formatDate(issuedOn)}`}</p>}
          {current.appliesToLabels.length > 0 && (
            <p>
              {'חל על: '}
              <UserTextList items={current.appliesToLabels} />
            </p>
          )}
          {current.appliesToReliefLabels.length > 0 && (
            <p>
              {'לגבי: '}
              <UserTextList items={current.appliesToReliefLabels} />
            </p>
          )}
        </div>
      ) : (
        <p className="text-sm text-ink-soft">אין משטר זמני פעיל כרגע.</p>
      )}
      {showHistory && (
        <ol id={historyId} className="mt-3 space-y-2 border-t border-line-soft pt-2 text-sm">
          {views.map((view) => (
            <li key={view.id}>
              <div>
                {`${view.typeLabel} — ${
                  view.isRequest && view.requestResolution !== undefined
                    ? REQUEST_DECISION_LABELS[view.requestResolution]
                    : interimMeasureStatusLabel(view.status, view.type)
                }`}
              </div>
              {view.appliesToReliefLabels.length > 0 && (
                <div className="text-xs text-ink-soft">
                  {'לגבי: '}
                  <UserTextList items={view.appliesToReliefLabels} />
                </div>
              )}
              {view.supersededByTypeLabel && (
                <div className="text-xs text-ink-soft">{`${agreeingWithMeasure(view.type, 'הוחלף', 'הוחלפה')} ב: ${view.supersededByTypeLabel}`}</div>
              )}
            </li>
          ))}
        </ol>
      )}
    </PanelFrame>
  );
}
