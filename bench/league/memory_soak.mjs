// Memory soak, run by run-soak-bench.sh in a private network namespace: the private memory (USS,
// Private_Clean + Private_Dirty from /proc/PID/smaps_rollup) of every process of the program's
// tree (UI, web and network processes) once a minute, in its own window on a private Xvfb, while
// its page polls a Live Client Data stand-in on 127.0.0.1:2999 (live_client_stand_in) all along.
// Beside it, on the same display and for the same time, the floor: the bare WebKitGTK window
// (bench/webkit_floor, empty page) idling. A page that keeps something per poll grows a little
// every minute and never levels off; the figure to read is the growth after the first minutes,
// once the caches of start-up have filled.
//   node bench/league/memory_soak.mjs BUILD-DIR [MINUTES] [SETTLED-AFTER-MINUTES]
import { spawn } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { sleep, startXvfb, storageHome, within } from "../../tests/e2e/harness.mjs";

const build = process.argv[2] ?? "build";
const minutes = Math.max(1, Number(process.argv[3] ?? 30));
const settledAfter = Math.min(minutes - 1, Number(process.argv[4] ?? 3));
const FIRST_SAMPLE_MS = 15000;

const readOr = (path, fallback) => {
  try {
    return readFileSync(path, "utf8");
  } catch {
    return fallback;  // the process ended meanwhile
  }
};

// `root` and its descendants, by the children lists of every thread.
function tree(root) {
  const pids = [root];
  for (let i = 0; i < pids.length; i += 1) {
    const tasks = readOr(`/proc/${pids[i]}/task/${pids[i]}/children`, "");
    for (const child of tasks.split(" ").filter(Boolean)) pids.push(Number(child));
  }
  return pids;
}

const kilobytes = (rollup, field) => Number(rollup.match(new RegExp(`^${field}:\\s+(\\d+) kB`, "m"))?.[1] ?? 0);

// USS and anonymous memory of the whole tree in kB, and USS per process kind: the root is "UI", the
// others go by their command name (WebKitWebProces, WebKitNetworkP, as the kernel cuts them).
function treeMemory(root) {
  const sample = { uss: 0, anonymous: 0, byKind: {} };
  for (const pid of tree(root)) {
    const rollup = readOr(`/proc/${pid}/smaps_rollup`, "");
    const uss = kilobytes(rollup, "Private_Clean") + kilobytes(rollup, "Private_Dirty");
    const kind = pid === root ? "UI" : readOr(`/proc/${pid}/comm`, "ended").trim();
    sample.uss += uss;
    sample.anonymous += kilobytes(rollup, "Anonymous");
    sample.byKind[kind] = (sample.byKind[kind] ?? 0) + uss;
  }
  return sample;
}

// The game stand-in: resolves once it listens; `stop` resolves with the requests it answered.
async function startGame() {
  const child = spawn(join(build, "bench/live_client_stand_in"), [], { stdio: ["pipe", "pipe", "inherit"] });
  let text = "";
  child.stdout.on("data", (chunk) => (text += chunk));
  const ready = (async () => {
    while (!text.includes("ready")) {
      if (child.exitCode !== null) throw new Error("the Live Client Data stand-in ended (is port 2999 taken?)");
      await sleep(20);
    }
  })();
  if ((await within(ready, 10000, "late")) === "late") throw new Error("the Live Client Data stand-in did not start");
  return {
    stop: async () => {
      const ended = new Promise((done) => (child.exitCode !== null ? done() : child.once("exit", done)));
      child.stdin.end();
      await ended;
      return Number(text.split("\n")[1]);
    },
  };
}

// A program in its own process group, so that the whole tree can be ended together.
function launch(binary, env) {
  const child = spawn(binary, [], { env, stdio: "ignore", detached: true });
  return {
    pid: child.pid,
    stop: async () => {
      const ended = new Promise((done) => (child.exitCode !== null ? done() : child.once("exit", done)));
      const signalGroup = (signal) => {
        try {
          process.kill(-child.pid, signal);
        } catch {
          // the whole group has ended already
        }
      };
      signalGroup("SIGTERM");
      const timer = setTimeout(() => signalGroup("SIGKILL"), 3000);
      await ended;
      clearTimeout(timer);
    },
  };
}

