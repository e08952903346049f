import type { CaseEvent, CaseRecord } from '../src/domain/types';

export function buildLongCase(now?: number, eventCount?: number): { caseRecord: CaseRecord; events: CaseEvent[]; directiveCount: number };
