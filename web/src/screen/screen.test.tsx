import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";
import type { ChampSelectState, LiveState } from "../contract/records";
import { startingSettings } from "../lib/settings";
import type { PageEnvironment } from "../shell/pageEnvironment";
import { AskPanel } from "./AskPanel";
import { CommandCenter } from "./CommandCenter";
import { ConnectionPanel } from "./ConnectionPanel";
import { InputsPanel } from "./InputsPanel";
import { LogPanel } from "./LogPanel";
import {
  leagueSummary,
  VOICE_NOT_IN_BUILD,
  VOICE_START,
  VOICE_STOP,
  VOICE_WEBVIEW_FALLBACK,
  voiceBlocked,
  voiceButtonText,
} from "./screenValues";
import { StatusCards } from "./StatusCards";
import { TACTICAL_MAP_SVG, TACTICAL_MAP_URL } from "./tacticalMap";

const MARKUP = '<img src=x onerror="alert(1)"><b>bold</b>';
const ESCAPED = "&lt;img src=x onerror=&quot;alert(1)&quot;&gt;&lt;b&gt;bold&lt;/b&gt;";
const noop = () => {};

const settings = () =>
  startingSettings({
    launch: { sessionId: "", demoToken: "", engineUrl: "" },
    persistent: undefined,
    session: undefined,
    location: { hostname: "localhost" },
    injectedBridge: null,
    random: () => 0.5,
  });

describe("values from the player or the engine are shown as text", () => {
  it("in a log line", () => {
    const html = renderToStaticMarkup(<LogPanel lines={[`[12:00:00] invite copied for session ${MARKUP}`]} />);
    expect(html).toContain(ESCAPED);
    expect(html).not.toContain("<img");
  });

  it("in the session card, the Riot status and a callout", () => {
    const html = renderToStaticMarkup(
      <>
        <StatusCards listening={false} sessionId={MARKUP} leagueSummary="not checked" />
        <ConnectionPanel settings={{ ...settings(), riotId: MARKUP }} setSetting={noop} riotStatus={MARKUP} onCopyInvite={noop} />
        <AskPanel
          listening={false}
          question=""
          onQuestionChange={noop}
          voiceText={VOICE_START}
          voiceBlocked={false}
          callouts={[{ id: "x", priority: "high", text: MARKUP }]}
        />
      </>,
    );
    expect(html).not.toContain("<img");
    expect(html).not.toContain("<b>");
    // The session card, the Riot ID field's value, the Riot status and the callout.
    expect(html.split(ESCAPED).length - 1).toBe(4);
  });
});

describe("log panel", () => {
  it("shows the muted empty text without lines", () => {
    expect(renderToStaticMarkup(<LogPanel lines={[]} />)).toContain('<div class="muted">Log is clear.</div>');
  });

  it("shows lines newest first as given", () => {
    const html = renderToStaticMarkup(<LogPanel lines={["[b] second", "[a] first"]} />);
    expect(html.indexOf("[b] second")).toBeLessThan(html.indexOf("[a] first"));
    expect(html).not.toContain("muted");
  });
});

describe("ask panel", () => {
  const ask = (overrides: Partial<Parameters<typeof AskPanel>[0]> = {}) =>
    renderToStaticMarkup(
      <AskPanel listening={false} question="" onQuestionChange={noop} voiceText={VOICE_START} voiceBlocked={false} callouts={[]} {...overrides} />,
    );

  it("marks a high callout with its priority and keeps the list order", () => {
    const html = ask({
      callouts: [
        { id: "a", priority: "high", text: "Dragon spawns soon" },
        { id: "b", priority: "low", text: "Ward river" },
      ],
    });
    expect(html).toContain('<div class="callout-item high">Dragon spawns soon</div>');
    expect(html).toContain('<div class="callout-item low">Ward river</div>');
    expect(html).toContain("<strong>Latest deterministic callouts</strong>");
    expect(html).not.toContain("Rule callouts appear here");
  });

  it.each([
    ["", true],
    ["   ", true],
    [" where to ward ", false],
  ])("disables Send for the question %j: %s", (question, disabled) => {
    expect(ask({ question }).includes('type="submit" disabled=""')).toBe(disabled);
  });

  it("shows the listening pill", () => {
    expect(ask({ listening: true })).toContain('<span class="status-pill active">Voice live</span>');
    expect(ask()).toContain('<span class="status-pill">Voice standby</span>');
  });
});

