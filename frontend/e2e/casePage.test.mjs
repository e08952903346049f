/* global console, document, window */
// The case page in browser mode, in Debian's Chromium: an administrative petition with two respondents
// and a civil claim seeded into IndexedDB, each panel at 1280 and 1000 pixels, axe-core over the page and
// the case details dialog, the header and the dialog walked with the keyboard, wrong input in every field.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import AxeBuilder from '@axe-core/playwright';
import { expectNamesDrawnInOrder, heDate, localDatePlusDays, screenshotPath, storeInBrowserDb, typeDate, useBrowserRun } from './support.mjs';
import { noLinks } from '../test/fixtures/eventLinks.mjs';

let page;

const at = (hoursAgo) => new Date(Date.now() - hoursAgo * 3_600_000).toISOString();

const PETITION = 'case_e2e_petition';
const CIVIL = 'case_e2e_civil';

/** An administrative petition, its response ordered from both respondents, one answered, one extended, a later directive blocked on it and an overdue notice. */
function petitionSeed() {
  const ev = (id, type, hoursAgo, extra = {}) => ({ id, caseId: PETITION, type, recordedAt: at(hoursAgo), status: 'active', ...noLinks(), ...extra });
  const caseRecord = {
    id: PETITION,
    alias: 'עתירה נגד הוועדה המקומית',
    procedureType: 'administrative_petition',
    courtGeneral: 'בית המשפט לעניינים מנהליים בירושלים',
    filingDate: localDatePlusDays(-30),
    createdAt: at(100),
  };
  const events = [
    ev('ev_filed', 'PETITION_FILED', 100, {
      occurredAt: localDatePlusDays(-30),
      payload: {
        initialSetup: {
          petitioners: [{ id: 'p1', label: 'אגודת השכנים' }],
          respondents: [
            { id: 'r1', label: 'הוועדה המקומית', partyKind: 'public_authority' },
            { id: 'r2', label: 'היזם בע"מ', partyKind: 'private' },
          ],
          reliefs: [
            { id: 'rel1', label: 'ביטול היתר הבנייה', initialStatus: 'live', alsoInterimRelief: true },
            { id: 'rel2', label: 'צו להפסקת עבודות', initialStatus: 'live' },
          ],
          interimReliefRequested: true,
        },
      },
    }),
    ev('ev_order', 'RESPONSE_ORDERED', 90, { actorIds: ['r1', 'r2'], payload: { newDueDate: localDatePlusDays(2) } }),
    ev('ev_interim', 'INTERIM_ORDER_GRANTED', 80, { occurredAt: localDatePlusDays(-20), targetIds: ['r2'], relatedReliefIds: ['rel2'] }),
    ev('ev_r1', 'STATEMENT_OF_RESPONSE_FILED', 70, { actorIds: ['r1'], relatedDirectiveIds: ['ev_order_directive'] }),
    ev('ev_ext', 'EXTENSION_GRANTED', 60, { actorIds: ['r2'], relatedDirectiveIds: ['ev_order_directive'], payload: { newDueDate: localDatePlusDays(12) } }),
    ev('ev_hearing', 'HEARING_DIRECTIVE_ISSUED', 50, {
      payload: {
        newDirectives: [
          { label: 'הודעת עדכון', requiredProductType: 'הודעת עדכון', requiredSubmissionType: 'update_notice', responsibleActorIds: ['r1'], dueDate: localDatePlusDays(-3), dueDateSource: 'explicit' },
          { label: 'תגובת העותרים', requiredProductType: 'תגובה', responsibleActorIds: ['p1'], dependsOnDirectiveIds: ['ev_order_directive'], dueDate: localDatePlusDays(30), dueDateSource: 'explicit' },
        ],
      },
    }),
  ];
  return { caseRecord, events };
}

