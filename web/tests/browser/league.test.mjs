// League detection in the page: the desktop window's 2-second polling through get_league_state, the
// buttons, the pasted document, and the browser's own requests to the game's Live Client Data addresses.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { HELD_CLOCK, holdClock, launchChromium, leagueFixtureText as fixtureText, logLines, openFor, stringsKept, usePageUnderTest, withoutStamp } from "./harness.mjs";
import { startLiveClientStandIn } from "./liveClientStandIn.mjs";
import { posted, QUIET_START, scriptedShell, setReply } from "./scriptedShell.mjs";

const RANKED_TEXT = fixtureText("allgamedata_ranked_classic_11.21_midgame_tabs.json");
const RANKED = JSON.parse(RANKED_TEXT);
const VS_AI = JSON.parse(fixtureText("allgamedata_vs_ai_classic_gameend_98events.json"));
const SESSION_TEXT = fixtureText("champselect_custom_solo_banpick_2024.json");
const SNAPSHOT = {
  champSelectSession: JSON.parse(SESSION_TEXT),
  championSummary: [{ id: 1, name: "Annie", alias: "Annie" }],
  leagueClient: { lockfilePath: "/games/League/lockfile", source: "lockfile" },
};
const LIVE_ADDRESS = "https://127.0.0.1:2999/liveclientdata/allgamedata";
const NATIVE_MESSAGE =
  "Native desktop League detection could not read Live Client Data. Start League Practice Tool or a real game, then retry. Details: native-desktop: ";
const BROWSER_MESSAGE =
  "Could not read League from the browser. Open the local League API once, accept/continue past the local certificate warning if shown, then return here and retry. If it still fails, the browser is blocking public-site-to-localhost access.";

const under = usePageUnderTest();

const leagueCard = (page) => page.locator(".tactical-card", { hasText: "League State" }).locator(".card-value");
const waitForCard = (page, text) =>
  page.waitForFunction(
    (expected) => [...document.querySelectorAll(".tactical-card")].some((card) => card.querySelector(".card-value")?.textContent === expected),
    text,
    { timeout: 5000 },
  );
const pause = (page, ms) => page.evaluate((wait) => new Promise((done) => setTimeout(done, wait)), ms);
const messages = async (page) => (await logLines(page)).map(withoutStamp);

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// With `heldClock`, the page's timers run only as the test runs its clock.
const openInWindow = (t, leagueReply, { heldClock = false } = {}) =>
  openFor(t, under.browser, `${under.server.origin}/`, {
    init: [scriptedShell, { replies: { ...QUIET_START, get_league_state: leagueReply, open_league_api: { ok: true, value: null } } }],
    prepare: heldClock ? holdClock : undefined,
  });

