// With a display but no Secret Service to keep the master key, the window still opens and tells the user,
// in Hebrew with the Latin names isolated, that the local database cannot be opened and what they can do:
// unlock or install a keyring, then "נסה שוב", which with still no keyring brings the same message back.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';
import { By } from 'selenium-webdriver';
import { LOADED_MACHINE_TIMEOUT, clickWhenReady, newProfile, screenshot, startProgram, waitForPage, waitForText } from './harness.mjs';

const artifacts = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../test-artifacts/e2e-desktop');
const profile = newProfile();
// A session bus that is not there: no keyring answers.
profile.env.DBUS_SESSION_BUS_ADDRESS = `unix:path=${profile.home}/no-session-bus`;
let program;

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  program = await startProgram(profile);
  await waitForPage(program.driver);
});

after(async () => {
  await program?.stop();
  profile.remove();
});

test('without a keyring the window shows the message and what to do', async () => {
  const { driver } = program;
  const shown = await driver.wait(
    () =>
      driver.executeScript(`const alert = document.querySelector('[role="alert"]');
        return alert && {
          heading: alert.querySelector('h1')?.textContent,
          text: alert.textContent,
          isolated: [...alert.querySelectorAll('bdi')].map((b) => b.textContent),
        };`),
    LOADED_MACHINE_TIMEOUT,
    'no message',
  );
  // After the page has painted what it now holds.
  await driver.executeAsyncScript('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));');
  writeFileSync(path.join(artifacts, 'keyring-message.png'), Buffer.from(await screenshot(driver), 'base64'));
  assert.ok(shown, 'no message');
  assert.equal(shown.heading, 'לא ניתן לפתוח את מסד הנתונים המקומי');
  assert.ok(shown.isolated.includes('Secret Service'), JSON.stringify(shown.isolated));
  assert.ok(shown.isolated.includes('gnome-keyring'), JSON.stringify(shown.isolated));
  assert.match(shown.text, /לשחרר את נעילת מחזיק המפתחות/);
  assert.match(shown.text, /לחץ "נסה שוב"/);

  // Still no keyring: the set-up runs again and the same message comes back, with the way on again.
  await driver.executeScript(`document.querySelector('[role="alert"]').setAttribute('data-first', '1');`);
  await clickWhenReady(driver, By.xpath('//button[normalize-space()="נסה שוב"]'));
  await driver.wait(
    async () => driver.executeScript(`const alert = document.querySelector('[role="alert"]'); return !!alert && !alert.hasAttribute('data-first');`),
    LOADED_MACHINE_TIMEOUT,
    'the message did not come back',
  );
  await waitForText(driver, 'Could not connect');
  assert.equal(await driver.executeScript(`return document.activeElement && document.activeElement.textContent;`), 'נסה שוב');
});
