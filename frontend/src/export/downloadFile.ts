// Offering a text as a file download: a blob of the file's type, an object URL, a hidden link with the
// download name clicked, and a second later the link removed and the URL released.

export const DOWNLOAD_CLEANUP_DELAY_MS = 1_000;

export function downloadTextFile(text: string, fileName: string, type: string): void {
  const url = URL.createObjectURL(new Blob([text], { type }));
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  link.style.display = 'none';
  document.body.appendChild(link);
  link.click();
  setTimeout(() => {
    link.remove();
    URL.revokeObjectURL(url);
  }, DOWNLOAD_CLEANUP_DELAY_MS);
}

/**
 * A part of a file name made from stored data (a case or directive id): every character other than
 * Latin letters, digits, "-" and "_" becomes "_", so that no id can add a folder, an extension or a
 * character a file system refuses.
 */
export function safeFileNamePart(text: string): string {
  const safe = text.replace(/[^A-Za-z0-9_-]/g, '_');
  return safe.length > 0 ? safe : '_';
}
