// Page benchmark: builds the real page and the placeholder page in the same run and prints the sizes of
// their script and style sheet (raw and Brotli) and their time to first paint, each with its ratio to
// the placeholder. Run from the repository root after `npm ci` in web/:
//   node bench/page/measure.mjs [--runs N]
// The first paint is measured in headless Chromium here; the desktop window's figure needs the window
// shell: pass another runner to measureFirstPaint (see paintRunner below).
import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { extname, join, normalize, resolve, sep } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { brotliCompressSync, constants } from "node:zlib";

const REPO = resolve(fileURLToPath(new URL("../..", import.meta.url)));
const WEB = join(REPO, "web");
const PLACEHOLDER = join(REPO, "bench/placeholder-page");
const VITE = join(WEB, "node_modules/vite/bin/vite.js");

// Builds one page with the page's own Vite into a fresh folder and returns that folder.
export function buildPage(root, configFile) {
  const outDir = mkdtempSync(join(tmpdir(), "quellmark-page-"));
  execFileSync(process.execPath, [VITE, "build", root, "--config", configFile, "--outDir", outDir, "--emptyOutDir", "--logLevel", "warn"], {
    cwd: WEB,
    stdio: ["ignore", "ignore", "inherit"],
  });
  return outDir;
}

export const buildRealPage = () => buildPage(WEB, join(WEB, "vite.config.ts"));
export const buildPlaceholderPage = () => buildPage(PLACEHOLDER, join(PLACEHOLDER, "vite.config.mjs"));

const brotliSize = (bytes) =>
  brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: constants.BROTLI_MAX_QUALITY } }).length;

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

// A paint runner opens an address and resolves with the milliseconds from navigation to the first
// contentful paint. This one uses headless Chromium; a runner for the desktop window would start the
// program on the built page and report the same figure from the web view.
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
    return ms;
  };
  return { name: "headless Chromium", run, close: () => browser.close() };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Median first paint over `runs` openings of each page, taken in turns so both see the same machine state.
export async function measureFirstPaint(pages, runner, runs = 7) {
  const servers = await Promise.all(pages.map(servePage));
  const times = pages.map(() => []);
  try {
    for (let i = 0; i < runs; i += 1) {
      for (const [index, server] of servers.entries()) times[index].push(await runner.run(`${server.origin}/`));
    }
  } finally {
    await Promise.all(servers.map((server) => server.close()));
  }
  return times.map(median);
}

const kib = (bytes) => `${(bytes / 1024).toFixed(1)} KiB`;
const ratio = (a, b) => (b ? `${(a / b).toFixed(2)}x` : "n/a");

async function main() {
  const runsAt = process.argv.indexOf("--runs");
  const runs = runsAt > 0 ? Number(process.argv[runsAt + 1]) : 7;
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
    const runner = await chromiumPaintRunner();
    try {
      const [realMs, placeholderMs] = await measureFirstPaint([real, placeholder], runner, runs);
      console.log(`first paint in ${runner.name}, median of ${runs} (target: at most 1.5x the placeholder)`);
      console.log(`  real ${realMs.toFixed(0)} ms vs placeholder ${placeholderMs.toFixed(0)} ms (${ratio(realMs, placeholderMs)})`);
    } finally {
      await runner.close();
    }
    console.log("first paint in the desktop window: not measured here (needs the window shell; see measureFirstPaint)");
  } finally {
    rmSync(real, { recursive: true, force: true });
    rmSync(placeholder, { recursive: true, force: true });
  }
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) await main();
