import { useState } from 'react';
import { HelpPanel } from '../help/HelpPanel';
import type { HelpTopicId } from '../help/helpTopics';

/** A small text button that opens the help panel at one topic. */
export function HelpTopicButton({ topic }: { topic: HelpTopicId }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button
        type="button"
        onClick={() => setOpen(true)}
        className="rounded-sm text-sm font-medium text-accent underline-offset-2 hover:underline"
      >
        איך זה עובד?
      </button>
      {open && <HelpPanel initialTopic={topic} onClose={() => setOpen(false)} />}
    </>
  );
}
