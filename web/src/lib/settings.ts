// The ten settings: their starting values and the forms in which page storage keeps them.
import type { MinimapRegionSetting } from "../contract/native";
import { defaultEngineUrl, defaultUseLiveState } from "./hostMode";
import type { LaunchParams, LocationLike } from "./launchParams";

export interface Settings {
  engineUrl: string;
  demoToken: string;
  sessionId: string;
  userId: string;
  riotId: string;
  useLiveState: boolean;
  proactiveCoach: boolean;
  manualLeagueJson: string;
  includeMinimapVision: boolean;
  minimapRegion: MinimapRegionSetting;
}

export type SettingKey = keyof Settings;

// The order in which the settings are written.
export const SETTING_KEYS: readonly SettingKey[] = [
  "engineUrl",
  "demoToken",
  "sessionId",
  "userId",
  "riotId",
  "useLiveState",
  "proactiveCoach",
  "manualLeagueJson",
  "includeMinimapVision",
  "minimapRegion",
];

// The one setting kept in session-scoped storage: it must not outlive the window's session.
export const SESSION_SCOPED_KEY: SettingKey = "demoToken";

export const DEFAULT_SESSION_ID = "demo-session";

export interface StorageLike {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

export function defaultMinimapRegion(): MinimapRegionSetting {
  return { x: 0, y: 0, width: 320, height: 320, monitorIndex: 0 };
}

// "friend-" and at most six base-36 characters of a random fraction.
export function makeUserId(random: () => number = Math.random): string {
  return `friend-${random().toString(36).slice(2, 8)}`;
}

// A stored region is used as parsed when it is a JSON object; anything else gives the default region.
export function parseStoredRegion(text: string | undefined): MinimapRegionSetting {
  if (text === undefined) return defaultMinimapRegion();
  try {
    const parsed: unknown = JSON.parse(text);
    if (typeof parsed === "object" && parsed !== null && !Array.isArray(parsed)) {
      return parsed as MinimapRegionSetting;
    }
  } catch {
    // Unparseable text falls through to the default.
  }
  return defaultMinimapRegion();
}

// A stored value is a non-empty text; a storage that refuses to be read counts as empty.
export function readStored(storage: StorageLike | undefined, key: string): string | undefined {
  try {
    return storage?.getItem(key) || undefined;
  } catch {
    return undefined;
  }
}

export interface StartingSources {
  launch: LaunchParams;
  persistent: StorageLike | undefined;
  session: StorageLike | undefined;
  location: Pick<LocationLike, "hostname">;
  injectedBridge: unknown;
  random?: () => number;
}

// The settings at the first render: launch parameter, then stored value, then default.
export function startingSettings({
  launch,
  persistent,
  session,
  location,
  injectedBridge,
  random = Math.random,
}: StartingSources): Settings {
  const stored = (key: SettingKey) => readStored(key === SESSION_SCOPED_KEY ? session : persistent, key);
  const storedSwitch = (key: SettingKey, absent: boolean) => {
    const text = stored(key);
    return text === undefined ? absent : text !== "false";
  };
  const injected = injectedBridge !== null && injectedBridge !== undefined;
  return {
    engineUrl: launch.engineUrl || stored("engineUrl") || defaultEngineUrl(location),
    demoToken: launch.demoToken || stored("demoToken") || "",
    sessionId: launch.sessionId || stored("sessionId") || DEFAULT_SESSION_ID,
    userId: stored("userId") || makeUserId(random),
    riotId: stored("riotId") || "",
    useLiveState: storedSwitch("useLiveState", defaultUseLiveState({ locationLike: location, nativeBridge: injectedBridge })),
    proactiveCoach: storedSwitch("proactiveCoach", injected),
    manualLeagueJson: stored("manualLeagueJson") || "",
    includeMinimapVision: stored("includeMinimapVision") === "true",
    minimapRegion: parseStoredRegion(stored("minimapRegion")),
  };
}

// The storage text of one setting.
export function storageForm(value: Settings[SettingKey]): string {
  if (typeof value === "boolean") return value ? "true" : "false";
  if (typeof value === "string") return value;
  return JSON.stringify(value);
}

// Writes all ten settings in their order; the demo token only into session-scoped storage.
// A storage that refuses a write throws, which stops the action that was saving.
export function writeSettings(settings: Settings, persistent: StorageLike, session: StorageLike): void {
  for (const key of SETTING_KEYS) {
    (key === SESSION_SCOPED_KEY ? session : persistent).setItem(key, storageForm(settings[key]));
  }
}
