import { describe, expect, it } from "vitest";
import {
  clean,
  championNameMap,
  normalizeChampSelect,
  normalizeLiveClientData,
  numericReading,
  riotIdOf,
  sameName,
} from "./leagueState";
import { CHAMP_SELECT_2024, CHAMP_SELECT_2025, leagueFixture, RANKED, SPECTATOR, VS_AI } from "../testing/fixtures";

type Json = ReturnType<typeof fixture>;
const fixture = leagueFixture;

// A fixture changed by the case at hand.
const changed = (name: string, change: (document: Json) => void): Json => {
  const document = fixture(name);
  change(document);
  return document;
};

const live = (document: unknown) => {
  const detection = normalizeLiveClientData(document);
  if (!detection.liveState) throw new Error(`no live state: ${detection.status}`);
  return { ...detection, liveState: detection.liveState };
};

describe("a ranked game in progress", () => {
  const detection = live(fixture(RANKED));

  it("takes the player's own figures from the active player and the matching entry", () => {
    expect(detection).toMatchObject({ gameContext: "live_game", status: "live_game" });
    const { allies, enemies, visibleEnemyItems, ...own } = detection.liveState;
    expect(own).toEqual({
      champion: "Zyra",
      role: "UTILITY",
      level: 13,
      kills: 3,
      deaths: 3,
      assists: 8,
      cs: 30,
      gameTimeSeconds: 1762,
      gameMode: "CLASSIC",
      mapName: "Map11",
      currentGold: 1605,
      health: { current: 1547, max: 1547 },
      summonerSpells: ["Flash", "Exhaust"],
      runes: ["Arcane Comet", "Manaflow Band", "Transcendence", "Scorch", "Taste of Blood", "Zombie Ward"],
      abilities: { Q: 1, W: 5, E: 5, R: 2 },
      items: ["Lost Chapter", "Refillable Potion", "Shard of True Ice", "Zhonya's Hourglass", "Sorcerer's Shoes", "Control Ward", "Oracle Lens"],
      recentEvents: ["Multikill", "ChampionKill", "ChampionKill", "Multikill", "Ace", "InhibKilled"],
      knownThreats: [],
    });
  });

  it("splits the other players into allies and enemies by team, in list order", () => {
    const { allies, enemies } = detection.liveState;
    expect(allies.map(({ champion }) => champion)).toEqual(["Jax", "Talon", "Kassadin", "Caitlyn"]);
    expect(enemies.map(({ champion }) => champion)).toEqual(["Renekton", "Viego", "Graves", "Miss Fortune", "Lux"]);
    expect(allies[1]).toEqual({
      champion: "Talon",
      role: "JUNGLE",
      items: ["Black Cleaver", "Goredrinker", "Serpent's Fang", "Executioner's Calling", "Ionian Boots of Lucidity", "Oracle Lens"],
      isBot: false,
    });
    expect(detection.liveState.visibleEnemyItems.slice(0, 8)).toEqual([
      "Goredrinker",
      "Black Cleaver",
      "Plated Steelcaps",
      "Doran's Blade",
      "Bramble Vest",
      "Ruby Crystal",
      "Stealth Ward",
      "Divine Sunderer",
    ]);
    expect(detection.liveState.visibleEnemyItems).toHaveLength(7 + 5 + 6 + 6 + 7);
  });

  it("lists no identity for summoner names without a tag line", () => {
    expect(detection.riotIdentities).toEqual([]);
  });

  it("is written with the record's key order and no null", () => {
    const text = JSON.stringify(detection.liveState);
    expect(text).not.toContain("null");
    expect(Object.keys(JSON.parse(text))).toEqual([
      "champion", "role", "level", "kills", "deaths", "assists", "cs", "gameTimeSeconds", "gameMode", "mapName",
      "currentGold", "health", "summonerSpells", "runes", "abilities", "items", "visibleEnemyItems", "allies",
      "enemies", "recentEvents", "knownThreats",
    ]);
  });
});