describe("connection panel", () => {
  it.each([
    ["token", "session", false],
    [" ", "session", true],
    ["token", "  ", true],
  ])("Copy invite with token %j and session %j is disabled: %s", (demoToken, sessionId, disabled) => {
    const html = renderToStaticMarkup(
      <ConnectionPanel settings={{ ...settings(), demoToken, sessionId }} setSetting={noop} riotStatus="none" onCopyInvite={noop} />,
    );
    expect(/<button type="button" disabled="">Copy invite/.test(html)).toBe(disabled);
  });

  it("masks the demo token", () => {
    const html = renderToStaticMarkup(
      <ConnectionPanel settings={{ ...settings(), demoToken: "secret" }} setSetting={noop} riotStatus="none" onCopyInvite={noop} />,
    );
    expect(html).toMatch(/<input type="password"[^>]*value="secret"/);
  });
});

describe("inputs panel", () => {
  const inputs = (overrides: Partial<Parameters<typeof InputsPanel>[0]> = {}) =>
    renderToStaticMarkup(
      <InputsPanel
        settings={settings()}
        setSetting={noop}
        bridgePresent={false}
        monitorPreview={null}
        selectionBox={null}
        lastCapture={null}
        {...overrides}
      />,
    );

  it("shows 0 for a region without a monitor and leaves the other members as they are", () => {
    const html = inputs({ settings: { ...settings(), minimapRegion: { x: 12.7, width: 9000 } } });
    expect(html).toMatch(/Monitor <input type="number" min="0"[^>]* value="0"/);
    expect(html).toMatch(/X <input type="number"[^>]* value="12.7"/);
    expect(html).toMatch(/Y <input type="number"[^>]* value=""/);
    expect(html).toMatch(/Width <input type="number" min="1" max="1200"[^>]* value="9000"/);
  });

  it("names the detection by the bridge", () => {
    expect(inputs()).toContain("Browser-first League detection");
    expect(inputs()).toContain("Fallback browser mode may need the local cert accepted manually.");
    expect(inputs({ bridgePresent: true })).toContain("Native desktop League detection");
  });

  it("shows a held monitor preview, its selection box and the last capture", () => {
    const html = inputs({
      monitorPreview: { kind: "monitor-preview", mimeType: "image/png", imageBase64: "AAAA", monitorIndex: 1, width: 2560, height: 1440, scaleFactor: 1 },
      selectionBox: { left: 10, top: 20, width: 30, height: 40 },
      lastCapture: {
        kind: "minimap",
        mimeType: "image/png",
        imageBase64: "BBBB",
        capturedAt: "2024-01-01T00:00:00Z",
        crop: { x: 0, y: 0, width: 10, height: 10 },
      },
    });
    expect(html).toContain("<span>Previewing monitor 1 (2560x1440)</span>");
    expect(html).toContain('src="data:image/png;base64,AAAA" alt="Monitor 1 screenshot preview for minimap selection" draggable="false"');
    expect(html).toContain('<div class="monitor-selection-box" style="left:10px;top:20px;width:30px;height:40px"></div>');
    expect(html).toContain('<img class="minimap-preview" src="data:image/png;base64,BBBB" alt="Last captured minimap crop"/>');
    expect(html).toContain("Tip: if this is the wrong screen, change Monitor and select again.");
  });
});

