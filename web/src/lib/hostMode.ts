// Host modes: the landing page, the hosted web app, or anywhere else (desktop window, dev server).
import { DEFAULT_ENGINE_URL, LANDING_HOST, WEB_APP_HOST } from "./buildSettings";
import type { LocationLike } from "./launchParams";

export type HostMode = "landing" | "web_app" | "desktop_or_dev";

export interface ProductHosts {
  landingHost: string;
  webAppHost: string;
}

const BUILD_HOSTS: ProductHosts = { landingHost: LANDING_HOST, webAppHost: WEB_APP_HOST };

// Compares the lower-cased host name exactly: a host that merely contains a product host is "desktop_or_dev".
export function detectHostMode(location: Pick<LocationLike, "hostname">, hosts: ProductHosts = BUILD_HOSTS): HostMode {
  const host = location.hostname.toLowerCase();
  if (host === hosts.landingHost) return "landing";
  if (host === hosts.webAppHost) return "web_app";
  return "desktop_or_dev";
}

// The same engine for every host and mode.
export function defaultEngineUrl(_location?: Pick<LocationLike, "hostname">): string {
  return DEFAULT_ENGINE_URL;
}

// Live detection is on by default with a bridge, and without one everywhere but the web-app host.
export function defaultUseLiveState({
  locationLike,
  nativeBridge,
  hosts = BUILD_HOSTS,
}: {
  locationLike: Pick<LocationLike, "hostname">;
  nativeBridge: unknown;
  hosts?: ProductHosts;
}): boolean {
  if (nativeBridge !== null && nativeBridge !== undefined) return true;
  return detectHostMode(locationLike, hosts) !== "web_app";
}
