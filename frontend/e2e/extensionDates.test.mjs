/* global document */
// Extensions recorded weeks after the court gave them, in browser mode in Debian's Chromium, as the
// lawyer who reported it did. An extension given on 15.11 and recorded after one given on 14.12 does
// not overrule it: the header, the party's row and "ציר הזמן" keep the 14.12 one's date, and the
// dialog says why before saving. An extension recorded without its new date keeps every date, a
// party's own extension included, and one that would bring a date forward is refused at its field.
// "ערוך מועד" opened from a row shows that row's date and each party's, and a date it brings forward is
// told as such in the history, the timeline and the row. Keyboard where a user would; axe-core and
// screenshots at 1280 and 1000 pixels.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  dateDigits,
  expectNoAxeViolations,
  readUntil,
  screenshotPath,
  storedCaseEvents,
  tabTo,
  useSeededBrowserRun,
} from './support.mjs';
import { noLinks } from '../test/fixtures/eventLinks.mjs';

let page;

const IN_FORCE = 'case_extension_given_last';
const UNDATED = 'case_extension_without_date';
const FORWARD = 'case_date_brought_forward';

function event(caseId, id, type, recordedAt, fields = {}) {
  return { id: `${caseId}_${id}`, caseId, type, recordedAt, status: 'active', ...noLinks(), ...fields };
}

/**
 * A petition filed on 1.10.2026; on 1.11 the court ordered both respondents to answer by 10.1.2027.
 * `answered`: עיריית חיפה answered on 20.11, so the case puts משרד הפנים's date forward.
 */
function orderedCase(caseId, alias, { answered }) {
  const events = [
    event(caseId, 'filed', 'PETITION_FILED', '2026-10-01T08:00:00.000Z', {
      occurredAt: '2026-10-01',
      payload: {
        initialSetup: {
          petitioners: [{ id: 'p1', label: 'העותרת' }],
          respondents: [
            { id: 'r1', label: 'משרד הפנים' },
            { id: 'r2', label: 'עיריית חיפה' },
          ],
          reliefs: [{ id: 'rel1', label: 'ביטול ההחלטה', initialStatus: 'live' }],
        },
      },
    }),
    event(caseId, 'order', 'RESPONSE_ORDERED', '2026-11-02T08:00:00.000Z', {
      occurredAt: '2026-11-01',
      actorIds: ['r1', 'r2'],
      targetIds: ['r1', 'r2'],
      payload: { newDueDate: '2027-01-10', newDueDateSource: 'explicit' },
    }),
  ];
  if (answered) {
    events.push(
      event(caseId, 'answered', 'STATEMENT_OF_RESPONSE_FILED', '2026-11-20T08:00:00.000Z', {
        actorIds: ['r2'],
        targetIds: ['r2'],
        relatedDirectiveIds: [`${caseId}_order_directive`],
      }),
    );
  }
  return { caseRecord: { id: caseId, alias, procedureType: 'administrative_petition', createdAt: '2026-10-01T08:00:00.000Z' }, events };
}

function extension(caseId, id, actor, recordedAt, newDueDate, fields = {}) {
  return event(caseId, id, 'EXTENSION_GRANTED', recordedAt, {
    actorIds: [actor],
    targetIds: [actor],
    relatedDirectiveIds: [`${caseId}_order_directive`],
    payload: { newDueDate, newDueDateSource: 'explicit' },
    ...fields,
  });
}

const SEED = [
  // משרד הפנים was given until 20.2.2027 on 14.12, recorded the next day.
  (() => {
    const seeded = orderedCase(IN_FORCE, 'עתירה נגד משרד הפנים', { answered: true });
    seeded.events.push(extension(IN_FORCE, 'given_1412', 'r1', '2026-12-15T08:00:00.000Z', '2027-02-20', { occurredAt: '2026-12-14' }));
    return seeded;
  })(),
  // עיריית חיפה holds an extension of its own to 31.1.2027, given on 1.12.
  (() => {
    const seeded = orderedCase(UNDATED, 'עתירה נגד עיריית חיפה', { answered: false });
    seeded.events.push(extension(UNDATED, 'own', 'r2', '2026-12-01T10:00:00.000Z', '2027-01-31', { occurredAt: '2026-12-01' }));
    return seeded;
  })(),
  // משרד הפנים was extended to 25.1.2027, recorded on 1.12 without the day it was given.
  (() => {
    const seeded = orderedCase(FORWARD, 'עתירה נגד רשות המים', { answered: true });
    seeded.events.push(extension(FORWARD, 'extended', 'r1', '2026-12-01T10:00:00.000Z', '2027-01-25'));
    return seeded;
  })(),
];

