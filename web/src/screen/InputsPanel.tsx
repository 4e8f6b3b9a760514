// The inputs panel: League detection switches and pasted document, minimap vision and its crop region.
import type { PointerEvent, Ref } from "react";
import type { MinimapVision, MonitorPreview } from "../contract/native";
import type { Rect, RegionFieldKey } from "../lib/geometry";
import type { Settings } from "../lib/settings";
import type { SetSetting } from "../hooks/useSettings";
import { TACTICAL_MAP_URL } from "./tacticalMap";

type PreviewPointer = (event: PointerEvent<HTMLDivElement>) => void;

export interface InputsPanelProps {
  settings: Pick<Settings, "useLiveState" | "proactiveCoach" | "manualLeagueJson" | "includeMinimapVision" | "minimapRegion">;
  setSetting: SetSetting;
  bridgePresent: boolean;
  monitorPreview: MonitorPreview | null;
  selectionBox: Rect | null;
  lastCapture: MinimapVision | null;
  previewImageRef?: Ref<HTMLImageElement>;
  onCheckLeague?: () => void;
  onOpenLeagueApi?: () => void;
  onLoadPastedJson?: () => void;
  // Without it the region fields are shown but not editable.
  onRegionField?: (key: RegionFieldKey, text: string) => void;
  onSelectRegion?: () => void;
  onCaptureTest?: () => void;
  onSelectStart?: PreviewPointer;
  onSelectMove?: PreviewPointer;
  onSelectEnd?: PreviewPointer;
  onSelectCancel?: PreviewPointer;
}

const REGION_FIELDS: readonly { key: RegionFieldKey; label: string; min?: number; max?: number }[] = [
  { key: "x", label: "X " },
  { key: "y", label: "Y " },
  { key: "width", label: "Width ", min: 1, max: 1200 },
  { key: "height", label: "Height ", min: 1, max: 1200 },
  { key: "monitorIndex", label: "Monitor ", min: 0 },
];

const dataUrl = (picture: { mimeType: string; imageBase64: string }) => `data:${picture.mimeType};base64,${picture.imageBase64}`;

function regionFieldValue(region: Settings["minimapRegion"], key: RegionFieldKey): string {
  const value = region[key];
  if (value === undefined || value === null) return key === "monitorIndex" ? "0" : "";
  return String(value);
}

export function InputsPanel(props: InputsPanelProps) {
  const { settings, setSetting, bridgePresent, monitorPreview, selectionBox, lastCapture } = props;
  const region = settings.minimapRegion;
  return (
    <section className="form-section system-panel" aria-label="state and vision setup">
      <div className="section-heading">
        <div>
          <span className="eyebrow small">Inputs</span>
          <h2>State, vision, and diagnostics</h2>
        </div>
        <div className="minimap-container compact">
          <img src={TACTICAL_MAP_URL} alt="Minimap View" />
        </div>
      </div>
      <div className="settings-grid">
        <div className="settings-card">
          <label className="checkbox-label">
            <input type="checkbox" checked={settings.useLiveState} onChange={(event) => setSetting("useLiveState", event.target.checked)} />
            {bridgePresent ? "Native desktop League detection" : "Browser-first League detection"}
            <small>
              {bridgePresent
                ? "The desktop app reads the League Live Client Data itself, so the browser's localhost and cross-origin limits do not apply."
                : "Fallback browser mode may need the local cert accepted manually."}
            </small>
          </label>
          <label className="checkbox-label">
            <input type="checkbox" checked={settings.proactiveCoach} onChange={(event) => setSetting("proactiveCoach", event.target.checked)} />
            Proactive live coaching
            <small>When live state changes create a deterministic warning, the coach posts it without waiting for a wake-word question.</small>
          </label>
          <div className="quick-actions">
            <button type="button" onClick={props.onCheckLeague}>
              Check League state
            </button>
            <button type="button" className="secondary" onClick={props.onOpenLeagueApi}>
              Open local League API
            </button>
          </div>
          <label>
            Manual League JSON fallback
            <textarea
              rows={3}
              placeholder="Paste the JSON from the local League API tab here."
              value={settings.manualLeagueJson}
              onChange={(event) => setSetting("manualLeagueJson", event.target.value)}
            />
            <small>Used only when direct local detection is blocked.</small>
          </label>
          <button type="button" className="secondary" onClick={props.onLoadPastedJson}>
            Load pasted League JSON
          </button>
        </div>
        <div className="settings-card">
          <label className="checkbox-label">
            <input
              type="checkbox"
              checked={settings.includeMinimapVision}
              onChange={(event) => setSetting("includeMinimapVision", event.target.checked)}
            />
            Include minimap vision
            <small>Captures only the saved minimap crop. Full screenshots are not sent.</small>
          </label>
          <div className="minimap-config flat">
            <strong>Minimap crop region</strong>
            <div className="grid-fields">
              {REGION_FIELDS.map(({ key, label, min, max }) => (
                <label key={key}>
                  {label}
                  <input
                    type="number"
                    min={min}
                    max={max}
                    value={regionFieldValue(region, key)}
                    readOnly={!props.onRegionField}
                    onChange={(event) => props.onRegionField?.(key, event.target.value)}
                  />
                </label>
              ))}
            </div>
          </div>
          <div className="minimap-actions">
            <button type="button" className="secondary" onClick={props.onSelectRegion}>
              Select region
            </button>
            <button type="button" className="secondary" onClick={props.onCaptureTest}>
              Capture test
            </button>
            {monitorPreview && (
              <span>
                {`Previewing monitor ${monitorPreview.monitorIndex} (${monitorPreview.width}x${monitorPreview.height})`}
              </span>
            )}
          </div>
          {monitorPreview && (
            <div className="monitor-preview-panel">
              <div
                className="monitor-preview-canvas"
                onPointerDown={props.onSelectStart}
                onPointerMove={props.onSelectMove}
                onPointerUp={props.onSelectEnd}
                onPointerCancel={props.onSelectCancel}
              >
                <img
                  ref={props.previewImageRef}
                  src={dataUrl(monitorPreview)}
                  alt={`Monitor ${monitorPreview.monitorIndex} screenshot preview for minimap selection`}
                  draggable={false}
                />
                {selectionBox && (
                  <div
                    className="monitor-selection-box"
                    style={{ left: selectionBox.left, top: selectionBox.top, width: selectionBox.width, height: selectionBox.height }}
                  />
                )}
              </div>
              <small>Tip: if this is the wrong screen, change Monitor and select again.</small>
            </div>
          )}
          {lastCapture && <img className="minimap-preview" src={dataUrl(lastCapture)} alt="Last captured minimap crop" />}
        </div>
      </div>
    </section>
  );
}
