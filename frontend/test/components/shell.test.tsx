// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { useEffect, useState } from 'react';
import { MemoryRouter } from 'react-router';
import { DatabaseGate, PROFILE_IN_USE_ADVICE } from '../../src/components/DatabaseGate';
import { withoutIsolation } from '../../src/domain/hebrewText';
import { Modal } from '../../src/components/Modal';
import { Toast, TOAST_DURATION_MS, useToast, type ToastValue } from '../../src/components/Toast';
import { AppLayout } from '../../src/components/AppLayout';
import { AppFrame } from '../../src/App';

afterEach(() => {
  cleanup();
  delete window.__ORVALIN_BRIDGE__;
  vi.useRealTimers();
});

function bridge(handler: (command: string) => Promise<unknown>) {
  const calls: string[] = [];
  window.__ORVALIN_BRIDGE__ = {
    invoke: (command: string) => {
      calls.push(command);
      return handler(command);
    },
  };
  return calls;
}

describe('DatabaseGate', () => {
  it('in browser mode lets the application through at once and asks nothing', () => {
    const calls = bridge(async () => null);
    render(<DatabaseGate desktop={false}>application</DatabaseGate>);
    expect(screen.getByText('application')).toBeTruthy();
    expect(calls).toEqual([]);
  });

  it('shows only the core message, line breaks kept, when the database cannot be opened', async () => {
    const calls = bridge(async (command) => {
      if (command === 'check_db_ready') throw { kind: 'KeyMissingButDatabaseExists', message: 'המפתח חסר.\nהמסד קיים.' };
      return [];
    });
    render(<DatabaseGate desktop>application</DatabaseGate>);
    expect(screen.getByText('טוען…')).toBeTruthy();
    await screen.findByRole('heading', { name: 'לא ניתן לפתוח את מסד הנתונים המקומי' });
    const message = screen.getByText(/המפתח חסר/);
    expect(message.textContent).toBe('המפתח חסר.\nהמסד קיים.');
    expect(message.className).toContain('whitespace-pre-wrap');
    expect(screen.queryByText('application')).toBeNull();
    expect(calls).toEqual(['check_db_ready']);
  });

  it('a rejection that is not the core error object shows the fixed text', async () => {
    bridge(async () => {
      throw 'Command check_db_ready not found';
    });
    render(<DatabaseGate desktop>application</DatabaseGate>);
    await screen.findByText('שגיאה לא צפויה בפתיחת מסד הנתונים המקומי.');
  });

  it('shows the manual-check banner with the count above a working application', async () => {
    const calls = bridge(async (command) => (command === 'check_db_ready' ? null : [{ documentId: 'a', caseId: 'c' }, { documentId: 'b', caseId: 'c' }]));
    render(<DatabaseGate desktop>application</DatabaseGate>);
    await screen.findByText('application');
    expect(screen.getByRole('alert').textContent).toContain('שים לב: שני מסמכים דורשים בדיקה ידנית');
    expect(calls).toEqual(['check_db_ready', 'get_document_recovery_warnings']);
  });

  it('isolates the Latin parts of the message and, for the key store, says what the user can do', async () => {
    const message =
      'שגיאה בקריאת מפתח ההצפנה ממאגר הסודות של המערכת (Secret Service): Couldn\'t access platform secure storage: the keyring is locked\n' +
      'מה אפשר לעשות: לשחרר את נעילת מחזיק המפתחות (למשל GNOME Keyring או KWallet), או להתקין אחד (בדביאן: החבילה gnome-keyring).';
    const cases: { kind: string; message: string; isolated: string[]; advice: RegExp }[] = [
      {
        kind: 'KeyStoreError',
        message,
        isolated: [
          'Secret Service',
          "Couldn't access platform secure storage: the keyring is locked",
          'GNOME Keyring',
          'KWallet',
          'gnome-keyring',
        ],
        advice: /לחץ "נסה שוב" - הנתונים השמורים לא שונו/,
      },
      {
        kind: 'Validation',
        message: 'סוג קובץ לא נתמך — נדרש קובץ גיבוי מסוג JSON בלבד (סיומת .json). הקובץ backup.json.txt נדחה.',
        isolated: ['JSON', '.json', 'backup.json.txt'],
        advice: /אין ליצור הליך חדש/,
      },
      {
        kind: 'Io',
        message: 'הקובץ /root/.local/share/local.orvalin.desktop/orvalin.db לא נפתח (os error 2).',
        isolated: ['/root/.local/share/local.orvalin.desktop/orvalin.db', 'os error 2'],
        advice: /אין ליצור הליך חדש/,
      },
      {
        // A path the core isolated, with Hebrew folders in it: whole, not split at its Hebrew letters.
        kind: 'Io',
        message: 'תיקיית הנתונים \u2066/home/דנה/.local/share/local.orvalin.desktop/\u2069 תפוסה (os error 11).',
        isolated: ['/home/דנה/.local/share/local.orvalin.desktop/', 'os error 11'],
        advice: /אין ליצור הליך חדש/,
      },
    ];
    for (const c of cases) {
      bridge(async () => {
        throw { kind: c.kind, message: c.message };
      });
      const { container, unmount } = render(<DatabaseGate desktop>application</DatabaseGate>);
      await screen.findByRole('heading', { name: 'לא ניתן לפתוח את מסד הנתונים המקומי' });
      const shown = container.querySelector('p.whitespace-pre-wrap')!;
      expect(shown.textContent).toBe(withoutIsolation(c.message));
      const isolates = [...shown.querySelectorAll('bdi')];
      expect(isolates.map((b) => b.textContent)).toEqual(c.isolated);
      expect(isolates.every((b) => b.getAttribute('dir') === 'ltr')).toBe(true);
      // A package's name or a path is not broken at its hyphen or slash; a sentence of a system may wrap.
      const whole = isolates.filter((b) => b.className === 'whitespace-nowrap').map((b) => b.textContent);
      expect(whole).toEqual(c.isolated.filter((text) => !/\s/.test(text) && text.length <= 40));
      expect(screen.getByRole('alert').textContent).toMatch(c.advice);
      unmount();
    }
  });

  it('says so while the set-up waits for the keyring, and after a cancelled prompt "נסה שוב" opens the database without a restart', async () => {
    const pending: { resolve: (value: unknown) => void; reject: (failure: unknown) => void }[] = [];
    let progress = 'running';
    const calls = bridge((command) => {
      if (command === 'get_setup_progress') return Promise.resolve(progress);
      if (command === 'check_db_ready') return new Promise((resolve, reject) => pending.push({ resolve, reject }));
      if (command === 'retry_setup') return Promise.resolve(null);
      return Promise.resolve([]);
    });
    render(<DatabaseGate desktop pollMs={0}>application</DatabaseGate>);
    await waitFor(() => expect(calls.filter((c) => c === 'get_setup_progress').length).toBeGreaterThan(1));
    expect(screen.getByText('טוען…')).toBeTruthy();
    progress = 'waiting_for_user';
    const heading = await screen.findByRole('heading', { name: 'ממתין לשחרור הנעילה של מחזיק המפתחות' });
    const status = heading.closest('[role="status"]')!;
    expect([...status.querySelectorAll('bdi[dir="ltr"]')].map((b) => b.textContent)).toEqual(['Secret Service']);

    // The user dismissed the prompt: the set-up ends with the key store's error.
    pending[0]!.reject({ kind: 'KeyStoreError', message: "שגיאה בקריאת מפתח ההצפנה (Secret Service): a keyring is locked and was not unlocked" });
    const retry = await screen.findByRole('button', { name: 'נסה שוב' });
    // The focus is given once the screen is painted, which may come after the button is in the page.
    await waitFor(() => expect(document.activeElement).toBe(retry));
    expect(screen.queryByText('application')).toBeNull();

    progress = 'running';
    fireEvent.click(retry);
    await waitFor(() => expect(pending.length).toBe(2));
    expect(calls.filter((c) => c !== 'get_setup_progress')).toEqual(['check_db_ready', 'retry_setup', 'check_db_ready']);
    expect(screen.getByText('טוען…')).toBeTruthy();
    pending[1]!.resolve(null);
    await screen.findByText('application');
  });

  it('on a first use says that the password of a new keyring is being chosen, not that one is to be typed', async () => {
    let progress = 'waiting_for_new_keyring';
    bridge((command) => {
      if (command === 'get_setup_progress') return Promise.resolve(progress);
      if (command === 'check_db_ready') return new Promise(() => {});
      return Promise.resolve([]);
    });
    render(<DatabaseGate desktop pollMs={0}>application</DatabaseGate>);
    const heading = await screen.findByRole('heading', { name: 'ממתין לבחירת סיסמה למחזיק מפתחות חדש' });
    const status = heading.closest('[role="status"]')!;
    expect(status.textContent).toMatch(/יש לבחור בו סיסמה חדשה, להקליד אותה פעמיים ולאשר/);
    expect(status.textContent).not.toMatch(/יש להזין את סיסמת מחזיק המפתחות/);
    expect([...status.querySelectorAll('bdi[dir="ltr"]')].map((b) => b.textContent)).toEqual(['Secret Service']);

    // A keyring that exists and is locked asks for its password instead.
    progress = 'waiting_for_user';
    await screen.findByRole('heading', { name: 'ממתין לשחרור הנעילה של מחזיק המפתחות' });
    expect(screen.getByRole('status').textContent).toMatch(/יש להזין את סיסמת מחזיק המפתחות/);
  });

  it('offers no retry for a failure that is not the key store\'s, and shows a refused retry\'s error', async () => {
    bridge(async () => {
      throw { kind: 'DecryptionFailed', message: 'פענוח מסד הנתונים נכשל.' };
    });
    const { unmount } = render(<DatabaseGate desktop pollMs={0}>application</DatabaseGate>);
    await screen.findByText('פענוח מסד הנתונים נכשל.');
    expect(screen.queryByRole('button', { name: 'נסה שוב' })).toBeNull();
    unmount();

    bridge(async (command) => {
      if (command === 'retry_setup') throw { kind: 'KeyStoreError', message: 'עדיין נעול.' };
      throw { kind: 'KeyStoreError', message: 'נעול.' };
    });
    render(<DatabaseGate desktop pollMs={0}>application</DatabaseGate>);
    fireEvent.click(await screen.findByRole('button', { name: 'נסה שוב' }));
    await screen.findByText('עדיין נעול.');
    expect(screen.getByRole('button', { name: 'נסה שוב' })).toBeTruthy();
  });

  it('when another window holds the same data, says where to go instead of calling support, and "נסה שוב" opens once it closed', async () => {
    let otherWindowOpen = true;
    const calls = bridge(async (command) => {
      if (command === 'retry_setup') return null;
      if (command === 'check_db_ready' && otherWindowOpen) throw { kind: 'ProfileInUse', message: 'התוכנה כבר פתוחה בחלון אחר.' };
      return [];
    });
    render(<DatabaseGate desktop pollMs={0}>application</DatabaseGate>);
    const alert = (await screen.findByText('התוכנה כבר פתוחה בחלון אחר.')).closest('[role="alert"]')!;
    expect(alert.textContent).toContain(PROFILE_IN_USE_ADVICE);
    // Nothing is wrong with the data: no warning against touching it, no call to support.
    expect(alert.textContent).not.toContain('פנה לתמיכה טכנית');
    const retry = screen.getByRole('button', { name: 'נסה שוב' });
    await waitFor(() => expect(document.activeElement).toBe(retry));

    otherWindowOpen = false;
    fireEvent.click(retry);
    await screen.findByText('application');
    expect(calls.filter((c) => c !== 'get_setup_progress')).toEqual([
      'check_db_ready',
      'retry_setup',
      'check_db_ready',
      'get_document_recovery_warnings',
    ]);
  });

  it('a failed warnings call only hides the banner', async () => {
    bridge(async (command) => {
      if (command === 'check_db_ready') return null;
      throw { kind: 'Io', message: 'x' };
    });
    render(<DatabaseGate desktop>application</DatabaseGate>);
    await screen.findByText('application');
    expect(screen.queryByRole('alert')).toBeNull();
  });
});

