import { beforeEach, describe, expect, it } from "vitest";
import type { DesktopStatus } from "../contract/native";
import { activityLog, clearLog } from "../log/activityLog";
import { createShellBridge, type NativeBridge } from "../shell/bridge";
import { DESKTOP_SPEECH, startShell, startShellBeforeFirstRender, WEBVIEW_SPEECH_SUFFIX } from "./shellStart";

const SILENT: DesktopStatus = { ok: true, platform: "linux", speech: { available: false, mode: "typed_question", message: "no STT" } };

const messages = () => activityLog.lines().map((line) => line.replace(/^\[[^\]]*\] /, ""));

// A shell whose desktop status answers when the test says so; every command call is counted.
function shell() {
  const calls: string[] = [];
  let answer!: (reply: unknown) => void;
  let refuse!: (reason: unknown) => void;
  const status = new Promise((done, failed) => ((answer = done), (refuse = failed)));
  const bridge: NativeBridge = createShellBridge((cmd) => {
    calls.push(cmd);
    return cmd === "get_desktop_status" ? status : Promise.resolve(null);
  });
  return { bridge, calls, answer, refuse, load: async () => bridge };
}

beforeEach(() => clearLog());

describe("the shell's start before the first render", () => {
  // The cap is a minute: a start that waited for it would time the test out.
  it("outside the window waits for nothing and asks nothing", async () => {
    const head = await startShellBeforeFirstRender({ speechRecognition: null, load: async () => null }, 60_000);
    expect(head.bridge).toBeNull();
    expect(head.desktopStatus).toBeNull();
    expect((await head.start).status).toBeNull();
    expect(messages()).toEqual([]);
  });

  it.each([
    ["without web view speech", null, DESKTOP_SPEECH + "no STT"],
    ["with web view speech", function SpeechRecognition() {}, DESKTOP_SPEECH + "no STT" + WEBVIEW_SPEECH_SUFFIX],
  ])("starts the screen with the bridge, the status and its one speech line (%s)", async (_, speechRecognition, line) => {
    const { bridge, calls, answer, load } = shell();
    answer(SILENT);
    const head = await startShellBeforeFirstRender({ speechRecognition, load }, 60_000);
    expect(head.bridge).toBe(bridge);
    expect(head.desktopStatus).toEqual(SILENT);
    expect(messages()).toEqual([line]);
    await (await head.start).status;
    expect(calls).toEqual(["get_desktop_status"]);
    expect(messages()).toEqual([line]);
  });

  it("starts the screen with the bridge alone when the status is late, and takes the status when it comes", async () => {
    const { bridge, calls, answer, load } = shell();
    const head = await startShellBeforeFirstRender({ speechRecognition: null, load }, 20);
    expect(head.bridge).toBe(bridge);
    expect(head.desktopStatus).toBeNull();
    expect(messages()).toEqual([]);
    answer(SILENT);
    expect(await (await head.start).status).toEqual({ status: SILENT });
    expect(head.desktopStatus).toBeNull();
    expect(calls).toEqual(["get_desktop_status"]);
    expect(messages()).toEqual([DESKTOP_SPEECH + "no STT"]);
  });

  it("logs a refused status with the shell's text and starts without a status", async () => {
    const { refuse, load } = shell();
    refuse("the desktop status is unavailable");
    const head = await startShellBeforeFirstRender({ speechRecognition: null, load }, 60_000);
    expect(head.desktopStatus).toBeNull();
    expect(await (await head.start).status).toEqual({});
    expect(messages()).toEqual(["desktop status unavailable: the desktop status is unavailable"]);
  });
});

describe("a shell start that goes wrong", () => {
  const throwing = (thrown: unknown) => {
    const bridge = createShellBridge(() => {
      throw thrown;
    });
    return { bridge, load: async () => bridge };
  };
  const never = () => new Promise<never>(() => {});

  it.each([
    ["a status call that throws an error", throwing(new Error("the message handler is gone")), true, ["desktop status unavailable: the message handler is gone"]],
    ["a status call that throws a text", throwing("no handler"), true, ["desktop status unavailable: no handler"]],
    ["a status that never comes", { ...shell(), bridge: undefined }, true, []],
    ["a shell module that never loads", { bridge: null, load: never }, false, []],
  ])("still starts the screen, by the cap at the latest, after %s", async (_, given, bridged, lines) => {
    const head = await startShellBeforeFirstRender({ speechRecognition: null, load: given.load }, 20);
    expect(head.bridge === null).toBe(!bridged);
    expect(head.desktopStatus).toBeNull();
    // Past the cap: whatever was going to be written has been.
    await new Promise((done) => setTimeout(done, 30));
    expect(messages()).toEqual(lines);
  });
});

describe("the screen's own start", () => {
  it("writes no line for an answer that comes after the screen was taken down", async () => {
    const { answer, refuse, load } = shell();
    let live = true;
    const start = await startShell({ speechRecognition: null, load, live: () => live });
    live = false;
    answer(SILENT);
    refuse("late");
    await start.status;
    expect(messages()).toEqual([]);
  });

  it("logs nothing for a status whose speech is available or absent", async () => {
    for (const status of [{ ok: true, platform: "linux" }, { ...SILENT, speech: { available: true, mode: "webview", message: "x" } }]) {
      const { answer, load } = shell();
      answer(status);
      await (await startShell({ speechRecognition: null, load })).status;
    }
    expect(messages()).toEqual([]);
  });
});
