// Proactive observation in the desktop window: after the polling's refreshes the page posts the live
// state to the engine's observation path, at most once per 5000 ms, and shows what the engine emits.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { HELD_CLOCK, holdClock, leagueFixture as fixture, logLines, openFor, storeSettings, usePageUnderTest, withoutStamp } from "./harness.mjs";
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

// Runs in the page: notes the page's clock each time the page posts an observation.
function noteObservations() {
  const fetch = window.fetch.bind(window);
  window.__observedAt = [];
  window.fetch = (input, init) => {
    if (String(input).endsWith("/coach/observe")) window.__observedAt.push(Date.now());
    return fetch(input, init);
  };
}

// Opens the page for one test, under the stand-in shell unless `bridge` is false. With `heldClock`,
// the page's timers run only as the test runs its clock, and the page notes when it observes.
function openWindow(t, { leagueState, storage, bridge = true, heldClock = false }) {
  standIn.engine.requests.length = 0;
  return openFor(t, under.browser, `${under.server.origin}/#engineUrl=${encodeURIComponent(standIn.url)}&demoToken=tok-3`, {
    init: bridge ? [scriptedShell, { replies: { ...QUIET_START, get_league_state: { ok: true, value: leagueState } } }] : undefined,
    prepare: async (page) => {
      if (heldClock) await holdClock(page);
      if (heldClock) await page.addInitScript(noteObservations);
      await page.addInitScript(storeSettings, { useLiveState: "true", ...storage });
    },
  });
}

describe("proactive observation", () => {
  it("posts at once, then on the first tick at least 5000 ms later with the settings of the moment, and logs what is emitted", async (t) => {
    standIn.engine.answer = () => ({
      body: { emitted: true, answer: { shortAnswer: "Dragon in 30s." }, context: { riotStatus: "ranked", ruleCallouts: [{ id: "d", priority: "high", text: "Group for dragon." }] } },
    });
    const { page } = await openWindow(t, { leagueState: RANKED, storage: { proactiveCoach: "true", sessionId: "duo" }, heldClock: true });
    await waitUntil(() => observations().length === 1, 5000);
    // Every edit restarts the polling with an immediate tick; none of those may observe early.
    await page.getByLabel("Session ID").press("End");
    await page.getByLabel("Session ID").pressSequentially("-2");
    await page.clock.runFor(10_500);
    // Ticks at 2000 and 4000 are too early; the one at 6000 is the first at least 5000 ms on.
    assert.deepEqual((await page.evaluate(() => window.__observedAt)).map((at) => at - HELD_CLOCK), [0, 6000]);
    await waitUntil(() => observations().length === 2, 5000);
    const sent = observations();
    assert.deepEqual(sent.map(({ body }) => JSON.parse(body).sessionId), ["duo", "duo-2"]);
    assert.equal(sent[0].headers["x-quellmark-demo-token"], "tok-3");
    const payload = JSON.parse(sent[0].body);
    assert.deepEqual([payload.source, payload.question, payload.liveState.champion], ["quellmark_link", "proactive live-state observation", "Zyra"]);
    await page.waitForFunction(() => document.querySelectorAll(".log-feed > div:not(.muted)").length === 2);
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
