import { useParams } from 'react-router';
import { useCaseState } from '../data/useCaseState';
import { CaseNotFound, ScreenPlaceholder } from './ScreenPlaceholder';

export default function DocumentsPage() {
  const { caseId } = useParams();
  const { notFound } = useCaseState(caseId);
  if (notFound) return <CaseNotFound />;
  return <ScreenPlaceholder title="מסמכי ההליך" />;
}
