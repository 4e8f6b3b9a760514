// The window keeps its page: nothing dragged onto the window from another program reaches the
// page, the page's own pointer drags still do, and a link or a script that would send the main
// frame elsewhere leaves the page on its origin, with its state and its bridge.
import assert from "node:assert/strict";
import { execFile, spawn } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { promisify } from "node:util";
import { after, before, describe, it } from "node:test";
import {
  DRAG_SOURCE,
  IMPORT_CORE,
  PAGE_ORIGIN,
  filesUnder,
  launchOnOwnDisplay,
  sleep,
  stopChild,
  waitFor,
  windowId,
  x11,
} from "./harness.mjs";

const run = promisify(execFile);
const HOME = `${PAGE_ORIGIN}/index.html`;
// Long enough for a navigation that was let through to have replaced the page (a few ms here).
const SETTLE_MS = 1000;
// How long a drag hovers over the page waiting for the window to take it; a web view that takes
// drops says so within 50 ms here.
const HOVER_MS = 400;
// After a refused drop nothing is pending; a script or a navigation let through acts in a few ms.
const DROP_SETTLE_MS = 300;

// The pictures whose menu is walked: the page's map, drawn from data, and the page's artwork
// served from its origin, shown on top by the test (the page shows it under a vignette).
const PICTURES = [`document.querySelector('img[alt="Minimap View"]')`, `document.getElementById("served-picture")`];
// What a picture's menu offers: nothing that saves it.
const PICTURE_MENU = ["Open Image in New Window", "Copy Image", "Copy Image Address"];
// A picture of a few kilobytes that WebKit saved was on disk within a few ms here.
const MENU_SETTLE_MS = 300;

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

  // The files the program has in its home folder (its download folder included).
  const homeFiles = () => filesUnder(shell.homeFolder);

  // The web view's own menus: windows of the program's class other than the main window.
  async function openMenus() {
    const ids = await x11(shell.display, "xdotool", "search", "--onlyvisible", "--class", "^Quellmark$");
    return ids.trim().split("\n").filter((id) => id && id !== window);
  }

  // Right-clicks the element and returns the menu that opens.
  async function openMenuOn(element) {
    const [x, y] = await centreOf(element);
    // Without --sync, which waits in vain when the pointer is already there.
    await x11(shell.display, "xdotool", "mousemove", "--window", window, String(x), String(y), "click", "3");
    return waitFor("the menu", async () => {
      const menus = await openMenus();
      return menus.length === 1 && menus[0];
    }, 5000);
  }

  // How many items a menu shows: the bands of rows with dark text in its picture, one per label.
  async function itemsOf(menu) {
    const { stdout: width } = await run("xdotool", ["getwindowgeometry", "--shell", menu], { env: { ...process.env, DISPLAY: shell.display } });
    const columns = Number(width.match(/^WIDTH=(\d+)$/m)[1]);
    const { stdout: pixels } = await run("import", ["-window", menu, "-depth", "8", "gray:-"], {
      env: { ...process.env, DISPLAY: shell.display },
      encoding: "buffer",
    });
    let bands = 0;
    for (let row = 0, inText = false; row < pixels.length / columns; ++row) {
      const dark = pixels.subarray(row * columns, (row + 1) * columns).some((level) => level < 128);
      if (dark && !inText) ++bands;
      inText = dark;
    }
    return bands;
  }

  it("writes no file: no item of a picture's menu, nor a download link of the page's, leaves one behind", async () => {
    await session.evaluate(`
      const picture = document.createElement("img");
      picture.id = "served-picture";
      picture.src = document.querySelector(".hero-art").src;
      picture.style = "position: fixed; left: 40px; top: 40px; width: 240px; height: 135px; z-index: 1000";
      document.body.append(picture);
      await picture.decode();
    `);
    await markPage();
    const kept = await pageState();
    const files = homeFiles();
    assert.deepEqual(files, []);
    for (const picture of PICTURES) {
      // Each item in turn, chosen from the keyboard in a menu opened afresh for it.
      let items = 1;
      for (let item = 1; item <= items; ++item) {
        const menu = await openMenuOn(picture);
        if (item === 1) items = await itemsOf(menu);
        await x11(shell.display, "xdotool", "key", ...Array(item).fill("Down"), "Return");
        await waitFor("the menu to close", async () => (await openMenus()).length === 0, 5000);
        await sleep(MENU_SETTLE_MS);
        assert.deepEqual({ picture, item, files: homeFiles(), ...(await pageState()) }, { picture, item, files, ...kept });
      }
      assert.deepEqual({ picture, items }, { picture, items: PICTURE_MENU.length });
    }
    // A link of the page's own that asks for a download, to its origin, to data or to a blob.
    for (const href of [`${PAGE_ORIGIN}/index.html`, "data:text/plain,written%20by%20the%20page", "blob"]) {
      await session.evaluate(`
        const [href] = args;
        const link = document.createElement("a");
        link.href = href === "blob" ? URL.createObjectURL(new Blob(["written by the page"], { type: "text/plain" })) : href;
        link.download = "from-the-page.txt";
        document.body.append(link);
        link.click();
        link.remove();
      `, href);
      await sleep(SETTLE_MS);
      assert.deepEqual({ href, files: homeFiles(), ...(await pageState()) }, { href, files, ...kept });
    }
    await session.evaluate(`document.getElementById("served-picture").remove()`);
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
