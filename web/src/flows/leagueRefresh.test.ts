import { describe, expect, it, vi } from "vitest";
import { browserUnavailable, nativeUnavailable } from "../lib/leagueDetection";
import { normalizeChampSelect, normalizeLiveClientData, type LeagueDetection } from "../lib/leagueState";
import type { BridgeLike } from "../shell/bridge";
import { CHAMP_SELECT_2024, leagueFixture, leagueFixtureText, RANKED, VS_AI } from "../testing/fixtures";
import { loadManualSnapshot, nextLeagueView, openLocalLeagueApi, refreshLeagueState, type LeagueDeps, type LeagueView } from "./leagueRefresh";

const RANKED_TEXT = leagueFixtureText(RANKED);
const VS_AI_TEXT = leagueFixtureText(VS_AI);
const SESSION = leagueFixture(CHAMP_SELECT_2024);
const CHAMP_SELECT = normalizeChampSelect({ champSelectSession: SESSION, championSummary: [] });
const LIVE = normalizeLiveClientData(JSON.parse(RANKED_TEXT));

const SHELL: BridgeLike = { platform: "webkitgtk" };

// A screen held in plain values: what it shows, what it logged, how often it saved.
function screen({
  bridge = SHELL as BridgeLike | null,
  useLiveState = true,
  manualLeagueJson = "",
  detection = browserUnavailable() as LeagueDetection,
  saveFails = false,
} = {}) {
  const lines: string[] = [];
  const views: LeagueView[] = [];
  const detect = vi.fn(async () => detection);
  const saves = { count: 0 };
  const deps: LeagueDeps = {
    bridge: () => bridge,
    settings: () => ({ useLiveState, manualLeagueJson }),
    saveSettings: () => {
      if (saveFails) throw new Error("the quota has been exceeded");
      saves.count += 1;
    },
    showLeague: (view) => views.push(view),
    log: (line) => lines.push(line),
    detect,
  };
  return { deps, lines, views, detect, saves, shown: () => views.at(-1) };
}

describe("a refresh", () => {
  it("with live detection off shows disabled, clears both states, detects nothing and logs nothing", async () => {
    const page = screen({ useLiveState: false, manualLeagueJson: RANKED_TEXT });
    expect(await refreshLeagueState(page.deps)).toEqual({ gameContext: "out_of_game" });
    expect(page.shown()).toEqual({ status: "disabled", liveState: null, champSelectState: null });
    expect(page.detect).not.toHaveBeenCalled();
    expect(page.lines).toEqual([]);
  });

  it("passes the screen's bridge, or an explicit none, to the detection", async () => {
    for (const bridge of [SHELL, null]) {
      const page = screen({ bridge });
      await refreshLeagueState(page.deps);
      expect(page.detect).toHaveBeenCalledWith({ nativeBridge: bridge });
    }
  });

  it.each<[string, BridgeLike | null, LeagueDetection, string, string]>([
    ["a live game", SHELL, LIVE, "live game detected", "League state: Zyra level 13, 3/3/8, 30 CS"],
    ["a champion select", SHELL, CHAMP_SELECT, "champ select detected", "Champ select: BAN_PICK; your team hover"],
    ["a refused command in the window", SHELL, nativeUnavailable("no lockfile"), "native desktop unavailable / not in game", "League state unavailable: Native desktop League detection could not read Live Client Data. Start League Practice Tool or a real game, then retry. Details: native-desktop: no lockfile"],
    ["an injected bridge of another kind", { platform: "other" }, nativeUnavailable("x"), "browser unavailable / not in game", ""],
    ["no bridge", null, browserUnavailable(), "browser unavailable / not in game", ""],
  ])("shows %s", async (_, bridge, detection, status, line) => {
    const page = screen({ bridge, detection });
    expect(await refreshLeagueState(page.deps)).toBe(detection);
    expect(page.shown()).toEqual({ status, liveState: detection.liveState ?? null, champSelectState: detection.champSelectState ?? null });
    if (line) expect(page.lines).toEqual([line]);
  });

  it("prefers a pasted live game to a detected champion select, logging both lines in order", async () => {
    const page = screen({ detection: CHAMP_SELECT, manualLeagueJson: VS_AI_TEXT });
    const result = await refreshLeagueState(page.deps);
    expect(result).toMatchObject({ status: "manual_live_game", liveState: { champion: "Wukong" } });
    expect(page.shown()).toMatchObject({ status: "manual snapshot", champSelectState: null, liveState: { champion: "Wukong" } });
    expect(page.lines).toEqual(["Champ select: BAN_PICK; your team hover", "Manual League snapshot loaded: Wukong level 18, CLASSIC"]);
    expect(page.saves.count).toBe(1);
  });

  it("keeps the detection when the pasted text holds no game, and says why unless silent", async () => {
    for (const silent of [false, true]) {
      const page = screen({ manualLeagueJson: JSON.stringify(SESSION) });
      expect((await refreshLeagueState(page.deps, { silent })).status).toBe("browser_blocked_or_not_in_game");
      expect(page.lines.slice(1)).toEqual(silent ? [] : ["Manual League snapshot unavailable: That JSON did not look like an active League Live Client Data response."]);
      expect(page.saves.count).toBe(0);
    }
  });

  it("never parses a blank pasted text", async () => {
    const page = screen({ manualLeagueJson: " \n\uFEFF" });
    await refreshLeagueState(page.deps);
    expect(page.lines).toHaveLength(1);
  });

  it("writes no line at all when silent", async () => {
    for (const detection of [LIVE, CHAMP_SELECT, browserUnavailable()]) {
      const page = screen({ detection, manualLeagueJson: RANKED_TEXT });
      await refreshLeagueState(page.deps, { silent: true });
      expect(page.lines).toEqual([]);
    }
  });

  it("ends as unavailable when the settings store refuses the pasted game's save", async () => {
    const page = screen({ manualLeagueJson: RANKED_TEXT, saveFails: true });
    expect(await refreshLeagueState(page.deps)).toEqual({ gameContext: "out_of_game" });
    expect(page.shown()).toEqual({ status: "unavailable", liveState: null, champSelectState: null });
    expect(page.lines.at(-1)).toBe("League state unavailable: the quota has been exceeded");
  });
});

