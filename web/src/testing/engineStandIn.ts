// The Coach Engine stand-in on loopback, set up for the unit tests of one file or describe block.
import { afterAll, beforeAll, beforeEach } from "vitest";
import { type Engine, startEngineStandIn } from "../../tests/browser/engineStandIn.mjs";

// Registers the hooks that start the stand-in before the block's tests, close it after them and empty
// its record of requests before each test; what it answers stays as the last test set it. The
// returned record reads the running stand-in, so use it inside tests and hooks only.
export function withEngineStandIn(): { readonly url: string; readonly engine: Engine } {
  let standIn: Awaited<ReturnType<typeof startEngineStandIn>> | undefined;
  const running = () => {
    if (!standIn) throw new Error("the engine stand-in is not running");
    return standIn;
  };
  beforeAll(async () => {
    standIn = await startEngineStandIn();
  });
  afterAll(() => standIn?.close());
  beforeEach(() => {
    running().engine.requests.length = 0;
  });
  return {
    get url() {
      return running().url;
    },
    get engine() {
      return running().engine;
    },
  };
}
