// Offering a file for download, the same way for every file the program writes: a blob, an object URL,
// a hidden link clicked once, then the link removed and the URL revoked a second later. Inside the
// application window the window reports each download's outcome with an "orvalin-download" event.

export const DOWNLOAD_CLEANUP_MS = 1000;
/** How long the page waits for the window to report a download before it says it does not know. */
export const DOWNLOAD_REPORT_TIMEOUT_MS = 120_000;

export function offerDownload(content: string | Uint8Array, fileName: string, type = 'application/json'): void {
  const url = URL.createObjectURL(new Blob([content as BlobPart], { type }));
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  link.style.display = 'none';
  document.body.appendChild(link);
  link.click();
  setTimeout(() => {
    link.remove();
    URL.revokeObjectURL(url);
  }, DOWNLOAD_CLEANUP_MS);
}

/** What the window said of a download: saved under `filename`, failed, or nothing said in time. */
export type DownloadOutcome = { kind: 'saved'; filename: string } | { kind: 'failed' } | { kind: 'unknown' };

/** Starts listening for the window's next download report; call before the download is offered. */
export function awaitDownloadReport(timeoutMs = DOWNLOAD_REPORT_TIMEOUT_MS): Promise<DownloadOutcome> {
  return new Promise((resolve) => {
    const onReport = (event: Event) => {
      clearTimeout(timer);
      window.removeEventListener('orvalin-download', onReport);
      const detail = (event as CustomEvent<unknown>).detail as { ok?: unknown; filename?: unknown } | null;
      if (detail?.ok === true && typeof detail.filename === 'string' && detail.filename !== '') {
        resolve({ kind: 'saved', filename: detail.filename });
      } else {
        resolve({ kind: 'failed' });
      }
    };
    const timer = setTimeout(() => {
      window.removeEventListener('orvalin-download', onReport);
      resolve({ kind: 'unknown' });
    }, timeoutMs);
    window.addEventListener('orvalin-download', onReport);
  });
}

/**
 * Offers bytes as a file and says what became of it: inside the application window the window's report
 * (it saves to the Downloads folder without overwriting, so the saved name may differ); in a browser
 * 'unknown'. A download that cannot even be offered is 'failed'.
 */
export async function saveBytesAsDownload(
  bytes: Uint8Array,
  fileName: string,
  type: string,
  desktop: boolean,
): Promise<DownloadOutcome> {
  const report = desktop ? awaitDownloadReport() : Promise.resolve<DownloadOutcome>({ kind: 'unknown' });
  try {
    offerDownload(bytes, fileName, type);
  } catch {
    return { kind: 'failed' };
  }
  return report;
}

/**
 * A file name taken from a file, made safe to show and to save under: no folder separators, no control
 * characters and no direction overrides (which can disguise an extension). A name the program itself
 * took from a real file never holds these, so its own backups come back unchanged.
 */
export function safeFileName(name: string): string {
  // eslint-disable-next-line no-control-regex
  return name.replace(/[\u0000-\u001f\u007f/\\\u202a-\u202e\u2066-\u2069]/g, '_');
}
