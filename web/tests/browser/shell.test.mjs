// The page under a stand-in for the window shell: the same global and message handler the desktop
// window injects, answering from a table. The real window is exercised by the desktop end-to-end tests.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { join } from "node:path";
import {
  launchChromium,
  logLines,
  newContext,
  openPage,
  RESULTS,
  standInShell,
  usePageUnderTest,
  warningsOf,
  withoutStamp,
} from "./harness.mjs";

const SPEECH_MESSAGE =
  "Native audio capture and STT are disabled in this quick desktop demo. Use typed or sample coach requests while local STT is wired in next.";
const WEBVIEW_SUFFIX = " WebView speech fallback may still work; native STT is the next implementation step.";

const DESKTOP_STATUS = {
  ok: true,
  value: { ok: true, platform: "windows", speech: { available: false, mode: "typed_question", message: SPEECH_MESSAGE } },
};

const under = usePageUnderTest();

async function openUnderShell(path, shell, prepare) {
  const context = await newContext(under.browser);
  const opened = await openPage(context, under.server.origin + path, { init: [standInShell, shell], prepare });
  return { context, ...opened };
}

// The commands of the start-up effects; the league polling, which asks for the league state from the
// start, is tested on its own.
const startUpCommands = (posted) => posted.map(({ cmd }) => cmd).filter((cmd) => cmd !== "get_league_state");

// Records, in the page, the screen's texts as its first render left them: the observer runs before
// the browser can paint that render.
function recordFirstRender() {
  new MutationObserver((_, observer) => {
    const root = document.getElementById("root");
    if (!root?.children.length) return;
    observer.disconnect();
    window.__firstRender = {
      buttons: [...root.querySelectorAll("button")].map((button) => button.textContent),
      league: root.querySelector(".checkbox-label")?.textContent ?? "",
      log: [...root.querySelectorAll(".log-feed > div:not(.muted)")].map((line) => line.textContent),
    };
  }).observe(document, { childList: true, subtree: true });
}

const speechLines = async (page) => (await logLines(page)).filter((line) => withoutStamp(line).startsWith("desktop speech: "));

