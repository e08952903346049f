// A due date known only as the earliest it can fall on: the statement of defence of a civil claim whose
// service was not entered yet, counted from the filing. It reads "לא לפני <date>", says what the date
// will be counted from, and offers to enter that day in the case's details. Nothing here is late or due.

import { useState } from 'react';
import type { CaseRecord } from '../../domain/types';
import { CLAIM_SERVICE_NOT_ENTERED_TEXT, notBeforeText } from '../../domain/directiveDueDates';
import { EditCaseDetailsDialog } from './EditCaseDetailsDialog';

export const ENTER_CLAIM_SERVICE_TEXT = 'הזן את מועד ההמצאה';

/** The button that opens the case's details with the service date's field in focus. */
export function EnterClaimServiceButton({ caseRecord }: { caseRecord: CaseRecord }) {
  const [editing, setEditing] = useState(false);
  return (
    <>
      <button
        type="button"
        onClick={() => setEditing(true)}
        className="text-xs font-semibold text-accent underline underline-offset-2 hover:text-accent-dark"
      >
        {ENTER_CLAIM_SERVICE_TEXT}
      </button>
      {editing && <EditCaseDetailsDialog caseRecord={caseRecord} focusClaimServed onClose={() => setEditing(false)} />}
    </>
  );
}

export function EarliestDueDate({ caseRecord, notBefore }: { caseRecord: CaseRecord; notBefore: string }) {
  return (
    <>
      <span className="block font-semibold tabular-nums">{notBeforeText(notBefore)}</span>
      <span className="block text-xs text-ink-soft">{CLAIM_SERVICE_NOT_ENTERED_TEXT}</span>
      <EnterClaimServiceButton caseRecord={caseRecord} />
    </>
  );
}
