// @vitest-environment jsdom
// The viewer in the window: its frame points at the documents' own origin, a document the window cannot
// serve shows the core's reason instead of a frame, and what the window reports of the viewer's save and
// print is said under the title, a failure as an alert.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, render, screen, waitFor } from '@testing-library/react';
import { documentRecord } from '../../fixtures/documents';

vi.mock('../../../src/data/hostRuntime', async (original) => ({
  ...(await original<object>()),
  windowDocumentsOrigin: 'app-document://documents',
}));

const { DocumentViewer, viewerNotice, windowDocumentAddress } = await import('../../../src/pages/documents/DocumentViewer');

afterEach(() => cleanup());

describe('viewerNotice', () => {
  it.each([
    [
      'a saved file',
      'orvalin-download',
      { ok: true, filename: 'החלטה.pdf', folder: '/home/u/Downloads' },
      { tone: 'status', text: 'המסמך נשמר בתיקיית ההורדות (\u2066/home/u/Downloads\u2069) בשם "\u2068החלטה.\u2066pdf\u2069\u2069".' },
    ],
    [
      'a file saved by a window that names no folder',
      'orvalin-download',
      { ok: true, filename: 'a.pdf' },
      { tone: 'status', text: 'המסמך נשמר בתיקיית ההורדות בשם "\u2068a.pdf\u2069".' },
    ],
    ['a failed save', 'orvalin-download', { ok: false, filename: '' }, { tone: 'alert', text: 'שמירת המסמך נכשלה. נסה שוב.' }],
    ['a save reported without a name', 'orvalin-download', { ok: true, filename: '' }, { tone: 'alert', text: 'שמירת המסמך נכשלה. נסה שוב.' }],
    ['a save reported without a detail', 'orvalin-download', null, { tone: 'alert', text: 'שמירת המסמך נכשלה. נסה שוב.' }],
    ['a sent print', 'orvalin-print', { ok: true }, { tone: 'status', text: 'המסמך נשלח להדפסה.' }],
    ['a failed print', 'orvalin-print', { ok: false }, { tone: 'alert', text: 'שליחת המסמך להדפסה נכשלה. נסה שוב.' }],
    ['a print reported as "true" text', 'orvalin-print', { ok: 'true' }, { tone: 'alert', text: 'שליחת המסמך להדפסה נכשלה. נסה שוב.' }],
  ] as const)('%s', (_, event, detail, expected) => {
    expect(viewerNotice(event, detail)).toEqual(expected);
  });
});

