// The page's own POST to the Coach Engine: the payload as JSON with the demo-token header, no timeout
// and no retry. The reply body is read as JSON; a body that is not JSON counts as an empty object.
import { field } from "../lib/jsonField";
import type { FetchLike } from "./fetchLike";

export const DEMO_TOKEN_HEADER = "x-quellmark-demo-token";

export interface EngineAnswer {
  ok: boolean;
  status: number;
  statusText: string;
  body: unknown;
}

export interface EnginePost {
  // The Coach Engine URL setting as typed: the path is appended as is, and an empty address leaves
  // the path relative to the page's own origin.
  engineUrl: string;
  path: string;
  payload: unknown;
  // Sent only when not blank; trimmed by the caller.
  demoToken: string;
  fetchImpl?: FetchLike;
}

// Rejects only when no response came (network failure, or the web view refused the request).
export async function postToEngine({ engineUrl, path, payload, demoToken, fetchImpl }: EnginePost): Promise<EngineAnswer> {
  const headers: Record<string, string> = { "content-type": "application/json" };
  if (demoToken) headers[DEMO_TOKEN_HEADER] = demoToken;
  const post = fetchImpl ?? ((url, init) => fetch(url, init));
  const response = await post(engineUrl + path, { method: "POST", headers, body: JSON.stringify(payload) });
  let body: unknown;
  try {
    body = await response.json();
  } catch {
    body = {};
  }
  return { ok: response.ok, status: response.status, statusText: response.statusText, body };
}

// Why the engine refused: the body's message, else its error, else the status text. A member counts
// when it holds anything but null, false, 0 or the empty text, and is shown as text whatever its kind
// (42 as "42"). Empty when none of the three says anything: engines on HTTP/2 send no status text.
export function engineRefusal({ body, statusText }: EngineAnswer): string {
  return String(field(body, "message") || field(body, "error") || statusText);
}
