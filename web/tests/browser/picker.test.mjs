// The minimap region picker in headless Chromium: a monitor preview from the stand-in window shell,
// a box dragged on it with the mouse, the typed region fields and "Capture test", with real PNG pictures.
import assert from "node:assert/strict";
import { join } from "node:path";
import { describe, it } from "node:test";
import { encodePng } from "../../tools/make-artwork.mjs";
import { logLines, newContext, openPage, RESULTS, standInShell, usePageUnderTest, warningsOf, withoutStamp } from "./harness.mjs";

// A dark picture with a teal square in its lower-right corner, where a minimap sits; base64 PNG.
function picture(width, height) {
  const pixels = Buffer.alloc(width * height * 3, 24);
  for (let y = Math.floor(height * 0.7); y < height; y += 1) {
    for (let x = Math.floor(width * 0.8); x < width; x += 1) pixels.set([56, 200, 210], (y * width + x) * 3);
  }
  return encodePng(pixels, width, height).toString("base64");
}

const preview = (monitorIndex, width, height, scaleFactor = 1.5) => ({
  ok: true,
  value: { kind: "monitor-preview", mimeType: "image/png", imageBase64: picture(width, height), monitorIndex, width, height, scaleFactor },
});

const vision = (crop) => ({
  ok: true,
  value: { kind: "minimap", mimeType: "image/png", imageBase64: picture(crop.width, crop.height), capturedAt: "2025-03-01T18:04:05.1234567Z", crop },
});

const refused = (error) => ({ ok: false, error });

const START_REPLIES = { get_desktop_status: { ok: true, value: { ok: true, platform: "linux" } }, get_demo_token: { ok: true, value: "" } };

const under = usePageUnderTest();

async function openUnderShell(replies, path = "/") {
  const context = await newContext(under.browser);
  const opened = await openPage(context, under.server.origin + path, { init: [standInShell, { replies: { ...START_REPLIES, ...replies } }] });
  // The shell bridge is in place once the desktop status has been asked for.
  await opened.page.waitForFunction(() => window.__posted.some(({ cmd }) => cmd === "get_desktop_status"));
  return { context, ...opened };
}

const button = (page, name) => page.getByRole("button", { name, exact: true });
const field = (page, name) => page.getByRole("spinbutton", { name, exact: true });
const posted = (page, cmd) => page.evaluate((name) => window.__posted.filter((message) => message.cmd === name).map(({ args }) => args), cmd);
const stored = (page) => page.evaluate(() => ({ ...localStorage }));
const lines = async (page) => (await logLines(page)).map(withoutStamp);

// Waits until the log holds `count` lines and returns the newest.
async function newestLineAfter(page, count) {
  await page.waitForFunction((n) => document.querySelectorAll(".log-feed > div:not(.muted)").length >= n, count);
  return (await lines(page))[0];
}

async function regionFields(page) {
  const values = [];
  for (const name of ["X", "Y", "Width", "Height", "Monitor"]) values.push(await field(page, name).inputValue());
  return values;
}

// The preview picture's displayed box, once it has been decoded.
async function previewBox(page) {
  const image = page.locator(".monitor-preview-canvas img");
  await image.evaluate((element) => element.decode());
  return image.evaluate((element) => {
    const { left, top, width, height } = element.getBoundingClientRect();
    return { left, top, width, height, naturalWidth: element.naturalWidth };
  });
}

// A point on the displayed picture at the given fractions of its width and height.
const at = (box, fx, fy) => [box.left + box.width * fx, box.top + box.height * fy];

async function drag(page, from, to) {
  await page.mouse.move(...from);
  await page.mouse.down();
  await page.mouse.move(...to, { steps: 3 });
  await page.mouse.up();
}

