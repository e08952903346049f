// A long administrative petition for the case page's benchmarks: four respondents, six reliefs, 20
// court decisions of two directives each (the second of each waits for the one before), and filings,
// extensions and hearings up to 500 events, every 41st voided. Dates are counted from `now`, so the
// page shows overdue, near and distant dates whenever it runs. Events come in storage order (newest
// first), as the repository hands them over.

import { noLinks } from '../test/fixtures/eventLinks.mjs';

const HOUR = 3_600_000;
const DAY = 86_400_000;

export function buildLongCase(now = Date.now(), eventCount = 500, caseId = 'bench_long_case') {
  const start = now - (eventCount + 10) * HOUR;
  const isoDay = (offset) => new Date(now + offset * DAY).toISOString().slice(0, 10);
  const caseRecord = {
    id: caseId,
    alias: 'עתירה ארוכה',
    procedureType: 'administrative_petition',
    courtGeneral: 'בית המשפט לעניינים מנהליים',
    filingDate: isoDay(-200),
    createdAt: new Date(start).toISOString(),
  };
  const respondents = ['r1', 'r2', 'r3', 'r4'];
  const reliefs = ['rel0', 'rel1', 'rel2', 'rel3', 'rel4', 'rel5'];
  const events = [];
  const add = (type, fields = {}, payload) => {
    const n = events.length;
    const id = `${caseId}_ev${n}`;
    const event = {
      id,
      caseId,
      type,
      recordedAt: new Date(start + n * HOUR).toISOString(),
      ...noLinks(),
      status: n % 41 === 40 ? 'voided' : 'active',
      ...fields,
    };
    if (payload) event.payload = payload;
    events.push(event);
    return id;
  };

  add('PETITION_FILED', {}, {
    initialSetup: {
      petitioners: [{ id: 'p0', label: 'העותרת' }],
      respondents: respondents.map((id, i) => ({ id, label: `משיב ${i + 1}` })),
      reliefs: reliefs.map((id, i) => ({ id, label: `סעד ${i + 1}` })),
      interimReliefRequested: true,
    },
  });
  const directives = [];
  for (let round = 0; round < 20; round += 1) {
    const who = respondents[round % respondents.length];
    const other = respondents[(round + 1) % respondents.length];
    const previous = directives[directives.length - 1];
    const notice = {
      label: `הודעת עדכון ${round + 1}`,
      requiredProductType: 'הודעה',
      responsibleActorIds: [who],
      requiredSubmissionType: 'update_notice',
    };
    if (previous) notice.dependsOnDirectiveIds = [previous];
    if (round % 3 !== 0) Object.assign(notice, { dueDate: isoDay(round + 5), dueDateSource: 'explicit' });
    const decision = add('HEARING_DIRECTIVE_ISSUED', {}, {
      newDirectives: [
        {
          label: `תגובה ${round + 1}`,
          requiredProductType: 'תגובה',
          responsibleActorIds: [who, other],
          requiredSubmissionType: 'supplement',
          dueDate: isoDay(round - 8),
          dueDateSource: 'explicit',
        },
        notice,
      ],
    });
    directives.push(`${decision}_directive_0`, `${decision}_directive_1`);
  }
  for (let n = 0; events.length < eventCount; n += 1) {
    const directive = directives[n % directives.length];
    const who = respondents[n % respondents.length];
    const relief = reliefs[n % reliefs.length];
    switch (n % 6) {
      case 0:
        add('EXTENSION_GRANTED', { relatedDirectiveIds: [directive], actorIds: [who] }, { newDueDate: isoDay(n % 30), changeReason: 'extension_decision', decisionDate: isoDay(-10) });
        break;
      case 1:
        add('SUPPLEMENT_FILED', { actorIds: [who], relatedDirectiveIds: [directive] });
        break;
      case 2:
        add('EXTENSION_REQUESTED', { actorIds: [who], relatedDirectiveIds: [directive] });
        break;
      case 3:
        add('INTERIM_RELIEF_REQUESTED', { targetIds: [who], relatedReliefIds: [relief] }, { requestedAsUrgent: true });
        break;
      case 4:
        add('HEARING_HELD', { occurredAt: isoDay(-n) });
        break;
      default:
        add('UPDATE_NOTICE_FILED', { actorIds: [who], relatedDirectiveIds: [directive] });
    }
  }
  events.reverse();
  return { caseRecord, events, directiveCount: directives.length };
}

/**
 * The same history after the user corrected every tenth active event (the filing of the case aside),
 * and every fifth of those once more, as the add-event dialog stores corrections: the corrected event
 * marked, the correction recorded after the whole history and naming it last. Returns new events in
 * storage order (the corrections first); the given ones are left as they are.
 */
export function withCorrections(events, startAt = Date.now()) {
  const out = events.map((event) => ({ ...event }));
  let clock = startAt;
  const correct = (event) => {
    event.status = 'corrected';
    clock += 60_000;
    const fix = {
      ...event,
      id: `${event.id}_fix${clock}`,
      recordedAt: new Date(clock).toISOString(),
      supersedesEventIds: [...event.supersedesEventIds, event.id],
      status: 'active',
    };
    out.unshift(fix);
    return fix;
  };
  out
    .filter((event, i) => event.status === 'active' && event.type !== 'PETITION_FILED' && i % 10 === 3)
    .forEach((event, i) => {
      const fix = correct(event);
      if (i % 5 === 0) correct(fix);
    });
  return out;
}
