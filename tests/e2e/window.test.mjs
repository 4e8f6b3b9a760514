// The real program under its own X server, driven by WebKitWebDriver: the embedded page on the
// shell's origin (GET and HEAD only), the command bridge as the page uses it, the window's
// settings and zoom keys.
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { execFile } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import { after, before, describe, it } from "node:test";
import {
  IMPORT_CORE,
  INVOKE,
  PAGE_ORIGIN,
  SHELL_POST,
  hasEnded,
  programPid,
  WINDOW_TITLE,
  filesUnder,
  launchOnOwnDisplay,
  screenshot,
  sleep,
  waitFor,
  windowId,
  x11,
} from "./harness.mjs";

const DIST = process.env.QUELLMARK_DIST ?? resolve(fileURLToPath(new URL("../../dist", import.meta.url)));

// Fine detail over the whole screen, as a game's frame has: random noise as the root's background.
async function showNoise(display) {
  const folder = mkdtempSync(join(tmpdir(), "quellmark-noise-"));
  try {
    const picture = join(folder, "noise.png");
    await promisify(execFile)("convert", ["-size", "1920x1080", "xc:", "+noise", "Random", picture]);
    // `display` leaves the picture as the root's background and ends, with status 1.
    await x11(display, "display", "-window", "root", picture).catch(() => {});
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

describe("the window shell, driven through WebKitWebDriver", () => {
  let shell, session, window;

  before(async () => {
    shell = await launchOnOwnDisplay();
    session = shell.session;
    window = await windowId(shell.display);
  });

  after(() => shell?.close());

  it("opens the embedded entry page on the shell's own origin, a secure context", async () => {
    assert.equal(await session.url(), `${PAGE_ORIGIN}/index.html`);
    // The clipboard and the microphone are offered to secure contexts only.
    assert.equal(await session.evaluate("return window.isSecureContext"), true);
    const heading = await session.evaluate(`
      const end = Date.now() + 10000;
      while (!document.querySelector("#root")?.children.length && Date.now() < end) await new Promise((r) => setTimeout(r, 50));
      return document.querySelector("#root")?.textContent ?? "";
    `);
    assert.match(heading, /Quellmark/);
  });

  it("answers commands through the page's script interface exactly as the dispatcher does", async () => {
    // Each call goes through the page's bridge and through the developer tool (the same
    // dispatcher without a window): outcomes and texts must match.
    const calls = [
      ["get_desktop_status", { unused: 1 }],
      ["get_demo_token", {}],
      ["capture_monitor_preview", {}],
      ["capture_monitor_preview", { monitorIndex: -1 }],
      ["send_coach_request", { request: 5 }],
      ["nope", {}],
      ["Get_desktop_status", {}],
      ["get_desktop_status ", {}],
    ];
    const outcomes = await session.evaluate(`${IMPORT_CORE}
      const [calls] = args;
      return Promise.all(calls.map(([name, callArgs]) =>
        invoke(name, callArgs).then((value) => ({ value }), (error) => ({ error, type: typeof error }))));
    `, calls);
    const expected = await Promise.all(
      calls.map(async ([name, callArgs]) => {
        try {
          const { stdout } = await promisify(execFile)(INVOKE, [name, JSON.stringify(callArgs)]);
          return { value: JSON.parse(stdout) };
        } catch (failure) {
          return { error: failure.stdout.trim(), type: "string" };
        }
      }),
    );
    assert.deepEqual(outcomes, expected);
    assert.equal(outcomes[0].value.platform, "linux");
    assert.deepEqual(outcomes[5], { error: "Command nope not found", type: "string" });
  });

  it("refuses the shell's own plug-in commands with its own text, before any command runs", async () => {
    const outcome = await session.evaluate(`${IMPORT_CORE}
      const before = document.title;
      const error = await invoke("plugin:window|set_title", { title: "changed" }).then(() => null, (e) => e);
      return { error, unchanged: document.title === before };
    `);
    assert.deepEqual(outcome, { error: "plugin:window|set_title not allowed. Plugin not found", unchanged: true });
  });

  it("answers a call whose text the shell cannot read with the reason, and runs no command", async () => {
    // Half of an emoji: the page's JSON writer escapes it alone, and the shell's reader refuses it.
    // Had the command run, it would have failed to reach the engine instead.
    const outcome = await session.evaluate(`${IMPORT_CORE}
      const request = { engineUrl: "http://127.0.0.1:9", demoToken: null, payload: { question: "ward \\ud83d" } };
      return invoke("send_coach_request", { request }).then((value) => ({ value }), (error) => ({ error, type: typeof error }));
    `);
    assert.equal(outcome.type, "string");
    assert.match(outcome.error, /^the call could not be read: parse error .*surrogate/);
  });

  it("reads a posted text to its end: a NUL byte in a keyed call is refused with the reason, and runs no command", async () => {
    // JSON never holds a raw NUL; a reader that stopped at one would run the call before it.
    const replies = await session.evaluate(`${SHELL_POST}
      const key = JSON.stringify(window.__QUELLMARK_SHELL__.key);
      const call = '{"key":' + key + ',"cmd":"get_desktop_status","args":{}}';
      const texts = {
        after: call + "\\u0000",
        afterWithMore: call + "\\u0000" + call,
        inName: '{"key":' + key + ',"cmd":"get_desktop_status\\u0000","args":{}}',
        beforeKey: '{"cmd":"get_desktop_status"\\u0000,"key":' + key + "}",
        inKey: '{"key":' + key.slice(0, -1) + '\\u0000","cmd":"get_desktop_status"}',
      };
      const replies = {};
      for (const [name, text] of Object.entries(texts)) {
        const reply = await post(text);
        replies[name] = { nulAt: text.indexOf("\\u0000"), reply: reply === undefined ? "dropped" : JSON.parse(reply) };
      }
      return replies;
    `);
    const refused = ({ nulAt }) => ({ nulAt, reply: { ok: false, error: `the call could not be read: a NUL byte at offset ${nulAt}` } });
    assert.deepEqual(replies, {
      after: refused(replies.after),
      afterWithMore: refused(replies.afterWithMore),
      inName: refused(replies.inName),
      // Unless the key was read before the NUL, the text is not known to be the page's own.
      beforeKey: { nulAt: replies.beforeKey.nulAt, reply: "dropped" },
      inKey: { nulAt: replies.inKey.nulAt, reply: "dropped" },
    });
  });

  it("reads a posted text to its end: an unpaired surrogate in a keyed call is refused with the reason, and runs no command", async () => {
    // A text's UTF-8 form ends at a lone half of a surrogate pair; a reader that took the part
    // before it for the whole text would run the call and never see what follows, NUL included.
    const replies = await session.evaluate(`${SHELL_POST}
      const key = window.__QUELLMARK_SHELL__.key;
      const call = JSON.stringify({ key, cmd: "get_desktop_status", args: {} });
      const blanks = " ".repeat(3072);
      const texts = {
        highThenJunk: call + "\\ud800junk",
        low: call + "\\udc00",
        highThenNul: call + "\\ud800\\u0000",
        blanksHighThenJunk: call + blanks + "\\ud800junk",
        blanksLow: call + blanks + "\\udc00",
        blanksHighThenNul: call + blanks + "\\ud800\\u0000",
        lowBeforeHigh: call + "\\udc00\\ud800",
        // After text that is not ASCII the offset counts bytes of the UTF-8 form, as the NUL's does.
        afterEmojiAndAccent: JSON.stringify({ key, cmd: "get_desktop_status", args: { q: "é 😀" } }) + "\\udfff",
        inName: '{"key":' + JSON.stringify(key) + ',"cmd":"get_desktop_\\ud800status","args":{}}',
        // Unless the key was read before the surrogate, the text is not known to be the page's own.
        beforeKey: '{"cmd":"get_desktop_status"\\udc00,"key":' + JSON.stringify(key) + "}",
        inKey: '{"key":"' + key.slice(0, -1) + '\\ud800","cmd":"get_desktop_status"}',
        // A whole pair is a character like any other: the call is read and runs.
        paired: JSON.stringify({ key, cmd: "get_desktop_status", args: { q: "😀" } }),
      };
      const replies = {};
      for (const [name, text] of Object.entries(texts)) {
        const at = text.search(/[\\ud800-\\udbff](?![\\udc00-\\udfff])|(?<![\\ud800-\\udbff])[\\udc00-\\udfff]/);
        const reply = await post(text);
        replies[name] = {
          surrogateAt: at < 0 ? null : new TextEncoder().encode(text.slice(0, at)).length,
          reply: reply === undefined ? "dropped" : JSON.parse(reply),
        };
      }
      return replies;
    `);
    const refused = ({ surrogateAt }) => ({
      surrogateAt,
      reply: { ok: false, error: `the call could not be read: an unpaired surrogate at offset ${surrogateAt}` },
    });
    const { value: status } = replies.paired.reply;
    assert.equal(status?.platform, "linux");
    assert.deepEqual(replies, {
      highThenJunk: refused(replies.highThenJunk),
      low: refused(replies.low),
      highThenNul: refused(replies.highThenNul),
      blanksHighThenJunk: refused(replies.blanksHighThenJunk),
      blanksLow: refused(replies.blanksLow),
      blanksHighThenNul: refused(replies.blanksHighThenNul),
      lowBeforeHigh: refused(replies.lowBeforeHigh),
      afterEmojiAndAccent: refused(replies.afterEmojiAndAccent),
      inName: refused(replies.inName),
      beforeKey: { surrogateAt: replies.beforeKey.surrogateAt, reply: "dropped" },
      inKey: { surrogateAt: replies.inKey.surrogateAt, reply: "dropped" },
      paired: { surrogateAt: null, reply: { ok: true, value: status } },
    });
    // The offsets are where the surrogates stand, not where the texts end.
    assert.equal(replies.highThenJunk.surrogateAt, replies.low.surrogateAt);
    assert.equal(replies.blanksLow.surrogateAt, replies.low.surrogateAt + 3072);
  });

  it("hands the reply over as the command wrote it", async () => {
    const envelope = await session.evaluate(`${SHELL_POST}
      const key = window.__QUELLMARK_SHELL__.key;
      return post(JSON.stringify({ key, cmd: "get_desktop_status", args: {} }));
    `);
    const { stdout } = await promisify(execFile)(INVOKE, ["get_desktop_status"]);
    // Byte for byte: the record's keys stay in their field order.
    assert.equal(envelope, `{"ok":true,"value":${stdout.trim()}}`);
  });

  it("answers each of 100 calls in flight exactly once, with its own reply", async () => {
    const replies = await session.evaluate(`${IMPORT_CORE}
      const calls = Array.from({ length: 100 }, (_, i) =>
        (i % 2 ? invoke("get_desktop_status") : invoke("missing_" + i)).then((v) => v.platform, (e) => e));
      return Promise.all(calls);
    `);
    assert.deepEqual(
      replies,
      Array.from({ length: 100 }, (_, i) => (i % 2 ? "linux" : `Command missing_${i} not found`)),
    );
  });

  it("gives the run's key to the page's own top document only, and drops calls without it", async () => {
    const seen = await session.evaluate(`${SHELL_POST}
      const frameGlobal = async (src) => {
        const frame = document.createElement("iframe");
        frame.src = src;
        await new Promise((loaded) => { frame.onload = loaded; document.body.append(frame); });
        const present = "__QUELLMARK_SHELL__" in frame.contentWindow;
        frame.remove();
        return present;
      };
      const postKeyed = (key) => post(JSON.stringify({ key, cmd: "get_desktop_status", args: {} }));
      return {
        top: typeof window.__QUELLMARK_SHELL__?.key,
        frozen: Object.isFrozen(window.__QUELLMARK_SHELL__),
        blankFrame: await frameGlobal("about:blank"),
        originFrame: await frameGlobal("/frame-probe"),
        wrongKey: typeof (await postKeyed("not-the-key")),
        noKey: typeof (await post(JSON.stringify({ cmd: "get_desktop_status", args: {} }))),
        notText: typeof (await post({ key: window.__QUELLMARK_SHELL__.key, cmd: "get_desktop_status" })),
        rightKey: typeof (await postKeyed(window.__QUELLMARK_SHELL__.key)),
      };
    `);
    assert.deepEqual(seen, {
      top: "string",
      frozen: true,
      blankFrame: false,
      originFrame: false,
      // A dropped call carries no envelope: WebKit settles it with undefined once the shell lets it go.
      wrongKey: "undefined",
      noKey: "undefined",
      notText: "undefined",
      rightKey: "string",
    });
  });

  it("serves every embedded file decompressed, with its content type, and the entry page for the rest", async () => {
    const files = filesUnder(DIST);
    const css = files.find((path) => path.endsWith(".css"));
    const requests = [...files, "", "/", "/assets/", "/settings", `${css}?v=2#top`, "/index%2Ehtml"];
    const answers = await session.evaluate(`
      const [requests] = args;
      const hex = (buffer) => [...new Uint8Array(buffer)].map((b) => b.toString(16).padStart(2, "0")).join("");
      return Promise.all(requests.map(async (path) => {
        const response = await fetch("${PAGE_ORIGIN}" + path);
        return {
          path,
          status: response.status,
          type: response.headers.get("content-type"),
          policy: response.headers.get("content-security-policy"),
          sha256: hex(await crypto.subtle.digest("SHA-256", await response.arrayBuffer())),
        };
      }));
    `, requests);
    const digest = (path) => createHash("sha256").update(readFileSync(join(DIST, path))).digest("hex");
    const typeOf = (path) =>
      ({ html: "text/html", js: "text/javascript", css: "text/css", png: "image/png" })[path.split(".").pop()];
    const expected = (path, served) => ({ path, status: 200, type: typeOf(served), policy: null, sha256: digest(served) });
    assert.deepEqual(answers, [
      ...files.map((path) => expected(path, path)),
      expected("", "/index.html"),
      expected("/", "/index.html"),
      expected("/assets/", "/index.html"),
      expected("/settings", "/index.html"),
      expected(`${css}?v=2#top`, css),
      expected("/index%2Ehtml", "/index.html"),
    ]);
  });

  it("answers GET and HEAD on its origin, and every other method with 405 and no body", async () => {
    const requests = [
      ["GET", "/coach/request"],
      ["HEAD", "/coach/request"],
      ["HEAD", "/index.html"],
      ...["POST", "PUT", "DELETE", "PATCH", "OPTIONS"].map((method) => [method, "/coach/request"]),
      ["POST", "/index.html"],
      ["POST", ""],
    ];
    const answers = await session.evaluate(`
      const [requests] = args;
      return Promise.all(requests.map(async ([method, path]) => {
        const withBody = method !== "GET" && method !== "HEAD";
        const response = await fetch("${PAGE_ORIGIN}" + path, {
          method,
          headers: { "content-type": "application/json" },
          body: withBody ? JSON.stringify({ question: "anyone there?" }) : undefined,
        });
        const body = await response.text();
        return {
          request: method + " " + path,
          status: response.status,
          statusText: response.statusText,
          type: response.headers.get("content-type"),
          allow: response.headers.get("allow"),
          bodyLength: body.length,
        };
      }));
    `, requests);
    const entryLength = readFileSync(join(DIST, "index.html"), "utf8").length;
    const served = (request, bodyLength) => ({ request, status: 200, statusText: "OK", type: "text/html", allow: null, bodyLength });
    const refused = (request) => ({ request, status: 405, statusText: "Method Not Allowed", type: null, allow: "GET, HEAD", bodyLength: 0 });
    assert.deepEqual(answers, [
      served("GET /coach/request", entryLength),
      served("HEAD /coach/request", 0),
      served("HEAD /index.html", 0),
      ...["POST", "PUT", "DELETE", "PATCH", "OPTIONS"].map((method) => refused(`${method} /coach/request`)),
      refused("POST /index.html"),
      refused("POST "),
    ]);
  });

  it("shows the window with the manifest's title, sizes and icon", async () => {
    assert.equal((await x11(shell.display, "xdotool", "getwindowname", window)).trim(), WINDOW_TITLE);
    const geometry = await x11(shell.display, "xwininfo", "-id", window);
    assert.match(geometry, /Width: 1180\n/);
    assert.match(geometry, /Height: 860\n/);
    const hints = await x11(shell.display, "xprop", "-id", window, "WM_NORMAL_HINTS");
    assert.match(hints, /program specified minimum size: 980 by 720/);
    assert.doesNotMatch(hints, /maximum size/);
    const icon = await x11(shell.display, "xprop", "-id", window, "-notype", "32c", "_NET_WM_ICON");
    assert.match(icon, /_NET_WM_ICON = 256, 256, /);
    await screenshot(shell.display, window, "window.png");
  });

  it("keeps the zoom keys and control-wheel from zooming, and passes other input to the page", async () => {
    await session.evaluate(`
      window.__keys = [];
      window.__wheels = [];
      window.__width = window.innerWidth;
      addEventListener("keydown", (e) => __keys.push((e.ctrlKey ? "ctrl+" : "") + e.key), true);
      addEventListener("wheel", (e) => __wheels.push(e.ctrlKey), { capture: true, passive: true });
    `);
    const display = shell.display;
    await x11(display, "xdotool", "windowfocus", "--sync", window);
    await x11(display, "xdotool", "key", "--clearmodifiers", "ctrl+plus", "ctrl+equal", "ctrl+minus", "ctrl+0",
      "ctrl+KP_Add", "ctrl+KP_Subtract", "ctrl+a", "b");
    await x11(display, "xdotool", "mousemove", "--window", window, "600", "500");
    await x11(display, "xdotool", "keydown", "ctrl", "click", "4", "click", "5", "keyup", "ctrl", "click", "5");
    await sleep(500);
    const seen = await session.evaluate(`return { keys: __keys, wheels: __wheels, same: innerWidth === __width }`);
    const modifiers = ["Control", "Shift", "ctrl+Control", "ctrl+Shift"];
    assert.deepEqual(seen.keys.filter((key) => !modifiers.includes(key)), ["ctrl+a", "b"]);
    assert.deepEqual(seen.wheels, [false]);
    assert.equal(seen.same, true);
  });

  it("answers a small call beside a burst of previews of a detailed screen, before the burst's later replies", async () => {
    // Each preview's reply is some 5 MB, which the window's main thread takes a while to hand
    // over (longer when the captures behind it share its processor).
    await showNoise(shell.display);
    // The burst takes some 5 s on two processors; a busy machine may take several times that.
    await session.setScriptTimeout(120000);
    const seen = await session.evaluate(`${SHELL_POST}
      const [previews, statusCalls] = args;
      const key = window.__QUELLMARK_SHELL__.key;
      const call = (cmd, callArgs) => post(JSON.stringify({ key, cmd, args: callArgs }));
      let answered = 0;
      let largest = 0;
      const statuses = [];
      const burst = Array.from({ length: previews }, () =>
        call("capture_monitor_preview", { monitorIndex: 0 }).then((reply) => {
          answered += 1;
          largest = Math.max(largest, reply.length);
          // A small call, posted as each of the first replies comes in: how many of the burst's
          // replies come before its own?
          if (statuses.length < statusCalls) {
            const before = answered;
            statuses.push(call("get_desktop_status", {}).then((status) => ({ ok: JSON.parse(status).ok, previewsBetween: answered - before })));
          }
          return reply.startsWith('{"ok":true,');
        }));
      return { previews: await Promise.all(burst), largest, statuses: await Promise.all(statuses) };
    `, 16, 4).finally(() => session.setScriptTimeout(30000));
    assert.ok(seen.largest > 4_000_000, `a preview of the detailed screen is ${seen.largest} bytes`);
    assert.deepEqual(seen.previews, Array(16).fill(true));
    assert.deepEqual(seen.statuses.map(({ ok }) => ok), [true, true, true, true]);
    // Held behind the burst, a status reply comes after all of the burst's later replies (15, 14,
    // 13 and 12 of them). Otherwise, those that may come between are the replies already on their
    // way to the page when it posts (at most the four the lane for captures made together), the
    // one being handed over as the call comes, and one handed over as the call goes to the
    // runtime: six at most, whatever the machine's speed.
    const between = seen.statuses.map(({ previewsBetween }) => previewsBetween);
    assert.ok(Math.max(...between) <= 6, `preview replies between a status call and its reply: ${between}`);
  });

  // A loaded, swapping or paused machine stops a process like this, or the X server the captures
  // wait for. Either stop outlasts the 10 s after which WebKit lets go of the script context it
  // read the calls' messages in, and makes a new one for the next message.
  const stops = [
    ["its own process", () => programPid(session)],
    ["the X server its captures wait for", () => shell.xvfbPid],
  ];
  for (const [what, pidOf] of stops) {
    it(`runs on after ${what} stopped for a while with previews in flight, and answers every call once`, async () => {
      await showNoise(shell.display);
      const previews = 60;
      await session.evaluate(`${SHELL_POST}
        const [previews] = args;
        const key = window.__QUELLMARK_SHELL__.key;
        const call = (cmd, callArgs) => post(JSON.stringify({ key, cmd, args: callArgs }));
        const answers = Array(previews).fill(0);
        const replies = Array(previews).fill(null);
        window.__stalled = { answers, replies };
        for (let i = 0; i < previews; ++i)
          call("capture_monitor_preview", { monitorIndex: 0 }).then((reply) => {
            answers[i] += 1;
            replies[i] = String(reply).startsWith('{"ok":true,"value":{"kind":"monitor-preview"') ? "preview" : String(reply).slice(0, 200);
          }, (error) => { answers[i] += 1; replies[i] = "rejected: " + String(error).slice(0, 200); });
      `, previews);
      const program = await programPid(session);
      const stopped = await pidOf();
      await sleep(1500);
      process.kill(stopped, "SIGSTOP");
      try {
        await sleep(15000);
      } finally {
        process.kill(stopped, "SIGCONT");
      }
      await waitFor("every preview to be answered", async () => {
        const answers = await session.evaluate("return window.__stalled.answers").catch((failure) => {
          assert.ok(!hasEnded(program), "the program ended after the stop");
          throw failure;
        });
        return answers.every((count) => count > 0);
      }, 120000);
      await sleep(1000);  // an answer given twice would have come by now
      const { answers, replies } = await session.evaluate("const { answers, replies } = window.__stalled; return { answers, replies };");
      assert.deepEqual(answers, Array(previews).fill(1));
      assert.deepEqual(replies, Array(previews).fill("preview"));
      // And it goes on answering.
      const status = await session.evaluate(`${IMPORT_CORE} return invoke("get_desktop_status")`);
      assert.equal(status.platform, "linux");
      assert.ok(!hasEnded(program));
    });
  }
});
