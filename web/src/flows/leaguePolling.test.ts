import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { startPolling } from "./leaguePolling";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

// A refresh that takes `delay` ms and resolves with the time it started.
function timedRefresh(delay: number) {
  const started: number[] = [];
  const refresh = () => {
    const at = Date.now();
    started.push(at);
    return new Promise<number>((done) => setTimeout(() => done(at), delay));
  };
  return { refresh, started };
}

describe("league polling", () => {
  it.each([
    ["ticks at once and then every 2000 ms, handing each result on", 0, 6500, [0, 2000, 4000, 6000], [0, 2000, 4000, 6000]],
    ["starts ticks without waiting for a slow refresh", 5000, 6100, [0, 2000, 4000, 6000], [0]],
  ])("%s", async (_, delay, runFor, starts, results) => {
    const start = Date.now();
    const { refresh, started } = timedRefresh(delay);
    const handed: number[] = [];
    const stop = startPolling(refresh, (at) => handed.push(at - start));
    await vi.advanceTimersByTimeAsync(runFor);
    stop();
    expect(started.map((at) => at - start)).toEqual(starts);
    expect(handed).toEqual(results);
  });

  it("hands nothing on from a tick that finishes after the stop, and ticks no more", async () => {
    const { refresh, started } = timedRefresh(1000);
    const handOn = vi.fn();
    const stop = startPolling(refresh, handOn);
    await vi.advanceTimersByTimeAsync(500);
    stop();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(started).toHaveLength(1);
    expect(handOn).not.toHaveBeenCalled();
  });
});
