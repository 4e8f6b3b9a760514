// The window keeps its page: a file dragged onto the window, a link or a script that would send
// the main frame elsewhere leaves the page on its origin, with its state and its bridge.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import {
  DRAG_SOURCE,
  IMPORT_CORE,
  PAGE_ORIGIN,
  WebDriver,
  sleep,
  startXvfb,
  stopChild,
  storageHome,
  waitFor,
  windowId,
  x11,
} from "./harness.mjs";

const HOME = `${PAGE_ORIGIN}/index.html`;
// Long enough for a navigation that was let through to have replaced the page (a few ms here).
const SETTLE_MS = 1000;

describe("the window keeps its page", () => {
  let xvfb, home, session, window, folder, elsewhere, elsewhereUrl;

  before(async () => {
    folder = mkdtempSync(join(tmpdir(), "quellmark-drop-e2e-"));
    // Another origin that would really answer, so a navigation let through would really land.
    elsewhere = createServer((request, response) => {
      response.writeHead(200, { "content-type": "text/html" });
      response.end("<!doctype html><title>elsewhere</title><p>elsewhere</p>");
    });
    await new Promise((done) => elsewhere.listen(0, "127.0.0.1", done));
    elsewhereUrl = `http://127.0.0.1:${elsewhere.address().port}/`;
    xvfb = await startXvfb();
    home = storageHome();
    session = await WebDriver.launch(xvfb.display, home.env);
    window = await windowId(xvfb.display);
    await waitFor("the entry page", async () => (await session.url()) === HOME);
  });

  after(async () => {
    await session?.quit();
    await xvfb?.stop();
    home?.remove();
    elsewhere?.close();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  // Marks the current document, so a reload or a replacement shows as a lost mark.
  const markPage = () =>
    session.evaluate(`
      window.__kept = true;
      window.__dragged = false;
      addEventListener("dragenter", () => (window.__dragged = true), true);
    `);

  // What is left after the settle time: the address, the mark, and the bridge's answer.
  async function pageState() {
    await sleep(SETTLE_MS);
    const url = await session.url();
    if (url !== HOME) return { url };
    return {
      url,
      ...(await session.evaluate(`${IMPORT_CORE}
        const status = await invoke("get_desktop_status");
        return { kept: window.__kept === true, dragged: window.__dragged, platform: status.platform };
      `)),
    };
  }

  it("takes a file dragged onto the window without leaving the page", async () => {
    const file = join(folder, "dropped.txt");
    writeFileSync(file, "a file dropped on the window\n");
    await markPage();

    const source = spawn(DRAG_SOURCE, [file, "1400", "100"], {
      env: { ...process.env, DISPLAY: xvfb.display },
      stdio: ["ignore", "pipe", "inherit"],
    });
    let said = "";
    source.stdout.on("data", (chunk) => (said += chunk));
    try {
      await waitFor("the drag source", () => said.includes("ready"), 10000);
      const move = (...place) => x11(xvfb.display, "xdotool", "mousemove", "--sync", ...place);
      await move("1460", "160");
      await x11(xvfb.display, "xdotool", "mousedown", "1");
      // Past GTK's drag threshold inside the source, then across onto the page in steps.
      for (const [x, y] of [[1470, 170], [1490, 190], [1300, 300]]) {
        await move(String(x), String(y));
        await sleep(50);
      }
      // Over the page until WebKit says it would take the drop, then let go.
      for (const [x, y] of [[900, 400], [600, 420]]) {
        await move("--window", window, String(x), String(y));
        await sleep(50);
      }
      let step = 0;
      await waitFor("the window to accept the drop", async () => {
        await move("--window", window, String(600 + (++step % 2) * 10), "430");
        await sleep(50);
        return said.includes("accepted");
      }, 10000);
      await x11(xvfb.display, "xdotool", "mouseup", "1");
      await waitFor("the end of the drag", () => /dropped|cancelled/.test(said), 10000);
    } finally {
      await stopChild(source);
    }

    assert.match(said, /offered/, "the window never read the dragged file");
    assert.match(said, /dropped/, "the drag ended without a drop");
    assert.deepEqual(await pageState(), { url: HOME, kept: true, dragged: true, platform: "linux" });
  });

  it("stays on its origin when a script or a link sends the main frame elsewhere", async () => {
    const attempts = [
      ["script", "file:///etc/hostname"],
      ["script", "https://example.com/"],
      ["script", "about:blank"],
      ["script", () => elsewhereUrl],
      ["link", () => elsewhereUrl],
      ["link in a new window", () => elsewhereUrl],
    ];
    for (const [how, target] of attempts) {
      const address = typeof target === "function" ? target() : target;
      await markPage();
      await session.evaluate(`
        const [how, address] = args;
        if (how === "script") {
          location.href = address;
        } else {
          const link = document.createElement("a");
          link.href = address;
          if (how === "link in a new window") link.target = "_blank";
          document.body.append(link);
          link.click();
          link.remove();
        }
      `, how, address);
      assert.deepEqual(
        { how, address, ...(await pageState()) },
        { how, address, url: HOME, kept: true, dragged: false, platform: "linux" },
      );
    }
  });
});
