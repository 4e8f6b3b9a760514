// Fills an empty demo token field from the token shipped beside the desktop program.
import { useEffect, type MutableRefObject } from "react";
import type { Settings } from "../lib/settings";
import type { BridgeLike } from "../shell/bridge";
import type { SetSetting } from "./useSettings";

// Runs after the first render and whenever the bridge changes; a token that arrives after the bridge
// changed or the screen went away is dropped, and a refusal is ignored: the field can be filled by hand.
export function useDemoTokenFill(bridge: BridgeLike | null, settingsRef: MutableRefObject<Settings>, setSetting: SetSetting): void {
  useEffect(() => {
    if (settingsRef.current.demoToken.trim() || typeof bridge?.getDemoToken !== "function") return;
    let live = true;
    bridge.getDemoToken().then(
      (token) => {
        if (live && typeof token === "string" && token) setSetting("demoToken", token);
      },
      () => {},
    );
    return () => {
      live = false;
    };
  }, [bridge, settingsRef, setSetting]);
}
