// The real page in the real window: the shell bridge loads on demand, the desktop's speech
// status is logged once, the demo token shipped beside the executable fills the setting, and
// the coach road's fallback request to the page's own origin ends as an error.
import assert from "node:assert/strict";
import { copyFileSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { PAINT_WATCH, PROGRAM, WebDriver, startXvfb, storageHome } from "./harness.mjs";

const TOKEN = "demo-token-from-file";

describe("the page in the desktop window", () => {
  let xvfb, home, session, folder;

  before(async () => {
    // A copy of the program (it carries its page) with a token file beside it.
    folder = mkdtempSync(join(tmpdir(), "quellmark-page-e2e-"));
    const program = join(folder, "quellmark");
    copyFileSync(PROGRAM, program);
    writeFileSync(join(folder, "demo-token.txt"), `  ${TOKEN}\r\n`);
    xvfb = await startXvfb();
    home = storageHome();
    session = await WebDriver.launch(xvfb.display, home.env, program);
  });

  after(async () => {
    await session?.quit();
    await xvfb?.stop();
    home?.remove();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  // Waits in the page until the probe's value is truthy, and returns it.
  const pageWaitFor = (probe) =>
    session.evaluate(`
      const end = Date.now() + 15000;
      for (;;) {
        const value = (${probe})();
        if (value || Date.now() > end) return value;
        await new Promise((r) => setTimeout(r, 50));
      }
    `);

  // The speech line comes only from the desktop status that the shell bridge asks for, so it
  // also shows that the shell's script interface was loaded and answered.
  it("loads the shell bridge and logs the desktop speech status exactly once", async () => {
    const lines = await pageWaitFor(`() => {
      const found = [...document.querySelectorAll(".log-feed > div:not(.muted)")].map((line) => line.textContent);
      return found.some((line) => line.includes("desktop speech: ")) && found;
    }`);
    assert.ok(lines, "no desktop speech line was logged");
    // Let any late duplicate arrive before counting.
    await new Promise((r) => setTimeout(r, 500));
    const speech = await session.evaluate(`
      return [...document.querySelectorAll(".log-feed > div:not(.muted)")]
        .map((line) => line.textContent).filter((line) => line.includes("desktop speech: "));`);
    assert.equal(speech.length, 1, speech.join("\n"));
    // This web view has no speech recognition, so no fallback suffix.
    assert.match(speech[0], /desktop speech: Native audio capture and speech-to-text \(STT\) are disabled/);
    assert.doesNotMatch(speech[0], /WebView speech fallback/);
  });

  // Every picture of a second window, from its first, is read in two places: the heading, which
  // every render of the screen shows, and the voice button, whose text the desktop's status decides.
  // Once the heading is in place the button must already read as the desktop says: the screen never
  // paints its browser form first.
  it("paints the screen once, with the desktop's texts from its first picture", async () => {
    const boxes = await pageWaitFor(`() => {
      const box = (element) => {
        const r = element.getBoundingClientRect();
        return [r.left, r.top, r.width, r.height].map(Math.round).join(",");
      };
      const heading = document.querySelector("h1");
      const voice = [...document.querySelectorAll("button")].find((b) => b.textContent === "Native voice not in this RAVA build");
      return heading && voice && [heading, voice].map(box);
    }`);
    assert.ok(boxes, "the window never showed the desktop's texts");
    const watchHome = storageHome();
    try {
      const { stdout } = await promisify(execFile)(PAINT_WATCH, ["1500", ...boxes, "--", PROGRAM], {
        env: { ...process.env, ...watchHome.env, DISPLAY: xvfb.display },
      });
      const { pictures } = JSON.parse(stdout);
      const [heading, voice] = pictures.at(-1);
      for (const [shownHeading, shownVoice] of pictures) if (shownHeading === heading) assert.equal(shownVoice, voice);
    } finally {
      watchHome.remove();
    }
  });

  // The native call refuses an engine URL that is empty or has no scheme, so the page posts the
  // question to its own origin, which serves files only: the road must end in an error, not an answer.
  it("ends the coach road in a 405 send error when its own request falls back on the page's origin", async () => {
    // The desktop speech line shows that the shell bridge is loaded, so the native call comes first.
    await pageWaitFor(`() => [...document.querySelectorAll(".log-feed > div")].some((line) => line.textContent.includes("desktop speech: "))`);
    const outcomes = [];
    for (const engineUrl of ["", "127.0.0.1:8080"]) {
      outcomes.push(await session.evaluate(`
        const [engineUrl] = args;
        const lines = () => [...document.querySelectorAll(".log-feed > div:not(.muted)")].map((line) => line.textContent);
        const isOutcome = (line) => line.includes("send error: ") || line.includes("COACH SENT");
        const type = (input, text) => {
          Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, text);
          input.dispatchEvent(new Event("input", { bubbles: true }));
        };
        const engineField = [...document.querySelectorAll("label")]
          .find((label) => label.firstChild?.textContent.trim() === "Coach Engine URL").querySelector("input");
        type(engineField, engineUrl);
        const before = lines().filter(isOutcome).length;
        const question = document.querySelector('input[aria-label^="Ask "]');
        type(question, "is anyone there?");
        await new Promise((r) => setTimeout(r, 0));
        question.form.requestSubmit();
        const end = Date.now() + 15000;
        while (lines().filter(isOutcome).length === before && Date.now() < end) await new Promise((r) => setTimeout(r, 50));
        const found = lines();
        return {
          engineUrl: engineField.value,
          retried: found.some((line) => line.includes("native send failed, retrying with web fetch: ")),
          outcome: found.find(isOutcome)?.replace(/^.*?(send error: |COACH SENT)/, "$1") ?? null,
        };
      `, engineUrl));
    }
    assert.deepEqual(outcomes, [
      { engineUrl: "", retried: true, outcome: "send error: 405 Method Not Allowed" },
      { engineUrl: "127.0.0.1:8080", retried: true, outcome: "send error: 405 Method Not Allowed" },
    ]);
  });

  it("fills the empty demo token from the file shipped beside the executable", async () => {
    const token = await pageWaitFor(`() => document.querySelector('input[type="password"]')?.value`);
    assert.equal(token, TOKEN);
  });
});
