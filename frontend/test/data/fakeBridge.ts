// A stand-in for the window's script bridge: records every call and answers from a handler.

export interface BridgeCall {
  command: string;
  args: Record<string, unknown>;
}

export type BridgeHandler = (command: string, args: Record<string, unknown>) => Promise<unknown>;

export function installFakeBridge(handler: BridgeHandler): BridgeCall[] {
  const calls: BridgeCall[] = [];
  (globalThis as { window?: unknown }).window = {
    __ORVALIN_BRIDGE__: {
      invoke(command: string, args: Record<string, unknown>) {
        calls.push({ command, args });
        return handler(command, args);
      },
    },
  };
  return calls;
}

export function removeFakeBridge(): void {
  delete (globalThis as { window?: unknown }).window;
}
