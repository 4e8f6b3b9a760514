// The league polling: one tick at once, then one every period, each result handed on unless the
// polling was stopped meanwhile. Ticks do not wait for each other.

export const POLL_PERIOD_MS = 2000;

// Returns the stop function. A tick that began before the stop still finishes its refresh.
export function startPolling<T>(refresh: () => Promise<T>, handOn: (result: T) => unknown, periodMs: number = POLL_PERIOD_MS): () => void {
  let stopped = false;
  const tick = async () => {
    if (stopped) return;
    const result = await refresh();
    if (!stopped) await handOn(result);
  };
  void tick();
  const timer = setInterval(() => void tick(), periodMs);
  return () => {
    stopped = true;
    clearInterval(timer);
  };
}
