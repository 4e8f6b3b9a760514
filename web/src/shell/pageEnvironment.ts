// What the screen reads from the page's surroundings once, at its first render.
import type { LocationLike } from "../lib/launchParams";
import type { StorageLike } from "../lib/settings";
import type { BridgeLike } from "./bridge";

declare global {
  interface Window {
    quellmarkNative?: BridgeLike | null;
    SpeechRecognition?: unknown;
    webkitSpeechRecognition?: unknown;
  }
}

export interface PageEnvironment {
  location: LocationLike;
  // Undefined where the page's storage is switched off.
  persistent: StorageLike | undefined;
  session: StorageLike | undefined;
  // The bridge object a host may place in the page before its script runs.
  injectedBridge: BridgeLike | null;
  // The web view's speech recognition type, or null when it offers none.
  speechRecognition: unknown;
}

// Reading storage throws where it is switched off; that counts as no storage.
function storage(read: () => Storage): StorageLike | undefined {
  try {
    return read();
  } catch {
    return undefined;
  }
}

export function readPageEnvironment(scope: Window = window): PageEnvironment {
  return {
    location: scope.location,
    persistent: storage(() => scope.localStorage),
    session: storage(() => scope.sessionStorage),
    injectedBridge: scope.quellmarkNative ?? null,
    speechRecognition: scope.SpeechRecognition ?? scope.webkitSpeechRecognition ?? null,
  };
}