describe("the page under the window shell", () => {
  it("loads the shell bridge, asks for the desktop status once, logs one speech line and fills the demo token", async () => {
    const { context, page, consoleMessages } = await openUnderShell("/", {
      replies: { get_desktop_status: DESKTOP_STATUS, get_demo_token: { ok: true, value: "shipped-token" } },
      speechRecognition: false,
    });
    const token = page.getByLabel("Demo Token");
    await page.waitForFunction(() => document.querySelector('input[type="password"]').value !== "");
    assert.equal(await token.inputValue(), "shipped-token");
    await page.getByRole("button", { name: "Native voice not in this RAVA build" }).waitFor();
    assert.equal(await page.getByRole("button", { name: "Native voice not in this RAVA build" }).isDisabled(), true);

    const lines = await speechLines(page);
    assert.deepEqual(
      lines.map(withoutStamp),
      [`desktop speech: ${SPEECH_MESSAGE}`],
    );
    assert.equal((await logLines(page)).length, 1);
    const posted = await page.evaluate(() => window.__posted);
    assert.deepEqual(
      startUpCommands(posted).sort(),
      ["get_demo_token", "get_desktop_status"],
    );
    assert.ok(posted.every(({ key, args }) => key === "run-key" && JSON.stringify(args) === "{}"));
    assert.ok(under.server.requests.some((path) => /^\/assets\/core-[\w-]{8}\.js$/.test(path)));
    assert.ok((await page.locator(".checkbox-label").first().textContent()).startsWith("Native desktop League detection"));
    assert.deepEqual(warningsOf(consoleMessages), []);
    await context.close();
  });

  it("renders the screen the first time with the desktop's texts and its speech line already in place", async () => {
    const { context, page } = await openUnderShell(
      "/",
      { replies: { get_desktop_status: DESKTOP_STATUS, get_demo_token: { ok: true, value: "" } }, speechRecognition: false },
      (page) => page.addInitScript(recordFirstRender),
    );
    await page.waitForFunction(() => window.__firstRender);
    const first = await page.evaluate(() => window.__firstRender);
    assert.ok(first.buttons.includes("Native voice not in this RAVA build"), first.buttons.join(" | "));
    assert.ok(first.league.startsWith("Native desktop League detection"), first.league);
    assert.deepEqual(first.log.map(withoutStamp), [`desktop speech: ${SPEECH_MESSAGE}`]);
    assert.deepEqual(startUpCommands(await page.evaluate(() => window.__posted)).filter((cmd) => cmd === "get_desktop_status"), ["get_desktop_status"]);
    await context.close();
  });

  it("adds the web view fallback sentence where the web view can recognise speech", async () => {
    const { context, page } = await openUnderShell("/", {
      replies: { get_desktop_status: DESKTOP_STATUS, get_demo_token: { ok: true, value: "" } },
      speechRecognition: true,
    });
    await page.getByRole("button", { name: "Start WebView speech fallback" }).waitFor();
    assert.equal(await page.getByRole("button", { name: "Start WebView speech fallback" }).isEnabled(), true);
    assert.deepEqual(
      (await speechLines(page)).map(withoutStamp),
      [`desktop speech: ${SPEECH_MESSAGE}${WEBVIEW_SUFFIX}`],
    );
    assert.equal(await page.getByLabel("Demo Token").inputValue(), "");
    await context.close();
  });

  it("keeps a token given by the launch parameters and does not ask for the shipped one", async () => {
    const { context, page } = await openUnderShell("/#demoToken=from-link", {
      replies: { get_desktop_status: DESKTOP_STATUS, get_demo_token: { ok: true, value: "shipped-token" } },
      speechRecognition: false,
    });
    await page.getByRole("button", { name: "Native voice not in this RAVA build" }).waitFor();
    assert.equal(await page.getByLabel("Demo Token").inputValue(), "from-link");
    assert.deepEqual(
      startUpCommands(await page.evaluate(() => window.__posted)),
      ["get_desktop_status"],
    );
    await context.close();
  });

  it("logs a refused desktop status with the shell's text and ignores a refused token", async () => {
    const { context, page } = await openUnderShell("/", {
      replies: {
        get_desktop_status: { ok: false, error: "the desktop status is unavailable" },
        get_demo_token: { ok: false, error: "no token" },
      },
      speechRecognition: false,
    });
    await page.locator(".log-feed > div:not(.muted)").first().waitFor();
    await page.evaluate(() => new Promise((done) => setTimeout(done, 100)));
    assert.deepEqual(
      (await logLines(page)).map(withoutStamp),
      ["desktop status unavailable: the desktop status is unavailable"],
    );
    assert.equal(await page.getByRole("button", { name: "Start hands-free local listening" }).isEnabled(), true);
    assert.equal(await page.getByLabel("Demo Token").inputValue(), "");
    await context.close();
  });

  it("falls back to the browser form with one console warning when the shell module cannot load", async () => {
    const { context, page, consoleMessages } = await openUnderShell(
      "/",
      { replies: { get_desktop_status: DESKTOP_STATUS }, speechRecognition: false },
      (page) => page.route(/\/assets\/core-[\w-]+\.js$/, (route) => route.abort()),
    );
    await page.waitForLoadState("networkidle");
    const pageWarnings = () => warningsOf(consoleMessages).filter(({ text }) => !text.startsWith("Failed to load resource"));
    // The warning follows the failed import; on a busy machine it can come after the network is idle.
    await waitUntil(() => pageWarnings().length > 0, 5000);
    await page.evaluate(() => new Promise((done) => setTimeout(done, 100)));
    const warnings = pageWarnings();
    assert.equal(warnings.length, 1);
    assert.equal(warnings[0].type, "warning");
    assert.match(warnings[0].text, /script interface is unavailable/);
    assert.deepEqual(await logLines(page), []);
    assert.ok((await page.locator(".checkbox-label").first().textContent()).startsWith("Browser-first League detection"));
    assert.equal(await page.getByRole("button", { name: "Start hands-free local listening" }).isEnabled(), true);
    await context.close();
  });
});

