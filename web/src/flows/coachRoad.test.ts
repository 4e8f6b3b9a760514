import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { startEngineStandIn } from "../../tests/browser/engineStandIn.mjs";
import type { MinimapVision } from "../contract/native";
import type { ReplyContext } from "../lib/coachPayload";
import { normalizeChampSelect, normalizeLiveClientData, type LeagueDetection } from "../lib/leagueState";
import type { Settings } from "../lib/settings";
import type { BridgeLike } from "../shell/bridge";
import { CHAMP_SELECT_2024, leagueFixture, MINIMAP_VISION as VISION, RANKED, testSettings } from "../testing/fixtures";
import { handleUtterance, submitTypedQuestion, type RoadDeps } from "./coachRoad";
import { captureMinimapIfEnabled } from "./minimapCapture";

const LIVE = normalizeLiveClientData(
  (() => {
    const document = leagueFixture(RANKED);
    document.allPlayers[0].summonerName = "Redeclaw#EUW";
    return document;
  })(),
);
const CHAMP_SELECT = normalizeChampSelect({ champSelectSession: leagueFixture(CHAMP_SELECT_2024) });
const REPLY = {
  answer: { shortAnswer: "Armor pen.", fullAnswer: "Armor pen: they stack armor." },
  timing: { totalMs: 812, adviceMs: 640 },
  context: { riotStatus: "ranked: Gold II", ruleCallouts: [{ id: "hp", priority: "high", text: "Back now." }] },
};

let standIn: Awaited<ReturnType<typeof startEngineStandIn>>;
beforeAll(async () => (standIn = await startEngineStandIn()));
afterAll(() => standIn.close());
beforeEach(() => {
  standIn.engine.requests.length = 0;
  standIn.engine.answer = () => ({ status: 200, body: REPLY });
});

const baseSettings = (): Settings => testSettings({ engineUrl: standIn.url, demoToken: " tok-1 " });

// A road over plain values: what it logged, showed and saved, and the engine requests it made.
function road({
  bridge = null as BridgeLike | null,
  settings = {} as Partial<Settings>,
  detection = { gameContext: "out_of_game" } as LeagueDetection,
  vision = null as MinimapVision | null,
  saveFails = false,
} = {}) {
  const lines: string[] = [];
  const shown: ReplyContext[] = [];
  const saved = { count: 0 };
  const refreshLeagueState = vi.fn(async () => detection);
  const captureMinimap = vi.fn(async () => vision);
  let now = 1000;
  const deps: RoadDeps = {
    bridge: () => bridge,
    settings: () => ({ ...baseSettings(), ...settings }),
    saveSettings: () => {
      if (saveFails) throw new Error("page storage is unavailable");
      saved.count += 1;
    },
    refreshLeagueState,
    captureMinimap,
    showReplyContext: (context) => shown.push(context),
    log: (line) => lines.push(line),
    clock: () => (now += 21.4),
  };
  const payloads = () => standIn.engine.requests.map(({ body }) => JSON.parse(body));
  return { deps, lines, shown, saved, refreshLeagueState, captureMinimap, payloads };
}

describe("a spoken phrase", () => {
  it.each(["coaching tips", "hey there", ""])("without the wake word (%j) is saved, heard, ignored and not sent", async (text) => {
    const { deps, lines, saved, refreshLeagueState, captureMinimap } = road();
    await handleUtterance(deps, text);
    expect(lines).toEqual([`heard: ${text}`, "ignored: wake word “coach” not found"]);
    expect(saved.count).toBe(1);
    expect(refreshLeagueState).not.toHaveBeenCalled();
    expect(captureMinimap).not.toHaveBeenCalled();
    expect(standIn.engine.requests).toEqual([]);
  });

  it("with the wake word is sent through the page's own request and answered in the log", async () => {
    const { deps, lines, shown, payloads } = road({ detection: LIVE });
    await handleUtterance(deps, " Coach should I build lethality or armor pen? ");
    expect(lines).toEqual([
      "heard:  Coach should I build lethality or armor pen? ",
      "minimap not attached: vision disabled",
      "sending to session duo-night: should I build lethality or armor pen?",
      "COACH SENT (21ms api=812ms advice=640ms): Armor pen. — Armor pen: they stack armor.",
    ]);
    expect(shown).toEqual([{ riotStatus: "ranked: Gold II", callouts: [{ id: "hp", priority: "high", text: "Back now." }] }]);
    expect(payloads()).toEqual([
      {
        sessionId: "duo-night",
        userId: "friend-i",
        source: "desktop_wake_word",
        question: "should I build lethality or armor pen?",
        gameContext: "live_game",
        cloudAudioMode: "none",
        riotIdentities: [{ gameName: "Redeclaw", tagLine: "EUW" }],
        liveState: JSON.parse(JSON.stringify(LIVE.liveState)),
      },
    ]);
    expect(standIn.engine.requests[0].headers["x-quellmark-demo-token"]).toBe("tok-1");
  });
});

