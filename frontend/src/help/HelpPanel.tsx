// The searchable help: grouped topics, each opening to its text, with an action or a way into the
// tutorial where it has one. Opened from the side bar and the small-screen header with no topic open,
// and by a "איך זה עובד?" button at one topic.

import { useId, useState } from 'react';
import { useNavigate } from 'react-router';
import { Modal } from '../components/Modal';
import { isDesktop } from '../data/hostRuntime';
import { filterHelpGroups, helpGroups, type HelpTopic, type HelpTopicId } from './helpTopics';
import { useTutorialStore } from './useTutorialStore';

export interface HelpPanelProps {
  initialTopic?: HelpTopicId;
  onClose: () => void;
  /** Inside the application window (documents topics, texts about this computer). */
  desktop?: boolean;
}

const SMALL_BUTTON =
  'rounded-md border border-line bg-surface px-3 py-1.5 text-sm font-medium text-accent hover:bg-accent-soft';

function TopicEntry({ topic, open, onDone }: { topic: HelpTopic; open: boolean; onDone: () => void }) {
  const navigate = useNavigate();
  const openAtStep = useTutorialStore((state) => state.openAtStep);
  const { action, actionLabel, tutorialStepId } = topic;
  return (
    <details open={open} className="group rounded-md border border-line-soft bg-surface">
      <summary className="cursor-pointer list-inside px-3 py-2 font-medium marker:text-ink-soft hover:bg-surface-sunken">
        {topic.title}
      </summary>
      <div className="space-y-2 px-3 pb-3 text-sm leading-relaxed">
        <p>{topic.body}</p>
        {topic.example && (
          <p className="text-ink-soft">
            <strong className="text-ink">לדוגמה: </strong>
            {topic.example}
          </p>
        )}
        {((action && actionLabel) || tutorialStepId !== undefined) && (
          <div className="flex flex-wrap gap-2 pt-1">
            {action && actionLabel && (
              <button
                type="button"
                className={SMALL_BUTTON}
                onClick={() => {
                  action(navigate);
                  onDone();
                }}
              >
                {actionLabel}
              </button>
            )}
            {tutorialStepId !== undefined && (
              <button
                type="button"
                className={SMALL_BUTTON}
                onClick={() => {
                  openAtStep(tutorialStepId);
                  onDone();
                }}
              >
                הצג בהדרכה
              </button>
            )}
          </div>
        )}
      </div>
    </details>
  );
}

export function HelpPanel({ initialTopic, onClose, desktop = isDesktop }: HelpPanelProps) {
  const headingId = useId();
  const [search, setSearch] = useState('');
  const reset = useTutorialStore((state) => state.reset);
  const groups = filterHelpGroups(helpGroups(desktop), search);

  return (
    <Modal onClose={onClose} labelledBy={headingId} maxWidth="36rem">
      <div className="sticky top-0 z-10 flex items-center justify-between border-b border-line bg-surface px-5 py-3">
        <h2 id={headingId} className="text-lg font-bold">
          עזרה
        </h2>
        <button
          type="button"
          aria-label="סגור"
          onClick={onClose}
          className="flex size-9 items-center justify-center rounded-md text-ink-soft hover:bg-surface-sunken"
        >
          ✕
        </button>
      </div>
      <div className="space-y-5 px-5 py-4">
        <div>
          <label htmlFor="help-search" className="sr-only">
            חיפוש בעזרה
          </label>
          <input
            id="help-search"
            type="search"
            value={search}
            onChange={(event) => setSearch(event.target.value)}
            placeholder="חיפוש בעזרה"
            className="w-full rounded-md border border-line bg-surface px-3 py-2 text-sm placeholder:text-ink-soft"
          />
        </div>
        {groups.length === 0 ? (
          <p role="status" className="text-sm text-ink-soft">
            אין תוצאות תואמות.
          </p>
        ) : (
          groups.map((group) => (
            <section key={group.id} aria-labelledby={`help-group-${group.id}`} className="space-y-2">
              <h3 id={`help-group-${group.id}`} className="text-xs font-bold tracking-wide text-ink-soft">
                {group.label}
              </h3>
              {group.topics.map((topic) => (
                <TopicEntry key={topic.id} topic={topic} open={topic.id === initialTopic} onDone={onClose} />
              ))}
            </section>
          ))
        )}
        <div className="border-t border-line-soft pt-4">
          <button
            type="button"
            className={SMALL_BUTTON}
            onClick={() => {
              reset();
              onClose();
            }}
          >
            הפעלת ההדרכה מחדש
          </button>
        </div>
      </div>
    </Modal>
  );
}
