// Sizes of documents and backups as the user reads them.

/**
 * Megabytes for the user, rounded up, so that a size above a limit never reads as equal to it
 * (52,428,800 bytes is 50 מגה-בייט; one byte more is 51).
 */
export function formatMegabytes(bytes: number): string {
  return `${Math.ceil(bytes / 1_048_576)} מגה-בייט`;
}
