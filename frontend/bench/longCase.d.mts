import type { CaseEvent, CaseRecord } from '../src/domain/types';

export function buildLongCase(now?: number, eventCount?: number, caseId?: string): { caseRecord: CaseRecord; events: CaseEvent[]; directiveCount: number };

export function withCorrections(events: readonly CaseEvent[], startAt?: number): CaseEvent[];