describe("league detection in the desktop window", () => {
  it("polls get_league_state every 2000 ms and shows the live game without a log line", async (t) => {
    const { page } = await openInWindow(t, { ok: true, value: RANKED }, { heldClock: true });
    await waitForCard(page, "Zyra L13");
    await page.clock.runFor(4300);
    const calls = await posted(page, "get_league_state");
    assert.deepEqual(calls.map(({ at }) => at - HELD_CLOCK), [0, 2000, 4000]);
    assert.ok(calls.every(({ args }) => JSON.stringify(args) === "{}"));
    assert.deepEqual(await messages(page), []);
  });

  it("follows the desktop from a game to a champion select to a refused command", async (t) => {
    const { page } = await openInWindow(t, { ok: true, value: RANKED });
    await waitForCard(page, "Zyra L13");
    await setReply(page, "get_league_state", { ok: true, value: SNAPSHOT });
    await waitForCard(page, "Champ select BAN_PICK");
    await setReply(page, "get_league_state", { ok: false, error: "League Client lockfile not found" });
    await waitForCard(page, "native desktop unavailable / not in game");
    assert.deepEqual(await messages(page), []);
    await page.getByRole("button", { name: "Check League state" }).click();
    await page.locator(".log-feed > div:not(.muted)").first().waitFor();
    assert.deepEqual(await messages(page), [`League state unavailable: ${NATIVE_MESSAGE}League Client lockfile not found`]);
  });

  it("logs the game and the champion select when the button is pressed", async (t) => {
    const { page } = await openInWindow(t, [{ ok: true, value: RANKED }]);
    await waitForCard(page, "Zyra L13");
    await page.getByRole("button", { name: "Check League state" }).click();
    await page.locator(".log-feed > div:not(.muted)").first().waitFor();
    await setReply(page, "get_league_state", { ok: true, value: SNAPSHOT });
    await page.getByRole("button", { name: "Check League state" }).click();
    await page.waitForFunction(() => document.querySelectorAll(".log-feed > div:not(.muted)").length === 2);
    assert.deepEqual(await messages(page), ["Champ select: BAN_PICK; your team hover", "League state: Zyra level 13, 3/3/8, 30 CS"]);
  });

  it("stops polling when live detection is switched off; the button then shows disabled and calls nothing", async (t) => {
    const { page } = await openInWindow(t, { ok: true, value: RANKED });
    await waitForCard(page, "Zyra L13");
    await page.getByRole("checkbox", { name: /Native desktop League detection/ }).uncheck();
    const before = (await posted(page, "get_league_state")).length;
    await page.getByRole("button", { name: "Check League state" }).click();
    await waitForCard(page, "disabled");
    await pause(page, 2500);
    assert.equal((await posted(page, "get_league_state")).length, before);
    assert.deepEqual(await messages(page), []);
  });

  it("starts an immediate refresh for every character typed into the Coach Engine URL", async (t) => {
    // The page's clock stands still, so that no regular tick plays a part in the count.
    const { page } = await openInWindow(t, { ok: true, value: RANKED }, { heldClock: true });
    await waitForCard(page, "Zyra L13");
    const field = page.getByLabel("Coach Engine URL");
    const before = (await posted(page, "get_league_state")).length;
    await field.press("End");
    await field.pressSequentially("abc");
    await page.waitForFunction((count) => window.__shell.posted.filter((m) => m.cmd === "get_league_state").length >= count, before + 3);
    await sleep(300);
    assert.equal((await posted(page, "get_league_state")).length - before, 3);
  });

  it("opens the live-data address through the desktop without a tab of its own", async (t) => {
    const { context, page } = await openInWindow(t, { ok: true, value: RANKED });
    await waitForCard(page, "Zyra L13");
    await page.getByRole("button", { name: "Open local League API" }).click();
    await page.locator(".log-feed > div:not(.muted)").first().waitFor();
    await pause(page, 300);
    assert.deepEqual(await messages(page), ["opened local League API in system browser"]);
    assert.equal(context.pages().length, 1);
    assert.equal((await posted(page, "open_league_api")).length, 1);
  });
});

describe("a long game in the desktop window", () => {
  it("keeps nothing of past polls while the game on the screen stays the same", async (t) => {
    const { page } = await openFor(t, under.browser, `${under.server.origin}/`, {
      prepare: (opened) => opened.clock.install(),
      init: [scriptedShell, { replies: { ...QUIET_START, get_league_state: { ok: true, value: RANKED } } }],
    });
    const polls = async (count) => {
      for (let poll = 0; poll < count; poll += 1) await page.clock.runFor(2000);
    };
    await polls(5);
    assert.equal(await leagueCard(page).first().textContent(), "Zyra L13");
    // An item name of the game's document, which the live state on the screen holds as well.
    const early = await stringsKept(page, "Stealth Ward");
    await polls(60);
    assert.equal(await stringsKept(page, "Stealth Ward"), early);
    assert.ok((await posted(page, "get_league_state")).length >= 65);
  });
});

