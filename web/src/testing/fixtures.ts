// Test data shared by the unit tests: the repository's League captures (tests/fixtures/league), a player's
// settings and a minimap crop.
import { readFileSync } from "node:fs";
import type { MinimapVision } from "../contract/native";
import type { Settings } from "../lib/settings";

export const RANKED = "allgamedata_ranked_classic_11.21_midgame_tabs.json";
export const VS_AI = "allgamedata_vs_ai_classic_gameend_98events.json";
export const SPECTATOR = "allgamedata_spectator_ranked_classic_11.21_tabs.json";
export const CHAMP_SELECT_2024 = "champselect_custom_solo_banpick_2024.json";
export const CHAMP_SELECT_2025 = "champselect_custom_solo_banpick_legacy_2025.json";

export const leagueFixtureText = (name: string): string =>
  readFileSync(new URL(`../../../tests/fixtures/league/${name}`, import.meta.url), "utf8");

// A fresh copy each time, so a test may change it.
export const leagueFixture = (name: string): Record<string, any> => JSON.parse(leagueFixtureText(name));

// A player's settings for the flows' tests: a live-state player with the proactive coach and vision off.
export const testSettings = (changes: Partial<Settings> = {}): Settings => ({
  engineUrl: "",
  demoToken: "",
  sessionId: "duo-night",
  userId: "friend-i",
  riotId: "",
  useLiveState: true,
  proactiveCoach: false,
  manualLeagueJson: "",
  includeMinimapVision: false,
  minimapRegion: { x: 0, y: 0, width: 320, height: 320, monitorIndex: 0 },
  ...changes,
});

export const MINIMAP_VISION: MinimapVision = {
  kind: "minimap",
  mimeType: "image/png",
  imageBase64: "iVBORw0KGgo=",
  capturedAt: "2025-05-15T08:06:38Z",
  crop: { x: 1600, y: 760, width: 300, height: 280, monitorIndex: 0 },
};
