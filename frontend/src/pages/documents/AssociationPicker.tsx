// The checkboxes that link a document to the events, directives, reliefs and parties of its case.

import { useId } from 'react';
import { ASSOCIATION_KIND_LABELS, type AssociationKind } from '../../domain/documentTypes';
import type { CaseEvent, CaseState } from '../../domain/types';
import { eventOptionLabel } from './documentQueries';
import { eventAsDated, eventsNewestFirst } from '../../domain/eventDate';
import type { AssociationPair } from './uploadDocuments';
import { UserText } from '../../components/UserText';

interface Option {
  targetId: string;
  label: string;
}

export function pairKey(pair: AssociationPair): string {
  return `${pair.kind}\u0000${pair.targetId}`;
}

/** Whether two lists of pairs hold the same pairs. */
export function samePairs(a: readonly AssociationPair[], b: readonly AssociationPair[]): boolean {
  if (a.length !== b.length) return false;
  const keys = new Set(a.map(pairKey));
  return b.every((pair) => keys.has(pairKey(pair)));
}

export function pickerGroups(state: CaseState, events: readonly CaseEvent[]): { kind: AssociationKind; options: Option[] }[] {
  const groups: { kind: AssociationKind; options: Option[] }[] = [
    {
      kind: 'event',
      options: eventsNewestFirst(events).map((event) => ({
        targetId: event.id,
        label: eventOptionLabel(eventAsDated(event, events), state),
      })),
    },
    { kind: 'directive', options: state.directives.map((d) => ({ targetId: d.id, label: d.label })) },
    { kind: 'relief', options: state.reliefs.map((r) => ({ targetId: r.id, label: r.label })) },
    {
      kind: 'party',
      options: [...state.petitioners, ...state.respondents].map((p) => ({ targetId: p.id, label: p.label })),
    },
  ];
  return groups.filter((group) => group.options.length > 0);
}

export function AssociationPicker({
  state,
  events,
  selected,
  onChange,
  disabled,
}: {
  state: CaseState;
  events: readonly CaseEvent[];
  selected: readonly AssociationPair[];
  onChange: (next: AssociationPair[]) => void;
  disabled?: boolean;
}) {
  const baseId = useId();
  const groups = pickerGroups(state, events);
  if (groups.length === 0) {
    return <p className="text-sm text-ink-soft">אין עדיין אירועים/הוראות/סעדים/צדדים בתיק לשיוך.</p>;
  }
  const chosen = new Set(selected.map(pairKey));
  const toggle = (pair: AssociationPair) => {
    const key = pairKey(pair);
    onChange(chosen.has(key) ? selected.filter((p) => pairKey(p) !== key) : [...selected, pair]);
  };
  return (
    <div className="max-h-64 space-y-3 overflow-y-auto rounded-md border border-line p-3">
      {groups.map((group) => (
        <fieldset key={group.kind} className="space-y-1">
          <legend className="text-sm font-semibold">{ASSOCIATION_KIND_LABELS[group.kind]}</legend>
          {group.options.map((option, index) => {
            const id = `${baseId}-${group.kind}-${index}`;
            const pair = { kind: group.kind, targetId: option.targetId };
            return (
              <div key={option.targetId} className="flex items-center gap-2">
                <input
                  id={id}
                  type="checkbox"
                  checked={chosen.has(pairKey(pair))}
                  disabled={disabled}
                  onChange={() => toggle(pair)}
                  className="size-4"
                />
                <label htmlFor={id} className="text-sm">
                  <UserText>{option.label}</UserText>
                </label>
              </div>
            );
          })}
        </fieldset>
      ))}
    </div>
  );
}
