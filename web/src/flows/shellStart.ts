// The window's start with the shell: the bridge loaded and the desktop status asked for exactly once,
// before the screen's first render when both come quickly, so the screen paints once with them.
import type { DesktopStatus } from "../contract/native";
import { errorText } from "../lib/errorText";
import { log } from "../log/activityLog";
import { loadShellBridge, type NativeBridge } from "../shell/bridge";

export const DESKTOP_SPEECH = "desktop speech: ";
export const WEBVIEW_SPEECH_SUFFIX = " WebView speech fallback may still work; native STT is the next implementation step.";
export const DESKTOP_STATUS_UNAVAILABLE = "desktop status unavailable: ";

// How long the first render waits for the shell. In the window that wait is about 60 ms from the
// script's start (30 to 130 ms measured), little of it the page's own: the module's fetch from the
// program and the one native call are short round trips, but their answers wait for the page's
// thread, which the web view holds meanwhile for its own start-up work (its first paint among it);
// the page runner shows the same span, module asked for to status answered, for the placeholder
// page. Starting them before React is set up gained nothing measurable; mounting the screen at once
// and taking the status later showed the status about 170 ms later, as the first render holds the
// page's thread longer than the wait. Past the cap the screen shows what it has and takes the rest
// as it comes.
export const SHELL_START_CAP_MS = 300;

// The desktop status, once its one call is over; `status` is absent when it was refused.
export type StatusAnswer = { status?: DesktopStatus };

export interface ShellStart {
  // The shell bridge, or null outside the window or when its script interface failed to load.
  bridge: NativeBridge | null;
  // The answer to the one desktop status call; null when the bridge cannot ask for it.
  status: Promise<StatusAnswer> | null;
}

export interface ShellStartOptions {
  speechRecognition: unknown;
  load?: typeof loadShellBridge;
  // False once the screen that asked was taken down: its late answer then logs nothing.
  live?: () => boolean;
}

// Loads the bridge and asks it for the desktop status once; the answer's log line (the speech line,
// or why the status is unavailable) is written as the answer arrives. Never rejects.
export async function startShell({ speechRecognition, load = loadShellBridge, live = () => true }: ShellStartOptions): Promise<ShellStart> {
  const bridge = await load();
  if (!bridge || typeof bridge.getDesktopStatus !== "function") return { bridge, status: null };
  // Asked inside a promise, so that a call that throws instead of rejecting ends in the same line.
  const status = new Promise<DesktopStatus>((done) => done(bridge.getDesktopStatus())).then(
    (status): StatusAnswer => {
      const speech = status?.speech;
      if (live() && speech && speech.available === false) {
        log(DESKTOP_SPEECH + String(speech.message ?? "") + (speechRecognition ? WEBVIEW_SPEECH_SUFFIX : ""));
      }
      return { status };
    },
    (error): StatusAnswer => {
      if (live()) log(DESKTOP_STATUS_UNAVAILABLE + errorText(error));
      return {};
    },
  );
  return { bridge, status };
}

// What the screen starts with: the shell's start still under way, and what of it was known in time.
export interface ShellHead {
  start: Promise<ShellStart>;
  bridge: NativeBridge | null;
  desktopStatus: DesktopStatus | null;
}

// Starts the shell and waits for the bridge and the desktop status at most `capMs`. Never rejects:
// whatever the start does, the screen gets its head by the cap at the latest.
export async function startShellBeforeFirstRender(options: ShellStartOptions, capMs = SHELL_START_CAP_MS): Promise<ShellHead> {
  const start = startShell(options);
  const head: ShellHead = { start, bridge: null, desktopStatus: null };
  let timer: ReturnType<typeof setTimeout> | undefined;
  const cap = new Promise<void>((done) => (timer = setTimeout(done, capMs)));
  const known = (async () => {
    const { bridge, status } = await start;
    head.bridge = bridge;
    const answer = await status;
    head.desktopStatus = answer?.status ?? null;
  })();
  await Promise.race([known.catch(() => {}), cap]);
  clearTimeout(timer);
  // Taken apart from the race: values that come after the cap reach the screen through `start`.
  return { ...head };
}
