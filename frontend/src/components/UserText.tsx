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
 * An isolated word of up to this many characters is kept on one line; a longer one may break where the
 * line ends (still in its own direction), so that it never runs out of its box.
 */
export const WHOLE_WORD_MAX_CHARS = 40;

/**
 * A sentence of the program that holds user texts isolated by marks (the domain's `isolated`), drawn with
 * each isolated text in an element of its own instead of the invisible marks: a printed page or a
 * copied line then carries none of them. With `keepWordsWhole`, a short isolated text without blanks (a
 * file name, a path, a package's name such as gnome-keyring) is not broken at its hyphens or slashes at
 * the end of a line, and the quotation marks and stop around it stay with it.
 */
export function IsolatedText({ text, keepWordsWhole = false }: { text: string; keepWordsWhole?: boolean }) {
  const frames: { dir: 'auto' | 'ltr' | 'rtl'; parts: ReactNode[]; text: string }[] = [{ dir: 'auto', parts: [], text: '' }];
  let run = '';
  let key = 0;
  const flush = () => {
    if (run !== '') frames[frames.length - 1]!.parts.push(run);
    run = '';
  };
  const close = () => {
    flush();
    const frame = frames.pop()!;
    const whole = keepWordsWhole && frame.text !== '' && frame.text.length <= WHOLE_WORD_MAX_CHARS && !/\s/.test(frame.text);
    frames[frames.length - 1]!.parts.push(
      <bdi key={(key += 1)} dir={frame.dir} className={whole ? 'whitespace-nowrap' : undefined}>
        {frame.parts}
      </bdi>,
    );
  };
  for (const char of text) {
    const dir = ISOLATE_DIRECTIONS[char];
    if (dir !== undefined) {
      flush();
      frames.push({ dir, parts: [], text: '' });
    } else if (char === POP_DIRECTIONAL_ISOLATE) {
      if (frames.length > 1) close();
    } else {
      run += char;
      for (const frame of frames) frame.text += char;
    }
  }
  while (frames.length > 1) close();
  flush();
  return <>{frames[0]!.parts}</>;
}
