// The minimap region picker: a monitor preview to drag a box on, the typed region fields, and the
// capture step that "Capture test" and every coach request use.
import { useCallback, useRef, useState, type MutableRefObject, type PointerEvent, type RefObject } from "react";
import type { MinimapVision, MonitorPreview } from "../contract/native";
import { errorText } from "../lib/errorText";
import {
  hasArea,
  isLargeEnough,
  pointInBox,
  rectFromPoints,
  regionFieldNumber,
  regionMonitor,
  selectionToCaptureRegion,
  withSelectedRegion,
  type Point,
  type Rect,
  type RegionFieldKey,
} from "../lib/geometry";
import type { Settings, StorageLike } from "../lib/settings";
import { storageForm } from "../lib/settings";
import { log } from "../log/activityLog";
import type { BridgeLike } from "../shell/bridge";
import { captureMinimapIfEnabled, type CaptureOptions } from "../flows/minimapCapture";
import { useLatest, useStateRef } from "./useLatest";
import type { SetSetting } from "./useSettings";

export const REGION_SELECTION_NEEDS_DESKTOP = "mouse region selection needs the desktop app; type the region numbers instead";
export const MONITOR_PREVIEW_UNAVAILABLE = "monitor preview unavailable: ";
export const SELECTION_TOO_SMALL = "selection too small; drag a box around the minimap";

export const previewLoadedLine = ({ monitorIndex, width, height }: MonitorPreview) =>
  `monitor ${monitorIndex} preview loaded: ${width}x${height}. Drag on the image to select the minimap.`;

export const regionSelectedLine = ({ monitorIndex, x, y, width, height }: { monitorIndex: number; x: number; y: number; width: number; height: number }) =>
  `selected minimap region: monitor ${monitorIndex}, x=${x}, y=${y}, ${width}x${height}; full monitor preview hidden; minimap vision enabled`;

export interface RegionPickerInputs {
  bridge: BridgeLike | null;
  settingsRef: MutableRefObject<Settings>;
  setSetting: SetSetting;
  // Writes all ten settings; throws when page storage refuses.
  saveSettings: () => void;
  // Where an accepted selection is written at once; undefined where page storage is switched off.
  persistent: StorageLike | undefined;
}

type PreviewPointer = (event: PointerEvent<HTMLDivElement>) => void;

// What the inputs panel shows and calls; the names are the panel's own.
export interface RegionPickerPanel {
  monitorPreview: MonitorPreview | null;
  selectionBox: Rect | null;
  lastCapture: MinimapVision | null;
  previewImageRef: RefObject<HTMLImageElement | null>;
  onRegionField: (key: RegionFieldKey, text: string) => void;
  onSelectRegion: () => void;
  onCaptureTest: () => void;
  onSelectStart: PreviewPointer;
  onSelectMove: PreviewPointer;
  onSelectEnd: PreviewPointer;
  onSelectCancel: PreviewPointer;
}

export interface RegionPicker {
  panel: RegionPickerPanel;
  // The capture step for the coach request road: pass { silent: true }.
  captureMinimapIfEnabled: (options?: CaptureOptions) => Promise<MinimapVision | null>;
}

