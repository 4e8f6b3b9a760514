// Shared parts of the window's end-to-end tests: a private Xvfb, the real program, and a small
// WebDriver client for WebKitWebDriver.
import { spawn, execFile } from "node:child_process";
import { createServer } from "node:net";
import { mkdtempSync, mkdirSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";

const run = promisify(execFile);
const repository = resolve(fileURLToPath(new URL("../..", import.meta.url)));

// Paths handed over by CTest; the defaults suit a plain `cmake -B build` tree.
export const PROGRAM = process.env.QUELLMARK_PROGRAM ?? join(repository, "build/quellmark");
export const INVOKE = process.env.QUELLMARK_INVOKE ?? join(repository, "build/quellmark-invoke");
export const CLOSE_WINDOW = process.env.QUELLMARK_CLOSE_WINDOW ?? join(repository, "build/tests/quellmark-close-window");
export const PAINT_WATCH = process.env.QUELLMARK_PAINT_WATCH ?? join(repository, "build/tests/quellmark-paint-watch");
export const DRAG_SOURCE = process.env.QUELLMARK_DRAG_SOURCE ?? join(repository, "build/tests/quellmark-drag-source");
export const DROP_TARGET = process.env.QUELLMARK_DROP_TARGET ?? join(repository, "build/tests/quellmark-drop-target");
export const CLIPBOARD_READER = process.env.QUELLMARK_CLIPBOARD_READER ?? join(repository, "build/tests/quellmark-clipboard-reader");
export const RESULTS = process.env.QUELLMARK_RESULTS ?? join(repository, "test-results");
export const WINDOW_TITLE = "Quellmark Desktop";
export const PAGE_ORIGIN = "quellmark://localhost";

export const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// The promise's value, or `late` when it takes longer than `ms` (the timer is cleared either way).
export async function within(promise, ms, late = null) {
  let timer;
  const timeout = new Promise((done) => (timer = setTimeout(() => done(late), ms)));
  try {
    return await Promise.race([promise, timeout]);
  } finally {
    clearTimeout(timer);
  }
}

// Polls `probe` until it returns something truthy; throws with `what` after `ms`.
export async function waitFor(what, probe, ms = 15000) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

export async function freePort() {
  const server = createServer();
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  const { port } = server.address();
  await new Promise((done) => server.close(done));
  return port;
}

// A fresh folder for the program's XDG data and cache homes, removed by `remove`, a home folder
// of its own (`homeFolder`) whose download folder is its "Downloads", and a folder for temporary
// files of its own (`temporaryFolder`, its TMPDIR): WebKit keeps the page's storage in the XDG
// homes, so anything new in the other two is a file the program wrote.
export function storageHome() {
  const root = mkdtempSync(join(tmpdir(), "quellmark-e2e-"));
  const homeFolder = join(root, "home");
  const temporaryFolder = join(root, "tmp");
  mkdirSync(join(homeFolder, "Downloads"), { recursive: true });
  mkdirSync(temporaryFolder);
  mkdirSync(join(root, "config"));
  writeFileSync(join(root, "config", "user-dirs.dirs"), 'XDG_DOWNLOAD_DIR="$HOME/Downloads"\n');
  return {
    env: {
      HOME: homeFolder,
      TMPDIR: temporaryFolder,
      XDG_CONFIG_HOME: join(root, "config"),
      XDG_DATA_HOME: join(root, "data"),
      XDG_CACHE_HOME: join(root, "cache"),
    },
    homeFolder,
    temporaryFolder,
    remove: () => rmSync(root, { recursive: true, force: true }),
  };
}

// The paths of the files under `folder` and its subfolders, each from `folder` with a leading '/'.
export function filesUnder(folder, prefix = "") {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    return statSync(path).isDirectory() ? filesUnder(path, `${prefix}/${name}`) : [`${prefix}/${name}`];
  });
}

