// The page's one screen: it holds all of the page's state, runs its effects and lays out every control.
// Controls whose work belongs to voice input and the region picker are laid out here and stay without
// a handler until those roads exist.
import { useCallback, useState } from "react";
import type { DesktopStatus, MinimapVision, MonitorPreview } from "../contract/native";
import { errorText } from "../lib/errorText";
import { detectHostMode } from "../lib/hostMode";
import { buildInviteLink } from "../lib/inviteLink";
import { clearLog, log, useActivityLog } from "../log/activityLog";
import type { BridgeLike } from "../shell/bridge";
import { AskPanel } from "./AskPanel";
import { ConnectionPanel } from "./ConnectionPanel";
import { HeroBand } from "./HeroBand";
import { InputsPanel, type SelectionBox } from "./InputsPanel";
import { LandingPage } from "./LandingPage";
import { ClearLogRow, LogPanel } from "./LogPanel";
import { readPageEnvironment, type PageEnvironment } from "./pageEnvironment";
import { leagueSummary, voiceBlocked, voiceButtonText } from "./screenValues";
import { StatusCards } from "./StatusCards";
import { useCoachRoad } from "./useCoachRoad";
import { useDemoTokenFill } from "./useDemoTokenFill";
import { useLeagueDetection } from "./useLeagueDetection";
import { useLeaguePolling } from "./useLeaguePolling";
import { useProactiveObserver } from "./useProactiveObserver";
import { useSettings } from "./useSettings";
import { useShellBridge } from "./useShellBridge";

export const INVITE_COPIED = "invite copied for session ";
export const INVITE_COPY_FAILED = "invite copy failed: ";

export function CommandCenter({ environment: given }: { environment?: PageEnvironment } = {}) {
  const [environment] = useState(() => given ?? readPageEnvironment());
  const { settings, settingsRef, setSetting, saveSettings } = useSettings(environment);
  const [listening] = useState(false);
  const [lastCapture, setLastCapture] = useState<MinimapVision | null>(null);
  const [monitorPreview] = useState<MonitorPreview | null>(null);
  const [selectionBox] = useState<SelectionBox | null>(null);
  const [bridge, setBridge] = useState<BridgeLike | null>(environment.injectedBridge);
  const [desktopStatus, setDesktopStatus] = useState<DesktopStatus | null>(null);
  const lines = useActivityLog();
  const { speechRecognition } = environment;

  useShellBridge({ setBridge, setDesktopStatus, speechRecognition });
  useDemoTokenFill(bridge, settingsRef, setSetting);
  const league = useLeagueDetection(bridge, settingsRef, saveSettings);
  const coach = useCoachRoad({ bridge, settingsRef, saveSettings, refreshLeagueState: league.refreshLeagueState, showCapture: setLastCapture });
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
            callouts={coach.callouts}
          />
          <ConnectionPanel settings={settings} setSetting={setSetting} riotStatus={coach.riotStatus} onCopyInvite={copyInvite} />
        </section>
        <InputsPanel
          settings={settings}
          setSetting={setSetting}
          bridgePresent={bridge !== null}
          monitorPreview={monitorPreview}
          selectionBox={selectionBox}
          lastCapture={lastCapture}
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