describe("a game against bots", () => {
  const detection = live(fixture(VS_AI));

  it("falls back to the first entry when the active name differs from every entry", () => {
    // The active player is "c4ldas#EU10" while its entry says "c4ldas"; the first entry is that player.
    expect(detection.liveState).toMatchObject({ champion: "Wukong", level: 18, kills: 16, deaths: 1, assists: 4, cs: 270 });
    expect(detection.liveState.health).toEqual({ current: 2701, max: 3623 });
    expect(detection.liveState.role).toBeUndefined();
  });

  it("marks bots, lists no bot identity, and keeps the last six events", () => {
    expect(detection.liveState.allies.every(({ isBot }) => isBot)).toBe(true);
    expect(detection.liveState.enemies).toHaveLength(5);
    expect(detection.riotIdentities).toEqual([]);
    expect(detection.liveState.recentEvents).toEqual(["ChampionKill", "TurretKilled", "TurretKilled", "ChampionKill", "InhibRespawned", "GameEnd"]);
  });

  it("takes a bot as the local player when the human entry is moved behind it", () => {
    const document = changed(VS_AI, (doc) => doc.allPlayers.push(doc.allPlayers.shift()));
    expect(live(document).liveState).toMatchObject({ champion: "Vladimir", level: 18, kills: 1 });
  });
});

describe("a spectated game", () => {
  it("takes the first entry without a Riot ID name and the entry's level, with no health, gold, runes or abilities", () => {
    const { liveState } = live(fixture(SPECTATOR));
    expect(liveState).toMatchObject({ champion: "Nasus", role: "TOP", level: 7, currentGold: 0, runes: [], abilities: {} });
    expect(liveState.health).toBeUndefined();
    expect(liveState.gameTimeSeconds).toBe(588);
    expect(liveState.recentEvents).toEqual(Array(6).fill("ChampionKill"));
  });
});

describe("documents that hold no game", () => {
  it.each([
    ["a list", [], "no_active_player"],
    ["an empty player list beside a complete active player", changed(RANKED, (doc) => (doc.allPlayers = [])), "no_active_player"],
    ["a number", 42, "out_of_game"],
    ["a text", "{}", "out_of_game"],
    ["null", null, "out_of_game"],
    ["a champion select snapshot", { champSelectSession: fixture(CHAMP_SELECT_2024) }, "no_active_player"],
  ])("%s gives %s", (_, document, status) => {
    expect(normalizeLiveClientData(document)).toEqual({ gameContext: "out_of_game", status });
  });
});

describe("live documents with odd values", () => {
  const zyra = (change: (doc: Json, zyra: Json) => void) =>
    live(changed(RANKED, (doc) => change(doc, doc.allPlayers[4]))).liveState;

  it("matches the active player ignoring letter case and surrounding blanks", () => {
    expect(zyra((doc) => (doc.activePlayer.summonerName = "  lugnutsk\t")).champion).toBe("Zyra");
  });

  it.each([
    ["an active level of 0 takes the entry's", (doc: Json) => (doc.activePlayer.level = 0), 13],
    ["both levels unset give 1", (doc: Json, own: Json) => ((doc.activePlayer.level = 0), delete own.level), 1],
    ["a text level is read as its number", (doc: Json) => (doc.activePlayer.level = " 9 "), 9],
  ])("level: %s", (_, change, level) => {
    expect(zyra((doc, own) => ((own.level = 13), change(doc, own))).level).toBe(level);
  });

  it("writes a level that is no number as null", () => {
    expect(JSON.parse(JSON.stringify(zyra((doc) => (doc.activePlayer.level = "high")))).level).toBeNull();
  });

  it.each([
    ["a maximum of 0", { currentHealth: 100, maxHealth: 0 }, undefined],
    ["no maximum", { currentHealth: 100 }, undefined],
    ["a current value above the maximum, not capped", { currentHealth: 900.9, maxHealth: 500.5 }, { current: 900, max: 500 }],
  ])("health with %s", (_, stats, health) => {
    expect(zyra((doc) => (doc.activePlayer.championStats = stats)).health).toEqual(health);
  });

  it("keeps six events chosen before nameless ones are dropped", () => {
    const events: { EventName?: string }[] = Array.from({ length: 10 }, (_, index) => ({ EventName: `E${index}` }));
    expect(zyra((doc) => (doc.events.Events = events)).recentEvents).toEqual(["E4", "E5", "E6", "E7", "E8", "E9"]);
    delete events[6].EventName;
    expect(zyra((doc) => (doc.events.Events = events)).recentEvents).toEqual(["E4", "E5", "E7", "E8", "E9"]);
  });

  it("keeps only Q, W, E and R among the abilities, a missing level reading 0", () => {
    const abilities = { Passive: { abilityLevel: 1 }, Q: { displayName: "Deadly Spines" }, X: { abilityLevel: 3 } };
    expect(zyra((doc) => (doc.activePlayer.abilities = abilities)).abilities).toEqual({ Q: 0 });
  });

  it("gives empty sides but still every human identity when the local entry has no team", () => {
    const detection = live(
      changed(RANKED, (doc) => {
        delete doc.allPlayers[4].team;
        doc.allPlayers[0].summonerName = "Redeclaw#EUW";
      }),
    );
    expect(detection.liveState).toMatchObject({ allies: [], enemies: [], visibleEnemyItems: [] });
    expect(detection.riotIdentities).toEqual([{ gameName: "Redeclaw", tagLine: "EUW" }]);
  });

  it("lists an identity once across letter case, leaves bots out, and keeps a bot's summary Riot ID", () => {
    const detection = live(
      changed(RANKED, (doc) => {
        Object.assign(doc.allPlayers[0], { riotIdGameName: "Rede", riotIdTagLine: "EUW" });
        Object.assign(doc.allPlayers[5], { riotIdGameName: "REDE", riotIdTagLine: "euw" });
        Object.assign(doc.allPlayers[6], { summonerName: "Bot#1", isBot: true });
      }),
    );
    expect(detection.riotIdentities).toEqual([{ gameName: "Rede", tagLine: "EUW" }]);
    expect(detection.liveState.enemies[1].riotId).toEqual({ gameName: "Bot", tagLine: "1" });
  });

  it.each([
    ["the events are not a list", (doc: Json) => (doc.events.Events = { 0: {} })],
    ["the general runes are not a list", (doc: Json) => (doc.activePlayer.fullRunes.generalRunes = "Arcane Comet")],
    ["a null entry comes before the match", (doc: Json) => doc.allPlayers.splice(1, 0, null)],
    ["a null entry follows the match while the local player has a team", (doc: Json) => doc.allPlayers.push(null)],
  ])("fails when %s", (_, change) => {
    expect(() => normalizeLiveClientData(changed(RANKED, change))).toThrow();
  });

  it("reads a null entry behind the match as nothing when the local player has no team", () => {
    const document = changed(RANKED, (doc) => (delete doc.allPlayers[4].team, doc.allPlayers.push(null, 7, "x")));
    expect(live(document).liveState.champion).toBe("Zyra");
  });
});