// An X server of the test's own on a display number it picks itself (-displayfd).
export async function startXvfb() {
  const server = spawn("Xvfb", ["-displayfd", "3", "-noreset", "-nolisten", "tcp", "-screen", "0", "1920x1080x24"], {
    stdio: ["ignore", "ignore", "ignore", "pipe"],
  });
  let text = "";
  const display = await new Promise((done, failed) => {
    server.stdio[3].on("data", (chunk) => {
      text += chunk;
      if (text.includes("\n")) done(`:${text.trim()}`);
    });
    server.on("exit", (code) => failed(new Error(`Xvfb ended with ${code} before naming its display`)));
  });
  return {
    display,
    env: { DISPLAY: display },
    pid: server.pid,
    stop: () => stopChild(server),
  };
}

// Ends a child the test started (by its pid) and waits for it.
export async function stopChild(child, signal = "SIGTERM") {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const ended = exitOf(child);
  child.kill(signal);
  if ((await within(ended, 3000, "late")) === "late") child.kill("SIGKILL");
  await ended;
}

// Resolves with {code, signal} once the child has ended.
export function exitOf(child) {
  if (child.exitCode !== null || child.signalCode !== null)
    return Promise.resolve({ code: child.exitCode, signal: child.signalCode });
  return new Promise((done) => child.once("exit", (code, signal) => done({ code, signal })));
}

// Resolves with the exit, or with null when the child is still running after `ms`.
export function exitWithin(child, ms) {
  return within(exitOf(child), ms);
}

// The real program as this test's own child, its standard error collected. With `inspectorPort`
// it is started for automation, reachable by `WebDriver.attach`. `env` adds to this process's
// environment, or replaces it with `inherit` false.
export function startProgram({ env, inspectorPort, args = [], inherit = true }) {
  const automation = inspectorPort ? { WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${inspectorPort}` } : {};
  const child = spawn(PROGRAM, inspectorPort ? ["--automation", ...args] : args, {
    env: { ...(inherit ? process.env : {}), ...env, ...automation },
    stdio: ["ignore", "ignore", "pipe"],
  });
  child.stderrText = "";
  child.stderr.on("data", (chunk) => (child.stderrText += chunk));
  return child;
}

// X helpers, run against the given display.
export async function x11(display, command, ...args) {
  const { stdout } = await run(command, args, { env: { ...process.env, DISPLAY: display } });
  return stdout;
}

// The id of the mapped window with the program's title, once it exists.
export async function windowId(display) {
  return waitFor("the window", async () => {
    try {
      const ids = (await x11(display, "xdotool", "search", "--onlyvisible", "--name", `^${WINDOW_TITLE}$`)).trim();
      return ids.split("\n")[0] || null;
    } catch {
      return null;  // xdotool exits 1 while nothing matches
    }
  });
}

// Closes the window as a window manager does (WM_DELETE_WINDOW), or destroys it from outside.
export async function closeWindow(display, { destroy = false } = {}) {
  await x11(display, CLOSE_WINDOW, WINDOW_TITLE, ...(destroy ? ["--destroy"] : []));
}

export async function screenshot(display, windowIdText, name) {
  mkdirSync(RESULTS, { recursive: true });
  const file = join(RESULTS, name);
  await x11(display, "import", "-window", windowIdText, file);
  return file;
}

// A W3C WebDriver client over fetch, for WebKitWebDriver.
export class WebDriver {
  static async #startDriver(display, env, extra) {
    const port = await freePort();
    const driver = spawn("WebKitWebDriver", [`--port=${port}`, ...extra], {
      env: { ...process.env, ...env, DISPLAY: display },
      stdio: "ignore",
    });
    const base = `http://127.0.0.1:${port}`;
    await waitFor("WebKitWebDriver", async () => {
      try {
        return (await fetch(`${base}/status`)).ok;
      } catch {
        return false;
      }
    });
    return { driver, base };
  }

  // Lets the driver start the program (or another WebKitGTK binary) itself, as a browser.
  static async launch(display, env = {}, binary = PROGRAM, args = ["--automation"]) {
    const { driver, base } = await WebDriver.#startDriver(display, env, []);
    const session = new WebDriver(driver, base);
    await session.#open({ "webkitgtk:browserOptions": { binary, args } });
    return session;
  }

  // Drives a program already started with `startProgram({inspectorPort})`.
  static async attach(display, inspectorPort) {
    const { driver, base } = await WebDriver.#startDriver(display, {}, [`--target=127.0.0.1:${inspectorPort}`]);
    const session = new WebDriver(driver, base);
    // The program's inspector server comes up a moment after it starts.
    await waitFor("an automation session", async () => {
      try {
        await session.#open({});
        return true;
      } catch {
        return false;
      }
    });
    return session;
  }

  constructor(driver, base) {
    this.driver = driver;
    this.base = base;
    this.session = null;
  }

  async #open(capabilities) {
    const reply = await this.#request("POST", "/session", { capabilities: { alwaysMatch: capabilities } });
    this.session = reply.sessionId;
  }

  async #request(method, path, body) {
    const response = await fetch(this.base + path, {
      method,
      headers: { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const { value } = await response.json();
    if (!response.ok) throw new Error(`WebDriver ${method} ${path}: ${value?.error}: ${value?.message}`);
    return value;
  }

  #command(method, path, body) {
    return this.#request(method, `/session/${this.session}${path}`, body);
  }

  url() {
    return this.#command("GET", "/url");
  }

  // How long `evaluate` waits for the page's script (WebDriver's default: 30 s).
  setScriptTimeout(ms) {
    return this.#command("POST", "/timeouts", { script: ms });
  }

  // Runs `body` (the text of an async function's body, given `args`) in the page and returns
  // what it returns; a throw in the page becomes a thrown Error here.
  async evaluate(body, ...args) {
    const script = `const done = arguments[arguments.length - 1];
      (async (...args) => { ${body} })(...Array.from(arguments).slice(0, -1))
        .then((value) => done({ value }), (error) => done({ error: String(error) }));`;
    const outcome = await this.#command("POST", "/execute/async", { script, args });
    if (outcome && "error" in outcome) throw new Error(outcome.error);
    return outcome?.value;
  }

  // Ends the session (a launched program is closed by the driver) and the driver.
  async quit() {
    if (this.session) await this.#command("DELETE", "").catch(() => {});
    this.session = null;
    await stopChild(this.driver);
  }
}

