/* global document, URL */
// What a new user meets first, in Debian's Chromium against the built front end: a typed date that is not
// a whole, real day, or a filing or an order dated after today, never lets the wizard save a case, and the
// dialogs of the side bar are drawn over the case list, with nothing behind them reachable.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  dateDigits,
  expectNoAxeViolations,
  heDate,
  localDatePlusDays,
  screenshotAtBothWidths,
  screenshotPath,
  storedCaseEvents,
  storedCases,
  typeDate,
  useBrowserRun,
} from './support.mjs';

let page;
const run = useBrowserRun({
  withPage: true,
  setUp(started) {
    page = started.page;
  },
});

const INVALID_MESSAGE = 'התאריך אינו שלם או שאינו תאריך קיים. יש להזין יום, חודש ושנה.';

async function openWizardStepThree(alias) {
  await page.goto(`${run.server.url}/new`);
  await page.getByRole('heading', { name: 'הליך חדש' }).waitFor();
  await page.getByLabel('כינוי להליך (לזיהוי אצלך בלבד, לא חובה)').fill(alias);
  await page.getByRole('button', { name: 'המשך' }).click();
  await page.getByRole('button', { name: 'המשך' }).click();
  await page.getByRole('button', { name: 'צור הליך' }).waitFor();
}

const FIELDS = [
  { id: 'filing-date', label: 'תאריך הגשה (לא חובה)', responseOrdered: false },
  { id: 'response-ordered-on', label: 'ניתן ביום', responseOrdered: true },
  { id: 'response-due-date', label: 'מועד שנקבע בהחלטה (לא חובה)', responseOrdered: true },
];

const RANGE_MESSAGE = 'התאריך צריך להיות בין 1.1.1900 ל-31.12.2199.';
const WRONG_INPUT = [
  { name: 'impossible', digits: '02302026', message: INVALID_MESSAGE }, // 30 February
  { name: 'half', digits: '0215', message: INVALID_MESSAGE }, // no year
  { name: 'short-year', digits: '021526', message: RANGE_MESSAGE }, // the year 26
];

for (const field of FIELDS) {
  test(`"${field.label}": an impossible or half date blocks saving with the message, a fixed date saves`, async () => {
    for (const wrong of WRONG_INPUT) {
      const alias = `בדיקת תאריך ${field.id} ${wrong.name}`;
      await openWizardStepThree(alias);
      if (field.responseOrdered) await page.getByLabel('מצב דיוני נוכחי').selectOption('response_ordered');
      const input = page.locator(`#${field.id}`);
      await typeDate(page, input, wrong.digits);

      await page.getByRole('button', { name: 'צור הליך' }).click();
      // Still on the wizard, the field holds the focus and says what is wrong, and nothing was stored.
      await page.getByText(wrong.message).waitFor();
      assert.equal(new URL(page.url()).pathname, '/new');
      assert.equal(await page.evaluate(() => document.activeElement?.id), field.id);
      assert.equal(await input.getAttribute('aria-invalid'), 'true');
      const describedBy = (await input.getAttribute('aria-describedby')).split(' ');
      const described = await Promise.all(
        describedBy.map((id) => page.locator(`[id="${id}"]`).textContent()),
      );
      assert.ok(described.includes(wrong.message), described.join(' | '));
      assert.match(await page.getByRole('alert').textContent(), /יש לתקן את התאריך/);
      await page.screenshot({ path: screenshotPath(`date-${field.id}-${wrong.name}`), fullPage: true });
      assert.equal((await storedCases(page)).some((stored) => stored.alias === alias), false);
    }

    // The same field typed right: the message goes and the case is saved with the date.
    const alias = `בדיקת תאריך ${field.id} תקין`;
    await openWizardStepThree(alias);
    if (field.responseOrdered) await page.getByLabel('מצב דיוני נוכחי').selectOption('response_ordered');
    const input = page.locator(`#${field.id}`);
    await typeDate(page, input, '0230');
    // Tab moves between the date's parts; the field is left when another control takes the focus.
    await page.getByLabel('מצב דיוני נוכחי').focus();
    await page.getByText(INVALID_MESSAGE).waitFor();
    await typeDate(page, input, '03152026');
    assert.equal(await input.inputValue(), '2026-03-15');
    assert.equal(await page.getByText(INVALID_MESSAGE).count(), 0);
    assert.equal(await input.getAttribute('aria-invalid'), null);
    await page.getByRole('button', { name: 'צור הליך' }).click();
    await page.waitForURL(/\/case\/case_/);
    const saved = (await storedCases(page)).find((stored) => stored.alias === alias);
    assert.ok(saved, 'the case was stored');
    if (!field.responseOrdered) {
      assert.equal(saved.filingDate, '2026-03-15');
    } else if (field.id === 'response-ordered-on') {
      const order = (await storedCaseEvents(page, saved.id)).find((event) => event.type === 'RESPONSE_ORDERED');
      assert.equal(order.occurredAt, '2026-03-15');
    } else {
      await page.goto(`${run.server.url}/`);
      const row = page.locator('ul[aria-label="רשימת ההליכים"] > li', { hasText: alias });
      assert.match(await row.textContent(), /15\.3\.2026/);
    }
  });
}

