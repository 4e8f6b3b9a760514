// The proactive observer bound to the screen: its settings, its Riot status and callouts, and the time
// of the last observation, which survives every restart of the polling.
import { useCallback, useRef, type MutableRefObject } from "react";
import type { ReplyContext } from "../lib/coachPayload";
import type { LeagueDetection } from "../lib/leagueState";
import type { Settings } from "../lib/settings";
import { log } from "../log/activityLog";
import { observeProactively } from "../flows/proactiveObserver";

export function useProactiveObserver(
  settingsRef: MutableRefObject<Settings>,
  showReplyContext: (context: ReplyContext) => void,
): (detection: LeagueDetection) => Promise<void> {
  const lastObservation = useRef(0);
  return useCallback(
    (detection: LeagueDetection) =>
      observeProactively({ settings: () => settingsRef.current, lastObservation, showReplyContext, log }, detection),
    [settingsRef, showReplyContext],
  );
}
