/** A loader shows the message of a script error (in practice the command timeout), else its fixed text. */
export function loaderErrorText(failure: unknown, fallback: string): string {
  return failure instanceof Error ? failure.message : fallback;
}
