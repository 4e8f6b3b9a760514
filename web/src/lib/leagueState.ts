// Turns the game's Live Client Data document and the League Client's champion-select snapshot into
// the records the page sends to the Coach Engine. Pure: reads only the keys named here.
import {
  champSelectCell,
  champSelectState,
  liveState,
  playerSummary,
  type AbilityKey,
  type ChampSelectCell,
  type GameContext,
  type LiveState,
  type ChampSelectState,
  type PlayerSummary,
  type RiotId,
} from "../contract/records";
import { field, isObject } from "./jsonField";

export type LeagueStatus =
  | "live_game"
  | "champ_select"
  | "out_of_game"
  | "no_active_player"
  | "native_desktop_unavailable_or_not_in_game"
  | "browser_blocked_or_not_in_game"
  | "manual_live_game"
  | "manual_out_of_game"
  | "invalid_manual_json";

// The result of one detection, of a pasted document, or of a refresh.
export interface LeagueDetection {
  gameContext: GameContext;
  status?: LeagueStatus;
  liveState?: LiveState;
  riotIdentities?: RiotId[];
  champSelectState?: ChampSelectState;
  message?: string;
}

const UNKNOWN_CHAMPION = "Unknown";
const ABILITY_KEYS: readonly AbilityKey[] = ["Q", "W", "E", "R"];
const RECENT_EVENT_COUNT = 6;

// Missing, null, false, 0, not-a-number and the empty text carry nothing; everything else does,
// among them "0", a text of blanks, an empty list and an empty object.
export function isSet(value: unknown): boolean {
  return !(value === undefined || value === null || value === false || value === 0 || value === "" || Number.isNaN(value));
}

// The first value that is set, else the last one.
export function firstSet(...values: unknown[]): unknown {
  return values.find(isSet) ?? values[values.length - 1];
}

// White space at both ends: JavaScript's own set (spaces, line breaks, the byte-order mark, every
// Unicode space separator) and the next-line control, which Unicode also counts as white space.
const EDGE_SPACE = /^[\s\u0085]+|[\s\u0085]+$/g;

export function trimWhite(text: string): string {
  return text.replace(EDGE_SPACE, "");
}

// The text of a value, without surrounding white space. A list or an object has no text.
export function clean(value: unknown): string {
  if (!isSet(value)) return "";
  if (typeof value === "string") return trimWhite(value);
  if (typeof value === "number" || typeof value === "boolean") return String(value);
  return "";
}

// A number as is, true as 1, nothing or blanks as 0, a numeric text as its number, else not-a-number.
export function numericReading(value: unknown): number {
  if (typeof value === "number") return value;
  if (value === true) return 1;
  if (value === null || value === false) return 0;
  if (typeof value === "string") {
    const text = trimWhite(value);
    return text === "" ? 0 : Number(text);
  }
  return Number.NaN;
}

// The list test passes only for lists (the object test for lists too).
const listOf = (value: unknown): readonly unknown[] => (Array.isArray(value) ? value : []);

// A value that must be a list when it is set; the caller treats anything else as an unreadable document.
function requiredList(value: unknown, what: string): readonly unknown[] {
  if (!isSet(value)) return [];
  if (!Array.isArray(value)) throw new TypeError(`${what} is not a list`);
  return value;
}

const nonEmpty = (texts: string[]): string[] => texts.filter((text) => text !== "");

export function sameName(a: unknown, b: unknown): boolean {
  return clean(a).toLowerCase() === clean(b).toLowerCase();
}

export function itemNames(items: unknown): string[] {
  return nonEmpty(listOf(items).map((item) => clean(firstSet(field(item, "displayName"), field(item, "name")))));
}

// The Riot ID fields when both are there, else a summoner name of the form "name#tag".
export function riotIdOf(entry: unknown): RiotId | undefined {
  const gameName = clean(field(entry, "riotIdGameName"));
  const tagLine = clean(field(entry, "riotIdTagLine"));
  if (gameName && tagLine) return { gameName, tagLine };
  const parts = clean(field(entry, "summonerName")).split("#").map(trimWhite);
  if (parts.length === 2 && parts[0] && parts[1]) return { gameName: parts[0], tagLine: parts[1] };
  return undefined;
}

