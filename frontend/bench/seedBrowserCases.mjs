/* global indexedDB */
// Many cases of many events written straight into the page's IndexedDB (the stores the program reads in
// browser mode), in batches of 200 cases per transaction: for the home list benchmark and its large-list
// browser test. The page must have opened the database once (the home page does).

import { noLinks } from '../test/fixtures/eventLinks.mjs';

/**
 * Writes `cases` cases of `perCase` events each, each with the revision entry the program writes beside
 * every change of a case (no kept row yet, as after a restore). Case c is "הליך c" (ids case_bench_00000
 * on); its first event opens a petition, its second orders a response due (c % 40) - 10 days from today,
 * and the rest schedule hearings.
 */
export function seedBrowserCases(page, cases, perCase) {
  return page.evaluate(
    async ({ cases, perCase, links }) => {
      const db = await new Promise((resolve, reject) => {
        const open = indexedDB.open('velmora');
        open.onsuccess = () => resolve(open.result);
        open.onerror = () => reject(open.error);
      });
      const day = 86_400_000;
      const start = Date.UTC(2026, 0, 1);
      for (let batch = 0; batch < cases; batch += 200) {
        await new Promise((resolve, reject) => {
          const tx = db.transaction(['cases', 'events', 'caseListCache'], 'readwrite');
          const caseStore = tx.objectStore('cases');
          const eventStore = tx.objectStore('events');
          const entryStore = tx.objectStore('caseListCache');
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
            entryStore.add({ caseId, revision: `rev_seed_${c}` });
            for (let e = 0; e < perCase; e += 1) {
              const recordedAt = new Date(start + c * 60_000 + e * 1000).toISOString();
              const base = { id: `ev_bench_${c}_${String(e).padStart(2, '0')}`, caseId, recordedAt, status: 'active', ...links };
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
    { cases, perCase, links: noLinks() },
  );
}
