import { describe, expect, it } from "vitest";
import { CHAMP_SELECT_2024, leagueFixture, RANKED } from "../testing/fixtures";
import { normalizeChampSelect, normalizeLiveClientData } from "./leagueState";
import { observable, observationDue, observationPayload } from "./proactive";

const LIVE = normalizeLiveClientData(leagueFixture(RANKED));

describe("when an observation is due", () => {
  it.each([
    [1_700_000_000_000, 0, true],
    [10_000, 5_000, true],
    [10_000, 5_001, false],
    [10_000, 10_000, false],
    // The wall clock was set back past the last observation.
    [10_000, 60_000, true],
  ])("at %d after one at %d: %s", (now, last, due) => {
    expect(observationDue(now, last)).toBe(due);
  });
});

describe("what is observed", () => {
  it.each([
    ["a live game", LIVE, true],
    ["a pasted live game", { ...LIVE, status: "manual_live_game" as const }, true],
    ["a champion select", normalizeChampSelect({ champSelectSession: leagueFixture(CHAMP_SELECT_2024) }), false],
    ["a live context without a state", { gameContext: "live_game" as const }, false],
    ["no game", { gameContext: "out_of_game" as const }, false],
  ])("%s: %s", (_, detection, expected) => {
    expect(observable(detection)).toBe(expected);
  });

  it("carries the live state and who asks, as the desktop link, with the fixed question", () => {
    const detection = { ...LIVE, riotIdentities: [{ gameName: "Rede", tagLine: "EUW" }] };
    const payload = observationPayload({ sessionId: " duo ", userId: "friend-1", riotId: " Morrowfen#NA1 " }, detection);
    expect(Object.keys(payload)).toEqual([
      "sessionId", "userId", "source", "question", "gameContext", "cloudAudioMode", "riotIdentity", "riotIdentities", "liveState",
    ]);
    expect(payload).toMatchObject({
      sessionId: " duo ",
      source: "quellmark_link",
      question: "proactive live-state observation",
      gameContext: "live_game",
      riotIdentity: { riotId: "Morrowfen#NA1" },
      riotIdentities: [{ gameName: "Rede", tagLine: "EUW" }],
    });
    expect(payload.liveState).toBe(LIVE.liveState);
  });
});
