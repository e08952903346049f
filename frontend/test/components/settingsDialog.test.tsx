// @vitest-environment jsdom
// The settings dialog's own rules: it cannot be closed while a backup runs and then shows the outcome;
// the safety backup compares the password with its confirmation before anything is written; the
// outcome line names a folder only when the download really happened.
import 'fake-indexeddb/auto';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import type { FullBackupExport } from '../../src/backup/fullBackup';
import type { MergeResult } from '../../src/backup/restore';
import { withoutIsolation } from '../../src/domain/hebrewText';

const exportFullBackup = vi.fn<(password: string) => Promise<FullBackupExport>>();
const previewRestore = vi.fn();
const mergeRestore = vi.fn();
const backupDocumentsSize = vi.fn<() => Promise<{ totalBytes: number; maxBytes: number } | undefined>>();
vi.mock('../../src/backup/fullBackup', async (original) => ({
  ...(await original<typeof import('../../src/backup/fullBackup')>()),
  exportFullBackup: (password: string) => exportFullBackup(password),
  backupDocumentsSize: () => backupDocumentsSize(),
}));
vi.mock('../../src/backup/restore', async (original) => ({
  ...(await original<typeof import('../../src/backup/restore')>()),
  previewRestore: (...args: unknown[]) => previewRestore(...args),
  mergeRestore: (...args: unknown[]) => mergeRestore(...args),
}));

const { SettingsDialog } = await import('../../src/components/settings/SettingsDialog');
const { exportOutcomeLine, mergeDoneText, mergeStoppedText } = await import('../../src/components/settings/FullBackupSection');
const { importChangeLines } = await import('../../src/components/settings/SingleCaseImportSection');
const { MergeStoppedError, emptyMergeResult } = await import('../../src/backup/restore');
const { CommandTimeoutError } = await import('../../src/data/invokeCommand');

const result = (download: FullBackupExport['download']): FullBackupExport => ({
  fileName: 'orvalin-backup-2026-03-01.json',
  caseCount: 3,
  eventCount: 7,
  documentCount: 0,
  exportedAt: '2026-03-01T08:00:00.000Z',
  download,
  leftOut: [],
});

beforeEach(() => {
  backupDocumentsSize.mockReset();
  backupDocumentsSize.mockResolvedValue(undefined);
  exportFullBackup.mockReset();
  previewRestore.mockReset();
  mergeRestore.mockReset();
});
afterEach(() => cleanup());

function renderDialog() {
  const onClose = vi.fn();
  render(
    <MemoryRouter>
      <SettingsDialog onClose={onClose} />
    </MemoryRouter>,
  );
  return onClose;
}

const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;

