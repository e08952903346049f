// The respondents (or defendants) and what each still owes.

import { useMemo } from 'react';
import { partyActionSummary, partySummaryLabel } from '../../domain/directivePartyMatrix';
import type { CaseEvent, CaseState } from '../../domain/types';
import { procedureVocabulary } from '../../domain/vocabulary';
import { PanelFrame } from './PanelFrame';
import { TONE_TEXT_CLASSES } from './tones';
import { IsolatedText, UserText } from '../../components/UserText';

export function RespondentsPanel({ state, events }: { state: CaseState; events: readonly CaseEvent[] }) {
  const vocabulary = procedureVocabulary(state.case.procedureType);
  const rows = useMemo(
    () =>
      state.respondents.map((respondent) => {
        const summary = partyActionSummary(state, events, respondent.id);
        const { label, tone } = partySummaryLabel(summary);
        const joined =
          summary.kind === 'joined_no_further_action'
            ? (state.respondents.find((r) => r.id === summary.joinedRespondentId)?.label ?? '?')
            : undefined;
        return { id: respondent.id, name: respondent.label, text: label, joined, tone };
      }),
    [state, events],
  );
  return (
    <PanelFrame
      title={vocabulary.respondentSectionTitle}
      compact
      isEmpty={rows.length === 0}
      emptyMessage={`אין ${vocabulary.respondent.nounPlural} בהליך זה.`}
    >
      <ul className="space-y-2 text-sm">
        {rows.map((row) => (
          <li key={row.id}>
            <div className="font-medium">
              <UserText>{row.name}</UserText>
            </div>
            <div className={`text-xs ${TONE_TEXT_CLASSES[row.tone]}`}>
              <IsolatedText text={row.text} />
              {row.joined !== undefined && (
                <>
                  {' ('}
                  <UserText>{row.joined}</UserText>
                  {')'}
                </>
              )}
            </div>
          </li>
        ))}
      </ul>
    </PanelFrame>
  );
}
