import { ScreenPlaceholder } from './ScreenPlaceholder';

export default function AllDocumentsPage() {
  return <ScreenPlaceholder title="מסמכים" />;
}