describe('SettingsDialog', () => {
  it('cannot be closed while a backup runs, and shows its outcome', async () => {
    let finish!: (value: FullBackupExport) => void;
    exportFullBackup.mockReturnValue(new Promise((resolve) => (finish = resolve)));
    const onClose = renderDialog();
    fireEvent.change(field('סיסמה לגיבוי'), { target: { value: 'long-password' } });
    fireEvent.change(field('אימות סיסמה'), { target: { value: 'long-password' } });
    fireEvent.click(screen.getByRole('button', { name: 'יצירת גיבוי מלא מוצפן' }));
    await screen.findByRole('button', { name: 'יוצר גיבוי…' });
    const close = screen.getByRole('button', { name: 'סגור' }) as HTMLButtonElement;
    expect(close.disabled).toBe(true);
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(onClose).not.toHaveBeenCalled();
    await act(async () => finish(result({ kind: 'unknown' })));
    // The file name stands isolated in its own direction inside the sentence.
    const line = await screen.findByText((_text, element) =>
      element?.getAttribute('role') === 'status' && (element.textContent ?? '').includes('נמסר לדפדפן להורדה'),
    );
    expect(line.textContent).toBe(
      'קובץ הגיבוי "orvalin-backup-2026-03-01.json" נמסר לדפדפן להורדה — שלושה הליכים, שבעה אירועים, בתאריך 1.3.2026. הדפדפן שומר אותו בתיקיית ההורדות שלו, או שואל היכן לשמור.',
    );
    const name = line.querySelector('bdi');
    expect([name?.textContent, name?.getAttribute('dir'), name?.className]).toEqual(['orvalin-backup-2026-03-01.json', 'auto', 'whitespace-nowrap']);
    expect(field('סיסמה לגיבוי').value).toBe('');
    fireEvent.click(close);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('while a backup runs, no restore, import or deletion can start; afterwards they can', async () => {
    const { restorePreviewFixture } = await import('./settingsFixtures');
    previewRestore.mockResolvedValue({ ok: true, preview: restorePreviewFixture });
    renderDialog();
    // A preview is open and the deletion word typed before the backup starts.
    fireEvent.change(field('סיסמת קובץ הגיבוי לשחזור'), { target: { value: 'pw' } });
    fireEvent.change(screen.getByTestId('full-restore-file'), { target: { files: [new File(['{}'], 'b.json')] } });
    await screen.findByRole('button', { name: 'ביצוע שחזור' });
    fireEvent.change(screen.getByLabelText('הקלד/י "מחיקה" כדי לאשר'), { target: { value: 'מחיקה' } });

    let finish!: (value: FullBackupExport) => void;
    exportFullBackup.mockReturnValue(new Promise((resolve) => (finish = resolve)));
    fireEvent.change(field('סיסמה לגיבוי'), { target: { value: 'long-password' } });
    fireEvent.change(field('אימות סיסמה'), { target: { value: 'long-password' } });
    fireEvent.click(screen.getByRole('button', { name: 'יצירת גיבוי מלא מוצפן' }));
    await screen.findByRole('button', { name: 'יוצר גיבוי…' });

    const startButtons = () =>
      ['ביצוע שחזור', 'ביטול', 'בחירת קובץ גיבוי', 'בחירת קובץ הליך לייבוא', 'מחק את כל הנתונים'].map(
        (name) => [name, (screen.getByRole('button', { name, hidden: true }) as HTMLButtonElement).disabled] as const,
      );
    expect(startButtons().filter(([, disabled]) => !disabled)).toEqual([]);
    fireEvent.click(screen.getByRole('button', { name: 'ביצוע שחזור' }));
    fireEvent.click(screen.getByRole('button', { name: 'מחק את כל הנתונים', hidden: true }));
    expect(screen.queryByText('משחזר…')).toBeNull();
    expect(screen.queryByText('מוחק…')).toBeNull();

    await act(async () => finish(result({ kind: 'unknown' })));
    await screen.findByText(/נמסר לדפדפן להורדה/);
    expect(startButtons().filter(([, disabled]) => disabled)).toEqual([]);
  });

  it.each([
    ['1234567', '1234567', 'הסיסמה חייבת להכיל שמונה תווים לפחות.'],
    ['12345678', '12345679', 'הסיסמה ואימות הסיסמה אינם תואמים.'],
  ])('export with %s / %s is refused before anything is written', async (password, confirmation, text) => {
    renderDialog();
    fireEvent.change(field('סיסמה לגיבוי'), { target: { value: password } });
    fireEvent.change(field('אימות סיסמה'), { target: { value: confirmation } });
    fireEvent.click(screen.getByRole('button', { name: 'יצירת גיבוי מלא מוצפן' }));
    await screen.findByText(text);
    expect(exportFullBackup).not.toHaveBeenCalled();
    expect(field('סיסמה לגיבוי').value).toBe(password);
  });

  it('the safety backup compares the confirmation first, and a failed one keeps the replacement from running', async () => {
    const { restorePreviewFixture } = await import('./settingsFixtures');
    previewRestore.mockResolvedValue({ ok: true, preview: restorePreviewFixture });
    renderDialog();
    fireEvent.change(field('סיסמת קובץ הגיבוי לשחזור'), { target: { value: 'pw' } });
    const input = screen.getByTestId('full-restore-file') as HTMLInputElement;
    fireEvent.change(input, { target: { files: [new File(['{}'], 'b.json')] } });
    fireEvent.click(await screen.findByRole('radio', { name: 'החלפה מלאה' }));
    screen.getByText('ההחלפה תמחק לצמיתות שני הליכים וחמישה אירועים השמורים במחשב זה ואינם בקובץ.');

    fireEvent.change(field('סיסמה לגיבוי'), { target: { value: 'long-password' } });
    fireEvent.change(field('אימות סיסמה'), { target: { value: 'other-password' } });
    fireEvent.click(screen.getByRole('button', { name: 'צור גיבוי בטיחות לפני ההחלפה' }));
    await screen.findByText('הסיסמה ואימות הסיסמה אינם תואמים.');
    expect(exportFullBackup).not.toHaveBeenCalled();

    fireEvent.change(field('אימות סיסמה'), { target: { value: 'long-password' } });
    exportFullBackup.mockRejectedValueOnce(new Error('io'));
    fireEvent.click(screen.getByRole('button', { name: 'צור גיבוי בטיחות לפני ההחלפה' }));
    await screen.findByText('גיבוי הבטיחות נכשל - ההחלפה לא בוצעה.');
    expect(screen.queryByRole('button', { name: 'ביצוע שחזור' })).toBeNull();
  });
});

describe('the documents beside the full backup\'s limit', () => {
  it.each([
    ['within it', 52_428_800, 'גיבוי זה כולל מסמכים בנפח 50 מגה-בייט מתוך 50 מגה-בייט המותרים.', false],
    [
      'past it',
      83_886_080,
      'המסמכים השמורים במחשב זה תופסים 80 מגה-בייט, מעבר למגבלה של 50 מגה-בייט לגיבוי מלא, ולכן אי אפשר ליצור גיבוי מלא. ' +
        'מה אפשר לעשות: לייצא כל הליך בנפרד לקובץ מוצפן, בעמוד "הדפסה / ייצוא" שלו',
      true,
    ],
  ])('%s: the line says so, and past it says what can be done instead while the backup button is disabled', async (_name, totalBytes, text, over) => {
    backupDocumentsSize.mockResolvedValue({ totalBytes, maxBytes: 52_428_800 });
    renderDialog();
    const line = await screen.findByText((content) => content.startsWith(text));
    expect(line.textContent!.includes('להסיר מסמכים גדולים במרכז המסמכים עד שנפח המסמכים יירד ל-50 מגה-בייט או פחות')).toBe(over);
    expect((screen.getByRole('button', { name: 'יצירת גיבוי מלא מוצפן' }) as HTMLButtonElement).disabled).toBe(over);
  });
});

describe('the export outcome line', () => {
  // The folder and the file's name stand isolated in the sentence: the path left to right, the name in
  // the direction of its first letter.
  const FOLDER = '\u2066/home/דנה/הורדות\u2069';
  it.each<[FullBackupExport['download'], number, boolean, string]>([
    [
      { kind: 'saved', filename: 'orvalin-backup-2026-03-01 (1).json', folder: '/home/דנה/הורדות' },
      6,
      true,
      `הגיבוי נשמר בתיקיית ההורדות (${FOLDER}) בשם "\u2068orvalin-backup-2026-03-01 (1).json\u2069" — שלושה הליכים, שבעה אירועים, שישה מסמכים, בתאריך 1.3.2026.`,
    ],
    [
      { kind: 'saved', filename: 'orvalin-backup-2026-03-01.json', folder: '' },
      1,
      true,
      'הגיבוי נשמר בתיקיית ההורדות בשם "\u2068orvalin-backup-2026-03-01.json\u2069" — שלושה הליכים, שבעה אירועים, מסמך אחד, בתאריך 1.3.2026.',
    ],
    [{ kind: 'failed' }, 0, true, 'שמירת קובץ הגיבוי נכשלה - הגיבוי לא נשמר. נסה שוב.'],
    [
      { kind: 'unknown' },
      0,
      true,
      'לא התקבל אישור שקובץ הגיבוי נשמר. יש לבדוק בתיקיית ההורדות אם נשמר הקובץ "\u2068orvalin-backup-2026-03-01.json\u2069".',
    ],
    [
      { kind: 'unknown' },
      0,
      false,
      'קובץ הגיבוי "\u2068orvalin-backup-2026-03-01.json\u2069" נמסר לדפדפן להורדה — שלושה הליכים, שבעה אירועים, בתאריך 1.3.2026. הדפדפן שומר אותו בתיקיית ההורדות שלו, או שואל היכן לשמור.',
    ],
  ])('%j with %i documents (inside the window: %s)', (download, documentCount, desktop, text) => {
    expect(exportOutcomeLine({ ...result(download), documentCount }, desktop).text).toBe(text);
  });
});

describe('a backup made without documents whose files could not be read', () => {
  const leftOut = [
    { title: 'החלטה (Decision)', caseAlias: 'עת"מ 1234-05-26', reason: 'הקובץ של המסמך "\u2068החלטה (Decision)\u2069" לא נמצא בכספת המקומית.' },
    { title: 'כתב תשובה', caseAlias: 'בג"ץ 77/26', reason: 'תוכן הקובץ של המסמך "\u2068כתב תשובה\u2069" אינו תואם לרשומה שלו.' },
  ];
  async function exportWith(outcome: FullBackupExport) {
    exportFullBackup.mockResolvedValue(outcome);
    renderDialog();
    fireEvent.change(field('סיסמה לגיבוי'), { target: { value: 'long-password' } });
    fireEvent.change(field('אימות סיסמה'), { target: { value: 'long-password' } });
    fireEvent.click(screen.getByRole('button', { name: 'יצירת גיבוי מלא מוצפן' }));
    return screen.findByText((_text, element) => element?.getAttribute('role') === 'status' && (element.textContent ?? '') !== '');
  }

  it('the outcome names each one with its case and the core\'s reason, and says the backup holds the rest', async () => {
    const saved = { kind: 'saved', filename: 'orvalin-backup-2026-03-01.json', folder: '' } as const;
    const status = await exportWith({ ...result(saved), documentCount: 4, leftOut });
    expect(status.textContent).toContain('— שלושה הליכים, שבעה אירועים, ארבעה מסמכים, בתאריך 1.3.2026.');
    expect(status.textContent).toContain('שני מסמכים לא נכללו בגיבוי, כי לא ניתן היה לקרוא את הקבצים שלהם. כל שאר הנתונים נכללו בגיבוי.');
    const items = [...status.querySelectorAll('li')].map((item) => item.textContent);
    expect(items).toEqual([
      '"החלטה (Decision)" בהליך "עת"מ 1234-05-26": הקובץ של המסמך "החלטה (Decision)" לא נמצא בכספת המקומית.',
      '"כתב תשובה" בהליך "בג"ץ 77/26": תוכן הקובץ של המסמך "כתב תשובה" אינו תואם לרשומה שלו.',
    ]);
    // Each name stands in an element of its own, in its own direction.
    expect([...status.querySelectorAll('li')[1]!.querySelectorAll('bdi')].map((name) => name.textContent)).toContain('בג"ץ 77/26');
  });

  it('a backup whose file was not saved names none of them', async () => {
    const status = await exportWith({ ...result({ kind: 'failed' }), leftOut });
    expect(status.textContent).toBe('שמירת קובץ הגיבוי נכשלה - הגיבוי לא נשמר. נסה שוב.');
  });
});

describe('the question before a stored case is changed', () => {
  const change = { caseId: 'c1', stored: true, storedAlias: 'א', fileAlias: 'א', caseDetailsChanged: false, replacedEvents: 0, addedEvents: 0, dayProblems: [] };
  it.each<[Partial<typeof change>, string[]]>([
    [{ replacedEvents: 1, addedEvents: 1 }, ['אירוע שמור אחד יוחלף בגרסה שבקובץ.', 'אירוע אחד יתווסף מהקובץ.']],
    [{ caseDetailsChanged: true, replacedEvents: 3 }, ['פרטי ההליך יוחלפו בפרטים שבקובץ.', 'שלושה אירועים שמורים יוחלפו בגרסה שבקובץ.', 'לא יתווספו אירועים.']],
    [{ addedEvents: 12 }, ['אף אירוע שמור לא יוחלף.', '12 אירועים יתווספו מהקובץ.']],
  ])('%j', (counts, lines) => {
    expect(importChangeLines({ ...change, ...counts })).toEqual(lines);
  });
});

describe('a merge that stops', () => {
  const partial = { ...emptyMergeResult(), casesUpdated: 1, eventsAdded: 2, documentsAdded: 1 };
  // What the dialog shows: the sentence as read, the isolated names drawn in elements of their own.
  const shown = (text: string) => screen.findByText((_t, element) => element?.tagName === 'P' && element.textContent === text);
  const stoppedText =
    'המיזוג נעצר באמצע. לפני התקלה נשמרו הליך אחד, שני אירועים ומסמך אחד, והשאר לא נשמר. הסיבה: disk full. שום נתון קיים לא נמחק. ניתן לבחור את הקובץ שוב ולמזג שוב - מה שכבר נשמר יימצא זהה.';

  it('an ordinary failure: the dialog says what happened', async () => {
    mergeRestore.mockRejectedValue(new MergeStoppedError(partial, { kind: 'Io', message: 'disk full' }));
    await runMerge();
    await shown(stoppedText);
  });

  it('a merge stopped before it wrote anything says that nothing was written', () => {
    expect(mergeStoppedText(emptyMergeResult(), new Error('io'))).toBe('המיזוג נכשל. שום נתון לא נשמר - הנתונים הקיימים נשארו ללא שינוי. ניתן לנסות שוב.');
    // A repaired document was written too.
    expect(mergeStoppedText({ ...emptyMergeResult(), documentsRepaired: 1 }, new Error('io'))).toBe(
      'המיזוג נעצר באמצע. לפני התקלה נשמר מסמך אחד, והשאר לא נשמר. שום נתון קיים לא נמחק. ניתן לבחור את הקובץ שוב ולמזג שוב - מה שכבר נשמר יימצא זהה.',
    );
  });

  // Which cases were merged and which not, with the core's reason; merging the same file again is
  // offered only when it may get further than a refusal of the core's.
  const place = { merged: ['עתירה נגד הוועדה', 'Alon Assets Ltd.'], stoppedAt: 'ערעור מנהלי 12', notMerged: ['א', 'ב', 'ג', 'ד', 'ה', 'ו', 'ז'] };
  it.each<[string, MergeResult, unknown, typeof place | undefined, string]>([
    [
      'a refusal of the core part of the way',
      partial,
      { kind: 'Validation', message: 'שדה חסר או לא תקין: id' },
      place,
      'המיזוג נעצר באמצע, בהליך "ערעור מנהלי 12". לפני התקלה נשמרו הליך אחד, שני אירועים ומסמך אחד, והשאר לא נשמר. ' +
        'ההליכים שמוזגו במלואם: "עתירה נגד הוועדה" ו"Alon Assets Ltd.". ההליכים שלא מוזגו: "א", "ב", "ג", "ד", "ה" ועוד שני הליכים. ' +
        'הסיבה: שדה חסר או לא תקין: id. שום נתון קיים לא נמחק.',
    ],
    [
      'a command that took too long, after the first case',
      partial,
      new CommandTimeoutError('import_case_bundle'),
      { merged: ['עתירה'], stoppedAt: 'ערר', notMerged: ['תביעה'] },
      'המיזוג נעצר באמצע, בהליך "ערר". לפני התקלה נשמרו הליך אחד, שני אירועים ומסמך אחד, והשאר לא נשמר. ' +
        'ההליך שמוזג במלואו: "עתירה". ההליך שלא מוזג: "תביעה". ' +
        `הסיבה: ${new CommandTimeoutError('import_case_bundle').message} שום נתון קיים לא נמחק. ניתן לבחור את הקובץ שוב ולמזג שוב - מה שכבר נשמר יימצא זהה.`,
    ],
    [
      'a refusal of the core at the first case',
      emptyMergeResult(),
      { kind: 'Validation', message: 'שדה חסר או לא תקין: caseId' },
      { merged: [], stoppedAt: 'עתירה', notMerged: ['ערר'] },
      'המיזוג נכשל. שום נתון לא נשמר - הנתונים הקיימים נשארו ללא שינוי. הסיבה: שדה חסר או לא תקין: caseId.',
    ],
  ])('%s', (_name, written, failure, at, text) => {
    expect(withoutIsolation(mergeStoppedText(written, failure, at))).toBe(text);
  });
});

/** Opens a restore's preview of the fixture and runs the merge, as the user does. */
async function runMerge() {
  const { restorePreviewFixture } = await import('./settingsFixtures');
  previewRestore.mockResolvedValue({ ok: true, preview: restorePreviewFixture });
  renderDialog();
  fireEvent.change(field('סיסמת קובץ הגיבוי לשחזור'), { target: { value: 'pw' } });
  fireEvent.change(screen.getByTestId('full-restore-file'), { target: { files: [new File(['{}'], 'b.json')] } });
  const run = (await screen.findByRole('button', { name: 'ביצוע שחזור' })) as HTMLButtonElement;
  // The dialog's other sections finish loading first.
  await waitFor(() => expect(run.disabled).toBe(false));
  fireEvent.click(run);
}

describe('stored documents with a damaged file in a merge\'s report', () => {
  // Those the file could not repair, each with its case and the core's reason, which names it again.
  const unrepaired = [
    { title: 'החלטה בבקשה לעיכוב', caseAlias: 'עתירה נגד העירייה', reason: 'הקובץ של המסמך "\u2068החלטה בבקשה לעיכוב\u2069" לא נמצא בכספת המקומית.' },
    { title: 'Decision', caseAlias: 'Cohen v. State', reason: 'פענוח הקובץ של המסמך "\u2068Decision\u2069" נכשל.' },
  ];
  const items = [
    '"החלטה בבקשה לעיכוב" בהליך "עתירה נגד העירייה": הקובץ של המסמך "החלטה בבקשה לעיכוב" לא נמצא בכספת המקומית.',
    '"Decision" בהליך "Cohen v. State": פענוח הקובץ של המסמך "Decision" נכשל.',
  ];
  const listed = () => screen.getAllByRole('listitem').map((item) => item.textContent);

  it('a merge that repaired one says so, and names under a warning those it could not repair, with their case', async () => {
    mergeRestore.mockResolvedValue({
      ...emptyMergeResult(),
      casesSkippedIdentical: 1,
      documentsSkippedIdentical: 2,
      documentsRepaired: 1,
      unrepairedDocuments: unrepaired,
    });
    await runMerge();
    await screen.findByText(
      'המיזוג הושלם. הליכים – חדשים: 0, עודכנו: 0, ללא שינוי: 1. אירועים – חדשים: 0, עודכנו: 0, ללא שינוי: 0. מסמכים – חדשים: 0, עודכנו: 0, ללא שינוי: 2. מסמך פגום אחד תוקן מהעותק שבגיבוי.',
    );
    const heading = screen.getByText('שני מסמכים במחשב זה פגומים ולא תוקנו, כי אין בקובץ עותק תקין שלהם.');
    expect(heading.closest('div')!.className).toContain('text-warn-dark');
    expect(listed()).toEqual(items);
    // The titles and the cases' names stand in elements of their own, in their own direction.
    expect(screen.getAllByRole('listitem').flatMap((item) => [...item.querySelectorAll('bdi')].map((b) => b.textContent))).toEqual(
      expect.arrayContaining(['החלטה בבקשה לעיכוב', 'Decision', 'Cohen v. State']),
    );
  });

  it('a merge that stopped names too the damaged documents it had found', async () => {
    mergeRestore.mockRejectedValue(
      new MergeStoppedError({ ...emptyMergeResult(), casesUpdated: 1, unrepairedDocuments: unrepaired.slice(0, 1) }, { kind: 'Io', message: 'disk full' }),
    );
    await runMerge();
    await screen.findByText(/^המיזוג נעצר באמצע/);
    screen.getByText('מסמך אחד במחשב זה פגום ולא תוקן, כי אין בקובץ עותק תקין שלו.');
    expect(listed()).toEqual(items.slice(0, 1));
  });

  it('the count of repaired documents agrees with one and with many', () => {
    expect(mergeDoneText({ ...emptyMergeResult(), documentsRepaired: 3 })).toBe(
      'המיזוג הושלם. הליכים – חדשים: 0, עודכנו: 0, ללא שינוי: 0. אירועים – חדשים: 0, עודכנו: 0, ללא שינוי: 0. מסמכים – חדשים: 0, עודכנו: 0, ללא שינוי: 0. שלושה מסמכים פגומים תוקנו מהעותק שבגיבוי.',
    );
  });
});
