// Speech recognition errors: which ones end listening and the words logged for each.
import { errorText } from "./errorText";

const FATAL_SPEECH_ERRORS: ReadonlySet<string> = new Set(["not-allowed", "service-not-allowed", "audio-capture", "network"]);

// The words for the codes that have some; any other code is logged as it came.
export const SPEECH_ERROR_TEXT: ReadonlyMap<string, string> = new Map([
  ["no-speech", "no speech detected"],
  ["audio-capture", "microphone not available"],
  ["not-allowed", "microphone permission denied"],
  ["network", "speech recognition network error"],
]);

export function isFatalSpeechError(code: string): boolean {
  return FATAL_SPEECH_ERRORS.has(code);
}

export function speechErrorText(code: string): string {
  return SPEECH_ERROR_TEXT.get(code) ?? code;
}

// Why the microphone could not be had: the error's name (such as that of a refusal), else the usual text.
export function microphoneErrorReason(error: unknown): string {
  if (typeof error === "object" && error !== null && "name" in error) {
    const { name } = error as { name: unknown };
    if (typeof name === "string" && name) return name;
  }
  return errorText(error);
}
