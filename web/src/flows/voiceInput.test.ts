import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createVoiceInput, type MicrophoneAccess, type RecognitionResultEvent, type VoiceInputDeps } from "./voiceInput";

const LISTENING = 'listening locally for "Coach ..."';

// Behaves like the web view's recogniser: after eight seconds without speech it reports "no-speech"
// and ends; a stop ends it a moment later. Tests speak and fail through it.
class StandInRecognizer {
  static made: StandInRecognizer[] = [];
  static refuseStart: unknown = undefined;
  continuous = false;
  interimResults = true;
  lang = "";
  onresult: ((event: RecognitionResultEvent) => void) | null = null;
  onerror: ((event: { error: string }) => void) | null = null;
  onend: (() => void) | null = null;
  starts = 0;
  stops = 0;
  private silence: ReturnType<typeof setTimeout> | undefined;

  constructor() {
    StandInRecognizer.made.push(this);
  }

  start() {
    if (StandInRecognizer.refuseStart !== undefined) throw StandInRecognizer.refuseStart;
    this.starts += 1;
    this.silence = setTimeout(() => {
      this.fail("no-speech");
      this.end();
    }, 8000);
  }

  stop() {
    this.stops += 1;
    clearTimeout(this.silence);
    setTimeout(() => this.end(), 10);
  }

  hear(resultIndex: number, results: [string, boolean][]) {
    this.onresult?.({ resultIndex, results: results.map(([transcript, isFinal]) => Object.assign([{ transcript }], { isFinal })) });
  }

  fail(error: string) {
    this.onerror?.({ error });
  }

  end() {
    clearTimeout(this.silence);
    this.onend?.();
  }
}

const tracks = () => [{ stop: vi.fn() }, { stop: vi.fn() }];

function setUp(overrides: Partial<VoiceInputDeps> = {}) {
  const lines: string[] = [];
  const streamTracks = tracks();
  const microphone: MicrophoneAccess = { getUserMedia: vi.fn(async () => ({ getTracks: () => streamTracks })) };
  const deps: VoiceInputDeps = {
    recognizerType: StandInRecognizer,
    microphone: () => microphone,
    handleUtterance: vi.fn(),
    saveSettings: vi.fn(),
    log: (message) => lines.unshift(message),
    onListeningChange: vi.fn(),
    ...overrides,
  };
  const voice = createVoiceInput(deps);
  return { voice, deps, lines, microphone, streamTracks, recognizer: () => StandInRecognizer.made.at(-1)! };
}

beforeEach(() => {
  vi.useFakeTimers();
  StandInRecognizer.made = [];
  StandInRecognizer.refuseStart = undefined;
});
afterEach(() => vi.useRealTimers());

describe("starting to listen", () => {
  it("saves the settings, checks the microphone and closes it, then listens for finished English phrases", async () => {
    const { voice, deps, lines, microphone, streamTracks, recognizer } = setUp();
    await voice.start();
    expect(deps.saveSettings).toHaveBeenCalledOnce();
    expect(microphone.getUserMedia).toHaveBeenCalledWith({ audio: true });
    expect(streamTracks.every((track) => track.stop.mock.calls.length === 1)).toBe(true);
    expect(recognizer()).toMatchObject({ continuous: true, interimResults: false, lang: "en-US", starts: 1 });
    expect(voice.isListening()).toBe(true);
    expect(deps.onListeningChange).toHaveBeenLastCalledWith(true);
    expect(lines).toEqual([LISTENING]);
  });

  it("hands every final phrase from the first changed result on to the road, as heard and unwaited", async () => {
    const pending = new Promise(() => {});
    const handleUtterance = vi.fn(() => pending);
    const { voice, recognizer } = setUp({ handleUtterance });
    await voice.start();
    recognizer().hear(1, [
      ["coach, already handled", true],
      ["hey coach, when is dragon", true],
      ["coach where", false],
      ["  no wake word here ", true],
    ]);
    expect(handleUtterance.mock.calls).toEqual([
      ["hey coach, when is dragon", { bypassWakeWord: false, source: "desktop_wake_word", logHeard: true }],
      ["  no wake word here ", { bypassWakeWord: false, source: "desktop_wake_word", logHeard: true }],
    ]);
  });

  it("keeps listening through silence: each no-speech end restarts the same recogniser at once", async () => {
    const { voice, lines, recognizer } = setUp();
    await voice.start();
    await vi.advanceTimersByTimeAsync(3 * 8000);
    expect(StandInRecognizer.made).toHaveLength(1);
    expect(recognizer().starts).toBe(4);
    expect(voice.isListening()).toBe(true);
    expect(lines).toEqual(["speech error: no speech detected", "speech error: no speech detected", "speech error: no speech detected", LISTENING]);
  });

  it.each([
    ["no-speech", "no speech detected", true],
    ["aborted", "aborted", true],
    ["constructor", "constructor", true],
    ["audio-capture", "microphone not available", false],
    ["not-allowed", "microphone permission denied", false],
    ["network", "speech recognition network error", false],
    ["service-not-allowed", "service-not-allowed", false],
  ])("words the error %j as %j; listening goes on: %s", async (code, text, goesOn) => {
    const { voice, lines, recognizer } = setUp();
    await voice.start();
    recognizer().fail(code);
    expect(lines[0]).toBe(`speech error: ${text}`);
    expect(voice.isListening()).toBe(goesOn);
    await vi.advanceTimersByTimeAsync(100);
    if (goesOn) {
      recognizer().end();
      expect(recognizer().starts).toBe(2);
      expect(lines[0]).toBe(`speech error: ${text}`);
    } else {
      expect(recognizer().stops).toBe(1);
      expect(recognizer().starts).toBe(1);
      expect(lines.slice(0, 2)).toEqual(["local listening stopped", `speech error: ${text}`]);
    }
    expect(voice.isListening()).toBe(goesOn);
  });
});

