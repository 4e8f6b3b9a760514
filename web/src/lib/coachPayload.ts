// What a coach request carries and how the engine's reply is read back: the payload, the request for
// the desktop's send_coach_request, the answer line, the timings, the Riot status and the callouts. Pure.
import type { CoachRequest, MinimapVision } from "../contract/native";
import type {
  CalloutPriority,
  ChampSelectState,
  CloudAudioMode,
  CoachPayload,
  CoachSource,
  GameContext,
  LiveState,
  RiotIdentity,
  RuleCallout,
} from "../contract/records";
import { field, isObject } from "./jsonField";

export const WAKE_WORD_IGNORED = "ignored: wake word “coach” not found";
export const HEARD = "heard: ";
export const ASKED = "asked: ";
export const SAMPLE_QUESTION = "Coach should I build lethality or armor pen?";
export const NO_ANSWER = "No coach answer returned.";
export const NATIVE_SEND_FAILED = "native send failed, retrying with web fetch: ";
export const UNAUTHORIZED = "401 unauthorized — paste the current demo token into the Demo Token field";
export const SEND_ERROR = "send error: ";
export const SETTINGS_NOT_SAVED = "settings not saved: ";
export const MINIMAP_NOT_CAPTURED = "minimap not attached: capture failed or returned no base64 image";
export const MINIMAP_DISABLED = "minimap not attached: vision disabled";
export const RIOT_STATUS_NONE = "none";
export const COACH_REQUEST_PATH = "/coach/request";

export interface PayloadFields {
  sessionId: string;
  userId: string;
  source: CoachSource;
  question: string;
  gameContext?: GameContext;
  liveState?: LiveState | null;
  champSelectState?: ChampSelectState | null;
  vision?: MinimapVision | null;
  cloudAudioMode?: CloudAudioMode;
  riotIdentity?: Partial<{ riotId: string; gameName: string; tagLine: string }> | null;
  riotIdentities?: RiotIdentity[] | null;
}

function hasIdentity(identity: PayloadFields["riotIdentity"]): identity is RiotIdentity {
  return Boolean(identity && (identity.riotId || (identity.gameName && identity.tagLine)));
}

export function buildCoachPayload({
  sessionId,
  userId,
  source,
  question,
  gameContext = "out_of_game",
  liveState,
  champSelectState,
  vision,
  cloudAudioMode = "none",
  riotIdentity,
  riotIdentities,
}: PayloadFields): CoachPayload {
  const payload: CoachPayload = { sessionId, userId, source, question, gameContext, cloudAudioMode };
  if (hasIdentity(riotIdentity)) payload.riotIdentity = riotIdentity;
  if (Array.isArray(riotIdentities) && riotIdentities.length > 0) payload.riotIdentities = riotIdentities;
  if (gameContext === "live_game" && liveState) payload.liveState = liveState;
  if (gameContext === "champ_select" && champSelectState) payload.champSelectState = champSelectState;
  if (vision?.kind === "minimap") payload.vision = vision;
  return payload;
}

// Every request from the desktop window goes out as the desktop link, whatever the input.
export function coachSource(bridgePresent: boolean, source: CoachSource): CoachSource {
  return bridgePresent ? "quellmark_link" : source;
}

// The Riot ID setting as typed, trimmed and not split at "#"; none when blank.
export function settingIdentity(riotId: string): RiotIdentity | undefined {
  const trimmed = riotId.trim();
  return trimmed ? { riotId: trimmed } : undefined;
}

// The argument of send_coach_request: the engine address as typed, the token trimmed (always present).
export function coachRequestOf(settings: { engineUrl: string; demoToken: string }, payload: CoachPayload): CoachRequest {
  return { engineUrl: settings.engineUrl, demoToken: settings.demoToken.trim(), payload };
}

const sideOrUnknown = (value: unknown) => (value ? String(value) : "?");

export function describeVisionAttachment({ includeMinimap, vision }: { includeMinimap: boolean; vision?: MinimapVision | null }): string {
  const picture = vision?.kind === "minimap" && typeof vision.imageBase64 === "string" ? vision.imageBase64 : "";
  if (picture) {
    const crop = field(vision, "crop");
    return `minimap attached: ${sideOrUnknown(field(crop, "width"))}x${sideOrUnknown(field(crop, "height"))}, base64 ${picture.length} chars`;
  }
  return includeMinimap ? MINIMAP_NOT_CAPTURED : MINIMAP_DISABLED;
}

const textIn = (value: unknown): string => (typeof value === "string" ? value : "");

// The short answer and the full one when they differ, else whichever there is.
export function formatCoachAnswer(answer: unknown): string {
  if (!isObject(answer)) return NO_ANSWER;
  const full = textIn(field(answer, "fullAnswer"));
  const short = textIn(field(answer, "shortAnswer"));
  if (full && short && full !== short) return `${short} — ${full}`;
  return full || short || NO_ANSWER;
}

// " api=…ms advice=…ms" when the reply carries the engine's timings, else nothing.
export function timingText(reply: unknown): string {
  const timing = field(reply, "timing");
  if (!isObject(timing)) return "";
  const ms = (key: string) => {
    const value = field(timing, key);
    return value === undefined || value === null ? "?" : String(value);
  };
  return ` api=${ms("totalMs")}ms advice=${ms("adviceMs")}ms`;
}

export function coachSentLine(elapsedMs: number, reply: unknown): string {
  return `COACH SENT (${elapsedMs}ms${timingText(reply)}): ${formatCoachAnswer(field(reply, "answer"))}`;
}

// What a reply's context puts on the screen.
export interface ReplyContext {
  riotStatus: string;
  callouts: RuleCallout[];
}

// A value the engine sent, as text for the screen; anything that has no text shows as nothing.
function shownText(value: unknown): string {
  if (typeof value === "string") return value;
  if (typeof value === "number" || typeof value === "boolean") return String(value);
  return "";
}

// The callouts as the engine ordered them; entries that are not objects cannot be shown and are left
// out, and every field is turned into text so that no engine value can break the screen.
function shownCallouts(value: unknown): RuleCallout[] {
  if (!Array.isArray(value)) return [];
  return value.filter(isObject).map((callout) => ({
    id: shownText(field(callout, "id")),
    // Used as a style class as sent: the page checks no priority.
    priority: shownText(field(callout, "priority")) as CalloutPriority,
    text: shownText(field(callout, "text")),
  }));
}

// The Riot status and callouts of a reply with a context; undefined leaves the screen as it was.
export function replyContext(reply: unknown): ReplyContext | undefined {
  const context = field(reply, "context");
  if (!isObject(context) || Array.isArray(context)) return undefined;
  return {
    riotStatus: shownText(field(context, "riotStatus")) || RIOT_STATUS_NONE,
    callouts: shownCallouts(field(context, "ruleCallouts")),
  };
}
