/* global document */
// Recording developments through the add-event dialog, in browser mode in Debian's Chromium at 1280x800:
// an administrative petition with two respondents gets a response order for both, one response, an
// extension for the other only (undone from the toast and recorded again), and survives a reload; a
// civil claim gets a hearing with its date. Screenshots of the case page and of each step of the
// dialog; axe-core over the dialog.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import AxeBuilder from '@axe-core/playwright';
import { heDate, localDatePlusDays, readUntil, screenshotPath, storeInBrowserDb, storedCaseEvents, useBrowserRun } from './support.mjs';
import { noLinks } from '../test/fixtures/eventLinks.mjs';

let page;

const PETITION = 'case_wizard_petition';
const CIVIL = 'case_wizard_civil';

function filed(caseId, hoursAgo, setup) {
  return {
    id: `${caseId}_filed`,
    caseId,
    type: 'PETITION_FILED',
    recordedAt: new Date(Date.now() - hoursAgo * 3_600_000).toISOString(),
    status: 'active',
    ...noLinks(),
    payload: { initialSetup: setup },
  };
}

const SEED = [
  {
    caseRecord: {
      id: PETITION,
      alias: 'עתירה נגד הוועדה המקומית',
      procedureType: 'administrative_petition',
      createdAt: new Date(Date.now() - 48 * 3_600_000).toISOString(),
    },
    events: [
      filed(PETITION, 48, {
        petitioners: [{ id: 'p1', label: 'אגודת השכנים' }],
        respondents: [
          { id: 'r1', label: 'הוועדה המקומית', partyKind: 'public_authority' },
          { id: 'r2', label: 'היזם בע"מ', partyKind: 'private' },
        ],
        reliefs: [{ id: 'rel1', label: 'ביטול היתר הבנייה', initialStatus: 'live' }],
      }),
    ],
  },
  {
    caseRecord: {
      id: CIVIL,
      alias: 'תביעה חוזית — ACME',
      procedureType: 'civil_claim',
      createdAt: new Date(Date.now() - 72 * 3_600_000).toISOString(),
    },
    events: [
      filed(CIVIL, 72, {
        petitioners: [{ id: 'c_p1', label: 'ACME בע"מ' }],
        respondents: [{ id: 'c_r1', label: 'ספק השירות' }],
        reliefs: [{ id: 'c_rel1', label: 'פיצוי כספי', initialStatus: 'live' }],
      }),
    ],
  },
];

async function seed() {
  await page.goto(`${run.server.url}/`);
  await page.getByRole('heading', { name: /^(אין הליכים פעילים|ההליכים שלי)$/ }).waitFor();
  await storeInBrowserDb(page, SEED);
}

const storedEvents = (caseId) => storedCaseEvents(page, caseId);

const run = useBrowserRun({
  withPage: true,
  async setUp(started) {
    page = started.page;
    await seed();
  },
});

const dialog = () => page.getByRole('dialog', { name: /הוסף התפתחות|תיקון אירוע/ });
const panel = (title) => page.locator('section').filter({ has: page.getByRole('heading', { name: title, exact: true }) });
const chip = (name) => dialog().getByRole('button', { name, exact: true });

