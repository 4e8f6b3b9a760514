// Proactive observation: when the next one is due and what it carries. Pure.
import type { CoachPayload } from "../contract/records";
import { buildCoachPayload, settingIdentity } from "./coachPayload";
import type { LeagueDetection } from "./leagueState";
import type { Settings } from "./settings";

export const OBSERVE_INTERVAL_MS = 5000;
export const OBSERVATION_QUESTION = "proactive live-state observation";
export const COACH_OBSERVE_PATH = "/coach/observe";
export const PROACTIVE_COACH = "PROACTIVE COACH: ";
export const PROACTIVE_ERROR = "proactive observer error: ";

// Due once the interval has passed since the last observation started (0: none yet). A wall clock set
// back makes it due at once instead of holding observations back until the clock catches up.
export function observationDue(now: number, last: number, interval: number = OBSERVE_INTERVAL_MS): boolean {
  const since = now - last;
  return since >= interval || since < 0;
}

// Whether a refresh's result is something to observe at all.
export function observable(detection: LeagueDetection): boolean {
  return detection.gameContext === "live_game" && Boolean(detection.liveState);
}

// The live state with who is asking; never a champion select, never a minimap picture.
export function observationPayload(
  settings: Pick<Settings, "sessionId" | "userId" | "riotId">,
  detection: LeagueDetection,
): CoachPayload {
  return buildCoachPayload({
    sessionId: settings.sessionId,
    userId: settings.userId,
    source: "quellmark_link",
    question: OBSERVATION_QUESTION,
    gameContext: detection.gameContext,
    cloudAudioMode: "none",
    riotIdentity: settingIdentity(settings.riotId),
    riotIdentities: detection.riotIdentities,
    liveState: detection.liveState,
  });
}
