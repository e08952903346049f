/* global URL */
// The build's part of the stamp under which the home list keeps derived rows: a hand-kept version and
// a hash of the rule files' content (src/domain). The build defines it for the page; the real-window
// tests compute it the same way to read what the page kept.

import { createHash } from 'node:crypto';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

/**
 * Raise by one whenever something outside the rule files changes what a kept row holds or means (the
 * loaders' way of splitting a row, for instance): every row kept before is then derived again.
 */
export const DERIVATION_VERSION = 1;

export const DOMAIN_DIR = fileURLToPath(new URL('./src/domain/', import.meta.url));

/** SHA-256 over the rule files' paths (sorted, relative, with forward slashes) and contents. */
export function domainSourceHash() {
  const hash = createHash('sha256');
  const files = readdirSync(DOMAIN_DIR, { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile())
    .map((entry) => join(entry.parentPath, entry.name))
    .sort();
  for (const file of files) {
    hash.update(file.slice(DOMAIN_DIR.length).split('\\').join('/'));
    hash.update('\0');
    hash.update(readFileSync(file));
    hash.update('\0');
  }
  return hash.digest('hex');
}

/** Version and rule hash; the page adds its time zone. */
export function buildDerivationStamp() {
  return `${DERIVATION_VERSION}:${domainSourceHash()}`;
}
