// The page's one screen: it holds all of the page's state, runs its effects and lays out every control.
import { useCallback, useState } from "react";
import type { DesktopStatus } from "../contract/native";
import { errorText } from "../lib/errorText";
import { detectHostMode } from "../lib/hostMode";
import { buildInviteLink } from "../lib/inviteLink";
import { clearLog, log } from "../log/activityLog";
import type { BridgeLike } from "../shell/bridge";
import { readPageEnvironment, type PageEnvironment } from "../shell/pageEnvironment";
import { useActivityLog } from "../hooks/useActivityLog";
import { useCoachRoad } from "../hooks/useCoachRoad";
import { useDemoTokenFill } from "../hooks/useDemoTokenFill";
import { useLeagueDetection } from "../hooks/useLeagueDetection";
import { useLeaguePolling } from "../hooks/useLeaguePolling";
import { useProactiveObserver } from "../hooks/useProactiveObserver";
import { useRegionPicker } from "../hooks/useRegionPicker";
import { useSettings } from "../hooks/useSettings";
import { useShellBridge } from "../hooks/useShellBridge";
import { useVoiceInput } from "../hooks/useVoiceInput";
import { AskPanel } from "./AskPanel";
import { ConnectionPanel } from "./ConnectionPanel";
import { HeroBand } from "./HeroBand";
import { InputsPanel } from "./InputsPanel";
import { LandingPage } from "./LandingPage";
import { ClearLogRow, LogPanel } from "./LogPanel";
import type { ShellHead } from "../flows/shellStart";
import { leagueSummary, voiceBlocked, voiceButtonText } from "./screenValues";
import { StatusCards } from "./StatusCards";

export const INVITE_COPIED = "invite copied for session ";
export const INVITE_COPY_FAILED = "invite copy failed: ";

// `shell`: the window's start with the shell, begun before this first render; without it the screen
// starts it itself after its first render.
export function CommandCenter({ environment: given, shell }: { environment?: PageEnvironment; shell?: ShellHead } = {}) {
  const [environment] = useState(() => given ?? readPageEnvironment());
  const { settings, settingsRef, setSetting, saveSettings } = useSettings(environment);
  const [bridge, setBridge] = useState<BridgeLike | null>(shell?.bridge ?? environment.injectedBridge);
  const [desktopStatus, setDesktopStatus] = useState<DesktopStatus | null>(shell?.desktopStatus ?? null);
  const lines = useActivityLog();
  const { speechRecognition } = environment;

  useShellBridge({ setBridge, setDesktopStatus, speechRecognition, start: shell?.start });
  useDemoTokenFill(bridge, settingsRef, setSetting);
  const regionPicker = useRegionPicker({ bridge, settingsRef, setSetting, saveSettings, persistent: environment.persistent });
  const league = useLeagueDetection(bridge, settingsRef, saveSettings);
  const { captureMinimapIfEnabled } = regionPicker;
  // A coach request attaches whatever crop it gets, without log lines of its own.
  const captureForRequest = useCallback(() => captureMinimapIfEnabled({ silent: true }), [captureMinimapIfEnabled]);
  const coach = useCoachRoad({ bridge, settingsRef, saveSettings, refreshLeagueState: league.refreshLeagueState, captureMinimap: captureForRequest });
  const { listening, toggleListening } = useVoiceInput({ handleUtterance: coach.handleUtterance, saveSettings, speechRecognition });
  const observeProactively = useProactiveObserver(settingsRef, coach.showReplyContext);
  useLeaguePolling(bridge, settings, league.refreshLeagueState, observeProactively);

  const copyInvite = useCallback(async () => {
    try {
      saveSettings();
      const { engineUrl, demoToken, sessionId } = settingsRef.current;
      const link = buildInviteLink({ baseUrl: environment.location.href, engineUrl, demoToken, sessionId });
      await navigator.clipboard.writeText(link);
      log(INVITE_COPIED + sessionId);
    } catch (error) {
      log(INVITE_COPY_FAILED + errorText(error));
    }
  }, [environment, saveSettings, settingsRef]);

  const voice = { listening, bridge, desktopStatus, speechRecognition };
  const landing = detectHostMode(environment.location) === "landing";

  if (landing) {
    return (
      <main>
        <LandingPage />
      </main>
    );
  }
  return (
    <main>
      <HeroBand />
      <div className="dashboard-wrapper">
        <StatusCards
          listening={listening}
          sessionId={settings.sessionId}
          leagueSummary={leagueSummary(league.liveState, league.champSelectState, league.status)}
        />
        <p className="privacy">
          Local live state + minimap stay desktop-side until a coach request. Riot API enrichment runs on the backend only; the Riot
          key is never sent to this app.
        </p>
        <section className="control-grid" aria-label="Quellmark controls">
          <AskPanel
            listening={listening}
            question={coach.question}
            onQuestionChange={coach.setQuestion}
            onSubmitQuestion={() => void coach.submitTypedQuestion()}
            onSampleQuestion={() => void coach.askSampleQuestion()}
            voiceText={voiceButtonText(voice)}
            voiceBlocked={voiceBlocked(voice)}
            onToggleListening={toggleListening}
            callouts={coach.callouts}
          />
          <ConnectionPanel settings={settings} setSetting={setSetting} riotStatus={coach.riotStatus} onCopyInvite={copyInvite} />
        </section>
        <InputsPanel
          settings={settings}
          setSetting={setSetting}
          bridgePresent={bridge !== null}
          {...regionPicker.panel}
          onCheckLeague={() => void league.refreshLeagueState()}
          onOpenLeagueApi={() => void league.openLocalLeagueApi()}
          onLoadPastedJson={league.loadPastedJson}
        />
        <ClearLogRow empty={lines.length === 0} onClear={clearLog} />
        <LogPanel lines={lines} />
      </div>
    </main>
  );
}
