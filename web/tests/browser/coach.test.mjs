// The coach request road in the page: typed and sample questions to a Coach Engine on loopback, through
// the desktop's send_coach_request and the page's own request as its fallback, and what the reply shows.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { launchChromium, leagueFixture, logLines, openFor, serveFolder, storeSettings, usePageUnderTest, withoutStamp } from "./harness.mjs";
import { engineHandler, startEngineStandIn } from "./engineStandIn.mjs";
import { startLiveClientStandIn } from "./liveClientStandIn.mjs";
import { posted, QUIET_START, scriptedShell } from "./scriptedShell.mjs";

const RANKED = leagueFixture("allgamedata_ranked_classic_11.21_midgame_tabs.json");
const MARKUP = '<img src=x onerror="window.__hit=1">';
const UNAUTHORIZED = "send error: 401 unauthorized — paste the current demo token into the Demo Token field";
const REPLY = {
  answer: { shortAnswer: "Armor pen.", fullAnswer: `Armor pen ${MARKUP}` },
  timing: { totalMs: 812, adviceMs: 640 },
  context: {
    riotStatus: `ranked ${MARKUP}`,
    ruleCallouts: [
      { id: "hp", priority: "high", text: `Back now ${MARKUP}` },
      { id: "gold", priority: "normal", text: "Spend 1400 gold." },
    ],
  },
};
const VISION = {
  kind: "minimap",
  mimeType: "image/png",
  imageBase64: "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==",
  capturedAt: "2025-05-15T08:06:38Z",
  crop: { x: 1600, y: 760, width: 300, height: 280, monitorIndex: 0 },
};

const under = usePageUnderTest();
let standIn;
before(async () => (standIn = await startEngineStandIn()));
after(() => standIn?.close());

const messages = async (page) => (await logLines(page)).map(withoutStamp);
const engineRequests = () => standIn.engine.requests;
const waitForLine = (page, prefix) =>
  page.waitForFunction(
    (start) => [...document.querySelectorAll(".log-feed > div")].some((line) => line.textContent.replace(/^\[[^\]]*\] /, "").startsWith(start)),
    prefix,
    { timeout: 5000 },
  );

async function ask(page, question) {
  await page.getByLabel("Ask Drovanta a question").fill(question);
  await page.getByRole("button", { name: "Send" }).click();
}

function answerWith(reply) {
  standIn.engine.requests.length = 0;
  standIn.engine.answer = () => reply;
}

