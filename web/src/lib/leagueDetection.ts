// Where the player is, as the screen words it: the Live Client Data addresses, the pasted document,
// the league status texts and the log lines of a refresh. Pure.
import type { ChampSelectState, LiveState } from "../contract/records";
import { normalizeLiveClientData, trimWhite, type LeagueDetection } from "./leagueState";

// The game's Live Client Data document, tried in this order (the desktop side tries the same two).
export const LIVE_CLIENT_ENDPOINTS: readonly string[] = [
  "https://127.0.0.1:2999/liveclientdata/allgamedata",
  "https://localhost:2999/liveclientdata/allgamedata",
];

export const NATIVE_UNAVAILABLE_MESSAGE =
  "Native desktop League detection could not read Live Client Data. Start League Practice Tool or a real game, then retry. Details: ";
export const BROWSER_UNAVAILABLE_MESSAGE =
  "Could not read League from the browser. Open the local League API once, accept/continue past the local certificate warning if shown, then return here and retry. If it still fails, the browser is blocking public-site-to-localhost access.";
export const MANUAL_NOT_LIVE_MESSAGE = "That JSON did not look like an active League Live Client Data response.";
export const MANUAL_INVALID_MESSAGE = "Paste valid JSON from the local League API page.";
export const NATIVE_DETAIL = "native-desktop: ";

// League status texts shown on the League State card.
export const STATUS_NOT_CHECKED = "not checked";
export const STATUS_DISABLED = "disabled";
export const STATUS_LIVE = "live game detected";
export const STATUS_CHAMP_SELECT = "champ select detected";
export const STATUS_MANUAL = "manual snapshot";
export const STATUS_UNAVAILABLE = "unavailable";

export const LEAGUE_UNAVAILABLE = "League state unavailable: ";
export const MANUAL_LOADED = "Manual League snapshot loaded: ";
export const MANUAL_UNAVAILABLE = "Manual League snapshot unavailable: ";
export const OPENED_IN_SYSTEM_BROWSER = "opened local League API in system browser";
export const NATIVE_OPEN_FAILED = "native open local League API failed; trying WebView fallback: ";
export const OPENED_TAB = "opened local League API tab";
export const TAB_BLOCKED = "browser blocked the local League API popup; copy this URL manually: ";

// Which road a refresh took, as its status text names it.
export type DetectionKind = "native desktop" | "browser";

export const OUT_OF_GAME_ONLY: LeagueDetection = { gameContext: "out_of_game" };

export function nativeUnavailable(detail: string): LeagueDetection {
  return {
    gameContext: "out_of_game",
    status: "native_desktop_unavailable_or_not_in_game",
    message: NATIVE_UNAVAILABLE_MESSAGE + NATIVE_DETAIL + detail,
  };
}

export function browserUnavailable(): LeagueDetection {
  return { gameContext: "out_of_game", status: "browser_blocked_or_not_in_game", message: BROWSER_UNAVAILABLE_MESSAGE };
}

// A pasted Live Client Data document; a pasted champion-select snapshot is never recognised.
export function parseManualLeagueJson(text: string | null | undefined): LeagueDetection {
  try {
    const detection = normalizeLiveClientData(JSON.parse(trimWhite(text ?? "")));
    if (detection.gameContext === "live_game") return { ...detection, status: "manual_live_game" };
    return { ...detection, status: "manual_out_of_game", message: MANUAL_NOT_LIVE_MESSAGE };
  } catch {
    return { gameContext: "out_of_game", status: "invalid_manual_json", message: MANUAL_INVALID_MESSAGE };
  }
}

export function leagueStatusText(detection: LeagueDetection, kind: DetectionKind): string {
  if (detection.status === "live_game") return STATUS_LIVE;
  if (detection.status === "champ_select") return STATUS_CHAMP_SELECT;
  return `${kind} unavailable / not in game`;
}

function liveLine(state: LiveState): string {
  return `League state: ${state.champion} level ${state.level}, ${state.kills}/${state.deaths}/${state.assists}, ${state.cs} CS`;
}

// Each slot of the player's side: its champion's name, else its id, else "hover".
function champSelectLine(state: ChampSelectState): string {
  const picks = state.myTeam.map((cell) => {
    if (cell.championName) return cell.championName;
    if (cell.championId && !Number.isNaN(cell.championId)) return String(cell.championId);
    return "hover";
  });
  return `Champ select: ${state.phase ?? "draft"}; your team ${picks.length ? picks.join(", ") : "unknown"}`;
}

// The one line a refresh that is not silent writes about its detection.
export function leagueStateLine(detection: LeagueDetection): string {
  if (detection.liveState) return liveLine(detection.liveState);
  if (detection.champSelectState) return champSelectLine(detection.champSelectState);
  return LEAGUE_UNAVAILABLE + detection.message;
}

export function manualLoadedLine(state: LiveState): string {
  return `${MANUAL_LOADED}${state.champion} level ${state.level}, ${state.gameMode ?? "live game"}`;
}
