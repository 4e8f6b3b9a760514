// League refresh as the screen runs it: a detection applied to the league status and current states,
// with the pasted document as the fallback, and the button that opens the live-data address.
import type { ChampSelectState, LiveState } from "../contract/records";
import { errorText } from "../lib/errorText";
import {
  leagueStateLine,
  leagueStatusText,
  LIVE_CLIENT_ENDPOINTS,
  MANUAL_UNAVAILABLE,
  manualLoadedLine,
  NATIVE_OPEN_FAILED,
  OPENED_IN_SYSTEM_BROWSER,
  OPENED_TAB,
  OUT_OF_GAME_ONLY,
  parseManualLeagueJson,
  LEAGUE_UNAVAILABLE,
  STATUS_DISABLED,
  STATUS_MANUAL,
  STATUS_UNAVAILABLE,
  TAB_BLOCKED,
  type DetectionKind,
} from "../lib/leagueDetection";
import { trimWhite, type LeagueDetection } from "../lib/leagueState";
import type { Settings } from "../lib/settings";
import { SHELL_BRIDGE_PLATFORM, type BridgeLike } from "../shell/bridge";
import { detectLeagueState, type DetectOptions } from "../transport/detectLeagueState";

// The status text and the two current states change only together.
export interface LeagueView {
  status: string;
  liveState: LiveState | null;
  champSelectState: ChampSelectState | null;
}

// The view the screen keeps after a refresh: its current one when the refresh found the same status and
// states, so that a poll finding nothing new neither redraws the screen nor repaints the window. Both
// views' states come from the same normalizers, so equal states print to equal JSON.
export function nextLeagueView(current: LeagueView, next: LeagueView): LeagueView {
  return JSON.stringify(current) === JSON.stringify(next) ? current : next;
}

export interface LeagueDeps {
  // The screen's state at the moment of the call.
  bridge: () => BridgeLike | null;
  settings: () => Pick<Settings, "useLiveState" | "manualLeagueJson">;
  saveSettings: () => void;
  showLeague: (view: LeagueView) => void;
  log: (message: string) => void;
  detect?: (options: DetectOptions) => Promise<LeagueDetection>;
  // Opens an address in a new tab that has no way back to this page; false when the web view refused.
  openTab?: (url: string) => boolean;
}

export interface Quietly {
  silent?: boolean;
}

export function detectionKind(bridge: BridgeLike | null): DetectionKind {
  return bridge?.platform === SHELL_BRIDGE_PLATFORM ? "native desktop" : "browser";
}

// The pasted document; only a live game is applied (and saves the settings first, which may throw).
export function loadManualSnapshot(deps: LeagueDeps, { silent = false }: Quietly = {}): LeagueDetection {
  const result = parseManualLeagueJson(deps.settings().manualLeagueJson);
  if (result.liveState) {
    deps.saveSettings();
    deps.showLeague({ status: STATUS_MANUAL, liveState: result.liveState, champSelectState: null });
    if (!silent) deps.log(manualLoadedLine(result.liveState));
    return result;
  }
  if (!silent) deps.log(MANUAL_UNAVAILABLE + result.message);
  return result;
}

const hasPastedDocument = (deps: LeagueDeps) => trimWhite(deps.settings().manualLeagueJson) !== "";

// A pasted live game, or nothing; a store that still refuses the write gives nothing.
function pastedLiveGame(deps: LeagueDeps, quietly: Quietly): LeagueDetection | undefined {
  if (!hasPastedDocument(deps)) return undefined;
  try {
    const pasted = loadManualSnapshot(deps, quietly);
    return pasted.liveState ? pasted : undefined;
  } catch {
    return undefined;
  }
}

// Always resolves with a detection: the failures of the detection itself are part of its result,
// and anything around it (the settings store refusing a write) ends in the "unavailable" status.
export async function refreshLeagueState(deps: LeagueDeps, { silent = false }: Quietly = {}): Promise<LeagueDetection> {
  try {
    if (!deps.settings().useLiveState) {
      deps.showLeague({ status: STATUS_DISABLED, liveState: null, champSelectState: null });
      return { ...OUT_OF_GAME_ONLY };
    }
    const bridge = deps.bridge();
    const detection = await (deps.detect ?? detectLeagueState)({ nativeBridge: bridge });
    deps.showLeague({
      status: leagueStatusText(detection, detectionKind(bridge)),
      liveState: detection.liveState ?? null,
      champSelectState: detection.champSelectState ?? null,
    });
    if (!silent) deps.log(leagueStateLine(detection));
    if (!detection.liveState && hasPastedDocument(deps)) {
      const pasted = loadManualSnapshot(deps, { silent });
      if (pasted.liveState) return pasted;
    }
    return detection;
  } catch (error) {
    const pasted = pastedLiveGame(deps, { silent });
    if (pasted) return pasted;
    deps.showLeague({ status: STATUS_UNAVAILABLE, liveState: null, champSelectState: null });
    if (!silent) deps.log(LEAGUE_UNAVAILABLE + errorText(error));
    return { ...OUT_OF_GAME_ONLY };
  }
}

export async function openLocalLeagueApi(deps: LeagueDeps): Promise<void> {
  const bridge = deps.bridge();
  if (typeof bridge?.openLeagueApi === "function") {
    try {
      await bridge.openLeagueApi();
      deps.log(OPENED_IN_SYSTEM_BROWSER);
      return;
    } catch (error) {
      deps.log(NATIVE_OPEN_FAILED + errorText(error));
    }
  }
  const [address] = LIVE_CLIENT_ENDPOINTS;
  deps.log((deps.openTab ?? openDetachedTab)(address) ? OPENED_TAB : TAB_BLOCKED + address);
}

// Opens a blank tab (so a refusal can be told apart), cuts its way back to this page, and lets the
// tab's own document follow a no-referrer link: the address learns nothing of this page.
export function openDetachedTab(url: string): boolean {
  const tab = window.open("about:blank", "_blank");
  if (!tab) return false;
  tab.opener = null;
  const link = tab.document.createElement("a");
  link.href = url;
  link.rel = "noreferrer noopener";
  (tab.document.body ?? tab.document.documentElement).append(link);
  link.click();
  return true;
}
