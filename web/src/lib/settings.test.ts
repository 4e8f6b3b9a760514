import { describe, expect, it } from "vitest";
import { DEFAULT_ENGINE_URL } from "./buildSettings";
import {
  SETTING_KEYS,
  makeUserId,
  parseStoredRegion,
  startingSettings,
  writeSettings,
  type StartingSources,
  type StorageLike,
} from "./settings";

// A storage that records every write in order.
class MemoryStorage implements StorageLike {
  readonly items = new Map<string, string>();
  readonly writes: string[] = [];
  constructor(entries: Record<string, string> = {}) {
    for (const [key, value] of Object.entries(entries)) this.items.set(key, value);
  }
  getItem(key: string) {
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string) {
    this.writes.push(key);
    this.items.set(key, value);
  }
}

const noLaunch = { sessionId: "", demoToken: "", engineUrl: "" };

function start(overrides: Partial<StartingSources> = {}) {
  return startingSettings({
    launch: noLaunch,
    persistent: new MemoryStorage(),
    session: new MemoryStorage(),
    location: { hostname: "localhost" },
    injectedBridge: null,
    random: () => 0.123456789,
    ...overrides,
  });
}

describe("starting settings", () => {
  it("uses the defaults on a first start", () => {
    expect(start()).toEqual({
      engineUrl: DEFAULT_ENGINE_URL,
      demoToken: "",
      sessionId: "demo-session",
      userId: `friend-${(0.123456789).toString(36).slice(2, 8)}`,
      riotId: "",
      useLiveState: true,
      proactiveCoach: false,
      manualLeagueJson: "",
      includeMinimapVision: false,
      minimapRegion: { x: 0, y: 0, width: 320, height: 320, monitorIndex: 0 },
    });
  });

  it("lets a launch parameter win over the stored value without touching storage", () => {
    const persistent = new MemoryStorage({ sessionId: "stored-session", engineUrl: "http://stored.example" });
    const session = new MemoryStorage({ demoToken: "stored-token" });
    const settings = start({
      launch: { sessionId: "launched", demoToken: "launch-token", engineUrl: "" },
      persistent,
      session,
    });
    expect(settings).toMatchObject({ sessionId: "launched", demoToken: "launch-token", engineUrl: "http://stored.example" });
    expect(persistent.writes).toEqual([]);
    expect(persistent.getItem("sessionId")).toBe("stored-session");
  });

  it("treats an empty stored text as absent", () => {
    const persistent = new MemoryStorage({ sessionId: "", userId: "", useLiveState: "", includeMinimapVision: "" });
    expect(start({ persistent })).toMatchObject({ sessionId: "demo-session", userId: expect.stringMatching(/^friend-/), useLiveState: true });
  });

  it("reads the demo token from session-scoped storage only", () => {
    expect(start({ persistent: new MemoryStorage({ demoToken: "persisted" }) }).demoToken).toBe("");
    expect(start({ session: new MemoryStorage({ demoToken: "session" }) }).demoToken).toBe("session");
  });

  it.each([
    ["yes", true, false],
    ["false", false, false],
    ["true", true, true],
    ["TRUE", true, false],
    ["0", true, false],
  ])("reads the stored switch text %j as live %s, proactive %s, minimap %s", (text, onForLiveAndProactive, minimapOn) => {
    const persistent = new MemoryStorage({ useLiveState: text, proactiveCoach: text, includeMinimapVision: text });
    expect(start({ persistent })).toMatchObject({
      useLiveState: onForLiveAndProactive,
      proactiveCoach: onForLiveAndProactive,
      includeMinimapVision: minimapOn,
    });
  });

  it.each([
    ["localhost", null, true, false],
    ["app.quellmark.example", null, false, false],
    ["app.quellmark.example", { platform: "other" }, true, true],
    ["quellmark.localhost", { platform: "other" }, true, true],
  ])("without stored switches on %s with injected %j: live %s, proactive %s", (hostname, injectedBridge, live, proactive) => {
    expect(start({ location: { hostname }, injectedBridge })).toMatchObject({ useLiveState: live, proactiveCoach: proactive });
  });

  it("treats a storage that refuses to be read as empty", () => {
    const refusing: StorageLike = {
      getItem() {
        throw new Error("SecurityError");
      },
      setItem() {},
    };
    expect(start({ persistent: refusing, session: refusing }).sessionId).toBe("demo-session");
  });
});

describe("stored region", () => {
  const fallback = { x: 0, y: 0, width: 320, height: 320, monitorIndex: 0 };
  it.each(["null", "{broken", "[1,2]", "42", '"text"', undefined])("falls back to the default for %j", (text) => {
    expect(parseStoredRegion(text)).toEqual(fallback);
  });

  it("keeps a stored object exactly, unchecked, with its member order", () => {
    const text = '{"width":-5,"x":12.7,"mine":"kept","scaleFactor":1.5}';
    const region = parseStoredRegion(text);
    expect(JSON.stringify(region)).toBe(text);
  });
});

describe("user id", () => {
  it.each([0.123456789, 0.5, 0, 1e-10, 0.999999999999])("is at most 13 characters for %d", (fraction) => {
    const id = makeUserId(() => fraction);
    expect(id).toMatch(/^friend-[0-9a-z]{0,6}$/);
    expect(id.length).toBeLessThanOrEqual(13);
  });

  it("takes the characters after 0. of the base-36 form", () => {
    expect(makeUserId(() => 0.5)).toBe("friend-i");
  });
});

describe("writing settings", () => {
  it("writes the ten keys in order, the token only into session storage, in their storage forms", () => {
    const persistent = new MemoryStorage();
    const session = new MemoryStorage();
    const settings = {
      ...start(),
      demoToken: " secret ",
      useLiveState: false,
      includeMinimapVision: true,
      minimapRegion: { x: 5, y: 6, width: 7, height: 8, monitorIndex: 1, scaleFactor: 1.25 },
    };
    writeSettings(settings, persistent, session);
    expect(persistent.writes).toEqual(SETTING_KEYS.filter((key) => key !== "demoToken"));
    expect(session.writes).toEqual(["demoToken"]);
    expect(persistent.getItem("demoToken")).toBeNull();
    expect(session.getItem("demoToken")).toBe(" secret ");
    expect(persistent.getItem("useLiveState")).toBe("false");
    expect(persistent.getItem("proactiveCoach")).toBe("false");
    expect(persistent.getItem("includeMinimapVision")).toBe("true");
    expect(persistent.getItem("minimapRegion")).toBe('{"x":5,"y":6,"width":7,"height":8,"monitorIndex":1,"scaleFactor":1.25}');
  });

  it("round-trips every setting through storage", () => {
    const persistent = new MemoryStorage();
    const session = new MemoryStorage();
    const settings = {
      ...start(),
      riotId: " Morrowfen#NA1 ",
      manualLeagueJson: '{"a":1}',
      proactiveCoach: true,
      useLiveState: false,
      includeMinimapVision: true,
    };
    writeSettings(settings, persistent, session);
    expect(start({ persistent, session, random: () => 0.9 })).toEqual(settings);
  });
});
