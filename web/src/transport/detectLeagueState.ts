// One League detection: through the desktop's get_league_state when the bridge offers it, else by the
// page's own requests to the game's Live Client Data addresses. Never fails: failures are in the result.
import { errorText } from "../lib/errorText";
import { browserUnavailable, LIVE_CLIENT_ENDPOINTS, nativeUnavailable } from "../lib/leagueDetection";
import { normalizeChampSelect, normalizeLiveClientData, type LeagueDetection } from "../lib/leagueState";
import type { BridgeLike } from "../shell/bridge";
import type { FetchLike } from "./fetchLike";

export interface DetectOptions {
  // Without this key the host's injected bridge is used; an explicit null means no bridge.
  nativeBridge?: BridgeLike | null;
  fetchImpl?: FetchLike;
  endpoints?: readonly string[];
}

function injectedBridge(): BridgeLike | null {
  return typeof window === "undefined" ? null : (window.quellmarkNative ?? null);
}

// The native road never falls back to the page's own requests.
async function detectThroughBridge(getLeagueState: () => Promise<unknown>): Promise<LeagueDetection> {
  let detail: string;
  try {
    const state = await getLeagueState();
    const live = normalizeLiveClientData(state);
    if (live.gameContext === "live_game") return live;
    const champSelect = normalizeChampSelect(state);
    if (champSelect.gameContext === "champ_select") return champSelect;
    detail = String(live.status);
  } catch (error) {
    detail = errorText(error);
  }
  return nativeUnavailable(detail);
}

// The browser road can only find a running game: the League Client is out of the page's reach.
async function detectThroughFetch(fetchImpl: FetchLike, endpoints: readonly string[]): Promise<LeagueDetection> {
  for (const url of endpoints) {
    try {
      const response = await fetchImpl(url, { method: "GET", mode: "cors", cache: "no-store" });
      if (!response.ok) continue;
      const live = normalizeLiveClientData(await response.json());
      if (live.gameContext === "live_game") return live;
    } catch {
      // The next address may answer; the reasons of single attempts are not shown.
    }
  }
  return browserUnavailable();
}

export async function detectLeagueState(options: DetectOptions = {}): Promise<LeagueDetection> {
  const bridge = "nativeBridge" in options ? (options.nativeBridge ?? null) : injectedBridge();
  if (typeof bridge?.getLeagueState === "function") return detectThroughBridge(() => bridge.getLeagueState!());
  const fetchImpl = options.fetchImpl ?? ((url, init) => fetch(url, init));
  return detectThroughFetch(fetchImpl, options.endpoints ?? LIVE_CLIENT_ENDPOINTS);
}
