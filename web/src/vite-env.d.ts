// Types of the build settings the page reads from import.meta.env.
/// <reference types="vite/client" />

interface ImportMetaEnv {
  readonly VITE_LANDING_HOST?: string;
  readonly VITE_WEB_APP_HOST?: string;
  readonly VITE_DEFAULT_ENGINE_URL?: string;
  readonly VITE_DOWNLOAD_URL?: string;
}

interface ImportMeta {
  readonly env: ImportMetaEnv;
}
