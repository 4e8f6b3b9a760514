// Launch parameters: the session, demo token and engine URL a page address may carry.

export interface LocationLike {
  readonly href: string;
  readonly hostname: string;
  readonly hash: string;
  readonly search: string;
}

export interface LaunchParams {
  sessionId: string;
  demoToken: string;
  engineUrl: string;
}

const LAUNCH_PARAM_NAMES = ["sessionId", "demoToken", "engineUrl"] as const;

// Parses the part after its one leading marker as form parameters. The "&" in front keeps
// URLSearchParams from dropping a second "?" that belongs to the first name.
function formParams(part: string, marker: string): URLSearchParams {
  const body = part.startsWith(marker) ? part.slice(1) : part;
  return new URLSearchParams(`&${body}`);
}

// Reads the three launch parameters, fragment first, then query; values are not trimmed.
export function readLaunchParams(location: Pick<LocationLike, "hash" | "search">): LaunchParams {
  const fragment = formParams(location.hash, "#");
  const query = formParams(location.search, "?");
  const pick = (name: string) => fragment.get(name) || query.get(name) || "";
  const [sessionId, demoToken, engineUrl] = LAUNCH_PARAM_NAMES.map(pick);
  return { sessionId, demoToken, engineUrl };
}
