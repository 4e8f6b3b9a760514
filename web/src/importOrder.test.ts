// The page's folders in their order: every import in web/src runs down it, and nothing below the hooks uses React.
import { readdirSync, readFileSync } from "node:fs";
import { dirname, join, relative, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";
import ts from "typescript";
import { describe, expect, it } from "vitest";

const SRC = dirname(fileURLToPath(import.meta.url));

// Lowest first; a module may import from its own layer and the layers before it. "." is a file directly
// in web/src (the entry point).
const LAYERS: readonly (readonly string[])[] = [
  ["contract", "assets"],
  ["lib", "log", "testing"],
  ["shell", "transport"],
  ["flows"],
  ["hooks"],
  ["screen"],
  ["."],
];
const FIRST_REACT_LAYER = LAYERS.findIndex((layer) => layer.includes("hooks"));
const REACT = /^react(-dom)?(\/|$)/;
const isTest = (path: string) => /\.test\.[cm]?tsx?$/.test(path);

// The layer of a path relative to web/src: its first folder, or "." for a file directly in it.
const folderOf = (path: string) => (path.includes("/") ? path.slice(0, path.indexOf("/")) : ".");
const rankOf = (path: string) => LAYERS.findIndex((layer) => layer.includes(folderOf(path)));

// What is wrong with one import of one module (both relative to web/src), or null when nothing is.
function importFault(from: string, specifier: string): string | null {
  if (rankOf(from) < 0) return `${from} is in a folder that has no place in the order`;
  if (!specifier.startsWith(".")) {
    return REACT.test(specifier) && rankOf(from) < FIRST_REACT_LAYER ? `${from} imports ${specifier} below the hooks` : null;
  }
  const target = relative(SRC, resolve(SRC, dirname(from), specifier)).split(sep).join("/");
  // Test stand-ins outside web/src (the engine stand-in of the browser tests) are not layers of the page.
  if (target.startsWith("../")) return null;
  if (folderOf(target) === "testing" && !isTest(from)) return `${from} imports test data from ${target}`;
  if (rankOf(target) < 0) return `${from} imports ${target}, which has no place in the order`;
  return rankOf(target) > rankOf(from) ? `${from} imports ${target} from a layer above it` : null;
}

const sources = () =>
  readdirSync(SRC, { recursive: true, encoding: "utf8" })
    .map((path) => path.split(sep).join("/"))
    .filter((path) => /\.[cm]?tsx?$/.test(path));

describe("the page's import order", () => {
  it.each([
    ["a flow importing transport", "flows/coachRoad.ts", "../transport/engineRequest", null],
    ["a component importing a hook", "screen/InputsPanel.tsx", "../hooks/useSettings", null],
    ["a test of lib importing test data", "lib/proactive.test.ts", "../testing/fixtures", null],
    ["a test importing a stand-in outside the page", "flows/coachRoad.test.ts", "../../tests/browser/engineStandIn.mjs", null],
    ["a hook importing a component", "hooks/useRegionPicker.ts", "../screen/InputsPanel", "hooks/useRegionPicker.ts imports screen/InputsPanel from a layer above it"],
    ["transport importing a flow", "transport/engineRequest.ts", "../flows/coachRoad", "transport/engineRequest.ts imports flows/coachRoad from a layer above it"],
    ["lib importing the bridge", "lib/settings.ts", "../shell/bridge", "lib/settings.ts imports shell/bridge from a layer above it"],
    ["the log importing React", "log/activityLog.ts", "react", "log/activityLog.ts imports react below the hooks"],
    ["a flow importing React", "flows/voiceInput.ts", "react", "flows/voiceInput.ts imports react below the hooks"],
    ["a hook importing React", "hooks/useSettings.ts", "react", null],
    ["page code importing test data", "lib/settings.ts", "../testing/fixtures", "lib/settings.ts imports test data from testing/fixtures"],
    ["a module in an unplaced folder", "widgets/Card.tsx", "../lib/settings", "widgets/Card.tsx is in a folder that has no place in the order"],
  ])("judges %s", (_, from, specifier, fault) => {
    expect(importFault(from, specifier)).toBe(fault);
  });

  it("holds for every import in web/src", () => {
    const faults = sources().flatMap((path) => {
      const { importedFiles } = ts.preProcessFile(readFileSync(join(SRC, path), "utf8"), true, true);
      return importedFiles.map(({ fileName }) => importFault(path, fileName)).filter((fault) => fault !== null);
    });
    expect(sources().length).toBeGreaterThan(50);
    expect(faults).toEqual([]);
  });
});
