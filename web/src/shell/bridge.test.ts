import { afterEach, describe, expect, it, vi } from "vitest";
import { createShellBridge, loadShellBridge, SHELL_BRIDGE_PLATFORM, type ShellCall } from "./bridge";

function recordingCall() {
  const calls: unknown[][] = [];
  const call: ShellCall = (...args) => {
    calls.push(args);
    return Promise.resolve(`reply ${calls.length}`);
  };
  return { call, calls };
}

afterEach(() => vi.restoreAllMocks());

describe("createShellBridge", () => {
  it("makes exactly one call per method call, passing arguments through unchanged", async () => {
    const { call, calls } = recordingCall();
    const bridge = createShellBridge(call);
    expect(calls).toEqual([]);
    const region = { x: 1, y: 2, width: 3, height: 4, extra: "kept" };
    const request = { engineUrl: "http://127.0.0.1:1", payload: { b: 1, a: 2 } };
    await bridge.getLeagueState();
    await bridge.getDemoToken();
    await bridge.getDesktopStatus();
    await bridge.openLeagueApi();
    await bridge.captureMonitorPreview(2);
    await bridge.captureMinimap(region);
    await bridge.sendCoachRequest(request);
    expect(calls).toEqual([
      ["get_league_state"],
      ["get_demo_token"],
      ["get_desktop_status"],
      ["open_league_api"],
      ["capture_monitor_preview", { monitorIndex: 2 }],
      ["capture_minimap", { region }],
      ["send_coach_request", { request }],
    ]);
    expect((calls[5]![1] as { region: unknown }).region).toBe(region);
    expect(bridge.platform).toBe(SHELL_BRIDGE_PLATFORM);
  });

  it("hands a rejection on untouched", async () => {
    const bridge = createShellBridge(() => Promise.reject("no League Client lockfile found"));
    await expect(bridge.getLeagueState()).rejects.toBe("no League Client lockfile found");
  });

  it("returns the shell's own promise", () => {
    const promise = Promise.resolve("x");
    const bridge = createShellBridge(() => promise);
    expect(bridge.getDemoToken()).toBe(promise);
  });
});

describe("loadShellBridge", () => {
  it("loads nothing without the shell's global", async () => {
    const load = vi.fn();
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    expect(await loadShellBridge(undefined, load)).toBeNull();
    expect(await loadShellBridge({}, load)).toBeNull();
    expect(load).not.toHaveBeenCalled();
    expect(warn).not.toHaveBeenCalled();
  });

  it("makes the bridge over the module's call function once the global is seen", async () => {
    const { call, calls } = recordingCall();
    const bridge = await loadShellBridge({ __QUELLMARK_SHELL__: { key: "k" } }, async () => ({ invoke: call }));
    await bridge?.captureMonitorPreview(0);
    expect(calls).toEqual([["capture_monitor_preview", { monitorIndex: 0 }]]);
  });

  it.each([
    ["a module that fails to load", () => Promise.reject(new TypeError("Failed to fetch dynamically imported module"))],
    ["a module without a call function", async () => ({ invoke: "not a function" })],
  ])("warns once on the console and resolves null for %s", async (_, load) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    expect(await loadShellBridge({ __QUELLMARK_SHELL__: { key: "k" } }, load)).toBeNull();
    expect(warn).toHaveBeenCalledTimes(1);
    expect(String(warn.mock.calls[0]![0])).toContain("script interface is unavailable");
  });
});
