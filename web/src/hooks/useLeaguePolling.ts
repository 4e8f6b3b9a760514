// The league polling effect: runs while a bridge is present and live detection is on, and starts again
// with an immediate tick whenever a setting that an observation carries changes.
import { useEffect } from "react";
import type { LeagueDetection } from "../lib/leagueState";
import type { Settings } from "../lib/settings";
import type { BridgeLike } from "../shell/bridge";
import { startPolling } from "../flows/leaguePolling";
import type { Quietly } from "../flows/leagueRefresh";

export function useLeaguePolling(
  bridge: BridgeLike | null,
  settings: Settings,
  refresh: (options?: Quietly) => Promise<LeagueDetection>,
  observe: (detection: LeagueDetection) => Promise<void>,
): void {
  const { useLiveState, proactiveCoach, engineUrl, demoToken, sessionId, userId, riotId } = settings;
  useEffect(() => {
    if (!bridge || !useLiveState) return;
    return startPolling(() => refresh({ silent: true }), observe);
    // Every edit of these restarts the polling, so each observation carries the current values.
  }, [bridge, useLiveState, proactiveCoach, engineUrl, demoToken, sessionId, userId, riotId, refresh, observe]);
}
