// Values the screen works out from its state at every redraw.
import type { ChampSelectState, LiveState } from "../contract/records";
import type { DesktopStatus } from "../contract/native";
import type { BridgeLike } from "../shell/bridge";

export const VOICE_STOP = "Stop listening";
export const VOICE_WEBVIEW_FALLBACK = "Start WebView speech fallback";
export const VOICE_NOT_IN_BUILD = "Native voice not in this RAVA build";
export const VOICE_START = "Start hands-free local listening";

export interface VoiceInputs {
  listening: boolean;
  bridge: BridgeLike | null;
  desktopStatus: DesktopStatus | null;
  speechRecognition: unknown;
}

function nativeSpeechUnavailable({ bridge, desktopStatus }: VoiceInputs): boolean {
  return bridge !== null && desktopStatus?.speech?.available === false;
}

// Voice is blocked only where neither the desktop nor the web view can hear.
export function voiceBlocked(inputs: VoiceInputs): boolean {
  return nativeSpeechUnavailable(inputs) && !inputs.speechRecognition;
}

export function voiceButtonText(inputs: VoiceInputs): string {
  if (inputs.listening) return VOICE_STOP;
  if (nativeSpeechUnavailable(inputs)) return inputs.speechRecognition ? VOICE_WEBVIEW_FALLBACK : VOICE_NOT_IN_BUILD;
  return VOICE_START;
}

// A live game wins over a champion select, which wins over the status text.
export function leagueSummary(liveState: LiveState | null, champSelectState: ChampSelectState | null, status: string): string {
  if (liveState) return `${liveState.champion} L${liveState.level}`;
  if (champSelectState) return `Champ select ${champSelectState.phase ?? ""}`;
  return status;
}
