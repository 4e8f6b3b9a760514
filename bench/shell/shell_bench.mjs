// Window shell benchmark, run by run-shell-bench.sh: the program against the bare WebKitGTK floor
// (same web view settings) on a private Xvfb, all figures from this one run, each printed as
// min / median / max over the runs, floor and program in turns.
//   start-up: from exec, by paint_probe (X events, no hook in either program): the window mapped;
//             the first painted frame, the first other than the window's dark pre-paint colour
//             (for the program's page that is its style sheet's background, before any content);
//             the complete screen, its last change before it holds still for QUIET_MS; then the
//             process tree's memory SETTLE_MS after that: PSS, which moves with what other
//             processes share (a busy machine reads lower), and USS (Private_Clean +
//             Private_Dirty of every process), what the tree alone holds;
//   bridge:   1000 sequential calls and 50 batches of 100 in flight, timed inside the page through
//             WebKitWebDriver: the page's `invoke` of `get_desktop_status` against the floor's
//             echo handler (the bare WebKit message round trip); then 10 sequential calls whose
//             posted text is 5 MB (an argument of questions with accents and emoji, so the string
//             is one of UTF-16 code units), which the program reads whole and answers briefly and
//             the floor echoes back.
// The program's start-up is compared with two floors: the bare window with an empty page, and the
// bare window showing the program's own page (the shell's own share).
//   node bench/shell/shell_bench.mjs BUILD-DIR [RUNS]
import { execFile } from "node:child_process";
import { join } from "node:path";
import { promisify } from "node:util";
import { IMPORT_CORE, WebDriver, startXvfb, storageHome } from "../../tests/e2e/harness.mjs";
import { printPair, printPairHeading } from "../spread.mjs";

const run = promisify(execFile);
const build = process.argv[2] ?? "build";
const rounds = Math.max(3, Number(process.argv[3] ?? 5));
const program = join(build, "quellmark");
const floor = join(build, "bench/webkit_floor");
const probe = join(build, "bench/paint_probe");
const SETTLE_MS = 1000;
const QUIET_MS = 1500;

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
    const { stdout } = await run(probe, ["--until-still", String(QUIET_MS), String(SETTLE_MS), ...subjects[name]], { env });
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
    const [sequential, batches, batchSize, largeCalls, largeBytes] = args;
    for (let i = 0; i < 200; ++i) await call();
    let start = performance.now();
    for (let i = 0; i < sequential; ++i) await call();
    const sequentialMs = (performance.now() - start) / sequential;
    // The page's clock is coarse (WebKit rounds it), so batches are timed together.
    start = performance.now();
    for (let b = 0; b < batches; ++b) await Promise.all(Array.from({ length: batchSize }, call));
    const batchMs = (performance.now() - start) / batches;
    const large = { question: "ward the river bush \u00e9 \ud83d\ude00 ".repeat(Math.ceil(largeBytes / 28)) };
    start = performance.now();
    for (let i = 0; i < largeCalls; ++i) await callWith(large);
    return { sequentialMs, batchMs, largeMs: (performance.now() - start) / largeCalls };
  `;
  const callers = {
    floor: `const handler = window.webkit.messageHandlers.floor;
      const callWith = (args) => handler.postMessage(JSON.stringify({ key: "k", cmd: "get_desktop_status", args })).then(JSON.parse);
      const call = () => callWith({});`,
    program: `${IMPORT_CORE}
      const callWith = (args) => invoke("get_desktop_status", args);
      const call = () => invoke("get_desktop_status");`,
  };
  const bridge = { floor: [], program: [] };
  for (let round = 0; round < 3; ++round) {
    for (const name of round % 2 ? ["program", "floor"] : ["floor", "program"]) {
      const session = await WebDriver.launch(xvfb.display, home.env, name === "floor" ? floor : program, ["--automation"]);
      try {
        if (name === "program")
          await session.evaluate(`while (!document.querySelector("#root")?.children.length) await new Promise((r) => setTimeout(r, 20));`);
        bridge[name].push(await session.evaluate(callers[name] + BRIDGE, 1000, 50, 100, 10, 5 * 1024 * 1024));
      } finally {
        await session.quit();
      }
    }
  }

  const figures = (name, key, scale = 1) => launches[name].map((entry) => entry[key] / scale);
  console.log(`Window shell, ${rounds} interleaved launches of each on ${xvfb.display}; memory ${SETTLE_MS} ms after the screen held still`);
  console.log(`first frame: the first painted frame (the page's background before any content, the empty page's white);`);
  console.log(`complete screen: the window's last change before it held still for ${QUIET_MS} ms`);
  for (const [floorName, floorLabel] of [
    ["floor", "the bare WebKitGTK window, empty page"],
    ["floor + page", "the bare WebKitGTK window showing the program's page (the shell's own share)"],
  ]) {
    console.log(`\nprogram against ${floorLabel}`);
    printPairHeading("", floorName, "program");
    printPair("exec → window mapped (ms)", figures(floorName, "map_ms"), figures("program", "map_ms"));
    printPair("exec → first frame (ms)", figures(floorName, "paint_ms"), figures("program", "paint_ms"), { target: 1.2 });
    if (floorName === "floor + page")
      printPair("exec → complete screen (ms)", figures(floorName, "still_ms"), figures("program", "still_ms"));
    printPair("PSS, whole process tree (MB)", figures(floorName, "pss_kb", 1024), figures("program", "pss_kb", 1024), { digits: 1, target: 1.1 });
    printPair("USS, whole process tree (MB)", figures(floorName, "uss_kb", 1024), figures("program", "uss_kb", 1024), { digits: 1 });
    printPair("RSS, whole process tree (MB)", figures(floorName, "rss_kb", 1024), figures("program", "rss_kb", 1024), { digits: 1 });
  }
  console.log(`\nbridge round trip, ${bridge.floor.length} interleaved sessions each: the page's invoke against the floor's echo handler`);
  printPairHeading("ms", "floor", "program");
  const trips = (name, key) => bridge[name].map((r) => r[key]);
  printPair("1000 sequential, per call", trips("floor", "sequentialMs"), trips("program", "sequentialMs"), { digits: 3, target: 2 });
  printPair("100 in flight, per batch", trips("floor", "batchMs"), trips("program", "batchMs"), { digits: 2, target: 2 });
  printPair("5 MB posted text, per call", trips("floor", "largeMs"), trips("program", "largeMs"), { digits: 1 });
} finally {
  await xvfb.stop();
  home.remove();
}
