import { describe, expect, it } from "vitest";
import { champSelectCell, champSelectState, liveState, playerSummary } from "./records";
import { champSelectStateSchema, liveStateSchema, playerSummarySchema, riotIdentitySchema, RIOT_IDENTITY_MESSAGE } from "./schemas";

const bareLiveState = () =>
  liveState({
    champion: "Unknown",
    role: "",
    level: 1,
    kills: 0,
    deaths: 0,
    assists: 0,
    cs: 0,
    gameTimeSeconds: 0,
    gameMode: undefined,
    mapName: null,
    currentGold: 0,
    health: undefined,
    summonerSpells: [],
    runes: [],
    abilities: {},
    items: [],
    visibleEnemyItems: [],
    allies: [],
    enemies: [],
    recentEvents: [],
  });

describe("writing contract records", () => {
  it("leaves absent fields out of a live state, never null, and keeps the table order", () => {
    const text = JSON.stringify(bareLiveState());
    expect(text).not.toContain("null");
    expect(Object.keys(JSON.parse(text))).toEqual([
      "champion",
      "level",
      "kills",
      "deaths",
      "assists",
      "cs",
      "gameTimeSeconds",
      "currentGold",
      "summonerSpells",
      "runes",
      "abilities",
      "items",
      "visibleEnemyItems",
      "allies",
      "enemies",
      "recentEvents",
      "knownThreats",
    ]);
    expect(JSON.parse(text)).toMatchObject({ currentGold: 0, knownThreats: [] });
  });

  it("writes a level that is not a number as null, and no other key as null", () => {
    const state = JSON.parse(JSON.stringify({ ...bareLiveState(), level: Number.NaN }));
    expect(state.level).toBeNull();
    expect(Object.entries(state).filter(([, value]) => value === null).map(([key]) => key)).toEqual(["level"]);
  });

  it("always carries isBot in a player summary and leaves an empty role out", () => {
    const human = playerSummary({ champion: "Ahri", role: "", items: ["Doran's Ring", "Doran's Ring"], isBot: false, riotId: null });
    expect(JSON.stringify(human)).toBe('{"champion":"Ahri","items":["Doran\'s Ring","Doran\'s Ring"],"isBot":false}');
    const named = playerSummary({ champion: "Garen", role: "TOP", items: [], isBot: true, riotId: { gameName: "A", tagLine: "B" } });
    expect(Object.keys(named)).toEqual(["champion", "role", "items", "isBot", "riotId"]);
  });

  it("writes isSelf only as true and leaves out a summoner id of 0", () => {
    const other = champSelectCell({ cellId: 3, championId: 0, championName: undefined, assignedPosition: "", summonerId: 0, isSelf: false });
    expect(JSON.stringify(other)).toBe('{"cellId":3,"championId":0}');
    const self = champSelectCell({ cellId: 0, championId: 103, championName: "Ahri", assignedPosition: "middle", summonerId: 42, isSelf: true });
    expect(JSON.stringify(self)).toBe('{"cellId":0,"championId":103,"championName":"Ahri","assignedPosition":"middle","summonerId":42,"isSelf":true}');
  });

  it("writes bans as two lists even when the session has none, and leaves a negative local cell out", () => {
    const state = champSelectState({ localPlayerCellId: -1, phase: "", myTeam: [], theirTeam: [] });
    expect(JSON.stringify(state)).toBe('{"myTeam":[],"theirTeam":[],"bans":{"myTeam":[],"theirTeam":[]}}');
    const banned = champSelectState({ localPlayerCellId: 2, phase: "BAN_PICK", myTeam: [], theirTeam: [], bans: { myTeam: [17, -1] } });
    expect(banned).toEqual({ localPlayerCellId: 2, phase: "BAN_PICK", myTeam: [], theirTeam: [], bans: { myTeam: [17, -1], theirTeam: [] } });
  });
});

describe("declared contract", () => {
  it("accepts the records the page builds in the ordinary case", () => {
    expect(liveStateSchema.safeParse(bareLiveState()).success).toBe(true);
    expect(playerSummarySchema.safeParse(playerSummary({ champion: "Ahri", items: [], isBot: false })).success).toBe(true);
    expect(champSelectStateSchema.safeParse(champSelectState({ myTeam: [], theirTeam: [] })).success).toBe(true);
  });

  it("declares defaults that the page's own records never rely on", () => {
    expect(liveStateSchema.parse({})).toMatchObject({ champion: "Unknown", level: 1, kills: 0, knownThreats: [] });
    expect(champSelectStateSchema.parse({}).bans).toEqual({ myTeam: [], theirTeam: [] });
  });

  it("declares limits that page values may break: the page still sends them as built", () => {
    const odd = { ...bareLiveState(), level: 2.5 };
    expect(liveStateSchema.safeParse(odd).success).toBe(false);
    const banned = champSelectState({ myTeam: [], theirTeam: [], bans: { myTeam: [-1] } });
    expect(champSelectStateSchema.safeParse(banned).success).toBe(false);
    expect(banned.bans.myTeam).toEqual([-1]);
  });

  it.each([
    [{ riotId: "Morrowfen#NA1" }, true],
    [{ gameName: "Morrowfen", tagLine: "NA1" }, true],
    [{ gameName: "Morrowfen" }, false],
    [{}, false],
  ])("checks the identity %j as %s", (identity, ok) => {
    const result = riotIdentitySchema.safeParse(identity);
    expect(result.success).toBe(ok);
    if (!result.success) expect(result.error.issues[0]?.message).toBe(RIOT_IDENTITY_MESSAGE);
  });
});
