import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  COMMAND_TIMEOUT_MS,
  CommandTimeoutError,
  UNBOUNDED_COMMANDS,
  invokeCommand,
} from '../../src/data/invokeCommand';
import { isAppError } from '../../src/data/hostRuntime';
import { onDataChanged } from '../../src/data/dataChangeBus';
import { installFakeBridge, removeFakeBridge } from './fakeBridge';
import { deferred } from '../fixtures/cases';

let debug: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  vi.useFakeTimers();
  debug = vi.spyOn(console, 'debug').mockImplementation(() => undefined);
});

afterEach(() => {
  vi.useRealTimers();
  debug.mockRestore();
  removeFakeBridge();
});

function lines(): string[] {
  return debug.mock.calls.map((call: unknown[]) => String(call[0]));
}

describe('invokeCommand time limit', () => {
  it('resolves an answer that arrives at 14,999 ms and logs ok', async () => {
    installFakeBridge(
      () => new Promise((resolve) => setTimeout(() => resolve([{ id: 'case_1' }]), COMMAND_TIMEOUT_MS - 1)),
    );
    const call = invokeCommand('list_cases');
    await vi.advanceTimersByTimeAsync(COMMAND_TIMEOUT_MS - 1);
    await expect(call).resolves.toEqual([{ id: 'case_1' }]);
    expect(lines()).toEqual(['[core:list_cases] ok in 14999ms']);
  });

  it('rejects at 15,000 ms with a CommandTimeoutError naming the command; the late answer changes nothing', async () => {
    const answer = deferred<unknown>();
    installFakeBridge(() => answer.promise);
    const call = invokeCommand('get_case', { caseId: 'c1' });
    const outcome = call.then(
      () => 'resolved',
      (failure: unknown) => failure,
    );
    await vi.advanceTimersByTimeAsync(COMMAND_TIMEOUT_MS - 1);
    let settled = false;
    void outcome.then(() => (settled = true));
    await Promise.resolve();
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    const failure = await outcome;
    expect(failure).toBeInstanceOf(CommandTimeoutError);
    expect((failure as Error).name).toBe('CommandTimeoutError');
    expect((failure as Error).message).toBe(
      'הפעולה "get_case" נמשכה יותר מדי זמן ולא הסתיימה - ייתכן שיש תקלה בגישה למסד הנתונים המקומי.',
    );
    expect(isAppError(failure)).toBe(false);
    expect(lines()).toEqual(['[core:get_case] timeout in 15000ms (timeout)']);
    answer.resolve({ id: 'c1' });
    await vi.advanceTimersByTimeAsync(10);
    expect(lines()).toHaveLength(1);
  });

  it.each([...UNBOUNDED_COMMANDS])('%s waits past the limit (file dialogs, file contents, full restore)', async (command) => {
    const answer = deferred<unknown>();
    installFakeBridge(() => answer.promise);
    const call = invokeCommand(command);
    await vi.advanceTimersByTimeAsync(120_000);
    answer.resolve('done');
    await expect(call).resolves.toBe('done');
    expect(lines()).toEqual([`[core:${command}] ok in 120000ms`]);
  });

  it('a mutating command that timed out and then succeeds tells the screens to reload', async () => {
    const answer = deferred<unknown>();
    installFakeBridge(() => answer.promise);
    const listener = vi.fn();
    const unsubscribe = onDataChanged(listener);
    const call = invokeCommand('add_event', { event: { id: 'ev_1' } }).catch((failure: unknown) => failure);
    await vi.advanceTimersByTimeAsync(COMMAND_TIMEOUT_MS);
    expect(await call).toBeInstanceOf(CommandTimeoutError);
    expect(listener).not.toHaveBeenCalled();
    answer.resolve(null);
    await vi.advanceTimersByTimeAsync(0);
    expect(listener).toHaveBeenCalledTimes(1);
    unsubscribe();
  });

  it('a timed-out mutating command that later fails, or a timed-out read, notifies nobody', async () => {
    const answers = [deferred<unknown>(), deferred<unknown>()];
    let next = 0;
    installFakeBridge(() => answers[next++]!.promise);
    const listener = vi.fn();
    const unsubscribe = onDataChanged(listener);
    const write = invokeCommand('delete_case', { caseId: 'c' }).catch(() => undefined);
    const read = invokeCommand('get_case', { caseId: 'c' }).catch(() => undefined);
    await vi.advanceTimersByTimeAsync(COMMAND_TIMEOUT_MS);
    await write;
    await read;
    answers[0]!.reject({ kind: 'DatabaseError', message: 'x' });
    answers[1]!.resolve({ id: 'c' });
    await vi.advanceTimersByTimeAsync(0);
    expect(listener).not.toHaveBeenCalled();
    unsubscribe();
  });
});

describe('invokeCommand failures pass unchanged', () => {
  it('rethrows the core error object itself and logs its kind', async () => {
    const coreError = { kind: 'NotFound', message: 'המסמך לא נמצא.' };
    installFakeBridge(() => new Promise((_r, reject) => setTimeout(() => reject(coreError), 12)));
    const call = invokeCommand('delete_document', { documentId: 'd' }).catch((failure: unknown) => failure);
    await vi.advanceTimersByTimeAsync(12);
    expect(await call).toBe(coreError);
    expect(lines()).toEqual(['[core:delete_document] error in 12ms (NotFound)']);
  });

  it('rethrows a plain-text rejection and logs no detail', async () => {
    installFakeBridge(() => Promise.reject('Command no_such not found'));
    const failure = await invokeCommand('no_such').catch((value: unknown) => value);
    expect(failure).toBe('Command no_such not found');
    expect(lines()).toEqual(['[core:no_such] error in 0ms']);
  });

  it('without a bridge (an ordinary browser) rejects with the engine error, logged without detail', async () => {
    (globalThis as { window?: unknown }).window = {};
    const failure = await invokeCommand('list_cases').catch((value: unknown) => value);
    expect(failure).toBeInstanceOf(TypeError);
    expect(lines()).toEqual(['[core:list_cases] error in 0ms']);
  });

  it('sends an empty arguments object when none is given, and the given object as is', async () => {
    const calls = installFakeBridge(async () => null);
    await invokeCommand('list_cases');
    const args = { caseId: 'c1' };
    await invokeCommand('get_case', args);
    expect(calls[0]!.args).toEqual({});
    expect(calls[1]!.args).toBe(args);
  });
});

describe('isAppError', () => {
  it.each<[string, unknown, boolean]>([
    ['the core error object', { kind: 'Validation', message: 'x' }, true],
    ['with further members', { kind: 'Io', message: 'x', extra: 1 }, true],
    ['null', null, false],
    ['undefined', undefined, false],
    ['a plain text', 'Command x not found', false],
    ['kind is a number', { kind: 3, message: 'x' }, false],
    ['message missing', { kind: 'NotFound' }, false],
    ['a CommandTimeoutError', new CommandTimeoutError('list_cases'), false],
    ['a script error', new Error('boom'), false],
  ])('%s → %s', (_name, value, expected) => {
    expect(isAppError(value)).toBe(expected);
  });
});
