// Reads the committed artwork back and checks it is the picture the generator paints.
import { readFileSync } from "node:fs";
import { inflateSync } from "node:zlib";
import { describe, expect, it } from "vitest";
import { paint } from "./make-artwork.mjs";

const ARTWORK = new URL("../src/assets/quell-mark-art.png", import.meta.url);

// Decodes an 8-bit RGB, non-interlaced PNG into its header and pixel bytes.
function decodeRgbPng(png) {
  expect(png.subarray(0, 8)).toEqual(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]));
  let offset = 8;
  let header;
  const data = [];
  while (offset < png.length) {
    const length = png.readUInt32BE(offset);
    const type = png.toString("ascii", offset + 4, offset + 8);
    const body = png.subarray(offset + 8, offset + 8 + length);
    if (type === "IHDR") {
      header = { width: body.readUInt32BE(0), height: body.readUInt32BE(4), depth: body[8], colourType: body[9], interlace: body[12] };
    }
    if (type === "IDAT") data.push(body);
    offset += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = header.width * 3;
  const pixels = new Uint8Array(stride * header.height);
  for (let y = 0; y < header.height; y += 1) {
    const filter = raw[y * (stride + 1)];
    for (let i = 0; i < stride; i += 1) {
      const a = i >= 3 ? pixels[y * stride + i - 3] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + i] : 0;
      const c = i >= 3 && y > 0 ? pixels[(y - 1) * stride + i - 3] : 0;
      const p = a + b - c;
      const paeth = Math.abs(p - a) <= Math.abs(p - b) && Math.abs(p - a) <= Math.abs(p - c) ? a : Math.abs(p - b) <= Math.abs(p - c) ? b : c;
      const predictor = [0, a, b, (a + b) >> 1, paeth][filter];
      pixels[y * stride + i] = (raw[y * (stride + 1) + 1 + i] + predictor) & 0xff;
    }
  }
  return { header, pixels };
}

function mean(pixels, width, [x0, y0, x1, y1]) {
  const sum = [0, 0, 0];
  for (let y = y0; y < y1; y += 1) for (let x = x0; x < x1; x += 1) for (let k = 0; k < 3; k += 1) sum[k] += pixels[(y * width + x) * 3 + k];
  return sum.map((s) => s / ((x1 - x0) * (y1 - y0)));
}

describe("artwork", () => {
  const png = readFileSync(ARTWORK);
  const { header, pixels } = decodeRgbPng(png);

  it("is a 1536 × 1024 8-bit RGB picture without interlacing", () => {
    expect(header).toEqual({ width: 1536, height: 1024, depth: 8, colourType: 2, interlace: 0 });
  });

  it("is dark on average, about rgb(10, 15, 19)", () => {
    const [r, g, b] = mean(pixels, 1536, [0, 0, 1536, 1024]);
    expect(Math.abs(r - 10)).toBeLessThan(3);
    expect(Math.abs(g - 15)).toBeLessThan(3);
    expect(Math.abs(b - 19)).toBeLessThan(3);
  });

  it("shows a teal column of light at the right and an empty dark panel below", () => {
    const column = mean(pixels, 1536, [1184, 200, 1196, 400]);
    const field = mean(pixels, 1536, [300, 200, 700, 400]);
    const lower = mean(pixels, 1536, [60, 840, 1476, 990]);
    expect(column[2]).toBeGreaterThan(150);
    expect(column[1]).toBeGreaterThan(column[0] + 60);
    expect(Math.max(...field)).toBeLessThan(40);
    expect(Math.max(...lower)).toBeLessThan(15);
  });

  // Pixels, not bytes: another zlib may compress the same picture differently.
  it("is what the generator paints", () => {
    expect(Buffer.from(paint()).equals(Buffer.from(pixels))).toBe(true);
  }, 60_000);
});
