import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { BROWSER_UNAVAILABLE_MESSAGE, NATIVE_UNAVAILABLE_MESSAGE } from "../lib/leagueDetection";
import type { BridgeLike } from "../shell/bridge";
import { CHAMP_SELECT_2024, leagueFixture, RANKED as RANKED_NAME } from "../testing/fixtures";
import { detectLeagueState } from "./detectLeagueState";

const RANKED = leagueFixture(RANKED_NAME);
const SESSION = leagueFixture(CHAMP_SELECT_2024);
const SNAPSHOT = { champSelectSession: SESSION, championSummary: [], leagueClient: { lockfilePath: "/l/lockfile", source: "lockfile" } };

const bridgeAnswering = (reply: () => Promise<unknown>): BridgeLike => ({ platform: "webkitgtk", getLeagueState: reply });
const detail = (text: string) => `${NATIVE_UNAVAILABLE_MESSAGE}native-desktop: ${text}`;

describe("through the desktop's command", () => {
  it.each<[string, () => Promise<unknown>, object]>([
    ["a running game", () => Promise.resolve(RANKED), { gameContext: "live_game", status: "live_game" }],
    ["a champion select", () => Promise.resolve(SNAPSHOT), { gameContext: "champ_select", status: "champ_select" }],
    ["a game document without players", () => Promise.resolve({ ...RANKED, allPlayers: [] }), { message: detail("no_active_player") }],
    ["null", () => Promise.resolve(null), { message: detail("out_of_game") }],
    ["a refusal with the command's text", () => Promise.reject("League Client lockfile not found; caused by: no such file"), { message: detail("League Client lockfile not found; caused by: no such file") }],
    ["a document that cannot be read", () => Promise.resolve({ ...RANKED, events: { Events: 5 } }), { message: detail("events.Events is not a list") }],
  ])("%s", async (_, reply, expected) => {
    const detection = await detectLeagueState({ nativeBridge: bridgeAnswering(reply), fetchImpl: () => Promise.reject(new Error("no page request")) });
    expect(detection).toMatchObject(expected);
    if (!("gameContext" in expected)) expect(detection).toMatchObject({ gameContext: "out_of_game", status: "native_desktop_unavailable_or_not_in_game" });
  });

  it("never makes a request of its own, even when the command fails", async () => {
    const requested: string[] = [];
    await detectLeagueState({
      nativeBridge: bridgeAnswering(() => Promise.reject("down")),
      fetchImpl: (url) => (requested.push(url), Promise.reject(new Error("unexpected"))),
    });
    expect(requested).toEqual([]);
  });
});

describe("through the page's own requests", () => {
  let server: Server;
  let base = "";
  beforeAll(async () => {
    server = createServer((request, response) => {
      const send = (status: number, body: string) => response.writeHead(status, { "content-type": "application/json" }).end(body);
      if (request.url === "/game") send(200, JSON.stringify(RANKED));
      else if (request.url === "/lobby") send(200, JSON.stringify({ ...RANKED, allPlayers: [] }));
      else if (request.url === "/text") send(200, "<html>not json</html>");
      else if (request.url === "/select") send(200, JSON.stringify(SNAPSHOT));
      else send(503, JSON.stringify(RANKED));
    });
    await new Promise<void>((done) => server.listen(0, "127.0.0.1", done));
    base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  });
  afterAll(() => new Promise<void>((done) => server.close(() => done())));

  it.each([
    ["a failing address then a game", ["/down", "/game"], "live_game"],
    ["an address that refuses the connection then a game", ["refused", "/game"], "live_game"],
    ["an error status, a text and a lobby", ["/down", "/text", "/lobby"], "browser_blocked_or_not_in_game"],
    ["a champion-select snapshot, which only the desktop can read", ["/select"], "browser_blocked_or_not_in_game"],
  ])("%s", async (_, paths, status) => {
    const endpoints = paths.map((path) => (path === "refused" ? "http://127.0.0.1:9/" : base + path));
    const detection = await detectLeagueState({ nativeBridge: null, endpoints });
    expect(detection.status).toBe(status);
    if (status !== "live_game") expect(detection.message).toBe(BROWSER_UNAVAILABLE_MESSAGE);
  });

  it("is taken with no bridge or a bridge without the command, asking with GET, cors and no-store", async () => {
    for (const nativeBridge of [null, { platform: "other" }]) {
      const inits: RequestInit[] = [];
      const fetchImpl = (url: string, init?: RequestInit) => (inits.push(init ?? {}), fetch(url, init));
      const detection = await detectLeagueState({ nativeBridge, fetchImpl, endpoints: [`${base}/game`] });
      expect(detection.liveState?.champion).toBe("Zyra");
      expect(inits).toEqual([{ method: "GET", mode: "cors", cache: "no-store" }]);
    }
  });
});
