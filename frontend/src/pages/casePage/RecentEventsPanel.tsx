// The latest three developments of the case.

import { useMemo } from 'react';
import { eventTitle } from '../../domain/eventTitle';
import { eventTypeLabel } from '../../domain/eventCatalog';
import { eventAsDated, eventDateText } from '../../domain/eventDate';
import type { CaseEvent, CaseState } from '../../domain/types';
import { PanelFrame } from './PanelFrame';
import { recentActiveEvents } from './panelViews';
import { IsolatedText } from '../../components/UserText';

export function RecentEventsPanel({ state, events }: { state: CaseState; events: readonly CaseEvent[] }) {
  const recent = useMemo(() => recentActiveEvents(events), [events]);
  return (
    <PanelFrame title="ציר הזמן" isEmpty={recent.length === 0} emptyMessage="אין אירועים עדיין.">
      <ol className="space-y-2">
        {recent.map((event) => (
          <li key={event.id} className="border-r-2 border-line pr-3 text-sm">
            <div className="font-medium">
              <IsolatedText text={eventTitle(state, event, events) ?? eventTypeLabel(event.type, state.case.procedureType)} />
            </div>
            <div className="text-xs text-ink-soft tabular-nums">{eventDateText(eventAsDated(event, events))}</div>
            {event.type === 'RELIEF_MARKED_MOOT_CONFIRMED' && <div className="text-xs text-ink-soft">אושר על ידי המשתמש</div>}
          </li>
        ))}
      </ol>
    </PanelFrame>
  );
}