describe("stopping", () => {
  it("turns the flag off at once, reports the end when it comes and ignores the recogniser afterwards", async () => {
    const { voice, deps, lines, recognizer } = setUp();
    await voice.start();
    await voice.toggle();
    expect(voice.isListening()).toBe(false);
    expect(deps.onListeningChange).toHaveBeenLastCalledWith(false);
    expect(lines[0]).toBe("stopping local listening...");
    await vi.advanceTimersByTimeAsync(10);
    expect(lines[0]).toBe("local listening stopped");
    recognizer().fail("network");
    // A last phrase finished by the stop still goes down the road.
    recognizer().hear(0, [["coach, last words", true]]);
    expect(lines).toEqual(["local listening stopped", "stopping local listening...", LISTENING]);
    expect(recognizer().starts).toBe(1);
    expect(deps.handleUtterance).toHaveBeenCalledOnce();
  });

  it("keeps to one recogniser when a new start comes before the old one has reported its end", async () => {
    const { voice, lines } = setUp();
    await voice.start();
    voice.stop();
    await voice.start();
    const [old, current] = StandInRecognizer.made;
    await vi.advanceTimersByTimeAsync(10);
    expect(old.starts).toBe(1);
    expect(current.starts).toBe(1);
    expect(voice.isListening()).toBe(true);
    expect(lines.slice(0, 2)).toEqual(["local listening stopped", LISTENING]);
  });

  it("makes no second recogniser for a start pressed while the microphone check waits", async () => {
    let grant: () => void = () => {};
    const microphone = { getUserMedia: () => new Promise<{ getTracks: () => [] }>((done) => (grant = () => done({ getTracks: () => [] }))) };
    const { voice, lines } = setUp({ microphone: () => microphone });
    const first = voice.start();
    await voice.toggle();
    grant();
    await first;
    expect(StandInRecognizer.made).toHaveLength(1);
    expect(lines).toEqual([LISTENING]);
  });
});

describe("failures", () => {
  it.each([
    ["no microphone access", { microphone: () => undefined }, "microphone check unavailable in this browser shell"],
    ["no recogniser", { recognizerType: null }, "speech recognition unavailable in this browser shell"],
    ["a refused microphone", { microphone: () => ({ getUserMedia: () => Promise.reject(new DOMException("Permission denied", "NotAllowedError")) }) }, "microphone unavailable: NotAllowedError"],
    ["a microphone failing without a name", { microphone: () => ({ getUserMedia: () => Promise.reject({ message: "device busy" }) }) }, "microphone unavailable: device busy"],
    ["a microphone failing with a text", { microphone: () => ({ getUserMedia: () => Promise.reject("gone") }) }, "microphone unavailable: gone"],
    ["storage refusing the settings", { saveSettings: () => { throw new Error("page storage is unavailable"); } }, "speech recognition start failed: page storage is unavailable"],
    // An error with an empty message is shown as itself: the line never ends in nothing.
    ["storage refusing the settings without a message", { saveSettings: () => { throw new Error(""); } }, "speech recognition start failed: Error"],
  ])("%s: one line and no recogniser", async (_, overrides, line) => {
    const { voice, lines } = setUp(overrides as Partial<VoiceInputDeps>);
    await voice.start();
    expect(lines).toEqual([line]);
    expect(StandInRecognizer.made).toHaveLength(0);
    expect(voice.isListening()).toBe(false);
  });

  it("logs a recogniser that refuses to start and stays in standby", async () => {
    StandInRecognizer.refuseStart = new DOMException("recognition has already started", "InvalidStateError");
    const { voice, lines, recognizer } = setUp();
    await voice.start();
    expect(lines).toEqual(["speech recognition start failed: recognition has already started"]);
    expect(voice.isListening()).toBe(false);
    recognizer().end();
    expect(lines).toHaveLength(1);
  });

  it("logs a failed restart and stops listening", async () => {
    const { voice, lines, recognizer } = setUp();
    await voice.start();
    StandInRecognizer.refuseStart = new Error("audio service gone");
    recognizer().end();
    expect(lines[0]).toBe("restart error: audio service gone");
    expect(voice.isListening()).toBe(false);
  });
});
