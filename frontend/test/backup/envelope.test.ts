// The envelope checked against an independent implementation built here on Node's own crypto module
// (PBKDF2-SHA256 and AES-256-GCM), in both directions, and with a fixed vector.

import { createCipheriv, createDecipheriv, pbkdf2Sync, randomBytes } from 'node:crypto';
import { describe, expect, it, vi } from 'vitest';
import {
  base64ToBytes,
  bytesToBase64,
  decryptEnvelope,
  encryptEnvelope,
  isEnvelopeShape,
  passwordStrength,
} from '../../src/backup/envelope';

// Every envelope and PIN costs 250,000 PBKDF2 rounds: allow for a machine busy with other suites.
vi.setConfig({ testTimeout: 30_000 });

function nodeEncrypt(value: unknown, password: string, salt: Buffer, iv: Buffer) {
  const key = pbkdf2Sync(Buffer.from(password, 'utf8'), salt, 250_000, 32, 'sha256');
  const cipher = createCipheriv('aes-256-gcm', key, iv);
  const body = Buffer.concat([cipher.update(Buffer.from(JSON.stringify(value), 'utf8')), cipher.final()]);
  return {
    format: 'velmora-encrypted-v1',
    salt: salt.toString('base64'),
    iv: iv.toString('base64'),
    ciphertext: Buffer.concat([body, cipher.getAuthTag()]).toString('base64'),
  };
}

function nodeDecrypt(envelope: { salt: string; iv: string; ciphertext: string }, password: string): unknown {
  const key = pbkdf2Sync(Buffer.from(password, 'utf8'), Buffer.from(envelope.salt, 'base64'), 250_000, 32, 'sha256');
  const all = Buffer.from(envelope.ciphertext, 'base64');
  const decipher = createDecipheriv('aes-256-gcm', key, Buffer.from(envelope.iv, 'base64'));
  decipher.setAuthTag(all.subarray(all.length - 16));
  return JSON.parse(Buffer.concat([decipher.update(all.subarray(0, all.length - 16)), decipher.final()]).toString('utf8'));
}

const value = { format: 'velmora-bundle-v1', alias: 'עתירה נגד הוועדה', events: [1, 2, { note: 'שלום "x"' }] };

describe('encrypted envelope', () => {
  it('is read by an independent AES-GCM implementation, and reads what that implementation wrote', async () => {
    const written = await encryptEnvelope(value, 'סיסמה ארוכה 123');
    expect(Object.keys(written)).toEqual(['format', 'salt', 'iv', 'ciphertext']);
    expect(base64ToBytes(written.salt)).toHaveLength(16);
    expect(base64ToBytes(written.iv)).toHaveLength(12);
    expect(nodeDecrypt(written, 'סיסמה ארוכה 123')).toEqual(value);

    const foreign = nodeEncrypt(value, ' pass word ', randomBytes(16), randomBytes(12));
    await expect(decryptEnvelope(foreign, ' pass word ')).resolves.toEqual(value);
    // The password is taken exactly as typed: no trimming.
    await expect(decryptEnvelope(foreign, 'pass word')).rejects.toThrow();
  });

  it('matches a fixed vector', async () => {
    const salt = Buffer.from('000102030405060708090a0b0c0d0e0f', 'hex');
    const iv = Buffer.from('a0a1a2a3a4a5a6a7a8a9aaab', 'hex');
    const fixed = nodeEncrypt({ a: 1 }, 'password', salt, iv);
    // Computed once and written down, so that a change to either implementation shows.
    expect(fixed.ciphertext).toBe(FIXED_CIPHERTEXT);
    await expect(decryptEnvelope(fixed, 'password')).resolves.toEqual({ a: 1 });
  });

  it('differs every time, grows by the 16-byte tag, and rejects any damage or a wrong password', async () => {
    const first = await encryptEnvelope(value, 'password1');
    const second = await encryptEnvelope(value, 'password1');
    expect(first.salt).not.toBe(second.salt);
    expect(first.iv).not.toBe(second.iv);
    expect(first.ciphertext).not.toBe(second.ciphertext);
    await expect(decryptEnvelope(second, 'password1')).resolves.toEqual(value);
    expect(base64ToBytes(first.ciphertext).length).toBe(new TextEncoder().encode(JSON.stringify(value)).length + 16);

    await expect(decryptEnvelope(first, 'password2')).rejects.toThrow();
    const middle = Math.floor(first.ciphertext.length / 2);
    const changed = first.ciphertext[middle] === 'A' ? 'B' : 'A';
    const damaged = { ...first, ciphertext: first.ciphertext.slice(0, middle) + changed + first.ciphertext.slice(middle + 1) };
    await expect(decryptEnvelope(damaged, 'password1')).rejects.toThrow();
    await expect(decryptEnvelope({ ...first, ciphertext: first.ciphertext.slice(0, -8) }, 'password1')).rejects.toThrow();
    await expect(decryptEnvelope({ ...first, ciphertext: '*not base64*' }, 'password1')).rejects.toThrow();
  });

  it('rejects a plaintext that is not JSON', async () => {
    const key = pbkdf2Sync('pw', Buffer.alloc(16, 1), 250_000, 32, 'sha256');
    const cipher = createCipheriv('aes-256-gcm', key, Buffer.alloc(12, 2));
    const body = Buffer.concat([cipher.update('not json'), cipher.final(), cipher.getAuthTag()]);
    const envelope = { salt: Buffer.alloc(16, 1).toString('base64'), iv: Buffer.alloc(12, 2).toString('base64'), ciphertext: body.toString('base64') };
    await expect(decryptEnvelope(envelope, 'pw')).rejects.toThrow();
  });
});

