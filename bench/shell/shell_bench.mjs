// Window shell benchmark, run by run-shell-bench.sh: the program against the bare WebKitGTK floor
// (same web view settings) on a private Xvfb, all figures from this one run.
//   start-up: exec → first painted frame, and the summed PSS of the process tree 1 s after it,
//             from paint_probe (X events, no hook in either program), medians of ROUNDS launches;
//   bridge:   1000 sequential calls and 50 batches of 100 in flight, timed inside the page through
//             WebKitWebDriver: the page's `invoke` of `get_desktop_status` against the floor's
//             echo handler (the bare WebKit message round trip).
//   node bench/shell/shell_bench.mjs BUILD-DIR [ROUNDS]
import { execFile } from "node:child_process";
import { join } from "node:path";
import { promisify } from "node:util";
import { IMPORT_CORE, WebDriver, startXvfb, storageHome } from "../../tests/e2e/harness.mjs";

const run = promisify(execFile);
const build = process.argv[2] ?? "build";
const rounds = Number(process.argv[3] ?? 7);
const program = join(build, "quellmark");
const floor = join(build, "bench/webkit_floor");
const probe = join(build, "bench/paint_probe");
const SETTLE_MS = 1000;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

const xvfb = await startXvfb();
const home = storageHome();
const env = { ...process.env, ...home.env, DISPLAY: xvfb.display };

try {
  const subjects = {
    floor: [floor],
    "floor + page": [floor, "--page"],
    program: [program],
  };
  const launches = Object.fromEntries(Object.keys(subjects).map((name) => [name, []]));
  const launch = async (name) => {
    const { stdout } = await run(probe, [String(SETTLE_MS), ...subjects[name]], { env });
    return JSON.parse(stdout);
  };
  for (const name of Object.keys(subjects)) await launch(name);  // warm the file cache
  for (let round = 0; round < rounds; ++round) {
    const order = Object.keys(subjects);
    for (let i = 0; i < order.length; ++i) {
      const name = order[(i + round) % order.length];
      launches[name].push(await launch(name));
    }
  }

  const BRIDGE = `
    const [sequential, batches, batchSize] = args;
    for (let i = 0; i < 200; ++i) await call();
    let start = performance.now();
    for (let i = 0; i < sequential; ++i) await call();
    const sequentialMs = (performance.now() - start) / sequential;
    // The page's clock is coarse (WebKit rounds it), so batches are timed together.
    start = performance.now();
    for (let b = 0; b < batches; ++b) await Promise.all(Array.from({ length: batchSize }, call));
    return { sequentialMs, batchMs: (performance.now() - start) / batches };
  `;
  const callers = {
    floor: `const handler = window.webkit.messageHandlers.floor;
      const call = () => handler.postMessage(JSON.stringify({ key: "k", cmd: "get_desktop_status", args: {} })).then(JSON.parse);`,
    program: `${IMPORT_CORE}
      const call = () => invoke("get_desktop_status");`,
  };
  const bridge = { floor: [], program: [] };
  for (let round = 0; round < 3; ++round) {
    for (const name of ["floor", "program"]) {
      const session = await WebDriver.launch(xvfb.display, home.env, name === "floor" ? floor : program, ["--automation"]);
      try {
        if (name === "program")
          await session.evaluate(`while (!document.querySelector("#root")?.children.length) await new Promise((r) => setTimeout(r, 20));`);
        bridge[name].push(await session.evaluate(callers[name] + BRIDGE, 1000, 50, 100));
      } finally {
        await session.quit();
      }
    }
  }

  const figure = (name, key) => median(launches[name].map((entry) => entry[key]));
  const line = (label, values, unit, digits = 0) =>
    console.log(`${label.padEnd(34)}${values.map((v) => `${v.toFixed(digits)} ${unit}`.padStart(16)).join("")}`);
  console.log(`Window shell, medians of ${rounds} launches each on ${xvfb.display}; PSS ${SETTLE_MS} ms after the first paint`);
  console.log(`${"".padEnd(34)}${Object.keys(subjects).map((n) => n.padStart(16)).join("")}`);
  line("exec → window mapped", Object.keys(subjects).map((n) => figure(n, "map_ms")), "ms");
  line("exec → first paint", Object.keys(subjects).map((n) => figure(n, "paint_ms")), "ms");
  line("PSS, whole process tree", Object.keys(subjects).map((n) => figure(n, "pss_kb") / 1024), "MB", 1);
  line("RSS, whole process tree", Object.keys(subjects).map((n) => figure(n, "rss_kb") / 1024), "MB", 1);
  const sequential = (name) => median(bridge[name].map((r) => r.sequentialMs));
  const batch = (name) => median(bridge[name].map((r) => r.batchMs));
  console.log(`${"".padEnd(34)}${["floor", "", "program"].map((n) => n.padStart(16)).join("")}`);
  console.log(`${"round trip, 1000 sequential".padEnd(34)}${`${sequential("floor").toFixed(3)} ms`.padStart(16)}${"".padStart(16)}${`${sequential("program").toFixed(3)} ms`.padStart(16)}`);
  console.log(`${"round trip, 100 in flight".padEnd(34)}${`${batch("floor").toFixed(2)} ms`.padStart(16)}${"".padStart(16)}${`${batch("program").toFixed(2)} ms`.padStart(16)}`);

  const ratio = (label, value, target) =>
    console.log(`${label.padEnd(48)}${value.toFixed(2).padStart(6)}×   target ≤ ${target}×  ${value <= target ? "met" : "NOT met"}`);
  console.log("Ratios, program against the floor (empty page):");
  ratio("  start-up to first paint", figure("program", "paint_ms") / figure("floor", "paint_ms"), 1.2);
  ratio("  PSS of the process tree", figure("program", "pss_kb") / figure("floor", "pss_kb"), 1.1);
  ratio("  round trip, sequential", sequential("program") / sequential("floor"), 2);
  ratio("  round trip, 100 in flight", batch("program") / batch("floor"), 2);
  console.log("The shell's own share, program against the floor showing the same page:");
  ratio("  start-up to first paint", figure("program", "paint_ms") / figure("floor + page", "paint_ms"), 1.2);
  ratio("  PSS of the process tree", figure("program", "pss_kb") / figure("floor + page", "pss_kb"), 1.1);
} finally {
  await xvfb.stop();
  home.remove();
}
