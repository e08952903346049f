// Names the user typed (parties, aliases, directive and relief labels, document titles) are printed
// inside Hebrew sentences. Each one is isolated in its own direction, so a Latin name that ends in a
// period or a bracket, or that stands beside a number or a comma, keeps its own order and does not
// pull the sentence's punctuation across to its other end. The direction is said outright: a browser
// may not give a bare <bdi> the direction of its own first letter.

import { Fragment } from 'react';

/** One user-typed text, isolated from the text around it. */
export function UserText({ children, className }: { children: string; className?: string }) {
  return (
    <bdi dir="auto" className={className}>
      {children}
    </bdi>
  );
}

/** Several user-typed names in one line, each isolated, joined by the separator (", " by default). */
export function UserTextList({ items, separator = ', ' }: { items: readonly string[]; separator?: string }) {
  return (
    <>
      {items.map((item, index) => (
        <Fragment key={index}>
          {index > 0 && separator}
          <bdi dir="auto">{item}</bdi>
        </Fragment>
      ))}
    </>
  );
}
