// Names the user typed (parties, aliases, directive and relief labels, document titles) are printed
// inside Hebrew sentences. Each one is isolated in its own direction, so a Latin name that ends in a
// period or a bracket, or that stands beside a number or a comma, keeps its own order and does not
// pull the sentence's punctuation across to its other end. The direction is said outright: a browser
// may not give a bare <bdi> the direction of its own first letter. Inside a Hebrew name, each Latin run
// is isolated left to right as well ("חברת אלון (Alon Assets Ltd.)").

import { Fragment, type ReactNode } from 'react';
import { withLatinRunsIsolated } from '../domain/hebrewText';

/** One user-typed text, isolated from the text around it. */
export function UserText({ children, className }: { children: string; className?: string }) {
  return (
    <bdi dir="auto" className={className}>
      <IsolatedText text={withLatinRunsIsolated(children)} />
    </bdi>
  );
}

/**
 * Several user-typed names in one line, each isolated, joined by the separator (", " by default). With
 * `keepWhole`, a line breaks only between names, and a name longer than the line is cut at its own end.
 */
export function UserTextList({
  items,
  separator = ', ',
  keepWhole = false,
}: {
  items: readonly string[];
  separator?: string;
  keepWhole?: boolean;
}) {
  return (
    <>
      {items.map((item, index) => (
        <Fragment key={index}>
          {index > 0 && separator}
          <bdi dir="auto" className={keepWhole ? 'inline-block max-w-full truncate align-bottom' : undefined}>
            <IsolatedText text={withLatinRunsIsolated(item)} />
          </bdi>
        </Fragment>
      ))}
    </>
  );
}

const ISOLATE_DIRECTIONS: Readonly<Record<string, 'auto' | 'ltr' | 'rtl'>> = { '\u2066': 'ltr', '\u2067': 'rtl', '\u2068': 'auto' };
const POP_DIRECTIONAL_ISOLATE = '\u2069';

/**
 * A sentence of the program that holds user texts isolated by marks (the domain's `isolated`), drawn with
 * each isolated text in an element of its own instead of the invisible marks: a printed page or a
 * copied line then carries none of them.
 */
export function IsolatedText({ text }: { text: string }) {
  const frames: { dir: 'auto' | 'ltr' | 'rtl'; parts: ReactNode[] }[] = [{ dir: 'auto', parts: [] }];
  let run = '';
  let key = 0;
  const flush = () => {
    if (run !== '') frames[frames.length - 1]!.parts.push(run);
    run = '';
  };
  const close = () => {
    flush();
    const frame = frames.pop()!;
    frames[frames.length - 1]!.parts.push(
      <bdi key={(key += 1)} dir={frame.dir}>
        {frame.parts}
      </bdi>,
    );
  };
  for (const char of text) {
    const dir = ISOLATE_DIRECTIONS[char];
    if (dir !== undefined) {
      flush();
      frames.push({ dir, parts: [] });
    } else if (char === POP_DIRECTIONAL_ISOLATE) {
      if (frames.length > 1) close();
    } else {
      run += char;
    }
  }
  while (frames.length > 1) close();
  flush();
  return <>{frames[0]!.parts}</>;
}
