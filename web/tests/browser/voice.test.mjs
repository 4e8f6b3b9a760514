// Voice input in headless Chromium: a stand-in speech recogniser placed in the page before its script
// runs (the real one needs a speech service), and Chromium's own fake microphone for the check.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { startEngineStandIn } from "./engineStandIn.mjs";
import { logLines, newContext, openPage, standInShell, storeSettings, usePageUnderTest, warningsOf, withoutStamp } from "./harness.mjs";

const LISTENING = 'listening locally for "Coach ..."';

// The web view's recogniser as far as the page uses it; window.__recognizers holds every one made.
// A stop ends it a moment later, as the real one does; with window.__holdEnd set the end waits until
// the test calls onend itself.
function standInRecognizer() {
  window.__recognizers = [];
  window.SpeechRecognition = class {
    constructor() {
      this.starts = 0;
      this.stops = 0;
      window.__recognizers.push(this);
    }
    start() {
      if (window.__refuseStart) throw new DOMException(window.__refuseStart, "InvalidStateError");
      this.starts += 1;
    }
    stop() {
      this.stops += 1;
      if (!window.__holdEnd) setTimeout(() => this.onend?.(), 20);
    }
  };
}

const under = usePageUnderTest(["--use-fake-device-for-media-stream", "--use-fake-ui-for-media-stream"]);

async function open({ recognizer = true, init, before, path = "/" } = {}) {
  const context = await newContext(under.browser);
  const opened = await openPage(context, under.server.origin + path, {
    init,
    prepare: async (page) => {
      if (recognizer) await page.addInitScript(standInRecognizer);
      if (before) await page.addInitScript(before);
    },
  });
  return { context, ...opened };
}

const lines = async (page) => (await logLines(page)).map(withoutStamp);
const voiceButton = (page) => page.locator(".primary-panel .quick-actions button").first();

async function newestLineAfter(page, count) {
  await page.waitForFunction((n) => document.querySelectorAll(".log-feed > div:not(.muted)").length >= n, count);
  return (await lines(page))[0];
}

// What the screen shows of the listening state: button, "Local Voice" card, pill and its classes.
const shown = (page) =>
  page.evaluate(() => {
    const pill = document.querySelector(".status-pill");
    return {
      button: document.querySelector(".primary-panel .quick-actions button").textContent,
      card: document.querySelector(".card-value").textContent,
      pill: `${pill.textContent} (${pill.className})`,
    };
  });

const STANDBY = { button: "Start hands-free local listening", card: "Standby", pill: "Voice standby (status-pill)" };
const LIVE = { button: "Stop listening", card: "Listening", pill: "Voice live (status-pill active)" };

const recognizers = (page) =>
  page.evaluate(() => window.__recognizers.map(({ continuous, interimResults, lang, starts, stops }) => ({ continuous, interimResults, lang, starts, stops })));

describe("voice input", () => {
  it("listens through the web view's recogniser, restarts it after silence and stops on the button", async () => {
    const { context, page, consoleMessages } = await open();
    assert.deepEqual(await shown(page), STANDBY);
    await voiceButton(page).click();
    assert.equal(await newestLineAfter(page, 1), LISTENING);
    assert.deepEqual(await shown(page), LIVE);
    assert.deepEqual(await recognizers(page), [{ continuous: true, interimResults: false, lang: "en-US", starts: 1, stops: 0 }]);
    assert.equal(await page.evaluate(() => localStorage.getItem("sessionId")), "demo-session");

    await page.evaluate(() => {
      const [recognizer] = window.__recognizers;
      recognizer.onerror({ error: "no-speech" });
      recognizer.onend();
    });
    assert.equal(await newestLineAfter(page, 2), "speech error: no speech detected");
    assert.deepEqual(await shown(page), LIVE);
    assert.equal((await recognizers(page))[0].starts, 2);

    await voiceButton(page).click();
    assert.equal(await newestLineAfter(page, 4), "local listening stopped");
    assert.equal((await lines(page))[1], "stopping local listening...");
    assert.deepEqual(await shown(page), STANDBY);
    await page.evaluate(() => window.__recognizers[0].onerror({ error: "network" }));
    assert.equal((await lines(page)).length, 4);
    assert.equal((await recognizers(page)).length, 1);
    assert.deepEqual(warningsOf(consoleMessages), []);
    await context.close();
  });

  it("ends listening on a fatal recogniser error", async () => {
    // The recogniser's end is held back, so the screen is seen between the error and the end.
    const { context, page } = await open({ before: () => (window.__holdEnd = true) });
    await voiceButton(page).click();
    await newestLineAfter(page, 1);
    await page.evaluate(() => window.__recognizers[0].onerror({ error: "not-allowed" }));
    assert.equal(await newestLineAfter(page, 2), "speech error: microphone permission denied");
    assert.deepEqual(await shown(page), STANDBY);
    await page.evaluate(() => window.__recognizers[0].onend());
    assert.equal(await newestLineAfter(page, 3), "local listening stopped");
    assert.deepEqual(await recognizers(page), [{ continuous: true, interimResults: false, lang: "en-US", starts: 1, stops: 1 }]);
    await context.close();
  });

  it("stays in standby with one line when the microphone is refused, the recogniser will not start, or there is none", async () => {
    const cases = [
      {
        before: () => {
          navigator.mediaDevices.getUserMedia = () => Promise.reject(new DOMException("Permission denied", "NotAllowedError"));
        },
        line: "microphone unavailable: NotAllowedError",
      },
      { before: () => (window.__refuseStart = "recognition has already started"), line: "speech recognition start failed: recognition has already started" },
      {
        recognizer: false,
        before: () => {
          delete window.SpeechRecognition;
          delete window.webkitSpeechRecognition;
        },
        line: "speech recognition unavailable in this browser shell",
      },
    ];
    for (const { line, ...options } of cases) {
      const { context, page } = await open(options);
      await voiceButton(page).click();
      assert.equal(await newestLineAfter(page, 1), line);
      await page.evaluate(() => new Promise((done) => setTimeout(done, 50)));
      assert.equal((await lines(page)).length, 1, line);
      assert.deepEqual(await shown(page), STANDBY);
      await context.close();
    }
  });

  it("offers the web view's recogniser as the fallback for the desktop's missing speech", async () => {
    const { context, page } = await open({
      init: [
        standInShell,
        {
          replies: {
            get_desktop_status: { ok: true, value: { ok: true, platform: "linux", speech: { available: false, mode: "typed_question", message: "no native speech" } } },
            get_demo_token: { ok: true, value: "" },
          },
          speechRecognition: true,
        },
      ],
    });
    const fallback = page.getByRole("button", { name: "Start WebView speech fallback" });
    await fallback.click();
    assert.equal(await newestLineAfter(page, 2), LISTENING);
    assert.equal((await shown(page)).button, "Stop listening");
    await voiceButton(page).click();
    await newestLineAfter(page, 4);
    await fallback.waitFor();
    await context.close();
  });
});

