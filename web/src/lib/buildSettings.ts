// Host names and the engine address fixed when the page is built (see web/README.md).

const env = import.meta.env;

// The product's public landing page; the page shows its landing content there.
export const LANDING_HOST = (env.VITE_LANDING_HOST || "quellmark.example").toLowerCase();
// The product's hosted web app; live detection starts off there when no bridge is present.
export const WEB_APP_HOST = (env.VITE_WEB_APP_HOST || "app.quellmark.example").toLowerCase();
// The Coach Engine base URL a player starts with when no launch parameter or stored value names one.
export const DEFAULT_ENGINE_URL = env.VITE_DEFAULT_ENGINE_URL || "https://engine.quellmark.example";
// Where the landing page sends players for the desktop installer.
export const DOWNLOAD_URL = env.VITE_DOWNLOAD_URL || `https://${LANDING_HOST}/download`;
