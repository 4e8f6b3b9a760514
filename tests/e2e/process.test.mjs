// The program as a process: its exit codes, how closing the window ends it, the environment of the
// opener it starts, and the page storage it keeps between runs. Each test starts the real program as its own child under a private Xvfb.
import assert from "node:assert/strict";
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { createServer } from "node:net";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import {
  WebDriver,
  closeWindow,
  exitOf,
  exitWithin,
  freePort,
  hasEnded,
  SHELL_POST,
  startProgram,
  startXvfb,
  stopChild,
  storageHome,
  waitFor,
  windowId,
} from "./harness.mjs";

// Long enough to tell "at once" from "hangs"; the figures themselves are the benchmarks' business.
const PROMPTLY_MS = 5000;

function childrenOf(pid) {
  const tasks = join("/proc", String(pid), "task");
  try {
    return readFileSync(join(tasks, String(pid), "children"), "utf8").trim().split(/\s+/).filter(Boolean).map(Number);
  } catch {
    return [];
  }
}

// The program with the WebKit processes it started, once its page has loaded.
async function startWithPage(display, home, { automation = false } = {}) {
  const inspectorPort = automation ? await freePort() : undefined;
  const program = startProgram({ env: { ...home.env, DISPLAY: display }, inspectorPort });
  await windowId(display);
  const driver = automation ? await WebDriver.attach(display, inspectorPort) : null;
  const helpers = await waitFor("the WebKit processes", () => (childrenOf(program.pid).length >= 2 ? childrenOf(program.pid) : null));
  return { program, driver, helpers };
}

