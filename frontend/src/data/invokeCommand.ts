// The command wrapper: every command call of the front end (except the two of the start-up gate) goes
// through it. It bounds the wait, writes one debug line per call and passes failures on unchanged.

import { invoke, isAppError } from './hostRuntime';
import { notifyDataChanged } from './dataChangeBus';

export const COMMAND_TIMEOUT_MS = 15000;

export class CommandTimeoutError extends Error {
  readonly command: string;

  constructor(command: string) {
    super(`הפעולה "${command}" נמשכה יותר מדי זמן ולא הסתיימה - ייתכן שיש תקלה בגישה למסד הנתונים המקומי.`);
    this.name = 'CommandTimeoutError';
    this.command = command;
  }
}

/**
 * Commands that wait without a limit: the two file dialogs (open until the user chooses) and the commands
 * that carry file contents or replace all stored data (up to 50 MiB travel with them, and cutting them off
 * would report a failure for a write that is still under way).
 */
export const UNBOUNDED_COMMANDS: ReadonlySet<string> = new Set([
  'pick_pdf_file',
  'pick_pdf_files',
  'create_document',
  'create_document_from_bytes',
  'replace_document_from_bytes',
  'replace_all_data_full',
]);

/** Commands that change stored data. A late success after a timeout still tells the screens to reload. */
export const MUTATING_COMMANDS: ReadonlySet<string> = new Set([
  'create_case',
  'update_case',
  'add_event',
  'update_event',
  'void_event',
  'delete_event',
  'delete_case',
  'delete_all_data',
  'import_case_bundle',
  'replace_all_data',
  'create_document',
  'create_document_from_bytes',
  'replace_document_from_bytes',
  'update_document_metadata',
  'delete_document',
  'replace_all_data_full',
]);

const BRIDGE_WORD = 'core';

function writeDebugLine(command: string, outcome: string, startedAt: number, detail?: string): void {
  const elapsed = Math.round(performance.now() - startedAt);
  const suffix = detail === undefined ? '' : ` (${detail})`;
  console.debug(`[${BRIDGE_WORD}:${command}] ${outcome} in ${elapsed}ms${suffix}`);
}

export async function invokeCommand<T = unknown>(
  command: string,
  args?: Record<string, unknown>,
): Promise<T> {
  const startedAt = performance.now();
  const request = args === undefined ? invoke(command) : invoke(command, args);
  let timer: ReturnType<typeof setTimeout> | undefined;
  let timedOut = false;

  const contenders: Promise<unknown>[] = [request];
  if (!UNBOUNDED_COMMANDS.has(command)) {
    contenders.push(
      new Promise<never>((_resolve, reject) => {
        timer = setTimeout(() => {
          timedOut = true;
          reject(new CommandTimeoutError(command));
        }, COMMAND_TIMEOUT_MS);
      }),
    );
  }

  try {
    const result = await Promise.race(contenders);
    writeDebugLine(command, 'ok', startedAt);
    return result as T;
  } catch (failure) {
    if (failure instanceof CommandTimeoutError && timedOut) {
      writeDebugLine(command, 'timeout', startedAt, 'timeout');
      if (MUTATING_COMMANDS.has(command)) {
        // The core still finishes the command; if it stored the change, the screens must not stay stale.
        request.then(
          () => notifyDataChanged(),
          () => undefined,
        );
      }
    } else {
      writeDebugLine(command, 'error', startedAt, isAppError(failure) ? failure.kind : undefined);
    }
    throw failure;
  } finally {
    if (timer !== undefined) clearTimeout(timer);
  }
}