describe("a question in an ordinary browser", () => {
  it("posts the exact payload to the engine and shows the answer, the Riot status and the callouts as text", async (t) => {
    answerWith({ status: 200, body: REPLY });
    const launch = `#engineUrl=${encodeURIComponent(standIn.url)}&demoToken=%20tok-1%20&sessionId=duo%20night`;
    const { page } = await openFor(t, under.browser, `${under.server.origin}/${launch}`, {
      init: [storeSettings, { useLiveState: "false", userId: "friend-test", riotId: " Morrowfen#NA1 " }],
    });
    await ask(page, `  ${MARKUP} ward where? `);
    assert.equal(await page.getByLabel("Ask Drovanta a question").inputValue(), "");
    await waitForLine(page, "COACH SENT");

    const [request] = engineRequests();
    assert.equal(request.path, "/coach/request");
    assert.equal(request.headers["x-quellmark-demo-token"], "tok-1");
    assert.equal(request.headers["content-type"], "application/json");
    assert.equal(
      request.body,
      JSON.stringify({
        sessionId: "duo night",
        userId: "friend-test",
        source: "desktop_text_question",
        question: `${MARKUP} ward where?`,
        gameContext: "out_of_game",
        cloudAudioMode: "none",
        riotIdentity: { riotId: "Morrowfen#NA1" },
      }),
    );
    const lines = await messages(page);
    assert.deepEqual(lines.slice(1).reverse(), [
      `asked: ${MARKUP} ward where?`,
      "minimap not attached: vision disabled",
      `sending to session duo night: ${MARKUP} ward where?`,
    ]);
    assert.match(lines[0], new RegExp(`^COACH SENT \\(\\d+ms api=812ms advice=640ms\\): Armor pen\\. — Armor pen <img`));
    assert.deepEqual(await page.locator(".callout-list .callout-item").evaluateAll((items) => items.map((item) => [item.className, item.textContent])), [
      ["callout-item high", `Back now ${MARKUP}`],
      ["callout-item normal", "Spend 1400 gold."],
    ]);
    assert.ok((await page.getByText("Backend adds rank/mastery context.").textContent()).endsWith(`Status: ranked ${MARKUP}`));
    assert.equal(await page.locator("main img[src='x']").count(), 0);
    assert.equal(await page.evaluate(() => window.__hit), undefined);
  });

  it("sends the sample question with the live game the browser's own request found", async (t) => {
    const liveClient = await startLiveClientStandIn(() => ({ status: 200, body: RANKED }));
    const browser = await launchChromium(liveClient.chromiumArgs);
    try {
      answerWith({ status: 200, body: { emitted: false } });
      const { page } = await openFor(t, browser, `${under.server.origin}/#engineUrl=${encodeURIComponent(standIn.url)}`);
      await page.getByRole("button", { name: "Sample question" }).click();
      await waitForLine(page, "COACH SENT");
      const payload = JSON.parse(engineRequests()[0].body);
      assert.deepEqual(Object.keys(payload), ["sessionId", "userId", "source", "question", "gameContext", "cloudAudioMode", "liveState"]);
      assert.deepEqual(
        [payload.source, payload.question, payload.gameContext, payload.liveState.champion, payload.liveState.allies.length],
        ["desktop_wake_word", "should I build lethality or armor pen?", "live_game", "Zyra", 4],
      );
      assert.equal(engineRequests()[0].headers["x-quellmark-demo-token"], undefined);
      assert.equal(await page.locator(".tactical-card").nth(3).locator(".card-value").textContent(), "Zyra L13");
      const lines = await messages(page);
      assert.equal(lines.at(-1), "heard: Coach should I build lethality or armor pen?");
      assert.match(lines[0], /^COACH SENT \(\d+ms\): No coach answer returned\.$/);
    } finally {
      await browser.close();
      await liveClient.close();
    }
  });

  it("keeps the callouts and the Riot status of an earlier reply when a later request fails", async (t) => {
    answerWith({ status: 200, body: REPLY });
    const { page } = await openFor(t, under.browser, `${under.server.origin}/#engineUrl=${encodeURIComponent(standIn.url)}`, {
      init: [storeSettings, { useLiveState: "false" }],
    });
    await ask(page, "first");
    await page.locator(".callout-item").first().waitFor();
    answerWith({ status: 401, body: { message: "bad token" } });
    await ask(page, "second");
    await waitForLine(page, "send error");
    assert.equal((await messages(page))[0], UNAUTHORIZED);
    assert.equal(await page.locator(".callout-item").count(), 2);
    assert.ok((await page.getByText("Backend adds rank/mastery context.").textContent()).includes("ranked"));
  });
});

