import { defineConfig } from "vite";

// The desktop build embeds ../dist; the development server is the one the window loads while
// the program is developed.
export default defineConfig({
  build: { outDir: "../dist", emptyOutDir: true },
  server: { host: "localhost", port: 5177, strictPort: true },
});
