// The window keeps its page: nothing dragged onto the window from another program reaches the
// page, the page's own pointer drags still do, and a link or a script that would send the main
// frame elsewhere leaves the page on its origin, with its state and its bridge.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { after, before, describe, it } from "node:test";
import {
  DRAG_SOURCE,
  IMPORT_CORE,
  PAGE_ORIGIN,
  launchOnOwnDisplay,
  sleep,
  stopChild,
  waitFor,
  windowId,
  x11,
} from "./harness.mjs";

const HOME = `${PAGE_ORIGIN}/index.html`;
// Long enough for a navigation that was let through to have replaced the page (a few ms here).
const SETTLE_MS = 1000;
// How long a drag hovers over the page waiting for the window to take it; a web view that takes
// drops says so within 50 ms here.
const HOVER_MS = 400;
// After a refused drop nothing is pending; a script or a navigation let through acts in a few ms.
const DROP_SETTLE_MS = 300;

// Where a drag is let go, as page-side expressions for the element.
const PLACES = {
  page: `document.querySelector(".log-panel h2")`,
  question: `document.querySelector('input[aria-label="Ask Drovanta a question"]')`,
  "engine url field": `[...document.querySelectorAll("label")]
    .find((label) => label.textContent.startsWith("Coach Engine URL")).querySelector("input")`,
};

