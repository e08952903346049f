// The stamp under which a derived list row may be kept between loads. A kept row is shown only when it
// was kept under the stamp of this very build and setting; anything else is derived again.

/** Hash of the rule files' content (src/domain), computed when the build is made. */
declare const __DOMAIN_SOURCE_HASH__: string;

/**
 * Raise by one whenever something outside the rule files changes what a kept row holds or means (the
 * loaders' way of splitting a row, for instance): every row kept before is then derived again.
 */
export const DERIVATION_VERSION = 1;

/** The time zone the rules count local dates in (a closing recorded late at night falls on its local day). */
function timeZone(): string {
  return Intl.DateTimeFormat().resolvedOptions().timeZone ?? '';
}

/** Version, rule content and time zone: a change in any of them changes what a row derived today holds. */
export function derivationStamp(): string {
  return `${DERIVATION_VERSION}:${__DOMAIN_SOURCE_HASH__}:${timeZone()}`;
}
