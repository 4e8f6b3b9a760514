// Paints the hero artwork: a dark misty map seen from above in a thin gold frame, a teal ring set into
// the frame's left edge, a teal column of light falling into a crater at the right, and an empty panel
// below. Deterministic: the same script always writes the same bytes.
// Usage: node tools/make-artwork.mjs [output.png]   (default: src/assets/quell-mark-art.png)
import { writeFileSync } from "node:fs";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { deflateSync } from "node:zlib";

export const WIDTH = 1536;
export const HEIGHT = 1024;

// Frame geometry in pixels.
const OUTER = 14;
const INNER = 22;
const DIVIDER = 812;
const UPPER_BOTTOM = DIVIDER - 8;
const LOWER_TOP = DIVIDER + 8;
const RING = { x: INNER, y: 400, radius: 54 };
const CRATER = { x: 1190, y: 548, radius: 86 };

function mulberry32(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// Smooth value noise on a 256 × 256 lattice that wraps.
function makeNoise(seed) {
  const random = mulberry32(seed);
  const lattice = new Float32Array(256 * 256).map(() => random());
  const fade = (t) => t * t * (3 - 2 * t);
  return (x, y) => {
    const xi = Math.floor(x);
    const yi = Math.floor(y);
    const xf = fade(x - xi);
    const yf = fade(y - yi);
    const x0 = xi & 255;
    const y0 = yi & 255;
    const x1 = (x0 + 1) & 255;
    const y1 = (y0 + 1) & 255;
    const top = lattice[y0 * 256 + x0] * (1 - xf) + lattice[y0 * 256 + x1] * xf;
    const bottom = lattice[y1 * 256 + x0] * (1 - xf) + lattice[y1 * 256 + x1] * xf;
    return top * (1 - yf) + bottom * yf;
  };
}

function fbm(noise, x, y, octaves) {
  let sum = 0;
  let amplitude = 0.5;
  let frequency = 1;
  for (let i = 0; i < octaves; i += 1) {
    sum += amplitude * noise(x * frequency, y * frequency);
    frequency *= 2.03;
    amplitude *= 0.5;
  }
  return sum;
}

const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
const smoothstep = (a, b, v) => {
  const t = clamp((v - a) / (b - a), 0, 1);
  return t * t * (3 - 2 * t);
};

// Winding channels: where a slow noise field crosses its middle value. Dividing by the field's slope
// gives the distance to that crossing in pixels, so a channel keeps its width as it winds.
function channelDistance(noise, x, y, scale) {
  const f = fbm(noise, x / scale, y / scale, 3);
  const fx = fbm(noise, (x + 1) / scale, y / scale, 3) - f;
  const fy = fbm(noise, x / scale, (y + 1) / scale, 3) - f;
  return Math.abs(f - 0.5) / Math.max(Math.hypot(fx, fy), 1e-5);
}

// The colour of the map itself at one pixel, before frame and light.
function terrain(x, y, noises) {
  const [heightNoise, warpNoise, mistNoise, grain, riverNoise] = noises;
  const h = fbm(heightNoise, x / 170, y / 170, 6);
  const hx = fbm(heightNoise, (x + 2) / 170, y / 170, 5) - fbm(heightNoise, (x - 2) / 170, y / 170, 5);
  const hy = fbm(heightNoise, x / 170, (y + 2) / 170, 5) - fbm(heightNoise, x / 170, (y - 2) / 170, 5);
  // Light from the upper left picks out ridges.
  const shade = clamp(0.5 - (hx + hy) * 14, 0, 1);
  const relief = smoothstep(0.3, 0.75, h);
  let r = 2 + relief * 10 + shade * 7;
  let g = 5 + relief * 13 + shade * 8;
  let b = 9 + relief * 16 + shade * 9;
  // Channels: dark water with a faint teal sheen, and a lighter bank beside them.
  const widthVariation = 0.7 + 0.6 * warpNoise(x / 90, y / 90);
  const main = channelDistance(riverNoise, x, y, 520) / widthVariation;
  const minor = channelDistance(warpNoise, x + 4000, y, 300) / widthVariation;
  const water = Math.max(1 - smoothstep(5, 10, main), 0.8 * (1 - smoothstep(2, 5, minor)));
  const bank = Math.max(Math.exp(-(((main - 12) / 4) ** 2)), 0.6 * Math.exp(-(((minor - 6) / 2.5) ** 2))) * (1 - water);
  r = r * (1 - water) + 2 * water + bank * 8;
  g = g * (1 - water) + 17 * water + bank * 9;
  b = b * (1 - water) + 23 * water + bank * 8;
  // Mist drifting over the map, thicker at the top.
  const mist = smoothstep(0.45, 0.85, fbm(mistNoise, x / 340, y / 220, 4)) * (0.3 + 0.4 * (1 - y / UPPER_BOTTOM));
  r = r * (1 - mist) + 24 * mist;
  g = g * (1 - mist) + 34 * mist;
  b = b * (1 - mist) + 46 * mist;
  const speck = (grain(x * 0.9, y * 0.9) - 0.5) * 4;
  return [r + speck, g + speck, b + speck];
}

// Teal light: the ring on the left edge and the column falling into the crater.
function light(x, y) {
  let glow = 0;
  let core = 0;
  const ringDistance = Math.abs(Math.hypot(x - RING.x, y - RING.y) - RING.radius);
  core += 1 - smoothstep(2, 7, ringDistance);
  glow += Math.exp(-ringDistance / 16) * 0.55;
  const beamHalf = 16 + (y / CRATER.y) * 14;
  // The column fades out inside the crater's bowl instead of stopping at a line.
  const dx = Math.abs(x - CRATER.x);
  const fall = (0.35 + 0.65 * Math.min(y / CRATER.y, 1)) * (1 - smoothstep(CRATER.y - 30, CRATER.y + 20, y));
  core += (1 - smoothstep(2, beamHalf * 0.45, dx)) * fall;
  glow += Math.exp(-dx / (beamHalf * 1.8)) * fall * 0.6;
  const craterDistance = Math.hypot(x - CRATER.x, (y - CRATER.y) * 1.1);
  glow += Math.exp(-Math.max(0, craterDistance - CRATER.radius * 0.3) / 70) * 0.7;
  return { glow, core };
}

// The crater: a dark bowl with a lit rim, brighter on the side the light falls from.
function crater(x, y, colour) {
  const d = Math.hypot(x - CRATER.x, (y - CRATER.y) * 1.1) / CRATER.radius;
  if (d > 1.6) return colour;
  const bowl = 1 - smoothstep(0.5, 0.97, d);
  const rim = Math.exp(-(((d - 1) / 0.11) ** 2));
  const outerSlope = Math.exp(-(((d - 1.25) / 0.2) ** 2)) * 0.5;
  const lit = 0.45 + 0.55 * clamp(((CRATER.y - y) / CRATER.radius + 1) * 0.5, 0, 1);
  const pool = Math.exp(-((d / 0.35) ** 2));
  return [
    colour[0] * (1 - bowl * 0.85) + rim * 34 * lit + outerSlope * 6 + pool * 10,
    colour[1] * (1 - bowl * 0.8) + rim * 52 * lit + outerSlope * 9 + pool * 60,
    colour[2] * (1 - bowl * 0.8) + rim * 56 * lit + outerSlope * 10 + pool * 66,
  ];
}

const GOLD = [176, 146, 86];

// How much of the frame's gold covers this pixel (0 to 1).
function frame(x, y) {
  const line = (distance, width) => 1 - smoothstep(width * 0.5, width * 0.5 + 1, Math.abs(distance));
  const box = (inset, width, top, bottom) => {
    const inside = x >= inset - 1 && x <= WIDTH - 1 - inset + 1 && y >= top - 1 && y <= bottom + 1;
    if (!inside) return 0;
    return Math.max(line(x - inset, width), line(x - (WIDTH - 1 - inset), width), line(y - top, width), line(y - bottom, width));
  };
  let cover = Math.max(box(OUTER, 2, OUTER, HEIGHT - 1 - OUTER), box(INNER, 1, INNER, UPPER_BOTTOM), box(INNER, 1, LOWER_TOP, HEIGHT - 1 - INNER));
  // Ornaments: diamonds at the corners of both panels and at the ends of the divider, small studs along the top.
  const diamonds = [
    [OUTER, OUTER],
    [WIDTH - 1 - OUTER, OUTER],
    [OUTER, HEIGHT - 1 - OUTER],
    [WIDTH - 1 - OUTER, HEIGHT - 1 - OUTER],
    [OUTER, DIVIDER],
    [WIDTH - 1 - OUTER, DIVIDER],
    [WIDTH / 2, OUTER],
    [WIDTH / 2, DIVIDER],
    [WIDTH / 2, HEIGHT - 1 - OUTER],
  ];
  for (const [cx, cy] of diamonds) {
    const d = Math.abs(x - cx) + Math.abs(y - cy);
    cover = Math.max(cover, line(d - 9, 1.6), 1 - smoothstep(3, 4.5, d));
  }
  for (let sx = 96; sx < WIDTH; sx += 96) {
    if (Math.abs(sx - WIDTH / 2) < 40) continue;
    cover = Math.max(cover, 1 - smoothstep(1.2, 2.4, Math.hypot(x - sx, y - OUTER)));
  }
  // The ring's gold setting where it breaks the frame.
  const ringD = Math.hypot(x - RING.x, y - RING.y);
  cover = Math.max(cover, line(ringD - (RING.radius + 12), 1.6), line(ringD - (RING.radius - 12), 1));
  return clamp(cover, 0, 1);
}

export function paint() {
  const noises = [makeNoise(11), makeNoise(23), makeNoise(37), makeNoise(53), makeNoise(71)];
  const pixels = new Uint8Array(WIDTH * HEIGHT * 3);
  for (let y = 0; y < HEIGHT; y += 1) {
    for (let x = 0; x < WIDTH; x += 1) {
      let colour;
      const inUpper = x > INNER && x < WIDTH - 1 - INNER && y > INNER && y < UPPER_BOTTOM;
      const inLower = x > INNER && x < WIDTH - 1 - INNER && y > LOWER_TOP && y < HEIGHT - 1 - INNER;
      if (inUpper) {
        colour = crater(x, y, terrain(x, y, noises));
        // Darken toward the panel's edges.
        const edge = Math.min(x - INNER, WIDTH - 1 - INNER - x, y - INNER, UPPER_BOTTOM - y);
        const vignette = 0.4 + 0.5 * smoothstep(0, 260, edge);
        colour = colour.map((c) => c * vignette);
      } else if (inLower) {
        const tone = (noises[2](x / 300, y / 120) - 0.5) * 3;
        colour = [6 + tone, 9 + tone, 12 + tone];
      } else {
        colour = [4, 6, 8];
      }
      const { glow, core } = light(x, y);
      const inside = inUpper || inLower;
      const reach = inside || Math.hypot(x - RING.x, y - RING.y) < RING.radius + 40 ? 1 : 0.3;
      colour = [
        colour[0] + (glow * 14 + core * 120) * reach,
        colour[1] + (glow * 70 + core * 215) * reach,
        colour[2] + (glow * 78 + core * 220) * reach,
      ];
      const gold = frame(x, y);
      const offset = (y * WIDTH + x) * 3;
      for (let i = 0; i < 3; i += 1) pixels[offset + i] = clamp(Math.round(colour[i] * (1 - gold) + GOLD[i] * gold), 0, 255);
    }
  }
  return pixels;
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}

// Each row gets the Paeth filter: it suits smooth pictures and keeps the encoder simple.
function paethRows(pixels, width, height) {
  const stride = width * 3;
  const out = Buffer.alloc((stride + 1) * height);
  for (let y = 0; y < height; y += 1) {
    out[y * (stride + 1)] = 4;
    for (let i = 0; i < stride; i += 1) {
      const a = i >= 3 ? pixels[y * stride + i - 3] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + i] : 0;
      const c = i >= 3 && y > 0 ? pixels[(y - 1) * stride + i - 3] : 0;
      const p = a + b - c;
      const pa = Math.abs(p - a);
      const pb = Math.abs(p - b);
      const pc = Math.abs(p - c);
      const predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      out[y * (stride + 1) + 1 + i] = (pixels[y * stride + i] - predictor) & 0xff;
    }
  }
  return out;
}

// An 8-bit RGB PNG without transparency or interlacing.
export function encodePng(pixels, width, height) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(paethRows(pixels, width, height), { level: 9 })),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

export function makeArtwork() {
  return encodePng(paint(), WIDTH, HEIGHT);
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const out = resolve(process.argv[2] ?? resolve(dirname(fileURLToPath(import.meta.url)), "../src/assets/quell-mark-art.png"));
  const png = makeArtwork();
  writeFileSync(out, png);
  console.log(`wrote ${out} (${png.length} bytes)`);
}
