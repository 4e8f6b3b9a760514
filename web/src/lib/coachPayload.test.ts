import { describe, expect, it } from "vitest";
import type { MinimapVision } from "../contract/native";
import { coachPayloadSchema } from "../contract/schemas";
import {
  buildCoachPayload,
  coachRequestOf,
  coachSource,
  describeVisionAttachment,
  formatCoachAnswer,
  replyContext,
  settingIdentity,
  timingText,
  type PayloadFields,
} from "./coachPayload";
import { CHAMP_SELECT_2024, leagueFixture, MINIMAP_VISION as VISION, RANKED } from "../testing/fixtures";
import { normalizeChampSelect, normalizeLiveClientData } from "./leagueState";

const LIVE = normalizeLiveClientData(leagueFixture(RANKED));
const CHAMP_SELECT = normalizeChampSelect({ champSelectSession: leagueFixture(CHAMP_SELECT_2024) });

const BASE: PayloadFields = { sessionId: " demo-session ", userId: "friend-abc", source: "desktop_text_question", question: "ward where?" };

describe("coach payload", () => {
  it("writes the fixed keys first, in order, with the defaults", () => {
    expect(JSON.stringify(buildCoachPayload(BASE))).toBe(
      '{"sessionId":" demo-session ","userId":"friend-abc","source":"desktop_text_question","question":"ward where?","gameContext":"out_of_game","cloudAudioMode":"none"}',
    );
  });

  it("carries a live game with every optional key in order, and meets the declared contract", () => {
    const payload = buildCoachPayload({
      ...BASE,
      gameContext: "live_game",
      liveState: LIVE.liveState,
      champSelectState: CHAMP_SELECT.champSelectState,
      riotIdentity: { riotId: "Morrowfen#NA1" },
      riotIdentities: [{ gameName: "Rede", tagLine: "EUW" }],
      vision: VISION,
    });
    expect(Object.keys(payload)).toEqual([
      "sessionId", "userId", "source", "question", "gameContext", "cloudAudioMode", "riotIdentity", "riotIdentities", "liveState", "vision",
    ]);
    expect(payload.liveState).toBe(LIVE.liveState);
    expect(coachPayloadSchema.safeParse(payload).success).toBe(true);
  });

  it.each<[string, Partial<PayloadFields>, string[]]>([
    ["a champion select carries only its own state", { gameContext: "champ_select", liveState: LIVE.liveState, champSelectState: CHAMP_SELECT.champSelectState }, ["champSelectState"]],
    ["a live state out of game is left out", { liveState: LIVE.liveState }, []],
    ["a live context without a state carries none", { gameContext: "live_game" }, []],
    ["an empty Riot ID is left out", { riotIdentity: { riotId: "" } }, []],
    ["a game name without tag line is left out", { riotIdentity: { gameName: "Rede" } }, []],
    ["a game name with its tag line is kept", { riotIdentity: { gameName: "Rede", tagLine: "EUW" } }, ["riotIdentity"]],
    ["an empty identity list is left out", { riotIdentities: [] }, []],
    ["a vision of another kind is left out", { vision: { ...VISION, kind: "monitor-preview" } as unknown as MinimapVision }, []],
    ["a minimap vision is attached unlooked-at", { vision: { ...VISION, imageBase64: "" } }, ["vision"]],
  ])("%s", (_, fields, extra) => {
    expect(Object.keys(buildCoachPayload({ ...BASE, ...fields })).slice(6)).toEqual(extra);
  });

  it("sends a question the contract would refuse unchanged", () => {
    for (const question of ["?", "x".repeat(601)]) expect(buildCoachPayload({ ...BASE, question }).question).toBe(question);
  });
});

