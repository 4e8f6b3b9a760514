// The coach request road as screen state: the question field, the Riot status and the callout list,
// and the entry points the question form, the sample button and speech call.
import { useCallback, useMemo, useState, type MutableRefObject } from "react";
import type { MinimapVision } from "../contract/native";
import { SAMPLE_QUESTION, type ReplyContext } from "../lib/coachPayload";
import type { LeagueDetection } from "../lib/leagueState";
import type { Settings } from "../lib/settings";
import { log } from "../log/activityLog";
import type { BridgeLike } from "../shell/bridge";
import { handleUtterance, submitTypedQuestion, type RoadDeps, type UtteranceOptions } from "../flows/coachRoad";
import type { Quietly } from "../flows/leagueRefresh";
import { useLatest } from "./useLatest";

export interface CoachRoadInputs {
  bridge: BridgeLike | null;
  settingsRef: MutableRefObject<Settings>;
  saveSettings: () => void;
  refreshLeagueState: (options?: Quietly) => Promise<LeagueDetection>;
  // The minimap crop a request attaches: null when vision is off or the capture failed; never rejects.
  captureMinimap: () => Promise<MinimapVision | null>;
}

export interface CoachRoad extends ReplyContext {
  question: string;
  setQuestion: (text: string) => void;
  // The road's entry point: a phrase (spoken ones need the wake word) and where it came from.
  handleUtterance: (text: string, options?: UtteranceOptions) => Promise<void>;
  submitTypedQuestion: () => Promise<void>;
  askSampleQuestion: () => Promise<void>;
  // Also fed by the proactive observer; the later reply wins.
  showReplyContext: (context: ReplyContext) => void;
}

export const INITIAL_RIOT_STATUS = "not checked";

export function useCoachRoad({ bridge, settingsRef, saveSettings, refreshLeagueState, captureMinimap }: CoachRoadInputs): CoachRoad {
  const [question, setQuestion] = useState("");
  const [shown, showReplyContext] = useState<ReplyContext>({ riotStatus: INITIAL_RIOT_STATUS, callouts: [] });
  const bridgeRef = useLatest(bridge);
  const questionRef = useLatest(question);
  const deps = useMemo<RoadDeps>(() => {
    const common = { bridge: () => bridgeRef.current, settings: () => settingsRef.current, saveSettings };
    return {
      ...common,
      refreshLeagueState,
      captureMinimap,
      showReplyContext,
      log,
    };
  }, [bridgeRef, settingsRef, saveSettings, refreshLeagueState, captureMinimap]);

  const ask = useCallback((text: string, options?: UtteranceOptions) => handleUtterance(deps, text, options), [deps]);
  const submit = useCallback(() => submitTypedQuestion(deps, questionRef.current, () => setQuestion("")), [deps, questionRef]);
  const askSample = useCallback(() => ask(SAMPLE_QUESTION), [ask]);
  return {
    ...shown,
    question,
    setQuestion,
    handleUtterance: ask,
    submitTypedQuestion: submit,
    askSampleQuestion: askSample,
    showReplyContext,
  };
}