describe("the program's process", () => {
  let xvfb, home;
  const leftovers = [];

  before(async () => {
    xvfb = await startXvfb();
    home = storageHome();
  });

  after(async () => {
    for (const item of leftovers) await item();
    await xvfb?.stop();
    home?.remove();
  });

  it("without a display writes its fatal sentence to standard error and exits with code 101", async () => {
    const env = { ...process.env, ...home.env };
    delete env.DISPLAY;
    delete env.WAYLAND_DISPLAY;
    const program = startProgram({ env, inherit: false });
    const exit = await exitWithin(program, 30000);
    assert.deepEqual(exit, { code: 101, signal: null });
    assert.match(program.stderrText, /^error while running Quellmark application: .+\n$/);
  });

  const closings = [
    ["a window manager's close request", async () => closeWindow(xvfb.display), false],
    ["another X client destroying the window", async () => closeWindow(xvfb.display, { destroy: true }), false],
    // The page may close its own window; the promise of that script never settles.
    ["the page closing its window", async (driver) => void driver.evaluate("window.close()").catch(() => {}), true],
  ];
  for (const [how, close, automation] of closings) {
    it(`ends with code 0 at once, leaving no WebKit process behind, on ${how}`, async () => {
      const { program, driver, helpers } = await startWithPage(xvfb.display, home, { automation });
      leftovers.push(() => stopChild(program), () => driver?.quit());
      await close(driver);
      assert.deepEqual(await exitWithin(program, PROMPTLY_MS), { code: 0, signal: null });
      await waitFor("the WebKit processes to end", () => helpers.every(hasEnded), PROMPTLY_MS);
    });
  }

  it("ends with code 0 at once when the window is closed while a command is still waiting", async () => {
    // A Coach Engine that accepts the request and never answers.
    const connections = [];
    const engine = createServer((socket) => connections.push(socket));
    await new Promise((done) => engine.listen(0, "127.0.0.1", done));
    leftovers.push(() => {
      connections.forEach((socket) => socket.destroy());
      return new Promise((done) => engine.close(done));
    });
    const { program, driver } = await startWithPage(xvfb.display, home, { automation: true });
    leftovers.push(() => stopChild(program), () => driver.quit());

    const request = { engineUrl: `http://127.0.0.1:${engine.address().port}`, demoToken: null, payload: { question: "wait" } };
    await driver.evaluate(`${SHELL_POST}
      const key = window.__QUELLMARK_SHELL__.key;
      const call = JSON.stringify({ key, cmd: "send_coach_request", args: { request: args[0] } });
      window.__pending = post(call).then((reply) => { window.__early = reply; });
    `, request);
    await waitFor("the command's request to reach the engine", () => connections.length > 0);
    assert.equal(await driver.evaluate("return window.__early ?? null"), null);
    await closeWindow(xvfb.display);
    assert.deepEqual(await exitWithin(program, PROMPTLY_MS), { code: 0, signal: null });
  });

  // Script engine settings the program adds to its environment for the web view's processes. A
  // browser built on the same engine would take them too, and run every site that way.
  const ENGINE_SETTINGS = ["JSC_useJIT", "JSC_numberOfGCMarkers"];
  const environments = [
    ["unset by the player reach it unset", {}],
    ["set by the player reach it with his values", { JSC_useJIT: "true", JSC_numberOfGCMarkers: "3" }],
  ];
  for (const [how, playerSettings] of environments) {
    it(`starts the system browser's opener with the player's environment: engine settings ${how}`, async () => {
      // The only xdg-open on PATH records its environment, one NAME=value a line.
      const folder = mkdtempSync(join(tmpdir(), "quellmark-opener-"));
      const bin = join(folder, "bin");
      const records = join(folder, "records");
      mkdirSync(bin, { recursive: true });
      mkdirSync(records, { recursive: true });
      writeFileSync(join(bin, "xdg-open"), `#!/bin/sh\nenv > "${records}/call.$$.part" && mv "${records}/call.$$.part" "${records}/call.$$"\n`);
      chmodSync(join(bin, "xdg-open"), 0o755);

      const env = { ...process.env, ...home.env, DISPLAY: xvfb.display, PATH: `${bin}:${process.env.PATH}` };
      for (const name of ENGINE_SETTINGS) delete env[name];
      Object.assign(env, playerSettings);
      const inspectorPort = await freePort();
      const program = startProgram({ env, inspectorPort, inherit: false });
      await windowId(xvfb.display);
      const driver = await WebDriver.attach(xvfb.display, inspectorPort);
      try {
        const reply = await driver.evaluate(`${SHELL_POST}
          const key = window.__QUELLMARK_SHELL__.key;
          return post(JSON.stringify({ key, cmd: "open_league_api", args: {} }));
        `);
        assert.equal(reply, `{"ok":true,"value":null}`);
        const record = await waitFor("the opener's record", () => readdirSync(records).find((name) => !name.endsWith(".part")));
        const seen = Object.fromEntries(
          readFileSync(join(records, record), "utf8").split("\n").filter(Boolean).map((line) => [line.slice(0, line.indexOf("=")), line.slice(line.indexOf("=") + 1)]),
        );
        for (const name of ENGINE_SETTINGS) assert.equal(seen[name], playerSettings[name], name);
        assert.equal(seen.DISPLAY, xvfb.display, "the rest of the environment reaches it");
      } finally {
        await driver.quit();
        await stopChild(program);
        rmSync(folder, { recursive: true, force: true });
      }
    });
  }
});

describe("page storage", () => {
  let xvfb, home;

  before(async () => {
    xvfb = await startXvfb();
    home = storageHome();
  });

  after(async () => {
    await xvfb?.stop();
    home?.remove();
  });

  async function runOnce(body, ...args) {
    const { program, driver } = await startWithPage(xvfb.display, home, { automation: true });
    try {
      const value = await driver.evaluate(body, ...args);
      await closeWindow(xvfb.display);
      assert.deepEqual(await exitOf(program), { code: 0, signal: null });
      return value;
    } finally {
      await driver.quit();
      await stopChild(program);
    }
  }

  it("keeps local storage across a restart, in the user's data folder, and session storage for one run", async () => {
    const written = `kept-${Date.now()}`;
    await runOnce(`
      localStorage.setItem("e2e.probe", args[0]);
      sessionStorage.setItem("e2e.probe", args[0]);
      return sessionStorage.getItem("e2e.probe");
    `, written);
    const read = await runOnce(`return { local: localStorage.getItem("e2e.probe"), session: sessionStorage.getItem("e2e.probe") }`);
    assert.deepEqual(read, { local: written, session: null });
    assert.ok(existsSync(join(home.env.XDG_DATA_HOME, "com.varnix.quellmark", "localstorage")));
  });
});