export function summarizePlayer(entry: unknown): PlayerSummary {
  return playerSummary({
    champion: clean(field(entry, "championName")) || UNKNOWN_CHAMPION,
    role: clean(field(entry, "position")),
    items: itemNames(field(entry, "items")),
    isBot: isSet(field(entry, "isBot")),
    riotId: riotIdOf(entry),
  });
}

export function spellNames(entry: unknown): string[] {
  const spells = field(entry, "summonerSpells");
  return nonEmpty(
    ["summonerSpellOne", "summonerSpellTwo"].map((slot) => clean(field(field(spells, slot), "displayName"))),
  );
}

export function runeNames(active: unknown): string[] {
  const runes = requiredList(field(field(active, "fullRunes"), "generalRunes"), "fullRunes.generalRunes");
  return nonEmpty(runes.map((rune) => clean(field(rune, "displayName"))));
}

export function abilityLevels(active: unknown): Partial<Record<AbilityKey, number>> {
  const abilities = field(active, "abilities");
  const levels: Partial<Record<AbilityKey, number>> = {};
  for (const key of ABILITY_KEYS) {
    const ability = field(abilities, key);
    if (isSet(ability)) levels[key] = numericReading(firstSet(field(ability, "abilityLevel"), 0));
  }
  return levels;
}

// The last six events, oldest first; the six are chosen before nameless ones are dropped.
export function recentEventNames(document: unknown): string[] {
  const events = requiredList(field(field(document, "events"), "Events"), "events.Events");
  return nonEmpty(events.slice(-RECENT_EVENT_COUNT).map((event) => clean(field(event, "EventName"))));
}

export function championNameMap(summary: unknown): Map<number, string> {
  const names = new Map<number, string>();
  for (const champion of listOf(summary)) {
    const id = numericReading(field(champion, "id"));
    const name = clean(firstSet(field(champion, "name"), field(champion, "alias")));
    if (Number.isFinite(id) && id > 0 && name) names.set(id, name);
  }
  return names;
}

export function toChampSelectCell(cell: unknown, names: ReadonlyMap<number, string>, localCellId: number): ChampSelectCell {
  const championId = numericReading(firstSet(field(cell, "championId"), 0));
  const rawCellId = field(cell, "cellId");
  return champSelectCell({
    cellId: numericReading(firstSet(rawCellId, 0)),
    championId,
    championName: names.get(championId),
    assignedPosition: clean(firstSet(field(cell, "assignedPosition"), field(cell, "position"))),
    summonerId: numericReading(firstSet(field(cell, "summonerId"), 0)),
    // Only a cell id that is a number in the snapshot marks the player's own slot.
    isSelf: typeof rawCellId === "number" && rawCellId === localCellId,
  });
}

const OUT_OF_GAME: LeagueDetection = { gameContext: "out_of_game", status: "out_of_game" };

// Ban ids in order, without the zeros and the values that are no number.
function banIds(value: unknown): number[] {
  return listOf(value)
    .map(numericReading)
    .filter((id) => id !== 0 && !Number.isNaN(id));
}

export function normalizeChampSelect(snapshot: unknown): LeagueDetection {
  const session = field(snapshot, "champSelectSession");
  if (!isSet(session) || !isObject(session)) return { ...OUT_OF_GAME };
  const names = championNameMap(field(snapshot, "championSummary"));
  const rawLocal = field(session, "localPlayerCellId");
  // Here 0 is a slot like any other; only a missing id means "no local slot".
  const localCellId = rawLocal === undefined || rawLocal === null ? -1 : numericReading(rawLocal);
  const cells = (side: unknown) => listOf(side).map((cell) => toChampSelectCell(cell, names, localCellId));
  const bans = field(session, "bans");
  return {
    gameContext: "champ_select",
    status: "champ_select",
    champSelectState: champSelectState({
      localPlayerCellId: localCellId,
      phase: clean(firstSet(field(field(session, "timer"), "phase"), field(session, "phase"))),
      myTeam: cells(field(session, "myTeam")),
      theirTeam: cells(field(session, "theirTeam")),
      bans: { myTeam: banIds(field(bans, "myTeamBans")), theirTeam: banIds(field(bans, "theirTeamBans")) },
    }),
  };
}