function civilSeed() {
  const caseRecord = {
    id: CIVIL,
    alias: 'תביעה חוזית — ACME',
    procedureType: 'civil_claim',
    courtGeneral: 'בית משפט השלום בתל אביב',
    filingDate: localDatePlusDays(-10),
    claimAmount: 120000.5,
    createdAt: at(200),
  };
  const events = [
    {
      id: 'ev_civil_filed', caseId: CIVIL, type: 'PETITION_FILED', recordedAt: at(200), status: 'active', ...noLinks(),
      occurredAt: localDatePlusDays(-10),
      payload: { initialSetup: { petitioners: [{ id: 'c_p1', label: 'ACME בע"מ' }], respondents: [{ id: 'c_r1', label: 'ספק השירות' }], reliefs: [{ id: 'c_rel1', label: 'פיצוי כספי', initialStatus: 'live' }] } },
    },
    { id: 'ev_civil_defense', caseId: CIVIL, type: 'RESPONSE_ORDERED', recordedAt: at(190), status: 'active', ...noLinks(), actorIds: ['c_r1'] },
  ];
  return { caseRecord, events };
}

async function seed(...records) {
  await page.goto(`${run.server.url}/`);
  await page.getByRole('heading', { name: /^(אין הליכים פעילים|ההליכים שלי)$/ }).waitFor();
  await store(records);
}

function store(records) {
  return storeInBrowserDb(page, records);
}

