// Requests no page of ours sends, made by a script in the window: the program answers each with an
// error and keeps serving.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { invokeInPage, newProfile, startProgram, waitForPage } from './harness.mjs';

// Posts a body exactly as given (the bridge would have to build it as a value first), with the channel's
// key that the driven window shows its page, and reports the status and the body of the answer.
async function postRaw(driver, command, body) {
  return driver.executeAsyncScript(
    `const [command, body, done] = arguments;
     const headers = { 'Content-Type': 'application/json', 'X-Orvalin-Channel': window.__ORVALIN_AUTOMATION_CHANNEL_KEY__ };
     fetch('/__cmd/' + command, { method: 'POST', headers, body, cache: 'no-store' })
       .then(async (r) => done({ status: r.status, text: await r.text() }), (e) => done({ status: 0, text: String(e) }));`,
    command,
    body,
  );
}

describe('hostile requests in the desktop window', () => {
  const profile = newProfile();
  let program;

  before(async () => {
    program = await startProgram(profile);
    await waitForPage(program.driver);
  });

  after(async () => {
    await program?.stop();
    profile.remove();
  });

  test('a case record nested 100,000 levels deep is refused with a Validation error, and the program serves on', async () => {
    const { driver } = program;
    const caseRecord = { id: 'case_deep', alias: 'תיק', procedureType: 'civil_claim', createdAt: '2026-01-01T00:00:00.000Z' };
    const firstEvent = { id: 'evt_deep', caseId: 'case_deep', type: 'PETITION_FILED', status: 'active', recordedAt: '2026-01-01T00:00:00.000Z', actorIds: [] };
    assert.deepEqual(await invokeInPage(driver, 'create_case', { caseRecord, firstEvent }), { ok: true, value: null });

    const deep = '['.repeat(100000) + ']'.repeat(100000);
    const body = `{"caseRecord":{"id":"case_deep","alias":"שונה","createdAt":"2026-01-01T00:00:00.000Z","nested":${deep}}}`;
    const answer = await postRaw(driver, 'update_case', body);
    assert.equal(answer.status, 500, answer.text);
    const error = JSON.parse(answer.text);
    assert.equal(error.kind, 'Validation');
    assert.match(error.message, /לעומק רב מדי/);

    // Nothing was stored, and the next requests are served.
    const cases = await invokeInPage(driver, 'list_cases');
    assert.deepEqual(cases, { ok: true, value: [caseRecord] });
    const ignored = await postRaw(driver, 'list_cases', `{"x":${deep}}`);
    assert.equal(ignored.status, 500);
    assert.equal(JSON.parse(ignored.text).kind, 'Validation');
    assert.deepEqual(await invokeInPage(driver, 'check_db_ready', {}), { ok: true, value: null });
  });
});
