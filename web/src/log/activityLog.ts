// The activity log, the program's only log: newest line first, at most 100, each with a clock stamp.

export const LOG_LIMIT = 100;

// The local time with two-digit hour, minute and second in the given (default: the web view's) locale.
export function formatClockStamp(date: Date, locales?: string | string[]): string {
  return date.toLocaleTimeString(locales, { hour: "2-digit", minute: "2-digit", second: "2-digit" });
}

export function clockStamp(): string {
  return formatClockStamp(new Date());
}

// The list after one more line: the message is kept exactly as given.
export function withLine(lines: readonly string[], message: string, stamp: string): readonly string[] {
  return [`[${stamp}] ${message}`, ...lines].slice(0, LOG_LIMIT);
}

export interface ActivityLog {
  lines(): readonly string[];
  log(message: string): void;
  clearLog(): void;
  subscribe(listener: () => void): () => void;
}

export function createActivityLog(stamp: () => string = clockStamp): ActivityLog {
  let lines: readonly string[] = [];
  const listeners = new Set<() => void>();
  const replace = (next: readonly string[]) => {
    lines = next;
    for (const listener of listeners) listener();
  };
  return {
    lines: () => lines,
    log: (message) => replace(withLine(lines, message, stamp())),
    clearLog: () => replace([]),
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

// The page's one log, for the lifetime of the page.
export const activityLog = createActivityLog();
export const log = (message: string): void => activityLog.log(message);
export const clearLog = (): void => activityLog.clearLog();
