// The ten settings as screen state: starting values once, edits at once, storage only on saveSettings.
import { useCallback, useRef, useState, type MutableRefObject } from "react";
import { readLaunchParams } from "../lib/launchParams";
import { startingSettings, writeSettings, type Settings } from "../lib/settings";
import type { PageEnvironment } from "../shell/pageEnvironment";

export type SetSetting = <K extends keyof Settings>(key: K, value: Settings[K]) => void;

export interface SettingsState {
  settings: Settings;
  // Always the latest settings, also between an edit and the redraw it causes: handlers read this.
  settingsRef: MutableRefObject<Settings>;
  setSetting: SetSetting;
  // Writes all ten settings; throws when page storage is unavailable or refuses a write.
  saveSettings: () => void;
}

export function useSettings(environment: PageEnvironment): SettingsState {
  const [settings, setSettings] = useState(() =>
    startingSettings({
      launch: readLaunchParams(environment.location),
      persistent: environment.persistent,
      session: environment.session,
      location: environment.location,
      injectedBridge: environment.injectedBridge,
    }),
  );
  const settingsRef = useRef(settings);

  const setSetting = useCallback<SetSetting>((key, value) => {
    settingsRef.current = { ...settingsRef.current, [key]: value };
    setSettings(settingsRef.current);
  }, []);

  const saveSettings = useCallback(() => {
    const { persistent, session } = environment;
    if (!persistent || !session) throw new Error("page storage is unavailable");
    writeSettings(settingsRef.current, persistent, session);
  }, [environment]);

  return { settings, settingsRef, setSetting, saveSettings };
}
