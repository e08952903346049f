// What needs the user's attention now: the consistency warnings, and the directives whose date cannot
// be computed, has passed, or comes within a week.

import { useMemo } from 'react';
import { buildAttentionItems } from '../../domain/caseChangeAnalyses';
import type { CaseEvent, CaseState } from '../../domain/types';
import { PanelFrame } from './PanelFrame';
import { TONE_EDGE_CLASSES, TONE_TEXT_CLASSES, YEAR_DATA_MISSING_TEXT } from './tones';
import { IsolatedText } from '../../components/UserText';

export function AttentionPanel({ state, events }: { state: CaseState; events: readonly CaseEvent[] }) {
  const items = useMemo(() => buildAttentionItems(state, events), [state, events]);
  if (items.length === 0) return null;
  return (
    <PanelFrame title="דורש תשומת לב">
      <ul className="space-y-2">
        {items.map((item) => (
          <li
            key={item.id}
            className={`border-r-4 bg-surface-sunken py-1.5 pr-3 pl-2 text-sm ${TONE_EDGE_CLASSES[item.tone]}`}
          >
            <span className={TONE_TEXT_CLASSES[item.tone]}>
              <IsolatedText text={item.text} />
            </span>
            {item.yearDataMissing && <span className="block text-xs text-ink-soft">{YEAR_DATA_MISSING_TEXT}</span>}
          </li>
        ))}
      </ul>
    </PanelFrame>
  );
}