describe("a typed question", () => {
  it("is sent whole, wake word included, after the field is emptied, without a heard line", async () => {
    const { deps, lines, payloads } = road({ detection: CHAMP_SELECT, settings: { riotId: " Morrowfen#NA1 " } });
    const order: string[] = [];
    const field = "  coach, ward where?  ";
    await submitTypedQuestion(deps, field, () => order.push(`cleared with ${standIn.engine.requests.length} requests`));
    expect(order).toEqual(["cleared with 0 requests"]);
    expect(lines[0]).toBe("asked: coach, ward where?");
    expect(lines).not.toContainEqual(expect.stringMatching(/^heard/));
    expect(payloads()[0]).toMatchObject({
      source: "desktop_text_question",
      question: "coach, ward where?",
      gameContext: "champ_select",
      riotIdentity: { riotId: "Morrowfen#NA1" },
      champSelectState: JSON.parse(JSON.stringify(CHAMP_SELECT.champSelectState)),
    });
  });

  it("of blanks does nothing", async () => {
    const { deps, lines, saved } = road();
    const cleared = vi.fn();
    await submitTypedQuestion(deps, " \t ", cleared);
    expect([lines, saved.count, cleared.mock.calls.length]).toEqual([[], 0, 0]);
  });
});

describe("through the desktop", () => {
  it("hands the request to send_coach_request and takes its reply, making no request of its own", async () => {
    const sendCoachRequest = vi.fn(async () => REPLY);
    const { deps, lines } = road({ bridge: { platform: "webkitgtk", sendCoachRequest }, settings: { demoToken: "  " } });
    await handleUtterance(deps, "coach: hi");
    expect(sendCoachRequest).toHaveBeenCalledWith({
      engineUrl: standIn.url,
      demoToken: "",
      payload: expect.objectContaining({ source: "quellmark_link", question: "hi" }),
    });
    expect(standIn.engine.requests).toEqual([]);
    expect(lines.at(-1)).toBe("COACH SENT (21ms api=812ms advice=640ms): Armor pen. — Armor pen: they stack armor.");
  });

  it("falls back to the page's own request with the same payload when the command is refused", async () => {
    const sendCoachRequest = vi.fn((_: unknown) => Promise.reject("401 bad token"));
    const { deps, lines, payloads } = road({ bridge: { platform: "webkitgtk", sendCoachRequest } });
    standIn.engine.answer = () => ({ status: 401, body: { message: "bad token" } });
    await handleUtterance(deps, "coach: hi");
    expect(lines.slice(-2)).toEqual([
      "native send failed, retrying with web fetch: 401 bad token",
      "send error: 401 unauthorized — paste the current demo token into the Demo Token field",
    ]);
    expect(payloads()).toEqual([JSON.parse(JSON.stringify((sendCoachRequest.mock.calls[0][0] as { payload: unknown }).payload))]);
  });

  it("sends as the desktop link also with a bridge that lacks the command", async () => {
    const { deps, payloads } = road({ bridge: { platform: "other" } });
    await handleUtterance(deps, "coach: hi");
    expect(payloads()[0].source).toBe("quellmark_link");
  });
});

