// The court's directives as chains: which directive opens only after which, side by side per chain.

import { useId, useMemo, useState } from 'react';
import type { CaseState } from '../../domain/types';
import { useAssociationCounts } from '../../data/useAssociationCounts';
import { AssociatedDocumentsLink, PanelFrame, PanelToggle } from './PanelFrame';
import {
  DEPENDENCY_FULL_VIEW_MAX,
  dependencyGroups,
  dependencyItems,
  reducedDependencyItems,
  type DependencyItem,
} from './panelViews';
import { TONE_TEXT_CLASSES } from './tones';
import { UserText, UserTextList } from '../../components/UserText';

function Connector() {
  return <div aria-hidden="true" className="mx-auto h-4 w-0.5 bg-line" />;
}

export function DirectiveDependenciesPanel({ state }: { state: CaseState }) {
  const caseId = state.case.id;
  const items = useMemo(() => dependencyItems(state), [state]);
  const reducible = items.length > DEPENDENCY_FULL_VIEW_MAX;
  const [showAll, setShowAll] = useState(!reducible);
  const groupsId = useId();
  const counts = useAssociationCounts(caseId, 'directive');
  const groups = useMemo(
    () => dependencyGroups(showAll || !reducible ? items : reducedDependencyItems(items)),
    [items, showAll, reducible],
  );

  const node = (item: DependencyItem) => {
    return (
      <div className="rounded-md border border-line-soft p-2 text-sm">
        <div className="flex items-center gap-2">
          <span
            aria-hidden="true"
            className={`inline-block size-2.5 shrink-0 rounded-full ${item.active ? 'bg-warn' : 'bg-line'}`}
          />
          <UserText className="font-medium">{item.label}</UserText>
        </div>
        <div className={`text-xs ${TONE_TEXT_CLASSES[item.tone]}`}>{item.statusLabel}</div>
        <div className="text-xs text-ink-soft">
          {'אחראי: '}
          {item.responsibleLabels.length > 0 ? <UserTextList items={item.responsibleLabels} /> : '—'}
        </div>
        {item.dependencyLabels.length > 0 && (
          <div className="text-xs text-ink-soft">
            {'תיפתח לאחר: '}
            <UserTextList items={item.dependencyLabels} />
          </div>
        )}
        <AssociatedDocumentsLink caseId={caseId} kind="directive" targetId={item.id} count={counts.get(item.id) ?? 0} />
      </div>
    );
  };

  return (
    <PanelFrame
      title="תלויות בין הוראות"
      isEmpty={items.length === 0}
      emptyMessage="אין הוראות להצגה."
      actions={
        reducible && (
          <PanelToggle expanded={showAll} controls={groupsId} onToggle={() => setShowAll((all) => !all)}>
            {showAll ? 'הצג רק שרשרת פעילה' : `הצג הכל (${items.length})`}
          </PanelToggle>
        )
      }
    >
      <div id={groupsId} className="flex flex-wrap items-start gap-4">
        {groups.map((group) => (
          <ol key={group[0]!.id} className="w-56 max-w-full">
            {group.map((item, position) => {
              const previous = group[position - 1];
              // One line joins a node to the one before it when either depends on the other.
              const linked =
                previous !== undefined && (item.dependsOn.includes(previous.id) || previous.dependsOn.includes(item.id));
              return (
                <li key={item.id}>
                  {linked ? <Connector /> : previous !== undefined && <div aria-hidden="true" className="h-2" />}
                  {node(item)}
                </li>
              );
            })}
          </ol>
        ))}
      </div>
    </PanelFrame>
  );
}
