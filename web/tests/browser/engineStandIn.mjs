// A Coach Engine on loopback: answers POST /coach/request and /coach/observe from a function the test
// sets, records every request (path, headers, body text, time of arrival), and allows the page's
// cross-origin requests as a real engine does.
import { createServer } from "node:http";

const CORS = {
  "access-control-allow-origin": "*",
  "access-control-allow-methods": "POST",
  "access-control-allow-headers": "content-type, x-quellmark-demo-token",
};

// The engine's request handler, for a server of its own or mounted in the page's server. Returns false
// for requests that are not the engine's (anything but /coach/...).
export function engineHandler() {
  const engine = {
    requests: [],
    // (request) => {status, statusText, body, delayMs}; a body that is not text is sent as JSON.
    answer: () => ({ status: 200, body: {} }),
    handle(request, response) {
      // A base address ending in "/" gives "//coach/...": still the engine's.
      if (!/^\/+coach\//.test(request.url)) return false;
      if (request.method === "OPTIONS") {
        response.writeHead(204, CORS).end();
        return true;
      }
      let text = "";
      request.setEncoding("utf8");
      request.on("data", (chunk) => (text += chunk));
      request.on("end", () => {
        const seen = { method: request.method, path: request.url, headers: request.headers, body: text, at: Date.now() };
        engine.requests.push(seen);
        const { status = 200, statusText, body = {}, delayMs = 0 } = engine.answer(seen);
        setTimeout(() => {
          response.writeHead(status, statusText, { ...CORS, "content-type": "application/json" });
          response.end(typeof body === "string" ? body : JSON.stringify(body));
        }, delayMs);
      });
      return true;
    },
  };
  return engine;
}

export async function startEngineStandIn() {
  const engine = engineHandler();
  const server = createServer((request, response) => {
    if (!engine.handle(request, response)) response.writeHead(404).end();
  });
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  return {
    engine,
    url: `http://127.0.0.1:${server.address().port}`,
    close: () => (server.closeAllConnections(), new Promise((done) => server.close(done))),
  };
}