describe("Riot ID of a player entry", () => {
  it.each([
    [{ riotIdGameName: " Morrowfen ", riotIdTagLine: "NA1", summonerName: "x#y" }, { gameName: "Morrowfen", tagLine: "NA1" }],
    [{ riotIdGameName: "Morrowfen", riotIdTagLine: "", summonerName: "Morrowfen #NA1" }, { gameName: "Morrowfen", tagLine: "NA1" }],
    [{ summonerName: "a#b#c" }, undefined],
    [{ summonerName: "#NA1" }, undefined],
    [{ summonerName: "Morrowfen" }, undefined],
    [null, undefined],
  ])("%j gives %j", (entry, riotId) => {
    expect(riotIdOf(entry)).toEqual(riotId);
  });
});

describe("value rules", () => {
  it.each([
    [undefined, ""],
    [0, ""],
    [Number.NaN, ""],
    [false, ""],
    ["0", "0"],
    ["\uFEFF Zyra\u00A0\n", "Zyra"],
    [0.1 + 0.2, "0.30000000000000004"],
    [12, "12"],
    [true, "true"],
    [{}, ""],
  ])("the text of %j is %j", (value, text) => {
    expect(clean(value)).toBe(text);
  });

  it.each([
    [7.5, 7.5],
    [true, 1],
    [null, 0],
    [false, 0],
    ["", 0],
    ["  \t", 0],
    [" 12 ", 12],
    ["1e3", 1000],
    ["12 apples", Number.NaN],
    [undefined, Number.NaN],
  ])("the numeric reading of %j is %d", (value, number) => {
    expect(numericReading(value)).toBe(number);
  });

  it("compares names by their trimmed, lower-cased texts", () => {
    expect(sameName(" ÄRGER ", "ärger")).toBe(true);
    expect(sameName(undefined, "  ")).toBe(true);
    expect(sameName("a", "b")).toBe(false);
  });
});

const CHAMPION_SUMMARY = [
  { id: -1, name: "None", alias: "None" },
  { id: 0, name: "Zero" },
  { name: "No id" },
  { id: 7 },
  { id: 1, name: "Annie", alias: "Annie" },
  { id: "103", name: "", alias: "Ahri" },
  { id: 1, name: "Annie again" },
];

