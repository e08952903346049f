// Reading an encrypted file chosen by the user: its text, its JSON, the envelope's shape, decryption.
// Each failure is told apart so that the single-case import and the restore can show their own texts.

import { decryptEnvelope, isEnvelopeShape } from './envelope';

export type EnvelopeFileFailure = 'invalid-json' | 'unrecognized-file' | 'decryption-failed';

export type EnvelopeFileResult = { ok: true; value: unknown } | { ok: false; failure: EnvelopeFileFailure };

export async function openEnvelopeFile(file: Blob, password: string): Promise<EnvelopeFileResult> {
  let parsed: unknown;
  try {
    parsed = JSON.parse(await file.text());
  } catch {
    return { ok: false, failure: 'invalid-json' };
  }
  if (!isEnvelopeShape(parsed)) return { ok: false, failure: 'unrecognized-file' };
  try {
    return { ok: true, value: await decryptEnvelope(parsed, password) };
  } catch {
    return { ok: false, failure: 'decryption-failed' };
  }
}

/** The number of entries whose key was seen before in the list. */
export function countDuplicates<T>(entries: readonly T[], key: (entry: T) => string): number {
  const seen = new Set<string>();
  let duplicates = 0;
  for (const entry of entries) {
    const value = key(entry);
    if (seen.has(value)) duplicates += 1;
    else seen.add(value);
  }
  return duplicates;
}