describe("a question in the desktop window", () => {
  const openInWindow = async (t, replies, { origin = under.server.origin, storage = {}, launch = "" } = {}) => {
    const opened = await openFor(t, under.browser, `${origin}/${launch}`, {
      init: [scriptedShell, { replies: { ...QUIET_START, get_league_state: { ok: true, value: RANKED }, ...replies } }],
      prepare: (page) => page.addInitScript(storeSettings, { useLiveState: "true", ...storage }),
    });
    await opened.page.locator(".tactical-card", { hasText: "Zyra L13" }).waitFor();
    return opened;
  };
  it("goes through send_coach_request as the desktop link and shows its reply", async (t) => {
    answerWith({ status: 500, body: {} });
    const { page } = await openInWindow(t, 
      { send_coach_request: { ok: true, value: REPLY } },
      { launch: `#engineUrl=${encodeURIComponent(standIn.url)}&demoToken=tok-2` },
    );
    await ask(page, "ward where?");
    await waitForLine(page, "COACH SENT");
    const [{ args }] = await posted(page, "send_coach_request");
    assert.deepEqual(Object.keys(args), ["request"]);
    assert.equal(args.request.engineUrl, standIn.url);
    assert.equal(args.request.demoToken, "tok-2");
    assert.deepEqual(Object.keys(args.request.payload), [
      "sessionId", "userId", "source", "question", "gameContext", "cloudAudioMode", "liveState",
    ]);
    assert.equal(args.request.payload.source, "quellmark_link");
    assert.equal(engineRequests().length, 0);
    assert.equal(await page.locator(".callout-item").count(), 2);
  });

  it("posts the same payload itself when the desktop refuses, and says so", async (t) => {
    answerWith({ status: 401, body: { error: "bad token" } });
    const { page } = await openInWindow(t, 
      { send_coach_request: { ok: false, error: "401 bad token" } },
      { launch: `#engineUrl=${encodeURIComponent(standIn.url)}` },
    );
    await ask(page, "ward where?");
    await waitForLine(page, "send error");
    const [{ args }] = await posted(page, "send_coach_request");
    assert.equal(engineRequests().length, 1);
    assert.equal(engineRequests()[0].body, JSON.stringify(args.request.payload));
    assert.deepEqual((await messages(page)).slice(0, 2), [UNAUTHORIZED, "native send failed, retrying with web fetch: 401 bad token"]);
  });

  it("posts to its own origin when the engine address is empty and the desktop refuses it", async (t) => {
    const ownEngine = engineHandler();
    ownEngine.answer = () => ({ status: 200, body: { answer: { shortAnswer: "From the page's origin." } } });
    const site = await serveFolder(undefined, ownEngine.handle);
    try {
      const { page } = await openInWindow(t, 
        { send_coach_request: { ok: false, error: "Coach Engine URL is required" } },
        { origin: site.origin },
      );
      await page.getByLabel("Coach Engine URL").fill("");
      await ask(page, "ward where?");
      await waitForLine(page, "COACH SENT");
      assert.deepEqual(ownEngine.requests.map(({ path }) => path), ["/coach/request"]);
      assert.deepEqual((await messages(page)).slice(0, 2).map((line) => line.replace(/\(\d+ms\)/, "(…)")), [
        "COACH SENT (…): From the page's origin.",
        "native send failed, retrying with web fetch: Coach Engine URL is required",
      ]);
    } finally {
      await site.close();
    }
  });

  it("attaches the minimap crop of the saved region and shows it as the last capture", async (t) => {
    const region = { x: 1600, y: 760, width: 300, height: 280, monitorIndex: 0 };
    const { page } = await openInWindow(t, 
      { capture_minimap: { ok: true, value: VISION }, send_coach_request: { ok: true, value: {} } },
      { storage: { includeMinimapVision: "true", minimapRegion: JSON.stringify(region) } },
    );
    await ask(page, "where is their jungler?");
    await waitForLine(page, "COACH SENT");
    const [{ args: captureArgs }] = await posted(page, "capture_minimap");
    assert.deepEqual(captureArgs, { region });
    const [{ args }] = await posted(page, "send_coach_request");
    assert.deepEqual(args.request.payload.vision, VISION);
    assert.ok((await messages(page)).includes(`minimap attached: 300x280, base64 ${VISION.imageBase64.length} chars`));
    assert.equal(await page.getByAltText("Last captured minimap crop").count(), 1);
  });

  it("carries the crop to the engine through the fallback too, and leaves the minimap's log line to the road", async (t) => {
    const refusal = "coach engine returned invalid JSON: error decoding response body";
    answerWith({ status: 200, body: { answer: { shortAnswer: "Ward their raptors." } } });
    const region = { x: 1600, y: 760, width: 300, height: 280, monitorIndex: 0, scaleFactor: 1.25 };
    const { page } = await openInWindow(t,
      { capture_minimap: { ok: true, value: VISION, delayMs: 30 }, send_coach_request: { ok: false, error: refusal } },
      {
        storage: { includeMinimapVision: "true", minimapRegion: JSON.stringify(region) },
        launch: `#engineUrl=${encodeURIComponent(standIn.url)}&sessionId=duo`,
      },
    );
    assert.equal(await page.getByAltText("Last captured minimap crop").count(), 0);
    await ask(page, "where is their jungler?");
    await waitForLine(page, "COACH SENT");

    assert.deepEqual((await posted(page, "capture_minimap")).map(({ args }) => args), [{ region }]);
    const [{ args }] = await posted(page, "send_coach_request");
    assert.deepEqual(args.request.payload.vision, VISION);
    assert.equal(engineRequests().length, 1);
    assert.equal(engineRequests()[0].body, JSON.stringify(args.request.payload));
    assert.deepEqual(JSON.parse(engineRequests()[0].body).vision, VISION);

    const crop = page.getByAltText("Last captured minimap crop");
    assert.equal(await crop.getAttribute("class"), "minimap-preview");
    assert.equal(await crop.getAttribute("src"), `data:image/png;base64,${VISION.imageBase64}`);
    assert.equal(await crop.evaluate((image) => image.decode().then(() => image.naturalWidth)), 1);
    // The capture itself logs nothing (no "captured minimap crop" line): the attachment line is the road's.
    assert.deepEqual((await messages(page)).map((line) => line.replace(/^COACH SENT \(\d+ms\)/, "COACH SENT (…)")).reverse(), [
      "asked: where is their jungler?",
      `minimap attached: 300x280, base64 ${VISION.imageBase64.length} chars`,
      "sending to session duo: where is their jungler?",
      `native send failed, retrying with web fetch: ${refusal}`,
      "COACH SENT (…): Ward their raptors.",
    ]);
  });
});
