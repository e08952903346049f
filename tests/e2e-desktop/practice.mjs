// A practice of many cases for the window's benchmarks, written through the page's bridge: case c is
// "הליך c" (ids case_bench_00000 on); its first event opens a petition, its second orders a response due
// (c % 40) - 10 days from today, and the rest schedule hearings.

/** Case number c with its events. Also sent to the page as text, so it uses nothing from outside. */
export function buildCase(c, perCase) {
  const none = { actorIds: [], targetIds: [], relatedReliefIds: [], relatedDirectiveIds: [], supersedesEventIds: [], dependsOnEventIds: [] };
  const day = 86400000;
  const id = 'case_bench_' + String(c).padStart(5, '0');
  const caseRecord = { id, alias: 'הליך ' + c, procedureType: c % 2 ? 'civil_claim' : 'administrative_petition',
    courtGeneral: 'בית המשפט המחוזי', createdAt: new Date(Date.UTC(2026, 0, 1) + c * 60000).toISOString() };
  const events = [];
  for (let e = 0; e < perCase; e++) {
    const base = { id: id + '_e' + String(e).padStart(2, '0'), caseId: id, status: 'active', ...none,
      recordedAt: new Date(Date.UTC(2026, 0, 1) + c * 60000 + e * 1000).toISOString() };
    if (e === 0) events.push({ ...base, type: 'PETITION_FILED', payload: { initialSetup: {
      petitioners: [{ id: id + '_p0', label: 'העותר' }],
      respondents: [{ id: id + '_r0', label: 'משיב 1' }, { id: id + '_r1', label: 'משיב 2' }],
      reliefs: [{ id: id + '_rel0', label: "סעד א'", initialStatus: 'live' }], interimReliefRequested: false } } });
    else if (e === 1) events.push({ ...base, type: 'RESPONSE_ORDERED', actorIds: [id + '_r0', id + '_r1'],
      payload: { newDueDate: new Date(Date.now() + ((c % 40) - 10) * day).toISOString().slice(0, 10) } });
    else events.push({ ...base, type: 'HEARING_SCHEDULED', occurredAt: new Date(Date.UTC(2026, 0, 1) + e * day).toISOString().slice(0, 10) });
  }
  return { caseRecord, events };
}

/** Cases written in one replace_all_data; the rest go in one case at a time (import_case_bundle). */
const REPLACE_AT_ONCE = 2000;
const IMPORT_STEP = 500;

/** Runs one seeding step in the page: cases [from, to) by replace_all_data (replace) or one at a time. */
async function seedStep(driver, from, to, perCase, replace) {
  const result = await driver.executeAsyncScript(
    `const [from, to, perCase, replace, done] = arguments;
    const build = ${buildCase.toString()};
    (async () => {
      const bridge = window.__ORVALIN_BRIDGE__;
      if (replace) {
        const bundles = [];
        for (let c = from; c < to; c++) bundles.push(build(c, perCase));
        await bridge.invoke('replace_all_data', { cases: bundles.map((b) => b.caseRecord), events: bundles.flatMap((b) => b.events) });
      } else {
        let next = from;
        const worker = async () => {
          while (next < to) await bridge.invoke('import_case_bundle', build(next++, perCase));
        };
        await Promise.all(Array.from({ length: 4 }, worker));
      }
      return { cases: (await bridge.invoke('list_cases', {})).length };
    })().then(done, (error) => done({ error: String(error?.message ?? JSON.stringify(error)) }));`,
    from,
    to,
    perCase,
    replace,
  );
  if (result.error) throw new Error(result.error);
  return result.cases;
}

/** Writes `cases` cases of `perCase` events: the first ones in one replace_all_data, the rest one case at a time, in steps. */
export async function seedPractice(driver, cases, perCase) {
  await driver.manage().setTimeouts({ script: 600_000 });
  let written = await seedStep(driver, 0, Math.min(cases, REPLACE_AT_ONCE), perCase, true);
  for (let from = REPLACE_AT_ONCE; from < cases; from += IMPORT_STEP) {
    written = await seedStep(driver, from, Math.min(cases, from + IMPORT_STEP), perCase, false);
  }
  if (written !== cases) throw new Error(`seeded ${written} cases, not ${cases}`);
}
