// @vitest-environment jsdom
// Handing bytes to the user as a file: the file offered holds exactly the bytes under the given name,
// and the outcome is what the window reports (it may save under another name rather than overwrite, and
// says in which folder). Every name offered goes through the one file-name rule, which the window's own
// tests run over the same table of hostile names.
import { afterEach, describe, expect, it, vi } from 'vitest';
import hostileNames from '../../../tests/fixtures/hostile-file-names.json';
import { awaitDownloadReport, fileNameForDisk, MAX_FILE_NAME_BYTES, offerDownload } from '../../src/backup/download';

type NamePart = string | [string, number] | { notACharacter: true };
interface NameCase {
  why: string;
  name: string | NamePart[];
  extension: string;
  expected: string | NamePart[];
}

const table = hostileNames as unknown as { maxBytes: number; cases: NameCase[] };

/** A name of the table: a text, or parts (a text, [text, times], or a lone half of a surrogate pair). */
function expand(name: string | NamePart[]): string {
  if (typeof name === 'string') return name;
  return name.map((part) => (typeof part === 'string' ? part : Array.isArray(part) ? part[0].repeat(part[1]) : '\ud800')).join('');
}

const utf8Bytes = (text: string) => new TextEncoder().encode(text).length;

const offered: { blob: Blob; name: string | null }[] = [];
afterEach(() => {
  offered.length = 0;
  vi.restoreAllMocks();
});

function watchOffers() {
  URL.createObjectURL = vi.fn((blob: Blob) => {
    offered.push({ blob, name: null });
    return 'blob:test';
  });
  URL.revokeObjectURL = vi.fn();
  vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
    offered[offered.length - 1]!.name = this.download;
  });
}

describe('offering bytes as a download', () => {
  it.each<[string, unknown, unknown]>([
    [
      'saved under another name',
      { ok: true, filename: 'החלטה (1).pdf', folder: '/home/דנה/הורדות' },
      { kind: 'saved', filename: 'החלטה (1).pdf', folder: '/home/דנה/הורדות' },
    ],
    ['saved by a window that names no folder', { ok: true, filename: 'a.pdf' }, { kind: 'saved', filename: 'a.pdf', folder: '' }],
    ['refused by the window', { ok: false }, { kind: 'failed' }],
  ])('in the window, %s', async (_name, detail, outcome) => {
    watchOffers();
    const bytes = new Uint8Array([37, 80, 68, 70, 0, 255, 10]);
    const report = awaitDownloadReport();
    expect(offerDownload(bytes, 'החלטה.pdf', 'application/pdf')).toBe('החלטה.pdf');
    window.dispatchEvent(new CustomEvent('orvalin-download', { detail }));
    expect(await report).toEqual(outcome);
    expect(offered).toHaveLength(1);
    expect(offered[0]!.name).toBe('החלטה.pdf');
    expect(offered[0]!.blob.type).toBe('application/pdf');
    expect(new Uint8Array(await offered[0]!.blob.arrayBuffer())).toEqual(bytes);
  });
});

describe('the one file-name rule', () => {
  it('has the window\'s limit', () => {
    expect(table.maxBytes).toBe(MAX_FILE_NAME_BYTES);
  });

  it.each(table.cases.map((c) => [c.why, c] as const))('%s', (_why, c) => {
    const safe = fileNameForDisk(expand(c.name), c.extension);
    expect(safe).toBe(expand(c.expected));
    expect(fileNameForDisk(safe, c.extension)).toBe(safe);
    expect(utf8Bytes(safe)).toBeLessThanOrEqual(MAX_FILE_NAME_BYTES);
  });

  it('is applied to every name offered for download', () => {
    watchOffers();
    expect(offerDownload('{}', 'orvalin-\u202e../x.json')).toBe('orvalin-.._x.json');
    expect(offered[0]!.name).toBe('orvalin-.._x.json');
  });
});
