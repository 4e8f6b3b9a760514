import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { startEngineStandIn } from "../../tests/browser/engineStandIn.mjs";
import type { ReplyContext } from "../lib/coachPayload";
import { normalizeChampSelect, normalizeLiveClientData, type LeagueDetection } from "../lib/leagueState";
import type { Settings } from "../lib/settings";
import { CHAMP_SELECT_2024, leagueFixture, RANKED, testSettings } from "../testing/fixtures";
import { startPolling } from "./leaguePolling";
import { observeProactively, type ObserverDeps } from "./proactiveObserver";

const LIVE = normalizeLiveClientData(leagueFixture(RANKED));
const CHAMP_SELECT = normalizeChampSelect({ champSelectSession: leagueFixture(CHAMP_SELECT_2024) });

// A blank token, and vision on: an observation carries neither.
const settingsWith = (engineUrl: string, changes: Partial<Settings> = {}): Settings =>
  testSettings({ engineUrl, demoToken: "  ", proactiveCoach: true, includeMinimapVision: true, ...changes });

function observer(settings: Settings, fetchImpl?: ObserverDeps["fetchImpl"]) {
  const lines: string[] = [];
  const shown: ReplyContext[] = [];
  const deps: ObserverDeps = {
    settings: () => settings,
    lastObservation: { current: 0 },
    showReplyContext: (context) => shown.push(context),
    log: (line) => lines.push(line),
    fetchImpl,
  };
  return { deps, lines, shown, observe: (detection: LeagueDetection) => observeProactively(deps, detection) };
}

describe("observations under the 2-second polling", () => {
  beforeEach(() => vi.useFakeTimers({ now: 1_700_000_000_000 }));
  afterEach(() => vi.useRealTimers());

  const poll = async (detection: LeagueDetection, settings: Settings, runFor: number) => {
    const sent: number[] = [];
    const start = Date.now();
    const { observe } = observer(settings, async () => (sent.push(Date.now() - start), new Response("{}")));
    const stop = startPolling(async () => detection, observe);
    await vi.advanceTimersByTimeAsync(runFor);
    stop();
    return sent;
  };

  it("go out on the first tick and then on the first tick at least 5000 ms after the last", async () => {
    expect(await poll(LIVE, settingsWith("http://engine"), 16_500)).toEqual([0, 6000, 12000]);
  });

  it.each([
    ["in champion select", CHAMP_SELECT, settingsWith("http://engine")],
    ["out of game", { gameContext: "out_of_game" } as LeagueDetection, settingsWith("http://engine")],
    ["with the proactive switch off", LIVE, settingsWith("http://engine", { proactiveCoach: false })],
  ])("never go out %s", async (_, detection, settings) => {
    expect(await poll(detection, settings, 20_000)).toEqual([]);
  });

  it("are held back the full interval by one that failed", async () => {
    const { deps, lines } = observer(settingsWith("http://engine"), () => Promise.reject(new TypeError("Failed to fetch")));
    await observeProactively(deps, LIVE);
    vi.advanceTimersByTime(4999);
    await observeProactively(deps, LIVE);
    expect(lines).toEqual(["proactive observer error: Failed to fetch"]);
  });
});

describe("one observation", () => {
  let standIn: Awaited<ReturnType<typeof startEngineStandIn>>;
  beforeAll(async () => (standIn = await startEngineStandIn()));
  afterAll(() => standIn.close());
  beforeEach(() => (standIn.engine.requests.length = 0));

  const observeOnce = async (reply: { status?: number; statusText?: string; body?: unknown }) => {
    standIn.engine.answer = () => reply;
    const run = observer(settingsWith(standIn.url));
    await run.observe(LIVE);
    return run;
  };

  it("posts the live state to the observation path without a blank token", async () => {
    await observeOnce({ body: {} });
    const [request] = standIn.engine.requests;
    expect(request.path).toBe("/coach/observe");
    expect(request.headers["x-quellmark-demo-token"]).toBeUndefined();
    const payload = JSON.parse(request.body);
    expect([payload.question, payload.gameContext, "vision" in payload]).toEqual(["proactive live-state observation", "live_game", false]);
  });

  it.each([
    ["an emitted answer is logged", { body: { emitted: true, answer: { shortAnswer: "Dragon in 30s." } } }, ["PROACTIVE COACH: Dragon in 30s."]],
    ["an emitted reply without answer says so", { body: { emitted: true } }, ["PROACTIVE COACH: No coach answer returned."]],
    ["nothing emitted leaves no line", { body: { emitted: false, answer: { shortAnswer: "quiet" } } }, []],
    ["a body that is not JSON leaves no line", { body: "ok" }, []],
    ["a refusal gives the body's message, without the status", { status: 401, body: { message: "bad token", error: "x" } }, ["proactive observer error: bad token"]],
    ["a refusal without message gives the error", { status: 500, body: { error: "engine down" } }, ["proactive observer error: engine down"]],
    ["a refusal with neither gives the status text", { status: 503, statusText: "Service Unavailable", body: "" }, ["proactive observer error: Service Unavailable"]],
    ["a refusal whose message is a number gives that number", { status: 400, statusText: "Bad Request", body: { message: 42 } }, ["proactive observer error: 42"]],
    ["a refusal with neither and no status text gives the status", { status: 500, statusText: "", body: {} }, ["proactive observer error: HTTP 500"]],
  ])("%s", async (_, reply, lines) => {
    expect((await observeOnce(reply)).lines).toEqual(lines);
  });

  it("shows the context of a reply that emitted nothing", async () => {
    const { shown, lines } = await observeOnce({ body: { emitted: false, context: { riotStatus: "", ruleCallouts: [{ id: "w", priority: "low", text: "Ward river." }] } } });
    expect(shown).toEqual([{ riotStatus: "none", callouts: [{ id: "w", priority: "low", text: "Ward river." }] }]);
    expect(lines).toEqual([]);
  });
});
