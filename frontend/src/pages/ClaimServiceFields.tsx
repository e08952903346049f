// The fields of a civil claim that its statement of defence is counted by, in the new-case wizard and in
// the case's details alike: the day the claim was served on the defendant, and whether it is a claim of
// medical negligence (120 days instead of 60).

import { DateField, type DateInputValue } from '../components/DateField';
import { CLAIM_SERVED_HINT, CLAIM_SERVED_LABEL, MEDICAL_NEGLIGENCE_LABEL } from './newCaseDraft';

export interface ClaimServiceFieldsProps {
  /** The id of the service date's input. */
  id: string;
  served: DateInputValue;
  onServedChange: (next: DateInputValue) => void;
  /** What is wrong with the service date (after today, before the filing). */
  servedProblem: string | undefined;
  /** Show a date typed wrong at once (a save was tried). */
  showInvalid: boolean;
  medicalNegligence: boolean;
  onMedicalNegligenceChange: (value: boolean) => void;
}

export function ClaimServiceFields(props: ClaimServiceFieldsProps) {
  return (
    <>
      <DateField
        id={props.id}
        label={CLAIM_SERVED_LABEL}
        hint={CLAIM_SERVED_HINT}
        value={props.served}
        onChange={props.onServedChange}
        error={props.servedProblem}
        showInvalid={props.showInvalid}
      />
      <label className="flex items-center gap-2 text-sm">
        <input
          type="checkbox"
          checked={props.medicalNegligence}
          onChange={(event) => props.onMedicalNegligenceChange(event.target.checked)}
        />
        {MEDICAL_NEGLIGENCE_LABEL}
      </label>
    </>
  );
}
