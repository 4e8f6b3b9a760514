// Builds the placeholder page into the given folder, for the program build that embeds it
// (run-page-bench.sh). Vite names its files by content, so an unchanged page rebuilds the same.
//   node bench/page/build_placeholder.mjs OUT-DIR
import { resolve } from "node:path";
import { buildPlaceholderPage } from "./measure.mjs";

buildPlaceholderPage(resolve(process.argv[2]));
