// Hands-free asking: the web view's speech recogniser hears finished phrases and hands each one to the
// coach request road, which applies the wake word. Kept free of React so its rules can be driven directly.
import { errorText } from "../lib/errorText";
import { isFatalSpeechError, microphoneErrorReason, speechErrorText } from "../lib/speech";
import type { UtteranceOptions } from "./coachRoad";

export const MICROPHONE_CHECK_UNAVAILABLE = "microphone check unavailable in this browser shell";
export const SPEECH_RECOGNITION_UNAVAILABLE = "speech recognition unavailable in this browser shell";
export const MICROPHONE_UNAVAILABLE = "microphone unavailable: ";
export const SPEECH_ERROR = "speech error: ";
export const LOCAL_LISTENING_STOPPED = "local listening stopped";
export const RESTART_ERROR = "restart error: ";
export const LISTENING_STARTED = 'listening locally for "Coach ..."';
export const SPEECH_START_FAILED = "speech recognition start failed: ";
export const STOPPING_LOCAL_LISTENING = "stopping local listening...";

// The options a spoken phrase goes down the coach request road with: the wake word is required (the
// road applies it; nothing here looks at the words), the phrase is logged as heard, and the source is
// the spoken one (the road words the source for a bridge).
export const SPOKEN_UTTERANCE: Required<UtteranceOptions> = { bypassWakeWord: false, source: "desktop_wake_word", logHeard: true };

// The coach request road's entry point: takes one phrase as heard; never fails to its caller, and is
// not waited for.
export type UtteranceHandler = (text: string, options: UtteranceOptions) => unknown;

// The parts of the web view's recogniser that are used.
export interface RecognitionResultEvent {
  resultIndex: number;
  results: ArrayLike<{ isFinal: boolean } & ArrayLike<{ transcript: string }>>;
}

export interface Recognizer {
  continuous: boolean;
  interimResults: boolean;
  lang: string;
  onresult: ((event: RecognitionResultEvent) => void) | null;
  onerror: ((event: { error: string }) => void) | null;
  onend: (() => void) | null;
  start(): void;
  stop(): void;
}

export type RecognizerType = new () => Recognizer;

export interface MicrophoneAccess {
  getUserMedia(constraints: { audio: true }): Promise<{ getTracks(): readonly { stop(): void }[] }>;
}

export interface VoiceInputDeps {
  // Looked up once, when the screen starts; null where the web view has no recogniser.
  recognizerType: RecognizerType | null;
  // Looked up at every start; undefined where the web view offers no microphone access.
  microphone: () => MicrophoneAccess | undefined;
  handleUtterance: UtteranceHandler;
  // Writes the settings; throws when page storage refuses.
  saveSettings: () => void;
  log: (message: string) => void;
  onListeningChange: (listening: boolean) => void;
}

export interface VoiceInput {
  // Completes once the recogniser has started or the attempt has failed; never rejects.
  start(): Promise<void>;
  stop(): void;
  toggle(): Promise<void> | void;
  isListening(): boolean;
}

// One recogniser and what has been decided about it. Each recogniser carries its own stop request, so
// one that reports its end only after a newer one has started is never restarted beside it.
interface Session {
  recognizer: Recognizer;
  stopRequested: boolean;
  // A start or restart failed: whatever it still reports is ignored.
  dead: boolean;
}

export function createVoiceInput(deps: VoiceInputDeps): VoiceInput {
  let listening = false;
  let inUse: Session | null = null;
  // A start waiting for the microphone check: a second start meanwhile would make a second recogniser.
  let starting = false;

  const setListening = (value: boolean) => {
    listening = value;
    deps.onListeningChange(value);
  };

  const hand = (text: string) => {
    // Every phrase starts its own road; a failure there never reaches the recogniser.
    try {
      void Promise.resolve(deps.handleUtterance(text, SPOKEN_UTTERANCE)).catch(() => {});
    } catch {
      // As above.
    }
  };

  const listen = (session: Session) => {
    const { recognizer } = session;
    recognizer.onresult = (event) => {
      for (let index = event.resultIndex; index < event.results.length; index += 1) {
        const result = event.results[index];
        if (result?.isFinal) hand(String(result[0]?.transcript ?? ""));
      }
    };
    recognizer.onerror = (event) => {
      if (session.stopRequested || session.dead) return;
      const code = String(event?.error);
      deps.log(SPEECH_ERROR + speechErrorText(code));
      if (!isFatalSpeechError(code)) return;
      session.stopRequested = true;
      if (inUse === session) inUse = null;
      setListening(false);
      try {
        recognizer.stop();
      } catch {
        // It may have ended already; its end still reports the stop.
      }
    };
    recognizer.onend = () => {
      if (session.dead) return;
      if (inUse === session) inUse = null;
      if (session.stopRequested) {
        // A newer recogniser may already be listening; its flag stays.
        if (!inUse) setListening(false);
        deps.log(LOCAL_LISTENING_STOPPED);
        return;
      }
      // It ended by itself (silence, a passing error): listen on at once.
      try {
        recognizer.start();
        inUse = session;
      } catch (error) {
        session.dead = true;
        deps.log(RESTART_ERROR + errorText(error));
        setListening(false);
      }
    };
  };

  async function start(): Promise<void> {
    try {
      deps.saveSettings();
    } catch (error) {
      deps.log(SPEECH_START_FAILED + errorText(error));
      return;
    }
    if (listening || starting) return;
    const microphone = deps.microphone();
    if (typeof microphone?.getUserMedia !== "function") {
      deps.log(MICROPHONE_CHECK_UNAVAILABLE);
      return;
    }
    const Recognizer = deps.recognizerType;
    if (!Recognizer) {
      deps.log(SPEECH_RECOGNITION_UNAVAILABLE);
      return;
    }

    // Only a check that a microphone exists and may be used: the stream is closed at once.
    starting = true;
    try {
      const stream = await microphone.getUserMedia({ audio: true });
      for (const track of stream.getTracks()) track.stop();
    } catch (error) {
      deps.log(MICROPHONE_UNAVAILABLE + microphoneErrorReason(error));
      setListening(false);
      return;
    } finally {
      starting = false;
    }

    let session: Session;
    try {
      session = { recognizer: new Recognizer(), stopRequested: false, dead: false };
    } catch (error) {
      deps.log(SPEECH_START_FAILED + errorText(error));
      setListening(false);
      return;
    }
    const { recognizer } = session;
    recognizer.continuous = true;
    recognizer.interimResults = false;
    recognizer.lang = "en-US";
    inUse = session;
    listen(session);
    try {
      recognizer.start();
    } catch (error) {
      session.dead = true;
      if (inUse === session) inUse = null;
      setListening(false);
      deps.log(SPEECH_START_FAILED + errorText(error));
      return;
    }
    setListening(true);
    deps.log(LISTENING_STARTED);
  }

  function stop(): void {
    const session = inUse;
    inUse = null;
    if (session) {
      session.stopRequested = true;
      try {
        session.recognizer.stop();
      } catch {
        // Already ended: its end has been or will be reported.
      }
    }
    setListening(false);
    deps.log(STOPPING_LOCAL_LISTENING);
  }

  return {
    start,
    stop,
    toggle: () => (listening ? stop() : start()),
    isListening: () => listening,
  };
}