// Shell starts that go wrong: the screen is mounted all the same (at the latest when the wait for the
// shell's start runs out) and stays mounted; only a failed status call writes a line.
const BROKEN = "the message handler is gone";
const BROKEN_STARTS = [
  {
    name: "a shell whose message call throws instead of answering",
    replies: { get_desktop_status: { throws: BROKEN }, get_demo_token: { throws: BROKEN }, get_league_state: { throws: BROKEN } },
    league: "Native desktop League detection",
    log: [`desktop status unavailable: ${BROKEN}`],
  },
  {
    name: "a desktop status that never comes",
    replies: { get_desktop_status: { hangs: true }, get_demo_token: { ok: true, value: "" } },
    league: "Native desktop League detection",
    log: [],
  },
  {
    name: "a shell module that never arrives",
    replies: { get_desktop_status: DESKTOP_STATUS },
    prepare: (page) => page.route(/\/assets\/core-[\w-]+\.js$/, () => {}),
    league: "Browser-first League detection",
    log: [],
  },
];

describe("a shell start that goes wrong", () => {
  for (const start of BROKEN_STARTS) {
    it(`mounts the screen and keeps it with ${start.name}`, async () => {
      const context = await newContext(under.browser);
      // A screen that never mounts fails here within seconds rather than at the test's own limit.
      context.setDefaultTimeout(10_000);
      try {
        const { page, consoleMessages } = await openPage(context, under.server.origin + "/", {
          init: [standInShell, { replies: start.replies, speechRecognition: false }],
          prepare: start.prepare,
        });
        await page.locator(".checkbox-label").first().filter({ hasText: start.league }).waitFor();
        if (start.log.length) await page.locator(".log-feed > div:not(.muted)").first().waitFor();
        // Past the demo-token fill and the first league poll, which call the same shell.
        await page.evaluate(() => new Promise((done) => setTimeout(done, 500)));
        assert.equal(await page.locator("main").count(), 1);
        assert.deepEqual((await logLines(page)).map(withoutStamp), start.log);
        assert.equal(await page.getByRole("button", { name: "Start hands-free local listening" }).isEnabled(), true);
        assert.deepEqual(warningsOf(consoleMessages), []);
      } finally {
        await context.close();
      }
    });
  }
});

describe("host modes", () => {
  let mapped;
  before(async () => {
    // The product's host names resolve to loopback, where the test server answers.
    mapped = await launchChromium(["--host-resolver-rules=MAP quellmark.example 127.0.0.1, MAP app.quellmark.example 127.0.0.1"]);
  });
  after(() => mapped?.close());

  it("shows the landing page on the landing host", async () => {
    const context = await newContext(mapped);
    const { page } = await openPage(context, `http://quellmark.example:${under.server.port}/`);
    await page.getByRole("link", { name: "Download the desktop app" }).waitFor();
    assert.equal(await page.locator(".hero-shell, .dashboard-wrapper").count(), 0);
    assert.equal(await page.getByRole("link", { name: "Open the web app" }).getAttribute("href"), "https://app.quellmark.example/");
    await page.locator(".hero-art").evaluate((img) => img.decode());
    await page.screenshot({ path: join(RESULTS, "landing-1180x860.png") });
    await context.close();
  });

  it("starts live detection off on the web-app host without a bridge", async () => {
    const context = await newContext(mapped);
    const { page } = await openPage(context, `http://app.quellmark.example:${under.server.port}/`);
    const switches = page.locator('.checkbox-label input[type="checkbox"]');
    assert.deepEqual(await switches.evaluateAll((boxes) => boxes.map((box) => box.checked)), [false, false, false]);
    await context.close();
  });
});

async function waitUntil(condition, ms) {
  const deadline = Date.now() + ms;
  while (!condition() && Date.now() < deadline) await new Promise((done) => setTimeout(done, 20));
}