function ModalHarness() {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        פתח
      </button>
      {open && (
        <Modal onClose={() => setOpen(false)} labelledBy="title">
          <h2 id="title">כותרת</h2>
          <button type="button">ראשון</button>
          <button type="button">אחרון</button>
        </Modal>
      )}
    </>
  );
}

describe('Modal', () => {
  it('moves focus in, keeps Tab inside, closes on Escape and gives focus back', () => {
    // jsdom lays nothing out; count every element as displayed.
    const rects = vi.spyOn(HTMLElement.prototype, 'getClientRects').mockReturnValue([{}] as unknown as DOMRectList);
    render(<ModalHarness />);
    const opener = screen.getByRole('button', { name: 'פתח' });
    opener.focus();
    fireEvent.click(opener);
    const dialog = screen.getByRole('dialog');
    expect(dialog.getAttribute('aria-modal')).toBe('true');
    expect(dialog.getAttribute('aria-labelledby')).toBe('title');
    const first = screen.getByRole('button', { name: 'ראשון' });
    const last = screen.getByRole('button', { name: 'אחרון' });
    expect(document.activeElement).toBe(first);
    last.focus();
    fireEvent.keyDown(document, { key: 'Tab' });
    expect(document.activeElement).toBe(first);
    fireEvent.keyDown(document, { key: 'Tab', shiftKey: true });
    expect(document.activeElement).toBe(last);
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(opener);
    rects.mockRestore();
  });
});

