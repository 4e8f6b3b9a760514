import { describe, expect, it } from "vitest";
import { createActivityLog, formatClockStamp, LOG_LIMIT } from "./activityLog";

describe("activity log", () => {
  it("keeps the newest line first and at most 100 lines", () => {
    const log = createActivityLog(() => "12:00:00");
    for (let i = 1; i <= LOG_LIMIT + 5; i += 1) log.log(`line ${i}`);
    const lines = log.lines();
    expect(lines).toHaveLength(100);
    expect(lines[0]).toBe("[12:00:00] line 105");
    expect(lines[99]).toBe("[12:00:00] line 6");
  });

  it("keeps the message exactly: blanks, line breaks and markup", () => {
    const log = createActivityLog(() => "S");
    log.log("  <b>two</b>\nlines  ");
    expect(log.lines()).toEqual(["[S]   <b>two</b>\nlines  "]);
  });

  it("adds to the latest list, so lines written back to back are both kept", async () => {
    const log = createActivityLog(() => "S");
    await Promise.all([Promise.resolve().then(() => log.log("poll")), Promise.resolve().then(() => log.log("reply"))]);
    expect(log.lines()).toEqual(["[S] reply", "[S] poll"]);
  });

  it("empties on clear, and the next line makes it hold exactly one", () => {
    const log = createActivityLog(() => "S");
    let changes = 0;
    log.subscribe(() => (changes += 1));
    log.log("a");
    log.log("b");
    log.clearLog();
    expect(log.lines()).toEqual([]);
    log.log("c");
    expect(log.lines()).toEqual(["[S] c"]);
    expect(changes).toBe(4);
  });
});

describe("clock stamp", () => {
  const afternoon = new Date(2024, 5, 1, 14, 3, 7, 450);
  it.each([
    ["en-GB", "14:03:07"],
    ["de-DE", "14:03:07"],
    ["en-US", "02:03:07 PM"],
  ])("in %s is %s", (locale, stamp) => {
    expect(formatClockStamp(afternoon, locale).replace(/\u202f/g, " ")).toBe(stamp);
  });

  it("begins a 24-hour line with the time in brackets and one blank", () => {
    const log = createActivityLog(() => formatClockStamp(afternoon, "en-GB"));
    log.log("ready");
    expect(log.lines()[0]).toBe("[14:03:07] ready");
  });
});
