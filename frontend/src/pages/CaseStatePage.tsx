// The page of one case: where it stands, what is required next and of whom, and the hub from which
// every development is recorded. It keeps no data of its own: every panel is a view over the state
// derived from the case and its events, which the loader derives again after every change.

import { useState } from 'react';
import { useParams } from 'react-router';
import { useCaseState } from '../data/useCaseState';
import { Toast, useToast } from '../components/Toast';
import { CaseNotFound } from './CaseNotFound';
import { CaseHeader, type WizardPreset } from './casePage/CaseHeader';
import { WhatChangedPanel } from './casePage/WhatChangedPanel';
import { AttentionPanel } from './casePage/AttentionPanel';
import { ActionRequiredPanel } from './casePage/ActionRequiredPanel';
import { AwaitingCourtPanel } from './casePage/AwaitingCourtPanel';
import { RecentEventsPanel } from './casePage/RecentEventsPanel';
import { InterimStatePanel } from './casePage/InterimStatePanel';
import { ReliefsPanel } from './casePage/ReliefsPanel';
import { RespondentsPanel } from './casePage/RespondentsPanel';
import { DirectiveDependenciesPanel } from './casePage/DirectiveDependenciesPanel';
import { AddEventWizard } from './casePage/AddEventWizard';
import { EditDueDateDialog } from './casePage/EditDueDateDialog';
import { CustomStageDialog } from './casePage/CustomStageDialog';
import { CivilTimelinePanel } from './casePage/CivilTimelinePanel';
import { EventHistoryPanel } from './casePage/EventHistoryPanel';
import type { StageDialogRequest } from './casePage/ActionRequiredPanel';
import type { CaseEvent, CaseState, Directive } from '../domain/types';

type WizardState = { open: false } | { open: true; preset?: WizardPreset };

export default function CaseStatePage() {
  const { caseId } = useParams();
  const { loading, state, events, notFound, error } = useCaseState(caseId);

  if (notFound) return <CaseNotFound />;
  if (error) {
    return (
      <main className="flex min-h-[60vh] items-center justify-center p-6">
        <div role="alert" className="max-w-md rounded-lg border border-danger bg-danger-soft p-5 text-center">
          <h1 className="text-lg font-bold text-danger-dark">שגיאה בטעינת ההליך</h1>
          <p className="mt-2 text-sm text-danger-dark">{error}</p>
        </div>
      </main>
    );
  }
  if (loading || !state) return <p className="p-6 text-center text-ink-soft">טוען…</p>;
  // Another case starts with its own dialogs closed and no toast.
  return <CaseStateView key={state.case.id} state={state} events={events} />;
}

/** The loaded page of one case: the header, the panels, and the wizard, dialogs and toast they open. */
export function CaseStateView({ state, events }: { state: CaseState; events: CaseEvent[] }) {
  const [wizard, setWizard] = useState<WizardState>({ open: false });
  const { toast, show: onSaved, dismiss: dismissToast } = useToast();
  const [dueDateDirective, setDueDateDirective] = useState<Directive>();
  const [stageDialog, setStageDialog] = useState<StageDialogRequest>();
  const [detailsOpened, setDetailsOpened] = useState(false);

  return (
    <main className="mx-auto max-w-7xl space-y-4 p-4 sm:p-6">
      <CaseHeader state={state} events={events} onAddEvent={(preset) => setWizard({ open: true, preset })} />
      <WhatChangedPanel caseRecord={state.case} events={events} />
      <AttentionPanel state={state} events={events} />
      <div className="grid grid-cols-1 items-start gap-4 lg:grid-cols-10">
        <div className="space-y-4 lg:col-span-7">
          <ActionRequiredPanel
            state={state}
            events={events}
            onSaved={onSaved}
            onEditDueDate={setDueDateDirective}
            onOpenStageDialog={setStageDialog}
          />
          <AwaitingCourtPanel state={state} events={events} />
          <RecentEventsPanel state={state} events={events} />
        </div>
        <div className="space-y-4 lg:col-span-3">
          <InterimStatePanel state={state} events={events} />
          <ReliefsPanel state={state} />
          <RespondentsPanel state={state} events={events} />
        </div>
      </div>
      {/* The details are built the first time they are opened, and kept from then on (with their filters
          and open pages): a long case's history and chains of directives cost nothing until asked for. */}
      <details
        className="group rounded-lg border border-line bg-surface"
        onToggle={(event) => {
          if (event.currentTarget.open) setDetailsOpened(true);
        }}
      >
        <summary className="cursor-pointer rounded-lg px-4 py-3 font-semibold hover:bg-surface-sunken">פירוט נוסף</summary>
        {detailsOpened && (
          <div className="space-y-4 p-4 pt-0">
            <DirectiveDependenciesPanel state={state} />
            <CivilTimelinePanel state={state} events={events} onSaved={onSaved} />
            <EventHistoryPanel state={state} events={events} onSaved={onSaved} />
          </div>
        )}
      </details>
      {wizard.open && (
        <AddEventWizard
          state={state}
          events={events}
          onClose={() => setWizard({ open: false })}
          onSaved={onSaved}
          {...(wizard.preset
            ? {
                initialEventType: wizard.preset.eventType,
                initialRelatedDirectiveIds: [wizard.preset.directiveId],
              }
            : {})}
        />
      )}
      {dueDateDirective && (
        <EditDueDateDialog
          state={state}
          events={events}
          directive={dueDateDirective}
          onClose={() => setDueDateDirective(undefined)}
          onSaved={onSaved}
        />
      )}
      {stageDialog && (
        <CustomStageDialog
          state={state}
          {...(stageDialog.kind === 'existing'
            ? { stage: stageDialog.stage, dependentLabels: stageDialog.dependentLabels }
            : { prefill: stageDialog.prepared })}
          onClose={() => setStageDialog(undefined)}
          onSaved={onSaved}
        />
      )}
      {toast && <Toast toast={toast} onDismiss={dismissToast} />}
    </main>
  );
}
