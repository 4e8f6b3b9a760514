import { describe, expect, it } from "vitest";
import { extractAfterWakeWord, extractQuestion } from "./wakeWord";

describe("extractAfterWakeWord", () => {
  it.each([
    ["Coach should I build lethality or armor pen?", "should I build lethality or armor pen?"],
    ["hey coach, when is dragon", "when is dragon"],
    ["  COACH;  ward where?  ", "ward where?"],
    ["coach - what now", "what now"],
    ["coach coach: hi", "coach: hi"],
    ["so, coach:push top", "push top"],
    ["coach ,", ","],
    ["coach\nwhat now", "what now"],
  ])("finds the question in %j", (text, question) => {
    expect(extractAfterWakeWord(text)).toBe(question);
  });

  it.each(["coach", "coaching tips", "stagecoach: go", "coach   ", "coach: what\nnow", ""])("finds no question in %j", (text) => {
    expect(extractAfterWakeWord(text)).toBeUndefined();
  });

  it("uses the wake word it is given", () => {
    expect(extractAfterWakeWord("mentor: farm", "mentor")).toBe("farm");
    expect(extractAfterWakeWord("coach: farm", "mentor")).toBeUndefined();
  });
});

describe("extractQuestion", () => {
  it.each([
    ["coach, hi", { bypassWakeWord: true }, "coach, hi"],
    ["   ", { bypassWakeWord: true }, ""],
    [undefined, {}, ""],
    [null, { bypassWakeWord: true }, ""],
    ["  where to ward  ", { bypassWakeWord: true }, "where to ward"],
    ["where to ward", {}, ""],
    ["Coach should I build lethality or armor pen?", {}, "should I build lethality or armor pen?"],
    ["listen up, mentor - back now", { wakeWord: "mentor" }, "back now"],
  ] as const)("gives %j with %j the question %j", (text, options, question) => {
    expect(extractQuestion(text, options)).toBe(question);
  });
});
