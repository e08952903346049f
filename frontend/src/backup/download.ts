// Offering a file for download, the same way for every file the program writes: a blob, an object URL,
// a hidden link clicked once, then the link removed and the URL revoked a second later. Inside the
// application window the window reports each download's outcome with an "orvalin-download" event.

export const DOWNLOAD_CLEANUP_MS = 1000;
/** How long the page waits for the window to report a download before it says it does not know. */
export const DOWNLOAD_REPORT_TIMEOUT_MS = 120_000;

/** Offers the content as a file under the name made safe by `fileNameForDisk`; answers that name. */
export function offerDownload(content: string | Uint8Array, fileName: string, type = 'application/json'): string {
  const name = fileNameForDisk(fileName);
  const url = URL.createObjectURL(new Blob([content as BlobPart], { type }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.style.display = 'none';
  document.body.appendChild(link);
  link.click();
  setTimeout(() => {
    link.remove();
    URL.revokeObjectURL(url);
  }, DOWNLOAD_CLEANUP_MS);
  return name;
}

/**
 * What the window said of a download: saved under `filename` in `folder` (the folder's path, empty when
 * the window did not say), failed, or nothing said in time.
 */
export type DownloadOutcome = { kind: 'saved'; filename: string; folder: string } | { kind: 'failed' } | { kind: 'unknown' };

/** Starts listening for the window's next download report; call before the download is offered. */
export function awaitDownloadReport(timeoutMs = DOWNLOAD_REPORT_TIMEOUT_MS): Promise<DownloadOutcome> {
  return new Promise((resolve) => {
    const onReport = (event: Event) => {
      clearTimeout(timer);
      window.removeEventListener('orvalin-download', onReport);
      const detail = (event as CustomEvent<unknown>).detail as { ok?: unknown; filename?: unknown; folder?: unknown } | null;
      if (detail?.ok === true && typeof detail.filename === 'string' && detail.filename !== '') {
        resolve({ kind: 'saved', filename: detail.filename, folder: typeof detail.folder === 'string' ? detail.folder : '' });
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

// ------------------------------------------------------------------------------------------------
// The one rule for a file name the program writes to disk (the window applies the same rule to every
// download and to the viewer's save, and both are tested against one table of hostile names).

/** The longest name in bytes of UTF-8: room is left for " (n)" and the engine's partial-file suffix within the 255 bytes a file system allows. */
export const MAX_FILE_NAME_BYTES = 200;
/** What a name that has nothing left becomes. */
export const FALLBACK_FILE_NAME = 'download';

// Characters that change how a name is drawn without being seen, or that no name should hold: C0 and
// C1 controls, the soft hyphen, every bidirectional control and mark (an override can show "a\u202Efdp.sh"
// as "ahs.pdf"), zero-width characters and joiners, line and paragraph separators, the byte-order mark,
// interlinear annotations and tag characters. They are dropped.
// eslint-disable-next-line no-control-regex
const DROPPED = /[\u0000-\u001f\u007f-\u009f\u00ad\u061c\u180e\u200b-\u200f\u2028-\u202e\u2060-\u206f\ufeff\ufff9-\ufffb]|\udb40[\udc00-\udc7f]/g;
// Folder separators, and the characters other file systems refuse (a name may be copied to them): "_".
// A half of a surrogate pair standing alone is no character: "_" too.
const REPLACED = /[/\\:*?"<>|]|[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g;
const EDGE = /^[. ]+|[. ]+$/g;
const LEADING_EDGE = /^[. ]+/;
const TRAILING_EDGE = /[. ]+$/;
// The extension a long name keeps when none is required: a final dot and up to 16 Latin letters or digits.
const EXTENSION = /\.[A-Za-z0-9]{1,16}$/;

const utf8Length = (text: string) => new TextEncoder().encode(text).length;
// Letter case is compared for Latin letters only, as the window compares it.
const asciiLower = (text: string) => text.replace(/[A-Z]/g, (letter) => letter.toLowerCase());

/** The longest start of `text` of at most `bytes` bytes of UTF-8, never cutting a character. */
function leadingBytes(text: string, bytes: number): string {
  let out = '';
  let used = 0;
  for (const char of text) {
    const size = utf8Length(char);
    if (used + size > bytes) break;
    out += char;
    used += size;
  }
  return out;
}

/**
 * A name that is safe to write to disk and shows what it is: invisible and control characters dropped,
 * separators and characters other file systems refuse made "_", no leading or trailing dots or blanks
 * (no hidden file, no "." or ".."), the required extension (".pdf") added when the name does not end in
 * it in any letter case, and at most MAX_FILE_NAME_BYTES bytes: a longer name keeps its start and its
 * extension, cut where a character begins. A name with nothing left is "download". Applying it again
 * changes nothing.
 */
export function fileNameForDisk(name: string, requiredExtension = ''): string {
  let clean = name.replace(DROPPED, '').replace(REPLACED, '_').replace(TRAILING_EDGE, '');
  // The name's own extension when it has the required one (its letter case kept), else the required one.
  const required = asciiLower(requiredExtension);
  const own = required !== '' && asciiLower(clean).endsWith(required);
  const given = own ? clean.slice(clean.length - required.length) : requiredExtension;
  const start = (own ? clean.slice(0, clean.length - required.length) : clean).replace(LEADING_EDGE, '');
  clean = (start.replace(EDGE, '') === '' ? FALLBACK_FILE_NAME : start) + given;
  if (utf8Length(clean) <= MAX_FILE_NAME_BYTES) return clean;
  const extension = required !== '' ? clean.slice(clean.length - required.length) : (EXTENSION.exec(clean)?.[0] ?? '');
  const stem = leadingBytes(clean.slice(0, clean.length - extension.length), MAX_FILE_NAME_BYTES - utf8Length(extension)).replace(EDGE, '');
  return (stem === '' ? FALLBACK_FILE_NAME : stem) + extension;
}
