// The built page in headless Chromium, served on loopback: its browser form, layout, invite, log and
// the text-only rule for values from outside.
import assert from "node:assert/strict";
import { join } from "node:path";
import { describe, it } from "node:test";
import { logLines, newContext, openPage, RESULTS, STAMPED, usePageUnderTest, warningsOf, withoutStamp } from "./harness.mjs";

const MARKUP = '<img src=x onerror="window.__injected=1"><b>bold</b>';

const under = usePageUnderTest();

// Opens the page in a context of its own, so storage never leaks from one test into another.
async function open(path = "/", options = {}) {
  const context = await newContext(under.browser, options.context);
  const opened = await openPage(context, under.server.origin + path, options);
  return { context, ...opened };
}

// Lets the page lay out and paint after a change of viewport before a screenshot is taken.
const settle = (page) => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 150)))));
const button = (page, name) => page.getByRole("button", { name, exact: true });

describe("the page in an ordinary browser", () => {
  it("runs in its browser form: no shell module request, no console warning, an empty log", async () => {
    const { context, page, consoleMessages } = await open();
    await page.waitForLoadState("networkidle");
    assert.deepEqual(
      under.server.requests.filter((path) => path.includes("core-")),
      [],
    );
    assert.deepEqual(warningsOf(consoleMessages), []);
    assert.deepEqual(await logLines(page), []);
    assert.equal(await page.locator(".log-feed .muted").textContent(), "Log is clear.");
    assert.equal(await button(page, "Clear log").isDisabled(), true);
    assert.equal(await page.locator(".checkbox-label").first().textContent().then((t) => t.startsWith("Browser-first League detection")), true);
    assert.equal(await button(page, "Start hands-free local listening").isEnabled(), true);
    assert.deepEqual(await page.locator(".card-value").allTextContents(), ["Standby", "Coach", "demo-session", "not checked"]);
    assert.equal(await page.title(), "");
    await context.close();
  });

  it("lays out two columns in a wide window and one column in a narrow one", async () => {
    const { context, page } = await open();
    const layout = () =>
      page.evaluate(() => {
        const columns = (selector) => getComputedStyle(document.querySelector(selector)).gridTemplateColumns.split(" ").length;
        return {
          hero: Math.round(document.querySelector(".hero-shell").getBoundingClientRect().height),
          hud: columns(".tactical-hud"),
          controls: columns(".control-grid"),
          settings: columns(".settings-grid"),
          fields: columns(".grid-fields"),
          scrollsSideways: document.documentElement.scrollWidth > innerWidth,
        };
      });
    await page.locator(".hero-art").evaluate((img) => img.decode());
    await settle(page);
    await page.screenshot({ path: join(RESULTS, "page-1180x860.png") });
    await page.screenshot({ path: join(RESULTS, "page-1180-full.png"), fullPage: true });
    assert.deepEqual(await layout(), { hero: 401, hud: 4, controls: 2, settings: 2, fields: 5, scrollsSideways: false });

    await page.setViewportSize({ width: 980, height: 720 });
    assert.deepEqual(await layout(), { hero: 333, hud: 4, controls: 2, settings: 2, fields: 5, scrollsSideways: false });

    await page.setViewportSize({ width: 700, height: 860 });
    await settle(page);
    await page.screenshot({ path: join(RESULTS, "page-700-full.png"), fullPage: true });
    assert.deepEqual(await layout(), { hero: 260, hud: 1, controls: 1, settings: 1, fields: 1, scrollsSideways: false });
    await context.close();
  });

  it("keeps Send disabled for a question of blanks only", async () => {
    const { context, page } = await open();
    const question = page.getByRole("textbox", { name: "Ask Drovanta a question" });
    assert.equal(await button(page, "Send").isDisabled(), true);
    await question.fill("   ");
    assert.equal(await button(page, "Send").isDisabled(), true);
    await question.fill(" where do I ward? ");
    assert.equal(await button(page, "Send").isEnabled(), true);
    await context.close();
  });

  it("masks the demo token and enables Copy invite only with a token and a session", async () => {
    const { context, page } = await open();
    const token = page.getByLabel("Demo Token");
    const session = page.getByLabel("Session ID");
    const copy = button(page, "Copy invite");
    assert.equal(await token.getAttribute("type"), "password");
    assert.equal(await copy.isDisabled(), true);
    await token.fill("  ");
    assert.equal(await copy.isDisabled(), true);
    await token.fill("tok en");
    assert.equal(await copy.isEnabled(), true);
    await session.fill("   ");
    assert.equal(await copy.isDisabled(), true);
    await session.fill("squad");
    assert.equal(await copy.isEnabled(), true);
    await context.close();
  });

  it("copies the invite, saves all settings with the token in session storage only, and clears the log", async () => {
    const { context, page } = await open("/?demoToken=stale#sessionId=squad%20night", {
      context: { permissions: ["clipboard-read", "clipboard-write"] },
    });
    await page.getByLabel("Demo Token").fill(" tok+en ");
    await page.getByLabel("Coach Engine URL").fill("http://127.0.0.1:8787/");
    await button(page, "Copy invite").click();
    await page.locator(".log-feed > div:not(.muted)").first().waitFor();

    const lines = await logLines(page);
    assert.equal(lines.length, 1);
    assert.match(lines[0], STAMPED);
    assert.equal(withoutStamp(lines[0]), "invite copied for session squad night");
    const link = await page.evaluate(() => navigator.clipboard.readText());
    assert.equal(link, `${under.server.origin}/#sessionId=squad+night&demoToken=tok%2Ben&engineUrl=http%3A%2F%2F127.0.0.1%3A8787%2F`);

    const storage = await page.evaluate(() => ({ persistent: { ...localStorage }, session: { ...sessionStorage } }));
    assert.deepEqual(Object.keys(storage.persistent).sort(), [
      "engineUrl",
      "includeMinimapVision",
      "manualLeagueJson",
      "minimapRegion",
      "proactiveCoach",
      "riotId",
      "sessionId",
      "useLiveState",
      "userId",
    ]);
    assert.deepEqual(storage.session, { demoToken: " tok+en " });
    assert.equal(storage.persistent.minimapRegion, '{"x":0,"y":0,"width":320,"height":320,"monitorIndex":0}');

    // Every real line carries the teal marker; a disabled button neither lifts nor brightens on hover.
    const marker = await page.locator(".log-feed > div").first().evaluate((line) => getComputedStyle(line, "::before").content);
    assert.equal(marker, '"> "');
    const clear = button(page, "Clear log");
    assert.equal(await clear.isEnabled(), true);
    await clear.click();
    assert.deepEqual(await logLines(page), []);
    assert.equal(await page.locator(".log-feed .muted").textContent(), "Log is clear.");
    assert.equal(await clear.isDisabled(), true);
    assert.equal(await page.locator(".log-feed .muted").evaluate((line) => getComputedStyle(line, "::before").content), "none");
    await clear.hover({ force: true });
    assert.deepEqual(
      await clear.evaluate(async (element) => {
        await Promise.all(element.getAnimations().map((animation) => animation.finished));
        const style = getComputedStyle(element);
        return { transform: style.transform, filter: style.filter, opacity: style.opacity, cursor: style.cursor };
      }),
      { transform: "none", filter: "none", opacity: "0.58", cursor: "not-allowed" },
    );
    await context.close();
  });

  it("logs a refused clipboard write as a failed copy, after saving the settings", async () => {
    const { context, page } = await open("/#sessionId=s&demoToken=t", {
      init: () => {
        Object.defineProperty(navigator, "clipboard", {
          value: { writeText: () => Promise.reject(new DOMException("Write permission denied.", "NotAllowedError")) },
        });
      },
    });
    await button(page, "Copy invite").click();
    await page.locator(".log-feed > div:not(.muted)").first().waitFor();
    assert.deepEqual(
      (await logLines(page)).map(withoutStamp),
      ["invite copy failed: Write permission denied."],
    );
    assert.equal(await page.evaluate(() => sessionStorage.getItem("demoToken")), "t");
    await context.close();
  });

  it("shows markup in a setting and in a log line as text", async () => {
    const { context, page } = await open(`/#demoToken=t&sessionId=${encodeURIComponent(MARKUP)}`, {
      context: { permissions: ["clipboard-read", "clipboard-write"] },
    });
    assert.equal(await page.locator(".card-value").nth(2).textContent(), MARKUP);
    await button(page, "Copy invite").click();
    await page.locator(".log-feed > div:not(.muted)").first().waitFor();
    assert.equal(withoutStamp((await logLines(page))[0]), `invite copied for session ${MARKUP}`);
    assert.equal(await page.locator(".tactical-hud img, .tactical-hud b, .log-feed img, .log-feed b").count(), 0);
    assert.equal(await page.evaluate(() => window.__injected), undefined);
    await context.close();
  });

  it("takes launch parameters from the fragment before the query", async () => {
    const { context, page } = await open("/?sessionId=from-query&engineUrl=http%3A%2F%2F127.0.0.1%3A1#sessionId=from-fragment&engineUrl=");
    assert.equal(await page.getByLabel("Session ID").inputValue(), "from-fragment");
    assert.equal(await page.getByLabel("Coach Engine URL").inputValue(), "http://127.0.0.1:1");
    await context.close();
  });

  it("uses an injected bridge for the switches' defaults and the token, without asking it for a desktop status", async () => {
    const { context, page, consoleMessages } = await open("/", {
      init: () => {
        window.__calls = [];
        window.quellmarkNative = {
          platform: "other",
          getDemoToken: async () => (window.__calls.push("getDemoToken"), "injected-token"),
          getDesktopStatus: async () => (window.__calls.push("getDesktopStatus"), {}),
        };
      },
    });
    await page.waitForFunction(() => document.querySelector('input[type="password"]').value === "injected-token");
    const switches = page.locator('.checkbox-label input[type="checkbox"]');
    assert.deepEqual(await switches.evaluateAll((boxes) => boxes.map((box) => box.checked)), [true, true, false]);
    assert.equal(await page.locator(".checkbox-label").first().textContent().then((t) => t.startsWith("Native desktop League detection")), true);
    assert.deepEqual(await page.evaluate(() => window.__calls), ["getDemoToken"]);
    // A bridge without getLeagueState polls the game's addresses itself; none answers here.
    const unreachedGame = ({ text }) => text.startsWith("Failed to load resource");
    assert.deepEqual(warningsOf(consoleMessages).filter((message) => !unreachedGame(message)), []);
    await context.close();
  });
});
