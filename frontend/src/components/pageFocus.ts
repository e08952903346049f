// Where the keyboard goes when what held it went away (a page change, a deleted row): the page's own
// heading, never the page body.

function shown(element: Element): boolean {
  return element.getClientRects().length > 0;
}

/** Focuses the page's shown h1 (made focusable by script only); false when the page has none yet. */
export function focusPageHeading(): boolean {
  const heading = [...document.querySelectorAll<HTMLElement>('h1')].find(shown);
  if (!heading) return false;
  if (!heading.hasAttribute('tabindex')) heading.setAttribute('tabindex', '-1');
  heading.focus({ preventScroll: false });
  return true;
}
