// Types of the Coach Engine stand-in for the unit tests that use it.
import type { IncomingHttpHeaders, IncomingMessage, ServerResponse } from "node:http";

export interface SeenRequest {
  method: string;
  path: string;
  headers: IncomingHttpHeaders;
  body: string;
  at: number;
}

export interface EngineReply {
  status?: number;
  statusText?: string;
  body?: unknown;
  delayMs?: number;
}

export interface Engine {
  requests: SeenRequest[];
  answer: (request: SeenRequest) => EngineReply;
  handle(request: IncomingMessage, response: ServerResponse): boolean;
}

export function engineHandler(): Engine;
export function startEngineStandIn(): Promise<{ engine: Engine; url: string; close: () => Promise<void> }>;
