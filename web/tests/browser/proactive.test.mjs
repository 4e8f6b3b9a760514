// Proactive observation in the desktop window: after the polling's refreshes the page posts the live
// state to the engine's observation path, at most once per 5000 ms, and shows what the engine emits.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { leagueFixture as fixture, logLines, openFor, storeSettings, usePageUnderTest, withoutStamp } from "./harness.mjs";
import { startEngineStandIn } from "./engineStandIn.mjs";
import { QUIET_START, scriptedShell } from "./scriptedShell.mjs";

const RANKED = fixture("allgamedata_ranked_classic_11.21_midgame_tabs.json");
const SNAPSHOT = { champSelectSession: fixture("champselect_custom_solo_banpick_2024.json"), championSummary: [], leagueClient: { lockfilePath: "/l", source: "lockfile" } };

const under = usePageUnderTest();
let standIn;
before(async () => (standIn = await startEngineStandIn()));
after(() => standIn?.close());

const observations = () => standIn.engine.requests.filter(({ path }) => path === "/coach/observe");
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
// Waits, at most `ms`, until `ready` holds.
async function waitUntil(ready, ms) {
  for (const end = Date.now() + ms; Date.now() < end; await sleep(50)) if (ready()) return;
  throw new Error(`not ready within ${ms} ms`);
}

// Opens the page for one test, under the stand-in shell unless `bridge` is false.
function openWindow(t, { leagueState, storage, bridge = true }) {
  standIn.engine.requests.length = 0;
  return openFor(t, under.browser, `${under.server.origin}/#engineUrl=${encodeURIComponent(standIn.url)}&demoToken=tok-3`, {
    init: bridge ? [scriptedShell, { replies: { ...QUIET_START, get_league_state: { ok: true, value: leagueState } } }] : undefined,
    prepare: (page) => page.addInitScript(storeSettings, { useLiveState: "true", ...storage }),
  });
}

describe("proactive observation", () => {
  it("posts at once, then at most once per 5000 ms with the settings of the moment, and logs what is emitted", async (t) => {
    standIn.engine.answer = () => ({
      body: { emitted: true, answer: { shortAnswer: "Dragon in 30s." }, context: { riotStatus: "ranked", ruleCallouts: [{ id: "d", priority: "high", text: "Group for dragon." }] } },
    });
    const { page } = await openWindow(t, { leagueState: RANKED, storage: { proactiveCoach: "true", sessionId: "duo" } });
    await waitUntil(() => observations().length === 1, 5000);
    const first = observations()[0].at;
    // Every edit restarts the polling with an immediate tick; none of those may observe early.
    await page.getByLabel("Session ID").press("End");
    await page.getByLabel("Session ID").pressSequentially("-2");
    await sleep(first + 10_500 - Date.now());
    const sent = observations();
    assert.equal(sent.length, 2, `observations at ${sent.map(({ at }) => at - first).join(", ")} ms`);
    assert.ok(sent[1].at - first >= 5000, `second after ${sent[1].at - first} ms`);
    assert.deepEqual(sent.map(({ body }) => JSON.parse(body).sessionId), ["duo", "duo-2"]);
    assert.equal(sent[0].headers["x-quellmark-demo-token"], "tok-3");
    const payload = JSON.parse(sent[0].body);
    assert.deepEqual([payload.source, payload.question, payload.liveState.champion], ["quellmark_link", "proactive live-state observation", "Zyra"]);
    const lines = (await logLines(page)).map(withoutStamp);
    assert.deepEqual(lines, ["PROACTIVE COACH: Dragon in 30s.", "PROACTIVE COACH: Dragon in 30s."]);
    assert.equal(await page.locator(".callout-item.high").textContent(), "Group for dragon.");
  });

  it("sends nothing in champion select, with the switch off, or without a bridge", async (t) => {
    const cases = [
      { leagueState: SNAPSHOT, storage: { proactiveCoach: "true" } },
      { leagueState: RANKED, storage: { proactiveCoach: "false" } },
      { leagueState: RANKED, storage: { proactiveCoach: "true", useLiveState: "true" }, bridge: false },
    ];
    for (const [index, setup] of cases.entries()) {
      const { page } = await openWindow(t, setup);
      await sleep(2500);
      assert.equal(observations().length, 0, `case ${index}`);
      assert.deepEqual(await logLines(page), [], `case ${index}`);
      await page.close();
    }
  });

  it("stops at once when the switch is turned off", async (t) => {
    standIn.engine.answer = () => ({ status: 401, body: { message: "bad token" } });
    const { page } = await openWindow(t, { leagueState: RANKED, storage: { proactiveCoach: "true" } });
    await waitUntil(() => observations().length === 1, 5000);
    await page.getByRole("checkbox", { name: /Proactive live coaching/ }).uncheck();
    await sleep(6500);
    assert.equal(observations().length, 1);
    assert.deepEqual((await logLines(page)).map(withoutStamp), ["proactive observer error: bad token"]);
  });
});
