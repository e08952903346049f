import { dueDistanceText } from './dueDistanceText';

/** The distance of a due date from today, overdue in the danger colour and bold. */
export function DueDistance({ date, className }: { date: string; className?: string }) {
  const distance = dueDistanceText(date);
  if (!distance) return null;
  return (
    <span className={`${distance.overdue ? 'font-bold text-danger-dark' : 'text-ink-soft'} ${className ?? ''}`}>
      {distance.text}
    </span>
  );
}