function NestedModals() {
  const [outer, setOuter] = useState(false);
  const [inner, setInner] = useState(false);
  return (
    <div data-testid="screen">
      <button type="button" onClick={() => setOuter(true)}>
        פתח
      </button>
      {outer && (
        <Modal onClose={() => setOuter(false)} labelledBy="outer-title">
          <h2 id="outer-title">חיצוני</h2>
          <button type="button" onClick={() => setInner(true)}>
            פתח פנימי
          </button>
          {inner && (
            <Modal onClose={() => setInner(false)} labelledBy="inner-title">
              <h2 id="inner-title">פנימי</h2>
              <button type="button">בפנים</button>
            </Modal>
          )}
        </Modal>
      )}
    </div>
  );
}

describe('Modal over the page', () => {
  it('is drawn in the body, keeps the page (and a dialog under it) inert, and Escape closes only the top one', () => {
    const rects = vi.spyOn(HTMLElement.prototype, 'getClientRects').mockReturnValue([{}] as unknown as DOMRectList);
    const { container } = render(<NestedModals />);
    const opener = screen.getByRole('button', { name: 'פתח' });
    opener.focus();
    fireEvent.click(opener);
    const outer = screen.getByRole('dialog', { name: 'חיצוני' });
    expect(container.contains(outer)).toBe(false);
    expect(container.hasAttribute('inert')).toBe(true);
    const outerLayer = outer.parentElement!;
    expect(outerLayer.parentElement).toBe(document.body);
    expect(outerLayer.hasAttribute('inert')).toBe(false);

    const innerOpener = screen.getByRole('button', { name: 'פתח פנימי' });
    fireEvent.click(innerOpener);
    expect(outerLayer.hasAttribute('inert')).toBe(true);
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'בפנים' }));

    fireEvent.keyDown(document, { key: 'Escape' });
    expect(screen.queryByRole('dialog', { name: 'פנימי' })).toBeNull();
    expect(screen.getByRole('dialog', { name: 'חיצוני' })).toBeTruthy();
    expect(outerLayer.hasAttribute('inert')).toBe(false);
    expect(container.hasAttribute('inert')).toBe(true);
    expect(document.activeElement).toBe(innerOpener);

    fireEvent.keyDown(document, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(container.hasAttribute('inert')).toBe(false);
    expect(document.activeElement).toBe(opener);
    rects.mockRestore();
  });
});

