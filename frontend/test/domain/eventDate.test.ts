import { describe, expect, it } from 'vitest';
import { eventDay } from '../../src/domain/eventDate';

describe('eventDay', () => {
  it.each([
    ['the date the user gave wins over the moment of recording', '2026-05-20', '2026-06-02T09:00:00.000Z', '2026-05-20'],
    ['without one, the local day of the recording', undefined, '2026-06-02T09:00:00.000Z', '2026-06-02'],
    ['recorded at 00:30 in Israel: that day, not the UTC day before', undefined, '2026-03-15T22:30:00.000Z', '2026-03-16'],
    ['a given date that is no calendar date falls back to the recording', '2026-02-30', '2026-03-01T10:00:00.000Z', '2026-03-01'],
    ['nothing usable: no day', undefined, 'yesterday', ''],
  ])('%s', (_title, occurredAt, recordedAt, expected) => {
    expect(eventDay({ occurredAt, recordedAt })).toBe(expected);
  });
});