async function expectNoAxeViolations(name) {
  const result = await new AxeBuilder({ page }).analyze();
  const summary = result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(' | ')}`);
  assert.deepEqual(summary, [], `${name}: ${summary.join('\n')}`);
}

const run = useBrowserRun({
  withPage: true,
  async setUp(started) {
    page = started.page;
    await seed(petitionSeed(), civilSeed());
  },
});

const panel = (title) => page.locator('section').filter({ has: page.getByRole('heading', { name: title, exact: true }) });

test('the petition: header, status strip and every panel', async () => {
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.goto(`${run.server.url}/case/${PETITION}`);
  await page.getByRole('heading', { level: 1, name: 'עתירה נגד הוועדה המקומית' }).waitFor();
  assert.match(await page.locator('header').textContent(), /עתירה מנהלית · בית המשפט לעניינים מנהליים בירושלים · נפתח ב-/);

  // The overdue notice comes first in the header and in the panel, ahead of the earlier-ordered response.
  const strip = page.locator('header dl');
  const item = async (label) => (await strip.locator('div').filter({ has: page.locator('dt', { hasText: label }) }).locator('dd').textContent()).trim();
  assert.equal(await item('מצב נוכחי'), 'ממתין לצד');
  assert.equal(await item('פעולה הבאה'), 'הודעת עדכון');
  assert.equal(await item('אחראי'), 'הוועדה המקומית');
  assert.match(await item('מועד'), new RegExp(`^${heDate(localDatePlusDays(-3)).replace(/\./g, '\\.')}נקבע בהחלטהשלושה ימי איחור$`));
  assert.equal(await item('סעד זמני'), 'צו ביניים — בתוקף');
  const overdue = strip.getByText('שלושה ימי איחור');
  assert.match(await overdue.getAttribute('class'), /font-bold/);

  const action = panel('דורש פעולה');
  const rows = action.locator('li[data-directive-id]');
  assert.deepEqual(await rows.locator('h3').allTextContents(), ['הודעת עדכון', 'כתב תשובה', 'תגובת העותרים']);
  // Both respondents owe the response; only the extended one's personal date moved.
  const response = rows.nth(1);
  assert.match(await response.textContent(), /מועדים שונים לפי צד/);
  const cells = await response.locator('tbody tr').evaluateAll((trs) => trs.map((tr) => [...tr.children].map((c) => c.textContent.trim())));
  assert.deepEqual(cells, [
    ['הוועדה המקומית', 'קיים את ההוראה', 'כתב תשובה / תצהיר תשובה', heDate(localDatePlusDays(2)), 'אין פעולה נדרשת'],
    ['היזם בע"מ', 'קיבל ארכה', '—', heDate(localDatePlusDays(12)), 'נדרשת הגשה עד המועד החדש'],
  ]);
  assert.match(await rows.nth(2).textContent(), /תיפתח לאחר השלמת: כתב תשובה/);

  assert.match(await panel('מה ממתין לבית המשפט').textContent(), /ביטול היתר הבנייה/);
  const recent = await panel('ציר הזמן').locator('li').allTextContents();
  assert.equal(recent.length, 3);
  assert.match(recent[0], /בית המשפט הורה ל"הוועדה המקומית" להגיש הודעת עדכון עד/);
  assert.match(recent[1], /ארכה ניתנה עבור היזם בע"מ עד/);
  const interim = await panel('המצב הזמני כעת').textContent();
  assert.match(interim, new RegExp(`ניתן ביום ${heDate(localDatePlusDays(-20)).replace(/\./g, '\\.')}`));
  assert.match(interim, /חל על: היזם בע"מ/);
  assert.match(await panel('הסעדים').textContent(), /ביטול היתר הבנייה/);
  const respondents = await panel('המשיבים').textContent();
  assert.match(respondents, /היזם בע"מ/);
  assert.match(respondents, /כתב תשובה — קיבל ארכה, טרם הוגש/);
  const attention = await panel('דורש תשומת לב').textContent();
  assert.match(attention, /הוועדה המקומית באיחור של .* בהגשת "הודעת עדכון"/);

  // No document links in browser mode.
  assert.equal(await page.getByRole('link', { name: /PDF|מסמכי התיק|מסמכים משויכים/ }).count(), 0);

  await page.getByText('פירוט נוסף').click();
  const chain = await panel('תלויות בין הוראות').textContent();
  assert.match(chain, /תיפתח לאחר: כתב תשובה/);
  await page.screenshot({ path: screenshotPath('case-page-petition-1280'), fullPage: true });
  const panels = ['דורש תשומת לב', 'דורש פעולה', 'מה ממתין לבית המשפט', 'ציר הזמן', 'המצב הזמני כעת', 'הסעדים', 'המשיבים', 'תלויות בין הוראות'];
  for (const [index, title] of panels.entries()) {
    await panel(title).screenshot({ path: screenshotPath(`case-panel-${index + 1}-1280`) });
  }
  await expectNoAxeViolations('petition page');

  await page.setViewportSize({ width: 1000, height: 800 });
  await page.screenshot({ path: screenshotPath('case-page-petition-1000'), fullPage: true });
  const overflow = await page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
  assert.ok(overflow <= 0, `the page scrolls sideways by ${overflow}px at 1000 pixels`);
  await expectNoAxeViolations('petition page at 1000');
  await page.setViewportSize({ width: 1280, height: 800 });
});

test('the civil claim: its details dialog keeps the amount with agorot and refuses too large an amount', async () => {
  await page.goto(`${run.server.url}/case/${CIVIL}`);
  await page.getByRole('heading', { level: 1, name: 'תביעה חוזית — ACME' }).waitFor();
  assert.match(await panel('הנתבעים').textContent(), /ספק השירות/);
  await page.screenshot({ path: screenshotPath('case-page-civil-1280'), fullPage: true });
  await expectNoAxeViolations('civil page');

  // The keyboard reaches the header's actions in order, and Escape closes the menu back onto its button.
  await page.getByRole('link', { name: 'כל ההליכים' }).focus();
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.textContent), '+ הוסף התפתחות');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'פעולות נוספות');
  // Opened, the menu holds the keyboard on its first item; Down, Up, End and Home walk its items.
  await page.keyboard.press('Enter');
  const onItem = () => page.evaluate(() => document.activeElement.textContent);
  assert.equal(await onItem(), 'הדפסה / ייצוא');
  await page.keyboard.press('ArrowDown');
  assert.equal(await onItem(), 'עריכת פרטי הליך');
  await page.keyboard.press('End');
  assert.equal(await onItem(), 'מחיקת הליך');
  await page.keyboard.press('ArrowDown');
  assert.equal(await onItem(), 'הדפסה / ייצוא');
  await page.keyboard.press('ArrowUp');
  assert.equal(await onItem(), 'מחיקת הליך');
  await page.keyboard.press('Home');
  assert.equal(await onItem(), 'הדפסה / ייצוא');
  await page.keyboard.press('Tab');
  assert.equal(await onItem(), 'עריכת פרטי הליך');
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'פעולות נוספות');
  assert.equal(await page.getByRole('button', { name: 'פעולות נוספות' }).getAttribute('aria-expanded'), 'false');

  await page.keyboard.press('Enter');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  const dialog = page.getByRole('dialog', { name: 'עריכת פרטי הליך' });
  await dialog.waitFor();
  const amount = dialog.getByLabel('סכום התביעה בש"ח (לא חובה)');
  assert.equal(await amount.inputValue(), '120,000.50');

  // Wrong input in every field: too long names are cut at their limits, letters never reach the amount
  // or the dates, and an amount over the limit is refused with a message.
  const alias = dialog.getByLabel('כינוי להליך');
  await alias.fill('א'.repeat(100));
  assert.equal((await alias.inputValue()).length, 80);
  const court = dialog.getByLabel('ערכאה (לא חובה)');
  await court.fill('ב'.repeat(200));
  assert.equal((await court.inputValue()).length, 120);
  await amount.fill('');
  await amount.pressSequentially('abc2,000,000,000');
  assert.equal(await amount.inputValue(), '2,000,000,000');
  await dialog.getByText('סכום התביעה גבוה מדי').waitFor();
  assert.equal(await amount.getAttribute('aria-invalid'), 'true');
  await dialog.getByRole('button', { name: 'שמור' }).click();
  assert.equal(await dialog.isVisible(), true);
  // A half date (no year) and an impossible one (30 February) stop the save at their fields.
  const hearing = dialog.getByLabel('דיון קרוב (לא חובה)');
  const filing = dialog.getByLabel('תאריך הגשה (לא חובה)');
  await typeDate(page, hearing, '0215');
  await typeDate(page, filing, '02302026');
  await amount.fill('');
  await amount.pressSequentially('250,000.75');
  await dialog.getByRole('button', { name: 'שמור' }).click();
  await dialog.getByText('הפרטים לא נשמרו: יש לתקן את התאריך המסומן או למחוק אותו.').waitFor();
  assert.equal(await page.evaluate(() => document.activeElement.closest('[role=dialog]') !== null && document.activeElement.type), 'date');
  assert.equal(await filing.getAttribute('aria-invalid'), 'true');
  assert.equal(await hearing.getAttribute('aria-invalid'), 'true');
  await page.screenshot({ path: screenshotPath('case-details-dialog-wrong-input'), fullPage: true });
  await expectNoAxeViolations('details dialog');

  await typeDate(page, filing, '03152026');
  await typeDate(page, hearing, '04012027');
  assert.equal(await filing.inputValue(), '2026-03-15');
  await alias.fill('  תביעה חוזית — ACME  ');
  await court.fill('');
  await dialog.getByRole('button', { name: 'שמור' }).click();
  await dialog.waitFor({ state: 'detached' });
  // The page loads the case again by itself: the cleared court leaves the subtitle.
  await page.waitForFunction(() => !document.querySelector('header').textContent.includes('בית משפט השלום'));
  await page.reload();
  await page.getByRole('heading', { level: 1, name: 'תביעה חוזית — ACME' }).waitFor();
  await page.getByRole('button', { name: 'פעולות נוספות' }).click();
  await page.getByRole('menuitem', { name: 'עריכת פרטי הליך' }).click();
  assert.equal(await page.getByRole('dialog').getByLabel('סכום התביעה בש"ח (לא חובה)').inputValue(), '250,000.75');
  assert.equal(await page.getByRole('dialog').getByLabel('דיון קרוב (לא חובה)').inputValue(), '2027-04-01');
  assert.match(await page.locator('header').textContent(), /נפתח ב-15\.3\.2026/);
  await page.keyboard.press('Escape');
});

test('deleting a case asks first and then leaves for the list', async () => {
  await page.goto(`${run.server.url}/case/${CIVIL}`);
  await page.getByRole('button', { name: 'פעולות נוספות' }).click();
  await page.getByRole('menuitem', { name: 'מחיקת הליך' }).click();
  await page.getByText('למחוק את ההליך לצמיתות?').waitFor();
  // It counts the events that go with the case; a browser keeps no documents, so it names none.
  const menu = page.getByRole('menu');
  await menu.getByText(/^כולל .*אירועים\.$/).waitFor();
  assert.equal(await menu.getByText(/מסמכ/).count(), 0);
  assert.equal(await page.evaluate(() => document.activeElement.textContent), 'ביטול');
  await page.screenshot({ path: screenshotPath('case-page-delete-question'), fullPage: true });
  await page.getByRole('menuitem', { name: 'כן, מחק' }).click();
  await page.waitForURL(`${run.server.url}/`);
  await page.goto(`${run.server.url}/case/${CIVIL}`);
  await page.getByRole('heading', { name: 'ההליך לא נמצא' }).waitFor();
});

test('what changed since the last visit is listed when the user comes back', async () => {
  await page.goto(`${run.server.url}/case/${PETITION}`);
  await page.getByRole('heading', { level: 1, name: 'עתירה נגד הוועדה המקומית' }).waitFor();
  // Leaving the page marks the case viewed.
  await page.getByRole('link', { name: 'כל ההליכים' }).click();
  await page.getByRole('link', { name: 'עתירה נגד הוועדה המקומית' }).waitFor();
  await store([
    {
      caseRecord: petitionSeed().caseRecord,
      events: [
        {
          id: 'ev_later', caseId: PETITION, type: 'HEARING_DIRECTIVE_ISSUED', recordedAt: new Date().toISOString(), status: 'active', ...noLinks(),
          payload: { newDirectives: [{ label: 'סיכומים', requiredProductType: 'סיכומים', responsibleActorIds: ['p1'] }] },
        },
      ],
    },
  ]);
  // The running program caches its reads of what it wrote itself: a write from outside is seen after a reload.
  await page.reload();
  await page.getByRole('link', { name: 'עתירה נגד הוועדה המקומית' }).click();
  const changed = panel('מה השתנה מאז הכניסה האחרונה');
  await changed.waitFor();
  assert.deepEqual(await changed.locator('li').allTextContents(), ['• הוראה חדשה נפתחה: "סיכומים"']);
  await changed.screenshot({ path: screenshotPath('case-panel-what-changed') });
});

const LATIN = 'case_e2e_latin';

/** A petition whose alias, respondents, relief and directive were typed in Latin letters with brackets, periods and digits. */
function latinSeed() {
  const ev = (id, type, hoursAgo, extra = {}) => ({ id, caseId: LATIN, type, recordedAt: at(hoursAgo), status: 'active', ...noLinks(), ...extra });
  const caseRecord = {
    id: LATIN,
    alias: 'Acme v. Ministry 2026',
    procedureType: 'administrative_petition',
    courtGeneral: 'בית המשפט לעניינים מנהליים בתל אביב',
    filingDate: localDatePlusDays(-30),
    createdAt: at(100),
  };
  const events = [
    ev('ev_l_filed', 'PETITION_FILED', 100, {
      occurredAt: localDatePlusDays(-30),
      payload: {
        initialSetup: {
          petitioners: [{ id: 'l_p1', label: 'העותרת' }],
          respondents: [
            { id: 'l_r1', label: 'Acme Ltd.', partyKind: 'private' },
            { id: 'l_r2', label: 'Ministry of Interior (ISR)', partyKind: 'state' },
          ],
          reliefs: [{ id: 'l_rel1', label: 'Permit 12 (B).', initialStatus: 'live' }],
        },
      },
    }),
    ev('ev_l_interim', 'INTERIM_ORDER_GRANTED', 90, { occurredAt: localDatePlusDays(-20), targetIds: ['l_r1', 'l_r2'], relatedReliefIds: ['l_rel1'] }),
    ev('ev_l_hearing', 'HEARING_DIRECTIVE_ISSUED', 80, {
      payload: {
        newDirectives: [
          { label: 'Update 2.', requiredProductType: 'הודעת עדכון', responsibleActorIds: ['l_r1', 'l_r2'], dueDate: localDatePlusDays(5), dueDateSource: 'explicit' },
        ],
      },
    }),
  ];
  return { caseRecord, events };
}

test('Latin names inside the Hebrew sentences keep their own order', async () => {
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.goto(`${run.server.url}/`);
  await store([latinSeed()]);
  await page.goto(`${run.server.url}/case/${LATIN}`);
  await page.getByRole('heading', { level: 1, name: 'Acme v. Ministry 2026' }).waitFor();

  const strip = page.locator('header dl');
  const responsible = strip.locator('div').filter({ has: page.locator('dt', { hasText: 'אחראי' }) }).locator('dd');
  assert.equal((await responsible.textContent()).trim(), 'Acme Ltd., Ministry of Interior (ISR)');
  // Read as the Hebrew line runs: the first name stands to the right of the second, or on a line above it.
  const names = await responsible.locator('bdi').evaluateAll((all) =>
    all.map((el) => {
      const box = el.getClientRects()[0];
      return [el.textContent, Math.round(box.top), Math.round(box.right)];
    }),
  );
  assert.deepEqual(names.map(([text]) => text), ['Acme Ltd.', 'Ministry of Interior (ISR)']);
  const [[, topA, rightA], [, topB, rightB]] = names;
  assert.ok(topA < topB || (topA === topB && rightA > rightB), `"Acme Ltd." should come first: ${JSON.stringify(names)}`);

  const interim = panel('המצב הזמני כעת');
  assert.match(await interim.textContent(), /חל על: Acme Ltd\., Ministry of Interior \(ISR\)/);
  assert.match(await interim.textContent(), /לגבי: Permit 12 \(B\)\./);
  const isolated = await page.locator('main bdi').allTextContents();
  for (const name of ['Acme v. Ministry 2026', 'Acme Ltd.', 'Ministry of Interior (ISR)', 'Permit 12 (B).', 'Update 2.']) {
    assert.ok(isolated.includes(name), `${name} is not isolated: ${JSON.stringify(isolated)}`);
  }
  // Every name in every panel, in the history's titles too, keeps its own order.
  await page.getByText('פירוט נוסף').click();
  await panel('היסטוריית אירועים').getByRole('button', { name: /הצג/ }).click();
  await expectNamesDrawnInOrder(page, ['Acme Ltd.', 'Ministry of Interior (ISR)', 'Permit 12 (B).', 'Update 2.'], 'case page with Latin names');
  await page.screenshot({ path: screenshotPath('case-page-latin-names'), fullPage: true });
  await page.locator('header').screenshot({ path: screenshotPath('case-header-latin-names') });
  await panel('המצב הזמני כעת').screenshot({ path: screenshotPath('case-panel-interim-latin-names') });
  await expectNoAxeViolations('case page with Latin names');
});

/** Runs in the page: a small core behind the window's bridge with one case and its documents' links. */
function fakeCore({ caseRecord, events, associations }) {
  window.__ORVALIN_DESKTOP__ = true;
  const deleted = [];
  window.__ORVALIN_DELETED__ = deleted;
  const handlers = {
    check_db_ready: () => null,
    get_document_recovery_warnings: () => [],
    list_cases: () => [caseRecord],
    get_case: ({ caseId }) => (caseId === caseRecord.id ? caseRecord : null),
    get_events_for_case: () => events,
    get_associations_for_case: () => associations,
    // One stored document for each document the links name.
    list_documents_for_case: () =>
      [...new Set(associations.map((a) => a.documentId))].map((id) => ({
        id,
        caseId: caseRecord.id,
        originalFilename: `${id}.pdf`,
        title: id,
        docType: 'decision',
        tags: [],
        mimeType: 'application/pdf',
        sizeBytes: 1000,
        checksumSha256: '0'.repeat(64),
        createdAt: caseRecord.createdAt,
        updatedAt: caseRecord.createdAt,
      })),
    delete_case: ({ caseId }) => {
      deleted.push(caseId);
      return null;
    },
  };
  window.__ORVALIN_BRIDGE__ = {
    invoke(command, args) {
      const handler = handlers[command];
      if (!handler) return Promise.reject(`Command ${command} not found`);
      return Promise.resolve(JSON.parse(JSON.stringify(handler(args ?? {}))));
    },
  };
}

test('in the window: document links, counts of associated documents, and a delete question that counts the documents and events', async () => {
  const { caseRecord, events } = petitionSeed();
  const association = (id, kind, targetId) => ({ id, documentId: `doc_${id}`, kind, targetId });
  const desktop = await run.browser.context.newPage();
  desktop.on('pageerror', (error) => console.error('page error:', error));
  await desktop.addInitScript(fakeCore, {
    caseRecord,
    events,
    associations: [
      association('a1', 'relief', 'rel1'),
      association('a2', 'relief', 'rel1'),
      association('a3', 'directive', 'ev_order_directive'),
      association('a4', 'event', 'rel2'),
    ],
  });
  try {
    await desktop.goto(`${run.server.url}/case/${PETITION}`);
    await desktop.getByRole('heading', { level: 1, name: caseRecord.alias }).waitFor();
    assert.equal(await desktop.getByRole('link', { name: '+ הוספת PDF' }).getAttribute('href'), `/case/${PETITION}/documents?upload=1`);
    assert.equal(await desktop.getByRole('link', { name: 'מסמכי התיק' }).getAttribute('href'), `/case/${PETITION}/documents`);
    await desktop.getByText('פירוט נוסף').click();
    const reliefLinks = desktop.getByRole('link', { name: /מסמכים משויכים|מסמך משויך/ });
    await reliefLinks.first().waitFor();
    assert.deepEqual(await reliefLinks.evaluateAll((links) => links.map((a) => [a.textContent, a.getAttribute('href')])), [
      ['📎 שני מסמכים משויכים', `/case/${PETITION}/documents?kind=relief&targetId=rel1`],
      ['📎 מסמך משויך אחד', `/case/${PETITION}/documents?kind=directive&targetId=ev_order_directive`],
    ]);
    await desktop.screenshot({ path: screenshotPath('case-page-window-mode'), fullPage: true });

    await desktop.getByRole('button', { name: 'פעולות נוספות' }).click();
    await desktop.getByRole('menuitem', { name: 'מסמכים והחלטות' }).waitFor();
    await desktop.getByRole('menuitem', { name: 'מחיקת הליך' }).click();
    // The question counts what goes with the case: its documents and its events, every status.
    await desktop.getByRole('menu').getByText('כולל ארבעה מסמכים ושישה אירועים.').waitFor();
    await desktop.getByRole('menuitem', { name: 'כן, מחק' }).click();
    await desktop.waitForURL(`${run.server.url}/`);
    assert.deepEqual(await desktop.evaluate(() => window.__ORVALIN_DELETED__), [PETITION]);
  } finally {
    await desktop.close();
  }
});
