// The declared contract of what the Coach Engine receives: shapes, defaults and limits.
// Checkable declarations only: the page builds every value itself and never parses or defaults
// through them, so a value outside a limit is still sent as built.
import { z } from "zod";
import { CLOUD_AUDIO_MODES, COACH_SOURCES, GAME_CONTEXTS } from "./records";

export const RIOT_IDENTITY_MESSAGE = "riotIdentity requires riotId or gameName plus tagLine";
export const RIOT_IDENTITIES_LIMIT = 10;

const count = z.number().int().min(0);
const texts = z.array(z.string()).default([]);

export const gameContextSchema = z.enum(GAME_CONTEXTS);
export const cloudAudioModeSchema = z.enum(CLOUD_AUDIO_MODES);

export const riotIdentitySchema = z
  .object({
    riotId: z.string().min(3).max(80).optional(),
    gameName: z.string().min(1).max(40).optional(),
    tagLine: z.string().min(1).max(10).optional(),
  })
  .refine((identity) => identity.riotId !== undefined || (identity.gameName !== undefined && identity.tagLine !== undefined), {
    message: RIOT_IDENTITY_MESSAGE,
  });

export const riotIdentitiesSchema = z.array(riotIdentitySchema).max(RIOT_IDENTITIES_LIMIT);

export const playerSummarySchema = z.object({
  champion: z.string(),
  role: z.string().optional(),
  items: texts,
  isBot: z.boolean().optional(),
  summonerName: z.string().optional(),
  riotId: z.object({ gameName: z.string(), tagLine: z.string() }).optional(),
});

export const threatEntrySchema = z.object({
  champion: z.string(),
  location: z.string(),
  ageSeconds: z.number().min(0),
  confidence: z.enum(["confirmed", "likely", "uncertain"]).default("confirmed"),
});

export const liveStateSchema = z.object({
  champion: z.string().default("Unknown"),
  role: z.string().optional(),
  level: count.default(1),
  kills: count.default(0),
  deaths: count.default(0),
  assists: count.default(0),
  cs: count.default(0),
  gameTimeSeconds: z.number().min(0).default(0),
  gameMode: z.string().optional(),
  mapName: z.string().optional(),
  currentGold: z.number().min(0).optional(),
  health: z.object({ current: z.number().min(0), max: z.number().min(0) }).optional(),
  summonerSpells: texts,
  runes: texts,
  abilities: z.record(z.string(), count).default({}),
  items: texts,
  visibleEnemyItems: texts,
  allies: z.array(playerSummarySchema).default([]),
  enemies: z.array(playerSummarySchema).default([]),
  recentEvents: texts,
  knownThreats: z.array(threatEntrySchema).default([]),
});

export const champSelectCellSchema = z.object({
  cellId: count,
  championId: count.default(0),
  championName: z.string().optional(),
  assignedPosition: z.string().optional(),
  summonerId: count.optional(),
  isSelf: z.boolean().optional(),
});

export const champSelectStateSchema = z.object({
  localPlayerCellId: count.optional(),
  phase: z.string().optional(),
  myTeam: z.array(champSelectCellSchema).default([]),
  theirTeam: z.array(champSelectCellSchema).default([]),
  bans: z
    .object({ myTeam: z.array(count).default([]), theirTeam: z.array(count).default([]) })
    .default({ myTeam: [], theirTeam: [] }),
});

export const ruleCalloutSchema = z.object({
  id: z.string(),
  priority: z.enum(["low", "normal", "high"]).default("normal"),
  text: z.string().min(1).max(220),
});

export const minimapVisionSchema = z.object({
  kind: z.literal("minimap"),
  mimeType: z.literal("image/png"),
  imageBase64: z.string(),
  capturedAt: z.string(),
  crop: z.object({
    x: z.number().int(),
    y: z.number().int(),
    width: z.number().int().min(0),
    height: z.number().int().min(0),
    monitorIndex: z.number().int().min(0).optional(),
    scaleFactor: z.number().optional(),
  }),
});

export const coachPayloadSchema = z.object({
  sessionId: z.string().min(1),
  userId: z.string().min(1),
  source: z.enum(COACH_SOURCES).default("demo"),
  question: z.string().min(2).max(600),
  gameContext: gameContextSchema.default("out_of_game"),
  cloudAudioMode: cloudAudioModeSchema.default("none"),
  riotIdentity: riotIdentitySchema.optional(),
  riotIdentities: riotIdentitiesSchema.optional(),
  liveState: liveStateSchema.default(() => liveStateSchema.parse({})),
  champSelectState: champSelectStateSchema.default(() => champSelectStateSchema.parse({})),
  vision: minimapVisionSchema.optional(),
  // Filled on the engine's side, never by the page.
  riotContext: z.record(z.string(), z.unknown()).optional(),
  deterministicState: z.record(z.string(), z.unknown()).optional(),
  ruleCallouts: z.array(ruleCalloutSchema).default([]),
  requestedAt: z.iso.datetime().optional(),
});

export const coachDeliverySchema = z.object({
  id: z.string(),
  sessionId: z.string(),
  targetUserId: z.string(),
  delivery: z.enum(["discord_voice", "discord_text", "both"]).default("both"),
  shortAnswer: z.string(),
  fullAnswer: z.string(),
  priority: z.enum(["low", "normal", "high"]).default("normal"),
  createdAt: z.iso.datetime(),
});
