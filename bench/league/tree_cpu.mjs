// Whole-program CPU benchmark, run by run-league-bench.sh under the port-2999 lock: the CPU time
// of every process of the program's tree (UI, web and network processes: user + system of all
// their threads, from each process's own CPU clock in nanoseconds, read by bench/process_cpu)
// per minute, in the program's own window on a private Xvfb, beside the bare WebKitGTK window
// (bench/webkit_floor, empty page) idling the same way:
//   no game    the page polls on its own and both Live Client Data addresses refuse;
//   game       the page polls a Live Client Data stand-in on 127.0.0.1:2999 (live_client_stand_in).
// The floor idles at a few tens of milliseconds a minute, bursts of timers: a ratio to it says
// little, so the figures are absolute with their difference from the floor, over windows of
// SECONDS (longer windows, steadier figures). Each launch settles SETTLE_MS after exec, then is
// measured for SECONDS; the three subjects take turns in every run. Prints min / median / max
// over the runs.
// The settle leaves start-up out: after its first paint the web process stays busy for a few
// seconds, about a third of a core until ~6 s after exec on a quiet machine and until ~10 s on a
// loaded one; from then on a window reads the same whether it starts at 10, 20, 30 or 45 s.
// Starting at 5 s read the idle program at 2.5 to 3 times its steady cost.
//   node bench/league/tree_cpu.mjs BUILD-DIR [RUNS] [SECONDS]
import { execFileSync } from "node:child_process";
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { sleep, startXvfb, storageHome } from "../../tests/e2e/harness.mjs";
import { launchGroup, startGameStandIn } from "./program_launch.mjs";
import { printDifference, printDifferenceHeading, show } from "../spread.mjs";

const build = process.argv[2] ?? "build";
const runs = Math.max(3, Number(process.argv[3] ?? 3));
const seconds = Number(process.argv[4] ?? 30);
const SETTLE_MS = 20000;
const processCpu = join(build, "bench/process_cpu");

// pid → [parent, command name] of every process now.
function processTable() {
  const table = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const text = readFileSync(`/proc/${name}/stat`, "utf8");
      const command = text.slice(text.indexOf("(") + 1, text.lastIndexOf(")"));
      const fields = text.slice(text.lastIndexOf(")") + 2).split(" ");  // fields from the state on
      table.set(Number(name), [Number(fields[1]), command]);
    } catch {
      // the process ended meanwhile
    }
  }
  return table;
}

// pid → [kind, CPU nanoseconds] of `root` and all its descendants: the root's kind is "UI", the
// others go by their command name (WebKitWebProces, WebKitNetworkP, as the kernel cuts them).
function treeCpu(root) {
  const table = processTable();
  const tree = [root];
  for (let i = 0; i < tree.length; i += 1) for (const [pid, [parent]] of table) if (parent === tree[i]) tree.push(pid);
  const used = new Map();
  for (const line of execFileSync(processCpu, tree.map(String), { encoding: "utf8" }).trim().split("\n")) {
    const [pid, nanoseconds] = line.split(" ").map(Number);
    if (nanoseconds >= 0) used.set(pid, [pid === root ? "UI" : table.get(pid)[1], nanoseconds]);
  }
  return used;
}

// One launch: CPU milliseconds per minute of the whole tree, its process count, and the requests
// the game stand-in answered.
async function measure(binary, env, withGame) {
  const game = withGame ? await startGameStandIn(build) : null;
  const program = launchGroup(binary, env);
  let result;
  try {
    await sleep(SETTLE_MS);
    const before = treeCpu(program.pid);
    await sleep(seconds * 1000);
    const after = treeCpu(program.pid);
    // A process that started during the window counts from nothing; one that ended is left out
    // (and reported).
    const perMinute = (nanoseconds) => (nanoseconds / 1e6) * (60 / seconds);
    const byKind = {};
    for (const [pid, [kind, nanoseconds]] of after) byKind[kind] = (byKind[kind] ?? 0) + perMinute(nanoseconds - (before.get(pid)?.[1] ?? 0));
    const ended = [...before.keys()].filter((pid) => !after.has(pid)).length;
    result = { perMinute: Object.values(byKind).reduce((sum, value) => sum + value, 0), processes: after.size, ended, byKind };
  } finally {
    await program.stop();
    const requests = game ? await game.stop() : 0;
    if (result) result.requests = requests;
  }
  return result;
}

const xvfb = await startXvfb();
const home = storageHome();
const env = { ...process.env, ...home.env, DISPLAY: xvfb.display };
const subjects = {
  floor: [join(build, "bench/webkit_floor"), false],
  "no game": [join(build, "quellmark"), false],
  game: [join(build, "quellmark"), true],
};
const figures = Object.fromEntries(Object.keys(subjects).map((name) => [name, []]));
const kindFigures = Object.fromEntries(Object.keys(subjects).map((name) => [name, {}]));
const processes = {};
const requests = [];
let ended = 0;
try {
  const names = Object.keys(subjects);
  for (let run = 0; run < runs; run += 1) {
    for (let i = 0; i < names.length; i += 1) {
      const name = names[(i + run) % names.length];
      const [binary, withGame] = subjects[name];
      const result = await measure(binary, env, withGame);
      figures[name].push(result.perMinute);
      for (const [kind, value] of Object.entries(result.byKind)) (kindFigures[name][kind] ??= []).push(value);
      processes[name] = result.processes;
      ended += result.ended;
      if (withGame) requests.push(result.requests);
    }
  }
} finally {
  await xvfb.stop();
  home.remove();
}
console.log(`CPU time of the whole process tree per minute (user + system of every thread, ms), ${runs} interleaved runs of ${seconds} s each`);
console.log(`on ${xvfb.display}, ${SETTLE_MS} ms after exec; floor: the bare WebKitGTK window (empty page) idling`);
console.log(`processes in the tree: floor ${processes.floor}, program ${processes["no game"]}; requests the game stand-in answered per launch: ${requests.join(", ")}`);
if (ended > 0) console.log(`processes that ended within a window (their time there not counted): ${ended}`);
printDifferenceHeading("ms/min", "floor", "program");
printDifference("program, no game (page polls, refused)", figures.floor, figures["no game"], { digits: 1 });
printDifference("program, game stand-in answering", figures.floor, figures.game, { digits: 1 });
console.log("the polling's own cost: program with the game beside the program without");
printDifferenceHeading("ms/min", "no game", "game");
printDifference("game stand-in answering", figures["no game"], figures.game, { digits: 1 });
console.log("per process of the tree (ms/min min/med/max; UI is the program's own process)");
for (const [name, kinds] of Object.entries(kindFigures)) {
  console.log(`  ${name.padEnd(10)} ${Object.entries(kinds).map(([kind, values]) => `${kind} ${show(values, 1)}`).join("   ")}`);
}
