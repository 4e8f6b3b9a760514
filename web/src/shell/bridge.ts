// The page's only door to the native commands: a bridge made over the window shell's call function.
import type { CoachRequest, DesktopStatus, MinimapRegionSetting, MinimapVision, MonitorPreview } from "../contract/native";

// Names the window shell in a bridge's platform member.
export const SHELL_BRIDGE_PLATFORM = "webkitgtk";

export type ShellCall = (cmd: string, args?: Record<string, unknown>) => Promise<unknown>;

export interface NativeBridge {
  platform: string;
  getLeagueState(): Promise<unknown>;
  getDemoToken(): Promise<string>;
  getDesktopStatus(): Promise<DesktopStatus>;
  openLeagueApi(): Promise<null>;
  captureMonitorPreview(monitorIndex: number): Promise<MonitorPreview>;
  captureMinimap(region: MinimapRegionSetting): Promise<MinimapVision>;
  sendCoachRequest(request: CoachRequest): Promise<unknown>;
}

// A bridge a host may inject as quellmarkNative: any member may be missing.
export type BridgeLike = Partial<NativeBridge>;

// One command call per method call; the shell's promise comes back untouched, and arguments go through as given.
export function createShellBridge(call: ShellCall): NativeBridge {
  return {
    platform: SHELL_BRIDGE_PLATFORM,
    getLeagueState: () => call("get_league_state"),
    getDemoToken: () => call("get_demo_token") as Promise<string>,
    getDesktopStatus: () => call("get_desktop_status") as Promise<DesktopStatus>,
    openLeagueApi: () => call("open_league_api") as Promise<null>,
    captureMonitorPreview: (monitorIndex) => call("capture_monitor_preview", { monitorIndex }) as Promise<MonitorPreview>,
    captureMinimap: (region) => call("capture_minimap", { region }) as Promise<MinimapVision>,
    sendCoachRequest: (request) => call("send_coach_request", { request: request as unknown as Record<string, unknown> }),
  };
}

export interface ShellScope {
  __QUELLMARK_SHELL__?: unknown;
}

type CoreModule = { invoke?: unknown };

// The shell's script interface is its own module, fetched only once the shell's global has been seen.
const loadCore = (): Promise<CoreModule> => import("./core");

// True inside the desktop window: the shell places its global in every page it serves.
export function runsUnderShell(scope: ShellScope | undefined): boolean {
  return Boolean(scope?.__QUELLMARK_SHELL__);
}

// Resolves the shell bridge inside the desktop window and null anywhere else; never rejects.
// The shell's injected global is the only sign of the window: the address plays no part.
export async function loadShellBridge(
  scope: ShellScope | undefined = typeof window === "undefined" ? undefined : window,
  load: () => Promise<CoreModule> = loadCore,
): Promise<NativeBridge | null> {
  if (!runsUnderShell(scope)) return null;
  try {
    const { invoke } = await load();
    if (typeof invoke !== "function") throw new TypeError("the module exports no call function");
    return createShellBridge(invoke as ShellCall);
  } catch (error) {
    console.warn("Quellmark: the window shell's script interface is unavailable:", error);
    return null;
  }
}
