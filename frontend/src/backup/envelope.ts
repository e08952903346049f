// The encrypted envelope of every file written for a later restore: a password-derived AES-GCM
// encryption of a JSON value, with its salt, nonce and ciphertext in Base64. The same key derivation
// hashes the view lock's PIN. Only the browser engine's Web Crypto is used.

import type { Tone } from '../domain/types';

export const ENVELOPE_FORMAT = 'velmora-encrypted-v1';
export const PBKDF2_ITERATIONS = 250_000;
export const BASE64_CHUNK_SIZE = 32_768;
export const SALT_BYTES = 16;
const IV_BYTES = 12;

export interface EncryptedEnvelope {
  format: typeof ENVELOPE_FORMAT;
  salt: string;
  iv: string;
  ciphertext: string;
}

const encoder = new TextEncoder();

interface NativeBase64 {
  toBase64?: (this: Uint8Array) => string;
}
interface NativeFromBase64 {
  fromBase64?: (text: string) => Uint8Array;
}

/**
 * Standard Base64 on one line. Where the engine converts byte arrays itself that is used (several
 * times faster on the documents of a backup); otherwise the bytes are turned into text a piece at a time.
 */
export function bytesToBase64(bytes: Uint8Array): string {
  const native = (Uint8Array.prototype as NativeBase64).toBase64;
  if (typeof native === 'function') return native.call(bytes);
  const pieces: string[] = [];
  for (let start = 0; start < bytes.length; start += BASE64_CHUNK_SIZE) {
    pieces.push(String.fromCharCode.apply(null, bytes.subarray(start, start + BASE64_CHUNK_SIZE) as unknown as number[]));
  }
  return btoa(pieces.join(''));
}

/** Forgiving Base64: ASCII white space is ignored and the closing "=" may be missing. Throws on other text. */
export function base64ToBytes(text: string): Uint8Array {
  // The engine's own decoder, where there is one, is as forgiving (white space skipped, "=" optional).
  const native = (Uint8Array as NativeFromBase64).fromBase64;
  if (typeof native === 'function') return native(text);
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let start = 0; start < binary.length; start += BASE64_CHUNK_SIZE) {
    const end = Math.min(binary.length, start + BASE64_CHUNK_SIZE);
    for (let i = start; i < end; i += 1) bytes[i] = binary.charCodeAt(i);
  }
  return bytes;
}

export function randomBytes(count: number): Uint8Array<ArrayBuffer> {
  return crypto.getRandomValues(new Uint8Array(count));
}

export async function passwordKey(password: string): Promise<CryptoKey> {
  return crypto.subtle.importKey('raw', encoder.encode(password), 'PBKDF2', false, ['deriveKey', 'deriveBits']);
}

/** PBKDF2-HMAC-SHA-256 over the password exactly as typed: a 256-bit AES-GCM key that cannot be exported. */
export async function deriveEnvelopeKey(password: string, salt: Uint8Array): Promise<CryptoKey> {
  return crypto.subtle.deriveKey(
    { name: 'PBKDF2', hash: 'SHA-256', salt: salt as Uint8Array<ArrayBuffer>, iterations: PBKDF2_ITERATIONS },
    await passwordKey(password),
    { name: 'AES-GCM', length: 256 },
    false,
    ['encrypt', 'decrypt'],
  );
}

export async function encryptEnvelope(value: unknown, password: string): Promise<EncryptedEnvelope> {
  const salt = randomBytes(SALT_BYTES);
  const iv = randomBytes(IV_BYTES);
  const key = await deriveEnvelopeKey(password, salt);
  const plaintext = encoder.encode(JSON.stringify(value));
  const ciphertext = new Uint8Array(await crypto.subtle.encrypt({ name: 'AES-GCM', iv, tagLength: 128 }, key, plaintext));
  return {
    format: ENVELOPE_FORMAT,
    salt: bytesToBase64(salt),
    iv: bytesToBase64(iv),
    ciphertext: bytesToBase64(ciphertext),
  };
}

/** Rejects on a wrong password, damaged data, text that is not Base64 and a plaintext that is not JSON. */
export async function decryptEnvelope(
  envelope: Pick<EncryptedEnvelope, 'salt' | 'iv' | 'ciphertext'>,
  password: string,
): Promise<unknown> {
  const salt = base64ToBytes(envelope.salt);
  const iv = base64ToBytes(envelope.iv) as Uint8Array<ArrayBuffer>;
  const key = await deriveEnvelopeKey(password, salt);
  const ciphertext = base64ToBytes(envelope.ciphertext) as Uint8Array<ArrayBuffer>;
  const plaintext = await crypto.subtle.decrypt({ name: 'AES-GCM', iv, tagLength: 128 }, key, ciphertext);
  // The decoder replaces invalid sequences and drops a leading byte-order mark.
  return JSON.parse(new TextDecoder('utf-8').decode(plaintext)) as unknown;
}

/** An object whose `format` is the envelope's and whose salt, nonce and ciphertext are non-empty texts. */
export function isEnvelopeShape(value: unknown): value is EncryptedEnvelope {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return false;
  const candidate = value as Record<string, unknown>;
  const filled = (member: unknown) => typeof member === 'string' && member.length > 0;
  return (
    candidate.format === ENVELOPE_FORMAT && filled(candidate.salt) && filled(candidate.iv) && filled(candidate.ciphertext)
  );
}

export interface PasswordStrength {
  score: 0 | 1 | 2 | 3;
  label: string;
  tone: Tone;
}

/** Advisory only: nobody refuses a password because of its score. Lengths in UTF-16 code units. */
export function passwordStrength(password: string): PasswordStrength {
  if (password.length < 8) return { score: 0, label: 'קצרה מדי', tone: 'danger' };
  const classes =
    Number(/[a-z]/.test(password)) +
    Number(/[A-Z]/.test(password)) +
    Number(/[0-9]/.test(password)) +
    Number(/[^a-zA-Z0-9]/.test(password));
  if (password.length >= 12 && classes >= 3) return { score: 3, label: 'חזקה', tone: 'success' };
  if (password.length >= 10 && classes >= 2) return { score: 2, label: 'סבירה', tone: 'warn' };
  return { score: 1, label: 'חלשה — מומלץ לשפר', tone: 'warn' };
}