const run = useSeededBrowserRun(SEED, (opened) => (page = opened));

const wizard = () => page.getByRole('dialog', { name: 'הוסף התפתחות' });
const chip = (name) => wizard().getByRole('button', { name, exact: true });
const panel = (title) => page.locator('section').filter({ has: page.getByRole('heading', { name: title, exact: true }) });
const plain = (text) => text.replace(/[\u2066-\u2069]/g, '').replace(/\s+/g, ' ').trim();
const row = (caseId) => page.locator(`li[data-directive-id="${caseId}_order_directive"]`);

async function openCase(caseId, alias) {
  await page.goto(`${run.server.url}/case/${caseId}`);
  await page.getByRole('heading', { level: 1, name: alias }).waitFor();
}

/** The header's item of this label, as read. */
async function headerItem(label) {
  const item = page.locator('header dl > div').filter({ has: page.locator('dt', { hasText: label }) }).locator('dd');
  return plain(await item.textContent());
}

/** Each party's row of a directive: name, state, date. */
async function partyRows(caseId) {
  const cells = await row(caseId)
    .locator('tbody tr')
    .evaluateAll((trs) => trs.map((tr) => [...tr.children].map((cell) => cell.textContent)));
  return cells.map((c) => [plain(c[0]), plain(c[1]), plain(c[3])]);
}

/** Each line of "ציר הזמן": its title and the date it shows. */
async function timelineLines() {
  const lines = await panel('ציר הזמן')
    .locator('li')
    .evaluateAll((items) => items.map((li) => [...li.children].map((line) => line.textContent).join(' | ')));
  return lines.map(plain);
}

async function shootBothWidths(name, what) {
  await page.screenshot({ path: screenshotPath(`${name}-1280`) });
  await expectNoAxeViolations(page, `${what} at 1280 pixels`);
  await page.setViewportSize({ width: 1000, height: 800 });
  await page.screenshot({ path: screenshotPath(`${name}-1000`) });
  await expectNoAxeViolations(page, `${what} at 1000 pixels`);
  await page.setViewportSize({ width: 1280, height: 800 });
}

/** Opens the add-event dialog on "ארכה ניתנה" for one respondent, by the keyboard. */
async function extensionFor(party) {
  await page.getByRole('button', { name: '+ הוסף התפתחות' }).click();
  await wizard().waitFor();
  await tabTo(page, (text) => text.startsWith('בית המשפט נתן החלטה'));
  await page.keyboard.press('Enter');
  await tabTo(page, (text) => text === 'בנושא תגובות');
  await page.keyboard.press('Enter');
  await tabTo(page, (text) => text === 'ארכה ניתנה');
  await page.keyboard.press('Enter');
  await tabTo(page, (text) => text === party);
  await page.keyboard.press('Enter');
  assert.equal(await chip(party).getAttribute('aria-pressed'), 'true');
  assert.equal(await chip('כתב תשובה').getAttribute('aria-pressed'), 'true');
}

async function saveEvent() {
  await wizard().getByRole('button', { name: 'שמור אירוע' }).click();
  await wizard().waitFor({ state: 'detached' });
  await page.getByRole('status').filter({ hasText: 'האירוע נשמר.' }).waitFor();
  await page.getByRole('button', { name: 'סגור הודעה' }).click();
}

