import { afterEach, describe, expect, it, vi } from "vitest";
import { invoke } from "./core";

// The window as the shell leaves it: its global and a message handler doing `post`.
function windowWith(post: (message: string) => Promise<unknown>) {
  const posted: unknown[] = [];
  const postMessage = (message: string) => {
    posted.push(JSON.parse(message));
    return post(message);
  };
  vi.stubGlobal("window", { __QUELLMARK_SHELL__: { key: "run-key" }, webkit: { messageHandlers: { quellmark: { postMessage } } } });
  return posted;
}

afterEach(() => vi.unstubAllGlobals());

// The shell's answer: its reply envelope as the message of an Error.
const shellReply = (reply: object) => () => Promise.reject(new Error(JSON.stringify(reply)));

describe("invoke", () => {
  it("sends the command as JSON text with the run's key and resolves with the reply's value", async () => {
    const posted = windowWith(shellReply({ ok: true, value: { a: 1 } }));
    await expect(invoke("capture_monitor_preview", { monitorIndex: 2 })).resolves.toEqual({ a: 1 });
    expect(posted).toEqual([{ key: "run-key", cmd: "capture_monitor_preview", args: { monitorIndex: 2 } }]);
  });

  it.each([
    ["a refused command", shellReply({ ok: false, error: "no lockfile" }), "no lockfile"],
    ["a refused command whose text looks like a reply", shellReply({ error: '{"ok":true,"value":1}', ok: false }), '{"ok":true,"value":1}'],
    ["a call settled without a reply", async () => undefined, expect.any(SyntaxError)],
    ["a rejection of WebKit's own", () => Promise.reject(new Error("The object does not support the operation or argument.")), new Error("The object does not support the operation or argument.")],
    ["an Error whose text is JSON but no reply", () => Promise.reject(new Error('{"a":1}')), new Error('{"a":1}')],
    ["a handler that throws", () => { throw new TypeError("the message handler is gone"); }, new TypeError("the message handler is gone")],
    ["a handler that rejects", () => Promise.reject(new Error("gone")), new Error("gone")],
  ])("rejects, never throws, for %s", async (_, post, reason) => {
    windowWith(post);
    let answer: Promise<unknown> | undefined;
    expect(() => (answer = invoke("get_desktop_status"))).not.toThrow();
    await expect(answer).rejects.toEqual(reason);
  });

  it("rejects with a text outside the window shell", async () => {
    vi.stubGlobal("window", {});
    await expect(invoke("get_demo_token")).rejects.toBe("the window shell is not available");
  });
});
