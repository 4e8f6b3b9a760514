// The game's Live Client Data interface on loopback for the page's own requests: an HTTPS server with a
// fresh self-signed certificate, reached through a CONNECT proxy that sends 127.0.0.1:2999 and
// localhost:2999 to it, so the page's fixed addresses work without taking the real port.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer as createHttpServer } from "node:http";
import { createServer as createHttpsServer } from "node:https";
import { connect } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";

const LIVE_CLIENT_HOSTS = new Set(["127.0.0.1:2999", "localhost:2999"]);

function selfSignedCertificate() {
  const folder = mkdtempSync(join(tmpdir(), "quellmark-live-client-"));
  try {
    const key = join(folder, "key.pem");
    const cert = join(folder, "cert.pem");
    execFileSync("openssl", [
      "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "1",
      "-subj", "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1", "-keyout", key, "-out", cert,
    ], { stdio: "ignore" });
    return { key: readFileSync(key), cert: readFileSync(cert) };
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

// `answer(request)` gives {status, body} for each request; every request is recorded with the host it
// was sent to and its origin and referrer headers.
export async function startLiveClientStandIn(answer) {
  const requests = [];
  const https = createHttpsServer(selfSignedCertificate(), (request, response) => {
    const { host, origin, referer } = request.headers;
    const seen = { host, path: request.url, method: request.method, origin, referer };
    requests.push(seen);
    const { status, body } = answer(seen);
    response.writeHead(status, { "content-type": "application/json", "access-control-allow-origin": "*", "cache-control": "no-store" });
    response.end(typeof body === "string" ? body : JSON.stringify(body));
  });
  await new Promise((done) => https.listen(0, "127.0.0.1", done));
  const httpsPort = https.address().port;

  const tunnels = new Set();
  const proxy = createHttpServer((_, response) => response.writeHead(405).end());
  proxy.on("connect", (request, client, head) => {
    tunnels.add(client);
    client.on("close", () => tunnels.delete(client));
    if (!LIVE_CLIENT_HOSTS.has(request.url)) {
      client.end("HTTP/1.1 403 Forbidden\r\n\r\n");
      return;
    }
    const upstream = connect(httpsPort, "127.0.0.1", () => {
      client.write("HTTP/1.1 200 Connection Established\r\n\r\n");
      upstream.write(head);
      upstream.pipe(client);
      client.pipe(upstream);
    });
    const drop = () => (upstream.destroy(), client.destroy());
    upstream.on("error", drop);
    client.on("error", drop);
  });
  await new Promise((done) => proxy.listen(0, "127.0.0.1", done));

  return {
    requests,
    // Chromium flags: HTTPS through the proxy, loopback included, and the self-signed certificate accepted.
    chromiumArgs: [`--proxy-server=https=127.0.0.1:${proxy.address().port}`, "--proxy-bypass-list=<-loopback>", "--ignore-certificate-errors"],
    close: async () => {
      for (const tunnel of tunnels) tunnel.destroy();
      https.closeAllConnections();
      await Promise.all([new Promise((done) => proxy.close(done)), new Promise((done) => https.close(done))]);
    },
  };
}
