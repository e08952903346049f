// Time from navigation to a rendered home list, with 2,000 cases of 50 events each in IndexedDB, in
// Debian's Chromium against the built front end (run `npm run build` first).

/* global console, indexedDB, document, performance */
import { launchBrowser, startStaticServer } from '../e2e/support.mjs';

const CASES = 2000;
const EVENTS_PER_CASE = 50;

const server = await startStaticServer();
const browser = await launchBrowser({ width: 1280, height: 800 });
const page = await browser.context.newPage();
await page.goto(`${server.url}/`);
await page.getByRole('heading', { name: 'אין הליכים פעילים' }).waitFor();

await page.evaluate(
  async ({ cases, perCase }) => {
    const db = await new Promise((resolve, reject) => {
      const open = indexedDB.open('velmora');
      open.onsuccess = () => resolve(open.result);
      open.onerror = () => reject(open.error);
    });
    const ids = () => ({
      actorIds: [],
      targetIds: [],
      relatedReliefIds: [],
      relatedDirectiveIds: [],
      supersedesEventIds: [],
      dependsOnEventIds: [],
    });
    const day = 86_400_000;
    const start = Date.UTC(2026, 0, 1);
    for (let batch = 0; batch < cases; batch += 200) {
      await new Promise((resolve, reject) => {
        const tx = db.transaction(['cases', 'events'], 'readwrite');
        const caseStore = tx.objectStore('cases');
        const eventStore = tx.objectStore('events');
        for (let c = batch; c < Math.min(cases, batch + 200); c += 1) {
          const caseId = `case_bench_${String(c).padStart(5, '0')}`;
          const createdAt = new Date(start + c * 60_000).toISOString();
          caseStore.add({
            id: caseId,
            alias: `הליך ${c}`,
            procedureType: c % 2 ? 'civil_claim' : 'administrative_petition',
            courtGeneral: 'בית המשפט המחוזי',
            createdAt,
          });
          for (let e = 0; e < perCase; e += 1) {
            const recordedAt = new Date(start + c * 60_000 + e * 1000).toISOString();
            const base = { id: `ev_bench_${c}_${String(e).padStart(2, '0')}`, caseId, recordedAt, status: 'active', ...ids() };
            if (e === 0) {
              eventStore.add({
                ...base,
                type: 'PETITION_FILED',
                payload: {
                  initialSetup: {
                    petitioners: [{ id: `${caseId}_p0`, label: 'העותר' }],
                    respondents: [
                      { id: `${caseId}_r0`, label: 'משיב 1' },
                      { id: `${caseId}_r1`, label: 'משיב 2' },
                    ],
                    reliefs: [{ id: `${caseId}_rel0`, label: "סעד א'", initialStatus: 'live' }],
                    interimReliefRequested: false,
                  },
                },
              });
            } else if (e === 1) {
              eventStore.add({
                ...base,
                type: 'RESPONSE_ORDERED',
                actorIds: [`${caseId}_r0`, `${caseId}_r1`],
                payload: { newDueDate: new Date(Date.now() + ((c % 40) - 10) * day).toISOString().slice(0, 10) },
              });
            } else {
              eventStore.add({
                ...base,
                type: 'HEARING_SCHEDULED',
                occurredAt: new Date(start + e * day).toISOString().slice(0, 10),
              });
            }
          }
        }
        tx.oncomplete = () => resolve();
        tx.onerror = () => reject(tx.error);
      });
    }
    db.close();
  },
  { cases: CASES, perCase: EVENTS_PER_CASE },
);

async function navigateAndWait() {
  const started = performance.now();
  await page.goto(`${server.url}/`);
  await page.waitForFunction(
    (expected) => document.querySelectorAll('ul[aria-label="רשימת ההליכים"] > li').length === expected,
    CASES,
    { timeout: 120_000, polling: 10 },
  );
  return performance.now() - started;
}

/** The same events read straight from IndexedDB in the page, without the program: the floor of the figure. */
async function rawRead() {
  return page.evaluate(async () => {
    const db = await new Promise((resolve, reject) => {
      const open = indexedDB.open('velmora');
      open.onsuccess = () => resolve(open.result);
      open.onerror = () => reject(open.error);
    });
    const started = performance.now();
    const count = await new Promise((resolve, reject) => {
      const request = db.transaction('events').objectStore('events').getAll();
      request.onsuccess = () => resolve(request.result.length);
      request.onerror = () => reject(request.error);
    });
    const elapsed = performance.now() - started;
    db.close();
    return { count, elapsed };
  });
}

try {
  const raw = await rawRead();
  console.log(`raw read of all ${raw.count} events in the page: ${raw.elapsed.toFixed(0)} ms`);
  await navigateAndWait(); // warm-up: the browser's caches and the database's first open
  const times = [];
  for (let run = 0; run < 5; run += 1) times.push(await navigateAndWait());
  times.sort((a, b) => a - b);
  const median = times[Math.floor(times.length / 2)];
  console.log(
    `home list, ${CASES} cases x ${EVENTS_PER_CASE} events: navigation to rendered list ` +
      `median ${median.toFixed(0)} ms (runs: ${times.map((t) => t.toFixed(0)).join(', ')} ms)`,
  );
} finally {
  await browser.close();
  await server.close();
}
