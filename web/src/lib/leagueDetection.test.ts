import { describe, expect, it } from "vitest";
import type { ChampSelectState, LiveState } from "../contract/records";
import {
  BROWSER_UNAVAILABLE_MESSAGE,
  browserUnavailable,
  leagueStateLine,
  leagueStatusText,
  MANUAL_INVALID_MESSAGE,
  MANUAL_NOT_LIVE_MESSAGE,
  manualLoadedLine,
  nativeUnavailable,
  parseManualLeagueJson,
} from "./leagueDetection";
import type { LeagueDetection } from "./leagueState";
import { CHAMP_SELECT_2024, leagueFixtureText, RANKED } from "../testing/fixtures";

const RANKED_TEXT = leagueFixtureText(RANKED);
const CHAMP_SELECT_TEXT = leagueFixtureText(CHAMP_SELECT_2024);

describe("a pasted document", () => {
  it("is a manual live game when it holds a running game, blanks and byte-order mark around it", () => {
    const detection = parseManualLeagueJson(`\uFEFF \n${RANKED_TEXT}\t `);
    expect(detection).toMatchObject({ gameContext: "live_game", status: "manual_live_game" });
    expect(detection.liveState?.champion).toBe("Zyra");
    expect(detection.message).toBeUndefined();
  });

  it.each([
    ["a champion-select session", CHAMP_SELECT_TEXT, "manual_out_of_game", MANUAL_NOT_LIVE_MESSAGE],
    ["a snapshot as the desktop gives it", JSON.stringify({ champSelectSession: JSON.parse(CHAMP_SELECT_TEXT) }), "manual_out_of_game", MANUAL_NOT_LIVE_MESSAGE],
    ["a number", "42", "manual_out_of_game", MANUAL_NOT_LIVE_MESSAGE],
    ["blanks", "  \n ", "invalid_manual_json", MANUAL_INVALID_MESSAGE],
    ["a cut-off document", RANKED_TEXT.slice(0, 500), "invalid_manual_json", MANUAL_INVALID_MESSAGE],
    ["a document whose events are no list", JSON.stringify({ allPlayers: [{}], events: { Events: "x" } }), "invalid_manual_json", MANUAL_INVALID_MESSAGE],
  ])("%s gives %s", (_, pasted, status, message) => {
    expect(parseManualLeagueJson(pasted)).toMatchObject({ gameContext: "out_of_game", status, message });
  });

  it("reads a missing text as blank", () => {
    expect(parseManualLeagueJson(undefined).status).toBe("invalid_manual_json");
  });
});

describe("status texts", () => {
  it.each<[LeagueDetection, string, string]>([
    [{ gameContext: "live_game", status: "live_game" }, "native desktop", "live game detected"],
    [{ gameContext: "champ_select", status: "champ_select" }, "browser", "champ select detected"],
    [nativeUnavailable("boom"), "native desktop", "native desktop unavailable / not in game"],
    [browserUnavailable(), "browser", "browser unavailable / not in game"],
    [{ gameContext: "live_game", status: "manual_live_game" }, "browser", "browser unavailable / not in game"],
  ])("%j on the %s road reads %j", (detection, kind, status) => {
    expect(leagueStatusText(detection, kind as "browser")).toBe(status);
  });
});

const liveState = (fields: Partial<LiveState>): LiveState => ({ champion: "Zyra", level: 13, kills: 3, deaths: 3, assists: 8, cs: 30, ...fields }) as LiveState;
const champSelect = (fields: Partial<ChampSelectState>): ChampSelectState => ({ myTeam: [], theirTeam: [], bans: { myTeam: [], theirTeam: [] }, ...fields });

describe("the line of a refresh", () => {
  it.each<[string, LeagueDetection, string]>([
    ["a live game", { gameContext: "live_game", liveState: liveState({ level: 12.5 }) }, "League state: Zyra level 12.5, 3/3/8, 30 CS"],
    [
      "a champion select where nobody chose",
      { gameContext: "champ_select", champSelectState: champSelect({ phase: "BAN_PICK", myTeam: [{ cellId: 0, championId: 0 }, { cellId: 1, championId: 0 }] }) },
      "Champ select: BAN_PICK; your team hover, hover",
    ],
    [
      "named, unnamed and unknown picks without a phase",
      {
        gameContext: "champ_select",
        champSelectState: champSelect({
          myTeam: [{ cellId: 0, championId: 103, championName: "Ahri" }, { cellId: 1, championId: 266 }, { cellId: 2, championId: Number.NaN }],
        }),
      },
      "Champ select: draft; your team Ahri, 266, hover",
    ],
    ["an empty side", { gameContext: "champ_select", champSelectState: champSelect({ phase: "PLANNING" }) }, "Champ select: PLANNING; your team unknown"],
    ["no game", browserUnavailable(), `League state unavailable: ${BROWSER_UNAVAILABLE_MESSAGE}`],
    [
      "a refused native command",
      nativeUnavailable("League Client lockfile not found"),
      "League state unavailable: Native desktop League detection could not read Live Client Data. Start League Practice Tool or a real game, then retry. Details: native-desktop: League Client lockfile not found",
    ],
  ])("for %s", (_, detection, line) => {
    expect(leagueStateLine(detection)).toBe(line);
  });

  it.each([
    [liveState({ gameMode: "ARAM" }), "Manual League snapshot loaded: Zyra level 13, ARAM"],
    [liveState({}), "Manual League snapshot loaded: Zyra level 13, live game"],
  ])("names the mode of a loaded snapshot, or says live game", (state, line) => {
    expect(manualLoadedLine(state)).toBe(line);
  });
});
