import { describe, expect, it, vi } from "vitest";
import type { MinimapVision } from "../contract/native";
import type { BridgeLike } from "../shell/bridge";
import { captureMinimapIfEnabled } from "./minimapCapture";

const CROP: MinimapVision = {
  kind: "minimap",
  mimeType: "image/png",
  imageBase64: "iVBORw0KGgo=",
  capturedAt: "2025-03-01T18:04:05Z",
  crop: { x: 1600, y: 760, width: 300, height: 280, monitorIndex: 0 },
};
const REFUSAL = "Minimap region width and height must be greater than zero";
const REGION = { x: 1600, y: 760, width: 300, height: 280, monitorIndex: 0, note: "kept" };

function run(bridge: BridgeLike | null, { vision = true, silent = false, saveFails = false } = {}) {
  const lines: string[] = [];
  const held: MinimapVision[] = [];
  const saveSettings = vi.fn(() => {
    if (saveFails) throw new Error("page storage is unavailable");
  });
  const result = captureMinimapIfEnabled(
    {
      settings: () => ({ includeMinimapVision: vision, minimapRegion: REGION }),
      bridge: () => bridge,
      saveSettings,
      log: (line) => lines.push(line),
      hold: (crop) => held.push(crop),
    },
    { silent },
  );
  return { result, lines, held, saveSettings };
}

const capturing = () => ({ captureMinimap: vi.fn(async () => CROP) });
const refusing = () => ({ captureMinimap: vi.fn(() => Promise.reject(REFUSAL)) });

describe("the minimap capture step", () => {
  it("does nothing at all with minimap vision off", async () => {
    const bridge = capturing();
    const { result, lines, saveSettings } = run(bridge, { vision: false });
    expect(await result).toBeNull();
    expect(lines).toEqual([]);
    expect(saveSettings).not.toHaveBeenCalled();
    expect(bridge.captureMinimap).not.toHaveBeenCalled();
  });

  it.each([
    ["a crop", capturing, false, CROP, ["captured minimap crop: 300x280 image/png"]],
    ["a crop, silently", capturing, true, CROP, []],
    ["a refusal", refusing, false, null, [`minimap capture unavailable: ${REFUSAL}`]],
    ["a refusal, silently", refusing, true, null, []],
    ["no bridge", () => null, false, null, ["minimap capture needs the desktop app"]],
    ["no bridge, silently", () => null, true, null, []],
    ["a bridge without the capture", () => ({ platform: "other" }), false, null, ["minimap capture needs the desktop app"]],
  ])("with %s: saves the settings, resolves and logs as it should", async (_, make, silent, expected, expectedLines) => {
    const bridge = make();
    const { result, lines, held, saveSettings } = run(bridge, { silent });
    expect(await result).toBe(expected);
    expect(lines).toEqual(expectedLines);
    expect(held).toEqual(expected ? [expected] : []);
    expect(saveSettings).toHaveBeenCalledOnce();
  });

  it("sends the region exactly as held, members of its own included", async () => {
    const bridge = capturing();
    await run(bridge).result;
    expect(bridge.captureMinimap).toHaveBeenCalledWith(REGION);
  });

  it("stops at settings that cannot be saved", async () => {
    const bridge = capturing();
    const loud = run(bridge, { saveFails: true });
    expect(await loud.result).toBeNull();
    expect(loud.lines).toEqual(["minimap capture unavailable: page storage is unavailable"]);
    const quiet = run(bridge, { saveFails: true, silent: true });
    expect(await quiet.result).toBeNull();
    expect(quiet.lines).toEqual([]);
    expect(bridge.captureMinimap).not.toHaveBeenCalled();
  });
});
