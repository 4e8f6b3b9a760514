// The window keeps its page: nothing dragged onto the window from another program reaches the
// page, the page's own pointer drags still do, nothing dragged or copied out of it or chosen from
// its menus makes the program write a file, and a link or a script that would send the main
// frame elsewhere leaves the page on its origin, with its state and its bridge.
import assert from "node:assert/strict";
import { execFile, spawn } from "node:child_process";
import { mkdtempSync, rmSync, watch, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { promisify } from "node:util";
import { after, before, describe, it } from "node:test";
import {
  CLIPBOARD_READER,
  DRAG_SOURCE,
  DROP_TARGET,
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

// The page's map, drawn from data; the page's artwork served from its origin and a minimap crop
// the program captured, each shown on top by the test (the page shows the artwork under a
// vignette, and a crop only once a region is chosen); a link of the test's own to another origin.
const TACTICAL_MAP = `document.querySelector('img[alt="Minimap View"]')`;
const SERVED_PICTURE = `document.getElementById("served-picture")`;
const CAPTURED_PICTURE = `document.getElementById("captured-picture")`;
const LINK = `document.getElementById("link-elsewhere")`;
// What each menu offers: nothing that saves what it shows or what it leads to, nor a picture
// copied as image data.
const PICTURE_MENU = ["Open Image in New Window", "Copy Image Address"];
const MENUS = [
  [TACTICAL_MAP, PICTURE_MENU],
  [SERVED_PICTURE, PICTURE_MENU],
  [CAPTURED_PICTURE, PICTURE_MENU],
  [LINK, ["Open Link", "Open Link in New Window", "Copy Link Address"]],
];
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

  // The centre of the element in window coordinates, scrolled into view first: page-side script
  // that returns it, and the point itself.
  const centreScript = (element) => `
    const element = ${element};
    element.scrollIntoView({ block: "center" });
    const { left, top, width, height } = element.getBoundingClientRect();
    return [Math.round(left + width / 2), Math.round(top + height / 2)];`;
  const centreOf = (element) => session.evaluate(centreScript(element));

  // Shows the served picture, a minimap crop the program captures now and the link on top of the
  // page, and returns a function that removes them again.
  async function showTestElements() {
    await session.evaluate(`
      ${IMPORT_CORE}
      const [elsewhere] = args;
      const crop = await invoke("capture_minimap", { region: { x: 0, y: 0, width: 320, height: 240, monitorIndex: 0 } });
      const place = (element, id, left, top, size) => {
        element.id = id;
        element.style = \`position: fixed; left: \${left}px; top: \${top}px; \${size} z-index: 1000\`;
        document.body.append(element);
        return element;
      };
      const served = place(document.createElement("img"), "served-picture", 40, 40, "width: 240px; height: 135px;");
      served.src = document.querySelector(".hero-art").src;
      const captured = place(document.createElement("img"), "captured-picture", 300, 40, "width: 160px; height: 120px;");
      captured.src = \`data:\${crop.mimeType};base64,\${crop.imageBase64}\`;
      const link = place(document.createElement("a"), "link-elsewhere", 40, 200, "background: white; padding: 8px;");
      link.href = elsewhere;
      link.textContent = "a link to another origin";
      await Promise.all([served.decode(), captured.decode()]);
    `, elsewhereUrl);
    return () => session.evaluate(`for (const id of ["served-picture", "captured-picture", "link-elsewhere"]) document.getElementById(id).remove()`);
  }

  const move = (...place) => x11(shell.display, "xdotool", "mousemove", "--sync", ...place);
  const moveInWindow = (x, y) => move("--window", window, String(x), String(y));

  // Starts a drag helper on the window's display; its `said()` is what it has printed so far.
  function startHelper(program, args) {
    const helper = spawn(program, args, {
      env: { ...process.env, DISPLAY: shell.display },
      stdio: ["ignore", "pipe", "inherit"],
    });
    let text = "";
    helper.stdout.on("data", (chunk) => (text += chunk));
    helper.said = () => text;
    return helper;
  }

  // Drags `offers` ([type, data] pairs) from another program's window onto (x, y) of the page
  // and lets go: returns what the drag source saw.
  async function dragOnto([x, y], offers) {
    const source = startHelper(DRAG_SOURCE, ["1400", "100", ...offers.flat()]);
    const said = () => source.said();
    try {
      await waitFor("the drag source", () => said().includes("ready"), 10000);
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
      for (let step = 0; !said().includes("accepted") && Date.now() < end; ++step) {
        await moveInWindow(x + (step % 2) * 4, y);
        await sleep(50);
      }
      await x11(shell.display, "xdotool", "mouseup", "1");
      await waitFor("the end of the drag", () => /dropped|cancelled/.test(said()), 10000);
    } finally {
      await stopChild(source);
    }
    return said();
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

  // The web view's own menus: windows of the program's class other than the main window and
  // those standing before (GTK keeps a window of its own for drags, once one was made).
  let standing = [];
  async function openMenus() {
    const ids = await x11(shell.display, "xdotool", "search", "--onlyvisible", "--class", "^Quellmark$");
    return ids.trim().split("\n").filter((id) => id && id !== window && !standing.includes(id));
  }
  async function noteStandingWindows() {
    standing = [];
    standing = await openMenus();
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

  // Runs `handOut`, which gives something of the page to another program and returns what that
  // program printed: returns its lines and the names of the files the program made in its
  // temporary folder meanwhile, however briefly.
  async function watchingTemporaryFolder(handOut) {
    const made = [];
    const watcher = watch(shell.temporaryFolder, (event, name) => event === "rename" && made.push(name));
    try {
      const said = await handOut();
      return { said: said.trim().split("\n"), made: [...new Set(made)] };
    } finally {
      watcher.close();
    }
  }

  // Drags from (x, y) of the page out of the window onto another program that takes every type
  // offered, and lets go there.
  const dragOut = ([x, y]) => watchingTemporaryFolder(async () => {
    const target = startHelper(DROP_TARGET, ["1400", "100"]);
    try {
      await waitFor("the drop target", () => target.said().includes("ready"), 10000);
      await session.evaluate(`window.__dragEnded = false`);
      // Without --sync, which waits in vain when the pointer is already there.
      await x11(shell.display, "xdotool", "mousemove", "--window", window, String(x), String(y));
      await x11(shell.display, "xdotool", "mousedown", "1");
      // Past the page's drag threshold, then out of the window and across the target in steps.
      for (const step of [5, 10, 20, 40]) {
        await moveInWindow(x + step, y + step);
        await sleep(50);
      }
      for (const [tx, ty] of [[1300, 200], [1450, 150], [1500, 200], [1510, 210]]) {
        await move(String(tx), String(ty));
        await sleep(100);
      }
      await x11(shell.display, "xdotool", "mouseup", "1");
      await waitFor("the end of the drag in the page", () => session.evaluate(`return window.__dragEnded`), 10000);
      // The target's last words and the folder's last events are on their way.
      await sleep(DROP_SETTLE_MS);
    } finally {
      await stopChild(target);
    }
    return target.said();
  });

  // Copies with `copy`, then has another program read the clipboard in every type offered.
  const copyOut = (copy) => watchingTemporaryFolder(async () => {
    await copy();
    const reader = startHelper(CLIPBOARD_READER, []);
    try {
      await waitFor("the clipboard's reading", () => reader.said().includes("read"), 10000);
      // The folder's last events are on their way.
      await sleep(DROP_SETTLE_MS);
    } finally {
      await stopChild(reader);
    }
    return reader.said();
  });

  // Chooses the open menu's item (counted from 1) from the keyboard.
  async function chooseItem(item) {
    await x11(shell.display, "xdotool", "key", ...Array(item).fill("Down"), "Return");
    await waitFor("the menu to close", async () => (await openMenus()).length === 0, 5000);
  }

  // Ctrl+A, Ctrl+C in the page, with the keyboard's focus on the window wherever the pointer is.
  async function selectAllAndCopy() {
    await x11(shell.display, "xdotool", "windowfocus", "--sync", window);
    await x11(shell.display, "xdotool", "key", "--clearmodifiers", "ctrl+a", "ctrl+c");
  }

  // Each item of a picture's menu that copies, chosen in a menu opened afresh for it.
  const copiesFromMenu = (what, element) => PICTURE_MENU.flatMap((label, index) => label.startsWith("Copy")
    ? [[`${what}, "${label}" from its menu`, () => copyOut(async () => {
        await noteStandingWindows();
        await openMenuOn(element);
        await chooseItem(index + 1);
      }), true]]
    : []);

  it("writes no file for what is dragged or copied out of it: no picture goes to another program as image data", async () => {
    const removeTestElements = await showTestElements();
    const dragFrom = (start) => async () => dragOut(await session.evaluate(start));
    // How it leaves the window, and whether the other program gets it: a picture's drag is
    // refused whole, text and links go out, and a picture is copied as its address only.
    const ways = [
      ["the tactical map, dragged", dragFrom(centreScript(TACTICAL_MAP)), false],
      ["the artwork served from the page's origin, dragged", dragFrom(centreScript(SERVED_PICTURE)), false],
      ["a captured minimap crop, dragged", dragFrom(centreScript(CAPTURED_PICTURE)), false],
      ["a selected line of the log, dragged", dragFrom(`
        const line = document.querySelector(".log-feed > div:not(.muted)");
        line.scrollIntoView({ block: "center" });
        getSelection().selectAllChildren(line);
        const { left, top, height } = getSelection().getRangeAt(0).getClientRects()[0];
        return [Math.round(left + 12), Math.round(top + height / 2)];`), true],
      ["a link, dragged", dragFrom(centreScript(LINK)), true],
      // First of the copies, while the clipboard is empty: a copy that did nothing gives nothing.
      ["the whole page with its pictures, selected and copied from the keyboard",
        () => copyOut(selectAllAndCopy), true],
      ...copiesFromMenu("the tactical map", TACTICAL_MAP),
      ...copiesFromMenu("the artwork served from the page's origin", SERVED_PICTURE),
      ...copiesFromMenu("a captured minimap crop", CAPTURED_PICTURE),
    ];
    // Image types by name, and the types of icons GDK also writes.
    const isPicture = (type) => /^image\/|\/ico$/.test(type);

    await markPage();
    await session.evaluate(`addEventListener("dragend", () => (window.__dragEnded = true), true)`);
    const files = homeFiles();
    for (const [what, handOut, taken] of ways) {
      const { said, made } = await handOut();
      const types = said.flatMap((line) =>
        line.startsWith("offered ") ? line.split(" ").slice(1) : line.startsWith("received ") ? [line.split(" ")[1]] : []);
      // Taken: the other program got something of it.
      const got = said.some((line) => /^received \S+ [1-9]/.test(line));
      assert.deepEqual(
        { what, pictures: types.filter(isPicture), made, files: homeFiles(), taken: got },
        { what, pictures: [], made: [], files, taken },
        said.join("\n"),
      );
    }
    await session.evaluate(`getSelection().removeAllRanges()`);
    await removeTestElements();
  });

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

  it("writes no file: no item of a picture's or a link's menu, nor a download link of the page's, leaves one behind", async () => {
    const removeTestElements = await showTestElements();
    await markPage();
    const kept = await pageState();
    const files = homeFiles();
    assert.deepEqual(files, []);
    await noteStandingWindows();
    for (const [element, menuItems] of MENUS) {
      // Each item in turn, chosen from the keyboard in a menu opened afresh for it.
      let items = 1;
      for (let item = 1; item <= items; ++item) {
        const menu = await openMenuOn(element);
        if (item === 1) items = await itemsOf(menu);
        await chooseItem(item);
        await sleep(MENU_SETTLE_MS);
        assert.deepEqual({ element, item, files: homeFiles(), ...(await pageState()) }, { element, item, files, ...kept });
      }
      assert.deepEqual({ element, items }, { element, items: menuItems.length });
    }
    // A link of the page's own that asks for a download, to its origin, to data or to a blob. The
    // window refuses to go to data or a blob before a download begins; the one to the origin
    // begins and is cancelled (WebKit could not fetch the origin's files for a download anyway:
    // the platform test of the web context shows the cancelling with downloads that would land).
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
    await removeTestElements();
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