describe("the region picker under the window shell", () => {
  it("selects the minimap on the preview, stores the region at once and shows the crop of Capture test", async () => {
    const { context, page, consoleMessages } = await openUnderShell({
      capture_monitor_preview: preview(1, 2560, 1440),
      capture_minimap: vision({ x: 2048, y: 1008, width: 512, height: 432, monitorIndex: 1, scaleFactor: 1.5 }),
    });
    await field(page, "Monitor").fill("1");
    await button(page, "Select region").click();
    assert.equal(await newestLineAfter(page, 1), "monitor 1 preview loaded: 2560x1440. Drag on the image to select the minimap.");
    assert.deepEqual(await posted(page, "capture_monitor_preview"), [{ monitorIndex: 1 }]);
    assert.equal(await page.locator(".minimap-actions span").textContent(), "Previewing monitor 1 (2560x1440)");
    assert.equal(await page.getByAltText("Monitor 1 screenshot preview for minimap selection").isVisible(), true);
    // Settings edited after the preview was asked for stay out of storage until the next full save.
    await page.getByLabel("Riot ID").fill("Morrowfen#NA1");
    await page.locator(".monitor-preview-canvas").scrollIntoViewIfNeeded();
    const box = await previewBox(page);
    assert.equal(box.naturalWidth, 2560);
    assert.ok(box.width < 2560, "the preview is shown smaller than the monitor's picture");

    // The box follows the pointer while dragging...
    await page.mouse.move(...at(box, 0.8, 0.7));
    await page.mouse.down();
    await page.mouse.move(...at(box, 0.9, 0.8), { steps: 3 });
    const drawn = await page.locator(".monitor-selection-box").boundingBox();
    assert.ok(Math.abs(drawn.width - box.width * 0.1) < 1 && Math.abs(drawn.height - box.height * 0.1) < 1, JSON.stringify(drawn));
    await page.screenshot({ path: join(RESULTS, "region-picker-dragging.png") });
    // ...and a release far outside the picture counts as one on its edge.
    await page.mouse.move(box.left + box.width + 300, box.top + box.height + 300, { steps: 3 });
    await page.mouse.up();

    assert.equal(
      await newestLineAfter(page, 2),
      "selected minimap region: monitor 1, x=2048, y=1008, 512x432; full monitor preview hidden; minimap vision enabled",
    );
    const storage = await stored(page);
    assert.equal(storage.minimapRegion, '{"x":2048,"y":1008,"width":512,"height":432,"monitorIndex":1,"scaleFactor":1.5}');
    assert.equal(storage.includeMinimapVision, "true");
    assert.equal(storage.riotId, "");
    assert.deepEqual(await regionFields(page), ["2048", "1008", "512", "432", "1"]);
    assert.equal(await page.getByRole("checkbox", { name: /Include minimap vision/ }).isChecked(), true);
    assert.equal(await page.locator(".monitor-preview-panel, .minimap-actions span").count(), 0);

    await button(page, "Capture test").click();
    assert.equal(await newestLineAfter(page, 3), "captured minimap crop: 512x432 image/png");
    assert.deepEqual(await posted(page, "capture_minimap"), [
      { region: { x: 2048, y: 1008, width: 512, height: 432, monitorIndex: 1, scaleFactor: 1.5 } },
    ]);
    const crop = page.getByAltText("Last captured minimap crop");
    assert.equal(await crop.getAttribute("class"), "minimap-preview");
    assert.equal(await crop.evaluate((image) => image.decode().then(() => image.naturalWidth)), 512);
    assert.equal((await stored(page)).riotId, "Morrowfen#NA1");
    assert.deepEqual(warningsOf(consoleMessages), []);
    await context.close();
  });

  it("refuses a click and a thin box, forgets a cancelled drag and accepts 8 × 8 display pixels", async () => {
    const { context, page } = await openUnderShell({ capture_monitor_preview: preview(0, 1920, 1080, 1) });
    await button(page, "Select region").click();
    await newestLineAfter(page, 1);
    const box = await previewBox(page);
    const start = at(box, 0.5, 0.5);
    const by = (dx, dy) => [start[0] + dx, start[1] + dy];

    for (const [count, end] of [
      [2, by(0, 0)],
      [3, by(7, 100)],
    ]) {
      await drag(page, start, end);
      assert.equal(await newestLineAfter(page, count), "selection too small; drag a box around the minimap");
      assert.equal(await page.locator(".monitor-selection-box").count(), 0);
      assert.equal(await page.locator(".monitor-preview-panel").count(), 1);
    }

    await page.mouse.move(...start);
    await page.mouse.down();
    await page.mouse.move(...by(60, 60), { steps: 2 });
    assert.equal(await page.locator(".monitor-selection-box").count(), 1);
    await page.locator(".monitor-preview-canvas").dispatchEvent("pointercancel");
    assert.equal(await page.locator(".monitor-selection-box").count(), 0);
    await page.mouse.up();
    assert.equal((await lines(page)).length, 3);

    await drag(page, start, by(8, 8));
    assert.match(await newestLineAfter(page, 4), /^selected minimap region: monitor 0, x=\d+, y=\d+, \d+x\d+; full monitor preview hidden/);
    assert.equal(await page.locator(".monitor-preview-panel").count(), 0);
    await context.close();
  });

  it("stores a box over most of a 3840 × 2160 preview as it is, up to the far edges, and logs the capture's refusal", async () => {
    const { context, page } = await openUnderShell({
      capture_monitor_preview: preview(0, 3840, 2160),
      capture_minimap: refused("Minimap region must be a minimap crop, not a full-screen screenshot"),
    });
    await button(page, "Select region").click();
    await newestLineAfter(page, 1);
    const box = await previewBox(page);
    // The drawing area's corners are rounded, so a press lands a little inside the picture's corner.
    await drag(page, at(box, 0.05, 0.05), [box.left + box.width + 40, box.top + box.height + 40]);
    assert.equal(
      await newestLineAfter(page, 2),
      "selected minimap region: monitor 0, x=192, y=108, 3648x2052; full monitor preview hidden; minimap vision enabled",
    );
    assert.equal((await stored(page)).minimapRegion, '{"x":192,"y":108,"width":3648,"height":2052,"monitorIndex":0,"scaleFactor":1.5}');
    await button(page, "Capture test").click();
    assert.equal(await newestLineAfter(page, 3), "minimap capture unavailable: Minimap region must be a minimap crop, not a full-screen screenshot");
    assert.equal(await page.getByAltText("Last captured minimap crop").count(), 0);
    await context.close();
  });

  it("replaces a held preview on the next Select region and keeps it when the next one is refused", async () => {
    const { context, page } = await openUnderShell({
      capture_monitor_preview: [
        preview(0, 1920, 1080),
        preview(0, 2560, 1440),
        refused("failed to capture monitor preview: the X server refused the picture"),
      ],
    });
    await button(page, "Select region").click();
    await newestLineAfter(page, 1);
    const box = await previewBox(page);
    await page.mouse.move(...at(box, 0.2, 0.2));
    await page.mouse.down();
    await page.mouse.move(...at(box, 0.4, 0.4), { steps: 2 });
    // Pressed while the box is still being dragged.
    await button(page, "Select region").dispatchEvent("click");
    assert.equal(await newestLineAfter(page, 2), "monitor 0 preview loaded: 2560x1440. Drag on the image to select the minimap.");
    assert.equal(await page.locator(".monitor-selection-box").count(), 0);
    assert.equal(await page.locator(".minimap-actions span").textContent(), "Previewing monitor 0 (2560x1440)");
    await page.locator(".monitor-preview-canvas").dispatchEvent("pointercancel");
    await page.mouse.up();

    await button(page, "Select region").click();
    assert.equal(await newestLineAfter(page, 3), "monitor preview unavailable: failed to capture monitor preview: the X server refused the picture");
    assert.equal(await page.locator(".minimap-actions span").textContent(), "Previewing monitor 0 (2560x1440)");
    assert.equal((await previewBox(page)).naturalWidth, 2560);
    await context.close();
  });

  it("sends typed fields unchecked and logs the native refusals, keeping the last crop", async () => {
    const { context, page } = await openUnderShell({
      capture_monitor_preview: refused("monitor 3 is not available; try another monitor number"),
      capture_minimap: [
        vision({ x: 0, y: 0, width: 320, height: 320, monitorIndex: 0, scaleFactor: null }),
        refused("invalid args `region` for command `capture_minimap`: invalid type: floating point `12.7`, expected i32"),
      ],
    });
    // With minimap vision off, Capture test does nothing at all.
    await button(page, "Capture test").click();
    await page.evaluate(() => new Promise((done) => setTimeout(done, 100)));
    assert.deepEqual(await lines(page), []);
    assert.deepEqual(await posted(page, "capture_minimap"), []);
    assert.deepEqual(await stored(page), {});

    await page.getByRole("checkbox", { name: /Include minimap vision/ }).check();
    await button(page, "Capture test").click();
    assert.equal(await newestLineAfter(page, 1), "captured minimap crop: 320x320 image/png");

    await field(page, "X").fill("12.7");
    await field(page, "Y").fill("");
    await field(page, "Monitor").fill("3");
    assert.deepEqual(await regionFields(page), ["12.7", "0", "320", "320", "3"]);
    await button(page, "Capture test").click();
    assert.equal(
      await newestLineAfter(page, 2),
      "minimap capture unavailable: invalid args `region` for command `capture_minimap`: invalid type: floating point `12.7`, expected i32",
    );
    assert.deepEqual((await posted(page, "capture_minimap"))[1], { region: { x: 12.7, y: 0, width: 320, height: 320, monitorIndex: 3 } });
    assert.equal((await stored(page)).minimapRegion, '{"x":12.7,"y":0,"width":320,"height":320,"monitorIndex":3}');
    assert.equal(await page.getByAltText("Last captured minimap crop").count(), 1);

    await button(page, "Select region").click();
    assert.equal(await newestLineAfter(page, 3), "monitor preview unavailable: monitor 3 is not available; try another monitor number");
    assert.deepEqual(await posted(page, "capture_monitor_preview"), [{ monitorIndex: 3 }]);
    await context.close();
  });
});

describe("the region picker in an ordinary browser", () => {
  it("answers Select region and, with minimap vision on, Capture test with a line saying they need the desktop app", async () => {
    const context = await newContext(under.browser);
    const { page } = await openPage(context, under.server.origin + "/");
    await button(page, "Capture test").click();
    await button(page, "Select region").click();
    assert.deepEqual(await lines(page), ["mouse region selection needs the desktop app; type the region numbers instead"]);
    await page.getByRole("checkbox", { name: /Include minimap vision/ }).check();
    await field(page, "Width").fill("280");
    await button(page, "Capture test").click();
    assert.equal(await newestLineAfter(page, 2), "minimap capture needs the desktop app");
    assert.equal((await stored(page)).minimapRegion, '{"x":0,"y":0,"width":280,"height":320,"monitorIndex":0}');
    await context.close();
  });
});
