import { useParams } from 'react-router';
import { useCaseState } from '../data/useCaseState';
import { CaseNotFound, ScreenPlaceholder } from './ScreenPlaceholder';

export default function CaseStatePage() {
  const { caseId } = useParams();
  const { loading, state, notFound, error } = useCaseState(caseId);
  if (notFound) return <CaseNotFound />;
  if (error) {
    return (
      <ScreenPlaceholder title="הליך">
        <p role="alert" className="mt-4 text-danger-dark">
          {error}
        </p>
      </ScreenPlaceholder>
    );
  }
  if (loading || !state) return <p className="p-6 text-center text-ink-soft">טוען…</p>;
  return <ScreenPlaceholder title={state.case.alias} />;
}
