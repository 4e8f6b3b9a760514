// Shared parts of the page tests: the built page served on loopback and headless Chromium to open it.
import { createServer } from "node:http";
import { existsSync, mkdirSync, readFileSync, statSync } from "node:fs";
import { extname, join, normalize, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { after, before } from "node:test";
import { chromium } from "playwright-core";

export const DIST = resolve(fileURLToPath(new URL("../../../dist", import.meta.url)));
export const RESULTS = resolve(fileURLToPath(new URL("../../../test-results", import.meta.url)));

// The repository's League captures, which the native tests and the unit tests read as well.
export const leagueFixtureText = (name) => readFileSync(new URL(`../../../tests/fixtures/league/${name}`, import.meta.url), "utf8");
export const leagueFixture = (name) => JSON.parse(leagueFixtureText(name));

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".png": "image/png",
};

// The tests open the page as built; building is a step of its own (npm run build).
export function assertBuilt() {
  if (!existsSync(join(DIST, "index.html"))) throw new Error(`no built page in ${DIST}: run npm run build first`);
}

// Serves a folder on 127.0.0.1 the way the window shell does: unknown paths get the entry document.
// Every request path is recorded, so a test can tell which files the page asked for. `intercept` may
// answer a request itself (returning true), such as a Coach Engine on the page's own origin.
export async function serveFolder(root = DIST, intercept = () => false) {
  const requests = [];
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, "http://127.0.0.1").pathname);
    requests.push(path);
    if (intercept(request, response)) return;
    let file = normalize(join(root, path));
    if (!file.startsWith(root + sep) || !isFile(file)) file = join(root, "index.html");
    response.writeHead(200, { "content-type": TYPES[extname(file)] ?? "application/octet-stream", "cache-control": "no-store" });
    response.end(readFileSync(file));
  });
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  const { port } = server.address();
  return {
    port,
    origin: `http://127.0.0.1:${port}`,
    requests,
    close: () => new Promise((done) => server.close(done)),
  };
}

function isFile(path) {
  try {
    return statSync(path).isFile();
  } catch {
    return false;
  }
}

// Debian's Chromium, headless. Playwright gives every launch a fresh temporary profile, and every
// context its own storage. Extra flags (host mapping to loopback) may be added.
export async function launchChromium(extraArgs = []) {
  return chromium.launch({
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      ...extraArgs,
    ],
  });
}

// A context with a 24-hour clock, so log stamps read like 14:03:07.
export function newContext(browser, options = {}) {
  return browser.newContext({ viewport: { width: 1180, height: 860 }, locale: "en-GB", ...options });
}

// Opens a new page that records console messages of every kind.
export async function openPage(context, url, { init, prepare } = {}) {
  const page = await context.newPage();
  if (prepare) await prepare(page);
  const consoleMessages = [];
  page.on("console", (message) => consoleMessages.push({ type: message.type(), text: message.text() }));
  page.on("pageerror", (error) => consoleMessages.push({ type: "pageerror", text: String(error) }));
  // An init script is a function, or a function with its argument.
  if (init) await (Array.isArray(init) ? page.addInitScript(...init) : page.addInitScript(init));
  await page.goto(url);
  await page.locator("main").waitFor();
  return { page, consoleMessages };
}

// Opens a page in a context of its own that is closed when the test `t` ends, passed or not, so a
// failed test leaves no page running (and polling) behind.
export async function openFor(t, browser, url, options) {
  const context = await newContext(browser);
  t.after(() => context.close());
  return { context, ...(await openPage(context, url, options)) };
}

// Holds the page's clock from before its first script: time in the page moves only when the test
// runs it (page.clock.runFor), so what a test reads of the page's timers is exact however busy the
// machine is. The clock reads HELD_CLOCK until then.
export const HELD_CLOCK = Date.parse("2026-01-05T12:00:00Z");
export async function holdClock(page) {
  await page.clock.install({ time: HELD_CLOCK });
  await page.clock.pauseAt(HELD_CLOCK);
}

// Puts settings into page storage before the page's script runs (an init script: runs in the page).
export function storeSettings(entries) {
  for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
}

// The log panel's lines as shown, newest first; without the empty-log text.
export async function logLines(page) {
  return page.locator(".log-feed > div:not(.muted)").allTextContents();
}

// The clock stamp at the start of every log line in a 24-hour locale.
export const STAMPED = /^\[\d\d:\d\d:\d\d\] /;
export const withoutStamp = (line) => line.replace(STAMPED, "");

// How many strings equal to `text` the page's script heap holds after a full garbage collection:
// what the page still keeps of the documents it was given (from a heap snapshot).
export async function stringsKept(page, text) {
  const cdp = await page.context().newCDPSession(page);
  try {
    const chunks = [];
    cdp.on("HeapProfiler.addHeapSnapshotChunk", ({ chunk }) => chunks.push(chunk));
    await cdp.send("HeapProfiler.collectGarbage");
    await cdp.send("HeapProfiler.takeHeapSnapshot", { reportProgress: false });
    const { snapshot, nodes, strings } = JSON.parse(chunks.join(""));
    const fields = snapshot.meta.node_fields;
    const [type, name] = [fields.indexOf("type"), fields.indexOf("name")];
    const stringType = snapshot.meta.node_types[0].indexOf("string");
    let count = 0;
    for (let node = 0; node < nodes.length; node += fields.length)
      if (nodes[node + type] === stringType && strings[nodes[node + name]] === text) count += 1;
    return count;
  } finally {
    await cdp.detach();
  }
}

// Console messages a page must not produce.
export const warningsOf = (messages) => messages.filter(({ type }) => ["warning", "error", "pageerror"].includes(type));

// An init script standing in for the window shell: the same global and message handler the desktop
// window injects. Each command is answered from `replies` ({ok, value} or {ok: false, error}; a list
// is answered in turn, its last reply kept), which a test may change later as window.__replies. A reply
// {throws: text} makes the message call itself throw an Error with that text, as a broken shell's
// would, and {hangs: true} never answers. Every message posted is recorded in window.__posted.
// Without `speechRecognition` the web view has none.
export function standInShell({ replies, speechRecognition }) {
  Object.defineProperty(window, "__QUELLMARK_SHELL__", { value: Object.freeze({ key: "run-key" }) });
  window.__posted = [];
  window.__replies = replies;
  const handler = {
    postMessage(text) {
      const message = JSON.parse(text);
      window.__posted.push(message);
      const listed = window.__replies[message.cmd];
      const reply = Array.isArray(listed) ? (listed.length > 1 ? listed.shift() : listed[0]) : listed;
      if (reply?.throws) throw new Error(reply.throws);
      if (reply?.hangs) return new Promise(() => {});
      // The reply envelope as the message of an Error, as the window's shell hands it over.
      return Promise.reject(new Error(JSON.stringify(reply ?? { ok: false, error: `unknown command ${message.cmd}` })));
    },
  };
  Object.defineProperty(window, "webkit", { value: { messageHandlers: { quellmark: handler } } });
  if (!speechRecognition) {
    delete window.SpeechRecognition;
    delete window.webkitSpeechRecognition;
  }
}

// Registers hooks that serve the built page and start Chromium (with any extra flags) for one test
// file; the returned object holds both once the hooks have run.
export function usePageUnderTest(extraArgs = []) {
  const handles = { server: undefined, browser: undefined };
  before(async () => {
    assertBuilt();
    mkdirSync(RESULTS, { recursive: true });
    handles.server = await serveFolder();
    handles.browser = await launchChromium(extraArgs);
  });
  after(async () => {
    await handles.browser?.close();
    await handles.server?.close();
  });
  return handles;
}
