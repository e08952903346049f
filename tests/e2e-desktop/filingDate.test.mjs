// A statement of defence recorded today but filed on 20 May 2026, in the real window: the add-event
// dialog's "תאריך ההגשה" is typed day first, as the program's date fields read; a day after today is
// refused with its reason; the stored event carries the day it was filed, and the civil timeline counts
// the reply from it (3.6.2026) with "תאריך בסיס" 20.5.2026 in its calculation details. Then a decision
// the court gave on 18 May, recorded after the defence: its "ניתן ביום", typed day first, refuses a day
// after today, and the stored decision carries 18 May, on which "ציר הזמן" and the history show it,
// below the defence filed two days later.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { By, until } from 'selenium-webdriver';
import { LOADED_MACHINE_TIMEOUT, ORIGIN, clickWhenReady, invokeInPage, keepScreenshot, markTutorialSeen, newProfile, startProgram, waitForPage, waitForText } from './harness.mjs';

const NO_IDS = { actorIds: [], targetIds: [], relatedReliefIds: [], relatedDirectiveIds: [], supersedesEventIds: [], dependsOnEventIds: [] };
const CASE_ID = 'case_window_defence_filed_earlier';

async function call(driver, command, args) {
  const result = await invokeInPage(driver, command, args);
  assert.equal(result.ok, true, `${command}: ${JSON.stringify(result.error)}`);
  return result.value;
}

// Texts are quoted with apostrophes in the paths: some labels hold double quotes.
const inDialog = (text) => By.xpath(`//*[@role='dialog']//button[normalize-space()='${text}' or .//span[normalize-space()='${text}']]`);

/** The local day in Israel, `days` days from now (YYYY-MM-DD). */
function localDatePlusDays(days) {
  return new Intl.DateTimeFormat('en-CA', { timeZone: 'Asia/Jerusalem' }).format(new Date(Date.now() + days * 86_400_000));
}

/** Types into a date field from its first part (the day), as a user does after tabbing to it. */
async function typeDate(driver, input, text) {
  await driver.executeScript('arguments[0].focus();', input);
  let typing = driver.actions();
  for (const key of text) typing = typing.sendKeys(key).pause(50);
  await typing.perform();
  return driver.executeScript('return arguments[0].value;', input);
}