test('an extension given on 15.11, recorded after one given on 14.12, leaves the 14.12 one in force everywhere', async () => {
  await openCase(IN_FORCE, 'עתירה נגד משרד הפנים');
  assert.match(await headerItem('מועד'), /^20\.2\.2027/);

  await extensionFor('משרד הפנים');
  await tabTo(page, (text) => text === 'ניתן ביום');
  await page.keyboard.type(dateDigits('2026-11-15'));
  await tabTo(page, (text) => text === 'המועד החדש שניתן (לא חובה)');
  await page.keyboard.type(dateDigits('2027-01-20'));
  assert.equal(await wizard().getByLabel('המועד החדש שניתן (לא חובה)').inputValue(), '2027-01-20');
  // Before saving, the dialog says that the date stays, and why.
  const preview = wizard().getByRole('region', { name: 'מה ישתנה' });
  await readUntil(page, async () => plain((await preview.textContent()) ?? ''), (text) => text.includes('יישאר'), 'the preview');
  assert.equal(plain(await preview.textContent()), 'מה ישתנה• המועד של משרד הפנים עבור "כתב תשובה" יישאר 20.2.2027, שנקבע אחרי מתן ארכה זו');
  await preview.scrollIntoViewIfNeeded();
  await shootBothWidths('extension-in-force-1-preview', 'an extension given before the one in force');
  await saveEvent();

  // The header, the party's row and the timeline agree on the extension given last.
  await readUntil(page, () => timelineLines(), (lines) => lines.some((line) => line.includes('15.11.2026')), 'the timeline');
  assert.match(await headerItem('מועד'), /^20\.2\.2027/);
  assert.deepEqual(await partyRows(IN_FORCE), [
    ['משרד הפנים', 'קיבל ארכה', '20.2.2027'],
    ['עיריית חיפה', 'קיים את ההוראה', '10.1.2027'],
  ]);
  assert.deepEqual(await timelineLines(), [
    'ארכה ניתנה עבור משרד הפנים עד 20.2.2027 | 14.12.2026',
    'כתב תשובה / תצהיר תשובה הוגש | 20.11.2026',
    'ארכה ניתנה עבור משרד הפנים עד 20.1.2027 | 15.11.2026',
  ]);
  await shootBothWidths('extension-in-force-2-case', 'the case after the earlier extension is recorded');
  await panel('ציר הזמן').screenshot({ path: screenshotPath('extension-in-force-3-timeline') });
});

test('an extension without its new date keeps a party\'s own extension; one that would bring it forward is refused', async () => {
  await openCase(UNDATED, 'עתירה נגד עיריית חיפה');
  await extensionFor('עיריית חיפה');
  const field = wizard().getByLabel('המועד החדש שניתן (לא חובה)');
  const save = wizard().getByRole('button', { name: 'שמור אירוע' });

  // A date before the party's own extension: the field says why, and nothing can be saved.
  await tabTo(page, (text) => text === 'המועד החדש שניתן (לא חובה)');
  await page.keyboard.type(dateDigits('2027-01-20'));
  const refusal =
    'ארכה אינה מקדימה מועד: המועד שהוזן, 20.1.2027, מוקדם מהמועד של עיריית חיפה (31.1.2027). ' +
    'אם בית המשפט הקדים את המועד, יש לעדכן אותו ב"ערוך מועד" שבהוראה.';
  await readUntil(page, async () => (await field.getAttribute('aria-invalid')) ?? '', (value) => value === 'true', 'the refusal');
  const described = await field.evaluate((el) =>
    (el.getAttribute('aria-describedby') ?? '').split(' ').map((id) => document.getElementById(id)?.textContent ?? ''),
  );
  assert.ok(described.map(plain).includes(refusal), JSON.stringify(described));
  assert.equal(await save.isDisabled(), true);
  await field.scrollIntoViewIfNeeded();
  await shootBothWidths('extension-undated-1-refused', 'an extension that would bring a date forward');

  // Left without a date: every date stays until the new one is entered.
  await field.fill('');
  const preview = wizard().getByRole('region', { name: 'מה ישתנה' });
  await readUntil(page, async () => plain((await preview.textContent()) ?? ''), (text) => text.includes('עד שיוזן'), 'the preview');
  assert.equal(
    plain(await preview.textContent()),
    'מה ישתנה• המועד של עיריית חיפה עבור "כתב תשובה" יישאר 31.1.2027 עד שיוזן המועד החדש שניתן',
  );
  assert.equal(await save.isDisabled(), false);
  await preview.scrollIntoViewIfNeeded();
  await shootBothWidths('extension-undated-2-preview', 'an extension without its date');
  await saveEvent();

  const saved = (await storedCaseEvents(page, UNDATED)).at(-1);
  assert.equal(saved.type, 'EXTENSION_GRANTED');
  assert.equal(saved.payload?.newDueDate, undefined);
  await readUntil(page, () => partyRows(UNDATED), (rows) => rows[1]?.[1] !== 'קיבל ארכה', 'the row');
  assert.deepEqual(await partyRows(UNDATED), [
    ['משרד הפנים', 'טרם פעל', '10.1.2027'],
    ['עיריית חיפה', 'קיבל ארכה, המועד החדש לא הוזן', '31.1.2027'],
  ]);
  const respondents = plain(await panel('המשיבים').textContent());
  assert.ok(respondents.includes('כתב תשובה — קיבל ארכה שמועדה לא הוזן, טרם הוגש'), respondents);
  await row(UNDATED).scrollIntoViewIfNeeded();
  await shootBothWidths('extension-undated-3-row', 'the row after an extension without its date');
});