describe("a pasted Live Client Data document", () => {
  it("is loaded by its button, shown as text, and saved with the settings; other documents leave the screen alone", async (t) => {
    const { page } = await openFor(t, under.browser, `${under.server.origin}/`);
    const markup = '<img src=x onerror="window.__hit=1">';
    const pasted = JSON.parse(RANKED_TEXT);
    pasted.allPlayers[4].championName = markup;
    await page.getByLabel("Manual League JSON fallback").fill(JSON.stringify(pasted));
    await page.getByRole("button", { name: "Load pasted League JSON" }).click();
    await waitForCard(page, `${markup} L13`);
    assert.equal(await page.locator(".dashboard-wrapper img[src='x']").count(), 0);
    assert.deepEqual(await messages(page), [`Manual League snapshot loaded: ${markup} level 13, CLASSIC`]);
    assert.equal(await page.evaluate(() => localStorage.getItem("manualLeagueJson")), JSON.stringify(pasted));

    await page.getByLabel("Manual League JSON fallback").fill(SESSION_TEXT);
    await page.getByRole("button", { name: "Load pasted League JSON" }).click();
    await page.waitForFunction(() => document.querySelectorAll(".log-feed > div:not(.muted)").length === 2);
    assert.equal((await messages(page))[0], "Manual League snapshot unavailable: That JSON did not look like an active League Live Client Data response.");
    assert.equal(await leagueCard(page).textContent(), `${markup} L13`);
    assert.equal(await page.evaluate(() => localStorage.getItem("manualLeagueJson")), JSON.stringify(pasted));
  });
});

describe("the browser's own Live Client Data requests", () => {
  let standIn;
  let browser;
  let answers = () => ({ status: 503, body: {} });
  before(async () => {
    standIn = await startLiveClientStandIn((request) => answers(request));
    browser = await launchChromium(standIn.chromiumArgs);
  });
  after(async () => {
    await browser?.close();
    await standIn?.close();
  });

  const openInBrowser = (t) => openFor(t, browser, `${under.server.origin}/`);

  it("tries the numeric address, then the host name, and shows the game the second one gives", async (t) => {
    answers = ({ host }) => (host === "localhost:2999" ? { status: 200, body: VS_AI } : { status: 503, body: RANKED });
    standIn.requests.length = 0;
    const { page } = await openInBrowser(t);
    await pause(page, 300);
    assert.equal(standIn.requests.length, 0, "no polling without a bridge");
    await page.getByRole("button", { name: "Check League state" }).click();
    await waitForCard(page, "Wukong L18");
    assert.deepEqual(await messages(page), ["League state: Wukong level 18, 16/1/4, 270 CS"]);
    assert.deepEqual(
      standIn.requests.map(({ host, path, method }) => `${method} ${host}${path}`),
      ["GET 127.0.0.1:2999/liveclientdata/allgamedata", "GET localhost:2999/liveclientdata/allgamedata"],
    );
  });

  it("names the browser road when neither address gives a game", async (t) => {
    answers = ({ host }) => (host === "localhost:2999" ? { status: 200, body: "not json" } : { status: 200, body: { ...RANKED, allPlayers: [] } });
    const { page } = await openInBrowser(t);
    await page.getByRole("button", { name: "Check League state" }).click();
    await waitForCard(page, "browser unavailable / not in game");
    assert.deepEqual(await messages(page), [`League state unavailable: ${BROWSER_MESSAGE}`]);
  });

  it("opens the live-data address in a tab that has no way back and sends no referrer", async (t) => {
    answers = () => ({ status: 200, body: RANKED });
    standIn.requests.length = 0;
    const { context, page } = await openInBrowser(t);
    const tabOpened = context.waitForEvent("page");
    await page.getByRole("button", { name: "Open local League API" }).click();
    const tab = await tabOpened;
    await tab.waitForURL(LIVE_ADDRESS);
    assert.deepEqual(await messages(page), ["opened local League API tab"]);
    assert.equal(await tab.evaluate(() => window.opener), null);
    const request = standIn.requests.find(({ path }) => path === "/liveclientdata/allgamedata");
    assert.equal(request.host, "127.0.0.1:2999");
    assert.equal(request.referer, undefined);
  });
});
