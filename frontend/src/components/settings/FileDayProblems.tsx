// The events of a file whose day a typed one would not pass, each named with its case, and what becomes
// of them: the single-case import's question and the restore's preview show them alike.

import type { FileDayProblem } from '../../backup/fileDates';
import { fileDayProblemsKeptText, fileDayProblemsText } from '../../domain/countTexts';
import { IsolatedText } from '../UserText';

export function FileDayProblems({ problems }: { problems: readonly FileDayProblem[] }) {
  return (
    <div className="space-y-1 text-warn-dark">
      <p className="font-semibold">{fileDayProblemsText(problems.length)}</p>
      {/* A long list scrolls in its own box, which the keyboard can reach and scroll. */}
      <ul className="max-h-40 list-disc space-y-1 overflow-y-auto ps-5" tabIndex={0} aria-label="אירועים שתאריכם לא היה מתקבל בהקלדה">
        {problems.map((problem) => (
          <li key={problem.eventId}>
            <IsolatedText text={problem.text} />
          </li>
        ))}
      </ul>
      <p>{fileDayProblemsKeptText(problems.length)}</p>
    </div>
  );
}
