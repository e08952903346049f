import type { CaseEvent, CaseRecord } from '../../src/domain/types';

export function caseRecord(id: string, createdAt = '2026-01-01T10:00:00.000Z', extra: Partial<CaseRecord> = {}): CaseRecord {
  return { id, alias: `הליך ${id}`, procedureType: 'civil_claim', createdAt, ...extra };
}

export function caseEvent(id: string, caseId: string, extra: Partial<CaseEvent> = {}): CaseEvent {
  return {
    id,
    caseId,
    type: 'PETITION_FILED',
    recordedAt: '2026-01-01T10:00:00.000Z',
    actorIds: [],
    targetIds: [],
    relatedReliefIds: [],
    relatedDirectiveIds: [],
    supersedesEventIds: [],
    dependsOnEventIds: [],
    status: 'active',
    ...extra,
  };
}
