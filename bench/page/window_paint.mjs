// Paint runner for the desktop window: the bare WebKitGTK window with the program's web view
// settings (bench/shell/webkit_floor) shows a page build from memory, Brotli-compressed as the
// program embeds its page, on a private Xvfb; paint_probe times each launch from X events alone.
// The full screen counts as painted at the window's last change before it holds still for
// QUIET_MS: the real page first paints only its background, and its screen a frame or more later.
import { execFile } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { promisify } from "node:util";
import { startXvfb, storageHome } from "../../tests/e2e/harness.mjs";
import { brotli } from "./brotli.mjs";

const execute = promisify(execFile);
const QUIET_MS = 1500;

// Writes each file of a page build, Brotli-compressed, under its own name in a fresh folder.
export function packPage(dist) {
  const packed = mkdtempSync(join(tmpdir(), "quellmark-packed-"));
  for (const name of readdirSync(dist, { recursive: true })) {
    if (!statSync(join(dist, name)).isFile()) continue;
    mkdirSync(dirname(join(packed, name)), { recursive: true });
    writeFileSync(join(packed, name), brotli(readFileSync(join(dist, name))));
  }
  return packed;
}

export async function windowPaintRunner(build) {
  const floor = join(build, "bench/webkit_floor");
  const probe = join(build, "bench/paint_probe");
  if (!existsSync(floor) || !existsSync(probe)) throw new Error(`${build} lacks bench/webkit_floor or bench/paint_probe: build it first`);
  const xvfb = await startXvfb();
  const home = storageHome();
  const env = { ...process.env, ...home.env, DISPLAY: xvfb.display };
  const open = (dist) => {
    const packed = packPage(dist);
    return { packed, close: () => rmSync(packed, { recursive: true, force: true }) };
  };
  const run = async ({ packed }) => {
    const { stdout } = await execute(probe, ["--until-still", String(QUIET_MS), "0", floor, "--page-dir", packed], { env });
    const launch = JSON.parse(stdout);
    return { screen: launch.still_ms, pixel: launch.paint_ms };
  };
  return {
    name: `the desktop window (bare WebKitGTK window, program's settings, Xvfb ${xvfb.display})`,
    figures: {
      screen: `exec → full screen painted (then still ${QUIET_MS} ms)`,
      pixel: "exec → first painted pixel",
    },
    open,
    run,
    close: async () => {
      await xvfb.stop();
      home.remove();
    },
  };
}
