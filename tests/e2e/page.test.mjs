// The real page in the real window: the shell bridge loads on demand, the desktop's speech
// status is logged once, and the demo token shipped beside the executable fills the setting.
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

  it("fills the empty demo token from the file shipped beside the executable", async () => {
    const token = await pageWaitFor(`() => document.querySelector('input[type="password"]')?.value`);
    assert.equal(token, TOKEN);
  });
});