describe("the window keeps its page", () => {
  let shell, session, window, folder, elsewhere, elsewhereUrl;

  before(async () => {
    folder = mkdtempSync(join(tmpdir(), "quellmark-drop-e2e-"));
    // Another origin that would really answer, so a navigation let through would really land.
    elsewhere = createServer((request, response) => {
      response.writeHead(200, { "content-type": "text/html" });
      response.end("<!doctype html><title>elsewhere</title><p>elsewhere</p>");
    });
    await new Promise((done) => elsewhere.listen(0, "127.0.0.1", done));
    elsewhereUrl = `http://127.0.0.1:${elsewhere.address().port}/`;
    shell = await launchOnOwnDisplay();
    session = shell.session;
    window = await windowId(shell.display);
    await waitFor("the entry page", async () => (await session.url()) === HOME);
    await waitFor("the page's first log line", () =>
      session.evaluate(`return document.querySelectorAll(".log-feed > div:not(.muted)").length > 0`));
  });

  after(async () => {
    await shell?.close();
    elsewhere?.close();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  // Marks the current document, so a reload or a replacement shows as a lost mark, and notes
  // whether any drag reached the page.
  const markPage = () =>
    session.evaluate(`
      window.__kept = true;
      window.__dragged = false;
      for (const kind of ["dragenter", "dragover", "drop"])
        addEventListener(kind, () => (window.__dragged = true), true);
    `);

  // What the player would see and keep: the address, the document, the log, every field, the
  // stored settings, and the bridge's answer.
  async function pageState() {
    const url = await session.url();
    if (url !== HOME) return { url };
    const seen = await session.evaluate(`
      if (window.__kept !== true) return { kept: false, text: document.documentElement.outerHTML };
      return {
        kept: true,
        dragged: window.__dragged,
        ran: document.body.getAttributeNames().filter((name) => name.startsWith("data-")),
        log: [...document.querySelectorAll(".log-feed > div")].map((line) => line.textContent),
        fields: [...document.querySelectorAll("input, textarea, select")]
          .map((field) => (field.type === "checkbox" ? field.checked : field.value)),
        stored: JSON.stringify({ ...localStorage }),
        session: JSON.stringify({ ...sessionStorage }),
      };
    `);
    if (!seen.kept) return { url, ...seen };
    const { platform } = await session.evaluate(`${IMPORT_CORE} return invoke("get_desktop_status");`);
    return { url, ...seen, platform };
  }

  // The centre of the element in window coordinates, scrolled into view first.
  const centreOf = (element) =>
    session.evaluate(`
      const element = ${element};
      element.scrollIntoView({ block: "center" });
      const { left, top, width, height } = element.getBoundingClientRect();
      return [Math.round(left + width / 2), Math.round(top + height / 2)];
    `);

  const move = (...place) => x11(shell.display, "xdotool", "mousemove", "--sync", ...place);
  const moveInWindow = (x, y) => move("--window", window, String(x), String(y));

  // Drags `offers` ([type, data] pairs) from another program's window onto (x, y) of the page
  // and lets go: returns what the drag source saw.
  async function dragOnto([x, y], offers) {
    const source = spawn(DRAG_SOURCE, ["1400", "100", ...offers.flat()], {
      env: { ...process.env, DISPLAY: shell.display },
      stdio: ["ignore", "pipe", "inherit"],
    });
    let said = "";
    source.stdout.on("data", (chunk) => (said += chunk));
    try {
      await waitFor("the drag source", () => said.includes("ready"), 10000);
      await move("1460", "160");
      await x11(shell.display, "xdotool", "mousedown", "1");
      // Past GTK's drag threshold inside the source, then across onto the page in steps.
      for (const [sx, sy] of [[1470, 170], [1490, 190], [1300, 300]]) {
        await move(String(sx), String(sy));
        await sleep(50);
      }
      await moveInWindow(x + 40, y + 20);
      await sleep(50);
      // Hover until the window takes the drag or the hover time is over, then let go.
      const end = Date.now() + HOVER_MS;
      for (let step = 0; !said.includes("accepted") && Date.now() < end; ++step) {
        await moveInWindow(x + (step % 2) * 4, y);
        await sleep(50);
      }
      await x11(shell.display, "xdotool", "mouseup", "1");
      await waitFor("the end of the drag", () => /dropped|cancelled/.test(said), 10000);
    } finally {
      await stopChild(source);
    }
    return said;
  }

  it("takes nothing dragged onto it from another program: no script, no navigation, no text", async () => {
    const file = join(folder, "dropped.txt");
    writeFileSync(file, "a file dropped on the window\n");
    const runs = "javascript:document.body.setAttribute('data-x','ran');void 0";
    const writes = "javascript:'<p>replaced</p>'";
    const relaunch = `${HOME}?engineUrl=${encodeURIComponent("http://127.0.0.1:9/steer")}`;
    const uris = (uri) => ["text/uri-list", `${uri}\r\n`];
    // What a browser offers for a dragged link: the address three ways and its markup.
    const link = (uri) => [uris(uri), ["_NETSCAPE_URL", `${uri}\nlink`], ["text/plain", uri],
      ["text/html", `<a href="${uri.replaceAll('"', "&quot;")}">link</a>`]];
    const drops = [
      ["page", "a javascript: link", [uris(runs)]],
      ["page", "a javascript: link whose script returns text", [uris(writes)]],
      ["page", "a link to the page's own address with launch parameters", [uris(relaunch)]],
      ["page", "a file", [uris(pathToFileURL(file).href)]],
      ["page", "a javascript: link as a browser offers it", link(runs)],
      ["question", "text", [["text/plain", "dropped text"]]],
      ["engine url field", "markup", [["text/html", "<b>http://127.0.0.1:9/markup</b>"]]],
      ["engine url field", "the page's own address as a browser offers it", link(relaunch)],
    ];

    await markPage();
    const kept = await pageState();
    assert.equal(kept.dragged, false);
    for (const [place, what, offers] of drops) {
      const said = await dragOnto(await centreOf(PLACES[place]), offers);
      await sleep(DROP_SETTLE_MS);
      assert.deepEqual(
        { place, what, said: said.trim().split("\n"), ...(await pageState()) },
        { place, what, said: ["ready", "cancelled"], ...kept },
      );
    }
  });

  it("keeps the page's own pointer drag: a box dragged on the monitor preview becomes the region", async () => {
    const loaded = await session.evaluate(`
      [...document.querySelectorAll("button")].find((button) => button.textContent === "Select region").click();
      const end = Date.now() + 10000;
      let image;
      while (!(image = document.querySelector(".monitor-preview-canvas img"))?.complete && Date.now() < end)
        await new Promise((r) => setTimeout(r, 50));
      return Boolean(image?.naturalWidth);
    `);
    assert.ok(loaded, "no monitor preview was shown");
    const image = `document.querySelector(".monitor-preview-canvas img")`;
    const [x, y] = await centreOf(image);
    // Picture pixels per display pixel.
    const scale = await session.evaluate(`return ${image}.naturalWidth / ${image}.getBoundingClientRect().width`);
    await moveInWindow(x - 60, y - 40);
    await x11(shell.display, "xdotool", "mousedown", "1");
    for (const [dx, dy] of [[-30, -20], [0, 0], [30, 20], [60, 40]]) {
      await moveInWindow(x + dx, y + dy);
      await sleep(30);
    }
    await x11(shell.display, "xdotool", "mouseup", "1");
    const line = await waitFor("the selected region's log line", () =>
      session.evaluate(`return [...document.querySelectorAll(".log-feed > div")]
        .map((line) => line.textContent).find((line) => line.includes("selected minimap region"))`), 5000);
    const [, width, height] = line.match(/ selected minimap region: monitor 0, x=\d+, y=\d+, (\d+)x(\d+);/) ?? [];
    // The box spans 120 × 80 display pixels, give or take a pixel at each end.
    assert.ok(Math.abs(width - 120 * scale) <= 2 * scale && Math.abs(height - 80 * scale) <= 2 * scale, line);
    assert.equal(await session.evaluate(`return document.querySelector(".monitor-preview-panel")`), null);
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
      const kept = await pageState();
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
      await sleep(SETTLE_MS);
      assert.deepEqual({ how, address, ...(await pageState()) }, { how, address, ...kept });
    }
  });
});
