// Builds the page into ../dist, which the desktop build embeds; the development server is the one
// the window loads while the program is developed.
import react from "@vitejs/plugin-react";
import { defineConfig } from "vite";

export default defineConfig({
  // Relative addresses: the entry document and the script refer to their files beside themselves.
  base: "./",
  plugins: [react()],
  build: {
    outDir: "../dist",
    emptyOutDir: true,
    // Every module script engine the page runs in knows modulepreload; the polyfill is dead weight.
    modulePreload: { polyfill: false },
  },
  server: { host: "localhost", port: 5177, strictPort: true },
});
