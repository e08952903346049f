// @vitest-environment jsdom
import 'fake-indexeddb/auto';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router';
import { HelpPanel } from '../../src/help/HelpPanel';
import { TutorialGate } from '../../src/help/TutorialDialog';
import { filterHelpGroups, helpGroups, tutorialSteps } from '../../src/help/helpTopics';
import { useTutorialStore } from '../../src/help/useTutorialStore';
import { caseRepository } from '../../src/data/caseRepository';

function Where() {
  return <p data-testid="where">{useLocation().pathname}</p>;
}

function inRouter(children: React.ReactNode) {
  return render(
    <MemoryRouter initialEntries={['/']}>
      <Routes>
        <Route path="*" element={<>{children}<Where /></>} />
      </Routes>
    </MemoryRouter>,
  );
}

const stored = () => JSON.parse(localStorage.getItem('velmora-tutorial') ?? 'null');

beforeEach(() => {
  localStorage.clear();
  useTutorialStore.setState({ hasSeenTutorial: false, requestedStep: null });
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('help topics', () => {
  it('has three groups in a browser and four in the window, with the texts of each mode', () => {
    const browser = helpGroups(false);
    const desktop = helpGroups(true);
    expect(browser.map((g) => g.id)).toEqual(['gettingStarted', 'datesTimeline', 'dataBackupLimits']);
    expect(desktop.map((g) => g.id)).toEqual(['gettingStarted', 'datesTimeline', 'documentsCenter', 'dataBackupLimits']);
    const topic = (groups: typeof browser, id: string) => groups.flatMap((g) => g.topics).find((t) => t.id === id)!;
    expect(topic(browser, 'dataStorage').body).toContain('(IndexedDB)');
    expect(topic(desktop, 'dataStorage').body).toContain('במחשב זה בלבד ומוצפנים');
    expect(topic(browser, 'backupRestore').body).toBe('ייצוא יוצר קובץ JSON מוצפן בסיסמה שתבחר, הכולל הליך אחד ואת כל אירועיו.');
    // In a browser nothing speaks of documents the browser cannot keep.
    const browserText = JSON.stringify(browser) + JSON.stringify(tutorialSteps(false));
    expect(browserText).not.toMatch(/הוספת PDF|מרכז המסמכים|כספת/);
    expect(tutorialSteps(false)[4]!.text).toContain('גרסת הדפדפן אינה שומרת קובצי PDF');
  });

  it.each([
    ['a word of an example', 'word', ['backupRestore']],
    ['upper-case Latin letters and spaces around', '  IndexedDB ', ['dataStorage']],
    ['a title', 'עריכת מועד', ['editDueDate']],
    ['nothing that matches', 'קקקק', []],
  ])('a search for %s keeps the matching topics only', (_name, search, ids) => {
    const groups = filterHelpGroups(helpGroups(false), search);
    expect(groups.flatMap((g) => g.topics.map((t) => t.id))).toEqual(ids);
    expect(groups.every((g) => g.topics.length > 0)).toBe(true);
  });
});

describe('HelpPanel', () => {
  it('opens at the given topic, says when nothing matches and still offers the tutorial', () => {
    const onClose = vi.fn();
    inRouter(<HelpPanel initialTopic="dateSources" onClose={onClose} desktop={false} />);
    const dialog = screen.getByRole('dialog', { name: 'עזרה' });
    const open = [...dialog.querySelectorAll('details[open] > summary')].map((s) => s.textContent);
    expect(open).toEqual(['משמעות מקורות המועד']);

    fireEvent.change(screen.getByLabelText('חיפוש בעזרה'), { target: { value: 'קקקק' } });
    expect(screen.getByText('אין תוצאות תואמות.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'הפעלת ההדרכה מחדש' }));
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(useTutorialStore.getState()).toMatchObject({ hasSeenTutorial: false, requestedStep: null });
  });

  it('opens a documents topic collapsed in a browser, where that topic does not exist', () => {
    inRouter(<HelpPanel initialTopic="documentsUpload" onClose={() => undefined} desktop={false} />);
    expect(screen.getByRole('dialog').querySelectorAll('details[open]')).toHaveLength(0);
  });

  it('runs a topic action with the router and closes; "הצג בהדרכה" asks for the topic step', () => {
    useTutorialStore.setState({ hasSeenTutorial: true, requestedStep: null });
    const onClose = vi.fn();
    inRouter(<HelpPanel initialTopic="openCase" onClose={onClose} desktop={false} />);
    fireEvent.click(screen.getByRole('button', { name: 'פתיחת הליך חדש' }));
    expect(screen.getByTestId('where').textContent).toBe('/new');
    expect(onClose).toHaveBeenCalledTimes(1);
    cleanup();

    inRouter(<HelpPanel initialTopic="dateSources" onClose={onClose} desktop={false} />);
    const entry = screen.getByText('משמעות מקורות המועד').closest('details')!;
    fireEvent.click(within(entry as HTMLElement).getByRole('button', { name: 'הצג בהדרכה' }));
    expect(onClose).toHaveBeenCalledTimes(2);
    expect(stored()).toEqual({ state: { hasSeenTutorial: false, requestedStep: 3 }, version: 0 });
  });
});

describe('TutorialDialog', () => {
  const counter = () => screen.getByText(/^שלב \d מתוך 5$/).textContent;
  const press = (key: string) => fireEvent.keyDown(document.activeElement ?? document.body, { key });

  it('pages with the arrow keys as the text runs, and the left arrow on the last step finishes it', () => {
    inRouter(<TutorialGate />);
    expect(counter()).toBe('שלב 1 מתוך 5');
    expect(screen.getByRole('heading', { name: 'מה המערכת עושה' })).toBeTruthy();
    press('ArrowRight');
    expect(counter()).toBe('שלב 1 מתוך 5');
    for (const n of [2, 3, 4, 5]) {
      press('ArrowLeft');
      expect(counter()).toBe(`שלב ${n} מתוך 5`);
    }
    expect(screen.queryByRole('button', { name: 'הבא' })).toBeNull();
    expect(screen.getByRole('button', { name: 'סיום ההדרכה' })).toBeTruthy();
    press('ArrowRight');
    expect(counter()).toBe('שלב 4 מתוך 5');
    expect(screen.getByText('אחרי עריכת מועד כתב ההגנה')).toBeTruthy();
    press('ArrowLeft');
    press('ArrowLeft');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(stored()).toEqual({ state: { hasSeenTutorial: true, requestedStep: null }, version: 0 });
  });

  it.each([
    ['"דלג"', () => fireEvent.click(screen.getByRole('button', { name: 'דלג' }))],
    ['"✕"', () => fireEvent.click(screen.getByRole('button', { name: 'דלג על ההדרכה' }))],
    ['Escape', () => fireEvent.keyDown(document, { key: 'Escape' })],
  ])('%s closes it and marks it seen', (_name, close) => {
    inRouter(<TutorialGate />);
    close();
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(useTutorialStore.getState()).toMatchObject({ hasSeenTutorial: true, requestedStep: null });
  });

  it('opens at the step asked for, and at the first step for a stored value that is no step', () => {
    useTutorialStore.setState({ hasSeenTutorial: true, requestedStep: 3 });
    inRouter(<TutorialGate />);
    expect(counter()).toBe('שלב 4 מתוך 5');
    cleanup();
    useTutorialStore.setState({ hasSeenTutorial: false, requestedStep: 42 });
    inRouter(<TutorialGate />);
    expect(counter()).toBe('שלב 1 מתוך 5');
  });

  it('shows on the dates step the dates the program counts for a claim filed today', () => {
    // Today, 1 June 2026 in Israel (21:30 UTC the day before).
    vi.useFakeTimers({ toFake: ['Date'], now: new Date('2026-05-31T21:30:00.000Z') });
    try {
      useTutorialStore.setState({ hasSeenTutorial: true, requestedStep: 3 });
      inRouter(<TutorialGate />);
      const box = (title: string) =>
        within(screen.getByRole('heading', { name: title }).parentElement!)
          .getAllByRole('listitem')
          .map((item) => item.textContent);
      expect(box('לפני')).toEqual([
        'כתב הגנה16.9.2026(מחושב)',
        'כתב תשובה11.10.2026(מחושב, תלוי בכתב ההגנה)',
        'ישיבת קדם-משפט10.11.2026(נקבע בהחלטה)',
      ]);
      expect(box('אחרי עריכת מועד כתב ההגנה')).toEqual([
        'כתב הגנה1.7.2026(עודכן ידנית)',
        'כתב תשובה15.7.2026(עודכן אוטומטית)',
        'ישיבת קדם-משפט10.11.2026(נקבע בהחלטה)',
      ]);
    } finally {
      vi.useRealTimers();
    }
  });

  it('keeps the last step open with a message when the practice case cannot be written, then opens it', async () => {
    useTutorialStore.setState({ hasSeenTutorial: false, requestedStep: 4 });
    const importSpy = vi.spyOn(caseRepository, 'importCaseBundle').mockRejectedValueOnce(new Error('quota'));
    inRouter(<TutorialGate />);
    fireEvent.click(screen.getByRole('button', { name: 'תרגול בתיק אזרחי לדוגמה' }));
    expect(screen.getByRole('button', { name: 'טוען…' }).hasAttribute('disabled')).toBe(true);
    await screen.findByText('טעינת תיק הדוגמה נכשלה. נסה שוב.');
    expect(counter()).toBe('שלב 5 מתוך 5');
    expect(screen.getByRole('button', { name: 'תרגול בתיק אזרחי לדוגמה' }).hasAttribute('disabled')).toBe(false);
    expect(useTutorialStore.getState().hasSeenTutorial).toBe(false);

    importSpy.mockRestore();
    fireEvent.click(screen.getByRole('button', { name: 'תרגול בתיק אזרחי לדוגמה' }));
    await waitFor(() => expect(screen.getByTestId('where').textContent).toMatch(/^\/case\/demo_case_/));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(useTutorialStore.getState().hasSeenTutorial).toBe(true);
  });

  it('"פתיחת הליך ראשון" marks it seen and opens the new-case wizard', () => {
    useTutorialStore.setState({ hasSeenTutorial: false, requestedStep: 4 });
    inRouter(<TutorialGate />);
    fireEvent.click(screen.getByRole('button', { name: 'פתיחת הליך ראשון' }));
    expect(screen.getByTestId('where').textContent).toBe('/new');
    expect(stored()).toEqual({ state: { hasSeenTutorial: true, requestedStep: null }, version: 0 });
  });
});