describe("values worked out at every redraw", () => {
  const status = (available: boolean) => ({ ok: true, platform: "windows", speech: { available, mode: "typed_question", message: "m" } });
  const bridge = { platform: "webkitgtk" };
  it.each([
    ["listening", { listening: true, bridge, desktopStatus: status(false), speechRecognition: {} }, VOICE_STOP, false],
    ["no bridge", { listening: false, bridge: null, desktopStatus: null, speechRecognition: null }, VOICE_START, false],
    ["bridge before its status", { listening: false, bridge, desktopStatus: null, speechRecognition: null }, VOICE_START, false],
    ["desktop without speech, web view with it", { listening: false, bridge, desktopStatus: status(false), speechRecognition: {} }, VOICE_WEBVIEW_FALLBACK, false],
    ["desktop and web view without speech", { listening: false, bridge, desktopStatus: status(false), speechRecognition: null }, VOICE_NOT_IN_BUILD, true],
    ["desktop with speech", { listening: false, bridge, desktopStatus: status(true), speechRecognition: null }, VOICE_START, false],
  ])("voice button with %s", (_, inputs, text, blocked) => {
    expect(voiceButtonText(inputs)).toBe(text);
    expect(voiceBlocked(inputs)).toBe(blocked);
  });

  it("summarises the league state: live game, then champion select, then status", () => {
    const live = { champion: "Ahri", level: 7 } as LiveState;
    const select = { myTeam: [], theirTeam: [], bans: { myTeam: [], theirTeam: [] } } as ChampSelectState;
    expect(leagueSummary(live, { ...select, phase: "FINALIZATION" }, "x")).toBe("Ahri L7");
    expect(leagueSummary(null, select, "x")).toBe("Champ select ");
    expect(leagueSummary(null, { ...select, phase: "BAN_PICK" }, "x")).toBe("Champ select BAN_PICK");
    expect(leagueSummary(null, null, "not checked")).toBe("not checked");
  });
});

describe("command center", () => {
  const environment = (href: string): PageEnvironment => {
    const url = new URL(href);
    return { location: url, persistent: undefined, session: undefined, injectedBridge: null, speechRecognition: null };
  };

  it("lays out the screen top to bottom on any host but the landing host", () => {
    const html = renderToStaticMarkup(<CommandCenter environment={environment("http://quellmark.localhost/#sessionId=squad")} />);
    const order = [
      'class="hero-shell" aria-label="Quellmark command center"',
      'class="tactical-hud"',
      'class="privacy"',
      'class="control-grid" aria-label="Quellmark controls"',
      'aria-label="state and vision setup"',
      'class="buttons slim"',
      'class="log-panel" aria-label="event log"',
    ].map((marker) => html.indexOf(marker));
    expect(order.every((at) => at >= 0)).toBe(true);
    expect([...order].sort((a, b) => a - b)).toEqual(order);
    expect(html).toContain('<div class="card-value">squad</div>');
    expect(html).toContain("Desktop app • local League data • wake-word coaching");
    expect(html).toMatch(/<button type="button" class="secondary" disabled="">Clear log<\/button>/);
  });

  it("draws the landing page on the landing host", () => {
    const html = renderToStaticMarkup(<CommandCenter environment={environment("https://quellmark.example/")} />);
    expect(html).not.toContain("hero-shell");
    expect(html).toContain('href="https://app.quellmark.example/"');
    expect(html).toContain('href="https://quellmark.example/download"');
  });
});

describe("vector map", () => {
  it("is a labelled 200 × 200 picture carried as a percent-encoded data URL", () => {
    expect(TACTICAL_MAP_SVG).toMatch(/^<svg [^>]*viewBox="0 0 200 200" role="img" aria-label="stylized tactical map">/);
    expect(TACTICAL_MAP_URL.startsWith("data:image/svg+xml,%3Csvg%20")).toBe(true);
    expect(decodeURIComponent(TACTICAL_MAP_URL.slice("data:image/svg+xml,".length))).toBe(TACTICAL_MAP_SVG);
  });
});