describe('DocumentViewer in the window', () => {
  const report = (name: string, detail: unknown) =>
    act(() => {
      window.dispatchEvent(new CustomEvent(name, { detail }));
    });

  it('frames the document from the documents origin and says what became of a save and a print', async () => {
    const document = documentRecord('doc 1', { title: 'החלטה' });
    render(
      <DocumentViewer document={document} inWindow loadBytes={() => Promise.reject(new Error('unused'))} canServe={() => Promise.resolve(true)} onClose={() => {}} />,
    );
    const frame = await screen.findByTitle('החלטה');
    expect(frame.getAttribute('src')).toBe('app-document://documents/doc%201');
    expect(windowDocumentAddress('a/b')).toBe('app-document://documents/a%2Fb');

    report('orvalin-download', { ok: true, filename: 'Decision (1).pdf', folder: '/home/דנה/הורדות' });
    const status = screen.getByRole('status');
    expect(status.textContent).toBe('המסמך נשמר בתיקיית ההורדות (/home/דנה/הורדות) בשם "Decision (1).pdf".');
    // The folder reads left to right and is kept whole; the name keeps its own direction.
    expect(status.querySelector('bdi[dir="ltr"]')?.textContent).toBe('/home/דנה/הורדות');
    expect(status.querySelector('bdi[dir="ltr"]')?.className).toBe('whitespace-nowrap');
    expect(status.querySelector('bdi[dir="auto"]')?.textContent).toBe('Decision (1).pdf');

    report('orvalin-print', { ok: false });
    expect(screen.getByRole('alert').textContent).toBe('שליחת המסמך להדפסה נכשלה. נסה שוב.');
    expect(screen.getByRole('status').textContent).toBe('');

    report('orvalin-print', { ok: true });
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.getByRole('status').textContent).toBe('המסמך נשלח להדפסה.');
  });

  it("says the core's reason when the window cannot serve the document, and never frames it", async () => {
    const message = 'תוכן הקובץ של המסמך "\u2068Decision 7\u2069" בכספת המקומית אינו תואם את הגודל או את טביעת האצבע (SHA-256) שנרשמו לו בשמירתו - ייתכן שהקובץ הוחלף או ניזוק.';
    const loadBytes = vi.fn(() => Promise.reject({ kind: 'DecryptionFailed', message }));
    render(
      <DocumentViewer document={documentRecord('d7', { title: 'Decision 7' })} inWindow loadBytes={loadBytes} canServe={() => Promise.resolve(false)} onClose={() => {}} />,
    );
    const alert = await screen.findByRole('alert');
    // The text as the user reads it, the title in an element of its own direction instead of the marks.
    expect(alert.textContent).toBe(message.replace(/[\u2068\u2069]/g, ''));
    expect(alert.querySelector('bdi')?.textContent).toBe('Decision 7');
    expect(loadBytes).toHaveBeenCalledWith('d7');
    expect(document.querySelector('iframe')).toBeNull();
  });

  it('asks the window again, and frames the document, when the read that was to explain the refusal succeeds', async () => {
    // The window frames only a document the page's last question named: the frame follows a new question.
    const canServe = vi.fn<(address: string) => Promise<boolean>>().mockRejectedValueOnce(new TypeError('Load failed')).mockResolvedValueOnce(true);
    render(
      <DocumentViewer
        document={documentRecord('d8', { title: 'תגובה' })}
        inWindow
        loadBytes={() => Promise.resolve(new Uint8Array([37, 80, 68, 70]))}
        canServe={canServe}
        onClose={() => {}}
      />,
    );
    expect((await screen.findByTitle('תגובה')).getAttribute('src')).toBe('app-document://documents/d8');
    expect(canServe).toHaveBeenCalledTimes(2);
  });

  it("says why a save or a print failed when the document's file can no longer be read", async () => {
    const reason = 'תוכן הקובץ של המסמך "\u2068החלטה\u2069" בכספת המקומית אינו תואם את הגודל או את טביעת האצבע (SHA-256) שנרשמו לו בשמירתו - ייתכן שהקובץ הוחלף או ניזוק.';
    let servable = true;
    const loadBytes = vi.fn(() => Promise.reject({ kind: 'DecryptionFailed', message: reason }));
    render(
      <DocumentViewer document={documentRecord('d9', { title: 'החלטה' })} inWindow loadBytes={loadBytes} canServe={() => Promise.resolve(servable)} onClose={() => {}} />,
    );
    await screen.findByTitle('החלטה');
    // The file is still the document's: the failure was something else, and the line says to try again.
    report('orvalin-download', { ok: false, filename: '' });
    await act(() => Promise.resolve());
    expect(screen.getByRole('alert').textContent).toBe('שמירת המסמך נכשלה. נסה שוב.');
    expect(loadBytes).not.toHaveBeenCalled();

    servable = false;
    report('orvalin-print', { ok: false });
    await waitFor(() =>
      expect(screen.getByRole('alert').textContent).toBe(`שליחת המסמך להדפסה נכשלה. ${reason.replace(/[\u2068\u2069]/g, '')}`),
    );
    report('orvalin-download', { ok: false, filename: '' });
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe(`שמירת המסמך נכשלה. ${reason.replace(/[\u2068\u2069]/g, '')}`));
  });

  it('hears no reports outside the window', async () => {
    render(
      <DocumentViewer
        document={documentRecord('d2', { title: 'תגובה' })}
        inWindow={false}
        loadBytes={() => Promise.resolve(new Uint8Array([37, 80, 68, 70]))}
        onClose={() => {}}
      />,
    );
    await screen.findByTitle('תגובה');
    report('orvalin-download', { ok: true, filename: 'x.pdf' });
    expect(screen.getByRole('status').textContent).toBe('');
  });
});
