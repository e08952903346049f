// The one road to the native core: the window's script bridge, the desktop flag it sets, and the test
// for the core's error object. Outside the application window there is no bridge and `isDesktop` is false.

export interface CoreErrorObject {
  kind: string;
  message: string;
  [key: string]: unknown;
}

interface ScriptBridge {
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
}

declare global {
  interface Window {
    __ORVALIN_DESKTOP__?: unknown;
    __ORVALIN_BRIDGE__?: ScriptBridge;
    __ORVALIN_DOCUMENTS__?: unknown;
  }
}

function readDesktopFlag(): boolean {
  if (typeof window === 'undefined') return false;
  return Boolean(window.__ORVALIN_DESKTOP__);
}

/** Read once when this module is first loaded; never read again during the page's life. */
export const isDesktop: boolean = readDesktopFlag();

/**
 * Where the window serves the stored documents: an origin of their own, set by the window beside its
 * bridge (undefined outside the window). Read once, like the desktop flag.
 */
export const windowDocumentsOrigin: string | undefined =
  typeof window !== 'undefined' && typeof window.__ORVALIN_DOCUMENTS__ === 'string' ? window.__ORVALIN_DOCUMENTS__ : undefined;

/**
 * Hands the request to the window's bridge and returns its promise unchanged. It resolves with the decoded
 * result and rejects with exactly what the core or the window sent (the `{kind, message}` object or a plain
 * text). Without a bridge (an ordinary browser) it rejects with the engine's own error.
 */
export function invoke(
  command: string,
  args: Record<string, unknown> = {},
  _options?: unknown,
): Promise<unknown> {
  try {
    return (window as Window).__ORVALIN_BRIDGE__!.invoke(command, args);
  } catch (failure) {
    return Promise.reject(failure);
  }
}

/** True exactly for an object (not null) whose `kind` and `message` members are both text. */
export function isAppError(value: unknown): value is CoreErrorObject {
  if (typeof value !== 'object' || value === null) return false;
  const candidate = value as { kind?: unknown; message?: unknown };
  return typeof candidate.kind === 'string' && typeof candidate.message === 'string';
}