const mb = (kb) => (kb / 1024).toFixed(1);
const signedMb = (kb) => `${kb >= 0 ? "+" : ""}${(kb / 1024).toFixed(1)}`;

// Least-squares slope of kB against minutes, in kB per minute.
function slope(points) {
  const n = points.length;
  const meanX = points.reduce((sum, [x]) => sum + x, 0) / n;
  const meanY = points.reduce((sum, [, y]) => sum + y, 0) / n;
  const across = points.reduce((sum, [x, y]) => sum + (x - meanX) * (y - meanY), 0);
  const spreadX = points.reduce((sum, [x]) => sum + (x - meanX) ** 2, 0);
  return spreadX ? across / spreadX : 0;
}

const xvfb = await startXvfb();
const home = storageHome();
const env = { ...process.env, ...home.env, DISPLAY: xvfb.display };
const game = await startGame();
const program = launch(join(build, "quellmark"), env);
const floor = launch(join(build, "bench/webkit_floor"), env);
const samples = [];  // [minute, program sample, floor sample]
let requests = 0;
try {
  console.log(`USS of the whole process tree (MB) once a minute for ${minutes} min, on ${xvfb.display}, the page polling the game stand-in;`);
  console.log("floor: the bare WebKitGTK window (empty page) idling beside it on the same display");
  const start = Date.now();
  for (let minute = 0; minute <= minutes; minute += 1) {
    const at = minute === 0 ? FIRST_SAMPLE_MS : minute * 60000;
    await sleep(Math.max(0, start + at - Date.now()));
    const own = treeMemory(program.pid);
    const bare = treeMemory(floor.pid);
    samples.push([at / 60000, own, bare]);
    if (minute === 0) console.log(`${"min".padStart(5)} ${"program".padStart(8)} ${"anon".padStart(7)}   per process ${"".padEnd(46)} ${"floor".padStart(7)}`);
    const kinds = Object.entries(own.byKind).map(([kind, kb]) => `${kind} ${mb(kb)}`).join("  ");
    console.log(`${(at / 60000).toFixed(2).padStart(5)} ${mb(own.uss).padStart(8)} ${mb(own.anonymous).padStart(7)}   ${kinds.padEnd(58)} ${mb(bare.uss).padStart(7)}`);
  }
} finally {
  await Promise.all([program.stop(), floor.stop()]);
  requests = await game.stop();
  await xvfb.stop();
  home.remove();
}

const at = (minute) => samples.find(([when]) => when === minute);
const first = samples[0];
const settled = at(settledAfter) ?? first;
const last = samples[samples.length - 1];
const late = samples.filter(([when]) => when >= settledAfter);
console.log(`requests the game stand-in answered: ${requests} (one per 2 s is ${Math.round((minutes * 60) / 2)})`);
console.log(`growth (MB)                   ${"program".padStart(8)} ${"floor".padStart(8)}`);
const row = (label, pick) => console.log(`${label.padEnd(29)} ${pick(1).padStart(8)} ${pick(2).padStart(8)}`);
row(`${first[0].toFixed(2)} → ${minutes} min`, (i) => signedMb(last[i].uss - first[i].uss));
row(`${settledAfter} → ${minutes} min`, (i) => signedMb(last[i].uss - settled[i].uss));
row(`${settledAfter} → ${minutes} min, fitted line`, (i) => signedMb(slope(late.map(([when, ...trees]) => [when, trees[i - 1].uss])) * (minutes - settledAfter)));
console.log(`program at ${settledAfter} min ${mb(settled[1].uss)} MB, at ${minutes} min ${mb(last[1].uss)} MB`);
