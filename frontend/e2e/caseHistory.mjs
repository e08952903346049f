/* global document */
// The case page's add-event dialog and the two lists that date its events ("ציר הזמן" and the history),
// as the browser tests of days entered after the fact read them.

/** The add-event dialog. */
export const addEventDialog = (page) => page.getByRole('dialog', { name: 'הוסף התפתחות' });

/** A panel of the case page, by its heading. */
export const panelTitled = (page, title) =>
  page.locator('section').filter({ has: page.getByRole('heading', { name: title, exact: true }) });

/** Saves the dialog's event, waits for "האירוע נשמר." and closes that message. */
export async function saveEvent(page) {
  const dialog = addEventDialog(page);
  await dialog.getByRole('button', { name: 'שמור אירוע' }).click();
  await dialog.waitFor({ state: 'detached' });
  await page.getByRole('status').filter({ hasText: 'האירוע נשמר.' }).waitFor();
  await page.getByRole('button', { name: 'סגור הודעה' }).click();
}

/** The field's own messages, read as a screen reader reads them with the field. */
export function describedBy(field) {
  return field.evaluate((el) =>
    (el.getAttribute('aria-describedby') ?? '')
      .split(' ')
      .filter(Boolean)
      .map((id) => document.getElementById(id)?.textContent.trim()),
  );
}

/** Each line of "ציר הזמן": its title and the date it shows. */
export function timelineLines(page) {
  return panelTitled(page, 'ציר הזמן')
    .locator('li')
    .evaluateAll((items) => items.map((li) => [...li.children].slice(0, 2).map((line) => line.textContent.trim()).join(' | ')));
}

/** The history's day headings, each with the titles of the rows under it. */
export function historyDays(page) {
  return panelTitled(page, 'היסטוריית אירועים')
    .locator('section[aria-label]')
    .evaluateAll((sections) =>
      sections.map((section) => [
        section.querySelector('h3').textContent.trim(),
        [...section.querySelectorAll('li')].map((li) => li.querySelector('div').children[0].textContent.trim()),
      ]),
    );
}
