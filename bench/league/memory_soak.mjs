// Memory soak, run by run-soak-bench.sh in a private network namespace: the private memory of every
// process of the program's tree (UI, web and network processes, from /proc/PID/smaps_rollup) per
// minute, in its own window on a private Xvfb, while its page polls a Live Client Data stand-in on
// 127.0.0.1:2999 (live_client_stand_in) all along. Beside it, on the same display and for the same
// time, the floor: the bare WebKitGTK window (bench/webkit_floor, empty page) idling.
//   USS    Private_Clean + Private_Dirty: what the tree alone maps;
//   dirty  Private_Dirty: what the tree wrote itself (heaps, script heap, buffers). USS also counts
//          clean pages of the shared libraries, which are private only while no other process on the
//          machine maps them: it jumps by tens of MB as other WebKit programs start and end. The
//          growth to judge is the dirty one.
// The tree is sampled every 10 s; each minute's figure is the median of its six samples, so that one
// garbage collection does not read as growth or shrinkage. A page that keeps something per poll
// grows a little every minute and never levels off; the figure to read is the growth after the
// first minutes, once the caches of start-up have filled.
//   node bench/league/memory_soak.mjs BUILD-DIR [MINUTES] [SETTLED-AFTER-MINUTES]
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { sleep, startXvfb, storageHome } from "../../tests/e2e/harness.mjs";
import { launchGroup, startGameStandIn } from "./program_launch.mjs";
import { median } from "../spread.mjs";

const build = process.argv[2] ?? "build";
const minutes = Math.max(1, Number(process.argv[3] ?? 30));
const settledAfter = Math.max(1, Math.min(minutes - 1, Number(process.argv[4] ?? 3)));
const SAMPLE_MS = 10000;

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
    let threads = [];
    try {
      threads = readdirSync(`/proc/${pids[i]}/task`);
    } catch {
      // the process ended meanwhile
    }
    for (const thread of threads)
      for (const child of readOr(`/proc/${pids[i]}/task/${thread}/children`, "").split(" ").filter(Boolean)) pids.push(Number(child));
  }
  return pids;
}

const kilobytes = (rollup, field) => Number(rollup.match(new RegExp(`^${field}:\\s+(\\d+) kB`, "m"))?.[1] ?? 0);

// USS and private dirty memory of the whole tree in kB, and the dirty part per process kind: the root
// is "UI", the others go by their command name (WebKitWebProces, WebKitNetworkP, as the kernel cuts
// them).
function treeMemory(root) {
  const sample = { uss: 0, dirty: 0, byKind: {} };
  for (const pid of tree(root)) {
    const rollup = readOr(`/proc/${pid}/smaps_rollup`, "");
    const dirty = kilobytes(rollup, "Private_Dirty");
    const kind = pid === root ? "UI" : readOr(`/proc/${pid}/comm`, "ended").trim();
    sample.uss += kilobytes(rollup, "Private_Clean") + dirty;
    sample.dirty += dirty;
    sample.byKind[kind] = (sample.byKind[kind] ?? 0) + dirty;
  }
  return sample;
}

// The median of each figure over a minute's samples.
function minuteMedian(samples) {
  const of = (pick) => median(samples.map(pick));
  const kinds = [...new Set(samples.flatMap((sample) => Object.keys(sample.byKind)))];
  return {
    uss: of((sample) => sample.uss),
    dirty: of((sample) => sample.dirty),
    byKind: Object.fromEntries(kinds.map((kind) => [kind, of((sample) => sample.byKind[kind] ?? 0)])),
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
const game = await startGameStandIn(build);
const program = launchGroup(join(build, "quellmark"), env);
const floor = launchGroup(join(build, "bench/webkit_floor"), env);
const minutesSeen = [];  // [minute, program, floor], each the median of that minute's samples
let requests = 0;
try {
  console.log(`private memory of the whole process tree (MB, median of each minute's 6 samples) for ${minutes} min,`);
  console.log(`on ${xvfb.display}, the page polling the game stand-in; floor: the bare WebKitGTK window (empty page) idling beside it`);
  console.log(`${"min".padStart(4)} ${"USS".padStart(7)} ${"dirty".padStart(7)}   ${"dirty per process".padEnd(56)} ${"floor USS".padStart(9)} ${"dirty".padStart(6)}`);
  const start = Date.now();
  for (let minute = 1; minute <= minutes; minute += 1) {
    const own = [];
    const bare = [];
    for (let at = (minute - 1) * 60000 + SAMPLE_MS; at <= minute * 60000; at += SAMPLE_MS) {
      await sleep(Math.max(0, start + at - Date.now()));
      own.push(treeMemory(program.pid));
      bare.push(treeMemory(floor.pid));
    }
    const [mine, floorMinute] = [minuteMedian(own), minuteMedian(bare)];
    minutesSeen.push([minute, mine, floorMinute]);
    const kinds = Object.entries(mine.byKind).map(([kind, kb]) => `${kind} ${mb(kb)}`).join("  ");
    console.log(`${String(minute).padStart(4)} ${mb(mine.uss).padStart(7)} ${mb(mine.dirty).padStart(7)}   ${kinds.padEnd(56)} ${mb(floorMinute.uss).padStart(9)} ${mb(floorMinute.dirty).padStart(6)}`);
  }
} finally {
  await Promise.all([program.stop(), floor.stop()]);
  requests = await game.stop();
  await xvfb.stop();
  home.remove();
}

const settled = minutesSeen[settledAfter - 1];
const first = minutesSeen[0];
const last = minutesSeen[minutesSeen.length - 1];
const late = minutesSeen.slice(settledAfter - 1);
console.log(`requests the game stand-in answered: ${requests} (one per 2 s is ${Math.round((minutes * 60) / 2)})`);
console.log(`growth (MB)                    ${"program USS".padStart(11)} ${"dirty".padStart(6)}   ${"floor USS".padStart(9)} ${"dirty".padStart(6)}`);
const row = (label, figure) =>
  console.log(`${label.padEnd(30)} ${figure(1, "uss").padStart(11)} ${figure(1, "dirty").padStart(6)}   ${figure(2, "uss").padStart(9)} ${figure(2, "dirty").padStart(6)}`);
row(`1 → ${minutes} min`, (i, key) => signedMb(last[i][key] - first[i][key]));
if (settledAfter > 1) row(`${settledAfter} → ${minutes} min`, (i, key) => signedMb(last[i][key] - settled[i][key]));
row(`${settledAfter} → ${minutes} min, fitted line`, (i, key) => signedMb(slope(late.map((seen) => [seen[0], seen[i][key]])) * (minutes - settledAfter)));
console.log(`program at ${settledAfter} min: USS ${mb(settled[1].uss)} MB, dirty ${mb(settled[1].dirty)} MB; at ${minutes} min: USS ${mb(last[1].uss)} MB, dirty ${mb(last[1].dirty)} MB`);
