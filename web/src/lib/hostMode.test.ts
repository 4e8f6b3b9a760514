import { describe, expect, it } from "vitest";
import { DEFAULT_ENGINE_URL, LANDING_HOST, WEB_APP_HOST } from "./buildSettings";
import { defaultEngineUrl, defaultUseLiveState, detectHostMode } from "./hostMode";

const host = (hostname: string) => ({ hostname });

describe("host modes", () => {
  it("uses reserved example names as build defaults", () => {
    expect(LANDING_HOST).toBe("quellmark.example");
    expect(WEB_APP_HOST).toBe("app.quellmark.example");
    expect(DEFAULT_ENGINE_URL).toBe("https://engine.quellmark.example");
  });

  it.each([
    ["quellmark.example", "landing"],
    ["QUELLMARK.Example", "landing"],
    ["app.quellmark.example", "web_app"],
    ["staging.app.quellmark.example", "desktop_or_dev"],
    ["quellmark.example.evil.test", "desktop_or_dev"],
    ["quellmark.localhost", "desktop_or_dev"],
    ["localhost", "desktop_or_dev"],
  ])("%s is %s", (hostname, mode) => {
    expect(detectHostMode(host(hostname))).toBe(mode);
  });

  it("gives the same engine for every host", () => {
    expect(new Set(["quellmark.example", "app.quellmark.example", "localhost"].map((h) => defaultEngineUrl(host(h))))).toEqual(
      new Set([DEFAULT_ENGINE_URL]),
    );
  });

  it.each([
    ["app.quellmark.example", null, false],
    ["app.quellmark.example", {}, true],
    ["localhost", null, true],
    ["quellmark.localhost", undefined, true],
  ])("live detection on %s with bridge %j defaults to %s", (hostname, nativeBridge, on) => {
    expect(defaultUseLiveState({ locationLike: host(hostname), nativeBridge })).toBe(on);
  });
});
