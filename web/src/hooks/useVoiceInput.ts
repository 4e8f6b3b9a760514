// The voice button's state and action over the web view's speech recogniser.
import { useState } from "react";
import { log } from "../log/activityLog";
import { createVoiceInput, type MicrophoneAccess, type RecognizerType, type UtteranceHandler } from "../flows/voiceInput";
import { useLatest } from "./useLatest";

export interface VoiceInputInputs {
  // Where every finished phrase goes: the coach request road, which applies the wake word.
  handleUtterance: UtteranceHandler;
  saveSettings: () => void;
  // The web view's recogniser type as looked up when the screen started, or null.
  speechRecognition: unknown;
  microphone?: () => MicrophoneAccess | undefined;
}

export interface VoiceInputState {
  listening: boolean;
  toggleListening: () => void;
}

const webViewMicrophone = () => (typeof navigator === "undefined" ? undefined : navigator.mediaDevices);

export function useVoiceInput({ handleUtterance, saveSettings, speechRecognition, microphone = webViewMicrophone }: VoiceInputInputs): VoiceInputState {
  const [listening, setListening] = useState(false);
  const latest = useLatest({ handleUtterance, saveSettings });
  // One controller for the screen: it holds the recogniser in use and its stop request.
  const [voice] = useState(() =>
    createVoiceInput({
      recognizerType: typeof speechRecognition === "function" ? (speechRecognition as RecognizerType) : null,
      microphone,
      handleUtterance: (text, options) => latest.current.handleUtterance(text, options),
      saveSettings: () => latest.current.saveSettings(),
      log,
      onListeningChange: setListening,
    }),
  );
  return { listening, toggleListening: () => void voice.toggle() };
}
