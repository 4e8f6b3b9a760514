// The start-up effect: load the shell bridge once, then ask the desktop for its status.
import { useEffect } from "react";
import type { DesktopStatus } from "../contract/native";
import { errorText } from "../lib/errorText";
import { log } from "../log/activityLog";
import { loadShellBridge, type BridgeLike } from "../shell/bridge";

export const DESKTOP_SPEECH = "desktop speech: ";
export const WEBVIEW_SPEECH_SUFFIX = " WebView speech fallback may still work; native STT is the next implementation step.";
export const DESKTOP_STATUS_UNAVAILABLE = "desktop status unavailable: ";

export interface ShellBridgeEffect {
  setBridge: (bridge: BridgeLike) => void;
  setDesktopStatus: (status: DesktopStatus) => void;
  speechRecognition: unknown;
  load?: typeof loadShellBridge;
}

// Runs once after the first render. A result that arrives after the screen was taken down is dropped.
export function useShellBridge({ setBridge, setDesktopStatus, speechRecognition, load = loadShellBridge }: ShellBridgeEffect): void {
  useEffect(() => {
    let live = true;
    void (async () => {
      const bridge = await load();
      if (!live || !bridge) return;
      setBridge(bridge);
      if (typeof bridge.getDesktopStatus !== "function") return;
      let status: DesktopStatus;
      try {
        status = await bridge.getDesktopStatus();
      } catch (error) {
        if (live) log(DESKTOP_STATUS_UNAVAILABLE + errorText(error));
        return;
      }
      if (!live) return;
      setDesktopStatus(status);
      const speech = status?.speech;
      if (speech && speech.available === false) {
        log(DESKTOP_SPEECH + String(speech.message ?? "") + (speechRecognition ? WEBVIEW_SPEECH_SUFFIX : ""));
      }
    })();
    return () => {
      live = false;
    };
    // Once per screen: the bridge is loaded a single time.
  }, []);
}
