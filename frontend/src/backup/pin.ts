// The view lock's PIN: hashed with the envelope's key derivation, never stored in the clear.

import { PBKDF2_ITERATIONS, SALT_BYTES, base64ToBytes, bytesToBase64, passwordKey, randomBytes } from './envelope';

export const PIN_MIN_DIGITS = 6;
const PIN_HASH_BYTES = 32;

export interface PinHash {
  hash: string;
  salt: string;
}

/** PBKDF2-HMAC-SHA-256 of the PIN: with a given salt (Base64) that salt, else 16 new random bytes. */
export async function hashPin(pin: string, salt?: string): Promise<PinHash> {
  const saltBytes = salt === undefined ? randomBytes(SALT_BYTES) : (base64ToBytes(salt) as Uint8Array<ArrayBuffer>);
  const bits = await crypto.subtle.deriveBits(
    { name: 'PBKDF2', hash: 'SHA-256', salt: saltBytes, iterations: PBKDF2_ITERATIONS },
    await passwordKey(pin),
    PIN_HASH_BYTES * 8,
  );
  return { hash: bytesToBase64(new Uint8Array(bits)), salt: bytesToBase64(saltBytes) };
}

export async function verifyPin(pin: string, storedHash: string, storedSalt: string): Promise<boolean> {
  return (await hashPin(pin, storedSalt)).hash === storedHash;
}

/** At least six characters, all of them ASCII digits. */
export function isAcceptablePin(pin: string): boolean {
  return pin.length >= PIN_MIN_DIGITS && /^[0-9]+$/.test(pin);
}

function decodesTo(text: unknown, length: number): boolean {
  if (typeof text !== 'string') return false;
  try {
    return base64ToBytes(text).length === length;
  } catch {
    return false;
  }
}

/** A stored PIN hash and salt that a PIN could ever match: Base64 of 32 and of 16 bytes. */
export function isUsablePinSetting(hash: unknown, salt: unknown): hash is string {
  return decodesTo(hash, PIN_HASH_BYTES) && decodesTo(salt, SALT_BYTES);
}
