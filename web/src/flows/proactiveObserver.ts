// The proactive observer: after a polling tick, posts the live state to the engine's observation path at
// most once per interval, and shows what the engine chooses to emit. Always the page's own request.
import { formatCoachAnswer, replyContext, type ReplyContext } from "../lib/coachPayload";
import { errorText } from "../lib/errorText";
import { field } from "../lib/jsonField";
import type { LeagueDetection } from "../lib/leagueState";
import { COACH_OBSERVE_PATH, observable, observationDue, observationPayload, PROACTIVE_COACH, PROACTIVE_ERROR } from "../lib/proactive";
import type { Settings } from "../lib/settings";
import { engineRefusal, postToEngine } from "../transport/engineRequest";
import type { FetchLike } from "../transport/fetchLike";

export interface ObserverDeps {
  settings: () => Settings;
  // When the last observation started, in wall-clock milliseconds; held for the screen's whole life.
  lastObservation: { current: number };
  showReplyContext: (context: ReplyContext) => void;
  log: (message: string) => void;
  fetchImpl?: FetchLike;
  now?: () => number;
}

// Skips silently when off, out of a live game or not yet due; never fails to its caller. The time is
// taken before the request, so a failed observation still holds the next one back.
export async function observeProactively(deps: ObserverDeps, detection: LeagueDetection): Promise<void> {
  const settings = deps.settings();
  if (!settings.proactiveCoach || !observable(detection)) return;
  const now = (deps.now ?? Date.now)();
  if (!observationDue(now, deps.lastObservation.current)) return;
  deps.lastObservation.current = now;
  try {
    const answer = await postToEngine({
      engineUrl: settings.engineUrl,
      path: COACH_OBSERVE_PATH,
      payload: observationPayload(settings, detection),
      demoToken: settings.demoToken.trim(),
      fetchImpl: deps.fetchImpl,
    });
    // A refusal that names no reason at all is told by its status, so the line never ends empty.
    if (!answer.ok) throw new Error(engineRefusal(answer) || `HTTP ${answer.status}`);
    const context = replyContext(answer.body);
    if (context) deps.showReplyContext(context);
    if (field(answer.body, "emitted") === true) deps.log(PROACTIVE_COACH + formatCoachAnswer(field(answer.body, "answer")));
  } catch (error) {
    deps.log(PROACTIVE_ERROR + errorText(error));
  }
}