// A null entry cannot be read; the caller treats the document as unreadable.
function entryAt(players: readonly unknown[], index: number): unknown {
  const entry = players[index];
  if (entry === null) throw new TypeError(`allPlayers[${index}] is null`);
  return entry;
}

// The first entry named like the active player, else the first entry.
function localEntryIndex(players: readonly unknown[], activeName: string): number {
  for (let index = 0; index < players.length; index += 1) {
    const entry = entryAt(players, index);
    if (sameName(field(entry, "summonerName"), activeName) || sameName(field(entry, "riotIdGameName"), activeName)) return index;
  }
  return 0;
}

// Humans only, without a second identity that differs from an earlier one only in letter case.
function riotIdentitiesOf(players: readonly unknown[]): RiotId[] {
  const identities: RiotId[] = [];
  for (const entry of players) {
    if (isSet(field(entry, "isBot"))) continue;
    const identity = riotIdOf(entry);
    const fullName = (id: RiotId) => `${id.gameName}#${id.tagLine}`;
    if (identity && !identities.some((known) => sameName(fullName(known), fullName(identity)))) identities.push(identity);
  }
  return identities;
}

export function normalizeLiveClientData(document: unknown): LeagueDetection {
  if (!isSet(document) || !isObject(document)) return { ...OUT_OF_GAME };
  const players = listOf(field(document, "allPlayers"));
  const active = field(document, "activePlayer");
  const activeName = clean(firstSet(field(active, "summonerName"), field(active, "riotIdGameName")));
  if (players.length === 0) return { gameContext: "out_of_game", status: "no_active_player" };

  const localIndex = localEntryIndex(players, activeName);
  const local = players[localIndex];
  const localTeam = field(local, "team");
  const allies: unknown[] = [];
  const enemies: unknown[] = [];
  if (isSet(localTeam)) {
    players.forEach((_, index) => {
      const entry = entryAt(players, index);
      const team = field(entry, "team");
      if (index !== localIndex && team === localTeam) allies.push(entry);
      else if (isSet(team) && team !== localTeam) enemies.push(entry);
    });
  }

  const scores = field(local, "scores");
  const stats = field(active, "championStats");
  const gameData = field(document, "gameData");
  const score = (...keys: string[]) => numericReading(firstSet(...keys.map((key) => field(scores, key)), 0));
  const maxHealth = numericReading(firstSet(field(stats, "maxHealth"), 0));

  return {
    gameContext: "live_game",
    liveState: liveState({
      champion: clean(firstSet(field(local, "championName"), field(active, "championName"))) || UNKNOWN_CHAMPION,
      role: clean(field(local, "position")),
      level: numericReading(firstSet(field(active, "level"), field(local, "level"), 1)),
      kills: score("kills"),
      deaths: score("deaths"),
      assists: score("assists"),
      cs: score("creepScore", "cs"),
      gameTimeSeconds: Math.floor(numericReading(firstSet(field(gameData, "gameTime"), 0))),
      gameMode: clean(field(gameData, "gameMode")),
      mapName: clean(field(gameData, "mapName")),
      currentGold: Math.floor(numericReading(firstSet(field(active, "currentGold"), 0))),
      health:
        maxHealth > 0
          ? { current: Math.floor(numericReading(firstSet(field(stats, "currentHealth"), 0))), max: Math.floor(maxHealth) }
          : undefined,
      summonerSpells: spellNames(local),
      runes: runeNames(active),
      abilities: abilityLevels(active),
      items: itemNames(field(local, "items")),
      visibleEnemyItems: enemies.flatMap((enemy) => itemNames(field(enemy, "items"))),
      allies: allies.map(summarizePlayer),
      enemies: enemies.map(summarizePlayer),
      recentEvents: recentEventNames(document),
    }),
    riotIdentities: riotIdentitiesOf(players),
    status: "live_game",
  };
}
