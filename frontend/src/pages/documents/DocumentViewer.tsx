// A stored PDF shown in a frame. Inside the application window the frame loads the file from the
// documents' own origin (the window serves it from the vault under a policy of its own, on an origin that
// is not the page's, so nothing inside the frame can reach the page): a frame on an object URL stays
// blank there, since it inherits the page's rule against being framed. The viewer first
// asks the window whether the file can be read, so that a file that cannot be (missing, damaged, or not
// the file stored for this document) shows the core's reason, never the window's answer inside the
// frame. Elsewhere the frame shows an object URL of the
// file's bytes, released when the viewer closes or turns to another file.
//
// The viewer drawn inside the frame has its own "שמירה" and "הדפסה" buttons. In the window they hand the
// shown document to the window, which saves it to the Downloads folder or opens the system's print
// dialog, and tells the page what became of it; the viewer says so under its title, and when the
// document's file can no longer be read, why.

import { useEffect, useId, useState } from 'react';
import { Modal } from '../../components/Modal';
import { IsolatedText, UserText } from '../../components/UserText';
import { withoutDirectionControls } from '../../domain/hebrewText';
import { savedInDownloadsText } from '../../backup/downloadTexts';
import type { DocumentRecord } from '../../data/documentRecords';
import { windowDocumentsOrigin } from '../../data/hostRuntime';
import { documentErrorText } from './documentQueries';

export const VIEW_FAILED_TEXT = 'פענוח המסמך נכשל. ייתכן שהקובץ פגום - נסה שוב.';

/** The address at which the application window serves a stored document, on the documents' origin. */
export function windowDocumentAddress(documentId: string, origin = windowDocumentsOrigin ?? ''): string {
  return `${origin}/${encodeURIComponent(documentId)}`;
}

/** Whether the window can serve the document at this address: it reads and decrypts it, and sends no bytes. */
export async function windowCanServe(address: string): Promise<boolean> {
  return (await fetch(address, { method: 'HEAD', cache: 'no-store' })).ok;
}

type View = { kind: 'loading' } | { kind: 'ready'; src: string } | { kind: 'failed'; message: string };

/** What the viewer says of a save or a print the window reported (names and paths isolated by marks). */
export type ViewerNotice = { tone: 'status' | 'alert'; text: string };

/**
 * The line for a report of the window: "orvalin-download" (the document saved, in which folder and under
 * which name) or "orvalin-print" (sent to the printer). A report that does not say the work was done is a
 * failure.
 */
export function viewerNotice(event: 'orvalin-download' | 'orvalin-print', detail: unknown): ViewerNotice {
  const report = (typeof detail === 'object' && detail !== null ? detail : {}) as { ok?: unknown; filename?: unknown; folder?: unknown };
  if (event === 'orvalin-print') {
    return report.ok === true
      ? { tone: 'status', text: 'המסמך נשלח להדפסה.' }
      : { tone: 'alert', text: 'שליחת המסמך להדפסה נכשלה. נסה שוב.' };
  }
  if (report.ok === true && typeof report.filename === 'string' && report.filename !== '') {
    const folder = typeof report.folder === 'string' ? report.folder : '';
    return { tone: 'status', text: `${savedInDownloadsText('המסמך', { filename: report.filename, folder })}.` };
  }
  return { tone: 'alert', text: 'שמירת המסמך נכשלה. נסה שוב.' };
}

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
  const [notice, setNotice] = useState<{ id: string; value: ViewerNotice } | null>(null);

  useEffect(() => {
    if (!inWindow) return;
    let gone = false;
    // A save or a print the window could not do because the document's file can no longer be read (it was
    // swapped or damaged since it was shown): the line says why, in the core's words.
    const explain = (failed: ViewerNotice) => {
      const reason = (failure: unknown) => {
        const text = documentErrorText(failure, '');
        if (gone || text === '') return;
        setNotice((current) =>
          current?.value === failed ? { id: document.id, value: { ...failed, text: `${failed.text.replace(/ נסה שוב\.$/, '')} ${text}` } } : current,
        );
      };
      canServe(windowDocumentAddress(document.id)).then(
        (ok) => (ok ? undefined : loadBytes(document.id).then(() => undefined, reason)),
        () => undefined,
      );
    };
    const listen = (name: 'orvalin-download' | 'orvalin-print') => (event: Event) => {
      const value = viewerNotice(name, (event as CustomEvent<unknown>).detail);
      setNotice({ id: document.id, value });
      if (value.tone === 'alert') explain(value);
    };
    const onDownload = listen('orvalin-download');
    const onPrint = listen('orvalin-print');
    window.addEventListener('orvalin-download', onDownload);
    window.addEventListener('orvalin-print', onPrint);
    return () => {
      gone = true;
      window.removeEventListener('orvalin-download', onDownload);
      window.removeEventListener('orvalin-print', onPrint);
    };
  }, [inWindow, document.id, canServe, loadBytes]);

  useEffect(() => {
    let url: string | undefined;
    let gone = false;
    const failed = (failure: unknown) => {
      if (!gone) setView({ id: document.id, value: { kind: 'failed', message: documentErrorText(failure, VIEW_FAILED_TEXT) } });
    };
    if (inWindow) {
      const address = windowDocumentAddress(document.id);
      const ready = () => {
        if (!gone) setView({ id: document.id, value: { kind: 'ready', src: address } });
      };
      // The window answers only whether it can serve the document. Why it cannot (no file, a damaged
      // file, a file that is not this document's) is the core's to say: the same read through the
      // command channel fails with the core's message, which names the document. Should it be readable
      // by then, the window is asked again: it frames only a document the page's last question named.
      const explain = () => {
        if (gone) return;
        loadBytes(document.id).then(
          () => canServe(address).then((ok) => (ok ? ready() : failed(undefined)), failed),
          failed,
        );
      };
      canServe(address).then((ok) => (ok ? ready() : explain()), explain);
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
  const shownNotice = notice?.id === document.id ? notice.value : null;

  return (
    <Modal onClose={onClose} labelledBy={titleId} maxWidth="min(72rem, 96vw)">
      <div className="flex items-center justify-between gap-3 border-b border-line px-5 py-3">
        <h2 id={titleId} className="min-w-0 truncate text-lg font-bold">
          <UserText>{document.title}</UserText>
        </h2>
        <button type="button" aria-label="סגור" onClick={onClose} className="rounded-sm px-2 py-1 text-ink-soft hover:text-ink">
          ✕
        </button>
      </div>
      {/* Present while the viewer is open, so that a screen reader hears what is put into it. */}
      <div role="status" className="border-b border-line px-5 py-2 text-sm text-ink empty:border-0 empty:p-0">
        {shownNotice?.tone === 'status' && <IsolatedText text={shownNotice.text} keepWordsWhole />}
      </div>
      {shownNotice?.tone === 'alert' && (
        <p role="alert" className="border-b border-line px-5 py-2 text-sm text-danger-dark">
          <IsolatedText text={shownNotice.text} />
        </p>
      )}
      <div className="h-[75vh] p-2">
        {current.kind === 'loading' && (
          <p role="status" className="p-4 text-sm text-ink-soft">
            טוען ומפענח את המסמך…
          </p>
        )}
        {current.kind === 'failed' && (
          <p role="alert" className="p-4 text-sm text-danger-dark">
            <IsolatedText text={current.message} />
          </p>
        )}
        {current.kind === 'ready' && (
          <iframe key={current.src} title={withoutDirectionControls(document.title)} src={current.src} className="size-full rounded-md border border-line bg-white" />
        )}
      </div>
    </Modal>
  );
}
