// @vitest-environment jsdom
// Handing bytes to the user as a file: the file offered holds exactly the bytes under the given name,
// and the outcome is what the window reports (it may save under another name rather than overwrite).
import { afterEach, describe, expect, it, vi } from 'vitest';
import { saveBytesAsDownload } from '../../src/backup/download';

const offered: { blob: Blob; name: string | null }[] = [];
afterEach(() => {
  offered.length = 0;
  vi.restoreAllMocks();
});

function watchOffers(fail = false) {
  URL.createObjectURL = vi.fn((blob: Blob) => {
    if (fail) throw new Error('out of memory');
    offered.push({ blob, name: null });
    return 'blob:test';
  });
  URL.revokeObjectURL = vi.fn();
  vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
    offered[offered.length - 1]!.name = this.download;
  });
}

describe('saving bytes as a download', () => {
  it.each<[string, unknown, unknown]>([
    ['saved under another name', { ok: true, filename: 'החלטה (1).pdf' }, { kind: 'saved', filename: 'החלטה (1).pdf' }],
    ['refused by the window', { ok: false }, { kind: 'failed' }],
  ])('in the window, %s', async (_name, detail, outcome) => {
    watchOffers();
    const bytes = new Uint8Array([37, 80, 68, 70, 0, 255, 10]);
    const saving = saveBytesAsDownload(bytes, 'החלטה.pdf', 'application/pdf', true);
    window.dispatchEvent(new CustomEvent('orvalin-download', { detail }));
    expect(await saving).toEqual(outcome);
    expect(offered).toHaveLength(1);
    expect(offered[0]!.name).toBe('החלטה.pdf');
    expect(offered[0]!.blob.type).toBe('application/pdf');
    expect(new Uint8Array(await offered[0]!.blob.arrayBuffer())).toEqual(bytes);
  });

  it('a file that cannot even be offered is reported as failed', async () => {
    watchOffers(true);
    expect(await saveBytesAsDownload(new Uint8Array([1]), 'a.pdf', 'application/pdf', false)).toEqual({ kind: 'failed' });
  });
});