describe('a filing dated before the day it is recorded, in the real window', () => {
  const profile = newProfile();
  let program;

  before(async () => {
    program = await startProgram(profile);
    await waitForPage(program.driver);
    await markTutorialSeen(program.driver);
    const createdAt = '2026-03-01T08:00:00.000Z';
    await call(program.driver, 'create_case', {
      caseRecord: { id: CASE_ID, alias: 'תביעה נגד הקבלן', procedureType: 'civil_claim', filingDate: '2026-03-01', createdAt },
      firstEvent: {
        id: `${CASE_ID}_filed`, caseId: CASE_ID, type: 'PETITION_FILED', recordedAt: createdAt, occurredAt: '2026-03-01', status: 'active', ...NO_IDS,
        payload: {
          initialSetup: {
            petitioners: [{ id: 'p1', label: 'דיירי הבניין' }],
            respondents: [{ id: 'r1', label: 'הקבלן' }],
            reliefs: [{ id: 'rel1', label: 'פיצוי', initialStatus: 'live' }],
          },
        },
      },
    });
    await call(program.driver, 'add_event', {
      event: {
        id: `${CASE_ID}_order`, caseId: CASE_ID, type: 'RESPONSE_ORDERED', recordedAt: '2026-03-02T08:00:00.000Z', status: 'active',
        ...NO_IDS, actorIds: ['r1'], targetIds: ['r1'],
      },
    });
  });

  after(async () => {
    await program?.stop();
    profile.remove();
  });

  test('the defence filed on 20.5.2026 counts the reply from that day', async () => {
    const { driver } = program;
    await driver.get(`${ORIGIN}/case/${CASE_ID}`);
    await clickWhenReady(driver, By.xpath("//button[normalize-space()='+ הוסף התפתחות']"));
    await clickWhenReady(driver, inDialog('צד הגיש מסמך'));
    await clickWhenReady(driver, inDialog('תגובות'));
    await clickWhenReady(driver, inDialog('כתב הגנה הוגש'));
    await clickWhenReady(driver, inDialog('הקבלן'));

    const label = await driver.wait(until.elementLocated(By.xpath("//*[@role='dialog']//label[normalize-space()='תאריך ההגשה']")), LOADED_MACHINE_TIMEOUT);
    const input = await driver.findElement(By.id(await label.getAttribute('for')));
    const save = await driver.findElement(inDialog('שמור אירוע'));

    // Tomorrow, typed day first, is refused with its reason.
    const [y, m, d] = localDatePlusDays(1).split('-');
    assert.equal(await typeDate(driver, input, `${d}.${m}.${y}`), `${y}-${m}-${d}`);
    await waitForText(driver, 'תאריך ההגשה מאוחר מהיום. יש להזין את היום שבו המסמך הוגש בפועל.');
    assert.equal(await save.isEnabled(), false);
    await keepScreenshot(driver, 'filing-date-future');

    await driver.executeScript("arguments[0].value = ''; arguments[0].dispatchEvent(new Event('input', { bubbles: true }));", input);
    assert.equal(await typeDate(driver, input, '20.05.2026'), '2026-05-20');
    await driver.wait(async () => save.isEnabled(), LOADED_MACHINE_TIMEOUT);
    await keepScreenshot(driver, 'filing-date-weeks-ago');
    await save.click();
    await waitForText(driver, 'האירוע נשמר.');

    const events = await call(driver, 'get_events_for_case', { caseId: CASE_ID });
    const filing = events.find((e) => e.type === 'STATEMENT_OF_RESPONSE_FILED');
    assert.equal(filing.occurredAt, '2026-05-20');
    assert.deepEqual(filing.relatedDirectiveIds, [`${CASE_ID}_order_directive`]);

    // The civil timeline counts from 20 May, not from today.
    await driver.findElement(By.xpath("//summary[normalize-space()='פירוט נוסף']")).click();
    const panel = By.xpath("//section[.//h2[normalize-space()='לוח זמנים צפוי (סד\"א)']]");
    await (await driver.wait(until.elementLocated(panel), LOADED_MACHINE_TIMEOUT)).findElement(By.xpath(".//button[contains(normalize-space(), 'הצג')]")).click();
    // Before the filing the reply was counted from the defence's own deadline; the page loads the case
    // again after the save, so wait for the count from the filing.
    const replyDate = By.xpath("//li[@data-stage-id='reply']//span[contains(@class, 'tabular-nums')]");
    await driver.wait(async () => {
      const found = await driver.findElements(replyDate);
      return found.length > 0 && (await found[0].getText()) === '3.6.2026';
    }, LOADED_MACHINE_TIMEOUT, 'the reply counted from 20.5.2026');
    await driver.findElement(By.xpath("//button[@aria-label='ערוך מועד: כתב תשובה']")).click();
    await (await driver.wait(until.elementLocated(By.xpath("//*[@role='dialog']//summary[normalize-space()='פרטי חישוב']")), LOADED_MACHINE_TIMEOUT)).click();
    const anchor = await driver.findElement(By.xpath("//*[@role='dialog']//dt[normalize-space()='תאריך בסיס:']/following-sibling::dd"));
    assert.equal(await anchor.getText(), '20.5.2026');
    await keepScreenshot(driver, 'filing-date-calculation');
  });

  test('a decision given on 18.5.2026, recorded after the defence: stored with that day and shown on it', async () => {
    const { driver } = program;
    await driver.get(`${ORIGIN}/case/${CASE_ID}`);
    await clickWhenReady(driver, By.xpath("//button[normalize-space()='+ הוסף התפתחות']"));
    await clickWhenReady(driver, inDialog('בית המשפט נתן החלטה'));
    await clickWhenReady(driver, inDialog('הוראה אחרת'));
    await clickWhenReady(driver, inDialog('הוראה חדשה'));
    const text = await driver.wait(until.elementLocated(By.xpath("//*[@role='dialog']//label[normalize-space()='מה נדרש']")), LOADED_MACHINE_TIMEOUT);
    await driver.findElement(By.id(await text.getAttribute('for'))).sendKeys('חוות דעת מומחה');
    await clickWhenReady(driver, inDialog('דיירי הבניין'));

    const label = await driver.findElement(By.xpath("//*[@role='dialog']//label[normalize-space()='ניתן ביום']"));
    const input = await driver.findElement(By.id(await label.getAttribute('for')));
    const save = await driver.findElement(inDialog('שמור אירוע'));
    await driver.wait(async () => save.isEnabled(), LOADED_MACHINE_TIMEOUT);

    // Tomorrow, typed day first, is refused with its reason.
    const [y, m, d] = localDatePlusDays(1).split('-');
    assert.equal(await typeDate(driver, input, `${d}.${m}.${y}`), `${y}-${m}-${d}`);
    await waitForText(driver, 'התאריך מאוחר מהיום. יש להזין את היום שבו ניתנה ההחלטה בפועל.');
    assert.equal(await save.isEnabled(), false);
    await keepScreenshot(driver, 'court-date-future');

    await driver.executeScript("arguments[0].value = ''; arguments[0].dispatchEvent(new Event('input', { bubbles: true }));", input);
    assert.equal(await typeDate(driver, input, '18.05.2026'), '2026-05-18');
    // The chosen day beside the field, as the program writes dates.
    await driver.wait(until.elementLocated(By.xpath("//*[@role='dialog']//*[normalize-space()='18.5.2026']")), LOADED_MACHINE_TIMEOUT);
    await driver.wait(async () => save.isEnabled(), LOADED_MACHINE_TIMEOUT);
    await keepScreenshot(driver, 'court-date-given');
    await save.click();
    await waitForText(driver, 'האירוע נשמר.');

    const events = await call(driver, 'get_events_for_case', { caseId: CASE_ID });
    const decision = events.find((e) => e.type === 'HEARING_DIRECTIVE_ISSUED');
    assert.equal(decision.occurredAt, '2026-05-18');
    assert.ok(decision.recordedAt > events.find((e) => e.type === 'STATEMENT_OF_RESPONSE_FILED').recordedAt, decision.recordedAt);

    // "ציר הזמן": the defence of 20.5 first, the decision of 18.5 under it though recorded after it, then
    // the order to file the defence, recorded on 2.3 without a day of its own.
    // Each line: its title and the date it shows, without the marks that isolate names.
    const timeline = () =>
      driver.executeScript(`
        const section = [...document.querySelectorAll('section')].find((s) => s.querySelector('h2')?.textContent.trim() === 'ציר הזמן');
        return section ? [...section.querySelectorAll('li')].map((li) =>
          [...li.children].map((line) => line.textContent.replace(/[\\u2066-\\u2069]/g, '').trim()).join(' | ')) : [];`);
    await driver.wait(async () => (await timeline()).length === 3 && (await timeline())[1]?.endsWith('18.5.2026'), LOADED_MACHINE_TIMEOUT, 'the decision on 18.5.2026');
    const shown = await timeline();
    assert.equal(shown[0], 'כתב הגנה הוגש | 20.5.2026');
    assert.equal(shown[1], 'בית המשפט הורה לדיירי הבניין להגיש חוות דעת מומחה | 18.5.2026');
    assert.equal(shown[2], 'הוראה לכתב הגנה | 2.3.2026');
    await keepScreenshot(driver, 'court-date-timeline');
  });
});