// The program driven through WebDriver on an Xvfb of its own, with fresh page storage, home
// folder and temporary folder: `display`, `xvfbPid`, `session`, `homeFolder`, `temporaryFolder`,
// and `close` that ends all three. Whatever was started is ended again when a step fails.
export async function launchOnOwnDisplay(program = PROGRAM) {
  const xvfb = await startXvfb();
  const home = storageHome();
  let session;
  const close = async () => {
    await session?.quit();
    await xvfb.stop();
    home.remove();
  };
  try {
    session = await WebDriver.launch(xvfb.display, home.env, program);
  } catch (failure) {
    await close();
    throw failure;
  }
  return { display: xvfb.display, xvfbPid: xvfb.pid, session, homeFolder: home.homeFolder, temporaryFolder: home.temporaryFolder, close };
}

// Page-side prelude for `evaluate`: imports the shell's script-interface module by the name the
// page's own bundle gives it, as the page does on demand.
export const IMPORT_CORE = `
  const bundle = document.querySelector('script[type="module"][src]').src;
  const chunk = (await (await fetch(bundle)).text()).match(/core-[\\w-]+\\.js/);
  if (!chunk) throw new Error("the page's bundle names no shell script interface");
  const { invoke } = await import(new URL(chunk[0], bundle).href);
`;

// Page-side prelude for `evaluate`: \`post(message)\` posts straight to the shell's message handler
// and resolves with the reply's envelope as text (the shell hands it over as the message of an
// Error), or with undefined for a call the shell dropped unanswered.
export const SHELL_POST = `
  const post = (message) => window.webkit.messageHandlers.quellmark.postMessage(message).then(
    (nothing) => nothing,
    (error) => { if (!(error instanceof Error)) throw error; return error.message; });
`;

// The process id of the program a launched session drives: the driver's own child.
export async function programPid(session) {
  const { stdout } = await run("pgrep", ["-P", String(session.driver.pid)]);
  return Number(stdout.trim().split("\n")[0]);
}

// Gone, or ended and waiting for a parent to collect it.
export function hasEnded(pid) {
  try {
    return readFileSync(`/proc/${pid}/stat`, "utf8").replace(/^.*\) /, "").startsWith("Z");
  } catch {
    return true;
  }
}