describe("spoken questions on the coach request road", () => {
  let standIn;
  before(async () => (standIn = await startEngineStandIn()));
  after(() => standIn?.close());

  // The recogniser reports one more finished phrase: its results so far plus the new one, which is
  // where the event's first changed result points, as a continuous recogniser does.
  const say = (page, transcript) =>
    page.evaluate((text) => {
      const heard = (window.__heard ??= []);
      heard.push(Object.assign([{ transcript: text, confidence: 0.9 }], { isFinal: true }));
      window.__recognizers.at(-1).onresult({ resultIndex: heard.length - 1, results: heard });
    }, transcript);

  it("sends the words after the wake word as a spoken question, and nothing for a phrase without it", async (t) => {
    standIn.engine.requests.length = 0;
    standIn.engine.answer = () => ({ status: 200, body: { answer: { shortAnswer: "Boots first." } } });
    const { context, page, consoleMessages } = await open({
      path: `/#engineUrl=${encodeURIComponent(standIn.url)}&sessionId=duo`,
      init: [storeSettings, { useLiveState: "false" }],
    });
    t.after(() => context.close());
    await voiceButton(page).click();
    await newestLineAfter(page, 1);

    // Each phrase is answered before the next, so the lines come in a fixed order. The second shows the
    // wake word taken once: what follows the first "coach" is the question, a second "coach" included.
    await say(page, "coach what should I buy");
    assert.match(await newestLineAfter(page, 5), /^COACH SENT/);
    await say(page, "hey coach, coach: ward where?");
    assert.match(await newestLineAfter(page, 9), /^COACH SENT/);
    await say(page, "what should I buy");
    assert.equal(await newestLineAfter(page, 11), "ignored: wake word “coach” not found");
    // Room for a request that should not come.
    await page.evaluate(() => new Promise((done) => setTimeout(done, 200)));

    assert.deepEqual(
      standIn.engine.requests.map(({ path, body }) => {
        const { source, question, gameContext } = JSON.parse(body);
        return { path, source, question, gameContext };
      }),
      [
        { path: "/coach/request", source: "desktop_wake_word", question: "what should I buy", gameContext: "out_of_game" },
        { path: "/coach/request", source: "desktop_wake_word", question: "coach: ward where?", gameContext: "out_of_game" },
      ],
    );
    assert.deepEqual((await lines(page)).map((line) => line.replace(/^COACH SENT \(\d+ms\)/, "COACH SENT (…)")).reverse(), [
      LISTENING,
      "heard: coach what should I buy",
      "minimap not attached: vision disabled",
      "sending to session duo: what should I buy",
      "COACH SENT (…): Boots first.",
      "heard: hey coach, coach: ward where?",
      "minimap not attached: vision disabled",
      "sending to session duo: coach: ward where?",
      "COACH SENT (…): Boots first.",
      "heard: what should I buy",
      "ignored: wake word “coach” not found",
    ]);
    assert.deepEqual(await shown(page), LIVE);
    assert.deepEqual(warningsOf(consoleMessages), []);
  });
});
