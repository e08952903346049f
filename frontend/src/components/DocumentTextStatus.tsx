// The window's line on the content search's preparation while it runs (after a restore, after an update
// of the reader, or for files just added): how many documents, and a bar of how far it has come. It also
// starts, once, the preparation of every stored document after an update of the reader.

import { useEffect } from 'react';
import { prepareEveryDocumentOnce, useDocumentTextProgress } from '../data/documentTextPreparation';
import { preparingDocumentsText } from '../domain/countTexts';

export function DocumentTextStatus() {
  const { done, total } = useDocumentTextProgress();
  useEffect(() => prepareEveryDocumentOnce(), []);
  if (total === 0) return null;
  return (
    <div
      role="status"
      className="print-hidden pointer-events-none fixed bottom-4 end-4 z-[1050] flex items-center gap-3 rounded-lg border border-line bg-surface px-4 py-2 text-sm text-ink shadow-lg"
    >
      <span>{preparingDocumentsText(total)}</span>
      <progress value={done} max={total} aria-label="התקדמות ההכנה לחיפוש" className="h-1.5 w-24 accent-accent" />
    </div>
  );
}