describe("the page's own request", () => {
  it.each([
    ["an error status with a message", { status: 503, body: { message: "engine warming up", error: "busy" } }, "send error: 503 engine warming up"],
    ["an error status with an error", { status: 400, body: { error: "question too short" } }, "send error: 400 question too short"],
    ["an error status with neither", { status: 502, statusText: "Bad Gateway", body: "<html>" }, "send error: 502 Bad Gateway"],
    // Engines on HTTP/2 send no status text: the reason is then empty.
    ["an error status with neither and no status text", { status: 500, statusText: "", body: "" }, "send error: 500 "],
    ["an error status with an empty message and error and no status text", { status: 500, statusText: "", body: { message: "", error: "" } }, "send error: 500 "],
    ["an error status whose message is a number", { status: 400, statusText: "Bad Request", body: { message: 42, error: "bad payload" } }, "send error: 400 42"],
    ["an error status whose error is an object", { status: 429, statusText: "Too Many Requests", body: { error: { code: 7 } } }, "send error: 429 [object Object]"],
    ["an error status whose message is null", { status: 409, statusText: "Conflict", body: { message: null, error: "busy" } }, "send error: 409 busy"],
    ["an error status whose body is a list", { status: 503, statusText: "Service Unavailable", body: ["busy"] }, "send error: 503 Service Unavailable"],
    ["a success that is not JSON", { status: 200, body: "ok" }, "COACH SENT (21ms): No coach answer returned."],
    ["a reply without an answer", { status: 200, body: { timing: { totalMs: 5, adviceMs: 1 } } }, "COACH SENT (21ms api=5ms advice=1ms): No coach answer returned."],
  ])("ends %s with its line and shows no context", async (_, reply, line) => {
    standIn.engine.answer = () => reply;
    const { deps, lines, shown } = road();
    await handleUtterance(deps, "coach: hi");
    expect(lines.at(-1)).toBe(line);
    expect(shown).toEqual([]);
  });

  it("ends with the web view's text when no response comes", async () => {
    const { deps, lines } = road({ settings: { engineUrl: "http://127.0.0.1:9" } });
    await handleUtterance(deps, "coach: hi");
    expect(lines.at(-1)).toMatch(/^send error: \S/);
  });

  it("goes to the page's own origin when the engine address is empty", async () => {
    const { deps } = road({ settings: { engineUrl: "" } });
    const urls: string[] = [];
    deps.fetchImpl = async (url) => (urls.push(url), new Response("{}"));
    await handleUtterance(deps, "coach: hi");
    expect(urls).toEqual(["/coach/request"]);
  });
});

describe("the road's other steps", () => {
  it("attaches the minimap crop the capture gave", async () => {
    const { deps, lines, payloads } = road({ vision: VISION, settings: { includeMinimapVision: true } });
    await handleUtterance(deps, "coach: where is the jungler");
    expect(lines[1]).toBe("minimap attached: 300x280, base64 12 chars");
    expect(payloads()[0].vision).toEqual(VISION);
  });

  it("still sends the question when the settings cannot be saved", async () => {
    const { deps, lines, payloads } = road({ saveFails: true });
    await handleUtterance(deps, "coach: hi");
    expect(lines[0]).toBe("settings not saved: page storage is unavailable");
    expect(payloads()).toHaveLength(1);
  });

  it("lets two questions in quick succession both reach the engine", async () => {
    const { deps, lines } = road();
    standIn.engine.answer = ({ body }) => ({ status: 200, delayMs: JSON.parse(body).question === "first" ? 80 : 0, body: REPLY });
    await Promise.all([handleUtterance(deps, "coach: first"), handleUtterance(deps, "coach: second")]);
    expect(standIn.engine.requests.map(({ body }) => JSON.parse(body).question).sort()).toEqual(["first", "second"]);
    expect(lines.filter((line) => line.startsWith("sending to session"))).toHaveLength(2);
    expect(lines.filter((line) => line.startsWith("COACH SENT"))).toHaveLength(2);
  });
});

describe("the crop a request takes", () => {
  const capture = (includeMinimapVision: boolean, bridge: BridgeLike | null) => {
    const shown: MinimapVision[] = [];
    const logged: string[] = [];
    const saveSettings = vi.fn();
    const region = { x: 1, y: 2, width: 3, height: 4, monitorIndex: 0, note: "own member" };
    const result = captureMinimapIfEnabled(
      {
        bridge: () => bridge,
        settings: () => ({ includeMinimapVision, minimapRegion: region }),
        saveSettings,
        log: (line) => logged.push(line),
        hold: (vision) => shown.push(vision),
      },
      { silent: true },
    ).then((vision) => {
      // A request's capture writes no log lines of its own.
      expect(logged).toEqual([]);
      return vision;
    });
    return { result, shown, saveSettings, region };
  };

  it("is nothing, without saving, while vision is off", async () => {
    const { result, saveSettings } = capture(false, { captureMinimap: async () => VISION });
    expect(await result).toBeNull();
    expect(saveSettings).not.toHaveBeenCalled();
  });

  it("sends the region unchanged and shows the crop", async () => {
    const captureMinimap = vi.fn(async () => VISION);
    const { result, shown, region } = capture(true, { captureMinimap });
    expect(await result).toBe(VISION);
    expect(captureMinimap).toHaveBeenCalledWith(region);
    expect(shown).toEqual([VISION]);
  });

  it.each([
    ["without a bridge", null],
    ["when the capture is refused", { captureMinimap: () => Promise.reject("the region is larger than 1200 pixels") }],
  ])("is nothing %s", async (_, bridge) => {
    const { result, shown } = capture(true, bridge);
    expect(await result).toBeNull();
    expect(shown).toEqual([]);
  });
});