// The days of the wizard that already happened: the case's filing date and the day an order to respond
// was given. Tomorrow is refused at the field with its reason and stops the save; a day weeks ago is
// stored and dates the event in "ציר הזמן" (a case entered without its filing date stands on today).
const DAYS_THAT_HAPPENED = [
  {
    id: 'filing-date',
    label: 'תאריך הגשה (לא חובה)',
    responseOrdered: false,
    future: 'תאריך ההגשה מאוחר מהיום. יש להזין את היום שבו ההליך הוגש בפועל.',
    alias: 'תביעה שהוגשה לפני שבועות',
    picture: 'new-case-filing-date-future',
    storedDay: async (saved) => saved.filingDate,
    timeline: (given) => [`הגשת כתב התביעה | ${heDate(given)}`],
  },
  {
    id: 'response-ordered-on',
    label: 'ניתן ביום',
    responseOrdered: true,
    future: 'התאריך מאוחר מהיום. יש להזין את היום שבו ניתנה ההחלטה בפועל.',
    alias: 'עתירה שהוזנה באיחור',
    picture: 'new-case-order-given-future',
    storedDay: async (saved) => (await storedCaseEvents(page, saved.id)).find((event) => event.type === 'RESPONSE_ORDERED').occurredAt,
    timeline: (given) => [`הגשת כתב התביעה | ${heDate(localDatePlusDays(0))}`, `הוראה לכתב הגנה | ${heDate(given)}`],
  },
];

for (const field of DAYS_THAT_HAPPENED) {
  test(`"${field.label}" in the wizard: a day after today blocks saving with its reason, and a day weeks ago is the day stored`, async () => {
    const given = localDatePlusDays(-40);
    await openWizardStepThree(field.alias);
    if (field.responseOrdered) await page.getByLabel('מצב דיוני נוכחי').selectOption('response_ordered');
    const input = page.locator(`#${field.id}`);
    assert.equal(await page.getByLabel(field.label, { exact: true }).getAttribute('id'), field.id);
    await typeDate(page, input, dateDigits(localDatePlusDays(1)));
    await page.getByText(field.future).waitFor();
    assert.equal(await input.getAttribute('aria-invalid'), 'true');
    await page.getByRole('button', { name: 'צור הליך' }).click();
    // Still on the wizard, the field holds the focus, and nothing was stored.
    assert.match(await page.getByRole('alert').textContent(), /יש לתקן את התאריך/);
    assert.equal(new URL(page.url()).pathname, '/new');
    assert.equal(await page.evaluate(() => document.activeElement?.id), field.id);
    assert.equal((await storedCases(page)).some((stored) => stored.alias === field.alias), false);
    await screenshotAtBothWidths(page, field.picture, { height: 800 });
    await expectNoAxeViolations(page, `"${field.label}" after today in the wizard`);

    await input.fill('');
    await typeDate(page, input, dateDigits(given));
    assert.equal(await input.inputValue(), given);
    await input.locator('xpath=..').getByText(heDate(given), { exact: true }).waitFor();
    assert.equal(await page.getByText(field.future).count(), 0);
    await page.getByRole('button', { name: 'צור הליך' }).click();
    await page.waitForURL(/\/case\/case_/);
    const saved = (await storedCases(page)).find((stored) => stored.alias === field.alias);
    assert.equal(await field.storedDay(saved), given);
    // "ציר הזמן": the event on the day given, though it was recorded today.
    const timeline = page.locator('section').filter({ has: page.getByRole('heading', { name: 'ציר הזמן', exact: true }) });
    await timeline.getByText(heDate(given), { exact: true }).waitFor();
    const lines = await timeline.locator('li').evaluateAll((items) => items.map((li) => [...li.children].map((line) => line.textContent.trim()).join(' | ')));
    assert.deepEqual(lines, field.timeline(given));
  });
}

const DIALOGS = [
  { opener: 'עזרה', title: 'עזרה' },
  { opener: 'הגדרות', title: 'הגדרות' },
];

for (const width of [1280, 1000]) {
  test(`at ${width} pixels the help and settings dialogs are on top of the case list; closing one reaches nothing behind`, async () => {
    await page.setViewportSize({ width, height: 800 });
    await page.goto(`${run.server.url}/`);
    if ((await storedCases(page)).length === 0) {
      await openWizardStepThree('הליך מאחורי החלון');
      await page.getByRole('button', { name: 'צור הליך' }).click();
      await page.waitForURL(/\/case\/case_/);
      await page.goto(`${run.server.url}/`);
    }
    await page.getByRole('heading', { name: 'ההליכים שלי' }).waitFor();
    // The openers: the side bar from 1024 pixels up, the home page's own header below.
    const openers =
      width >= 1024 ? page.getByRole('complementary') : page.locator('header').filter({ hasText: 'Orvalin' });
    for (const dialog of DIALOGS) {
      await openers.getByRole('button', { name: dialog.opener, exact: true }).click();
      const shown = page.getByRole('dialog', { name: dialog.title });
      await shown.waitFor();
      // Whatever is drawn at the middle and at the close button of the dialog belongs to it.
      const close = shown.getByRole('button', { name: 'סגור' });
      const box = await close.boundingBox();
      const dialogBox = await shown.boundingBox();
      const points = [
        [box.x + box.width / 2, box.y + box.height / 2],
        [dialogBox.x + dialogBox.width / 2, dialogBox.y + dialogBox.height / 2],
      ];
      for (const [x, y] of points) {
        const inside = await page.evaluate(
          ([px, py]) => Boolean(document.elementFromPoint(px, py)?.closest('[role="dialog"]')),
          [x, y],
        );
        assert.ok(inside, `${dialog.title}: the point ${x},${y} is covered by something else`);
      }
      assert.equal(await page.locator('#root').getAttribute('inert'), '');
      await page.screenshot({ path: screenshotPath(`dialog-${dialog.title === 'עזרה' ? 'help' : 'settings'}-${width}`) });
      // A real mouse click where the user sees the button.
      await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
      await shown.waitFor({ state: 'detached' });
      assert.equal(new URL(page.url()).pathname, '/');
      assert.equal(await page.locator('#root').getAttribute('inert'), null);
      // The keyboard is back on the button that opened it.
      assert.equal(await page.evaluate(() => document.activeElement?.textContent), dialog.opener);
    }
  });
}
