// The stamp under which a derived list row may be kept between loads. A kept row is shown only when it
// was kept under the stamp of this very build and setting; anything else is derived again.

/**
 * The build's part: a hand-kept version and a hash of the rule files' content (src/domain), defined
 * when the build is made (frontend/derivationStamp.mjs; raise its version when something outside the
 * rule files changes what a kept row holds).
 */
declare const __DERIVATION_BUILD_STAMP__: string;

/** The time zone the rules count local dates in (a closing recorded late at night falls on its local day). */
function timeZone(): string {
  return Intl.DateTimeFormat().resolvedOptions().timeZone ?? '';
}

/** Build stamp and time zone: a change in either changes what a row derived today holds. */
export function derivationStamp(): string {
  return `${__DERIVATION_BUILD_STAMP__}:${timeZone()}`;
}