async function expectNoAxeViolations(name) {
  const result = await new AxeBuilder({ page }).include('[role="dialog"]').analyze();
  const summary = result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(' | ')}`);
  assert.deepEqual(summary, [], `${name}: ${summary.join('\n')}`);
}

async function headerItem(label) {
  const strip = page.locator('header dl');
  return (await strip.locator('div').filter({ has: page.locator('dt', { hasText: label }) }).locator('dd').textContent()).trim();
}

async function responseCells() {
  const row = panel('דורש פעולה').locator('li[data-directive-id="' + (await responseDirectiveId()) + '"]');
  return row.locator('tbody tr').evaluateAll((trs) => trs.map((tr) => [...tr.children].map((c) => c.textContent.trim())));
}

/**
 * The response row's cells once `ready` holds for them: the page loads the case again after each write,
 * which may come after the toast. Checked at every frame the page draws.
 */
async function responseCellsWhen(ready, what) {
  return readUntil(page, responseCells, ready, `the response row to show ${what}`);
}

let orderId;
async function responseDirectiveId() {
  return `${orderId}_directive`;
}

async function saveAndExpectToast(message) {
  await dialog().getByRole('button', { name: /^שמור/ }).click();
  await dialog().waitFor({ state: 'detached' });
  await page.getByRole('status').filter({ hasText: message }).waitFor();
}

test('a petition: a response ordered from both, one response, an extension for the other only, Undo and reload', async () => {
  const due = localDatePlusDays(10);
  const extended = localDatePlusDays(20);
  await page.goto(`${run.server.url}/case/${PETITION}`);
  await page.getByRole('heading', { level: 1, name: 'עתירה נגד הוועדה המקומית' }).waitFor();
  await page.screenshot({ path: screenshotPath('add-event-0-case-page'), fullPage: true });

  // Step 1: the categories.
  await page.getByRole('button', { name: '+ הוסף התפתחות' }).click();
  await dialog().waitFor();
  await page.screenshot({ path: screenshotPath('add-event-1-categories') });
  await expectNoAxeViolations('categories');
  // The keyboard starts inside the dialog, and Escape closes it.
  assert.equal(await page.evaluate(() => Boolean(document.activeElement?.closest('[role="dialog"]'))), true);
  await page.keyboard.press('Escape');
  await dialog().waitFor({ state: 'detached' });
  await page.getByRole('button', { name: '+ הוסף התפתחות' }).click();

  // Step 2: the sub-groups, then the types, by keyboard.
  await dialog().getByRole('button', { name: /בית המשפט נתן החלטה/ }).click();
  await page.screenshot({ path: screenshotPath('add-event-2-subgroups') });
  assert.equal(await page.evaluate(() => document.activeElement?.textContent), 'חזרה לקטגוריות');
  await dialog().getByRole('button', { name: 'בנושא תגובות' }).focus();
  await page.keyboard.press('Enter');
  await dialog().getByRole('button', { name: 'הוראה לכתב תשובה' }).waitFor();
  await page.screenshot({ path: screenshotPath('add-event-3-types') });
  await expectNoAxeViolations('types');
  await dialog().getByRole('button', { name: 'הוראה לכתב תשובה' }).click();

  // Step 3: the fields. Nothing can be saved before a party is chosen.
  const save = dialog().getByRole('button', { name: 'שמור אירוע' });
  assert.equal(await save.isDisabled(), true);
  await chip('הוועדה המקומית').click();
  await chip('היזם בע"מ').click();
  assert.equal(await chip('היזם בע"מ').getAttribute('aria-pressed'), 'true');
  const dueField = dialog().getByLabel('המועד האחרון להגשה (לא חובה)');
  // A day that does not exist is refused at the field and stops the save.
  // Headless Chromium lays the parts out as month/day/year from the input's left edge: 30 February.
  const box = await dueField.boundingBox();
  await page.mouse.click(box.x + 18, box.y + box.height / 2);
  await page.keyboard.type('02302031');
  await dueField.blur();
  await dialog().getByText('התאריך אינו שלם או שאינו תאריך קיים').waitFor();
  assert.equal(await save.isDisabled(), true);
  await dueField.fill(due);
  assert.equal(await save.isDisabled(), false);
  await dialog().getByText(heDate(due), { exact: true }).waitFor();
  const preview = dialog().getByRole('region', { name: 'מה ישתנה' });
  assert.match(await preview.textContent(), /המצב של הוועדה המקומית ישתנה ל/);
  assert.match(await preview.textContent(), /הוראת "כתב תשובה" תיפתח/);
  await page.screenshot({ path: screenshotPath('add-event-4-fields'), fullPage: false });
  await expectNoAxeViolations('fields');
  await saveAndExpectToast('האירוע נשמר.');

  const events = await storedEvents(PETITION);
  const order = events.find((e) => e.type === 'RESPONSE_ORDERED');
  orderId = order.id;
  assert.deepEqual(order.actorIds, ['r1', 'r2']);
  assert.deepEqual(order.payload, { newDueDate: due, newDueDateSource: 'explicit' });

  // Both owe the response, in the panel and in the header.
  const cellsAfterOrder = await responseCellsWhen((cells) => cells.length === 2, 'both respondents');
  assert.deepEqual(cellsAfterOrder.map((r) => [r[0], r[3]]), [
    ['הוועדה המקומית', heDate(due)],
    ['היזם בע"מ', heDate(due)],
  ]);
  assert.equal(await headerItem('פעולה הבאה'), 'כתב תשובה');
  assert.equal(await headerItem('אחראי'), 'הוועדה המקומית, היזם בע"מ');

  // Step 1 offers the filing the open directive asks for; pressing it goes straight to the form.
  await page.getByRole('button', { name: '+ הוסף התפתחות' }).click();
  await dialog().getByText('פעולה מוצעת').waitFor();
  await dialog().getByRole('button', { name: 'רשום שהוגש כתב תשובה' }).click();
  assert.equal(await chip('כתב תשובה').getAttribute('aria-pressed'), 'true');
  await dialog().getByRole('button', { name: 'סגור' }).click();
  await dialog().waitFor({ state: 'detached' });

  // The header's suggested filing opens the dialog at the form, with the directive chosen.
  await page.getByRole('button', { name: 'רשום שהוגש כתב תשובה ←' }).click();
  await dialog().waitFor();
  assert.equal(await chip('כתב תשובה').getAttribute('aria-pressed'), 'true');
  await chip('הוועדה המקומית').click();
  await page.screenshot({ path: screenshotPath('add-event-5-response') });
  await saveAndExpectToast('האירוע נשמר.');
  const afterResponse = await responseCellsWhen((cells) => cells[0]?.[1] !== cellsAfterOrder[0][1], 'the response filed');
  assert.notDeepEqual(afterResponse, cellsAfterOrder);
  assert.equal(afterResponse[0][0], 'הוועדה המקומית');
  assert.notEqual(afterResponse[0][1], cellsAfterOrder[0][1]);
  assert.deepEqual(afterResponse[1], cellsAfterOrder[1]);
  assert.equal(await headerItem('אחראי'), 'היזם בע"מ');

  // An extension for the other respondent only moves only its personal date.
  const recordExtension = async () => {
    await page.getByRole('button', { name: '+ הוסף התפתחות' }).click();
    await dialog().getByRole('button', { name: /בית המשפט נתן החלטה/ }).click();
    await dialog().getByRole('button', { name: 'בנושא תגובות' }).click();
    await dialog().getByRole('button', { name: 'ארכה ניתנה' }).click();
    await chip('היזם בע"מ').click();
    // The response is the one directive this respondent still owes: it is chosen by itself.
    assert.equal(await chip('כתב תשובה').getAttribute('aria-pressed'), 'true');
    await dialog().getByLabel('המועד החדש שניתן (לא חובה)').fill(extended);
    const line = `המועד של היזם בע"מ עבור "כתב תשובה" יידחה מ-${heDate(due)} ל-${heDate(extended)}`;
    assert.ok((await dialog().getByRole('region', { name: 'מה ישתנה' }).textContent()).includes(line));
    await page.screenshot({ path: screenshotPath('add-event-6-extension') });
    await saveAndExpectToast('האירוע נשמר.');
  };
  await recordExtension();
  const afterExtension = await responseCellsWhen((cells) => cells[1]?.[3] === heDate(extended), 'the extension');
  assert.deepEqual(afterExtension[0], afterResponse[0]);
  assert.equal(afterExtension[1][3], heDate(extended));

  // Undo from the toast takes the extension back.
  await page.getByRole('button', { name: 'בטל פעולה' }).click();
  await page.getByRole('status').waitFor({ state: 'detached' });
  assert.deepEqual(await responseCellsWhen((cells) => cells[1]?.[3] !== heDate(extended), 'the extension undone'), afterResponse);
  assert.equal((await storedEvents(PETITION)).filter((e) => e.type === 'EXTENSION_GRANTED').length, 0);

  await recordExtension();
  const final = await responseCellsWhen((cells) => cells[1]?.[3] === heDate(extended), 'the extension again');
  assert.equal(final[1][3], heDate(extended));

  // Correcting the extension from the history: the original is kept, marked "תוקן", and the new date holds.
  const corrected = localDatePlusDays(25);
  await page.getByText('פירוט נוסף').click();
  const history = panel('היסטוריית אירועים');
  await history.getByRole('button', { name: 'הצג ▼' }).click();
  const historyRow = (text) => history.locator('li').filter({ hasText: text });
  const openCorrection = async (text) => {
    await historyRow(text).getByRole('button', { name: 'פעולות על האירוע' }).click();
    await page.getByRole('menuitem', { name: 'ערוך' }).click();
    await page.getByRole('dialog', { name: 'תיקון אירוע' }).waitFor();
  };
  await openCorrection(/ארכה ניתנה/);
  await dialog().getByText('עריכה זו תיצור אירוע מתקן חדש').waitFor();
  assert.equal(await chip('היזם בע"מ').getAttribute('aria-pressed'), 'true');
  assert.equal(await dialog().getByLabel('המועד החדש שניתן (לא חובה)').inputValue(), extended);
  await dialog().getByLabel('המועד החדש שניתן (לא חובה)').fill(corrected);
  await page.screenshot({ path: screenshotPath('add-event-7-correction') });
  await expectNoAxeViolations('correction');
  await saveAndExpectToast('התיקון נשמר.');
  await responseCellsWhen((cells) => cells[1]?.[3] === heDate(corrected), 'the corrected date');
  const correctedRow = history.locator('li').filter({ hasText: 'תוקן' });
  await correctedRow.waitFor();
  assert.equal(await correctedRow.count(), 1);
  assert.match(await correctedRow.textContent(), /ארכה ניתנה/);
  // Undo from the toast brings the original back.
  await page.getByRole('button', { name: 'בטל פעולה' }).click();
  await page.getByRole('status').waitFor({ state: 'detached' });
  assert.deepEqual(await responseCellsWhen((cells) => cells[1]?.[3] === heDate(extended), 'the correction undone'), final);
  await correctedRow.waitFor({ state: 'detached' });

  // Correcting the filing of the case offers no other type and keeps its parties, reliefs and where they stand.
  const respondentsBefore = await panel('המשיבים').textContent();
  await openCorrection(/הגשת העתירה/);
  assert.equal(await dialog().getByRole('button', { name: /בית המשפט נתן החלטה/ }).count(), 0);
  await dialog().getByText('פרטים נוספים (לא חובה)').click();
  await dialog().getByLabel('הערה חופשית (לא מהווה טענה משפטית)').fill('הוגשה ביום ראשון');
  await saveAndExpectToast('התיקון נשמר.');
  assert.deepEqual(await responseCells(), final);
  assert.equal(await panel('המשיבים').textContent(), respondentsBefore);
  // Recorded now, it replays in the filing's place, so that everything after it still happens to its parties.
  const filings = (await storedEvents(PETITION)).filter((e) => e.type === 'PETITION_FILED');
  assert.deepEqual(filings.map((e) => e.status).sort(), ['active', 'corrected']);
  const correction = filings.find((e) => e.status === 'active');
  assert.deepEqual(correction.supersedesEventIds, [SEED[0].events[0].id]);
  assert.ok(correction.recordedAt > SEED[0].events[0].recordedAt);
  await page.getByRole('button', { name: 'בטל פעולה' }).click();
  await page.getByRole('status').waitFor({ state: 'detached' });
  await page.screenshot({ path: screenshotPath('add-event-7-case-page-after'), fullPage: true });
  const storedBefore = await storedEvents(PETITION);

  await page.reload();
  await page.getByRole('heading', { level: 1, name: 'עתירה נגד הוועדה המקומית' }).waitFor();
  assert.deepEqual(await responseCells(), final);
  assert.equal(await headerItem('אחראי'), 'היזם בע"מ');
  assert.deepEqual(await storedEvents(PETITION), storedBefore);
  assert.deepEqual(
    storedBefore.map((e) => e.type),
    ['PETITION_FILED', 'RESPONSE_ORDERED', 'STATEMENT_OF_RESPONSE_FILED', 'EXTENSION_GRANTED'],
  );
});

