// A stand-in for the window's script bridge: records every call and answers from a handler. Under a
// page environment (jsdom) it is put on the page's own window; elsewhere a bare window holds it.

export interface BridgeCall {
  command: string;
  args: Record<string, unknown>;
}

export type BridgeHandler = (command: string, args: Record<string, unknown>) => Promise<unknown>;

type BridgeHost = { __ORVALIN_BRIDGE__?: unknown };
let madeWindow = false;

export function installFakeBridge(handler: BridgeHandler): BridgeCall[] {
  const calls: BridgeCall[] = [];
  const bridge = {
    invoke(command: string, args: Record<string, unknown>) {
      calls.push({ command, args });
      return handler(command, args);
    },
  };
  const global = globalThis as { window?: BridgeHost };
  if (global.window === undefined) {
    global.window = {};
    madeWindow = true;
  }
  global.window.__ORVALIN_BRIDGE__ = bridge;
  return calls;
}

export function removeFakeBridge(): void {
  const global = globalThis as { window?: BridgeHost };
  if (madeWindow) delete global.window;
  else delete global.window?.__ORVALIN_BRIDGE__;
  madeWindow = false;
}
