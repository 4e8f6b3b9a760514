// Paint runner for the desktop window: the program itself, in its own window on a private Xvfb,
// once as built (the real page embedded) and once from a second build of the same program that
// embeds the placeholder page. Each launch is timed from navigation, the moment the page's first
// request (its entry document) reaches the page scheme's handler, marked by navigation_mark
// preloaded into the program (bench/page/navigation_mark.cpp), to the screen holding still;
// paint_probe watches the window through X events alone. The full screen counts as painted at the
// window's last change before it holds still for QUIET_MS: the real page first paints only its
// background, and its screen a frame or more later. Two moments of the shell's start are taken
// the same way: when the page asks for the shell's module, and when the desktop status is answered.
import { execFile } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { startXvfb, storageHome } from "../../tests/e2e/harness.mjs";

const execute = promisify(execFile);

// A moment navigation_mark wrote, in monotonic-clock nanoseconds; NaN when it never came.
const nanoseconds = (file) => (existsSync(file) ? Number(readFileSync(file, "utf8")) : NaN);
const QUIET_MS = 1500;

// `build` holds the program with the real page, paint_probe and navigation_mark; a page to open
// is a program build folder.
export async function windowPaintRunner(build) {
  const probe = join(build, "bench/paint_probe");
  const mark = join(build, "bench/libnavigation_mark.so");
  if (!existsSync(probe) || !existsSync(mark)) throw new Error(`${build} lacks bench/paint_probe or bench/libnavigation_mark.so: build them first`);
  const xvfb = await startXvfb();
  const marks = mkdtempSync(join(tmpdir(), "quellmark-navigation-"));
  const open = (programBuild) => {
    const program = join(programBuild, "quellmark");
    if (!existsSync(program)) throw new Error(`${program} is missing: build it first`);
    const home = storageHome();
    return { program, home, close: () => home.remove() };
  };
  const run = async ({ program, home }) => {
    const markFile = join(marks, "mark");
    const later = [".module", ".status"].map((suffix) => markFile + suffix);
    for (const file of [markFile, ...later]) rmSync(file, { force: true });
    const env = { ...process.env, ...home.env, DISPLAY: xvfb.display };
    // Preloaded into the program alone, through env(1): paint_probe would lose it at its own start.
    const command = ["/usr/bin/env", `LD_PRELOAD=${mark}`, `QUELLMARK_NAVIGATION_MARK=${markFile}`, program];
    const { stdout } = await execute(probe, ["--until-still", String(QUIET_MS), "--mark", markFile, "0", ...command], { env });
    const launch = JSON.parse(stdout);
    if (launch.mark_ms < 0) throw new Error(`${program}: no request reached the page scheme's handler`);
    // The shell's start, on the same clock: taken from the navigation's own mark.
    const [navigated, module, status] = [markFile, ...later].map(nanoseconds);
    return {
      still: launch.still_ms - launch.mark_ms,
      pixel: launch.paint_ms - launch.mark_ms,
      module: (module - navigated) / 1e6,
      status: (status - navigated) / 1e6,
      navigation: launch.mark_ms,
    };
  };
  return {
    name: `the program's own window (Xvfb ${xvfb.display})`,
    figures: {
      still: `navigation → screen still (then still ${QUIET_MS} ms)`,
      pixel: "navigation → first painted pixel",
      module: "navigation → shell module requested",
      status: "navigation → desktop status answered",
      navigation: "exec → navigation (shared start-up)",
    },
    open,
    run,
    close: async () => {
      await xvfb.stop();
      rmSync(marks, { recursive: true, force: true });
    },
  };
}
