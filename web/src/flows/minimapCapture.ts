// The capture step: the crop of the saved minimap region, for "Capture test" and for every coach request.
import type { MinimapVision } from "../contract/native";
import { errorText } from "../lib/errorText";
import type { Settings } from "../lib/settings";
import type { BridgeLike } from "../shell/bridge";

export const MINIMAP_CAPTURE_NEEDS_DESKTOP = "minimap capture needs the desktop app";
export const MINIMAP_CAPTURE_UNAVAILABLE = "minimap capture unavailable: ";

export const cropCapturedLine = (vision: MinimapVision) =>
  `captured minimap crop: ${vision.crop?.width}x${vision.crop?.height} ${vision.mimeType}`;

export interface MinimapCaptureDeps {
  // The screen's state at the moment of the call.
  settings: () => Pick<Settings, "includeMinimapVision" | "minimapRegion">;
  bridge: () => BridgeLike | null;
  // Writes all ten settings; throws when page storage refuses.
  saveSettings: () => void;
  log: (message: string) => void;
  // Keeps a crop as the last captured one, shown on the screen.
  hold: (vision: MinimapVision) => void;
}

export interface CaptureOptions {
  // No log lines: a coach request attaches whatever it gets.
  silent?: boolean;
}

// Resolves the crop, or null when minimap vision is off or the capture failed; never rejects. With vision
// off nothing at all happens. The region goes to the native side exactly as held, unchecked.
export async function captureMinimapIfEnabled(deps: MinimapCaptureDeps, { silent = false }: CaptureOptions = {}): Promise<MinimapVision | null> {
  if (!deps.settings().includeMinimapVision) return null;
  const fail = (message: string) => {
    if (!silent) deps.log(message);
    return null;
  };
  try {
    deps.saveSettings();
  } catch (error) {
    return fail(MINIMAP_CAPTURE_UNAVAILABLE + errorText(error));
  }
  const bridge = deps.bridge();
  if (typeof bridge?.captureMinimap !== "function") return fail(MINIMAP_CAPTURE_NEEDS_DESKTOP);
  try {
    const vision = await bridge.captureMinimap(deps.settings().minimapRegion);
    deps.hold(vision);
    if (!silent) deps.log(cropCapturedLine(vision));
    return vision;
  } catch (error) {
    return fail(MINIMAP_CAPTURE_UNAVAILABLE + errorText(error));
  }
}