describe("the pasted document button", () => {
  it.each([
    ["blank", "", "Manual League snapshot unavailable: Paste valid JSON from the local League API page."],
    ["a champion-select session", JSON.stringify(SESSION), "Manual League snapshot unavailable: That JSON did not look like an active League Live Client Data response."],
  ])("leaves the screen and the storage alone for %s", (_, manualLeagueJson, line) => {
    const page = screen({ manualLeagueJson });
    loadManualSnapshot(page.deps);
    expect(page.views).toEqual([]);
    expect(page.saves.count).toBe(0);
    expect(page.lines).toEqual([line]);
  });
});

describe("opening the live-data address", () => {
  const ADDRESS = "https://127.0.0.1:2999/liveclientdata/allgamedata";

  it.each<[string, BridgeLike | null, boolean, string[], string[]]>([
    ["through the desktop", { openLeagueApi: async () => null }, true, ["opened local League API in system browser"], []],
    [
      "in a tab after the desktop refused",
      { openLeagueApi: () => Promise.reject("could not start the browser") },
      true,
      ["native open local League API failed; trying WebView fallback: could not start the browser", "opened local League API tab"],
      [ADDRESS],
    ],
    ["in a tab the browser refused", null, false, [`browser blocked the local League API popup; copy this URL manually: ${ADDRESS}`], [ADDRESS]],
  ])("%s", async (_, bridge, opens, lines, tabs) => {
    const page = screen({ bridge });
    const opened: string[] = [];
    await openLocalLeagueApi({ ...page.deps, openTab: (url) => (opened.push(url), opens) });
    expect(page.lines).toEqual(lines);
    expect(opened).toEqual(tabs);
  });
});

describe("the view the screen keeps after a polling refresh", () => {
  const LATER: LeagueDetection = { ...LIVE, liveState: { ...LIVE.liveState!, gameTimeSeconds: LIVE.liveState!.gameTimeSeconds + 2 } };
  // The first refresh's view, then what the second refresh leaves on the screen.
  async function twoRefreshes(first: LeagueDetection, second: LeagueDetection) {
    const views: LeagueView[] = [];
    for (const detection of [first, second]) {
      const page = screen({ detection });
      await refreshLeagueState(page.deps, { silent: true });
      views.push(page.shown()!);
    }
    return { before: views[0], after: nextLeagueView(views[0], views[1]), fresh: views[1] };
  }

  it.each<[string, LeagueDetection, LeagueDetection]>([
    ["nothing found twice", nativeUnavailable("connect refused"), nativeUnavailable("connect refused")],
    ["the same live game read anew", LIVE, normalizeLiveClientData(JSON.parse(RANKED_TEXT))],
    ["the same champion select read anew", CHAMP_SELECT, normalizeChampSelect({ champSelectSession: leagueFixture(CHAMP_SELECT_2024), championSummary: [] })],
  ])("is the one it had when the refresh found the same (%s), so the screen does not redraw", async (_, first, second) => {
    const { before, after } = await twoRefreshes(first, second);
    expect(after).toBe(before);
  });

  it.each<[string, LeagueDetection, LeagueDetection]>([
    ["the game found", nativeUnavailable("connect refused"), LIVE],
    ["the game moved on", LIVE, LATER],
    ["the game left for champion select", LIVE, CHAMP_SELECT],
  ])("is the new one when anything changed (%s)", async (_, first, second) => {
    const { after, fresh } = await twoRefreshes(first, second);
    expect(after).toBe(fresh);
  });
});
