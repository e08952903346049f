// The program is Hebrew whatever the system's locale: under LANG=C.UTF-8 the new-case wizard's date fields
// in the real window read day.month.year, typed parts move on from day to month to year, and each field
// shows the chosen date beside it as the program writes dates.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';
import { By, until } from 'selenium-webdriver';
import { LOADED_MACHINE_TIMEOUT, ORIGIN, newProfile, skipTutorial, screenshot, startProgram, waitForPage } from './harness.mjs';

const artifacts = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../test-artifacts/e2e-desktop');
const profile = newProfile();
// A system without the Hebrew locale: only the C locale, in UTF-8.
Object.assign(profile.env, { LANG: 'C.UTF-8', LC_ALL: 'C.UTF-8', LANGUAGE: '' });
let program;

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  program = await startProgram(profile);
  await waitForPage(program.driver);
  await skipTutorial(program.driver);
});

after(async () => {
  await program?.stop();
  profile.remove();
});

async function clickButton(driver, name) {
  const buttons = await driver.findElements(By.css('button'));
  for (const button of buttons) {
    if ((await button.getText()).trim() === name) return button.click();
  }
  throw new Error(`no button ${name}`);
}

// Types into a date field from its first part, as a user does after clicking into it or tabbing to it.
async function typeInto(driver, id, keys) {
  await driver.executeScript(`document.getElementById(arguments[0]).focus();`, id);
  let typing = driver.actions();
  for (const key of keys) typing = typing.sendKeys(key).pause(50);
  await typing.perform();
  return driver.executeScript(`return document.getElementById(arguments[0]).value;`, id);
}

test('the wizard date fields read day.month.year under LANG=C.UTF-8', async () => {
  const { driver } = program;
  assert.equal(await driver.executeScript('return navigator.language;'), 'he-IL');

  await driver.get(`${ORIGIN}/new`);
  await waitForPage(driver);
  const kind = By.css('input[name="procedure-type"][value="administrative_petition"]');
  await (await driver.wait(until.elementLocated(kind), LOADED_MACHINE_TIMEOUT)).click();
  await clickButton(driver, 'המשך');
  await clickButton(driver, 'המשך');
  await (await driver.wait(until.elementLocated(By.css('#procedural-state option[value="response_ordered"]')), LOADED_MACHINE_TIMEOUT)).click();
  await driver.wait(until.elementLocated(By.id('response-due-date')), LOADED_MACHINE_TIMEOUT);
  // The parts are laid out day first from the left, as dates are written inside Hebrew text.
  for (const id of ['filing-date', 'response-ordered-on', 'response-due-date']) {
    assert.equal(await driver.executeScript('return getComputedStyle(document.getElementById(arguments[0])).direction;', id), 'ltr');
  }
  writeFileSync(path.join(artifacts, 'date-fields-empty.png'), Buffer.from(await screenshot(driver), 'base64'));

  // Typed from the first part on: day, then month, then year; a separator moves on to the next part, and a
  // one-digit part is taken as it is. (15 can only be a day: in month/day/year order the first part
  // would refuse it.)
  assert.equal(await typeInto(driver, 'filing-date', '15.03.2026'), '2026-03-15');
  assert.equal(await typeInto(driver, 'response-ordered-on', '3.2.2026'), '2026-02-03');
  assert.equal(await typeInto(driver, 'response-due-date', '7.11.2026'), '2026-11-07');
  // Beside each field the chosen date as the program writes dates, read with the field by a screen reader.
  const shownBeside = (id) =>
    driver.executeScript(
      `const input = document.getElementById(arguments[0]);
       return (input.getAttribute('aria-describedby') || '').split(' ').filter(Boolean)
         .map((ref) => document.getElementById(ref)).filter((el) => el && el.parentElement === input.parentElement)
         .map((el) => el.textContent);`,
      id,
    );
  assert.deepEqual(await shownBeside('filing-date'), ['15.3.2026']);
  assert.deepEqual(await shownBeside('response-ordered-on'), ['3.2.2026']);
  assert.deepEqual(await shownBeside('response-due-date'), ['7.11.2026']);
  writeFileSync(path.join(artifacts, 'date-fields-typed.png'), Buffer.from(await screenshot(driver), 'base64'));
});