export function useRegionPicker({ bridge, settingsRef, setSetting, saveSettings, persistent }: RegionPickerInputs): RegionPicker {
  const [monitorPreview, previewRef, setMonitorPreview] = useStateRef<MonitorPreview | null>(null);
  const [selectionBox, selectionRef, setSelectionBox] = useStateRef<Rect | null>(null);
  const [lastCapture, setLastCapture] = useState<MinimapVision | null>(null);
  const previewImageRef = useRef<HTMLImageElement | null>(null);
  const startPointRef = useRef<Point | null>(null);
  const bridgeRef = useLatest(bridge);

  const startRegionSelection = useCallback(async () => {
    try {
      saveSettings();
    } catch (error) {
      log(MONITOR_PREVIEW_UNAVAILABLE + errorText(error));
      return;
    }
    const current = bridgeRef.current;
    if (typeof current?.captureMonitorPreview !== "function") {
      log(REGION_SELECTION_NEEDS_DESKTOP);
      return;
    }
    try {
      const preview = await current.captureMonitorPreview(regionMonitor(settingsRef.current.minimapRegion));
      setMonitorPreview(preview);
      setSelectionBox(null);
      log(previewLoadedLine(preview));
    } catch (error) {
      log(MONITOR_PREVIEW_UNAVAILABLE + errorText(error));
    }
  }, [bridgeRef, saveSettings, settingsRef, setMonitorPreview, setSelectionBox]);

  const setRegionField = useCallback(
    (key: RegionFieldKey, text: string) => {
      setSetting("minimapRegion", { ...settingsRef.current.minimapRegion, [key]: regionFieldNumber(text) });
    },
    [setSetting, settingsRef],
  );

  const captureMinimap = useCallback(
    (options?: CaptureOptions) =>
      captureMinimapIfEnabled(
        { settings: () => settingsRef.current, bridge: () => bridgeRef.current, saveSettings, log, hold: setLastCapture },
        options,
      ),
    [bridgeRef, saveSettings, settingsRef],
  );

  const pointInPreview = useCallback((event: PointerEvent): Point | null => {
    const image = previewImageRef.current;
    if (!image) return null;
    const { left, top, width, height } = image.getBoundingClientRect();
    return pointInBox(event, { left, top, width, height });
  }, []);

  const onSelectStart = useCallback<PreviewPointer>(
    (event) => {
      if (!previewRef.current) return;
      const point = pointInPreview(event);
      if (!point) return;
      startPointRef.current = point;
      setSelectionBox({ left: point.x, top: point.y, width: 0, height: 0 });
      // Moves and the release outside the drawing area still arrive here.
      try {
        event.currentTarget.setPointerCapture(event.pointerId);
      } catch {
        // A web view without pointer capture still gets the moves and release over the area.
      }
    },
    [pointInPreview, previewRef, setSelectionBox],
  );

  const onSelectMove = useCallback<PreviewPointer>(
    (event) => {
      const start = startPointRef.current;
      if (!start) return;
      const point = pointInPreview(event);
      if (point) setSelectionBox(rectFromPoints(start, point));
    },
    [pointInPreview, setSelectionBox],
  );

  const onSelectEnd = useCallback<PreviewPointer>(
    (event) => {
      const start = startPointRef.current;
      const preview = previewRef.current;
      if (!start || !preview) return;
      const point = pointInPreview(event);
      const displayed = previewImageRef.current?.getBoundingClientRect();
      const finalBox = point ? rectFromPoints(start, point) : selectionRef.current;
      startPointRef.current = null;
      releasePointer(event);

      if (!finalBox || !isLargeEnough(finalBox) || !displayed) {
        setSelectionBox(null);
        log(SELECTION_TOO_SMALL);
        return;
      }
      const selected = selectionToCaptureRegion({
        selection: finalBox,
        previewRect: { width: displayed.width, height: displayed.height, captureWidth: preview.width, captureHeight: preview.height },
        monitorIndex: preview.monitorIndex,
      });
      setSelectionBox(finalBox);
      if (!selected) return;

      const region = withSelectedRegion(settingsRef.current.minimapRegion, selected, preview.scaleFactor);
      setSetting("minimapRegion", region);
      setSetting("includeMinimapVision", true);
      // These two are written at once, without the other settings.
      try {
        persistent?.setItem("includeMinimapVision", storageForm(true));
        persistent?.setItem("minimapRegion", storageForm(region));
      } catch {
        // A storage that refuses writes is reported by the next full save; the region stays on screen.
      }
      if (hasArea(selected)) {
        setMonitorPreview(null);
        setSelectionBox(null);
      }
      log(regionSelectedLine(selected));
    },
    [persistent, pointInPreview, previewRef, selectionRef, setMonitorPreview, setSelectionBox, setSetting, settingsRef],
  );

  const onSelectCancel = useCallback<PreviewPointer>(() => {
    startPointRef.current = null;
    setSelectionBox(null);
  }, [setSelectionBox]);

  const panel: RegionPickerPanel = {
    monitorPreview,
    selectionBox,
    lastCapture,
    previewImageRef,
    onRegionField: setRegionField,
    onSelectRegion: () => void startRegionSelection(),
    onCaptureTest: () => void captureMinimap(),
    onSelectStart,
    onSelectMove,
    onSelectEnd,
    onSelectCancel,
  };
  return { panel, captureMinimapIfEnabled: captureMinimap };
}

function releasePointer(event: PointerEvent<HTMLDivElement>): void {
  const area = event.currentTarget;
  if (typeof area.hasPointerCapture === "function" && area.hasPointerCapture(event.pointerId)) {
    area.releasePointerCapture(event.pointerId);
  }
}