test('a civil claim: a hearing with its date', async () => {
  const day = localDatePlusDays(14);
  await page.goto(`${run.server.url}/case/${CIVIL}`);
  await page.getByRole('heading', { level: 1, name: 'תביעה חוזית — ACME' }).waitFor();
  await page.getByRole('button', { name: '+ הוסף התפתחות' }).click();
  await dialog().getByRole('button', { name: /^התקיים דיון/ }).click();
  await dialog().getByRole('button', { name: 'נקבע דיון' }).click();
  await dialog().getByLabel('תאריך', { exact: true }).fill(day);
  await page.screenshot({ path: screenshotPath('add-event-8-civil-hearing') });
  await expectNoAxeViolations('hearing');
  await saveAndExpectToast('האירוע נשמר.');
  const hearing = (await storedEvents(CIVIL)).find((e) => e.type === 'HEARING_SCHEDULED');
  assert.equal(hearing.occurredAt, day);
  assert.equal(hearing.payload, undefined);
  // The page loads the case again after the save: wait for the timeline to show it.
  await panel('ציר הזמן').getByText(/נקבע דיון/).first().waitFor();
});

test('a civil claim: a decision of three directives, the first removed, the dependency kept on the same directive', async () => {
  await page.goto(`${run.server.url}/case/${CIVIL}`);
  await page.getByRole('heading', { level: 1, name: 'תביעה חוזית — ACME' }).waitFor();
  await page.getByRole('button', { name: '+ הוסף התפתחות' }).click();
  await dialog().getByRole('button', { name: /בית המשפט נתן החלטה/ }).click();
  await dialog().getByRole('button', { name: 'הוראה אחרת' }).click();
  await dialog().getByRole('button', { name: 'הוראה חדשה' }).click();
  const save = dialog().getByRole('button', { name: 'שמור אירוע' });

  const item = (n) => dialog().getByRole('group', { name: `הוראה ${n}`, exact: true });
  await dialog().getByLabel('מה נדרש').fill('תצהירי עדות ראשית');
  await dialog().getByRole('button', { name: 'ACME בע"מ' }).click();
  await dialog().getByRole('button', { name: '+ הוסף הוראה' }).click();
  // An added item takes the keyboard into its text.
  await page.keyboard.type('תצהירי הנתבע');
  await dialog().getByRole('button', { name: '+ הוסף הוראה' }).click();
  assert.equal(await item(2).getByLabel('מה נדרש').inputValue(), 'תצהירי הנתבע');
  await item(2).getByRole('button', { name: 'ספק השירות', exact: true }).click();
  // The third waits for the second, named by its text.
  await item(3).getByRole('button', { name: 'הוראה 2: תצהירי הנתבע' }).click();
  await item(3).getByRole('button', { name: 'ACME בע"מ', exact: true }).click();
  // Without a text the third cannot be saved; the preview names it by its default label.
  assert.equal(await save.isDisabled(), true);
  assert.match(await dialog().getByRole('region', { name: 'מה ישתנה' }).textContent(), /הוראת "הוראה 3" תיפתח/);
  await item(3).getByLabel('מה נדרש').fill('סיכומים');
  assert.equal(await save.isDisabled(), false);
  await page.screenshot({ path: screenshotPath('add-event-9-directives'), fullPage: false });
  await expectNoAxeViolations('directives');

  await item(1).getByRole('button', { name: 'הסר את הוראה 1' }).click();
  // The keyboard is not lost with the removed item's button.
  assert.equal(await page.evaluate(() => document.activeElement?.textContent), '+ הוסף הוראה');
  assert.equal(await item(2).getByRole('button', { name: 'הוראה 1: תצהירי הנתבע' }).getAttribute('aria-pressed'), 'true');
  await saveAndExpectToast('האירוע נשמר.');

  const decision = (await storedEvents(CIVIL)).find((e) => e.type === 'HEARING_DIRECTIVE_ISSUED');
  assert.deepEqual(
    decision.payload.newDirectives.map((d) => ({ label: d.label, who: d.responsibleActorIds, after: d.dependsOnDirectiveIds })),
    [
      { label: 'תצהירי הנתבע', who: ['c_r1'], after: [] },
      { label: 'סיכומים', who: ['c_p1'], after: [`${decision.id}_directive_0`] },
    ],
  );
});