describe("what goes with the payload", () => {
  it.each([
    [true, "desktop_wake_word", "quellmark_link"],
    [true, "desktop_text_question", "quellmark_link"],
    [false, "desktop_wake_word", "desktop_wake_word"],
    [false, "desktop_text_question", "desktop_text_question"],
  ] as const)("with a bridge %s, a %s question goes as %s", (bridge, source, sent) => {
    expect(coachSource(bridge, source)).toBe(sent);
  });

  it.each([
    ["  Morrowfen#NA1 ", { riotId: "Morrowfen#NA1" }],
    [" \t ", undefined],
  ])("takes the Riot ID setting %j as %j", (setting, identity) => {
    expect(settingIdentity(setting)).toEqual(identity);
  });

  it("gives the desktop the engine address as typed and the token trimmed, always present", () => {
    const payload = buildCoachPayload(BASE);
    expect(coachRequestOf({ engineUrl: " http://engine/ ", demoToken: "  " }, payload)).toEqual({ engineUrl: " http://engine/ ", demoToken: "", payload });
  });
});

describe("minimap attachment line", () => {
  it.each<[boolean, MinimapVision | null, string]>([
    [true, VISION, "minimap attached: 300x280, base64 12 chars"],
    [false, VISION, "minimap attached: 300x280, base64 12 chars"],
    [true, { ...VISION, crop: { ...VISION.crop, width: 0 } }, "minimap attached: ?x280, base64 12 chars"],
    [true, { ...VISION, crop: undefined } as unknown as MinimapVision, "minimap attached: ?x?, base64 12 chars"],
    [true, { ...VISION, imageBase64: "" }, "minimap not attached: capture failed or returned no base64 image"],
    [true, null, "minimap not attached: capture failed or returned no base64 image"],
    [false, null, "minimap not attached: vision disabled"],
  ])("vision %s with %j", (includeMinimap, vision, line) => {
    expect(describeVisionAttachment({ includeMinimap, vision })).toBe(line);
  });
});

describe("reading the reply", () => {
  it.each([
    [{ shortAnswer: "Armor pen.", fullAnswer: "Build armor pen: they stack armor." }, "Armor pen. — Build armor pen: they stack armor."],
    [{ shortAnswer: "Same", fullAnswer: "Same" }, "Same"],
    [{ fullAnswer: "  only full  " }, "  only full  "],
    [{ shortAnswer: "only short", fullAnswer: "" }, "only short"],
    [{}, "No coach answer returned."],
    [undefined, "No coach answer returned."],
    ["an answer as text", "No coach answer returned."],
  ])("answer %j reads %j", (answer, line) => {
    expect(formatCoachAnswer(answer)).toBe(line);
  });

  it.each([
    [{ timing: { totalMs: 812, adviceMs: 640.5 } }, " api=812ms advice=640.5ms"],
    [{ timing: { totalMs: 812 } }, " api=812ms advice=?ms"],
    [{ timing: "fast" }, ""],
    [{}, ""],
    [null, ""],
  ])("timing of %j reads %j", (reply, text) => {
    expect(timingText(reply)).toBe(text);
  });

  it.each([
    ["no context", { answer: {} }, undefined],
    ["a context without callouts", { context: {} }, { riotStatus: "none", callouts: [] }],
    ["an empty Riot status", { context: { riotStatus: "", ruleCallouts: null } }, { riotStatus: "none", callouts: [] }],
    [
      "callouts as sent, odd entries made text or left out",
      {
        context: {
          riotStatus: "ranked: Gold II",
          ruleCallouts: [{ id: "low-hp", priority: "high", text: "Back now." }, null, "x", { id: 7, text: { html: "<b>" } }],
        },
      },
      {
        riotStatus: "ranked: Gold II",
        callouts: [
          { id: "low-hp", priority: "high", text: "Back now." },
          { id: "7", priority: "", text: "" },
        ],
      },
    ],
    ["a context that is a list", { context: [] }, undefined],
  ])("%s", (_, reply, context) => {
    expect(replyContext(reply)).toEqual(context);
  });
});
