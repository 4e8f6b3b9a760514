// Geometry of the region picker: a box dragged on the displayed monitor preview becomes a capture
// rectangle in the pixels of the monitor's picture.
import type { MinimapRegionSetting } from "../contract/native";

export interface Point {
  x: number;
  y: number;
}

// A rectangle in display pixels, measured from the top-left corner of the displayed preview.
export interface Rect {
  left: number;
  top: number;
  width: number;
  height: number;
}

// The preview picture as displayed (width, height) and as captured (captureWidth, captureHeight).
export interface PreviewRect {
  width: number;
  height: number;
  captureWidth: number;
  captureHeight: number;
}

export interface CaptureRegion {
  x: number;
  y: number;
  width: number;
  height: number;
  monitorIndex: number;
}

// A dragged box smaller than this on either side, in display pixels, is taken for a stray click.
export const MIN_SELECTION_SIDE = 8;

export function hasArea(rect: { width: number; height: number } | null | undefined): boolean {
  return !!rect && rect.width > 0 && rect.height > 0;
}

export function rectFromPoints(a: Point, b: Point): Rect {
  const left = Math.min(a.x, b.x);
  const top = Math.min(a.y, b.y);
  return { left, top, width: Math.max(a.x, b.x) - left, height: Math.max(a.y, b.y) - top };
}

export function isLargeEnough(rect: Rect): boolean {
  return rect.width >= MIN_SELECTION_SIDE && rect.height >= MIN_SELECTION_SIDE;
}

// The pointer's position in the displayed box, a pointer outside it counting as the nearest edge point.
export function pointInBox(client: { clientX: number; clientY: number }, box: Rect): Point {
  const clamp = (value: number, max: number) => Math.min(Math.max(value, 0), max);
  return { x: clamp(client.clientX - box.left, box.width), y: clamp(client.clientY - box.top, box.height) };
}

// Converts a box in display pixels into picture pixels; null without a box or a displayed size.
// The start is kept on or after the picture's origin and the size within its far edges, at least 1.
// Math.round rounds halves up, as the conversion wants.
export function selectionToCaptureRegion({
  selection,
  previewRect,
  monitorIndex,
}: {
  selection: Rect | null | undefined;
  previewRect: PreviewRect | null | undefined;
  monitorIndex: number;
}): CaptureRegion | null {
  if (!selection || !previewRect || !previewRect.width || !previewRect.height) return null;
  const { captureWidth, captureHeight } = previewRect;
  const sx = captureWidth / previewRect.width;
  const sy = captureHeight / previewRect.height;
  const x = Math.max(0, Math.round(selection.left * sx));
  const y = Math.max(0, Math.round(selection.top * sy));
  const width = Math.min(captureWidth - x, Math.max(1, Math.round(selection.width * sx)));
  const height = Math.min(captureHeight - y, Math.max(1, Math.round(selection.height * sy)));
  return { x, y, width, height, monitorIndex };
}

// The region setting after a selection: the converted members and the monitor's scale factor put into
// the current region, which keeps its other members and their order.
export function withSelectedRegion(
  region: MinimapRegionSetting,
  selected: CaptureRegion,
  scaleFactor: number,
): MinimapRegionSetting {
  return { ...region, ...selected, scaleFactor };
}

// The region fields a player may type.
export type RegionFieldKey = "x" | "y" | "width" | "height" | "monitorIndex";

// A typed region field as a number: the web view's number conversion, blank giving 0 and anything
// that is not a finite number 0 as well.
export function regionFieldNumber(text: string): number {
  const value = Number(text);
  return Number.isFinite(value) ? value : 0;
}

// The monitor a region names; 0 when it names none.
export function regionMonitor(region: MinimapRegionSetting): number {
  return Number(region.monitorIndex ?? 0);
}
