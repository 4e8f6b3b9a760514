// Whole-program CPU benchmark, run by run-league-bench.sh under the port-2999 lock: the CPU time
// of every process of the program's tree (UI, web and network processes, from /proc/PID/stat of
// each descendant: user + system, with what reaped children left behind) per minute, in the
// program's own window on a private Xvfb, against the bare WebKitGTK window (bench/webkit_floor,
// empty page) idling the same way:
//   no game    the page polls on its own and both Live Client Data addresses refuse;
//   game       the page polls a Live Client Data stand-in on 127.0.0.1:2999 (live_client_stand_in).
// Each launch settles SETTLE_MS after exec, then is measured for SECONDS; the three subjects take
// turns in every run. Prints min / median / max over the runs.
//   node bench/league/tree_cpu.mjs BUILD-DIR [RUNS] [SECONDS]
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { sleep, startXvfb, storageHome } from "../../tests/e2e/harness.mjs";
import { launchGroup, startGameStandIn } from "./program_launch.mjs";
import { printPair, printPairHeading, show } from "../spread.mjs";

const build = process.argv[2] ?? "build";
const runs = Math.max(3, Number(process.argv[3] ?? 3));
const seconds = Number(process.argv[4] ?? 20);
const SETTLE_MS = 5000;
const TICKS_PER_SECOND = 100;  // USER_HZ, the unit of /proc/PID/stat times on Linux

// pid → [parent, CPU ticks (utime + stime + cutime + cstime), command name] of every process now.
function processTable() {
  const table = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const text = readFileSync(`/proc/${name}/stat`, "utf8");
      const command = text.slice(text.indexOf("(") + 1, text.lastIndexOf(")"));
      const fields = text.slice(text.lastIndexOf(")") + 2).split(" ");  // fields from the state on
      table.set(Number(name), [Number(fields[1]), Number(fields[11]) + Number(fields[12]) + Number(fields[13]) + Number(fields[14]), command]);
    } catch {
      // the process ended meanwhile
    }
  }
  return table;
}

// CPU ticks of `root` and all its descendants, in all and per process kind: the root is "UI", the
// others go by their command name (WebKitWebProces, WebKitNetworkP, as the kernel cuts them).
function treeTicks(root) {
  const table = processTable();
  const tree = [root];
  for (let i = 0; i < tree.length; i += 1) for (const [pid, [parent]] of table) if (parent === tree[i]) tree.push(pid);
  const byKind = {};
  for (const pid of tree) {
    const kind = pid === root ? "UI" : (table.get(pid)?.[2] ?? "ended");
    byKind[kind] = (byKind[kind] ?? 0) + (table.get(pid)?.[1] ?? 0);
  }
  return { ticks: tree.reduce((sum, pid) => sum + (table.get(pid)?.[1] ?? 0), 0), processes: tree.length, byKind };
}

// One launch: CPU milliseconds per minute of the whole tree, its process count, and the requests
// the game stand-in answered.
async function measure(binary, env, withGame) {
  const game = withGame ? await startGameStandIn(build) : null;
  const program = launchGroup(binary, env);
  let result;
  try {
    await sleep(SETTLE_MS);
    const before = treeTicks(program.pid);
    await sleep(seconds * 1000);
    const after = treeTicks(program.pid);
    const perMinute = (ticks) => (((ticks * 1000) / TICKS_PER_SECOND) * 60) / seconds;
    const byKind = Object.fromEntries(Object.entries(after.byKind).map(([kind, ticks]) => [kind, perMinute(ticks - (before.byKind[kind] ?? 0))]));
    result = { perMinute: perMinute(after.ticks - before.ticks), processes: after.processes, byKind };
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
      if (withGame) requests.push(result.requests);
    }
  }
} finally {
  await xvfb.stop();
  home.remove();
}
console.log(`CPU time of the whole process tree per minute (user + system, ms), ${runs} interleaved runs of ${seconds} s each`);
console.log(`on ${xvfb.display}, ${SETTLE_MS} ms after exec; floor: the bare WebKitGTK window (empty page) idling`);
console.log(`processes in the tree: floor ${processes.floor}, program ${processes["no game"]}; requests the game stand-in answered per launch: ${requests.join(", ")}`);
printPairHeading("ms/min", "floor", "program");
printPair("program, no game (page polls, refused)", figures.floor, figures["no game"]);
printPair("program, game stand-in answering", figures.floor, figures.game);
console.log("the polling's own cost: program with the game against the program without");
printPairHeading("ms/min", "no game", "game");
printPair("game stand-in answering", figures["no game"], figures.game);
console.log("per process of the tree (ms/min min/med/max; UI is the program's own process)");
for (const [name, kinds] of Object.entries(kindFigures)) {
  console.log(`  ${name.padEnd(10)} ${Object.entries(kinds).map(([kind, values]) => `${kind} ${show(values)}`).join("   ")}`);
}
