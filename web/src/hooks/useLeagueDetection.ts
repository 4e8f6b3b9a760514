// League detection as screen state: the status text and current states, the refresh the buttons, the
// coach road and the polling call, the pasted document and the live-data address.
import { useCallback, useMemo, type MutableRefObject } from "react";
import { errorText } from "../lib/errorText";
import { MANUAL_UNAVAILABLE, STATUS_NOT_CHECKED } from "../lib/leagueDetection";
import type { LeagueDetection } from "../lib/leagueState";
import type { Settings } from "../lib/settings";
import { log } from "../log/activityLog";
import type { BridgeLike } from "../shell/bridge";
import {
  loadManualSnapshot,
  nextLeagueView,
  openLocalLeagueApi,
  refreshLeagueState,
  type LeagueDeps,
  type LeagueView,
  type Quietly,
} from "../flows/leagueRefresh";
import { useLatest, useStateRef } from "./useLatest";

export interface LeagueDetectionState extends LeagueView {
  refreshLeagueState: (options?: Quietly) => Promise<LeagueDetection>;
  // The "Load pasted League JSON" button.
  loadPastedJson: () => void;
  openLocalLeagueApi: () => Promise<void>;
}

export function useLeagueDetection(
  bridge: BridgeLike | null,
  settingsRef: MutableRefObject<Settings>,
  saveSettings: () => void,
): LeagueDetectionState {
  const [view, viewRef, setView] = useStateRef<LeagueView>({ status: STATUS_NOT_CHECKED, liveState: null, champSelectState: null });
  // A poll that finds nothing new hands React nothing at all (the polling does so every 2 s all game long).
  const showLeague = useCallback((next: LeagueView) => setView(nextLeagueView(viewRef.current, next)), [viewRef, setView]);
  const bridgeRef = useLatest(bridge);
  const deps = useMemo<LeagueDeps>(
    () => ({ bridge: () => bridgeRef.current, settings: () => settingsRef.current, saveSettings, showLeague, log }),
    [bridgeRef, settingsRef, saveSettings, showLeague],
  );
  const refresh = useCallback((options?: Quietly) => refreshLeagueState(deps, options), [deps]);
  const loadPastedJson = useCallback(() => {
    try {
      loadManualSnapshot(deps);
    } catch (error) {
      log(MANUAL_UNAVAILABLE + errorText(error));
    }
  }, [deps]);
  const openApi = useCallback(() => openLocalLeagueApi(deps), [deps]);
  return { ...view, refreshLeagueState: refresh, loadPastedJson, openLocalLeagueApi: openApi };
}
