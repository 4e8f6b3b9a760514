// The start-up effect: takes the shell bridge and the desktop status into the screen's state, from a
// start made before the first render or, without one, from a start of its own.
import { useEffect } from "react";
import type { DesktopStatus } from "../contract/native";
import type { loadShellBridge, BridgeLike } from "../shell/bridge";
import { startShell, type ShellStart } from "../flows/shellStart";

export interface ShellBridgeEffect {
  setBridge: (bridge: BridgeLike) => void;
  setDesktopStatus: (status: DesktopStatus) => void;
  speechRecognition: unknown;
  // The start made before the first render; its log line does not depend on this screen.
  start?: Promise<ShellStart>;
  load?: typeof loadShellBridge;
}

// Runs once after the first render. A result that arrives after the screen was taken down is dropped.
// Values the screen already started with are set again unchanged, which redraws nothing.
export function useShellBridge({ setBridge, setDesktopStatus, speechRecognition, start, load }: ShellBridgeEffect): void {
  useEffect(() => {
    let live = true;
    void (async () => {
      const { bridge, status } = await (start ?? startShell({ speechRecognition, load, live: () => live }));
      if (!live || !bridge) return;
      setBridge(bridge);
      const answer = await status;
      if (live && answer && "status" in answer) setDesktopStatus(answer.status as DesktopStatus);
    })();
    return () => {
      live = false;
    };
    // Once per screen: the bridge is loaded a single time.
  }, []);
}
