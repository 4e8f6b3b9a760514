// Page benchmark: builds the real page and the placeholder page in the same run and prints the sizes of
// their script and style sheet (raw and Brotli) and their time to first paint, each with its ratio to
// the placeholder. Run from the repository root after `npm ci` in web/:
//   node bench/page/measure.mjs [--runs N] [--window BUILD-DIR --placeholder-window BUILD-DIR]
// The first paint is measured in headless Chromium, and with --window and --placeholder-window also
// in the program's own window (window_paint.mjs): BUILD-DIR's program against a build of the same
// program embedding the placeholder page. run-page-bench.sh builds both and passes them.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { extname, join, normalize, resolve, sep } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { brotli } from "./brotli.mjs";
import { printPair, printPairHeading } from "../spread.mjs";
import { windowPaintRunner } from "./window_paint.mjs";

const REPO = resolve(fileURLToPath(new URL("../..", import.meta.url)));
const WEB = join(REPO, "web");
const PLACEHOLDER = join(REPO, "bench/placeholder-page");
const VITE = join(WEB, "node_modules/vite/bin/vite.js");

// Builds one page with the page's own Vite into `outDir` (a fresh folder by default) and returns it.
export function buildPage(root, configFile, outDir = mkdtempSync(join(tmpdir(), "quellmark-page-"))) {
  execFileSync(process.execPath, [VITE, "build", root, "--config", configFile, "--outDir", outDir, "--emptyOutDir", "--logLevel", "warn"], {
    cwd: WEB,
    stdio: ["ignore", "ignore", "inherit"],
  });
  return outDir;
}

export const buildRealPage = () => buildPage(WEB, join(WEB, "vite.config.ts"));
export const buildPlaceholderPage = (outDir) => buildPage(PLACEHOLDER, join(PLACEHOLDER, "vite.config.mjs"), outDir);

const brotliSize = (bytes) => brotli(bytes).length;

// Sizes of the entry script, the shell module and the style sheet of a built page, raw and Brotli.
export function measureSizes(dist) {
  const assets = readdirSync(join(dist, "assets"));
  const sizeOf = (pattern) => {
    const name = assets.find((file) => pattern.test(file));
    if (!name) return { raw: 0, brotli: 0 };
    const bytes = readFileSync(join(dist, "assets", name));
    return { raw: bytes.length, brotli: brotliSize(bytes) };
  };
  return { script: sizeOf(/^index-.*\.js$/), shellModule: sizeOf(/^core-.*\.js$/), styleSheet: sizeOf(/^index-.*\.css$/) };
}

const TYPES = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".png": "image/png" };

// Serves a built page on 127.0.0.1; unknown paths get the entry document, as in the window shell.
export async function servePage(dist) {
  const server = createServer((request, response) => {
    let file = normalize(join(dist, decodeURIComponent(new URL(request.url, "http://127.0.0.1").pathname)));
    if (!file.startsWith(dist + sep) || !statSync(file, { throwIfNoEntry: false })?.isFile()) file = join(dist, "index.html");
    response.writeHead(200, { "content-type": TYPES[extname(file)] ?? "application/octet-stream", "cache-control": "no-store" });
    response.end(readFileSync(file));
  });
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  return { origin: `http://127.0.0.1:${server.address().port}`, close: () => new Promise((done) => server.close(done)) };
}

// A paint runner opens a built page (`open`, once per page), then resolves each `run` of it with its
// named figures in milliseconds from navigation; `figures` labels them, the first being the one the
// target applies to. This one uses headless Chromium on the page served from loopback.
export async function chromiumPaintRunner() {
  const { chromium } = await import(pathToFileURL(join(WEB, "node_modules/playwright-core/index.mjs")).href);
  const browser = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
  const run = async (url) => {
    const context = await browser.newContext({ viewport: { width: 1180, height: 860 } });
    const page = await context.newPage();
    await page.goto(url);
    const ms = await page.evaluate(
      () =>
        new Promise((done) => {
          const found = () => performance.getEntriesByName("first-contentful-paint")[0];
          if (found()) return done(found().startTime);
          new PerformanceObserver(() => found() && done(found().startTime)).observe({ type: "paint", buffered: true });
        }),
    );
    await context.close();
    return { contentful: ms };
  };
  return {
    name: "headless Chromium",
    figures: { contentful: "navigation → first contentful paint" },
    open: servePage,
    run: (server) => run(`${server.origin}/`),
    close: () => browser.close(),
  };
}

