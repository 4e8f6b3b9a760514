import { describe, expect, it } from "vitest";
import {
  hasArea,
  isLargeEnough,
  pointInBox,
  rectFromPoints,
  regionFieldNumber,
  regionMonitor,
  selectionToCaptureRegion,
  withSelectedRegion,
} from "./geometry";

const preview = (captureWidth: number, captureHeight: number, width: number, height: number) => ({
  width,
  height,
  captureWidth,
  captureHeight,
});

describe("selectionToCaptureRegion", () => {
  it.each([
    ["a half-size display doubles every value", preview(2560, 1440, 1280, 720), { left: 1000, top: 20, width: 150, height: 150 }, 1, { x: 2000, y: 40, width: 300, height: 300, monitorIndex: 1 }],
    ["an uneven scale rounds each value", preview(1920, 1080, 700, 393.75), { left: 600.5, top: 10, width: 90, height: 60 }, 0, { x: 1647, y: 27, width: 247, height: 165 }],
    ["halves round up", preview(10, 10, 4, 4), { left: 1, top: 3, width: 1, height: 0.2 }, 0, { x: 3, y: 8, width: 3, height: 1 }],
    ["a box reaching the right and bottom edges ends exactly at them", preview(1920, 1080, 700, 393.75), { left: 600.5, top: 300, width: 99.5, height: 93.75 }, 0, { x: 1647, y: 823, width: 273, height: 257 }],
    ["a size that rounds past the edge is cut at it", preview(5, 5, 2, 2), { left: 1, top: 1, width: 1, height: 1 }, 0, { x: 3, y: 3, width: 2, height: 2 }],
    ["a sliver still gives one pixel", preview(100, 100, 1000, 1000), { left: 10, top: 10, width: 0.2, height: 0 }, 2, { x: 1, y: 1, width: 1, height: 1, monitorIndex: 2 }],
    ["the whole preview gives the whole picture", preview(3840, 2160, 640, 360), { left: 0, top: 0, width: 640, height: 360 }, 0, { x: 0, y: 0, width: 3840, height: 2160 }],
    ["negative positions are moved onto the picture", preview(100, 100, 100, 100), { left: -5, top: -1, width: 10, height: 10 }, 0, { x: 0, y: 0, width: 10, height: 10 }],
  ])("%s", (_, previewRect, selection, monitorIndex, expected) => {
    expect(selectionToCaptureRegion({ selection, previewRect, monitorIndex })).toEqual({ monitorIndex, ...expected });
  });

  it("keeps the members in the order x, y, width, height, monitorIndex", () => {
    const region = selectionToCaptureRegion({ selection: { left: 1, top: 1, width: 9, height: 9 }, previewRect: preview(10, 10, 10, 10), monitorIndex: 0 });
    expect(Object.keys(region!)).toEqual(["x", "y", "width", "height", "monitorIndex"]);
  });

  it.each([
    ["no selection", null, preview(10, 10, 10, 10)],
    ["no preview", { left: 0, top: 0, width: 9, height: 9 }, null],
    ["a preview displayed without width", { left: 0, top: 0, width: 9, height: 9 }, preview(10, 10, 0, 10)],
    ["a preview displayed without height", { left: 0, top: 0, width: 9, height: 9 }, preview(10, 10, 10, 0)],
  ])("gives nothing for %s", (_, selection, previewRect) => {
    expect(selectionToCaptureRegion({ selection, previewRect, monitorIndex: 0 })).toBeNull();
  });

  it("gives a region without area on a picture without pixels", () => {
    const region = selectionToCaptureRegion({ selection: { left: 0, top: 0, width: 9, height: 9 }, previewRect: preview(0, 0, 10, 10), monitorIndex: 0 });
    expect(region).toEqual({ x: 0, y: 0, width: 0, height: 0, monitorIndex: 0 });
    expect(hasArea(region)).toBe(false);
  });
});

describe("drag helpers", () => {
  it.each([
    [{ x: 10, y: 20 }, { x: 40, y: 60 }],
    [{ x: 40, y: 60 }, { x: 10, y: 20 }],
    [{ x: 10, y: 60 }, { x: 40, y: 20 }],
  ])("spans the same rectangle from %j to %j whichever way the drag went", (a, b) => {
    expect(rectFromPoints(a, b)).toEqual({ left: 10, top: 20, width: 30, height: 40 });
  });

  it.each([
    [{ clientX: 150, clientY: 80 }, { x: 50, y: 30 }],
    [{ clientX: 20, clientY: 10 }, { x: 0, y: 0 }],
    [{ clientX: 9000, clientY: 9000 }, { x: 400, y: 225 }],
    [{ clientX: 300.5, clientY: -4 }, { x: 200.5, y: 0 }],
  ])("puts the pointer at %j on the displayed box as %j", (client, point) => {
    expect(pointInBox(client, { left: 100, top: 50, width: 400, height: 225 })).toEqual(point);
  });

  it.each([
    [{ width: 0, height: 0 }, false, false],
    [{ width: 7, height: 100 }, false, true],
    [{ width: 100, height: 7.9 }, false, true],
    [{ width: 8, height: 8 }, true, true],
  ])("a %j box is large enough: %s, has area: %s", (size, large, area) => {
    expect(isLargeEnough({ left: 0, top: 0, ...size })).toBe(large);
    expect(hasArea(size)).toBe(area);
  });

  it("has no area without a rectangle", () => {
    expect(hasArea(null)).toBe(false);
    expect(hasArea(undefined)).toBe(false);
  });
});

describe("region setting", () => {
  const selected = { x: 2000, y: 40, width: 300, height: 300, monitorIndex: 1 };

  it("puts the selection in place, keeps members of its own and adds the scale factor last", () => {
    const region = withSelectedRegion({ x: 0, y: 0, width: 320, height: 320, monitorIndex: 0, note: "mine" }, selected, 1.5);
    expect(JSON.stringify(region)).toBe('{"x":2000,"y":40,"width":300,"height":300,"monitorIndex":1,"note":"mine","scaleFactor":1.5}');
  });

  it("replaces a scale factor in its place", () => {
    const region = withSelectedRegion({ scaleFactor: 2, x: 0, y: 0, width: 1, height: 1 }, selected, 1.25);
    expect(JSON.stringify(region)).toBe('{"scaleFactor":1.25,"x":2000,"y":40,"width":300,"height":300,"monitorIndex":1}');
  });

  it.each([
    ["12.7", 12.7],
    ["", 0],
    ["  ", 0],
    ["-40", -40],
    ["1e3", 1000],
    ["abc", 0],
    ["Infinity", 0],
  ])("reads the typed field %j as %s", (text, value) => {
    expect(regionFieldNumber(text)).toBe(value);
  });

  it.each([
    [{}, 0],
    [{ monitorIndex: 0 }, 0],
    [{ monitorIndex: 2 }, 2],
    [{ monitorIndex: null }, 0],
    [{ monitorIndex: "3" }, 3],
  ])("takes the monitor of %j as %s", (region, monitor) => {
    expect(regionMonitor(region as never)).toBe(monitor);
  });
});
