// Sorting, searching and filtering of the home page's case rows. Nothing about a case is computed here
// beyond that; the rows come ready from the list loader. The placeholder of a case that cannot be shown
// comes first in every order (a damaged record may hide a deadline) and is listed under "הכל" only: it
// has no status to filter by.

import { isUnreadableRow, type CaseListRow, type CaseSummary, type Urgency } from '../domain/caseSummary';
import { foldedForSearch } from '../domain/hebrewText';

export type SortMode = 'updated' | 'dueDate' | 'status';
export type CaseFilter = 'all' | 'in_progress' | 'awaiting' | 'overdue' | 'concluded';

export const SORT_OPTIONS: readonly { value: SortMode; label: string }[] = [
  { value: 'updated', label: 'עדכון אחרון' },
  { value: 'dueDate', label: 'דחיפות ומועד קרוב' },
  { value: 'status', label: 'סטטוס' },
];

export const FILTER_OPTIONS: readonly { value: CaseFilter; label: string }[] = [
  { value: 'all', label: 'הכל' },
  { value: 'in_progress', label: 'פעיל' },
  { value: 'awaiting', label: 'ממתין' },
  { value: 'overdue', label: 'באיחור' },
  { value: 'concluded', label: 'הסתיים' },
];

export const URGENCY_LABELS: Readonly<Record<Urgency, string>> = {
  overdue: 'באיחור',
  today: 'היום',
  soon: 'דחוף',
  upcoming: 'קרוב',
  none: 'ללא דחיפות',
  concluded: 'הסתיים',
};

function compareText(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}

const updatedDescending = (a: CaseSummary, b: CaseSummary) => compareText(b.updatedAt, a.updatedAt);
const openFirst = (a: CaseSummary, b: CaseSummary) => Number(a.isConcluded) - Number(b.isConcluded);

export function sortRows(rows: readonly CaseListRow[], mode: SortMode): CaseListRow[] {
  const placeholders = rows.filter(isUnreadableRow);
  const copy = rows.filter((row): row is CaseSummary => !isUnreadableRow(row));
  return [...placeholders, ...sortSummaries(copy, mode)];
}

function sortSummaries(copy: CaseSummary[], mode: SortMode): CaseSummary[] {
  switch (mode) {
    case 'updated':
      return copy.sort(updatedDescending);
    case 'status':
      return copy.sort((a, b) => openFirst(a, b) || updatedDescending(a, b));
    case 'dueDate':
      return copy.sort((a, b) => {
        const byKind = openFirst(a, b);
        if (byKind) return byKind;
        if (a.nearestDueDate && b.nearestDueDate) {
          return compareText(a.nearestDueDate, b.nearestDueDate) || updatedDescending(a, b);
        }
        if (a.nearestDueDate) return -1;
        if (b.nearestDueDate) return 1;
        return updatedDescending(a, b);
      });
  }
}

/** The rows whose name or court holds the search text, both folded for the search (foldedForSearch). */
export function searchRows(rows: readonly CaseListRow[], searchText: string): CaseListRow[] {
  const needle = foldedForSearch(searchText).trim();
  if (!needle) return [...rows];
  return rows.filter((row) => {
    const text = isUnreadableRow(row) ? (row.alias ?? '') : `${row.alias} ${row.courtGeneral ?? ''}`;
    return foldedForSearch(text).includes(needle);
  });
}

export function passesFilter(row: CaseListRow, filter: CaseFilter): boolean {
  if (isUnreadableRow(row)) return filter === 'all';
  switch (filter) {
    case 'all':
      return true;
    case 'in_progress':
      return !row.isConcluded && row.overallStatus === 'in_progress';
    case 'awaiting':
      return (
        !row.isConcluded && (row.overallStatus === 'awaiting_party' || row.overallStatus === 'awaiting_court')
      );
    case 'overdue':
      return !row.isConcluded && row.isOverdue;
    case 'concluded':
      return row.isConcluded;
  }
}

export function visibleRows(
  rows: readonly CaseListRow[],
  sortMode: SortMode,
  searchText: string,
  filter: CaseFilter,
): CaseListRow[] {
  return searchRows(sortRows(rows, sortMode), searchText).filter((row) => passesFilter(row, filter));
}