describe('Toast', () => {
  it('a failed Undo shows the failure text and the toast still goes 6,000 ms after it appeared', async () => {
    vi.useFakeTimers();
    const onDismiss = vi.fn();
    const toast: ToastValue = { message: 'האירוע נשמר.', undo: () => Promise.reject(new Error('no')) };
    render(<Toast toast={toast} onDismiss={onDismiss} />);
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'בטל פעולה' }));
    });
    expect(screen.getByText('הביטול נכשל - נסה שוב.')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'בטל פעולה' })).toBeTruthy();
    act(() => vi.advanceTimersByTime(TOAST_DURATION_MS - 1));
    expect(onDismiss).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(1));
    expect(onDismiss).toHaveBeenCalledTimes(1);
  });

  it('stays while an Undo pressed near the end still runs, and shows its failure', async () => {
    vi.useFakeTimers();
    const onDismiss = vi.fn();
    let fail!: (reason: Error) => void;
    render(<Toast toast={{ message: 'm', undo: () => new Promise<void>((_, reject) => (fail = reject)) }} onDismiss={onDismiss} />);
    act(() => vi.advanceTimersByTime(TOAST_DURATION_MS - 500));
    fireEvent.click(screen.getByRole('button', { name: 'בטל פעולה' }));
    act(() => vi.advanceTimersByTime(2000));
    expect(onDismiss).not.toHaveBeenCalled();
    expect(screen.getByRole('button', { name: 'מבטל…' })).toBeTruthy();
    await act(async () => fail(new Error('timeout')));
    expect(screen.getByText('הביטול נכשל - נסה שוב.')).toBeTruthy();
    act(() => vi.advanceTimersByTime(TOAST_DURATION_MS - 1));
    expect(onDismiss).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(1));
    expect(onDismiss).toHaveBeenCalledTimes(1);
  });

  it("an earlier toast's time running out takes away that toast only, not one shown after it and not yet drawn", () => {
    vi.useFakeTimers();
    const screenToast: { show?: (value: ToastValue) => void } = {};
    function Screen() {
      const { toast, show, dismiss } = useToast();
      useEffect(() => {
        screenToast.show = show;
      }, [show]);
      return toast ? <Toast toast={toast} onDismiss={dismiss} /> : null;
    }
    render(<Screen />);
    const show = (value: ToastValue) => screenToast.show!(value);
    act(() => show({ message: 'שלושה מסמכים נשמרו.' }));
    act(() => vi.advanceTimersByTime(TOAST_DURATION_MS - 1));
    // A save ends and shows its toast; before it is drawn, the first toast's time runs out.
    act(() => {
      show({ message: 'השינויים נשמרו.' });
      vi.advanceTimersByTime(1);
    });
    expect(screen.getByRole('status').textContent).toContain('השינויים נשמרו.');
    // It has its own full time.
    act(() => vi.advanceTimersByTime(TOAST_DURATION_MS - 1));
    expect(screen.getByRole('status').textContent).toContain('השינויים נשמרו.');
    act(() => vi.advanceTimersByTime(1));
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('a successful Undo shows "מבטל…" while it runs, then dismisses; ✕ dismisses', async () => {
    let finish!: () => void;
    const onDismiss = vi.fn();
    render(<Toast toast={{ message: 'm', undo: () => new Promise<void>((r) => (finish = r)) }} onDismiss={onDismiss} />);
    fireEvent.click(screen.getByRole('button', { name: 'בטל פעולה' }));
    const busy = screen.getByRole('button', { name: 'מבטל…' }) as HTMLButtonElement;
    expect(busy.disabled).toBe(true);
    await act(async () => finish());
    await waitFor(() => expect(onDismiss).toHaveBeenCalledTimes(1));
    fireEvent.click(screen.getByRole('button', { name: 'סגור הודעה' }));
    expect(onDismiss).toHaveBeenCalledTimes(2);
  });
});

