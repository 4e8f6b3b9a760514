// Build settings of the placeholder page that the page benchmark measures against the real page.
// A plain object, so the benchmark can hand it to the page's own Vite without resolving packages here.
export default {
  logLevel: "warn",
  build: { emptyOutDir: true },
};