describe('Base64 in pieces', () => {
  it('equals plain Base64 both ways, over several pieces, and forgives blanks and a missing "="', () => {
    const bytes = new Uint8Array(100_000).map((_, i) => (i * 31 + 7) & 0xff);
    const standard = Buffer.from(bytes).toString('base64');
    expect(bytesToBase64(bytes)).toBe(standard);
    expect(base64ToBytes(standard)).toEqual(bytes);
    const spaced = standard.replace(/(.{76})/g, '$1\n ');
    expect(base64ToBytes(spaced)).toEqual(bytes);
    expect(base64ToBytes('YWI')).toEqual(new Uint8Array([97, 98]));
    expect(() => base64ToBytes('YW*=')).toThrow();
    expect(bytesToBase64(new Uint8Array())).toBe('');
  });
});

describe('envelope shape', () => {
  it.each([
    [null, false],
    [[], false],
    ['text', false],
    [{ format: 'velmora-encrypted-v1', salt: 'a', iv: 'b', ciphertext: 'c' }, true],
    [{ format: 'velmora-encrypted-v1', salt: 'a', iv: '', ciphertext: 'c' }, false],
    [{ format: 'velmora-encrypted-v2', salt: 'a', iv: 'b', ciphertext: 'c' }, false],
    [{ format: 'velmora-encrypted-v1', salt: 'a', iv: 'b' }, false],
  ])('%j → %s', (candidate, expected) => {
    expect(isEnvelopeShape(candidate)).toBe(expected);
  });
});

describe('passwordStrength', () => {
  it.each([
    ['abcdefg', 0, 'קצרה מדי', 'danger'],
    ['abcdefgh', 1, 'חלשה — מומלץ לשפר', 'warn'],
    ['abcdefgh12', 2, 'סבירה', 'warn'],
    ['abcdefgh1234', 2, 'סבירה', 'warn'],
    ['Abcdefgh1234', 3, 'חזקה', 'success'],
    ['שלוםעולם1234', 2, 'סבירה', 'warn'],
    ['abcdefghijklmnop', 1, 'חלשה — מומלץ לשפר', 'warn'],
    ['Ab1 Ab1 Ab1', 2, 'סבירה', 'warn'],
  ])('%s → %i', (password, score, label, tone) => {
    expect(passwordStrength(password)).toEqual({ score, label, tone });
  });
});

const FIXED_CIPHERTEXT = 'Pa7SdlWyoENxpuwlixi+XmCTaJRbWik=';
