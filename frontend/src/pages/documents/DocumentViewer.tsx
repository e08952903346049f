// A stored PDF shown in a frame. Inside the application window the frame loads the file from the
// window's own origin (the window serves it from the vault under a policy of its own): a frame on an
// object URL stays blank there, since it inherits the page's rule against being framed. The viewer first
// asks the window whether the file can be read, so that a damaged file shows the viewer's own failure
// text instead of the window's answer inside the frame. Elsewhere the frame shows an object URL of the
// file's bytes, released when the viewer closes or turns to another file.

import { useEffect, useId, useState } from 'react';
import { Modal } from '../../components/Modal';
import type { DocumentRecord } from '../../data/documentRecords';
import { documentErrorText } from './documentQueries';

export const VIEW_FAILED_TEXT = 'פענוח המסמך נכשל. ייתכן שהקובץ פגום - נסה שוב.';

/** The address at which the application window serves a stored document. */
export function windowDocumentAddress(documentId: string): string {
  return `/__document/${encodeURIComponent(documentId)}`;
}

/** Whether the window can serve the document at this address: it reads and decrypts it, and sends no bytes. */
export async function windowCanServe(address: string): Promise<boolean> {
  return (await fetch(address, { method: 'HEAD', cache: 'no-store' })).ok;
}

type View = { kind: 'loading' } | { kind: 'ready'; src: string } | { kind: 'failed'; message: string };

export function DocumentViewer({
  document,
  inWindow,
  loadBytes,
  canServe = windowCanServe,
  onClose,
}: {
  document: DocumentRecord;
  inWindow: boolean;
  loadBytes: (documentId: string) => Promise<Uint8Array>;
  canServe?: (address: string) => Promise<boolean>;
  onClose: () => void;
}) {
  const titleId = useId();
  const [view, setView] = useState<{ id: string; value: View }>({ id: document.id, value: { kind: 'loading' } });

  useEffect(() => {
    let url: string | undefined;
    let gone = false;
    const failed = (failure: unknown) => {
      if (!gone) setView({ id: document.id, value: { kind: 'failed', message: documentErrorText(failure, VIEW_FAILED_TEXT) } });
    };
    if (inWindow) {
      const address = windowDocumentAddress(document.id);
      canServe(address).then((ok) => {
        if (gone) return;
        if (ok) setView({ id: document.id, value: { kind: 'ready', src: address } });
        else failed(undefined);
      }, failed);
    } else {
      loadBytes(document.id).then((bytes) => {
        if (gone) return;
        url = URL.createObjectURL(new Blob([bytes as BlobPart], { type: 'application/pdf' }));
        setView({ id: document.id, value: { kind: 'ready', src: url } });
      }, failed);
    }
    return () => {
      gone = true;
      if (url) URL.revokeObjectURL(url);
    };
  }, [document.id, inWindow, loadBytes, canServe]);

  const current: View = view.id === document.id ? view.value : { kind: 'loading' };

  return (
    <Modal onClose={onClose} labelledBy={titleId} maxWidth="min(72rem, 96vw)">
      <div className="flex items-center justify-between gap-3 border-b border-line px-5 py-3">
        <h2 id={titleId} className="min-w-0 truncate text-lg font-bold">
          {document.title}
        </h2>
        <button type="button" aria-label="סגור" onClick={onClose} className="rounded-sm px-2 py-1 text-ink-soft hover:text-ink">
          ✕
        </button>
      </div>
      <div className="h-[75vh] p-2">
        {current.kind === 'loading' && (
          <p role="status" className="p-4 text-sm text-ink-soft">
            טוען ומפענח את המסמך…
          </p>
        )}
        {current.kind === 'failed' && (
          <p role="alert" className="p-4 text-sm text-danger-dark">
            {current.message}
          </p>
        )}
        {current.kind === 'ready' && (
          <iframe key={current.src} title={document.title} src={current.src} className="size-full rounded-md border border-line bg-white" />
        )}
      </div>
    </Modal>
  );
}