test('"ערוך מועד" shows the row\'s date and each party\'s, and a date it brings forward is told as such', async () => {
  await openCase(FORWARD, 'עתירה נגד רשות המים');
  assert.match(await headerItem('מועד'), /^25\.1\.2027/);
  await row(FORWARD).getByRole('button', { name: 'ערוך מועד', exact: true }).focus();
  await page.keyboard.press('Enter');
  const dialog = page.getByRole('dialog', { name: 'עריכת מועד — כתב תשובה' });
  await dialog.waitFor();
  const fact = (label) => dialog.locator('dl > div').filter({ has: page.locator('dt', { hasText: `${label}:` }) }).locator('dd');
  assert.equal(plain(await fact('מועד נוכחי').textContent()), '25.1.2027');
  assert.deepEqual((await fact('המועד של כל צד').locator('li').allTextContents()).map(plain), [
    'משרד הפנים: 25.1.2027',
    'עיריית חיפה: 10.1.2027 (קיים את ההוראה)',
  ]);
  await tabTo(page, (label) => label === 'מועד חדש', 30);
  assert.equal(await dialog.getByLabel('מועד חדש').inputValue(), '2027-01-25');
  await page.keyboard.type(dateDigits('2027-01-18'));
  await tabTo(page, (label) => label === 'סיבת השינוי', 30);
  // "בחר סיבה", then "החלטת בית המשפט".
  await page.keyboard.press('ArrowDown');
  assert.equal(await dialog.getByLabel('סיבת השינוי').inputValue(), 'court_decision');
  await tabTo(page, (label) => label === 'תאריך ההחלטה', 30);
  await page.keyboard.type(dateDigits('2026-12-10'));
  // משרד הפנים holds an extension of its own: the change applies to it once it is ticked.
  await tabTo(page, (label) => label === 'כלול בשינוי גם את משרד הפנים', 30);
  await page.keyboard.press('Space');
  const preview = dialog.getByRole('status');
  await readUntil(page, async () => plain(await preview.textContent()), (text) => text.includes('יוקדם'), 'the preview');
  assert.equal(
    plain(await preview.textContent()),
    'שינוי זה יעדכן את המועדים הבאים• המועד של משרד הפנים יוקדם מ-25.1.2027 ל-18.1.2027• עיריית חיפה: ללא שינוי — קיים את ההוראה',
  );
  await shootBothWidths('date-forward-1-dialog', 'the due-date dialog bringing a date forward');
  await tabTo(page, (label) => label === 'שמור מועד', 30);
  await page.keyboard.press('Enter');
  await dialog.waitFor({ state: 'detached' });
  await page.getByRole('status').filter({ hasText: 'המועד עודכן.' }).waitFor();

  // The header, the row, the timeline and the history say that the date was brought forward.
  await readUntil(page, () => partyRows(FORWARD), (rows) => rows[0]?.[2] === '18.1.2027', 'the row');
  assert.match(await headerItem('מועד'), /^18\.1\.2027/);
  assert.deepEqual(await partyRows(FORWARD), [
    ['משרד הפנים', 'המועד הוקדם', '18.1.2027'],
    ['עיריית חיפה', 'קיים את ההוראה', '10.1.2027'],
  ]);
  assert.equal((await timelineLines())[0], 'הוקדם המועד עבור משרד הפנים ל-18.1.2027 | 10.12.2026');
  await page.getByText('פירוט נוסף').click();
  const history = panel('היסטוריית אירועים');
  await history.getByRole('button', { name: 'הצג ▼' }).click();
  await history.getByText('הוקדם המועד עבור').waitFor();
  const titles = (await history.locator('li').allTextContents()).map(plain);
  assert.ok(titles.some((title) => title.startsWith('הוקדם המועד עבור משרד הפנים ל-18.1.2027')), JSON.stringify(titles));
  assert.ok(titles.some((title) => title.startsWith('ארכה ניתנה עבור משרד הפנים עד 25.1.2027')), JSON.stringify(titles));
  await history.getByText('הוקדם המועד עבור').scrollIntoViewIfNeeded();
  await shootBothWidths('date-forward-2-history', 'the history after a date was brought forward');
});
