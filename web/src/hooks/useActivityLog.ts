// The activity log on the screen: its current lines, redrawing the caller whenever they change.
import { useSyncExternalStore } from "react";
import { activityLog, type ActivityLog } from "../log/activityLog";

export function useActivityLog(store: ActivityLog = activityLog): readonly string[] {
  return useSyncExternalStore(store.subscribe, store.lines, store.lines);
}
