// The records in which the page describes the player's League situation to the Coach Engine,
// and the builders that give each record its key order and leave absent fields out.
// The declared defaults and limits live in schemas.ts; the page never applies them.

import type { MinimapVision } from "./native";

export const GAME_CONTEXTS = ["out_of_game", "champ_select", "live_game"] as const;
export type GameContext = (typeof GAME_CONTEXTS)[number];

export const CLOUD_AUDIO_MODES = ["none", "wake_gated_request"] as const;
export type CloudAudioMode = (typeof CLOUD_AUDIO_MODES)[number];

export interface RiotId {
  gameName: string;
  tagLine: string;
}

// Either { riotId } from the setting or { gameName, tagLine } from a player of the game.
export type RiotIdentity = { riotId: string } | RiotId;

export interface PlayerSummary {
  champion: string;
  role?: string;
  items: string[];
  isBot: boolean;
  riotId?: RiotId;
}

export interface Health {
  current: number;
  max: number;
}

export type AbilityKey = "Q" | "W" | "E" | "R";

export interface ThreatEntry {
  champion: string;
  location: string;
  ageSeconds: number;
  confidence: "confirmed" | "likely" | "uncertain";
}

export interface LiveState {
  champion: string;
  role?: string;
  level: number;
  kills: number;
  deaths: number;
  assists: number;
  cs: number;
  gameTimeSeconds: number;
  gameMode?: string;
  mapName?: string;
  currentGold: number;
  health?: Health;
  summonerSpells: string[];
  runes: string[];
  abilities: Partial<Record<AbilityKey, number>>;
  items: string[];
  visibleEnemyItems: string[];
  allies: PlayerSummary[];
  enemies: PlayerSummary[];
  recentEvents: string[];
  knownThreats: ThreatEntry[];
}

export interface ChampSelectCell {
  cellId: number;
  championId: number;
  championName?: string;
  assignedPosition?: string;
  summonerId?: number;
  isSelf?: true;
}

export interface ChampSelectBans {
  myTeam: number[];
  theirTeam: number[];
}

export interface ChampSelectState {
  localPlayerCellId?: number;
  phase?: string;
  myTeam: ChampSelectCell[];
  theirTeam: ChampSelectCell[];
  bans: ChampSelectBans;
}

export type CalloutPriority = "low" | "normal" | "high";

// A rule callout from the Coach Engine, shown as it came.
export interface RuleCallout {
  id: string;
  priority: CalloutPriority;
  text: string;
}

// Copies fields in the given order, leaving out every absent one and every optional text that is empty.
// Nothing is ever written as null; a number that is not a number still is, by JSON's own rule.
function inOrder<T>(fields: Record<string, unknown>, order: readonly (keyof T & string)[]): T {
  const record: Record<string, unknown> = {};
  for (const key of order) {
    const value = fields[key];
    if (value === undefined || value === null || value === "") continue;
    record[key] = value;
  }
  return record as T;
}

type Fields<T, Optional extends keyof T> = Omit<T, Optional> & { [K in Optional]?: T[K] | null };

export function playerSummary(fields: Fields<PlayerSummary, "role" | "riotId">): PlayerSummary {
  return inOrder<PlayerSummary>(fields, ["champion", "role", "items", "isBot", "riotId"]);
}

export function liveState(
  fields: Fields<LiveState, "role" | "gameMode" | "mapName" | "health" | "knownThreats">,
): LiveState {
  return inOrder<LiveState>({ ...fields, knownThreats: fields.knownThreats ?? [] }, [
    "champion",
    "role",
    "level",
    "kills",
    "deaths",
    "assists",
    "cs",
    "gameTimeSeconds",
    "gameMode",
    "mapName",
    "currentGold",
    "health",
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
}

// isSelf is written only as true; a summoner id of 0 (or no number) means none.
export function champSelectCell(
  fields: Omit<ChampSelectCell, "championName" | "assignedPosition" | "summonerId" | "isSelf"> & {
    championName?: string | null;
    assignedPosition?: string | null;
    summonerId?: number | null;
    isSelf?: boolean | null;
  },
): ChampSelectCell {
  const { summonerId, isSelf } = fields;
  return inOrder<ChampSelectCell>(
    {
      ...fields,
      summonerId: summonerId && !Number.isNaN(summonerId) ? summonerId : undefined,
      isSelf: isSelf === true ? true : undefined,
    },
    ["cellId", "championId", "championName", "assignedPosition", "summonerId", "isSelf"],
  );
}

// bans always carries both lists.
export function champSelectState(
  fields: Omit<ChampSelectState, "localPlayerCellId" | "phase" | "bans"> & {
    localPlayerCellId?: number | null;
    phase?: string | null;
    bans?: Partial<ChampSelectBans>;
  },
): ChampSelectState {
  const { localPlayerCellId, bans } = fields;
  return inOrder<ChampSelectState>(
    {
      ...fields,
      localPlayerCellId: localPlayerCellId !== undefined && localPlayerCellId !== null && localPlayerCellId >= 0 ? localPlayerCellId : undefined,
      bans: { myTeam: bans?.myTeam ?? [], theirTeam: bans?.theirTeam ?? [] },
    },
    ["localPlayerCellId", "phase", "myTeam", "theirTeam", "bans"],
  );
}

// Where a coach question came from.
export const COACH_SOURCES = ["desktop_wake_word", "desktop_text_question", "quellmark_link", "discord_ask", "demo"] as const;
export type CoachSource = (typeof COACH_SOURCES)[number];

// The body the page sends to the Coach Engine. Keys in this order; a key that does not apply is left out.
export interface CoachPayload {
  sessionId: string;
  userId: string;
  source: CoachSource;
  question: string;
  gameContext: GameContext;
  cloudAudioMode: CloudAudioMode;
  riotIdentity?: RiotIdentity;
  riotIdentities?: RiotIdentity[];
  liveState?: LiveState;
  champSelectState?: ChampSelectState;
  vision?: MinimapVision;
}

// An answer delivered to a chat user; declared for the engine's side, never built by the page.
export interface CoachDelivery {
  id: string;
  sessionId: string;
  targetUserId: string;
  delivery: "discord_voice" | "discord_text" | "both";
  shortAnswer: string;
  fullAnswer: string;
  priority: CalloutPriority;
  createdAt: string;
}