describe("champion name map", () => {
  it("keeps positive ids with a name or alias, the later of two names winning", () => {
    expect([...championNameMap(CHAMPION_SUMMARY)]).toEqual([
      [1, "Annie again"],
      [103, "Ahri"],
    ]);
    expect(championNameMap({ 1: "Annie" }).size).toBe(0);
  });
});

describe("champion select", () => {
  const snapshot = (session: unknown) => ({
    champSelectSession: session,
    championSummary: CHAMPION_SUMMARY,
    leagueClient: { lockfilePath: "/games/League/lockfile", source: "lockfile" },
  });

  it.each([CHAMP_SELECT_2024, CHAMP_SELECT_2025])("reads the one-player session %s", (name) => {
    const detection = normalizeChampSelect(snapshot(fixture(name)));
    expect(detection.gameContext).toBe("champ_select");
    expect(detection.status).toBe("champ_select");
    expect(JSON.stringify(detection.champSelectState)).toBe(
      JSON.stringify({
        localPlayerCellId: 0,
        phase: "BAN_PICK",
        myTeam: [{ cellId: 0, championId: 0, summonerId: fixture(name).myTeam[0].summonerId, isSelf: true }],
        theirTeam: [],
        bans: { myTeam: [], theirTeam: [] },
      }),
    );
  });

  it("names picked champions, marks only the local slot, and keeps negative bans", () => {
    const session = changed(CHAMP_SELECT_2024, (doc) => {
      doc.myTeam.push({ cellId: 1, championId: 103, position: "middle", summonerId: 0 });
      doc.theirTeam = [{ cellId: 5, championId: 1, assignedPosition: "top" }];
      doc.bans = { myTeamBans: [0, 17, -1, "x"], theirTeamBans: ["12"] };
      delete doc.timer;
      doc.phase = "FINALIZATION";
    });
    const state = normalizeChampSelect(snapshot(session)).champSelectState;
    expect(state).toMatchObject({
      phase: "FINALIZATION",
      myTeam: [{ cellId: 0, isSelf: true }, { cellId: 1, championId: 103, championName: "Ahri", assignedPosition: "middle" }],
      theirTeam: [{ cellId: 5, championId: 1, championName: "Annie again", assignedPosition: "top" }],
      bans: { myTeam: [17, -1], theirTeam: [12] },
    });
    expect(Object.keys(state!.myTeam[1])).not.toContain("isSelf");
    expect(Object.keys(state!.myTeam[1])).not.toContain("summonerId");
  });

  it.each([
    ["without a local slot, no slot is marked", { myTeam: [{ cellId: 0 }, { cellId: 3 }] }, undefined, [0, 3], [undefined, undefined]],
    ["a text cell id is not marked though it reads as 3", { localPlayerCellId: 3, myTeam: [{ cellId: "3" }] }, 3, [3], [undefined]],
    ["a local slot 0 marks the cell 0", { localPlayerCellId: 0, myTeam: [{ cellId: 1 }, { cellId: 0 }] }, 0, [1, 0], [undefined, true]],
    ["a negative local slot is left out", { localPlayerCellId: -1, myTeam: [{ cellId: 2 }] }, undefined, [2], [undefined]],
  ])("%s", (_, session, localPlayerCellId, cellIds, marks) => {
    const state = normalizeChampSelect(snapshot(session)).champSelectState!;
    expect(state.localPlayerCellId).toBe(localPlayerCellId);
    expect(state.myTeam.map(({ cellId }) => cellId)).toEqual(cellIds);
    expect(state.myTeam.map(({ isSelf }) => isSelf)).toEqual(marks);
  });

  it.each([
    ["a null session", null, "out_of_game"],
    ["a text session", "BAN_PICK", "out_of_game"],
    ["a Live Client Data document", undefined, "out_of_game"],
  ])("%s gives out of game", (_, session, status) => {
    expect(normalizeChampSelect(session === undefined ? fixture(RANKED) : snapshot(session))).toEqual({ gameContext: "out_of_game", status });
  });

  it("reads an empty session as a champion select with empty sides and bans", () => {
    expect(normalizeChampSelect(snapshot({})).champSelectState).toEqual({ myTeam: [], theirTeam: [], bans: { myTeam: [], theirTeam: [] } });
    expect(normalizeChampSelect(snapshot([])).gameContext).toBe("champ_select");
  });
});