// Every run's figures of each page, after one unrecorded opening of each (file cache), taken in
// turns with the order rotating every round so that all see the same machine state.
export async function measureFirstPaint(pages, runner, runs = 5) {
  const opened = [];
  for (const page of pages) opened.push(await runner.open(page));
  const launches = pages.map(() => []);
  try {
    for (const page of opened) await runner.run(page);
    for (let round = 0; round < runs; round += 1) {
      for (let i = 0; i < opened.length; i += 1) {
        const index = (i + round) % opened.length;
        launches[index].push(await runner.run(opened[index]));
      }
    }
  } finally {
    await Promise.all(opened.map((page) => page.close()));
  }
  return launches.map((figures) => Object.fromEntries(Object.keys(runner.figures).map((key) => [key, figures.map((f) => f[key])])));
}

const kib = (bytes) => `${(bytes / 1024).toFixed(1)} KiB`;
const ratio = (a, b) => (b ? `${(a / b).toFixed(2)}x` : "n/a");

// Prints each figure of the real page against the placeholder's (the floor), min / median / max
// over the runs; the target applies to the first figure.
function reportFirstPaint(runner, runs, [real, placeholder], floorName) {
  console.log(`\nfirst paint in ${runner.name}, ${runs} interleaved runs; floor: ${floorName}`);
  printPairHeading("ms", "placeholder", "real page");
  for (const [index, [key, label]] of Object.entries(runner.figures).entries())
    printPair(label, placeholder[key], real[key], index === 0 ? { target: 1.5 } : {});
}

const option = (name) => {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : undefined;
};

async function main() {
  const runs = Math.max(3, Number(option("--runs") ?? 5));
  const windowBuild = option("--window");
  const placeholderWindowBuild = option("--placeholder-window");
  const real = buildRealPage();
  const placeholder = buildPlaceholderPage();
  try {
    const sizes = [measureSizes(real), measureSizes(placeholder)];
    console.log("page sizes (real vs placeholder, built in this run)");
    for (const [label, key] of [
      ["script bundle", "script"],
      ["shell module", "shellModule"],
      ["style sheet", "styleSheet"],
    ]) {
      const [r, p] = sizes.map((size) => size[key]);
      console.log(
        `  ${label.padEnd(14)} raw ${kib(r.raw).padStart(10)} vs ${kib(p.raw).padStart(9)} (${ratio(r.raw, p.raw)})` +
          `   brotli ${kib(r.brotli).padStart(9)} vs ${kib(p.brotli).padStart(9)} (${ratio(r.brotli, p.brotli)})`,
      );
    }
    const sessions = [
      {
        make: chromiumPaintRunner,
        pages: [real, placeholder],
        floor: "the placeholder page built in this run, served the same way",
      },
    ];
    if (windowBuild && placeholderWindowBuild)
      sessions.unshift({
        make: () => windowPaintRunner(resolve(windowBuild)),
        pages: [resolve(windowBuild), resolve(placeholderWindowBuild)],
        floor: `the same program built with the placeholder page embedded (${resolve(placeholderWindowBuild)})`,
      });
    for (const session of sessions) {
      const runner = await session.make();
      try {
        reportFirstPaint(runner, runs, await measureFirstPaint(session.pages, runner, runs), session.floor);
      } finally {
        await runner.close();
      }
    }
    if (!windowBuild || !placeholderWindowBuild)
      console.log("first paint in the desktop window: not measured (run bench/run-page-bench.sh, or pass --window BUILD-DIR --placeholder-window BUILD-DIR)");
  } finally {
    rmSync(real, { recursive: true, force: true });
    rmSync(placeholder, { recursive: true, force: true });
  }
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) await main();