describe('AppFrame and AppLayout', () => {
  it('while locked renders only the lock screen: nothing behind it exists to be reached', () => {
    const { rerender } = render(
      <AppFrame locked lockScreen={<p>מסך נעילה</p>} overlay={<p>הדרכה</p>}>
        <button type="button">מסך פנימי</button>
      </AppFrame>,
    );
    expect(screen.getByText('מסך נעילה')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'מסך פנימי' })).toBeNull();
    expect(screen.queryByText('הדרכה')).toBeNull();
    rerender(
      <AppFrame locked={false} lockScreen={<p>מסך נעילה</p>} overlay={<p>הדרכה</p>}>
        <button type="button">מסך פנימי</button>
      </AppFrame>,
    );
    expect(screen.queryByText('מסך נעילה')).toBeNull();
    expect(screen.getByRole('button', { name: 'מסך פנימי' })).toBeTruthy();
    expect(screen.getByText('הדרכה')).toBeTruthy();
  });

  it.each<[string, string | null]>([
    ['/', 'הליכים'],
    ['/new', 'הליך חדש'],
    ['/case/x', null],
  ])('at %s the side bar marks %s; browser mode has no documents entry', (path, current) => {
    render(
      <MemoryRouter initialEntries={[path]}>
        <AppLayout>screen</AppLayout>
      </MemoryRouter>,
    );
    const nav = screen.getByRole('navigation', { name: 'ניווט ראשי' });
    const marked = [...nav.querySelectorAll('[aria-current="page"]')].map((e) => e.textContent);
    expect(marked).toEqual(current ? [current] : []);
    expect(screen.queryByRole('link', { name: 'מסמכים' })).toBeNull();
  });
});
