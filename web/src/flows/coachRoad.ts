// The road of one question: save the settings, take the question, refresh the league state and crop the
// minimap together, build the payload, send it through the desktop (falling back to the page's own
// request) and show the answer, the timings and the engine's callouts. Every outcome is a log line.
import type { MinimapVision } from "../contract/native";
import type { CoachPayload, CoachSource } from "../contract/records";
import {
  ASKED,
  buildCoachPayload,
  COACH_REQUEST_PATH,
  coachRequestOf,
  coachSentLine,
  coachSource,
  describeVisionAttachment,
  HEARD,
  NATIVE_SEND_FAILED,
  replyContext,
  SEND_ERROR,
  settingIdentity,
  SETTINGS_NOT_SAVED,
  UNAUTHORIZED,
  WAKE_WORD_IGNORED,
  type ReplyContext,
} from "../lib/coachPayload";
import { errorText } from "../lib/errorText";
import type { LeagueDetection } from "../lib/leagueState";
import type { Settings } from "../lib/settings";
import { extractQuestion, WAKE_WORD } from "../lib/wakeWord";
import type { BridgeLike } from "../shell/bridge";
import { engineRefusal, postToEngine } from "../transport/engineRequest";
import type { FetchLike } from "../transport/fetchLike";
import type { Quietly } from "./leagueRefresh";

export interface RoadDeps {
  // The screen's state at the moment of the call.
  bridge: () => BridgeLike | null;
  settings: () => Settings;
  saveSettings: () => void;
  refreshLeagueState: (options: Quietly) => Promise<LeagueDetection>;
  // The silent minimap crop: null when vision is off or nothing came back; never rejects.
  captureMinimap: () => Promise<MinimapVision | null>;
  showReplyContext: (context: ReplyContext) => void;
  log: (message: string) => void;
  fetchImpl?: FetchLike;
  // A monotonic clock in milliseconds.
  clock?: () => number;
}

export interface UtteranceOptions {
  bypassWakeWord?: boolean;
  source?: CoachSource;
  logHeard?: boolean;
}

// The page's own request; fails with the text the log shows after "send error: ".
async function postCoachRequest(deps: RoadDeps, settings: Settings, payload: CoachPayload): Promise<unknown> {
  const answer = await postToEngine({
    engineUrl: settings.engineUrl,
    path: COACH_REQUEST_PATH,
    payload,
    demoToken: settings.demoToken.trim(),
    fetchImpl: deps.fetchImpl,
  });
  if (answer.status === 401) throw new Error(UNAUTHORIZED);
  if (!answer.ok) throw new Error(`${answer.status} ${engineRefusal(answer)}`);
  return answer.body;
}

// Through the desktop when it offers the command; any refusal there is followed by the page's own
// request with the same payload.
async function sendCoachPayload(deps: RoadDeps, bridge: BridgeLike | null, settings: Settings, payload: CoachPayload): Promise<unknown> {
  if (typeof bridge?.sendCoachRequest === "function") {
    try {
      return await bridge.sendCoachRequest(coachRequestOf(settings, payload));
    } catch (error) {
      deps.log(NATIVE_SEND_FAILED + errorText(error));
    }
  }
  return postCoachRequest(deps, settings, payload);
}

// Runs one question to its last log line; never fails to its caller. A spoken phrase needs the wake
// word; typed questions bypass it. The settings are those of the moment the road starts.
export async function handleUtterance(
  deps: RoadDeps,
  text: string,
  { bypassWakeWord = false, source = "desktop_wake_word", logHeard = true }: UtteranceOptions = {},
): Promise<void> {
  const settings = deps.settings();
  const bridge = deps.bridge();
  try {
    deps.saveSettings();
  } catch (error) {
    // A store that refuses the write does not keep the question from the engine.
    deps.log(SETTINGS_NOT_SAVED + errorText(error));
  }
  const question = extractQuestion(text, { bypassWakeWord, wakeWord: WAKE_WORD });
  if (logHeard) deps.log(HEARD + text);
  if (!question) {
    deps.log(WAKE_WORD_IGNORED);
    return;
  }
  try {
    const [detection, vision] = await Promise.all([deps.refreshLeagueState({ silent: true }), deps.captureMinimap()]);
    deps.log(describeVisionAttachment({ includeMinimap: settings.includeMinimapVision, vision }));
    const payload = buildCoachPayload({
      sessionId: settings.sessionId,
      userId: settings.userId,
      source: coachSource(bridge !== null, source),
      question,
      gameContext: detection.gameContext,
      liveState: detection.liveState,
      champSelectState: detection.champSelectState,
      riotIdentities: detection.riotIdentities,
      vision,
      riotIdentity: settingIdentity(settings.riotId),
    });
    const clock = deps.clock ?? (() => performance.now());
    const started = clock();
    deps.log(`sending to session ${settings.sessionId}: ${question}`);
    const reply = await sendCoachPayload(deps, bridge, settings, payload);
    const elapsed = Math.round(clock() - started);
    const context = replyContext(reply);
    if (context) deps.showReplyContext(context);
    deps.log(coachSentLine(elapsed, reply));
  } catch (error) {
    deps.log(SEND_ERROR + errorText(error));
  }
}

// The question form: a blank field does nothing; otherwise the field is emptied before the request.
export async function submitTypedQuestion(deps: RoadDeps, fieldText: string, clearField: () => void): Promise<void> {
  const question = fieldText.trim();
  if (!question) return;
  clearField();
  deps.log(ASKED + question);
  await handleUtterance(deps, question, { bypassWakeWord: true, source: "desktop_text_question", logHeard: false });
}
