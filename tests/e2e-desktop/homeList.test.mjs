// The home list in the real window: cases seeded and changed through the page's bridge, the page started
// again after each step, and the rows it shows checked against rows derived afresh inside the page from
// the stored events by the front end's own rules (bundled from its sources for this test). The rows the
// page hands back to the core are checked too: the next start shows them. A case record stored without a
// name stands as a placeholder beside the others and is deleted from the list with its events named.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { By } from 'selenium-webdriver';
import { buildDerivationStamp } from '../../frontend/derivationStamp.mjs';
import { invokeInPage, LOADED_MACHINE_TIMEOUT, markTutorialSeen, newProfile, startProgram, waitForPage, waitForText } from './harness.mjs';

const frontend = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../frontend');
const NO_IDS = { actorIds: [], targetIds: [], relatedReliefIds: [], relatedDirectiveIds: [], supersedesEventIds: [], dependsOnEventIds: [] };
const DAY = 86_400_000;

/** The list's rules as one script for the page: the row of a case, its kept part, and how the home page orders and prints rows. */
function rulesScript() {
  const dir = mkdtempSync(path.join(tmpdir(), 'orvalin-list-rules-'));
  try {
    const entry = path.join(dir, 'entry.ts');
    writeFileSync(
      entry,
      [
        `export { summarizeCase, storedCaseSummary } from '${frontend}/src/domain/caseSummary';`,
        `export { formatDate } from '${frontend}/src/domain/formatDate';`,
        `export { OVERALL_STATUS_LABELS } from '${frontend}/src/domain/overallStatus';`,
        `export { sortRows, URGENCY_LABELS } from '${frontend}/src/pages/homeRows';`,
      ].join('\n'),
    );
    const out = path.join(dir, 'rules.js');
    execFileSync(path.join(frontend, 'node_modules/.bin/rolldown'), [entry, '-f', 'iife', '-n', '__listRules', '-o', out], {
      stdio: ['ignore', 'ignore', 'inherit'],
    });
    return `${readFileSync(out, 'utf8')}\nwindow.__listRules = __listRules;`;
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

async function call(driver, command, args) {
  const result = await invokeInPage(driver, command, args);
  assert.equal(result.ok, true, `${command}: ${JSON.stringify(result.error)}`);
  return result.value;
}

const isoDay = (offset) => new Date(Date.now() + offset * DAY).toISOString().slice(0, 10);

/** A petition against one respondent, who is ordered to respond `dueInDays` from today. */
function orderedCase(n, dueInDays) {
  const caseId = `case_home_${n}`;
  const createdAt = new Date(Date.UTC(2026, 0, 1 + n, 10)).toISOString();
  return {
    caseRecord: { id: caseId, alias: `הליך בדיקה ${n}`, procedureType: 'administrative_petition', courtGeneral: 'בית המשפט המחוזי', createdAt },
    events: [
      {
        ...NO_IDS,
        id: `${caseId}_filed`,
        caseId,
        type: 'PETITION_FILED',
        recordedAt: createdAt,
        status: 'active',
        payload: {
          initialSetup: {
            petitioners: [{ id: `${caseId}_p`, label: 'העותרת' }],
            respondents: [{ id: `${caseId}_r`, label: 'המשיב' }],
            reliefs: [{ id: `${caseId}_rel`, label: 'סעד ראשי' }],
          },
        },
      },
      {
        ...NO_IDS,
        id: `${caseId}_order`,
        caseId,
        type: 'RESPONSE_ORDERED',
        recordedAt: createdAt.replace('T10', 'T11'),
        status: 'active',
        actorIds: [`${caseId}_r`],
        payload: { newDueDate: isoDay(dueInDays) },
      },
    ],
  };
}

describe('the home list in the window', () => {
  const profile = newProfile();
  let program;
  let rules;
  let stamp;

  async function start() {
    await program.driver.navigate().refresh();
    await waitForPage(program.driver);
  }

  /** The rows the page shows, once it shows `count` of them: each with its case id and text. */
  async function shownRows(count) {
    const { driver } = program;
    let rows = [];
    await driver.wait(async () => {
      rows = await driver.executeScript(
        `return [...document.querySelectorAll('ul[aria-label="רשימת ההליכים"] > li')].map((li) => ({ id: li.dataset.caseId, text: li.innerText }));`,
      );
      return rows.length === count;
    }, LOADED_MACHINE_TIMEOUT, `waiting for ${count} rows`);
    return rows;
  }

  /** Rows derived now inside the page from what the core stores, in the home page's order, with the texts each row must show. */
  async function freshRows() {
    // The page's policy allows no eval: the rules come in as a script of the driver's own.
    await program.driver.executeScript(rules);
    return program.driver.executeAsyncScript(
      `const [done] = arguments;
       const rules = window.__listRules;
       const bridge = window.__ORVALIN_BRIDGE__;
       (async () => {
         const rows = [];
         const kept = {};
         for (const caseRecord of await bridge.invoke('list_cases', {})) {
           const events = await bridge.invoke('get_events_for_case', { caseId: caseRecord.id });
           rows.push(rules.summarizeCase(caseRecord, events));
           kept[caseRecord.id] = rules.storedCaseSummary(caseRecord, events);
         }
         rows.sort((a, b) => b.updatedAt.localeCompare(a.updatedAt));
         const ordered = rules.sortRows(rows, 'dueDate').map((row) => ({
           id: row.id,
           texts: [
             row.alias,
             rules.URGENCY_LABELS[row.urgency],
             rules.OVERALL_STATUS_LABELS[row.overallStatus],
             row.isConcluded || !row.nearestDueDate ? '—' : rules.formatDate(row.nearestDueDate),
             row.isConcluded ? '—' : row.nextActionLabel ?? '—',
           ],
         }));
         return { ordered, kept };
       })().then(done, (error) => done({ error: String(error) }));`,
    );
  }

  /** Shows exactly the fresh rows, in their order, each with its texts. */
  async function expectFreshRowsShown() {
    const fresh = await freshRows();
    assert.equal(fresh.error, undefined, fresh.error);
    const shown = await shownRows(fresh.ordered.length);
    assert.deepEqual(shown.map((row) => row.id), fresh.ordered.map((row) => row.id));
    fresh.ordered.forEach((row, index) => {
      for (const text of row.texts) assert.ok(shown[index].text.includes(text), `row ${row.id} shows "${text}":\n${shown[index].text}`);
    });
    return fresh;
  }

  /** Waits until the core keeps a row for every case, and checks that each equals the kept part derived afresh. */
  async function expectKeptRows(fresh) {
    let listed = [];
    await program.driver.wait(async () => {
      listed = await call(program.driver, 'get_case_list_rows', { stamp });
      return listed.every((row) => row.summary !== undefined);
    }, LOADED_MACHINE_TIMEOUT, 'waiting for the page to hand back its rows');
    assert.deepEqual(Object.fromEntries(listed.map((row) => [row.id, row.summary])), fresh.kept);
  }

  before(async () => {
    rules = rulesScript();
    program = await startProgram(profile);
    await waitForPage(program.driver);
    await markTutorialSeen(program.driver);
    const timeZone = await program.driver.executeScript('return Intl.DateTimeFormat().resolvedOptions().timeZone;');
    stamp = `${buildDerivationStamp()}:${timeZone}`;
  });

  after(async () => {
    await program?.stop();
    profile.remove();
  });

  test('rows derived at the first start, kept, and shown again from what was kept', async () => {
    const { driver } = program;
    for (const [n, due] of [[1, 20], [2, 5], [3, -3], [4, 40], [5, 1]]) {
      const { caseRecord, events } = orderedCase(n, due);
      await call(driver, 'import_case_bundle', { caseRecord, events });
    }
    await start();
    const fresh = await expectFreshRowsShown();
    await expectKeptRows(fresh);
    await start();
    await expectFreshRowsShown();
  });

  test('after writes through several commands, the next starts show the rows of the stored history', async () => {
    const { driver } = program;
    const later = new Date(Date.now() - DAY).toISOString();
    await call(driver, 'add_event', {
      event: { ...NO_IDS, id: 'case_home_1_hearing', caseId: 'case_home_1', type: 'HEARING_SCHEDULED', recordedAt: later, occurredAt: isoDay(30), status: 'active' },
    });
    await call(driver, 'void_event', { eventId: 'case_home_2_order' });
    const [, order3] = orderedCase(3, -3).events;
    await call(driver, 'update_event', { event: { ...order3, payload: { newDueDate: isoDay(2) } } });
    const case4 = orderedCase(4, 40).caseRecord;
    await call(driver, 'update_case', { caseRecord: { ...case4, alias: 'הליך בדיקה 4 בשם חדש' } });
    await call(driver, 'delete_case', { caseId: 'case_home_5' });
    const added = orderedCase(6, 0);
    await call(driver, 'import_case_bundle', added);

    await start();
    const fresh = await expectFreshRowsShown();
    assert.deepEqual(fresh.ordered.map((row) => row.id).sort(), ['case_home_1', 'case_home_2', 'case_home_3', 'case_home_4', 'case_home_6']);
    await expectKeptRows(fresh);
    await start();
    await expectFreshRowsShown();
  });

  test('a record stored without a name stands as a placeholder beside the whole list, and is deleted with its events named', async () => {
    const { driver } = program;
    const createdAt = new Date(Date.now() - 2 * DAY).toISOString();
    const damaged = 'case_home_damaged';
    // The core takes any record whose id and creation time are text: a script can store one without a name.
    await call(driver, 'create_case', {
      caseRecord: { id: damaged, procedureType: 'administrative_petition', createdAt },
      firstEvent: { ...NO_IDS, id: `${damaged}_filed`, caseId: damaged, type: 'PETITION_FILED', recordedAt: createdAt, status: 'active' },
    });
    await call(driver, 'add_event', {
      event: { ...NO_IDS, id: `${damaged}_note`, caseId: damaged, type: 'HEARING_SCHEDULED', recordedAt: createdAt, status: 'voided' },
    });
    await start();
    const fresh = await freshRows();
    assert.equal(fresh.error, undefined, fresh.error);
    const others = fresh.ordered.filter((row) => row.id !== damaged);
    const shown = await shownRows(others.length + 1);
    assert.equal(shown[0].id, damaged);
    assert.ok(shown[0].text.includes('הליך ללא שם'), shown[0].text);
    assert.ok(shown[0].text.includes('לא ניתן להציג את ההליך: הרשומה השמורה שלו פגומה'), shown[0].text);
    assert.ok(shown[0].text.includes(damaged), shown[0].text);
    assert.deepEqual(shown.slice(1).map((row) => row.id), others.map((row) => row.id));
    others.forEach((row, index) => {
      for (const text of row.texts) assert.ok(shown[index + 1].text.includes(text), `row ${row.id} shows "${text}":\n${shown[index + 1].text}`);
    });

    const item = `//li[@data-case-id='${damaged}']`;
    await driver.findElement(By.xpath(`${item}//button[@aria-label='פעולות נוספות']`)).click();
    await driver.findElement(By.xpath(`${item}//button[normalize-space()='מחק הליך']`)).click();
    // Inside the window the question counts documents too: this case has none, so it names only its events.
    await waitForText(driver, 'כולל שני אירועים.');
    await driver.findElement(By.xpath(`${item}//button[normalize-space()='כן, מחק']`)).click();
    await shownRows(others.length);
    assert.ok(!(await call(driver, 'list_cases', {})).some((record) => record.id === damaged));
    assert.deepEqual(await call(driver, 'get_events_for_case', { caseId: damaged }), []);
  });
});
